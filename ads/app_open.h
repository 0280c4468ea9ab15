// App-open ads: one ad held at a time, loaded through a High, Medium, Low ladder of direct calls
// and shown when the player brings the app back to the foreground.
//
// A plain object with one instance for the whole process, not a scene component. The ads manager
// attaches it to its world (network, log, store, the three unit ids of the scene data) when it is
// created, asks for the first High load once the network is up, and asks for a show on every
// return to the foreground that it does not swallow. Load completions and ad events run where the
// network delivers them, on any thread: every field is atomic, and the attachment is an immutable
// record swapped as a whole.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ads/ad_tier.h"
#include "ads/inspection_rows.h"
#include "platform/ads_sdk.h"
#include "platform/ads_sdk_atomic.h"
#include "platform/services.h"
#include "platform/settings_store.h"

class Corvane_AppOpen_AdManager {
public:
    // The single instance, created on first use. Any thread.
    static Corvane_AppOpen_AdManager& Instance();

    // What the instance works with. `owner` tells attachments apart, so that a manager going away
    // detaches only its own.
    struct Attachment {
        const void* owner = nullptr;
        std::weak_ptr<engine::AdsSdk> network;
        std::shared_ptr<engine::DebugLog> log;
        std::shared_ptr<engine::SettingsStore> store;
        std::array<std::string, 3> unitIds;  // High, Medium, Low
    };
    void attach(Attachment attachment);
    void detach(const void* owner);
    // The ad and the ladder back to their start values; the attachment stays (tests).
    void reset();

    // The ad loaded last and not yet shown, failed or dismissed.
    engine::AtomicShared<engine::FullScreenAd> ad;
    std::atomic<bool> isShowingAd{false};  // nothing tests it
    // The ladder, one atomic value; its three tier flags are views of it. Only load failures move
    // it (High, Medium, Low, back to High); the flag set at a show picks the handler set.
    TierLadder ladder;
    const TierLadder::Flag High_Ecpm{ladder, AdTier::High};
    const TierLadder::Flag Medium_Ecpm{ladder, AdTier::Medium};
    const TierLadder::Flag Low_Ecpm{ladder, AdTier::Low};
    // Milliseconds since the epoch (UTC) of the last successful load; nothing reads it.
    std::atomic<std::int64_t> loadTime{0};

    void LoadAd_H();
    void LoadAd_M();
    void LoadAd_L();
    // Shows the held ad, or starts a High load when there is none. Main thread.
    void ShowAdIfAvailable();

    // The handler sets attached at a show (High; the _M and _L sets are the same operations with
    // the tier as argument).
    void HandleAdDidDismissFullScreenContent(AdTier set);
    void HandleAdFailedToPresentFullScreenContent(AdTier set, const engine::AdError& error);
    void HandleAdDidPresentFullScreenContent(AdTier set);
    void HandleAdDidRecordImpression(AdTier set);
    void HandlePaidEvent(AdTier set, const engine::AdValue& adValue);

    Corvane_AppOpen_AdManager(const Corvane_AppOpen_AdManager&) = delete;
    Corvane_AppOpen_AdManager& operator=(const Corvane_AppOpen_AdManager&) = delete;

private:
    Corvane_AppOpen_AdManager();
    void load(AdTier tier);
    void loaded(AdTier tier, std::shared_ptr<engine::FullScreenAd> loadedAd,
                const engine::AdError* error);
    void log(const Attachment& a, const std::string& line) const;

    engine::AtomicShared<const Attachment> attachment_;
};
