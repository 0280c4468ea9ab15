// The rewarded interstitial: the second rewarded format, the fallback of the offers when no
// rewarded video is ready. One ad and one loaded flag per tier; it pays the game's delegate when
// the player dismisses the ad, whatever the network says about the reward.
#include "ads/ads_manager.h"

using M = Corvane_Admob_AdsManager;
using engine::AdError;
using G = AdmobGAEvents;

namespace {

template <class Core>
auto& loadedFlagOf(Core& c, AdTier tier) {
    return byTier(tier, c.rewardedInterstitialHighECPMLoaded,
                  c.rewardedInterstitialMediumECPMLoaded, c.rewardedInterstitialLowECPMLoaded);
}

const std::array<TierTexts, 3> kTexts = {{
    {.loadRequest = "QZ >> Admob:riad:LoadRequest_H_Ecpm",
     .loadEvent = G::LoadRewardedInterstitialAd_H_ECPM,
     .noInventoryEvent = G::RewardedInterstitialNoInventory_H_ECPM,
     .showCall = "QZ >> Admob:riad:ShowCall_H_ECPM",
     .showEvent = G::ShowRewardedInterstitialAd_H_ECPM,
     .willDisplay = "QZ >> Admob:riad:WillDisplay_H_ECPM",
     .failedToShow = "QZ >> Admob:riad:FailedToShow:HECPM",
     .displayed = "QZ >> Admob:riad:Displayed_H_Ecpm",
     .displayedEvent = G::RewardedInterstitialAdDisplayed_H_ECPM,
     .closed = "QZ >> Admob:riad:Closed_H_Ecpm",
     .closedEvent = G::RewardedInterstitialAdClosed_H_ECPM,
     .reward = "QZ >> give reward to user after watching riAd_H_Ecpm",
     .rewardEvent = G::RewardedInterstitialAdReward_H_ECPM},
    {.loadRequest = "QZ >> Admob:riad:LoadRequest_M_Ecpm",
     .loadEvent = G::LoadRewardedInterstitialAd_M_ECPM,
     .noInventoryEvent = G::RewardedInterstitialNoInventory_M_ECPM,
     .showCall = "QZ >> Admob:riad:ShowCall_M_ECPM",
     .showEvent = G::ShowRewardedInterstitialAd_M_ECPM,
     .willDisplay = "QZ >> Admob:riad:WillDisplay_M_ECPM",
     .failedToShow = "QZ >> Admob:riad:FailedToShow:MECPM",
     .displayed = "QZ >> Admob:riad:Displayed_M_Ecpm",
     .displayedEvent = G::RewardedInterstitialAdDisplayed_M_ECPM,
     .closed = "QZ >> Admob:riad:Closed_M_Ecpm",
     .closedEvent = G::RewardedInterstitialAdClosed_M_ECPM,
     .reward = "QZ >> give reward to user after watching riAd_M_Ecpm",
     .rewardEvent = G::RewardedInterstitialAdReward_M_ECPM},
    {.loadRequest = "QZ >> Admob:riad:LoadRequest_L_Ecpm",
     .loadEvent = G::LoadRewardedInterstitialAd_L_ECPM,
     .noInventoryEvent = G::RewardedInterstitialNoInventory_L_ECPM,
     .showCall = "QZ >> Admob:riad:ShowCall_L_ECPM",
     .showEvent = G::ShowRewardedInterstitialAd_L_ECPM,
     .willDisplay = "QZ >> Admob:riad:WillDisplay_L_ECPM",
     .failedToShow = "QZ >> Admob:riad:FailedToShow:LECPM",
     .displayed = "QZ >> Admob:riad:Displayed_L_Ecpm",
     .displayedEvent = G::RewardedInterstitialAdDisplayed_L_ECPM,
     .closed = "QZ >> Admob:riad:Closed_L_Ecpm",
     .closedEvent = G::RewardedInterstitialAdClosed_L_ECPM,
     .reward = "QZ >> give reward to user after watching riAd_L_Ecpm",
     .rewardEvent = G::RewardedInterstitialAdReward_L_ECPM},
}};

// Lines of this format's own, per tier.
constexpr const char* kLoaded[3] = {"QZ >> Admob:riad:Loaded_H_ECPM",
                                    "QZ >> Admob:riad:Loaded_M_ECPM",
                                    "QZ >> Admob:riad:Loaded_L_ECPM"};
constexpr const char* kNoInventory[3] = {
    "QZ >> Admob:riad:NoInventory_H_Ecpm :: ", "QZ >> Admob:riad:NoInventory_M_Ecpm :: ",
    "QZ >> Admob:riad:NoInventory_L_Ecpm :: "};

}  // namespace

Waterfall rewardedInterstitialWaterfall(const AdmobAdsId& id) {
    return Waterfall(engine::AdFormat::RewardedInterstitial,
                     {M::rewardedInterstitialLadder, M::RewardInterstitialMediumECPM,
                      M::RewardInterstitialLowECPM},
                     Corvane_MediationHandler::riAdStatus,
                     {id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM,
                      id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_Medium_ECPM,
                      id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_Low_ECPM},
                     kTexts);
}

// Any tier's ad with its loaded flag set, whatever the ladder says.
bool AdsManagerCore::IsRewardedInterstitialAdReady() const {
    for (AdTier tier : {AdTier::High, AdTier::Medium, AdTier::Low})
        if (rewardedInterstitials.slot(tier).load() && loadedFlagOf(*this, tier)) return true;
    return false;
}

void AdsManagerCore::LoadRewardedInterstitial() {
    Waterfall& w = rewardedInterstitials;
    if (!isAdmobInitialized || IsRewardedInterstitialAdReady() || !reachable() || !w.claimLoad())
        return;
    // The request asks the network for the tier's ad; without it the format could never become
    // ready and its status would stay Loading for good.
    requestCurrentTier(w, Op::LoadRewardedInterstitial, Pending::Move,
                       &AdsManagerCore::rewardedInterstitialLoadCompleted);
}

// adLoadCallbackHighECPM, adLoadCallbackMediumECPM, adLoadCallbackLowECPM: where the network
// delivers them.
void AdsManagerCore::rewardedInterstitialLoadCompleted(AdTier tier, const Ad& ad,
                                                       const AdError* error) {
    const int i = static_cast<int>(tier);
    if (!error && ad) {
        rewardedInterstitials.slot(tier).store(ad);
        bindRewardedInterstitialEvents(tier, ad);
        log(kLoaded[i]);
        loadedFlagOf(*this, tier) = true;
        return;
    }
    // An answer with neither ad nor error counts as no inventory too, so the ladder goes on and
    // the status does not stay Loading.
    const std::string fullText = error ? error->fullText() : std::string();
    if (error) debug("Failed to load the ad. (reason: " + error->message + ")");
    post([tier, i, fullText](AdsManagerCore& c) {
        Waterfall& w = c.rewardedInterstitials;
        w.setStatus(AdLoadingStatus::NoInventory);
        c.log(kNoInventory[i] + fullText);
        AdmobGA_Helper::GA_Log(w.texts(tier).noInventoryEvent);
        c.riPaidTier_ = -1;
        w.fallbacks.stepDown(tier);
    });
}

void AdsManagerCore::bindRewardedInterstitialEvents(AdTier tier, const Ad& ad) {
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    ad->setOnFailedToShow([weak, tier](const AdError&) {
        auto core = weak.lock();
        if (!core) return;
        if (tier != AdTier::High) core->log("Rewarded interstitial ad has failed to present.");
        core->post([tier](AdsManagerCore& c) { c.rewardedInterstitialFailedToShow(tier); });
    });
    ad->setOnOpened([weak, tier] {
        auto core = weak.lock();
        if (!core) return;
        core->log("Rewarded interstitial ad has presented.");
        core->post([tier](AdsManagerCore& c) { c.rewardedInterstitialOpened(tier); });
    });
    ad->setOnClosed([weak, tier] {
        auto core = weak.lock();
        if (!core) return;
        core->log("Rewarded interstitial ad has dismissed presentation.");
        core->post([tier](AdsManagerCore& c) { c.rewardedInterstitialClosed(tier); });
    });
    ad->setOnPaid([weak, tier](const engine::AdValue&) {
        auto core = weak.lock();
        if (!core) return;
        core->debug("Rewarded interstitial ad has received a paid event.");
        core->post([tier](AdsManagerCore& c) { c.rewardedInterstitialPaid(tier); });
    });
}

void AdsManagerCore::ShowRewardedInterstitialAd(
    Corvane_MediationHandler::RewardUserDelegate _delegate) {
    const Waterfall& w = rewardedInterstitials;
    const AdTier tier = w.current();
    log(w.texts(tier).showCall);
    M::NotifyReward = std::move(_delegate);
    AdmobGA_Helper::GA_Log(w.texts(tier).showEvent);
    auto ad = w.slot(tier).load();
    if (!ad || !loadedFlagOf(*this, tier)) return;
    log(w.texts(tier).willDisplay);
    // Returning from this ad is no return from the background either: no app-open ad on top.
    M::ForeGroundedAD = true;
    // userEarnedRewardCallback: the dismissal pays, so the network's reward is not needed.
    ad->show([](const engine::Reward&) {});
}

// The posted halves of the event handlers: they act only for the tier whose flag is set.
void AdsManagerCore::rewardedInterstitialFailedToShow(AdTier tier) {
    Waterfall& w = rewardedInterstitials;
    if (!w.isCurrent(tier)) return;
    w.setStatus(AdLoadingStatus::NotLoaded);
    log(w.texts(tier).failedToShow);
    // An ad that failed to show cannot be shown again: kept on offer, it would fail at every offer
    // from now on and block every new load, as the format would stay "ready". Drop it and ask
    // the same tier again.
    loadedFlagOf(*this, tier) = false;
    LoadRewardedInterstitial();
}

void AdsManagerCore::rewardedInterstitialOpened(AdTier tier) {
    Waterfall& w = rewardedInterstitials;
    if (!w.isCurrent(tier)) return;
    w.fallbacks.withdrawPending(tier, entry(Op::LoadRewardedInterstitial));
    w.setStatus(AdLoadingStatus::NotLoaded);
    log(w.texts(tier).displayed);
    AdmobGA_Helper::GA_Log(w.texts(tier).displayedEvent);
}

void AdsManagerCore::rewardedInterstitialClosed(AdTier tier) {
    Waterfall& w = rewardedInterstitials;
    // The paid event of the ad on screen sets the ladder back to High before the player
    // dismisses it; that alone must not cost a Medium or Low ad its reward. Any other move of
    // the ladder since (a load error) still makes the dismissal stale.
    const bool paidOnScreen = riPaidTier_ == static_cast<int>(tier) && w.isCurrent(AdTier::High);
    if (!w.isCurrent(tier) && !paidOnScreen) return;
    riPaidTier_ = -1;
    loadedFlagOf(*this, tier) = false;
    w.fallbacks.withdrawPending(tier, entry(Op::LoadRewardedInterstitial));
    w.setStatus(AdLoadingStatus::NotLoaded);
    log(w.texts(tier).closed);
    AdmobGA_Helper::GA_Log(w.texts(tier).closedEvent);
    payReward();
    w.fallbacks.ladder.setOnly(AdTier::High);
    LoadRewardedInterstitial();
}

void AdsManagerCore::rewardedInterstitialPaid(AdTier tier) {
    Waterfall& w = rewardedInterstitials;
    if (!w.isCurrent(tier)) return;
    w.fallbacks.withdrawPending(tier, entry(Op::LoadRewardedInterstitial));
    log(w.texts(tier).reward);
    AdmobGA_Helper::GA_Log(w.texts(tier).rewardEvent);
    if (tier != AdTier::High) riPaidTier_ = static_cast<int>(tier);
    w.fallbacks.ladder.setOnly(AdTier::High);
}

void inspection::rewardedInterstitialRows(Rows& rows) {
    rows.push_back(
        shared("riAdStatus", [] { return statusText(Corvane_MediationHandler::riAdStatus); }));
    rows.push_back(shared("rewardedInterstitialTier",
                          [] { return tierText(M::rewardedInterstitialLadder.current()); }));
    rows.push_back(shared("RewardInterstitialMediumECPM",
                          [] { return std::to_string(M::RewardInterstitialMediumECPM.size()); }));
    rows.push_back(shared("RewardInterstitialLowECPM",
                          [] { return std::to_string(M::RewardInterstitialLowECPM.size()); }));
    rows.push_back(withCore("IsRewardedInterstitialAdReady", [](const AdsManagerCore& c) {
        return boolText(c.IsRewardedInterstitialAdReady());
    }));
    rows.push_back(withCore("rewardedInterstitialHighECPMLoaded", [](const AdsManagerCore& c) {
        return boolText(c.rewardedInterstitialHighECPMLoaded);
    }));
    rows.push_back(withCore("rewardedInterstitialMediumECPMLoaded", [](const AdsManagerCore& c) {
        return boolText(c.rewardedInterstitialMediumECPMLoaded);
    }));
    rows.push_back(withCore("rewardedInterstitialLowECPMLoaded", [](const AdsManagerCore& c) {
        return boolText(c.rewardedInterstitialLowECPMLoaded);
    }));
}
