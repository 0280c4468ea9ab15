// The game's ads facade and the state shared across the ads layer.
//
// The game never caches the facade: at every use it looks up the live Corvane_MediationHandler
// among the loaded objects and wraps the call with callFacade(), so that no failure inside the
// ads layer reaches the player.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine.h"

enum class AdLoadingStatus : std::int32_t {
    NotLoaded = 0,
    Loading = 1,
    Loaded = 2,
    NoInventory = 3
};
enum class AdType : std::int32_t { NOAds = 0, Ads = 1 };

// Banner positions in the ads SDK's numbering; scene components store the numbers.
enum class BannerPosition : std::int32_t {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6,
};

class Corvane_MediationHandler : public engine::Component {
public:
    // Called when the user has earned a reward. Bind it with engine::bindMethod, so that a delegate
    // whose component has been destroyed meanwhile does nothing.
    using RewardUserDelegate = std::function<void()>;

    // Slot statuses and the device gate: process-wide, written from the main thread and from SDK
    // completion threads.
    static std::atomic<AdLoadingStatus> iAdStatus;
    static std::atomic<AdLoadingStatus> smallBannerStatus;
    static std::atomic<AdLoadingStatus> smallAdaptiveBannerStatus;
    static std::atomic<AdLoadingStatus> smallSmartBannerStatus;
    static std::atomic<AdLoadingStatus> mediumBannerStatus;
    static std::atomic<AdLoadingStatus> vAdStatus;
    static std::atomic<AdLoadingStatus> rAdStatus;
    static std::atomic<AdLoadingStatus> riAdStatus;
    static std::atomic<AdType> adsStatus;
    // Back to the start values (tests and a fresh process).
    static void resetSharedState();

    virtual bool IsRewardedAdReady() = 0;
    virtual bool IsRewardedInterstitialAdReady() = 0;
    virtual bool IsMediumBannerReady() = 0;
    virtual bool IsSmallBannerReady() = 0;
    virtual bool IsSmallAdaptiveBannerReady() = 0;
    virtual bool IsSmallSmartBannerReady() = 0;
    virtual bool IsInterstitialAdReady() = 0;
    virtual void LoadSmallBanner() = 0;
    virtual void LoadMediumBanner() = 0;
    virtual void LoadSmallAdaptiveBanner() = 0;
    virtual void LoadInterstitial() = 0;
    virtual void LoadRewardedVideo() = 0;
    virtual void LoadRewardedInterstitial() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowSmallBanner(BannerPosition pos) = 0;
    virtual void ShowSmallAdaptiveBanner(BannerPosition pos) = 0;
    virtual void ShowSmallSmartBanner(BannerPosition pos) = 0;
    virtual void ShowMediumBanner(BannerPosition pos) = 0;
    virtual void HideSmallBannerEvent() = 0;
    virtual void HideSmallAdaptiveBannerEvent() = 0;
    virtual void HideSmallSmartBannerEvent() = 0;
    virtual void HideMediumBannerEvent() = 0;
    virtual void ShowRewardedVideo(RewardUserDelegate _delegate) = 0;
    virtual void ShowRewardedInterstitialAd(RewardUserDelegate _delegate) = 0;
    virtual bool IsMediumBannerBeingDisplayed() = 0;

    void hideSmallBanner() { HideSmallBannerEvent(); }
    void HideSmallAdaptiveBanner() { HideSmallAdaptiveBannerEvent(); }
    void hideMediumBanner() { HideMediumBannerEvent(); }
};

// Look up the live facade and run `call` on it; nothing happens without one, and any exception
// raised inside is caught and dropped. Returns false when no facade was found.
bool callFacade(engine::World& world, const std::function<void(Corvane_MediationHandler&)>& call);

// Flags shared by the game and the ads layer. Written from several threads, hence atomic.
struct Constant {
    static std::atomic<bool> BackFromGamePlay;
    static std::atomic<bool> firebaseInitialized;
    static const char* const adsRemoteConfigStatus;  // "1"
    static std::atomic<bool> isGamePaused;
    static std::atomic<bool> isAdPlaying;
    static std::atomic<bool> showInterstitial;
    static std::atomic<bool> IsBanner;
    static std::atomic<bool> firstAppOpenShown;
    static void resetSharedState();

    // The one exit point of design events: ':' and then '.' become '_', and the name goes to the
    // recorder set below, if any (none by default). Any thread.
    static void LogDesignEvent(const std::string& eventName);
    // Optional local recorder of design events (the --analytics file). Set before threads start.
    static void setDesignEventRecorder(std::function<void(const std::string&)> recorder);
};

// Persisted settings of the ads layer.
struct PreferenceManager {
    static AdType GetAdsStatus(engine::SettingsStore& store);  // "RemoveAds": 0 -> Ads, else NOAds
    static std::int32_t Get_PrivacyPolicyAgreeStatus(engine::SettingsStore& store);
    static void Set_PrivacyPolicyAgreeStatus(engine::SettingsStore& store, std::int32_t val);
};

// The ads layer's log sink: an information line on the world's debug log. Any thread.
struct Logging {
    static void Log(engine::DebugLog& log, const std::string& message);
};
