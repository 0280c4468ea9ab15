/*
 * Holds the process-wide state of the ads layer: load statuses, game flags and the design event
 * recorder, along with small helpers for stored settings and logging. The statuses and flags are
 * atomics and can be read from any thread, while the recorder is a std::function and needs a
 * mutex. The two resetSharedState functions put their own group back to its starting values and
 * leave the recorder in place.
 */
#include "ads/mediation_handler.h"

#include <mutex>

std::atomic<AdLoadingStatus> Corvane_MediationHandler::iAdStatus{AdLoadingStatus::NotLoaded};
std::atomic<AdLoadingStatus> Corvane_MediationHandler::smallBannerStatus{
    AdLoadingStatus::NotLoaded};
std::atomic<AdLoadingStatus> Corvane_MediationHandler::smallAdaptiveBannerStatus{
    AdLoadingStatus::NotLoaded};
std::atomic<AdLoadingStatus> Corvane_MediationHandler::smallSmartBannerStatus{
    AdLoadingStatus::NotLoaded};
std::atomic<AdLoadingStatus> Corvane_MediationHandler::mediumBannerStatus{
    AdLoadingStatus::NotLoaded};
std::atomic<AdLoadingStatus> Corvane_MediationHandler::vAdStatus{AdLoadingStatus::NotLoaded};
std::atomic<AdLoadingStatus> Corvane_MediationHandler::rAdStatus{AdLoadingStatus::NotLoaded};
std::atomic<AdLoadingStatus> Corvane_MediationHandler::riAdStatus{AdLoadingStatus::NotLoaded};
// Starts as NOAds, which makes LoadInterstitial refuse until something sets it to Ads.
std::atomic<AdType> Corvane_MediationHandler::adsStatus{AdType::NOAds};

void Corvane_MediationHandler::resetSharedState() {
    // Must name every status defined above; one left out would carry its value across a reset.
    for (auto* s :
         {&iAdStatus, &smallBannerStatus, &smallAdaptiveBannerStatus, &smallSmartBannerStatus,
          &mediumBannerStatus, &vAdStatus, &rAdStatus, &riAdStatus})
        s->store(AdLoadingStatus::NotLoaded);
    adsStatus.store(AdType::NOAds);
}

// True means that a facade was found, not that the call succeeded: an exception is swallowed and
// still gives true.
bool callFacade(engine::World& world, const std::function<void(Corvane_MediationHandler&)>& call) {
    auto* facade = world.findObjectOfType<Corvane_MediationHandler>();
    if (!facade) return false;
    try {
        call(*facade);
    } catch (...) {
        // The ads layer never hands a failure to the game.
    }
    return true;
}

std::atomic<bool> Constant::BackFromGamePlay{false};
std::atomic<bool> Constant::firebaseInitialized{false};
const char* const Constant::adsRemoteConfigStatus = "1";
std::atomic<bool> Constant::isGamePaused{false};
std::atomic<bool> Constant::isAdPlaying{false};
std::atomic<bool> Constant::showInterstitial{true};
std::atomic<bool> Constant::IsBanner{false};
std::atomic<bool> Constant::firstAppOpenShown{false};

namespace {
std::mutex recorderMutex;
std::function<void(const std::string&)> designEventRecorder;
}  // namespace

void Constant::resetSharedState() {
    BackFromGamePlay = false;
    firebaseInitialized = false;
    isGamePaused = false;
    isAdPlaying = false;
    // The one flag that resets to true, matching its initializer.
    showInterstitial = true;
    IsBanner = false;
    firstAppOpenShown = false;
}

// Replaces ':' and '.' by '_' in a copy, so "a:b.c" reaches the recorder as "a_b_c". Without a
// recorder the event goes nowhere from here.
void Constant::LogDesignEvent(const std::string& eventName) {
    std::string name = eventName;
    if (name.find(':') != std::string::npos)
        for (char& c : name)
            if (c == ':') c = '_';
    if (name.find('.') != std::string::npos)
        for (char& c : name)
            if (c == '.') c = '_';
    // Called outside the lock, so a recorder may itself report or replace the recorder.
    std::function<void(const std::string&)> recorder;
    {
        std::lock_guard lock(recorderMutex);
        recorder = designEventRecorder;
    }
    if (recorder) recorder(name);
}

void Constant::setDesignEventRecorder(std::function<void(const std::string&)> recorder) {
    std::lock_guard lock(recorderMutex);
    designEventRecorder = std::move(recorder);
}

// A missing key reads as 0 and so means ads are on; any other number, negative ones included,
// gives NOAds.
AdType PreferenceManager::GetAdsStatus(engine::SettingsStore& store) {
    return store.getInt("RemoveAds", 0) == 0 ? AdType::Ads : AdType::NOAds;
}

// A result of 0 does not tell a stored 0 from a value never set.
std::int32_t PreferenceManager::Get_PrivacyPolicyAgreeStatus(engine::SettingsStore& store) {
    return store.getInt("PrivacyPolicyAgreeStatus", 0);
}

void PreferenceManager::Set_PrivacyPolicyAgreeStatus(engine::SettingsStore& store,
                                                     std::int32_t val) {
    store.setInt("PrivacyPolicyAgreeStatus", val);
}

void Logging::Log(engine::DebugLog& log, const std::string& message) { log.info(message); }
