// A full-screen format's waterfall: its tier ladder, its three tiers' ad slots and units, its two
// fallback lists, its table of texts, and the one step-down. The format files (interstitial,
// rewarded video, rewarded interstitial) hold only what is their own.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "ads/ad_tier.h"
#include "ads/event_log.h"
#include "ads/fallback_list.h"
#include "ads/mediation_handler.h"
#include "platform/ads_sdk.h"
#include "platform/ads_sdk_atomic.h"

// A ladder with its two fallback lists (process-wide, as the ladder). A load request of the High
// tier leaves an entry in the medium list, one of the Medium tier in the low list; opened, closed
// and loaded events withdraw it again.
struct FallbackLadder {
    TierLadder& ladder;
    FallbackList& medium;
    FallbackList& low;

    // The list a load request of `tier` leaves its entry in: High the medium list, Medium the low
    // list, Low none.
    FallbackList* pendingListOf(AdTier tier) const;
    void addPending(AdTier tier, const FallbackList::Entry& entry) const;
    // As addPending, after taking back the entry a request of the other list's tier left: a
    // High request withdraws one from the low list, a Medium request one from the medium list.
    void movePending(AdTier tier, const FallbackList::Entry& entry) const;
    void withdrawPending(AdTier tier, const FallbackList::Entry& entry) const;
    // The step-down after a failure of `failed`: one tier down (High to Medium, Medium to Low),
    // firing the list of the new tier, whose first entry asks that tier (the later ones find the
    // load under way); after a Low failure back to High, or with `lowStays` still Low, firing
    // nothing.
    void stepDown(AdTier failed, bool lowStays = false) const;
};

// The log lines and design events of one tier of a full-screen format (the ones it has).
struct TierTexts {
    const char* loadRequest = "";
    AdmobGAEvents loadEvent{};
    AdmobGAEvents loadedEvent{};
    AdmobGAEvents noInventoryEvent{};
    const char* showCall = "";
    AdmobGAEvents showEvent{};
    const char* willDisplay = "";
    AdmobGAEvents willDisplayEvent{};
    const char* failedToShow = "";  // followed by the error's full text where the format adds it
    const char* displayed = "";
    AdmobGAEvents displayedEvent{};
    const char* closed = "";
    AdmobGAEvents closedEvent{};
    const char* reward = "";
    AdmobGAEvents rewardEvent{};
};

class Waterfall {
public:
    using Ad = std::shared_ptr<engine::FullScreenAd>;
    using Slot = engine::AtomicShared<engine::FullScreenAd>;

    Waterfall(engine::AdFormat format, FallbackLadder fallbacks,
              std::atomic<AdLoadingStatus>& status, std::array<std::string, 3> units,
              const std::array<TierTexts, 3>& texts)
        : fallbacks(fallbacks),
          format_(format),
          status_(status),
          units_(std::move(units)),
          texts_(texts) {}

    const FallbackLadder fallbacks;

    AdTier current() const { return fallbacks.ladder.current(); }
    bool isCurrent(AdTier tier) const { return fallbacks.ladder.is(tier); }
    const TierTexts& texts(AdTier tier) const { return texts_[index(tier)]; }
    const std::string& unit(AdTier tier) const { return units_[index(tier)]; }
    Slot& slot(AdTier tier) { return slots_[index(tier)]; }
    const Slot& slot(AdTier tier) const { return slots_[index(tier)]; }
    // The current tier's ad is there and the network says it can be shown now.
    bool currentCanShow() const;

    AdLoadingStatus status() const { return status_.load(); }
    void setStatus(AdLoadingStatus status) { status_.store(status); }
    // Claims the format's one load: any status but Loading becomes Loading in one step. False when
    // a load is under way already.
    bool claimLoad();

    // Asks the network for `tier`'s ad with an empty request.
    void requestAd(engine::AdsSdk& sdk, AdTier tier, engine::AdsSdk::LoadCompletion done) const;

private:
    static std::size_t index(AdTier tier) { return static_cast<std::size_t>(tier); }
    const engine::AdFormat format_;
    std::atomic<AdLoadingStatus>& status_;
    const std::array<std::string, 3> units_;
    const std::array<TierTexts, 3>& texts_;
    std::array<Slot, 3> slots_;
};
