// The interstitial waterfall: one ad per eCPM tier, the tier ladder between them.
#include "ads/ads_manager.h"

using M = Corvane_Admob_AdsManager;
using engine::AdError;
using G = AdmobGAEvents;

namespace {

struct TierTexts {
    const char* loadRequest;
    G loadEvent;
    G loadedEvent;
    G noInventoryEvent;
    const char* showCall;
    G showEvent;
    const char* willDisplay;
    G willDisplayEvent;
    const char* noInventoryOnShow;
    const char* displayed;
    G displayedEvent;
    const char* closed;
    G closedEvent;
    // Reload after a close.
    const char* reloadError;
    const char* reloadLoaded;
    const char* reloadNeither;
};

const TierTexts& texts(AdTier tier) {
    static const TierTexts t[3] = {
        {"QZ >> Admob:iad:LoadRequest_H_Ecpm", G::LoadInterstitialHighAd,
         G::InterstitialAdLoadedHigh, G::InterstitialAdNoInventoryHigh,
         "QZ >> Admob:iad:ShowCall_H_Ecpm", G::ShowInterstitialAdHigh,
         "QZ >> Admob:iad:WillDisplay", G::InterstitialAdWillDisplayHigh,
         "QZ >> Admob:iad:NoInventory_H_Ecpm :: ", "QZ >> Admob:iad:Displayed_H_Ecpm",
         G::InterstitialAdDisplayedHigh, "QZ >> Admob:iad:Closed_H_Ecpm",
         G::InterstitialAdClosed_High_ECPM, "QZ >> Admob:iad:InterstitialAdNoInventoryHigh  :: ",
         "QZ >> Admob:iad:InterstitialAdLoadedHigh ",
         "QZ >> Admob:iad:InterstitialAdNoInventoryHigh "},
        {"QZ >> Admob:iad:LoadRequest_M_Ecpm", G::LoadInterstitialMediumAd,
         G::InterstitialAdLoadedMedium, G::InterstitialAdNoInventoryMedium,
         "QZ >> Admob:iad:ShowCall_M_Ecmp", G::ShowInterstitialAdMedium,
         "QZ >> Admob:iad:WillDisplay_M_Ecpm", G::InterstitialAdWillDisplayMedium,
         "QZ >> Admob:iad:NoInventory_M_Ecpm :: ", "QZ >> Admob:iad:Displayed_M_Ecpm",
         G::InterstitialAdDisplayedMedium, "QZ >> Admob:iad:Closed_M_Ecpm",
         G::InterstitialAdClosed_Medium_ECPM,
         "QZ >> Admob:iad:InterstitialAdNoInventoryMedium  :: ",
         "QZ >> Admob:iad:InterstitialAdLoadedMedium ",
         "QZ >> Admob:iad:InterstitialAdNoInventoryMedium "},
        {"QZ >> Admob:iad:LoadRequest_L_Ecpm", G::LoadInterstitialLowAd, G::InterstitialAdLoadedLow,
         G::InterstitialAdNoInventorylow, "QZ >> Admob:iad:ShowCall_L_Ecmp",
         G::ShowInterstitialAdLow, "QZ >> Admob:iad:WillDisplay", G::InterstitialAdWillDisplayLow,
         "QZ >> Admob:iad:NoInventory_L_Ecpm :: ", "QZ >> Admob:iad:Displayed_L_Ecpm",
         G::InterstitialAdDisplayedLow, "QZ >> Admob:iad:Closed_L_Ecpm",
         G::InterstitialAdClosed_Low_ECPM, "QZ >> Admob:iad:InterstitialAdNoInventorylow  :: ",
         "QZ >> Admob:iad:InterstitialAdLoadedLow ",
         "QZ >> Admob:iad:InterstitialAdNoInventorylow "},
    };
    return t[static_cast<int>(tier)];
}

const TierLadder ladder{&M::Interstitial_High, &M::Interstitial_Medium, &M::Interstitial_Low};

template <class Core>
auto& slotOf(Core& c, AdTier tier) {
    return byTier(tier, c.interstitial, c.interstitial2, c.interstitial3);
}

const std::string& unitOf(const AdmobAdsId& id, AdTier tier) {
    return byTier(tier, id.ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM,
                  id.ADMOB_INTERTITIAL_AD_ID_MEDIUM_ECPM, id.ADMOB_INTERTITIAL_AD_ID_LOW_ECPM);
}
}  // namespace

bool AdsManagerCore::IsInterstitialAdReady() const {
    // Low when neither High nor Medium is set, whether or not Low is.
    const AdTier tier = ladder.current().value_or(AdTier::Low);
    auto ad = slotOf(*this, tier).load();
    return ad && ad->canShow();
}

void AdsManagerCore::LoadInterstitial() {
    if (!isAdmobInitialized) {
        if (isAdmobInitCallPending) return;
        if (activeSceneIndex() == 0) return;
        if (reachable()) Init();
        return;
    }
    if (IsInterstitialAdReady() ||
        Corvane_MediationHandler::iAdStatus == AdLoadingStatus::Loading ||
        PreferenceManager::GetAdsStatus(*store_) == AdType::NOAds ||
        Corvane_MediationHandler::adsStatus == AdType::NOAds || !reachable())
        return;
    const auto current = ladder.current();
    if (!current) return;
    const AdTier tier = *current;
    const auto& t = texts(tier);
    log(t.loadRequest);
    if (tier == AdTier::High) M::mediumECPM.add(entry(Op::LoadInterstitial));
    if (tier == AdTier::Medium) M::lowEcpm.add(entry(Op::LoadInterstitial));
    AdmobGA_Helper::GA_Log(t.loadEvent);
    Corvane_MediationHandler::iAdStatus = AdLoadingStatus::Loading;
    auto n = network();
    if (!n) return;
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    n->load(engine::AdFormat::Interstitial, unitOf(ADMOB_ID, tier), engine::AdRequest{},
            [weak, tier](Ad ad, const AdError* error) {
                if (auto core = weak.lock()) core->interstitialLoaded(tier, ad, error, false);
            });
}

void AdsManagerCore::interstitialLoaded(AdTier tier, const Ad& ad, const AdError* error,
                                        bool reload) {
    const auto& t = texts(tier);
    if (error) {
        Corvane_MediationHandler::iAdStatus = AdLoadingStatus::NoInventory;
        log((reload ? std::string(t.reloadError)
                    : std::string("QZ >> Admob:iad:NoInventory  :: ")) +
            error->message);
        AdmobGA_Helper::GA_Log(t.noInventoryEvent);
    } else if (ad) {
        Corvane_MediationHandler::iAdStatus = AdLoadingStatus::Loaded;
        log(reload ? t.reloadLoaded : "QZ >> Admob:iad:Loaded ");
        AdmobGA_Helper::GA_Log(t.loadedEvent);
        slotOf(*this, tier).store(ad);
        bindInterstitialEvents(tier, ad);
    } else {
        Corvane_MediationHandler::iAdStatus = AdLoadingStatus::NoInventory;
        log(reload ? t.reloadNeither : "QZ >> Admob:iad:NoInventory ");
        AdmobGA_Helper::GA_Log(t.noInventoryEvent);
    }
}

// BindIntertitialEvents, BindIntertitial2Events, BindIntertitial3Events: each handler only
// captures its arguments and hands the work to the main thread.
void AdsManagerCore::bindInterstitialEvents(AdTier tier, const Ad& ad) {
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    auto poster = [weak](std::function<void(AdsManagerCore&)> work) {
        if (auto core = weak.lock()) core->post(std::move(work));
    };
    ad->setOnFailedToShow([poster, tier](const AdError& e) {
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
        const auto current = ladder.current();
        if (!current) return;
        const AdTier tier = *current;
        const auto& t = texts(tier);
        if (reachable()) {
            log(t.showCall);
            AdmobGA_Helper::GA_Log(t.showEvent);
        } else {
            log("QZ >> Admob:iad:ShowCall:Offline");
            AdmobGA_Helper::GA_Log(G::InterstialOffline);
        }
        auto ad = slotOf(*this, tier).load();
        if (!ad || !ad->canShow()) return;
        log(t.willDisplay);
        AdmobGA_Helper::GA_Log(t.willDisplayEvent);
        M::ForeGroundedAD = true;
        ad->show();
        return;
    }
    if (!adsOn && isAdmobInitialized) return;
    if (isAdmobInitCallPending) return;
    if (reachable()) Init();
}

void AdsManagerCore::interstitialFailedToShow(AdTier tier, const AdError& e) {
    if (!ladder.flag(tier)) return;
    const auto& t = texts(tier);
    Corvane_MediationHandler::iAdStatus = AdLoadingStatus::NoInventory;
    log(t.noInventoryOnShow + e.fullText());
    AdmobGA_Helper::GA_Log(t.noInventoryEvent);
    switch (tier) {
        case AdTier::High:
            ladder.setOnly(AdTier::Medium);
            M::mediumECPM.fire();
            break;
        case AdTier::Medium:
            ladder.setOnly(AdTier::Low);
            M::lowEcpm.fire();
            break;
        case AdTier::Low:
            ladder.setOnly(AdTier::High);
            break;
    }
}

void AdsManagerCore::interstitialOpened(AdTier tier) {
    const auto& t = texts(tier);
    Corvane_MediationHandler::iAdStatus = AdLoadingStatus::NotLoaded;
    Constant::isAdPlaying = true;
    if (tier == AdTier::Low) {
        AdmobGA_Helper::GA_Log(t.displayedEvent);
        log(t.displayed);
        return;
    }
    if (!ladder.flag(tier)) return;
    AdmobGA_Helper::GA_Log(t.displayedEvent);
    log(t.displayed);
    (tier == AdTier::High ? M::mediumECPM : M::lowEcpm).remove(entry(Op::LoadInterstitial));
}

void AdsManagerCore::interstitialClosed(AdTier tier) {
    const auto& t = texts(tier);
    AdmobGA_Helper::GA_Log(t.closedEvent);
    Constant::isAdPlaying = false;
    Corvane_MediationHandler::iAdStatus = AdLoadingStatus::NotLoaded;
    if (!ladder.flag(tier)) return;
    if (tier == AdTier::Medium) M::lowEcpm.remove(entry(Op::LoadInterstitial));
    if (auto old = slotOf(*this, tier).load()) old->destroy();
    // The tier's unit is asked again at once; the status stays NotLoaded until it answers.
    if (auto n = network()) {
        std::weak_ptr<AdsManagerCore> weak = weak_from_this();
        n->load(engine::AdFormat::Interstitial, unitOf(ADMOB_ID, tier), engine::AdRequest{},
                [weak, tier](Ad ad, const AdError* error) {
                    if (auto core = weak.lock()) core->interstitialLoaded(tier, ad, error, true);
                });
    }
    if (tier == AdTier::High) M::mediumECPM.remove(entry(Op::LoadInterstitial));
    if (tier != AdTier::Low) log(t.closed);
    ladder.setOnly(AdTier::High);
    if (tier == AdTier::Low) log(t.closed);
}

void inspection::interstitialRows(Rows& rows) {
    rows.push_back(
        shared("iAdStatus", [] { return statusText(Corvane_MediationHandler::iAdStatus); }));
    rows.push_back(shared("interstitialTier", [] { return tierText(ladder.current()); }));
    rows.push_back(shared("mediumECPM", [] { return std::to_string(M::mediumECPM.size()); }));
    rows.push_back(shared("lowEcpm", [] { return std::to_string(M::lowEcpm.size()); }));
    rows.push_back(withCore("IsInterstitialAdReady", [](const AdsManagerCore& c) {
        return boolText(c.IsInterstitialAdReady());
    }));
}
