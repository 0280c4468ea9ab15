// The interstitial waterfall: one ad per eCPM tier, the tier ladder between them. Its own: the
// remove-ads and device gates, the start of the network on demand, the opened event of the Low
// tier that tests no flag, and the reload of a closed tier's unit.
#include "ads/ads_manager.h"

using M = Corvane_Admob_AdsManager;
using engine::AdError;
using G = AdmobGAEvents;

namespace {

// One row per tier, High first, fetched with w.texts(tier). The failedToShow texts end in ":: "
// because the error's full text is appended to them. High and Low share the same willDisplay text,
// so that log line alone does not tell the tier; the event beside it does.
const std::array<TierTexts, 3> kTexts = {{
    {.loadRequest = "QZ >> Admob:iad:LoadRequest_H_Ecpm",
     .loadEvent = G::LoadInterstitialHighAd,
     .loadedEvent = G::InterstitialAdLoadedHigh,
     .noInventoryEvent = G::InterstitialAdNoInventoryHigh,
     .showCall = "QZ >> Admob:iad:ShowCall_H_Ecpm",
     .showEvent = G::ShowInterstitialAdHigh,
     .willDisplay = "QZ >> Admob:iad:WillDisplay",
     .willDisplayEvent = G::InterstitialAdWillDisplayHigh,
     .failedToShow = "QZ >> Admob:iad:NoInventory_H_Ecpm :: ",
     .displayed = "QZ >> Admob:iad:Displayed_H_Ecpm",
     .displayedEvent = G::InterstitialAdDisplayedHigh,
     .closed = "QZ >> Admob:iad:Closed_H_Ecpm",
     .closedEvent = G::InterstitialAdClosed_High_ECPM},
    {.loadRequest = "QZ >> Admob:iad:LoadRequest_M_Ecpm",
     .loadEvent = G::LoadInterstitialMediumAd,
     .loadedEvent = G::InterstitialAdLoadedMedium,
     .noInventoryEvent = G::InterstitialAdNoInventoryMedium,
     .showCall = "QZ >> Admob:iad:ShowCall_M_Ecmp",
     .showEvent = G::ShowInterstitialAdMedium,
     .willDisplay = "QZ >> Admob:iad:WillDisplay_M_Ecpm",
     .willDisplayEvent = G::InterstitialAdWillDisplayMedium,
     .failedToShow = "QZ >> Admob:iad:NoInventory_M_Ecpm :: ",
     .displayed = "QZ >> Admob:iad:Displayed_M_Ecpm",
     .displayedEvent = G::InterstitialAdDisplayedMedium,
     .closed = "QZ >> Admob:iad:Closed_M_Ecpm",
     .closedEvent = G::InterstitialAdClosed_Medium_ECPM},
    {.loadRequest = "QZ >> Admob:iad:LoadRequest_L_Ecpm",
     .loadEvent = G::LoadInterstitialLowAd,
     .loadedEvent = G::InterstitialAdLoadedLow,
     .noInventoryEvent = G::InterstitialAdNoInventorylow,
     .showCall = "QZ >> Admob:iad:ShowCall_L_Ecmp",
     .showEvent = G::ShowInterstitialAdLow,
     .willDisplay = "QZ >> Admob:iad:WillDisplay",
     .willDisplayEvent = G::InterstitialAdWillDisplayLow,
     .failedToShow = "QZ >> Admob:iad:NoInventory_L_Ecpm :: ",
     .displayed = "QZ >> Admob:iad:Displayed_L_Ecpm",
     .displayedEvent = G::InterstitialAdDisplayedLow,
     .closed = "QZ >> Admob:iad:Closed_L_Ecpm",
     .closedEvent = G::InterstitialAdClosed_Low_ECPM},
}};

// The completion after a close reloads the tier with texts of its own.
struct ReloadTexts {
    // A prefix: the error's message is appended directly, hence the trailing ":: ".
    const char* error;
    const char* loaded;
    // For an answer that carries neither an error nor an ad.
    const char* neither;
};
// Indexed by static_cast<int>(tier), so the rows must stand in the numeric order of AdTier.
constexpr ReloadTexts kReload[3] = {
    {"QZ >> Admob:iad:InterstitialAdNoInventoryHigh  :: ",
     "QZ >> Admob:iad:InterstitialAdLoadedHigh ", "QZ >> Admob:iad:InterstitialAdNoInventoryHigh "},
    {"QZ >> Admob:iad:InterstitialAdNoInventoryMedium  :: ",
     "QZ >> Admob:iad:InterstitialAdLoadedMedium ",
     "QZ >> Admob:iad:InterstitialAdNoInventoryMedium "},
    {"QZ >> Admob:iad:InterstitialAdNoInventorylow  :: ",
     "QZ >> Admob:iad:InterstitialAdLoadedLow ", "QZ >> Admob:iad:InterstitialAdNoInventorylow "},
};

}  // namespace

// The ladder, the two fallback lists and the status handed over are statics, the same ones that
// interstitialRows reads; only the ad ids come from the argument. Three tiers need just two lists,
// as there is no step down into High.
Waterfall interstitialWaterfall(const AdmobAdsId& id) {
    return Waterfall(engine::AdFormat::Interstitial,
                     {M::interstitialLadder, M::mediumECPM, M::lowEcpm},
                     Corvane_MediationHandler::iAdStatus,
                     {id.ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM, id.ADMOB_INTERTITIAL_AD_ID_MEDIUM_ECPM,
                      id.ADMOB_INTERTITIAL_AD_ID_LOW_ECPM},
                     kTexts);
}

// Tests neither the remove-ads setting nor isAdmobInitialized; LoadInterstitial and
// ShowInterstitial check those themselves.
bool AdsManagerCore::IsInterstitialAdReady() const { return interstitials.currentCanShow(); }

void AdsManagerCore::LoadInterstitial() {
    // Until the network is initialized this call requests no ad. At most it starts the network,
    // and not while a start is pending, in scene 0 or offline.
    if (!isAdmobInitialized) {
        if (isAdmobInitCallPending) return;
        if (activeSceneIndex() == 0) return;
        if (reachable()) Init();
        return;
    }
    Waterfall& w = interstitials;
    // claimLoad() has to stay last: the short-circuit means a load is claimed only once every
    // other gate has passed, so no claim is left behind without a request. Both the stored setting
    // and the process-wide adsStatus can veto, and adsStatus starts as NOAds, so nothing loads
    // until it is changed.
    if (IsInterstitialAdReady() || PreferenceManager::GetAdsStatus(*store_) == AdType::NOAds ||
        Corvane_MediationHandler::adsStatus == AdType::NOAds || !reachable() || !w.claimLoad())
        return;
    requestCurrentTier(w, Op::LoadInterstitial, Pending::Add, &AdsManagerCore::interstitialLoaded);
}

// This and interstitialReloaded exist as separate members because the request functions take a
// member pointer; the flag they add changes only the log texts.
void AdsManagerCore::interstitialLoaded(AdTier tier, const Ad& ad, const AdError* error) {
    interstitialAnswered(tier, ad, error, false);
}

void AdsManagerCore::interstitialReloaded(AdTier tier, const Ad& ad, const AdError* error) {
    interstitialAnswered(tier, ad, error, true);
}

// Handles the three possible answers, with an error taking precedence over an ad. For example, a
// High reload failing with message "x" sets NoInventory, logs "QZ >>
// Admob:iad:InterstitialAdNoInventoryHigh  :: x" and reports event 54; a first load reports the
// same event under the general text.
void AdsManagerCore::interstitialAnswered(AdTier tier, const Ad& ad, const AdError* error,
                                          bool reload) {
    Waterfall& w = interstitials;
    const auto& t = w.texts(tier);
    const ReloadTexts& r = kReload[static_cast<int>(tier)];
    if (error) {
        w.setStatus(AdLoadingStatus::NoInventory);
        log((reload ? std::string(r.error) : std::string("QZ >> Admob:iad:NoInventory  :: ")) +
            error->message);
        AdmobGA_Helper::GA_Log(t.noInventoryEvent);
    } else if (ad) {
        w.setStatus(AdLoadingStatus::Loaded);
        log(reload ? r.loaded : "QZ >> Admob:iad:Loaded ");
        AdmobGA_Helper::GA_Log(t.loadedEvent);
        w.slot(tier).store(ad);
        bindInterstitialEvents(tier, ad);
    } else {
        w.setStatus(AdLoadingStatus::NoInventory);
        log(reload ? r.neither : "QZ >> Admob:iad:NoInventory ");
        AdmobGA_Helper::GA_Log(t.noInventoryEvent);
    }
}

// BindIntertitialEvents, BindIntertitial2Events, BindIntertitial3Events: each handler only
// captures its arguments and hands the work to the main thread.
void AdsManagerCore::bindInterstitialEvents(AdTier tier, const Ad& ad) {
    // The ad keeps these handlers and the core keeps the ad in its slot, so a strong pointer here
    // would form a cycle. With a weak one, an event that arrives after the core is gone is
    // dropped.
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    auto poster = [weak](std::function<void(AdsManagerCore&)> work) {
        if (auto core = weak.lock()) core->post(std::move(work));
    };
    ad->setOnFailedToShow([poster, tier](const AdError& e) {
        // The error is captured by value, because the reference may no longer be valid when the
        // main thread runs the work.
        poster([tier, e](AdsManagerCore& c) { c.interstitialFailedToShow(tier, e); });
    });
    ad->setOnOpened(
        [poster, tier] { poster([tier](AdsManagerCore& c) { c.interstitialOpened(tier); }); });
    ad->setOnClosed(
        [poster, tier] { poster([tier](AdsManagerCore& c) { c.interstitialClosed(tier); }); });
}

void AdsManagerCore::ShowInterstitial() {
    const bool adsOn = PreferenceManager::GetAdsStatus(*store_) == AdType::Ads;
    if (adsOn && isAdmobInitialized) {
        const Waterfall& w = interstitials;
        const AdTier tier = w.current();
        const auto& t = w.texts(tier);
        // Being offline changes only what is logged and reported; an ad that is already loaded is
        // still shown.
        if (reachable()) {
            log(t.showCall);
            AdmobGA_Helper::GA_Log(t.showEvent);
        } else {
            log("QZ >> Admob:iad:ShowCall:Offline");
            AdmobGA_Helper::GA_Log(G::InterstialOffline);
        }
        auto ad = w.slot(tier).load();
        if (!ad || !ad->canShow()) return;
        log(t.willDisplay);
        AdmobGA_Helper::GA_Log(t.willDisplayEvent);
        // Set before show(), so that whatever show() triggers already finds it true.
        M::ForeGroundedAD = true;
        ad->show();
        return;
    }
    // Beyond this line the network is not initialized, whatever adsOn says. The call shows nothing
    // and at most starts the network.
    if (!adsOn && isAdmobInitialized) return;
    if (isAdmobInitCallPending) return;
    if (reachable()) Init();
}

void AdsManagerCore::interstitialFailedToShow(AdTier tier, const AdError& e) {
    Waterfall& w = interstitials;
    // A failure from a tier the ladder has already left changes no status, reports nothing and
    // causes no further step down.
    if (!w.isCurrent(tier)) return;
    w.setStatus(AdLoadingStatus::NoInventory);
    log(w.texts(tier).failedToShow + e.fullText());
    AdmobGA_Helper::GA_Log(w.texts(tier).noInventoryEvent);
    w.fallbacks.stepDown(tier);
}

void AdsManagerCore::interstitialOpened(AdTier tier) {
    Waterfall& w = interstitials;
    const auto& t = w.texts(tier);
    // These two are set before the tier test, since an ad is on screen whichever tier the ladder
    // stands on. If High opens while the ladder is at Medium, isAdPlaying turns true but event 44
    // is not reported; a Low opening at that moment still reports 46.
    w.setStatus(AdLoadingStatus::NotLoaded);
    Constant::isAdPlaying = true;
    // The Low tier's opening counts whatever the ladder says.
    if (tier != AdTier::Low && !w.isCurrent(tier)) return;
    AdmobGA_Helper::GA_Log(t.displayedEvent);
    log(t.displayed);
    w.fallbacks.withdrawPending(tier, entry(Op::LoadInterstitial));
}

void AdsManagerCore::interstitialClosed(AdTier tier) {
    Waterfall& w = interstitials;
    const auto& t = w.texts(tier);
    // The event and the two flags come before the tier test, so a close from a tier the ladder has
    // left still ends isAdPlaying.
    AdmobGA_Helper::GA_Log(t.closedEvent);
    Constant::isAdPlaying = false;
    w.setStatus(AdLoadingStatus::NotLoaded);
    if (!w.isCurrent(tier)) return;
    // Medium withdraws its pending entry before the reload request, High after it, and Low not at
    // all here.
    if (tier == AdTier::Medium) w.fallbacks.withdrawPending(tier, entry(Op::LoadInterstitial));
    if (auto old = w.slot(tier).load()) old->destroy();
    // The tier's unit is asked again at once; the status stays NotLoaded until it answers.
    requestTier(w, tier, &AdsManagerCore::interstitialReloaded);
    if (tier == AdTier::High) w.fallbacks.withdrawPending(tier, entry(Op::LoadInterstitial));
    if (tier != AdTier::Low) log(t.closed);
    // The next load starts from High again. The reload above carries its own tier, so a Medium
    // answer still goes to the Medium slot after this reset.
    w.fallbacks.ladder.setOnly(AdTier::High);
    if (tier == AdTier::Low) log(t.closed);
}

// The lambdas read when a row is evaluated, not when it is added, so they show current values. The
// first four read statics and work without a manager; the last needs the core.
void inspection::interstitialRows(Rows& rows) {
    rows.push_back(
        shared("iAdStatus", [] { return statusText(Corvane_MediationHandler::iAdStatus); }));
    rows.push_back(
        shared("interstitialTier", [] { return tierText(M::interstitialLadder.current()); }));
    rows.push_back(shared("mediumECPM", [] { return std::to_string(M::mediumECPM.size()); }));
    rows.push_back(shared("lowEcpm", [] { return std::to_string(M::lowEcpm.size()); }));
    rows.push_back(withCore("IsInterstitialAdReady", [](const AdsManagerCore& c) {
        return boolText(c.IsInterstitialAdReady());
    }));
}
