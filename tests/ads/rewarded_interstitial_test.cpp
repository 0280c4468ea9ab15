// The rewarded interstitial and the app-open manager in a small world of their own: the ladder
// states that the scenarios cannot reach through the game (a ladder moved on while an ad is up,
// the High flag over a Medium ad), a failed show, and the app-open manager following the live ads
// manager from world to world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/ads_inspection.h"
#include "ads/ads_manager.h"
#include "ads/app_open.h"
#include "platform/ad_network.h"
#include "platform/engine.h"

using namespace engine;
using M = Corvane_Admob_AdsManager;

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct RewardedInterstitial : ::testing::Test {
    World world;
    AdsManagerSettings settings;
    AdNetwork* network = nullptr;
    int rewards = 0;

    void SetUp() override {
        Corvane_MediationHandler::resetSharedState();
        M::resetSharedState();
        Constant::resetSharedState();
        world.log().toNowhere();
        world.log().setCapture(true);
        auto& id = settings.AndroidAdmob_ID;
        id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM = "unit-ri-0/1";
        id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_Medium_ECPM = "unit-ri-0/2";
        id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_Low_ECPM = "unit-ri-0/3";
        settings.appOpenUnitIds = {"unit-ao-0/1", "unit-ao-0/2", "unit-ao-0/3"};
        network = &AdNetwork::of(world);
        world.registerScene({"Boot", 0, [this](World& w) {
                                 w.createObject("AdsManager")->addComponent<M>(settings);
                             }});
        world.registerScene({"GamePlay", 1, [](World& w) { w.createObject("Level"); }});
    }
    void TearDown() override {
        Corvane_MediationHandler::resetSharedState();
        M::resetSharedState();
        Constant::resetSharedState();
    }
    M& start() {
        world.loadScene(0);
        frames(20);
        M* m = world.findObjectOfType<M>();
        EXPECT_TRUE(m && readAdsValue(m, "isAdmobInitialized") == "true");
        return *m;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    int count(const std::string& line) {
        const auto& l = world.log().lines();
        return static_cast<int>(
            std::count_if(l.begin(), l.end(), [&](const auto& x) { return x.text == line; }));
    }
    Corvane_MediationHandler::RewardUserDelegate reward() {
        return [this] { ++rewards; };
    }
    // A Medium ad on screen: the High unit fails at start-up, the Medium one fills.
    M& mediumAdOnScreen() {
        network->setFill("unit-ri-0/1", UnitBehaviour::Fill::Error, "No fill H");
        M& m = start();
        EXPECT_EQ(count("QZ >> Admob:riad:Loaded_M_ECPM"), 1);
        m.ShowRewardedInterstitialAd(reward());
        frames(1);
        EXPECT_TRUE(network->adOnScreen());
        return m;
    }
};

TEST_F(RewardedInterstitial, ADismissalAfterTheLadderMovedOnNeitherPaysNorReloads) {
    mediumAdOnScreen();
    // The ladder moves on while the ad is up, as a load error moves it.
    M::rewardedInterstitialLadder.setOnly(AdTier::Low);
    ASSERT_TRUE(network->closeAdOnScreen());
    frames(3);
    EXPECT_EQ(count("Rewarded interstitial ad has dismissed presentation."), 1);
    EXPECT_EQ(count("QZ >> Admob:riad:Closed_M_Ecpm"), 0);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(count("QZ >> Admob:riad:LoadRequest_L_Ecpm"), 0);
    EXPECT_EQ(count("QZ >> Admob:riad:LoadRequest_H_Ecpm"), 1);  // the start-up one
    EXPECT_TRUE(M::RewardInterstitial_Low_Ecpm);
}

TEST_F(RewardedInterstitial, TheMediumAdsOwnPaidEventDoesNotCostItsReward) {
    M& m = mediumAdOnScreen();
    ASSERT_TRUE(network->closeAdOnScreen());
    frames(2);
    // The paid event came first and set the ladder back to High ...
    EXPECT_EQ(count("QZ >> give reward to user after watching riAd_M_Ecpm"), 1);
    // ... and the dismissal still pays, once, and asks the High unit again.
    EXPECT_EQ(count("QZ >> Admob:riad:Closed_M_Ecpm"), 1);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(count("QZ >> Admob:riad:LoadRequest_H_Ecpm"), 2);
    EXPECT_EQ(readAdsValue(&m, "rewardedInterstitialMediumECPMLoaded"), "false");
}

TEST_F(RewardedInterstitial, TheHighFlagOverAMediumAdTakesTheDelegateAndShowsNothing) {
    network->setFill("unit-ri-0/1", UnitBehaviour::Fill::Error, "No fill H");
    M& m = start();
    ASSERT_EQ(count("QZ >> Admob:riad:Loaded_M_ECPM"), 1);
    M::rewardedInterstitialLadder.setOnly(AdTier::High);
    EXPECT_TRUE(m.IsRewardedInterstitialAdReady());
    m.ShowRewardedInterstitialAd(reward());
    EXPECT_EQ(count("QZ >> Admob:riad:ShowCall_H_ECPM"), 1);
    EXPECT_EQ(count("QZ >> Admob:riad:WillDisplay_H_ECPM"), 0);
    frames(2);
    EXPECT_FALSE(network->adOnScreen());
    // The delegate is the pending one now.
    ASSERT_TRUE(M::NotifyReward);
    M::NotifyReward();
    EXPECT_EQ(rewards, 1);
}

TEST_F(RewardedInterstitial, AFailedShowDropsTheAdAndAsksTheSameTierAgain) {
    network->setShow("unit-ri-0/1", false, "Broken");
    M& m = start();
    ASSERT_TRUE(m.IsRewardedInterstitialAdReady());
    m.ShowRewardedInterstitialAd(reward());
    network->setShow("unit-ri-0/1", true);
    frames(2);
    EXPECT_EQ(count("QZ >> Admob:riad:FailedToShow:HECPM"), 1);
    // The High handler writes no line of its own.
    EXPECT_EQ(count("Rewarded interstitial ad has failed to present."), 0);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(count("QZ >> Admob:riad:LoadRequest_H_Ecpm"), 2);
    EXPECT_EQ(Corvane_MediationHandler::riAdStatus.load(), AdLoadingStatus::Loading);
    frames(2);
    EXPECT_EQ(count("QZ >> Admob:riad:Loaded_H_ECPM"), 2);
    // The fresh ad shows and pays.
    m.ShowRewardedInterstitialAd(reward());
    frames(1);
    ASSERT_TRUE(network->closeAdOnScreen());
    frames(2);
    EXPECT_EQ(rewards, 1);
}

TEST_F(RewardedInterstitial, NoRemoveAdsOrDeviceGateForTheFormat) {
    world.store().setInt("RemoveAds", 2);
    world.device().setMemoryMB(512);
    M& m = start();
    EXPECT_EQ(Corvane_MediationHandler::adsStatus.load(), AdType::NOAds);
    EXPECT_TRUE(m.IsRewardedInterstitialAdReady());
    // The app-open manager, which asks the switch, asked for nothing.
    EXPECT_EQ(network->counters().loads, 2u);  // rewarded interstitial and rewarded video
}

TEST_F(RewardedInterstitial, TheAppOpenManagerFollowsTheLiveAdsManager) {
    start();
    auto& appOpen = Corvane_AppOpen_AdManager::Instance();
    frames(2);
    ASSERT_TRUE(appOpen.ad.load());
    EXPECT_EQ(appOpen.ad.load()->unitId(), "unit-ao-0/1");
    {
        // A second world with its own manager and units takes the instance over ...
        World other;
        other.log().toNowhere();
        other.log().setCapture(true);
        AdsManagerSettings s = settings;
        s.appOpenUnitIds = {"unit-ao-1/1", "unit-ao-1/2", "unit-ao-1/3"};
        other.registerScene(
            {"Boot", 0, [&s](World& w) { w.createObject("AdsManager")->addComponent<M>(s); }});
        other.loadScene(0);
        for (int i = 0; i < 20; ++i) other.frame(kFrame);
        EXPECT_EQ(appOpen.ad.load()->unitId(), "unit-ao-1/1");
    }
    // ... and going away detaches it: with no network a load asks nobody.
    appOpen.ad.store(nullptr);
    appOpen.LoadAd_H();
    frames(3);
    EXPECT_FALSE(appOpen.ad.load());
}

}  // namespace
