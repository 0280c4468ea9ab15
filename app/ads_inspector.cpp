/*
 * Turns the ads layer's inspection table, the network service and the save store into titled rows
 * of text, read afresh on each call and never cached. The same function feeds both scenario
 * commands at the end, so what a script checks is built the same way as what it dumps. Recent log
 * lines take another path: an observer on the world's log pushes matching lines into a bounded,
 * mutex-guarded queue, and readers get a copy. Design events are formatted on request from their
 * own log.
 */
#include "app/ads_inspector.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ads/ads_inspection.h"
#include "ads/event_log.h"
#include "app/scenario.h"
#include "platform/ad_network.h"

namespace {

const char* consentText(engine::ConsentStatus s) {
    switch (s) {
        case engine::ConsentStatus::NotDetermined:
            return "NotDetermined";
        case engine::ConsentStatus::NotRequired:
            return "NotRequired";
        case engine::ConsentStatus::Required:
            return "Required";
        case engine::ConsentStatus::Obtained:
            return "Obtained";
    }
    // Reached only by a value outside the named enumerators; with no default case, a compiler's
    // switch warnings can still point out an enumerator added later.
    return "?";
}

const char* reachabilityText(engine::Reachability r) {
    switch (r) {
        case engine::Reachability::NotReachable:
            return "offline";
        case engine::Reachability::ViaCarrierData:
            return "carrier data";
        case engine::Reachability::ViaLocalAreaNetwork:
            return "local network";
    }
    return "?";
}

const char* deliveryText(engine::AdNetwork::Delivery d) {
    switch (d) {
        case engine::AdNetwork::Delivery::Inline:
            return "inline";
        case engine::AdNetwork::Delivery::Thread:
            return "thread";
        case engine::AdNetwork::Delivery::Replay:
            return "replay";
    }
    return "?";
}

// Looks the key up in the full set of entries, so a key that was never written reads "absent"
// instead of passing for a stored 0. A value that isn't an int32 is fetched as a float, and %g
// drops trailing zeros: 1.0f reads "1", 0.5f reads "0.5".
std::string storeText(engine::World& world, const std::string& key) {
    const auto all = world.store().all();
    const auto it = all.find(key);
    if (it == all.end()) return "absent";
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return std::to_string(*i);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(std::get<float>(it->second)));
    return buf;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which a plain char above 127 can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::vector<InspectorSection> adsInspectorSections(engine::World& world) {
    // The loop reaches these two by index, so their order here matters; references to them would
    // dangle once push_back reallocates.
    std::vector<InspectorSection> sections{{"Ads state", {}}, {"Ad units", {}}};
    for (const AdsReading& r : adsInspectionTable()) {
        const std::string value = readAdsValue(world, r.name);
        const auto dot = r.name.find('.');
        if (dot == std::string::npos) {
            sections[0].rows.push_back({r.name, value});
        } else if (r.name.compare(0, dot, "unit") == 0) {
            // The compare covers the whole text before the dot, so only exactly "unit" lands here;
            // "unit.A:B" has its dot at 4 and becomes row "A:B".
            sections[1].rows.push_back({r.name.substr(dot + 1), value});
        } else {
            const std::string slot = r.name.substr(0, dot);
            // Only the last section is compared, so a slot's rows must stand next to each other in
            // the table to share one section.
            if (sections.back().title != slot) sections.push_back({slot, {}});
            sections.back().rows.push_back({r.name.substr(dot + 1), value});
        }
    }

    InspectorSection around{"Consent, store and network", {}};
    const engine::AdNetwork* n = world.services().find<engine::AdNetwork>();
    around.rows.push_back({"consent status", n ? consentText(n->consentStatus()) : "no network"});
    around.rows.push_back(
        {"can request ads", n ? (n->canRequestAds() ? "true" : "false") : "no network"});
    around.rows.push_back({"RemoveAds", storeText(world, "RemoveAds")});
    around.rows.push_back(
        {"PrivacyPolicyAgreeStatus", storeText(world, "PrivacyPolicyAgreeStatus")});
    around.rows.push_back({"network", reachabilityText(world.device().reachability())});
    // Without a network service these rows are left out altogether, while the consent rows above
    // stay and read "no network".
    if (n) {
        around.rows.push_back({"delivery", deliveryText(n->delivery())});
        around.rows.push_back({"latency frames", std::to_string(n->latency())});
        const auto ad = n->adOnScreen();
        around.rows.push_back(
            {"ad on screen",
             ad ? std::string(engine::adFormatName(ad->format)) + " " + ad->unitId : "none"});
    }
    sections.push_back(std::move(around));
    return sections;
}

std::shared_ptr<RecentAdLines> RecentAdLines::attach(engine::World& world) {
    auto recent = std::make_shared<RecentAdLines>();
    // The observer holds only a weak pointer, so the log doesn't keep the queue alive: the caller
    // must hold on to the returned pointer, and once it is gone the callback does nothing.
    world.log().addObserver(
        [weak = std::weak_ptr<RecentAdLines>(recent)](const engine::DebugLog::Line& line) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            if (line.text.rfind("QZ >> ", 0) != 0) return;
            if (auto r = weak.lock()) r->add(line.text);
        });
    return recent;
}

void RecentAdLines::add(const std::string& line) {
    std::lock_guard lock(mutex_);
    // Appends first and trims after: with 100 lines held, the 101st goes in and the oldest drops
    // out.
    lines_.push_back(line);
    while (lines_.size() > capacity) lines_.pop_front();
}

std::vector<std::string> RecentAdLines::lines() const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller can walk it while other threads keep
    // adding.
    return {lines_.begin(), lines_.end()};
}

std::vector<std::string> recentDesignEvents(std::size_t count) {
    std::vector<std::string> out;
    for (const auto& e : DesignEventLog::instance().recent(count))
        out.push_back("frame " + std::to_string(e.frame) + "  " + e.name);
    return out;
}

std::vector<std::string> filtered(const std::vector<std::string>& lines,
                                  const std::string& filter) {
    if (filter.empty()) return lines;
    // Both sides are lowered only for the comparison; the lines returned keep their own letter
    // case.
    const std::string f = lower(filter);
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (lower(l).find(f) != std::string::npos) out.push_back(l);
    return out;
}

namespace {

// `expect inspector SECTION ROW "VALUE"`: the inspector shows VALUE for ROW in SECTION.
// `dump inspector`: every row the inspector shows, one "SECTION / ROW = VALUE" line each.
// In parentheses: the browser build's clang 14 takes the double-brace form here for a string.
const ScenarioCommands::Registration inspectorCommand({
    {.name = "dump inspector",
     .usage = "dump inspector",
     .recordAsWritten = true,  // a replay prints the same where it reaches the line
     .compile = [](const ScenarioArgs&) -> ScenarioAction {
         return [](ScenarioRun& run) {
             for (const InspectorSection& s : adsInspectorSections(run.world()))
                 for (const InspectorRow& r : s.rows)
                     std::printf("%s / %s = %s\n", s.title.c_str(), r.name.c_str(),
                                 r.value.c_str());
             // Stdout may be buffered when it goes to a file or pipe; flushing hands the dump over
             // at this step.
             std::fflush(stdout);
         };
     }},
    {.name = "expect inspector",
     .usage = "expect inspector \"SECTION\" \"ROW\" \"VALUE\"",
     .minArgs = 3,
     .maxArgs = 3,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // The three arguments are copied into the action, which reads the sections only when it
         // runs, not when the script is compiled.
         return [section = a[0], row = a[1], want = a[2]](ScenarioRun& run) {
             for (const InspectorSection& s : adsInspectorSections(run.world())) {
                 if (s.title != section) continue;
                 for (const InspectorRow& r : s.rows)
                     if (r.name == row) {
                         if (r.value != want)
                             run.fail("expected the inspector to show " + section + " / " + row +
                                      " " + inQuotes(want) + ", found " + inQuotes(r.value));
                         // The first row of that name settles the check, whether it matched or
                         // failed; the comparison is exact, letter case included.
                         return;
                     }
                 return run.fail("the inspector's " + inQuotes(section) + " has no row " +
                                 inQuotes(row));
             }
             run.fail("the inspector has no section " + inQuotes(section));
         };
     }},
});

}  // namespace
