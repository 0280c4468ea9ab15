/*
 * Joins the engine component to the core that does the ad work, from creation through consent and
 * network start-up to the first loads. The component forwards its calls to the core, which exists
 * only from onCreated on. Network answers and posted work hold the core weakly and lock it when
 * they run, so late ones do nothing. Tier ladders and fallback lists are static: they outlive a
 * manager and are shared by successive ones. Once the network reports its own adapter as
 * initialized, MediationAdapterConsent starts the first load of several formats.
 */
#include "ads/ads_manager.h"

#include "ads/app_open.h"
#include "platform/engine.h"

using M = Corvane_Admob_AdsManager;

Corvane_MediationHandler::RewardUserDelegate M::NotifyReward;
std::atomic<bool> M::ForeGroundedAD{false};
FallbackList M::mediumECPM, M::lowEcpm;
FallbackList M::videomediumEcpm, M::videoLowEcpm;
FallbackList M::SmallBannerLowEcpm, M::SmallBannerMediumECPM;
FallbackList M::SmallAdaptivebannerMediumEcpm, M::SmallAdaptivebannerLowEcpm;
FallbackList M::SmallsmartBannermediumEcpm, M::SmallsmartBannerLowEcpm;
FallbackList M::MediumbannerLowEcpm, M::MediumbannerMediumEcpm;
FallbackList M::RewardVideoMediumECPM, M::RewardVideoLowECPM;
FallbackList M::RewardInterstitialMediumECPM, M::RewardInterstitialLowECPM;
std::atomic<bool> M::isSmallBannerLoaded{false}, M::isMediumBannerLoaded{false};

// Every ladder starts at High; the flags only read their ladder.
TierLadder M::interstitialLadder;
// A flag keeps the address of its ladder and no value of its own. After
// interstitialLadder.setOnly(Medium), Interstitial_Medium reads true and the other two read false,
// with no flag written.
M::Flag M::Interstitial_High{interstitialLadder, AdTier::High},
    M::Interstitial_Medium{interstitialLadder, AdTier::Medium},
    M::Interstitial_Low{interstitialLadder, AdTier::Low};
TierLadder M::videoLadder;
M::Flag M::Video_High_Ecpm{videoLadder, AdTier::High},
    M::Video_Medium_Ecpm{videoLadder, AdTier::Medium}, M::Video_Low_Ecpm{videoLadder, AdTier::Low};
TierLadder M::smallBannerLadder;
M::Flag M::SmallBanner_High_Ecpm{smallBannerLadder, AdTier::High},
    M::SmallBanner_Medium_Ecpm{smallBannerLadder, AdTier::Medium},
    M::SmallBanner_LowEcpm{smallBannerLadder, AdTier::Low};
TierLadder M::smallAdaptiveBannerLadder;
M::Flag M::smallAdaptiveBanner_High_Ecpm{smallAdaptiveBannerLadder, AdTier::High},
    M::SmallAdaptiveBanner_Medium_Ecpm{smallAdaptiveBannerLadder, AdTier::Medium},
    M::SmallAdaptiveBanner_Low_Ecpm{smallAdaptiveBannerLadder, AdTier::Low};
TierLadder M::smallSmartBannerLadder;
M::Flag M::SmallSmartBanner_High_Ecpm{smallSmartBannerLadder, AdTier::High},
    M::SmallSmartBanner_Medium_Ecpm{smallSmartBannerLadder, AdTier::Medium},
    M::SmallSmartBanner_Low_Ecpm{smallSmartBannerLadder, AdTier::Low};
TierLadder M::mediumBannerLadder;
M::Flag M::MediumBanner_High_Ecpm{mediumBannerLadder, AdTier::High},
    M::MediumBanner_Medium_Ecpm{mediumBannerLadder, AdTier::Medium},
    M::MediumBanner_Low_Ecpm{mediumBannerLadder, AdTier::Low};
TierLadder M::rewardedLadder;
M::Flag M::RewardVideo_High_ECPM{rewardedLadder, AdTier::High},
    M::RewardVideo_Medium_Ecpm{rewardedLadder, AdTier::Medium},
    M::RewardVideo_Low_Ecpm{rewardedLadder, AdTier::Low};
TierLadder M::rewardedInterstitialLadder;
M::Flag M::RewardInterstitial_High_ECPM{rewardedInterstitialLadder, AdTier::High},
    M::RewardInterstitial_Medium_Ecpm{rewardedInterstitialLadder, AdTier::Medium},
    M::RewardInterstitial_Low_Ecpm{rewardedInterstitialLadder, AdTier::Low};

// Static state survives the manager, so without this a new one would start with the tiers, pending
// entries and reward callback of the last. It takes many separate steps, so no other thread should
// be using the ads meanwhile.
void M::resetSharedState() {
    NotifyReward = nullptr;
    ForeGroundedAD = false;
    for (auto* l :
         {&mediumECPM, &lowEcpm, &videomediumEcpm, &videoLowEcpm, &SmallBannerLowEcpm,
          &SmallBannerMediumECPM, &SmallAdaptivebannerMediumEcpm, &SmallAdaptivebannerLowEcpm,
          &SmallsmartBannermediumEcpm, &SmallsmartBannerLowEcpm, &MediumbannerLowEcpm,
          &MediumbannerMediumEcpm, &RewardVideoMediumECPM, &RewardVideoLowECPM,
          &RewardInterstitialMediumECPM, &RewardInterstitialLowECPM})
        l->clear();
    // Setting the ladders is enough to reset the tier flags, which read from them.
    for (auto* ladder : {&interstitialLadder, &videoLadder, &smallBannerLadder,
                         &smallAdaptiveBannerLadder, &smallSmartBannerLadder, &mediumBannerLadder,
                         &rewardedLadder, &rewardedInterstitialLadder})
        ladder->setOnly(AdTier::High);
    isSmallBannerLoaded = false;
    isMediumBannerLoaded = false;
    Corvane_AppOpen_AdManager::Instance().reset();
}

// Returns a reference into `settings`; a caller that needs the record for longer must copy it, as
// the core does with ADMOB_ID.
const AdmobAdsId& activeAdsId(const AdsManagerSettings& settings) {
    return settings.enableTestAds ? settings.TestAdmob_ID : settings.AndroidAdmob_ID;
}

// ---------------------------------------------------------------------------------------------
M::Corvane_Admob_AdsManager(AdsManagerSettings settings)
    : enableTestAds(settings.enableTestAds),
      AndroidAdmob_ID(settings.AndroidAdmob_ID),
      IosAndroid_ID(settings.IosAndroid_ID),
      TestAdmob_ID(settings.TestAdmob_ID),
      settings_(std::move(settings)) {}

M::~Corvane_Admob_AdsManager() = default;

void M::onCreated() {
    // The fields may have been changed since construction, as scene data is.
    settings_.enableTestAds = enableTestAds;
    settings_.AndroidAdmob_ID = AndroidAdmob_ID;
    settings_.IosAndroid_ID = IosAndroid_ID;
    settings_.TestAdmob_ID = TestAdmob_ID;
    // The core copies the settings and picks its identifier record while it is constructed, so the
    // public fields must be in settings_ before this. Changing them later has no effect on the
    // core.
    core_ =
        std::make_shared<AdsManagerCore>(world(), handle<Corvane_Admob_AdsManager>(), settings_);
    // The orientation a banner load needs, taken on the main thread at the start of every frame
    // (the screen changes between frames), so that a load on an SDK thread reads it as a value.
    core_->noteScreen(world().screenSize());
    // The hook holds the core weakly because a strong reference would keep it alive for as long as
    // the world keeps the hook.
    std::weak_ptr<AdsManagerCore> weak = core_;
    engine::World* w = &world();  // the hook is the world's own: it runs only inside its frames
    world().addFrameBoundaryHook([weak, w](double) {
        if (auto core = weak.lock()) core->noteScreen(w->screenSize());
    });
    world().device().setScreenNeverSleeps(true);
    object().dontDestroyOnLoad();
    core_->created();
}

// The scene index is noted first, so that anything the consent request sets off already reads the
// current scene.
void M::start() {
    core_->noteSceneIndex(world().activeSceneIndex());
    core_->RequestConsent();
}

// Keeps the stored index fresh for SDK threads, which cannot ask the world and read the last noted
// value instead.
void M::update() { core_->noteSceneIndex(world().activeSceneIndex()); }

void M::onApplicationPause(bool paused) {
    // Only the return from a pause counts, and it may come before onCreated has made the core.
    if (!paused && core_) core_->resumed();
}

void M::onDestroy() {
    // The core is detached but not released here; it lives on until the component is destroyed, or
    // longer while a running callback has it locked.
    if (core_) core_->detach();
}

// As the banner operations: a call that comes before the manager's creation has made its core
// does nothing (and reads as not ready).
bool M::IsRewardedAdReady() { return core_ && core_->IsRewardedAdReady(); }
bool M::IsInterstitialAdReady() { return core_ && core_->IsInterstitialAdReady(); }
void M::LoadInterstitial() {
    if (core_) core_->LoadInterstitial();
}
void M::LoadRewardedVideo() {
    if (core_) core_->LoadRewardedVideo();
}
void M::ShowInterstitial() {
    if (core_) core_->ShowInterstitial();
}
void M::ShowRewardedVideo(RewardUserDelegate _delegate) {
    if (core_) core_->ShowRewardedVideo(std::move(_delegate));
}
bool M::IsRewardedInterstitialAdReady() { return core_ && core_->IsRewardedInterstitialAdReady(); }
void M::LoadRewardedInterstitial() {
    if (core_) core_->LoadRewardedInterstitial();
}
void M::ShowRewardedInterstitialAd(RewardUserDelegate _delegate) {
    if (core_) core_->ShowRewardedInterstitialAd(std::move(_delegate));
}

void M::InitAdmob() {
    if (core_) core_->InitAdmob();
}
void M::Init() {
    if (core_) core_->Init();
}
void M::MediationAdapterConsent(const std::string& name) {
    if (core_) core_->MediationAdapterConsent(name);
}
void M::RequestConsent() {
    if (core_) core_->RequestConsent();
}
void M::WithdrawConsent() {
    if (core_) core_->WithdrawConsent();
}

void M::ShowRewardedVideoBtnEvent() {
    // The callback is bound through a handle to the component, not through a raw `this`.
    ShowRewardedVideo(engine::bindMethod(handle<Corvane_Admob_AdsManager>(), &M::EventGiveReward));
}

void M::EventGiveReward() {
    if (core_) core_->log("Reward Successfully Given!");
}

// Dropped, not queued, while Firebase is not initialized.
void M::DesignEvent(const std::string& str) {
    if (Constant::firebaseInitialized) Constant::LogDesignEvent(str);
}

// Writes a line to the debug log and sends no analytics event, though it waits for Firebase all
// the same. Mode "Arcade" and level 3 give "event Is:: LevelStarted_Arcade_Level_3".
void M::MissionOrLevelStartedEventLog(const std::string& GameMode, std::int32_t LevelNumber) {
    if (Constant::firebaseInitialized && core_)
        core_->debug("event Is:: LevelStarted_" + GameMode + "_Level_" +
                     std::to_string(LevelNumber));
}

void M::MissionOrLevelFailEventLog(const std::string& GameMode, std::int32_t LevelNumber) {
    if (Constant::firebaseInitialized && core_)
        core_->debug("event Is:: LevelFail_" + GameMode + "_Level_" + std::to_string(LevelNumber));
}

void M::MissionOrLevelCompletedEventLog(const std::string& GameMode, std::int32_t LevelNumber) {
    if (Constant::firebaseInitialized && core_)
        core_->debug("event Is:: LevelComplete_" + GameMode + "_Level_" +
                     std::to_string(LevelNumber));
}

// ---------------------------------------------------------------------------------------------
AdsManagerCore::AdsManagerCore(engine::World& world, engine::Handle<Corvane_Admob_AdsManager> owner,
                               const AdsManagerSettings& s)
    : settings(s),
      ADMOB_ID(activeAdsId(s)),
      interstitials(interstitialWaterfall(ADMOB_ID)),
      rewardedVideos(rewardedWaterfall(ADMOB_ID)),
      rewardedInterstitials(rewardedInterstitialWaterfall(ADMOB_ID)),
      owner_(std::move(owner)),
      timeScale_(world.time().sharedTimeScale()),
      mainThread_(std::this_thread::get_id()),
      sceneIndex_(world.activeSceneIndex()),
      log_(world.services().log),
      device_(world.services().device),
      store_(world.services().store),
      dispatcher_(world.services().dispatcher),
      network_(engine::adsSdkOf(world)) {}

// Main thread only. The network is shut down first, while the app-open manager is still attached;
// a network that has already gone is skipped.
void AdsManagerCore::detach() {
    // Nothing of the network may run into this manager's world once it is torn down.
    if (auto n = network()) n->shutdown();
    Corvane_AppOpen_AdManager::Instance().detach(this);
}

void AdsManagerCore::created() {
    // The app-open manager is static and gets this core's raw address, which is why detach must
    // hand the same address back before the core goes.
    Corvane_AppOpen_AdManager::Instance().attach(
        {this, network_, log_, store_, settings.appOpenUnitIds});
    // The memory size decides both whether ads are on and the quality level: 1024 MB gives no ads
    // and level 0, 1025 to 4096 MB gives ads and level 1, and 4097 MB or more gives ads and level
    // 2.
    const int memory = device_->memoryMB();
    if (memory > 1024) {
        log("QZ >> System Memory is greater than 1024, Showing Ads");
        Corvane_MediationHandler::adsStatus = AdType::Ads;
        device_->setQualityLevel(memory <= 4096 ? 1 : 2);
    } else {
        log("QZ >> System Memory is less than or equal to 1024, Not Showing Ads");
        Corvane_MediationHandler::adsStatus = AdType::NOAds;
        device_->setQualityLevel(0);
    }
}

// Decides whether a return to the foreground shows an app-open ad. The order matters: in scene 0
// it leaves before ForeGroundedAD is looked at, so a raised flag stays up for a later resume.
void AdsManagerCore::resumed() {
    if (activeSceneIndex() == 0) return;
    // The flag cancels exactly one resume: this one clears it and shows nothing, and the next goes
    // on to the checks below.
    if (M::ForeGroundedAD) {
        M::ForeGroundedAD = false;
        return;
    }
    // A missing "RemoveAds" key reads as 0, so ads stay on until 1 is stored.
    if (store_->getInt("RemoveAds", 0) != 1 && isAdmobInitialized)
        Corvane_AppOpen_AdManager::Instance().ShowAdIfAvailable();
}

bool AdsManagerCore::reachable() const {
    return device_->reachability() != engine::Reachability::NotReachable;
}

// Callable from any thread. On the main thread it first refreshes the stored index from the live
// world; elsewhere, or once the owner is gone, it returns the last value noted.
int AdsManagerCore::activeSceneIndex() {
    if (onMainThread())
        if (auto* m = owner_.get()) sceneIndex_.store(m->world().activeSceneIndex());
    return sceneIndex_.load();
}

void AdsManagerCore::log(const std::string& line) const { Logging::Log(*log_, line); }
void AdsManagerCore::debug(const std::string& line) const { log_->info(line); }
void AdsManagerCore::errorLine(const std::string& line) const { log_->error(line); }

void AdsManagerCore::requestCurrentTier(Waterfall& w, Op op, Pending pending, LoadDone done) {
    // The tier is read once and used throughout, so the fallback entry, the log line and the
    // request agree even if another thread moves the ladder meanwhile.
    const AdTier tier = w.current();
    if (pending == Pending::Move)
        w.fallbacks.movePending(tier, entry(op));
    else
        w.fallbacks.addPending(tier, entry(op));
    // The fallback entry is already in place at this point, because the answer may arrive on
    // another thread as soon as the request is out.
    log(w.texts(tier).loadRequest);
    AdmobGA_Helper::GA_Log(w.texts(tier).loadEvent);
    requestTier(w, tier, done);
}

// Asks for one given tier without touching the fallback list or the ladder. If the network is gone
// it returns at once and `done` is never called.
void AdsManagerCore::requestTier(Waterfall& w, AdTier tier, LoadDone done) {
    auto n = network();
    if (!n) return;
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    // The tier travels with the callback, so the answer is credited to the tier that was asked for
    // and not to whatever the ladder shows by then. `done` runs on the thread that delivers the
    // answer.
    w.requestAd(*n, tier, [weak, tier, done](Ad ad, const engine::AdError* error) {
        if (auto core = weak.lock()) (core.get()->*done)(tier, ad, error);
    });
}

void AdsManagerCore::payReward() {
    try {
        // An empty callback is skipped. The callback is not cleared here, so a second call would
        // pay again unless it has been replaced.
        if (M::NotifyReward) M::NotifyReward();
    } catch (...) {
        // The game's reward failing is the game's business; the ladder goes on.
    }
}

void AdsManagerCore::setTimeScale(float scale) { timeScale_->set(scale); }

// The core is locked when the work runs, not when it is posted: the lock keeps it alive for the
// length of the work, and if it has gone by then the work is dropped.
void AdsManagerCore::post(std::function<void(AdsManagerCore&)> work) {
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    dispatcher_->post([weak, work = std::move(work)] {
        if (auto core = weak.lock()) work(*core);
    });
}

// Fallback lists are static and can outlast this core, so the stored call locks a weak reference
// and does nothing once the core is gone. It repeats the whole load request, which reads the
// ladder again and may therefore ask for another tier than the one that left the entry.
FallbackList::Entry AdsManagerCore::entry(Op op) {
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    // The raw address and the operation's number only label the entry here; the call itself never
    // goes through that address.
    return {this, static_cast<int>(op), [weak, op] {
                auto core = weak.lock();
                if (!core) return;
                switch (op) {
                    case Op::LoadInterstitial:
                        core->LoadInterstitial();
                        break;
                    case Op::LoadRewardedVideo:
                        core->LoadRewardedVideo();
                        break;
                    case Op::LoadRewardedInterstitial:
                        core->LoadRewardedInterstitial();
                        break;
                }
            }};
}

// The guarded way in: offline it only reports the event, and with "RemoveAds" at 1 it does
// nothing. Init makes neither check.
void AdsManagerCore::InitAdmob() {
    if (!reachable()) {
        Constant::LogDesignEvent("User_Without_Internet");
        return;
    }
    if (store_->getInt("RemoveAds", 0) != 1) Init();
}

void AdsManagerCore::Init() {
    // Raised before the request goes out, because the completion, possibly on another thread, is
    // what lowers it; raising it afterwards could overwrite that.
    isAdmobInitCallPending = true;
    AdmobGA_Helper::GA_Log(AdmobGAEvents::Initializing);
    auto n = network();
    if (!n) return;
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    n->initialize([weak](const engine::InitializationStatus& status) {
        if (auto core = weak.lock()) core->onInitializationComplete(status);
    });
}

// Handles each adapter on its own, so one that is not ready does not hold up the others.
// Connectivity is asked again for each of them, and a ready adapter counts as initialized only
// while the device is online. With no adapters in the status, only the first line is logged.
void AdsManagerCore::onInitializationComplete(const engine::InitializationStatus& status) {
    log("QZ >> Admob:AttemptingInit");
    for (const auto& [className, adapter] : status.adapters) {
        if (adapter.state == engine::AdapterState::NotReady) {
            isAdmobInitCallPending = false;
            log("QZ >> Adapter: " + adapter.description + " not ready.Name=" + className);
            AdmobGA_Helper::GA_Log(reachable() ? AdmobGAEvents::AdaptersNotInitialized
                                               : AdmobGAEvents::AdapterNotReadyNoInternet);
        } else if (reachable()) {
            log("QZ >> Adapter: " + className + " is initialized.");
            AdmobGA_Helper::GA_Log(AdmobGAEvents::Initialized);
            // The class name decides what follows: most of the start-up hangs on the network's own
            // adapter being among those reported.
            MediationAdapterConsent(className);
        } else {
            isAdmobInitCallPending = false;
            AdmobGA_Helper::GA_Log(AdmobGAEvents::offlineInit);
        }
    }
}

void AdsManagerCore::MediationAdapterConsent(const std::string& AdapterClassname) {
    // Matches any class name containing this text, and raises the two flags without starting a
    // load.
    if (AdapterClassname.find("ExampleClass") != std::string::npos) {
        isAdmobInitialized = true;
        isAdmobBannerInitialized = true;
    }
    // This test is independent of the one above, so a name containing both texts passes through
    // both. Each call that matches runs the loads again.
    if (AdapterClassname.find(engine::AdsSdk::entryPointClassName) != std::string::npos) {
        isAdmobInitCallPending = false;
        // The flags go up before the first load, so whatever the loads run already sees the
        // network as initialized.
        isAdmobInitialized = true;
        isAdmobBannerInitialized = true;
        log("QZ >> Admob:Initialized");
        // In this order: small banner, medium banner, interstitial, the app-open manager's High
        // load, rewarded interstitial, rewarded video.
        LoadBanner(BannerKind::Small);
        LoadBanner(BannerKind::Medium);
        LoadInterstitial();
        Corvane_AppOpen_AdManager::Instance().LoadAd_H();
        LoadRewardedInterstitial();
        LoadRewardedVideo();
    }
}

// ---------------------------------------------------------------------------------------------
const AdsManagerCore* inspection::coreOf(const Corvane_Admob_AdsManager* manager) {
    // Null both for no manager and for one whose onCreated has not run yet; rows built with
    // withCore then read "no ads manager".
    return manager ? manager->core_.get() : nullptr;
}

void inspection::managerRows(Rows& rows) {
    // These three read static state and so work without a manager; the rows after them need the
    // core.
    rows.push_back(shared("ForeGroundedAD", [] { return boolText(M::ForeGroundedAD); }));
    rows.push_back(shared("isAdPlaying", [] { return boolText(Constant::isAdPlaying); }));
    rows.push_back(shared("adsStatus", [] {
        return Corvane_MediationHandler::adsStatus == AdType::Ads ? "Ads" : "NOAds";
    }));
    rows.push_back(withCore("isAdmobInitialized", [](const AdsManagerCore& c) {
        return boolText(c.isAdmobInitialized);
    }));
    rows.push_back(withCore("isAdmobInitCallPending", [](const AdsManagerCore& c) {
        return boolText(c.isAdmobInitCallPending);
    }));
    // Eight format words with three tiers each give 24 rows, such as "unit.banner:M".
    for (const AdFormatWord& f : adFormatWords())
        for (AdTier t : {AdTier::High, AdTier::Medium, AdTier::Low}) {
            const auto i = static_cast<std::size_t>(t);
            // Capturing the row by reference is sound because the format table is static; the
            // index is copied, since it ends with the loop.
            rows.push_back(withCore(std::string("unit.") + f.word + ":" + tierText(t),
                                    [&f, i](const AdsManagerCore& c) {
                                        // Reads the record the core fixed at construction, so
                                        // "unit.banner:M" gives its medium banner unit even if
                                        // enableTestAds has changed since. The app-open row has
                                        // null pointers and takes its ids from the settings.
                                        return f.units[i] ? c.ADMOB_ID.*f.units[i]
                                                          : c.settings.appOpenUnitIds[i];
                                    }));
        }
}
