// What the ad waterfall inspector shows, apart from how it is drawn: the ads layer's inspection
// table in sections, the state around it (consent, RemoveAds, the network), and the recent
// "QZ >> " lines and design events. The window's overlay draws it (app/window_inspector.cpp);
// scripts check it with `expect inspector SECTION ROW "VALUE"`.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine.h"

struct InspectorRow {
    std::string name;
    std::string value;
};
struct InspectorSection {
    std::string title;
    std::vector<InspectorRow> rows;
};

// The sections, read now: "Ads state" (the table's plain rows, in its order), "Ad units" (its
// unit.FORMAT:TIER rows), one per banner slot ("banner", "mediumbanner" ... with its fields),
// and "Consent, store and network" (consent status, can request ads, RemoveAds,
// PrivacyPolicyAgreeStatus, network reachability, delivery, latency, the ad on screen).
std::vector<InspectorSection> adsInspectorSections(engine::World& world);

// The last `capacity` "QZ >> " lines of the world's log, kept from the moment it is attached
// (lines may come from SDK threads).
class RecentAdLines {
public:
    static constexpr std::size_t capacity = 100;
    static std::shared_ptr<RecentAdLines> attach(engine::World& world);
    std::vector<std::string> lines() const;

private:
    void add(const std::string& line);
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
};

// The last `count` design events, oldest first, as "frame N  NAME".
std::vector<std::string> recentDesignEvents(std::size_t count);

// Keeps the entries of `lines` that contain `filter` (all of them for an empty filter), ignoring
// letter case.
std::vector<std::string> filtered(const std::vector<std::string>& lines, const std::string& filter);
