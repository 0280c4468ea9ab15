// The rewarded video waterfall: the interstitial's ladder, but it pays the game's delegate when the
// user has earned the reward, and closing an ad loads nothing.
#include "ads/ads_manager.h"

using M = Corvane_Admob_AdsManager;
using engine::AdError;
using G = AdmobGAEvents;

namespace {

template <class Core>
auto& slotOf(Core& c, AdTier tier) {
    return byTier(tier, c.rewardBasedVideoHighEcpm, c.rewardBasedVideoMediumEcpm,
                  c.rewardBasedVideoLowEcpm);
}

const std::string& unitOf(const AdmobAdsId& id, AdTier tier) {
    return byTier(tier, id.ADMOB_REWARDED_AD_ID_High_ECPM, id.ADMOB_REWARDED_AD_ID_Medium_ECPM,
                  id.ADMOB_REWARDED_AD_ID_Low_ECPM);
}

const TierLadder ladder{&M::RewardVideo_High_ECPM, &M::RewardVideo_Medium_Ecpm,
                        &M::RewardVideo_Low_Ecpm};

constexpr G noInventoryEvent[3] = {G::RewardedAdNoInventory_H_ECPM, G::RewardedAdNoInventory_M_ECPM,
                                   G::RewardedAdNoInventory_L_ECPM};
constexpr G loadedEvent[3] = {G::RewardedAdLoaded_H_Ecpm, G::RewardedAdLoaded_M_Ecpm,
                              G::RewardedAdLoaded_L_Ecpm};

}  // namespace

bool AdsManagerCore::IsRewardedAdReady() const {
    const AdTier tier = ladder.current().value_or(AdTier::Low);
    auto ad = slotOf(*this, tier).load();
    return ad && ad->canShow();
}

void AdsManagerCore::LoadRewardedVideo() {
    if (!isAdmobInitialized || IsRewardedAdReady() ||
        Corvane_MediationHandler::rAdStatus == AdLoadingStatus::Loading || !reachable())
        return;
    isRewardedLoadedCallBackPending = true;
    const auto current = ladder.current();
    if (!current) return;
    const AdTier tier = *current;
    switch (tier) {
        case AdTier::High:
            M::RewardVideoMediumECPM.add(entry(Op::LoadRewardedVideo));
            M::RewardVideoLowECPM.remove(entry(Op::LoadRewardedVideo));
            log("QZ >> Admob:rad:LoadRequest_H_Ecpm");
            AdmobGA_Helper::GA_Log(G::LoadRewardedAd_H_Ecpm);
            break;
        case AdTier::Medium:
            M::RewardVideoMediumECPM.remove(entry(Op::LoadRewardedVideo));
            M::RewardVideoLowECPM.add(entry(Op::LoadRewardedVideo));
            log("QZ >> Admob:rad:LoadRequest_M_Ecpm");
            AdmobGA_Helper::GA_Log(G::LoadRewardedAd_M_Ecpm);
            break;
        case AdTier::Low:
            log("QZ >> Admob:rad:LoadRequest_L_Ecpm");
            AdmobGA_Helper::GA_Log(G::LoadRewardedAd_L_Ecpm);
            break;
    }
    Corvane_MediationHandler::rAdStatus = AdLoadingStatus::Loading;
    auto n = network();
    if (!n) return;
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    n->load(engine::AdFormat::Rewarded, unitOf(ADMOB_ID, tier), engine::AdRequest{},
            [weak, tier](Ad ad, const AdError* error) {
                if (auto core = weak.lock()) core->rewardedLoaded(tier, ad, error);
            });
}

void AdsManagerCore::rewardedLoaded(AdTier tier, const Ad& ad, const AdError* error) {
    const int i = static_cast<int>(tier);
    if (error) {
        Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NoInventory;
        log("QZ >> Admob:rad:NoInventory:: " + error->message);
        AdmobGA_Helper::GA_Log(noInventoryEvent[i]);
    } else if (ad) {
        Corvane_MediationHandler::rAdStatus = AdLoadingStatus::Loaded;
        log("QZ >> Admob:rad:Loaded ");
        AdmobGA_Helper::GA_Log(loadedEvent[i]);
        slotOf(*this, tier).store(ad);
        if (tier == AdTier::Medium) log("QZ >>BindRewarded2");
        bindRewardedEvents(tier, ad);
    } else {
        Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NoInventory;
    }
}

// BindRewardedEvents, BindRewardedEvents2, BindRewardedEvents3.
void AdsManagerCore::bindRewardedEvents(AdTier tier, const Ad& ad) {
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    auto poster = [weak](std::function<void(AdsManagerCore&)> work) {
        if (auto core = weak.lock()) core->post(std::move(work));
    };
    ad->setOnOpened(
        [poster, tier] { poster([tier](AdsManagerCore& c) { c.rewardedOpened(tier); }); });
    ad->setOnFailedToShow([poster, tier](const AdError& e) {
        poster([tier, e](AdsManagerCore& c) { c.rewardedFailedToShow(tier, e); });
    });
    ad->setOnClosed(
        [poster, tier] { poster([tier](AdsManagerCore& c) { c.rewardedClosed(tier); }); });
}

void AdsManagerCore::ShowRewardedVideo(Corvane_MediationHandler::RewardUserDelegate _delegate) {
    if (!isAdmobInitialized) {
        if (isAdmobInitCallPending) return;
        if (reachable()) Init();
        return;
    }
    // The reward handler of the tier (HandleRewardBasedVideoRewarded, ...2, ...3) is handed over
    // with the show call; it too only posts its work.
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    auto rewardHandler = [weak](AdTier tier) {
        return [weak, tier](const engine::Reward&) {
            if (auto core = weak.lock())
                core->post([tier](AdsManagerCore& c) { c.rewardedEarned(tier); });
        };
    };
    const auto current = ladder.current();
    if (current == AdTier::High) {
        log("QZ >> Admob:rad:ShowCall");
        M::NotifyReward = std::move(_delegate);
        AdmobGA_Helper::GA_Log(G::ShowRewardedAd_H_Ecpm);
        auto ad = rewardBasedVideoHighEcpm.load();
        if (!ad) return;
        if (ad->canShow()) {
            log("QZ >> Admob:rad:WillDisplay");
            M::ForeGroundedAD = true;
            AdmobGA_Helper::GA_Log(G::RewardedAdWillDisplay_H_Ecpm);
            ad->show(rewardHandler(AdTier::High));
            return;
        }
    } else if (current) {
        const AdTier tier = *current;
        const bool medium = tier == AdTier::Medium;
        log(medium ? "QZ >> Admob:rad:ShowCall_M_Ecpm" : "QZ >> Admob:rad:ShowCall_L_Ecpm");
        M::NotifyReward = std::move(_delegate);
        AdmobGA_Helper::GA_Log(medium ? G::ShowRewardedAd_M_Ecpm : G::ShowRewardedAd_L_Ecpm);
        auto ad = slotOf(*this, tier).load();
        if (!ad || !ad->canShow()) return;
        log(medium ? "QZ >> Admob:rad:WillDisplay_M_Ecpm" : "QZ >> Admob:rad:WillDisplay_L_Ecpm");
        M::ForeGroundedAD = true;
        AdmobGA_Helper::GA_Log(medium ? G::RewardedAdWillDisplay_M_Ecpm
                                      : G::RewardedAdWillDisplay_L_Ecpm);
        ad->show(rewardHandler(tier));
        return;
    }
    // The High ad is there but cannot be shown, or no tier is set.
    log("QZ >> Admob:rad:NotLoaded");
    if (!isRewardedLoadedCallBackPending) LoadRewardedVideo();
}

void AdsManagerCore::rewardedFailedToShow(AdTier tier, const AdError& e) {
    if (!ladder.flag(tier)) return;
    Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NoInventory;
    switch (tier) {
        case AdTier::High:
            log("QZ >> Admob:rad:FailedToShow" + e.fullText());
            AdmobGA_Helper::GA_Log(G::RewardedAdNoInventory_H_ECPM);
            ladder.setOnly(AdTier::Medium);
            M::RewardVideoMediumECPM.fire();
            break;
        case AdTier::Medium:
            log("QZ >> Admob:rad:NoInventory_M_Ecpm :: " + e.fullText());
            AdmobGA_Helper::GA_Log(G::RewardedAdNoInventory_M_ECPM);
            ladder.setOnly(AdTier::Low);
            M::RewardVideoLowECPM.fire();
            break;
        case AdTier::Low:
            log("QZ >> Admob:rad:NoInventory_L_Ecpm :: " + e.fullText());
            AdmobGA_Helper::GA_Log(G::RewardedAdNoInventory_L_ECPM);
            ladder.setOnly(AdTier::High);
            isRewardedLoadedCallBackPending = false;
            break;
    }
}

void AdsManagerCore::rewardedOpened(AdTier tier) {
    if (!ladder.flag(tier)) return;
    switch (tier) {
        case AdTier::High:
            M::RewardVideoMediumECPM.remove(entry(Op::LoadRewardedVideo));
            Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NotLoaded;
            log("QZ >> Admob:rad:Displayed_H_Ecpm");
            AdmobGA_Helper::GA_Log(G::RewardedAdDisplayed_H_Ecpm);
            break;
        case AdTier::Medium:
            M::RewardVideoLowECPM.remove(entry(Op::LoadRewardedVideo));
            Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NotLoaded;
            log("QZ >> Admob:rad:Displayed_M_Ecpm");
            AdmobGA_Helper::GA_Log(G::RewardedAdDisplayed_M_Ecpm);
            break;
        case AdTier::Low:
            Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NotLoaded;
            log("QZ >> Admob:rad:Displayed_L_ecpm");
            AdmobGA_Helper::GA_Log(G::RewardedAdDisplayed_L_Ecpm);
            break;
    }
}

void AdsManagerCore::rewardedClosed(AdTier tier) {
    if (!ladder.flag(tier)) return;
    switch (tier) {
        case AdTier::High:
            M::RewardVideoMediumECPM.remove(entry(Op::LoadRewardedVideo));
            Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NotLoaded;
            log("QZ >> Admob:rad:Closed_H_Ecpm");
            AdmobGA_Helper::GA_Log(G::RewardedAdClosed_H_ECPM);
            break;
        case AdTier::Medium:
            M::RewardVideoLowECPM.remove(entry(Op::LoadRewardedVideo));
            Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NotLoaded;
            log("QZ >> Admob:rad:Closed");
            AdmobGA_Helper::GA_Log(G::RewardedAdClosed_M_ECPM);
            break;
        case AdTier::Low:
            Corvane_MediationHandler::rAdStatus = AdLoadingStatus::NotLoaded;
            log("QZ >> Admob:rad:Closed_L_Ecpm");
            AdmobGA_Helper::GA_Log(G::RewardedAdClosed_L_ECPM);
            break;
    }
    ladder.setOnly(AdTier::High);
}

void AdsManagerCore::rewardedEarned(AdTier tier) {
    // Whatever the flags say: the user has earned it.
    auto pay = [] {
        try {
            if (M::NotifyReward) M::NotifyReward();
        } catch (...) {
            // The game's reward failing is the game's business; the ladder goes on.
        }
    };
    switch (tier) {
        case AdTier::High:
            M::RewardVideoMediumECPM.remove(entry(Op::LoadRewardedVideo));
            log("QZ >> give reward to user after watching rAd_H_Ecpm");
            pay();
            AdmobGA_Helper::GA_Log(G::RewardedAdReward_H_ECPM);
            ladder.setOnly(AdTier::High);
            break;
        case AdTier::Medium:
            M::RewardVideoLowECPM.remove(entry(Op::LoadRewardedVideo));
            log("QZ >> give reward to user after watching rAd_M_Ecpm");
            pay();
            AdmobGA_Helper::GA_Log(G::RewardedAdReward_M_ECPM);
            ladder.setOnly(AdTier::Medium);
            break;
        case AdTier::Low:
            log("QZ >> give reward to user after watching rAd_L_Ecpm");
            pay();
            AdmobGA_Helper::GA_Log(G::RewardedAdReward_L_ECPM);
            break;
    }
}

void inspection::rewardedRows(Rows& rows) {
    rows.push_back(
        shared("rAdStatus", [] { return statusText(Corvane_MediationHandler::rAdStatus); }));
    rows.push_back(shared("rewardedTier", [] { return tierText(ladder.current()); }));
    rows.push_back(shared("RewardVideoMediumECPM",
                          [] { return std::to_string(M::RewardVideoMediumECPM.size()); }));
    rows.push_back(
        shared("RewardVideoLowECPM", [] { return std::to_string(M::RewardVideoLowECPM.size()); }));
    rows.push_back(withCore("isRewardedLoadedCallBackPending", [](const AdsManagerCore& c) {
        return boolText(c.isRewardedLoadedCallBackPending);
    }));
    rows.push_back(withCore("IsRewardedAdReady", [](const AdsManagerCore& c) {
        return boolText(c.IsRewardedAdReady());
    }));
}
