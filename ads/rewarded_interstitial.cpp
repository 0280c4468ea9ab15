// The rewarded interstitial: the second rewarded format, the fallback of the offers when no
// rewarded video is ready. One ad and one loaded flag per tier; it pays the game's delegate when
// the player dismisses the ad, whatever the network says about the reward.
#include "ads/ads_manager.h"

using M = Corvane_Admob_AdsManager;
using engine::AdError;
using G = AdmobGAEvents;

namespace {

template <class Core>
auto& slotOf(Core& c, AdTier tier) {
    return byTier(tier, c.rewardedInterstitialAdHighECPM, c.rewardedInterstitialAdMediumECPM,
                  c.rewardedInterstitialAdLowECPM);
}

template <class Core>
auto& loadedFlagOf(Core& c, AdTier tier) {
    return byTier(tier, c.rewardedInterstitialHighECPMLoaded,
                  c.rewardedInterstitialMediumECPMLoaded, c.rewardedInterstitialLowECPMLoaded);
}

const std::string& unitOf(const AdmobAdsId& id, AdTier tier) {
    return byTier(tier, id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM,
                  id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_Medium_ECPM,
                  id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_Low_ECPM);
}

const TierLadder ladder{&M::RewardInterstitial_High_ECPM, &M::RewardInterstitial_Medium_Ecpm,
                        &M::RewardInterstitial_Low_Ecpm};

struct TierTexts {
    const char* loadRequest;
    G loadEvent;
    const char* loaded;
    const char* noInventory;
    G noInventoryEvent;
    const char* showCall;
    G showEvent;
    const char* willDisplay;
    const char* failedToShow;
    const char* displayed;
    G displayedEvent;
    const char* closed;
    G closedEvent;
    const char* reward;
    G rewardEvent;
};

const TierTexts& texts(AdTier tier) {
    static const TierTexts t[3] = {
        {"QZ >> Admob:riad:LoadRequest_H_Ecpm", G::LoadRewardedInterstitialAd_H_ECPM,
         "QZ >> Admob:riad:Loaded_H_ECPM",
         "QZ >> Admob:riad:NoInventory_H_Ecpm :: ", G::RewardedInterstitialNoInventory_H_ECPM,
         "QZ >> Admob:riad:ShowCall_H_ECPM", G::ShowRewardedInterstitialAd_H_ECPM,
         "QZ >> Admob:riad:WillDisplay_H_ECPM", "QZ >> Admob:riad:FailedToShow:HECPM",
         "QZ >> Admob:riad:Displayed_H_Ecpm", G::RewardedInterstitialAdDisplayed_H_ECPM,
         "QZ >> Admob:riad:Closed_H_Ecpm", G::RewardedInterstitialAdClosed_H_ECPM,
         "QZ >> give reward to user after watching riAd_H_Ecpm",
         G::RewardedInterstitialAdReward_H_ECPM},
        {"QZ >> Admob:riad:LoadRequest_M_Ecpm", G::LoadRewardedInterstitialAd_M_ECPM,
         "QZ >> Admob:riad:Loaded_M_ECPM",
         "QZ >> Admob:riad:NoInventory_M_Ecpm :: ", G::RewardedInterstitialNoInventory_M_ECPM,
         "QZ >> Admob:riad:ShowCall_M_ECPM", G::ShowRewardedInterstitialAd_M_ECPM,
         "QZ >> Admob:riad:WillDisplay_M_ECPM", "QZ >> Admob:riad:FailedToShow:MECPM",
         "QZ >> Admob:riad:Displayed_M_Ecpm", G::RewardedInterstitialAdDisplayed_M_ECPM,
         "QZ >> Admob:riad:Closed_M_Ecpm", G::RewardedInterstitialAdClosed_M_ECPM,
         "QZ >> give reward to user after watching riAd_M_Ecpm",
         G::RewardedInterstitialAdReward_M_ECPM},
        {"QZ >> Admob:riad:LoadRequest_L_Ecpm", G::LoadRewardedInterstitialAd_L_ECPM,
         "QZ >> Admob:riad:Loaded_L_ECPM",
         "QZ >> Admob:riad:NoInventory_L_Ecpm :: ", G::RewardedInterstitialNoInventory_L_ECPM,
         "QZ >> Admob:riad:ShowCall_L_ECPM", G::ShowRewardedInterstitialAd_L_ECPM,
         "QZ >> Admob:riad:WillDisplay_L_ECPM", "QZ >> Admob:riad:FailedToShow:LECPM",
         "QZ >> Admob:riad:Displayed_L_Ecpm", G::RewardedInterstitialAdDisplayed_L_ECPM,
         "QZ >> Admob:riad:Closed_L_Ecpm", G::RewardedInterstitialAdClosed_L_ECPM,
         "QZ >> give reward to user after watching riAd_L_Ecpm",
         G::RewardedInterstitialAdReward_L_ECPM},
    };
    return t[static_cast<int>(tier)];
}

}  // namespace

bool AdsManagerCore::IsRewardedInterstitialAdReady() const {
    for (AdTier tier : {AdTier::High, AdTier::Medium, AdTier::Low})
        if (slotOf(*this, tier).load() && loadedFlagOf(*this, tier)) return true;
    return false;
}

void AdsManagerCore::LoadRewardedInterstitial() {
    if (!isAdmobInitialized || IsRewardedInterstitialAdReady() ||
        Corvane_MediationHandler::riAdStatus == AdLoadingStatus::Loading || !reachable())
        return;
    // The three tests run one after the other on the flags as they are at each test.
    bool issued = false;
    AdTier tier = AdTier::High;
    if (M::RewardInterstitial_High_ECPM) {
        M::RewardInterstitialMediumECPM.add(entry(Op::LoadRewardedInterstitial));
        M::RewardInterstitialLowECPM.remove(entry(Op::LoadRewardedInterstitial));
        log(texts(AdTier::High).loadRequest);
        AdmobGA_Helper::GA_Log(texts(AdTier::High).loadEvent);
        Corvane_MediationHandler::riAdStatus = AdLoadingStatus::Loading;
        issued = true;
        tier = AdTier::High;
    }
    if (M::RewardInterstitial_Medium_Ecpm) {
        M::RewardInterstitialMediumECPM.remove(entry(Op::LoadRewardedInterstitial));
        M::RewardInterstitialLowECPM.add(entry(Op::LoadRewardedInterstitial));
        log(texts(AdTier::Medium).loadRequest);
        AdmobGA_Helper::GA_Log(texts(AdTier::Medium).loadEvent);
        Corvane_MediationHandler::riAdStatus = AdLoadingStatus::Loading;
        issued = true;
        tier = AdTier::Medium;
    }
    if (M::RewardInterstitial_Low_Ecpm) {
        log(texts(AdTier::Low).loadRequest);
        AdmobGA_Helper::GA_Log(texts(AdTier::Low).loadEvent);
        Corvane_MediationHandler::riAdStatus = AdLoadingStatus::Loading;
        issued = true;
        tier = AdTier::Low;
    }
    if (!issued) return;
    // The request asks the network for the tier's ad; without it the format could never become
    // ready and its status would stay Loading for good.
    auto n = network();
    if (!n) return;
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    n->load(engine::AdFormat::RewardedInterstitial, unitOf(ADMOB_ID, tier), engine::AdRequest{},
            [weak, tier](Ad ad, const AdError* error) {
                if (auto core = weak.lock())
                    core->rewardedInterstitialLoadCompleted(tier, ad, error);
            });
}

// adLoadCallbackHighECPM, adLoadCallbackMediumECPM, adLoadCallbackLowECPM: where the network
// delivers them.
void AdsManagerCore::rewardedInterstitialLoadCompleted(AdTier tier, const Ad& ad,
                                                       const AdError* error) {
    if (!error && ad) {
        slotOf(*this, tier).store(ad);
        bindRewardedInterstitialEvents(tier, ad);
        log(texts(tier).loaded);
        loadedFlagOf(*this, tier) = true;
        return;
    }
    // An answer with neither ad nor error counts as no inventory too, so the ladder goes on and
    // the status does not stay Loading.
    const std::string fullText = error ? error->fullText() : std::string();
    if (error) debug("Failed to load the ad. (reason: " + error->message + ")");
    post([tier, fullText](AdsManagerCore& c) {
        Corvane_MediationHandler::riAdStatus = AdLoadingStatus::NoInventory;
        c.log(texts(tier).noInventory + fullText);
        AdmobGA_Helper::GA_Log(texts(tier).noInventoryEvent);
        c.riPaidTier_ = -1;
        switch (tier) {
            case AdTier::High:
                ladder.setOnly(AdTier::Medium);
                M::RewardInterstitialMediumECPM.fire();
                break;
            case AdTier::Medium:
                ladder.setOnly(AdTier::Low);
                M::RewardInterstitialLowECPM.fire();
                break;
            case AdTier::Low:
                ladder.setOnly(AdTier::High);
                break;
        }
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
    const auto current = ladder.current();
    if (!current) return;
    const AdTier tier = *current;
    log(texts(tier).showCall);
    M::NotifyReward = std::move(_delegate);
    AdmobGA_Helper::GA_Log(texts(tier).showEvent);
    auto ad = slotOf(*this, tier).load();
    if (!ad || !loadedFlagOf(*this, tier)) return;
    log(texts(tier).willDisplay);
    // Returning from this ad is no return from the background either: no app-open ad on top.
    M::ForeGroundedAD = true;
    // userEarnedRewardCallback: the dismissal pays, so the network's reward is not needed.
    ad->show([](const engine::Reward&) {});
}

// The posted halves of the event handlers: they act only for the tier whose flag is set.
void AdsManagerCore::rewardedInterstitialFailedToShow(AdTier tier) {
    if (!ladder.flag(tier)) return;
    Corvane_MediationHandler::riAdStatus = AdLoadingStatus::NotLoaded;
    log(texts(tier).failedToShow);
    // An ad that failed to show cannot be shown again: kept on offer, it would fail at every offer
    // from now on and block every new load, as the format would stay "ready". Drop it and ask
    // the same tier again.
    loadedFlagOf(*this, tier) = false;
    LoadRewardedInterstitial();
}

namespace {
// Withdraws the fallback entry a load request of the tier left behind.
void withdrawPending(AdsManagerCore& c, AdTier tier) {
    if (tier == AdTier::High)
        M::RewardInterstitialMediumECPM.remove(
            c.entry(AdsManagerCore::Op::LoadRewardedInterstitial));
    else if (tier == AdTier::Medium)
        M::RewardInterstitialLowECPM.remove(c.entry(AdsManagerCore::Op::LoadRewardedInterstitial));
}
}  // namespace

void AdsManagerCore::rewardedInterstitialOpened(AdTier tier) {
    if (!ladder.flag(tier)) return;
    withdrawPending(*this, tier);
    Corvane_MediationHandler::riAdStatus = AdLoadingStatus::NotLoaded;
    log(texts(tier).displayed);
    AdmobGA_Helper::GA_Log(texts(tier).displayedEvent);
}

void AdsManagerCore::rewardedInterstitialClosed(AdTier tier) {
    // The paid event of the ad on screen sets the ladder back to High before the player
    // dismisses it; that alone must not cost a Medium or Low ad its reward. Any other move of
    // the ladder since (a load error) still makes the dismissal stale.
    const bool paidOnScreen = riPaidTier_ == static_cast<int>(tier) &&
                              M::RewardInterstitial_High_ECPM &&
                              !M::RewardInterstitial_Medium_Ecpm && !M::RewardInterstitial_Low_Ecpm;
    if (!ladder.flag(tier) && !paidOnScreen) return;
    riPaidTier_ = -1;
    loadedFlagOf(*this, tier) = false;
    withdrawPending(*this, tier);
    Corvane_MediationHandler::riAdStatus = AdLoadingStatus::NotLoaded;
    log(texts(tier).closed);
    AdmobGA_Helper::GA_Log(texts(tier).closedEvent);
    try {
        if (M::NotifyReward) M::NotifyReward();
    } catch (...) {
        // The game's reward failing is the game's business; the ladder goes on.
    }
    ladder.setOnly(AdTier::High);
    LoadRewardedInterstitial();
}

void AdsManagerCore::rewardedInterstitialPaid(AdTier tier) {
    if (!ladder.flag(tier)) return;
    withdrawPending(*this, tier);
    log(texts(tier).reward);
    AdmobGA_Helper::GA_Log(texts(tier).rewardEvent);
    if (tier != AdTier::High) riPaidTier_ = static_cast<int>(tier);
    ladder.setOnly(AdTier::High);
}

void inspection::rewardedInterstitialRows(Rows& rows) {
    rows.push_back(
        shared("riAdStatus", [] { return statusText(Corvane_MediationHandler::riAdStatus); }));
    rows.push_back(shared("rewardedInterstitialTier", [] { return tierText(ladder.current()); }));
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
