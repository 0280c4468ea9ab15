// The ads manager in a small world of its own: fallback lists, the identifier record, the
// analytics operations and a few ladder cases that scenarios reach only awkwardly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads_inspection.h"
#include "ads/ads_manager.h"
#include "ads/event_log.h"
#include "platform/ad_network.h"
#include "platform/engine.h"

using namespace engine;
using M = Corvane_Admob_AdsManager;

namespace {

// Step for every world.frame() call, so frame counts below read as time: 60 frames are one
// simulated second.
constexpr double kFrame = 1.0 / 60.0;

// ---------------------------------------------------------------------------------------------
TEST(FallbackList, RemovesTheLastEqualEntryAndFiresASnapshot) {
    FallbackList list;
    std::vector<std::string> calls;
    int a = 0, b = 0;
    auto entry = [&](const void* target, int op, std::string name) {
        // The action holds calls by reference but its own copy of name, so an entry stays usable
        // after this lambda returns. The removals below pass an empty name and a fresh action, so
        // only target and op can decide which entry matches.
        return FallbackList::Entry{target, op, [&calls, name] { calls.push_back(name); }};
    };
    list.fire();  // empty: nothing
    list.add(entry(&a, 1, "a1 first"));
    list.add(entry(&b, 1, "b1"));
    list.add(entry(&a, 1, "a1 second"));
    list.add(entry(&a, 2, "a2"));
    // Leaves "a1 first", "b1", "a2" in that order; removing the first match instead would leave
    // "a1 second" after "b1".
    list.remove(entry(&a, 1, ""));  // the second a1 goes
    list.remove(entry(&b, 2, ""));  // no such entry: nothing
    ASSERT_EQ(list.size(), 3u);
    // An entry that changes the list while it fires does not change what this firing runs.
    list.add({&b, 3, [&] {
                  calls.push_back("b3");
                  list.add(entry(&b, 4, "late"));
              }});
    list.fire();
    EXPECT_EQ(calls, (std::vector<std::string>{"a1 first", "b1", "a2", "b3"}));
    // Four entries ran; "late" was appended during the firing as the fifth and has not run.
    EXPECT_EQ(list.size(), 5u);
}

TEST(FallbackList, ConcurrentChangesAreNeverLost) {
    FallbackList list;
    // Only the address matters, as the key shared by all threads. The op is the thread's index, so
    // a thread's removals can match only its own entries.
    int target = 0;
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Two adds and one remove leave one entry per round, so 4 threads of 500 rounds
                // end at 2000. The actions are empty, so the firings mixed in must also cope with
                // entries that have nothing to run.
                list.add({&target, t, {}});
                list.add({&target, t, {}});
                list.remove({&target, t, {}});
                if (i % 100 == 0) list.fire();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kThreads * kEach));
}

// ---------------------------------------------------------------------------------------------
struct AdsManager : ::testing::Test {
    World world;
    AdsManagerSettings settings;
    AdNetwork* network = nullptr;

    void SetUp() override {
        // This state is static and outlives a World, so it is reset both here and in TearDown;
        // otherwise ladder positions or statuses from one test would leak into the next.
        Corvane_MediationHandler::resetSharedState();
        M::resetSharedState();
        Constant::resetSharedState();
        world.log().toNowhere();
        // Nothing is printed, but the lines are kept, and lines() and count() depend on that.
        world.log().setCapture(true);
        settings.enableTestAds = true;
        settings.TestAdmob_ID.ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM = "unit-test-0/11";
        settings.TestAdmob_ID.ADMOB_INTERTITIAL_AD_ID_MEDIUM_ECPM = "unit-test-0/12";
        settings.TestAdmob_ID.ADMOB_INTERTITIAL_AD_ID_LOW_ECPM = "unit-test-0/13";
        settings.TestAdmob_ID.ADMOB_REWARDED_AD_ID_High_ECPM = "unit-test-0/21";
        // The only live unit that is set. The live rewarded unit stays unset on purpose, and
        // LiveRecordWithoutTheTestSwitch relies on it.
        settings.AndroidAdmob_ID.ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM = "unit-live-0/11";
        network = &AdNetwork::of(world);
        // The builder reads settings through this when the scene loads, not when it is registered,
        // so a test may still change settings up to its loadScene or start() call.
        world.registerScene({"Boot", 0, [this](World& w) {
                                 w.createObject("AdsManager")->addComponent<M>(settings);
                             }});
        // Creates no manager: one found here after scene 0 was carried over, and loading this
        // scene first gives a world without any.
        world.registerScene({"GamePlay", 1, [](World& w) { w.createObject("Level"); }});
    }
    void TearDown() override {
        Corvane_MediationHandler::resetSharedState();
        M::resetSharedState();
        Constant::resetSharedState();
    }
    M& start() {
        world.loadScene(0);
        // A third of a second, enough for initialisation and the first loads to finish with the
        // default latencies.
        for (int i = 0; i < 20; ++i) world.frame(kFrame);
        M* m = world.findObjectOfType<M>();
        EXPECT_TRUE(m && readAdsValue(m, "isAdmobInitialized") == "true");
        return *m;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& l : const_cast<World&>(world).log().lines()) out.push_back(l.text);
        return out;
    }
    // Counts whole-line matches over everything captured since SetUp, including what start()
    // logged; a prefix does not match.
    int count(const std::string& line) const {
        const auto l = lines();
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }
};

TEST_F(AdsManager, TheTestSwitchPicksTheTestRecordAndTheManagerSurvivesLoads) {
    M& m = start();
    EXPECT_EQ(readAdsValue(&m, "unit.interstitial:H"), "unit-test-0/11");
    EXPECT_TRUE(world.device().screenNeverSleeps());
    world.loadScene(1);
    frames(1);
    // Comparing addresses shows it is the same object, not a replacement with equal state.
    EXPECT_EQ(world.findObjectOfType<M>(), &m);
}

TEST_F(AdsManager, LiveRecordWithoutTheTestSwitch) {
    settings.enableTestAds = false;
    M& m = start();
    EXPECT_EQ(readAdsValue(&m, "unit.interstitial:H"), "unit-live-0/11");
    // Its rewarded unit is not configured: the network refuses it as invalid.
    EXPECT_EQ(Corvane_MediationHandler::rAdStatus.load(), AdLoadingStatus::NoInventory);
    EXPECT_EQ(count("QZ >> Admob:rad:NoInventory:: Ad unit id is not valid."), 1);
}

TEST_F(AdsManager, AReloadAfterACloseDoesNotBlockALoadRequestMeanwhile) {
    M& m = start();
    // Set after start(), so the first ad has already loaded at normal speed and only the reload
    // after the close is slow enough to be still in flight at the checks below.
    network->setUnitLatency("unit-test-0/11", 30);
    m.ShowInterstitial();
    frames(1);
    ASSERT_TRUE(network->closeAdOnScreen());
    frames(2);
    ASSERT_EQ(count("QZ >> Admob:iad:Closed_H_Ecpm"), 1);
    EXPECT_EQ(Corvane_MediationHandler::iAdStatus.load(), AdLoadingStatus::NotLoaded);
    EXPECT_FALSE(m.IsInterstitialAdReady());
    m.LoadInterstitial();
    // The count includes the request made during start(), so one call here brings it to two.
    EXPECT_EQ(count("QZ >> Admob:iad:LoadRequest_H_Ecpm"), 2);
    EXPECT_EQ(Corvane_MediationHandler::iAdStatus.load(), AdLoadingStatus::Loading);
}

// Created in the same scene pass as the manager but before it: every facade call it makes then
// finds a manager whose creation has not run yet.
struct EarlyCaller : Component {
    // All start as true, so a false afterwards can only come from the manager's answer.
    bool interstitialReady = true, rewardedReady = true, riReady = true;
    void onCreated() override {
        M* m = world().findObjectOfType<M>();
        ASSERT_TRUE(m);
        interstitialReady = m->IsInterstitialAdReady();
        rewardedReady = m->IsRewardedAdReady();
        riReady = m->IsRewardedInterstitialAdReady();
        m->LoadInterstitial();
        m->LoadRewardedVideo();
        m->LoadRewardedInterstitial();
        m->ShowInterstitial();
        m->ShowRewardedVideo([] {});
        m->ShowRewardedInterstitialAd([] {});
        m->ShowSmallBanner(BannerPosition::Top);
        m->EventGiveReward();
    }
};

TEST_F(AdsManager, CallsBeforeTheManagerIsCreatedDoNothing) {
    EarlyCaller* caller = nullptr;
    world.registerScene({"Early", 5, [&](World& w) {
                             caller = &w.createObject("Caller")->addComponent<EarlyCaller>();
                             w.createObject("AdsManager")->addComponent<M>(settings);
                         }});
    world.loadScene(5);
    ASSERT_TRUE(caller);
    EXPECT_FALSE(caller->interstitialReady);
    EXPECT_FALSE(caller->rewardedReady);
    EXPECT_FALSE(caller->riReady);
    // The early calls must also leave no trace that stops the normal start-up from completing.
    frames(20);
    EXPECT_EQ(readAdsValue(world, "isAdmobInitialized"), "true");
}

TEST_F(AdsManager, LoadInterstitialStartsTheNetworkOnDemandOutsideTheFirstScene) {
    engine::ConsentBehaviour noAds;
    noAds.canRequestAds = false;
    // Must be in place before the scene loads, since start-up consults it. start() cannot be used
    // here because it expects an initialised network.
    network->setConsent(noAds);
    world.loadScene(0);
    frames(10);
    M& m = *world.findObjectOfType<M>();
    ASSERT_EQ(readAdsValue(&m, "isAdmobInitialized"), "false");
    m.LoadInterstitial();  // first scene: no
    EXPECT_EQ(readAdsValue(&m, "isAdmobInitCallPending"), "false");
    world.loadScene(1);
    frames(1);
    m.LoadInterstitial();
    // Read before the next frame, while the call is still pending. Consent has not changed since
    // the refused attempt; only the scene differs.
    EXPECT_EQ(readAdsValue(&m, "isAdmobInitCallPending"), "true");
    frames(3);
    EXPECT_EQ(readAdsValue(&m, "isAdmobInitialized"), "true");
}

TEST_F(AdsManager, AnalyticsOperationsNeedTheFirebaseFlag) {
    M& m = start();
    std::vector<std::string> events;
    // The recorder refers to the local events vector, so it must not be called once this test has
    // ended.
    Constant::setDesignEventRecorder([&](const std::string& n) { events.push_back(n); });
    m.DesignEvent("Custom.Event:One");
    m.MissionOrLevelFailEventLog("Classic", 7);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(count("event Is:: LevelFail_Classic_Level_7"), 0);

    Constant::firebaseInitialized = true;
    m.DesignEvent("Custom.Event:One");
    m.MissionOrLevelStartedEventLog("Classic", 7);
    m.MissionOrLevelFailEventLog("Classic", -3);
    m.MissionOrLevelCompletedEventLog("Endless", 12);
    // Dots and colons become underscores. The single entry also shows that the three level events
    // do not pass through this recorder; they are checked in the log instead.
    EXPECT_EQ(events, std::vector<std::string>{"Custom_Event_One"});
    EXPECT_EQ(count("event Is:: LevelStarted_Classic_Level_7"), 1);
    // A negative level is written as it is, without clamping.
    EXPECT_EQ(count("event Is:: LevelFail_Classic_Level_-3"), 1);
    EXPECT_EQ(count("event Is:: LevelComplete_Endless_Level_12"), 1);
    DesignEventLog::install();
}

TEST_F(AdsManager, WithoutAManagerTheGameSkipsItsAdCalls) {
    world.loadScene(1);
    frames(1);
    bool called = false;
    // The false result tells the caller that no manager was found, and the callback must then not
    // run at all.
    EXPECT_FALSE(callFacade(world, [&](Corvane_MediationHandler&) { called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(AdsManager, TheRewardButtonPaysThroughEventGiveReward) {
    M& m = start();
    m.ShowRewardedVideoBtnEvent();
    frames(1);
    ASSERT_TRUE(network->adOnScreen());
    // 302 frames are about 5.03 seconds, just past the five a rewarded ad runs; stopping earlier
    // would leave it unfinished and unpaid.
    frames(302);  // watched to the end
    EXPECT_EQ(count("Reward Successfully Given!"), 1);
}

}  // namespace
