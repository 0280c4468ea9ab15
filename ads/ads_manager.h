// The ads manager: the one implementation of the ads facade, driving the ad network.
//
// The component lives in the boot scene and survives every load. Its state lives in a separate
// AdsManagerCore held by shared ownership: network completions run on the network's threads and
// capture the core weakly, so one that arrives after the manager is gone finds nothing to touch.
// Work of ad events is posted to the main thread; everything an SDK thread writes is atomic.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ads/ad_formats.h"
#include "ads/ad_tier.h"
#include "ads/event_log.h"
#include "ads/fallback_list.h"
#include "ads/inspection_rows.h"
#include "ads/mediation_handler.h"
#include "ads/waterfall.h"
#include "platform/ads_sdk.h"
#include "platform/ads_sdk_atomic.h"

// Ad network identifiers of one platform, from the scene data. None is built in.
struct AdmobAdsId {
    std::string ADMOB_APP_ID;
    std::string ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM;
    std::string ADMOB_INTERTITIAL_AD_ID_MEDIUM_ECPM;
    std::string ADMOB_INTERTITIAL_AD_ID_LOW_ECPM;
    std::string ADMOB_BANNER_AD_ID_HIGH__ECPM;
    std::string ADMOB_BANNER_AD_ID_MEDIUM__ECPM;
    std::string ADMOB_BANNER_AD_ID_LOW__ECPM;
    std::string ADMOB_MEDIUMBANNER_AD_ID_HIGH__ECPM;
    std::string ADMOB_MEDIUMBANNER_AD_ID_MEDIUM__ECPM;
    std::string ADMOB_MEDIUMBANNER_AD_ID_LOW__ECPM;
    std::string ADMOB_REWARDED_AD_ID_High_ECPM;
    std::string ADMOB_REWARDED_AD_ID_Medium_ECPM;
    std::string ADMOB_REWARDED_AD_ID_Low_ECPM;
    std::string ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM;
    std::string ADMOB_REWARDED_INTERSTITIAL_AD_ID_Medium_ECPM;
    std::string ADMOB_REWARDED_INTERSTITIAL_AD_ID_Low_ECPM;
};

// What the scene gives the manager.
struct AdsManagerSettings {
    bool enableTestAds = false;
    AdmobAdsId AndroidAdmob_ID;
    AdmobAdsId IosAndroid_ID;
    AdmobAdsId TestAdmob_ID;
    std::array<std::string, 3> appOpenUnitIds;  // High, Medium, Low
    std::string consentTestDeviceId;            // 32 upper-case hex digits; empty: none
};

class AdsManagerCore;

class Corvane_Admob_AdsManager : public Corvane_MediationHandler {
public:
    explicit Corvane_Admob_AdsManager(AdsManagerSettings settings = {});
    ~Corvane_Admob_AdsManager() override;

    // Scene data (read when the object is created).
    bool enableTestAds = false;
    AdmobAdsId AndroidAdmob_ID;
    AdmobAdsId IosAndroid_ID;
    AdmobAdsId TestAdmob_ID;

    // --- static state of the tier ladders (one set per process) ---
    // Each format's ladder is one atomic value; its three tier flags are read-only views of it.
    using Flag = const TierLadder::Flag;
    static RewardUserDelegate NotifyReward;  // main thread only
    static std::atomic<bool> ForeGroundedAD;
    static FallbackList mediumECPM, lowEcpm;
    static TierLadder interstitialLadder;
    static Flag Interstitial_High, Interstitial_Medium, Interstitial_Low;
    static FallbackList videomediumEcpm, videoLowEcpm;
    static TierLadder videoLadder;
    static Flag Video_High_Ecpm, Video_Medium_Ecpm, Video_Low_Ecpm;
    static FallbackList SmallBannerLowEcpm, SmallBannerMediumECPM;
    static TierLadder smallBannerLadder;
    static Flag SmallBanner_High_Ecpm, SmallBanner_Medium_Ecpm, SmallBanner_LowEcpm;
    static FallbackList SmallAdaptivebannerMediumEcpm, SmallAdaptivebannerLowEcpm;
    static TierLadder smallAdaptiveBannerLadder;
    static Flag smallAdaptiveBanner_High_Ecpm, SmallAdaptiveBanner_Medium_Ecpm,
        SmallAdaptiveBanner_Low_Ecpm;
    static FallbackList SmallsmartBannermediumEcpm, SmallsmartBannerLowEcpm;
    static TierLadder smallSmartBannerLadder;
    static Flag SmallSmartBanner_High_Ecpm, SmallSmartBanner_Medium_Ecpm, SmallSmartBanner_Low_Ecpm;
    static FallbackList MediumbannerLowEcpm, MediumbannerMediumEcpm;
    static TierLadder mediumBannerLadder;
    static Flag MediumBanner_High_Ecpm, MediumBanner_Medium_Ecpm, MediumBanner_Low_Ecpm;
    static FallbackList RewardVideoMediumECPM, RewardVideoLowECPM;
    static TierLadder rewardedLadder;
    static Flag RewardVideo_High_ECPM, RewardVideo_Medium_Ecpm, RewardVideo_Low_Ecpm;
    static FallbackList RewardInterstitialMediumECPM, RewardInterstitialLowECPM;
    static TierLadder rewardedInterstitialLadder;
    static Flag RewardInterstitial_High_ECPM, RewardInterstitial_Medium_Ecpm,
        RewardInterstitial_Low_Ecpm;
    static std::atomic<bool> isSmallBannerLoaded, isMediumBannerLoaded;
    // Back to the start values, with every fallback list emptied (tests).
    static void resetSharedState();

    // --- engine moments ---
    void onCreated() override;
    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    void onDestroy() override;

    // --- the facade ---
    bool IsRewardedAdReady() override;
    bool IsRewardedInterstitialAdReady() override;
    bool IsMediumBannerReady() override;
    bool IsSmallBannerReady() override;
    bool IsSmallAdaptiveBannerReady() override;
    bool IsSmallSmartBannerReady() override;
    bool IsInterstitialAdReady() override;
    void LoadSmallBanner() override;
    void LoadMediumBanner() override;
    void LoadSmallAdaptiveBanner() override;
    void LoadInterstitial() override;
    void LoadRewardedVideo() override;
    void LoadRewardedInterstitial() override;
    void ShowInterstitial() override;
    void ShowSmallBanner(BannerPosition pos) override;
    void ShowSmallAdaptiveBanner(BannerPosition pos) override;
    void ShowSmallSmartBanner(BannerPosition pos) override;
    void ShowMediumBanner(BannerPosition pos) override;
    void HideSmallBannerEvent() override;
    void HideSmallAdaptiveBannerEvent() override;
    void HideSmallSmartBannerEvent() override;
    void HideMediumBannerEvent() override;
    void ShowRewardedVideo(RewardUserDelegate _delegate) override;
    void ShowRewardedInterstitialAd(RewardUserDelegate _delegate) override;
    bool IsMediumBannerBeingDisplayed() override;

    // --- further operations of the manager ---
    void InitAdmob();
    void Init();
    void MediationAdapterConsent(const std::string& AdapterClassname);
    void CreateAdsObjects() {}
    void LoadSmallSmartBanner();  // not on the facade
    void RequestConsent();
    void WithdrawConsent();
    void ShowRewardedVideoBtnEvent();
    void EventGiveReward();
    void DesignEvent(const std::string& str);
    void MissionOrLevelStartedEventLog(const std::string& GameMode, std::int32_t LevelNumber);
    void MissionOrLevelFailEventLog(const std::string& GameMode, std::int32_t LevelNumber);
    void MissionOrLevelCompletedEventLog(const std::string& GameMode, std::int32_t LevelNumber);

private:
    friend const AdsManagerCore* inspection::coreOf(const Corvane_Admob_AdsManager* manager);
    AdsManagerSettings settings_;
    std::shared_ptr<AdsManagerCore> core_;
};

// The manager's state and the work of its operations.
class AdsManagerCore : public std::enable_shared_from_this<AdsManagerCore> {
public:
    using M = Corvane_Admob_AdsManager;
    using Ad = std::shared_ptr<engine::FullScreenAd>;

    // `owner` is the manager component, reached only on the main thread.
    AdsManagerCore(engine::World& world, engine::Handle<Corvane_Admob_AdsManager> owner,
                   const AdsManagerSettings& settings);
    // Stop the network's deliveries (the world is going away). Main thread.
    void detach();

    // Scene data and the active identifier record.
    const AdsManagerSettings settings;
    const AdmobAdsId ADMOB_ID;

    // The full-screen waterfalls: their ad slots (interstitial, interstitial2, interstitial3;
    // rewardBasedVideo...; rewardedInterstitialAd...) are written on SDK threads.
    Waterfall interstitials;
    Waterfall rewardedVideos;
    Waterfall rewardedInterstitials;
    engine::AtomicShared<engine::FullScreenAd> videoAd, videoAd2, videoAd3;

    std::atomic<bool> rewardedInterstitialLoaded{false};
    std::atomic<bool> isAdmobInitialized{false};
    std::atomic<bool> isAdmobBannerInitialized{false};
    std::atomic<bool> firstTime{false};
    std::atomic<bool> isRewardedLoadedCallBackPending{false};
    std::atomic<bool> isAdmobInitCallPending{false};

    // --- lifecycle (ads_manager.cpp) ---
    void created();
    void resumed();
    void InitAdmob();
    void Init();
    void MediationAdapterConsent(const std::string& AdapterClassname);
    void onInitializationComplete(const engine::InitializationStatus& status);

    // --- interstitial (interstitial.cpp) ---
    void LoadInterstitial();
    bool IsInterstitialAdReady() const;
    void ShowInterstitial();

    // --- rewarded video (rewarded.cpp) ---
    void LoadRewardedVideo();
    bool IsRewardedAdReady() const;
    void ShowRewardedVideo(Corvane_MediationHandler::RewardUserDelegate _delegate);

    // --- consent (consent.cpp) ---
    void RequestConsent();
    void WithdrawConsent();

    // --- rewarded interstitial (rewarded_interstitial.cpp) ---
    std::atomic<bool> rewardedInterstitialHighECPMLoaded{false},
        rewardedInterstitialMediumECPMLoaded{false}, rewardedInterstitialLowECPMLoaded{false};
    void LoadRewardedInterstitial();
    bool IsRewardedInterstitialAdReady() const;
    void ShowRewardedInterstitialAd(Corvane_MediationHandler::RewardUserDelegate _delegate);

    // --- banners (banners.cpp) ---
    using BannerKind = ::BannerKind;
    using BannerSlot = engine::AtomicShared<engine::BannerView>;
    // Views of the tiers. The start-up loads may run on an SDK thread, hence atomic slots.
    BannerSlot SmallBanner_High_ECPM, SmallBanner_Medium_ECPM, SmallBanner_Low_ECPM;
    BannerSlot SmallAdaptiveBannerhighEcpm, SmallAdaptiveBannerMediumEcpm,
        SmallAdaptiveBannerLowEcpm;
    BannerSlot SmallSmartBannerHighEcpm, SmallSmartBannermediumEcpm, SmallSmartBannerLowEcpm;
    BannerSlot MediumBannerHighEcpm, MediumBannerMediumEcpm, MediumBannerLowEcpm;
    std::atomic<bool> isSmallAdaptiveBannerLoaded{false}, isSmallSmartBannerLoaded{false};
    std::atomic<bool> IsSBannerBeingDisplayed{false};  // the small and the adaptive banner share it
    std::atomic<bool> isMBannerBeingDisplayed{false};
    std::atomic<bool> isSmallAdaptiveBannerLoadRquest{false};
    void LoadBanner(BannerKind kind);
    bool IsBannerReady(BannerKind kind) const;
    // The four show requests and the four hide requests: one each, told apart by the kind table.
    void ShowBanner(BannerKind kind, BannerPosition pos);
    void HideBanner(BannerKind kind);
    void RefreshSmallAdaptiveBannerLoad();
    BannerSlot& bannerSlot(BannerKind kind, AdTier tier);
    enum class BannerEvent { Loaded, LoadFailed, Opened, Closed, Clicked };
    void bannerEvent(BannerKind kind, AdTier tier, BannerEvent event, const engine::AdError* e);
    // The screen's orientation, noted on the main thread; a banner load on any thread reads it.
    void noteScreen(engine::Vec2 screen) { landscape_.store(screen.x > screen.y); }

    // --- environment ---
    bool reachable() const;
    int activeSceneIndex();
    void noteSceneIndex(int index) { sceneIndex_.store(index); }
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
    void log(const std::string& line) const;  // Logging.Log
    // `text` through Logging.Log or straight to the debug log; nothing when it is null.
    void writeLine(const char* text, bool viaLogging) const;
    void debug(const std::string& line) const;  // straight to the debug log
    void errorLine(const std::string& line) const;
    engine::SettingsStore& store() const { return *store_; }
    std::shared_ptr<engine::AdsSdk> network() const { return network_.lock(); }
    // Runs `work` on the main thread during the next frame, if the core is still there then.
    void post(std::function<void(AdsManagerCore&)> work);
    // An entry of a fallback list that calls one of this core's load requests.
    enum class Op { LoadInterstitial = 1, LoadRewardedVideo = 2, LoadRewardedInterstitial = 10 };
    FallbackList::Entry entry(Op op);

private:
    void setTimeScale(float scale);
    // Calls the pending reward callback; a failure inside is the game's and is dropped.
    void payReward();
    // Interstitial pieces.
    // The request of a full-screen format's current tier: leaves its fallback entry (moved, for
    // the rewarded formats), logs and reports it, and asks the network; `done` gets the answer.
    using LoadDone = void (AdsManagerCore::*)(AdTier, const Ad&, const engine::AdError*);
    enum class Pending { Add, Move };
    void requestCurrentTier(Waterfall& w, Op op, Pending pending, LoadDone done);
    void requestTier(Waterfall& w, AdTier tier, LoadDone done);
    void interstitialLoaded(AdTier tier, const Ad& ad, const engine::AdError* error);
    void interstitialReloaded(AdTier tier, const Ad& ad, const engine::AdError* error);
    void interstitialAnswered(AdTier tier, const Ad& ad, const engine::AdError* error, bool reload);
    void bindInterstitialEvents(AdTier tier, const Ad& ad);
    void interstitialFailedToShow(AdTier tier, const engine::AdError& e);
    void interstitialOpened(AdTier tier);
    void interstitialClosed(AdTier tier);
    // Rewarded pieces.
    void rewardedLoaded(AdTier tier, const Ad& ad, const engine::AdError* error);
    void bindRewardedEvents(AdTier tier, const Ad& ad);
    void rewardedFailedToShow(AdTier tier, const engine::AdError& e);
    void rewardedOpened(AdTier tier);
    void rewardedClosed(AdTier tier);
    void rewardedEarned(AdTier tier);
    // Rewarded interstitial pieces.
    void rewardedInterstitialLoadCompleted(AdTier tier, const Ad& ad, const engine::AdError* error);
    void bindRewardedInterstitialEvents(AdTier tier, const Ad& ad);
    void rewardedInterstitialFailedToShow(AdTier tier);
    void rewardedInterstitialOpened(AdTier tier);
    void rewardedInterstitialClosed(AdTier tier);
    void rewardedInterstitialPaid(AdTier tier);
    // The tier whose own paid event last set the ladder back to High while its ad was on screen
    // (-1: none); its dismissal still counts.
    std::atomic<int> riPaidTier_{-1};
    // Consent pieces.
    void OnConsentInfoUpdated(std::optional<engine::AdError> consentError);
    engine::ConsentRequestParameters consentParameters() const;

    std::atomic<bool> landscape_{false};
    // What SDK threads may reach is held by shared ownership; the owner only on the main thread.
    engine::Handle<Corvane_Admob_AdsManager> owner_;
    std::shared_ptr<engine::TimeScale> timeScale_;
    std::thread::id mainThread_;
    std::atomic<int> sceneIndex_{-1};
    std::shared_ptr<engine::DebugLog> log_;
    std::shared_ptr<engine::Device> device_;
    std::shared_ptr<engine::SettingsStore> store_;
    std::shared_ptr<engine::MainThreadDispatcher> dispatcher_;
    std::weak_ptr<engine::AdsSdk> network_;
};

// The waterfalls of the full-screen formats over the units of `id` (in their format files).
Waterfall interstitialWaterfall(const AdmobAdsId& id);
Waterfall rewardedWaterfall(const AdmobAdsId& id);
Waterfall rewardedInterstitialWaterfall(const AdmobAdsId& id);

// The active identifier record: the test one when test ads are on.
const AdmobAdsId& activeAdsId(const AdsManagerSettings& settings);
