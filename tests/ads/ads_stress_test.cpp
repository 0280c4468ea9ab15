// Thousands of loads, shows, failures and closes with answers delivered from the network's
// worker threads after random latencies. Run under ThreadSanitizer in CI; here the checks are
// what must hold however the threads interleave: nothing is lost, nothing arrives twice, and the
// ladders end in a sound state.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "ads/ads_inspection.h"
#include "ads/ads_manager.h"
#include "platform/ad_network.h"
#include "platform/engine.h"
#include "thread_delivery_support.h"

using namespace engine;
using namespace thread_delivery;

namespace {

TEST(AdsStress, TheNetworkLosesAndRepeatsNothingUnderConcurrentCallers) {
    World w;
    w.log().toNowhere();
    auto& n = AdNetwork::of(w);
    n.setDelivery(AdNetwork::Delivery::Thread);
    constexpr int kCallers = 4;
    constexpr int kLoadsEach = 800;
    const std::vector<std::string> units = {"stress-pub-1/1", "stress-pub-1/2", "stress-pub-1/3",
                                            "", "stress-pub-1/5"};
    std::atomic<int> completions{0}, duplicates{0}, events{0};
    std::atomic<bool> stop{false};

    // Answers change under the callers' feet; the first unit keeps its defaults, so that some ads
    // always arrive however the threads are scheduled (the changer may not run for the callers'
    // whole stretch, leaving every other unit without fill).
    std::thread changer([&] {
        std::mt19937 rng(7);
        while (!stop.load()) {
            const auto& u = units[1 + rng() % (units.size() - 1)];
            n.setFill(u, static_cast<UnitBehaviour::Fill>(rng() % 3), "random");
            n.setShow(u, rng() % 4 != 0, "random show failure");
            n.setUnitLatency(u, static_cast<int>(rng() % 5));
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t)
        callers.emplace_back([&, t] {
            std::mt19937 rng(100 + t);
            for (int i = 0; i < kLoadsEach; ++i) {
                auto seen = std::make_shared<std::atomic<int>>(0);
                const auto format = static_cast<AdFormat>(rng() % 4);
                n.load(format, units[rng() % units.size()], {},
                       [&, seen, pick = rng()](std::shared_ptr<FullScreenAd> ad, const AdError*) {
                           if (seen->fetch_add(1) != 0) duplicates.fetch_add(1);
                           completions.fetch_add(1);
                           if (!ad) return;
                           ad->setOnOpened([&] { events.fetch_add(1); });
                           ad->setOnClosed([&] { events.fetch_add(1); });
                           ad->setOnFailedToShow([&](const AdError&) { events.fetch_add(1); });
                           if (pick % 3 == 0) ad->show([&](const Reward&) { events.fetch_add(1); });
                           if (pick % 7 == 0) ad->destroy();
                       });
                if (i % 50 == 0) {
                    auto b = n.createBanner(units[rng() % units.size()], AdSize::banner(),
                                            AdPosition::Bottom);
                    b->setOnLoaded([&] { events.fetch_add(1); });
                    b->load({});
                    if (rng() % 2) b->hide();
                    if (rng() % 2) b->destroy();
                }
                if (i % 97 == 0) n.closeAdOnScreen();
                (void)n.adOnScreen();
                (void)n.banners();
            }
        });
    // The main thread keeps the frames coming until every caller is done and all is delivered.
    std::atomic<int> callersDone{0};
    std::thread joiner([&] {
        for (auto& c : callers) c.join();
        callersDone.store(1);
    });
    framesUntil(w, [&] { return callersDone.load() == 1; });
    joiner.join();
    stop.store(true);
    changer.join();
    framesUntil(w, [&] { return n.idle(); });

    EXPECT_TRUE(n.idle());
    EXPECT_EQ(completions.load(), kCallers * kLoadsEach);
    EXPECT_EQ(duplicates.load(), 0);
    EXPECT_EQ(n.counters().loads, static_cast<std::uint64_t>(kCallers * kLoadsEach));
    const auto c = n.counters();
    EXPECT_GT(events.load(), 0) << "fills " << c.fills << ", shows " << c.shows
                                << ", show failures " << c.showFailures << ", closes " << c.closes
                                << ", banner loads " << c.bannerLoads << ", callbacks "
                                << c.callbacks;
    EXPECT_FALSE(n.adOnScreen());
    EXPECT_FALSE(w.applicationPaused());
}

// The manager in a world whose network answers from its threads, driven as a restless player
// would: loads and shows every few frames, random fills, show failures and early closes.
TEST(AdsStress, TheWaterfallsStaySoundUnderThreadDelivery) {
    resetAdsSharedState();

    AdsManagerSettings settings;
    settings.enableTestAds = true;
    auto& id = settings.TestAdmob_ID;
    id.ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM = "stress-test-0/11";
    id.ADMOB_INTERTITIAL_AD_ID_MEDIUM_ECPM = "stress-test-0/12";
    id.ADMOB_INTERTITIAL_AD_ID_LOW_ECPM = "stress-test-0/13";
    id.ADMOB_REWARDED_AD_ID_High_ECPM = "stress-test-0/21";
    id.ADMOB_REWARDED_AD_ID_Medium_ECPM = "stress-test-0/22";
    id.ADMOB_REWARDED_AD_ID_Low_ECPM = "stress-test-0/23";
    const std::vector<std::string> units = {"stress-test-0/11", "stress-test-0/12",
                                            "stress-test-0/13", "stress-test-0/21",
                                            "stress-test-0/22", "stress-test-0/23"};

    World w;
    w.log().toNowhere();
    auto& n = AdNetwork::of(w);
    auto* manager = bootManagerWithThreadDelivery(w, settings);
    ASSERT_TRUE(manager);
    ASSERT_EQ(readAdsValue(manager, "isAdmobInitialized"), "true");
    LiveInvariantReader reader(manager);

    int paid = 0;
    std::mt19937 rng(2024);
    for (int frame = 0; frame < 40000; ++frame) {
        if (rng() % 4 == 0) {
            const auto& u = units[rng() % units.size()];
            randomiseUnit(n, u, rng, 7, true);
        }
        callFacade(w, [&](Corvane_MediationHandler& f) {
            switch (rng() % 8) {
                case 0:
                    f.LoadInterstitial();
                    break;
                case 1:
                    f.LoadRewardedVideo();
                    break;
                case 2:
                    if (f.IsInterstitialAdReady()) f.ShowInterstitial();
                    break;
                case 3:
                    f.ShowRewardedVideo([&paid] { ++paid; });
                    break;
                default:
                    break;
            }
        });
        // Impatient players close many interstitials early, and now and then a video.
        if (auto shown = n.adOnScreen())
            if (rng() % (shown->format == AdFormat::Interstitial ? 40 : 600) == 0)
                n.closeAdOnScreen();
        w.frame(kFrame);
    }
    // Let everything under way arrive, and the posted work run.
    framesUntil(w, [&] { return n.idle() && w.dispatcher().pendingCount() == 0; });
    w.frame(kFrame);

    reader.stop();
    EXPECT_GT(reader.samples(), 10u);
    for (const auto& v : reader.violations()) ADD_FAILURE() << "read while the threads ran: " << v;

    const auto c = n.counters();
    EXPECT_GT(c.loads, 1000u);
    EXPECT_GT(c.shows, 100u);
    EXPECT_GT(c.showFailures, 10u);
    EXPECT_GT(c.closes, 10u);
    EXPECT_GT(c.rewards, 10u);
    // Every earned reward reached the game exactly once.
    EXPECT_EQ(static_cast<std::uint64_t>(paid), c.rewards);
    // No completion was lost: nothing is left waiting for a load.
    EXPECT_NE(Corvane_MediationHandler::iAdStatus.load(), AdLoadingStatus::Loading);
    EXPECT_NE(Corvane_MediationHandler::rAdStatus.load(), AdLoadingStatus::Loading);
    using M = Corvane_Admob_AdsManager;
    EXPECT_EQ(M::Interstitial_High + M::Interstitial_Medium + M::Interstitial_Low, 1);
    EXPECT_EQ(M::RewardVideo_High_ECPM + M::RewardVideo_Medium_Ecpm + M::RewardVideo_Low_Ecpm, 1);
    EXPECT_FALSE(Constant::isAdPlaying.load());
    EXPECT_FALSE(w.applicationPaused());

    resetAdsSharedState();
}

// Load requests racing each other (the start-up loads run on an SDK thread while the game asks on
// the main thread): however they interleave, a format issues one load while one is under way.
TEST(AdsStress, LoadRequestsRacingEachOtherIssueOneLoad) {
    struct Case {
        const char* action;
        const char* line;
        std::atomic<AdLoadingStatus>& status;
    };
    using H = Corvane_MediationHandler;
    const Case cases[] = {
        {"LoadInterstitial", "QZ >> Admob:iad:LoadRequest_H_Ecpm", H::iAdStatus},
        {"LoadRewardedVideo", "QZ >> Admob:rad:LoadRequest_H_Ecpm", H::rAdStatus},
        {"LoadRewardedInterstitial", "QZ >> Admob:riad:LoadRequest_H_Ecpm", H::riAdStatus},
    };
    resetAdsSharedState();
    AdsManagerSettings settings;
    settings.enableTestAds = true;
    auto& id = settings.TestAdmob_ID;
    id.ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM = "race-test-0/11";
    id.ADMOB_REWARDED_AD_ID_High_ECPM = "race-test-0/21";
    id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM = "race-test-0/31";

    World w;
    w.log().toNowhere();
    std::atomic<const char*> watched{nullptr};
    std::atomic<int> requests{0};
    w.log().setObserver([&](const DebugLog::Line& l) {
        if (const char* line = watched.load(); line && l.text == line) ++requests;
    });
    auto& n = AdNetwork::of(w);
    // No answer comes while the callers race: every load stays under way.
    for (const char* unit : {"race-test-0/11", "race-test-0/21", "race-test-0/31"})
        n.setUnitLatency(unit, 1000000);
    auto* manager = bootManager(w, settings, AdNetwork::Delivery::Inline);
    ASSERT_TRUE(manager);

    constexpr int kCallers = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const AdsAction* action = findAdsAction(c.action);
        ASSERT_TRUE(action);
        watched = c.line;
        for (int round = 0; round < 100; ++round) {
            c.status = AdLoadingStatus::NotLoaded;
            requests = 0;
            std::atomic<int> waiting{0};
            std::atomic<bool> go{false};
            std::vector<std::thread> callers;
            for (int t = 0; t < kCallers; ++t)
                callers.emplace_back([&] {
                    ++waiting;
                    while (!go) std::this_thread::yield();
                    action->run(*manager, {});
                });
            while (waiting < kCallers) std::this_thread::yield();
            go = true;
            for (auto& t : callers) t.join();
            ASSERT_EQ(requests.load(), 1) << "round " << round;
            ASSERT_EQ(c.status.load(), AdLoadingStatus::Loading) << "round " << round;
        }
    }
    w.log().setObserver(nullptr);
    resetAdsSharedState();
}

}  // namespace
