// The rewarded video waterfall: the interstitial's ladder, but it pays the game's delegate when the
// user has earned the reward, and closing an ad loads nothing. Its own: no remove-ads or device
// gate, a load request that also withdraws the entry of the other list, the pending-load mark,
// the High tier's show that asks for a load when its ad cannot be shown, and a reward that moves
// the ladder to the paying tier (High or Medium).
#include "ads/ads_manager.h"

using M = Corvane_Admob_AdsManager;
using engine::AdError;
using G = AdmobGAEvents;

namespace {

// Looked up by the tier's number, so the rows must stay in the order High, Medium, Low. Waterfall
// keeps a reference to this table, which therefore has to outlive it.
const std::array<TierTexts, 3> kTexts = {{
    {.loadRequest = "QZ >> Admob:rad:LoadRequest_H_Ecpm",
     .loadEvent = G::LoadRewardedAd_H_Ecpm,
     .loadedEvent = G::RewardedAdLoaded_H_Ecpm,
     .noInventoryEvent = G::RewardedAdNoInventory_H_ECPM,
     .showCall = "QZ >> Admob:rad:ShowCall",
     .showEvent = G::ShowRewardedAd_H_Ecpm,
     .willDisplay = "QZ >> Admob:rad:WillDisplay",
     .willDisplayEvent = G::RewardedAdWillDisplay_H_Ecpm,
     .failedToShow = "QZ >> Admob:rad:FailedToShow",
     .displayed = "QZ >> Admob:rad:Displayed_H_Ecpm",
     .displayedEvent = G::RewardedAdDisplayed_H_Ecpm,
     .closed = "QZ >> Admob:rad:Closed_H_Ecpm",
     .closedEvent = G::RewardedAdClosed_H_ECPM,
     .reward = "QZ >> give reward to user after watching rAd_H_Ecpm",
     .rewardEvent = G::RewardedAdReward_H_ECPM},
    {.loadRequest = "QZ >> Admob:rad:LoadRequest_M_Ecpm",
     .loadEvent = G::LoadRewardedAd_M_Ecpm,
     .loadedEvent = G::RewardedAdLoaded_M_Ecpm,
     .noInventoryEvent = G::RewardedAdNoInventory_M_ECPM,
     .showCall = "QZ >> Admob:rad:ShowCall_M_Ecpm",
     .showEvent = G::ShowRewardedAd_M_Ecpm,
     .willDisplay = "QZ >> Admob:rad:WillDisplay_M_Ecpm",
     .willDisplayEvent = G::RewardedAdWillDisplay_M_Ecpm,
     .failedToShow = "QZ >> Admob:rad:NoInventory_M_Ecpm :: ",
     .displayed = "QZ >> Admob:rad:Displayed_M_Ecpm",
     .displayedEvent = G::RewardedAdDisplayed_M_Ecpm,
     .closed = "QZ >> Admob:rad:Closed",
     .closedEvent = G::RewardedAdClosed_M_ECPM,
     .reward = "QZ >> give reward to user after watching rAd_M_Ecpm",
     .rewardEvent = G::RewardedAdReward_M_ECPM},
    {.loadRequest = "QZ >> Admob:rad:LoadRequest_L_Ecpm",
     .loadEvent = G::LoadRewardedAd_L_Ecpm,
     .loadedEvent = G::RewardedAdLoaded_L_Ecpm,
     .noInventoryEvent = G::RewardedAdNoInventory_L_ECPM,
     .showCall = "QZ >> Admob:rad:ShowCall_L_Ecpm",
     .showEvent = G::ShowRewardedAd_L_Ecpm,
     .willDisplay = "QZ >> Admob:rad:WillDisplay_L_Ecpm",
     .willDisplayEvent = G::RewardedAdWillDisplay_L_Ecpm,
     .failedToShow = "QZ >> Admob:rad:NoInventory_L_Ecpm :: ",
     .displayed = "QZ >> Admob:rad:Displayed_L_ecpm",
     .displayedEvent = G::RewardedAdDisplayed_L_Ecpm,
     .closed = "QZ >> Admob:rad:Closed_L_Ecpm",
     .closedEvent = G::RewardedAdClosed_L_ECPM,
     .reward = "QZ >> give reward to user after watching rAd_L_Ecpm",
     .rewardEvent = G::RewardedAdReward_L_ECPM},
}};

}  // namespace

// The ladder, both lists and rAdStatus are process-wide and held by reference, so two waterfalls
// built here share tier and status; the ad slots belong to each one.
Waterfall rewardedWaterfall(const AdmobAdsId& id) {
    return Waterfall(engine::AdFormat::Rewarded,
                     {M::rewardedLadder, M::RewardVideoMediumECPM, M::RewardVideoLowECPM},
                     Corvane_MediationHandler::rAdStatus,
                     {id.ADMOB_REWARDED_AD_ID_High_ECPM, id.ADMOB_REWARDED_AD_ID_Medium_ECPM,
                      id.ADMOB_REWARDED_AD_ID_Low_ECPM},
                     kTexts);
}

// Asks the current tier only: a showable Medium ad does not count while the ladder stands at High.
bool AdsManagerCore::IsRewardedAdReady() const { return rewardedVideos.currentCanShow(); }

void AdsManagerCore::LoadRewardedVideo() {
    Waterfall& w = rewardedVideos;
    // claimLoad() comes last because it sets the status to Loading: a return after it without a
    // request would leave Loading in place, and later claims would be refused.
    if (!isAdmobInitialized || IsRewardedAdReady() || !reachable() || !w.claimLoad()) return;
    isRewardedLoadedCallBackPending = true;
    requestCurrentTier(w, Op::LoadRewardedVideo, Pending::Move, &AdsManagerCore::rewardedLoaded);
}

// The first match decides: an error wins over an ad, and only an ad that came without an error is
// stored and gets its handlers.
void AdsManagerCore::rewardedLoaded(AdTier tier, const Ad& ad, const AdError* error) {
    Waterfall& w = rewardedVideos;
    if (error) {
        w.setStatus(AdLoadingStatus::NoInventory);
        log("QZ >> Admob:rad:NoInventory:: " + error->message);
        AdmobGA_Helper::GA_Log(w.texts(tier).noInventoryEvent);
    } else if (ad) {
        w.setStatus(AdLoadingStatus::Loaded);
        log("QZ >> Admob:rad:Loaded ");
        AdmobGA_Helper::GA_Log(w.texts(tier).loadedEvent);
        w.slot(tier).store(ad);
        if (tier == AdTier::Medium) log("QZ >>BindRewarded2");
        bindRewardedEvents(tier, ad);
    } else {
        // Neither ad nor error: leaving the status at Loading would make claimLoad() refuse the
        // next load.
        w.setStatus(AdLoadingStatus::NoInventory);
    }
}

// BindRewardedEvents, BindRewardedEvents2, BindRewardedEvents3.
void AdsManagerCore::bindRewardedEvents(AdTier tier, const Ad& ad) {
    // The core owns the waterfall, whose slot owns the ad, so a strong pointer in the ad's
    // handlers would close a cycle and keep both alive. With the weak one, events that arrive
    // after the core is gone are dropped.
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    auto poster = [weak](std::function<void(AdsManagerCore&)> work) {
        if (auto core = weak.lock()) core->post(std::move(work));
    };
    ad->setOnOpened(
        [poster, tier] { poster([tier](AdsManagerCore& c) { c.rewardedOpened(tier); }); });
    // The error is copied into the posted work, as the reference may not outlive the callback.
    ad->setOnFailedToShow([poster, tier](const AdError& e) {
        poster([tier, e](AdsManagerCore& c) { c.rewardedFailedToShow(tier, e); });
    });
    ad->setOnClosed(
        [poster, tier] { poster([tier](AdsManagerCore& c) { c.rewardedClosed(tier); }); });
}

void AdsManagerCore::ShowRewardedVideo(Corvane_MediationHandler::RewardUserDelegate _delegate) {
    // Before initialization the request is dropped, delegate included: at most it starts Init(),
    // and nothing is kept to show an ad later.
    if (!isAdmobInitialized) {
        if (isAdmobInitCallPending) return;
        if (reachable()) Init();
        return;
    }
    const Waterfall& w = rewardedVideos;
    // Read once, so that texts, slot and reward handler belong to the same tier even if the ladder
    // moves meanwhile.
    const AdTier tier = w.current();
    const auto& t = w.texts(tier);
    log(t.showCall);
    // Replaces the delegate of an earlier show, even when no ad appears below.
    M::NotifyReward = std::move(_delegate);
    AdmobGA_Helper::GA_Log(t.showEvent);
    auto ad = w.slot(tier).load();
    if (!ad) return;
    if (ad->canShow()) {
        log(t.willDisplay);
        M::ForeGroundedAD = true;
        AdmobGA_Helper::GA_Log(t.willDisplayEvent);
        // The reward handler of the tier (HandleRewardBasedVideoRewarded, ...2, ...3) is handed
        // over with the show call; it too only posts its work.
        std::weak_ptr<AdsManagerCore> weak = weak_from_this();
        ad->show([weak, tier](const engine::Reward&) {
            if (auto core = weak.lock())
                core->post([tier](AdsManagerCore& c) { c.rewardedEarned(tier); });
        });
        return;
    }
    // Only the High tier asks again when its ad is there but cannot be shown.
    if (tier != AdTier::High) return;
    log("QZ >> Admob:rad:NotLoaded");
    // An ad that cannot be shown does not stop this load, because IsRewardedAdReady() asks
    // canShow() too; the other gates still apply.
    if (!isRewardedLoadedCallBackPending) LoadRewardedVideo();
}

void AdsManagerCore::rewardedFailedToShow(AdTier tier, const AdError& e) {
    Waterfall& w = rewardedVideos;
    // An event of a tier that is no longer current is stale: a Medium failure arriving when the
    // ladder is back at High changes nothing.
    if (!w.isCurrent(tier)) return;
    w.setStatus(AdLoadingStatus::NoInventory);
    log(w.texts(tier).failedToShow + e.fullText());
    AdmobGA_Helper::GA_Log(w.texts(tier).noInventoryEvent);
    // After the Low tier nothing is pending any more: the next show may ask again.
    if (tier == AdTier::Low) isRewardedLoadedCallBackPending = false;
    // Last, because firing the list can start a load that claims the status, and NoInventory
    // written afterwards would wipe out its Loading. After a High failure the ladder stands at
    // Medium, so the waiting entry asks for the Medium ad.
    w.fallbacks.stepDown(tier);
}

void AdsManagerCore::rewardedOpened(AdTier tier) {
    Waterfall& w = rewardedVideos;
    if (!w.isCurrent(tier)) return;
    // The ad has reached the screen, so its waiting fallback must go, or a later step-down would
    // fire it. For High it sits in the medium list; for Low there is none and the call does
    // nothing.
    w.fallbacks.withdrawPending(tier, entry(Op::LoadRewardedVideo));
    w.setStatus(AdLoadingStatus::NotLoaded);
    log(w.texts(tier).displayed);
    AdmobGA_Helper::GA_Log(w.texts(tier).displayedEvent);
}

// Pays nothing itself: an ad closed before its reward is earned leaves the delegate uncalled.
void AdsManagerCore::rewardedClosed(AdTier tier) {
    Waterfall& w = rewardedVideos;
    if (!w.isCurrent(tier)) return;
    w.fallbacks.withdrawPending(tier, entry(Op::LoadRewardedVideo));
    w.setStatus(AdLoadingStatus::NotLoaded);
    log(w.texts(tier).closed);
    AdmobGA_Helper::GA_Log(w.texts(tier).closedEvent);
    w.fallbacks.ladder.setOnly(AdTier::High);
}

// If a Medium ad pays after the ladder went back to High, the ladder is set to Medium again; a
// rewardedClosed(Medium) that follows then counts as current and returns it to High.
void AdsManagerCore::rewardedEarned(AdTier tier) {
    // Whatever the flags say: the user has earned it.
    Waterfall& w = rewardedVideos;
    w.fallbacks.withdrawPending(tier, entry(Op::LoadRewardedVideo));
    log(w.texts(tier).reward);
    payReward();
    AdmobGA_Helper::GA_Log(w.texts(tier).rewardEvent);
    // The paying tier becomes the current one; a Low reward leaves the ladder where it is.
    if (tier != AdTier::Low) w.fallbacks.ladder.setOnly(tier);
}

void inspection::rewardedRows(Rows& rows) {
    rows.push_back(
        shared("rAdStatus", [] { return statusText(Corvane_MediationHandler::rAdStatus); }));
    rows.push_back(shared("rewardedTier", [] { return tierText(M::rewardedLadder.current()); }));
    rows.push_back(shared("RewardVideoMediumECPM",
                          [] { return std::to_string(M::RewardVideoMediumECPM.size()); }));
    rows.push_back(
        shared("RewardVideoLowECPM", [] { return std::to_string(M::RewardVideoLowECPM.size()); }));
    // The rows above read process-wide state and need no core; this one and the next read from the
    // core they are given.
    rows.push_back(withCore("isRewardedLoadedCallBackPending", [](const AdsManagerCore& c) {
        return boolText(c.isRewardedLoadedCallBackPending);
    }));
    rows.push_back(withCore("IsRewardedAdReady", [](const AdsManagerCore& c) {
        return boolText(c.IsRewardedAdReady());
    }));
}
