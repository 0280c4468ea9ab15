// The app-open manager and the rewarded interstitial under thread delivery, driven as a restless
// player would: returns to the foreground, rewarded-interstitial offers, random fills, show
// failures and early closes. Run under ThreadSanitizer in CI; the checks are what must hold
// however the threads interleave.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads_inspection.h"
#include "ads/ads_manager.h"
#include "ads/app_open.h"
#include "platform/ad_network.h"
#include "platform/engine.h"
#include "thread_delivery_support.h"

using namespace engine;
using namespace thread_delivery;
using M = Corvane_Admob_AdsManager;

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

TEST(AdsStressAppOpen, AppOpenAndRewardedInterstitialStaySoundUnderThreadDelivery) {
    resetAdsSharedState();

    AdsManagerSettings settings;
    auto& id = settings.AndroidAdmob_ID;
    id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM = "stress-ri-0/1";
    id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_Medium_ECPM = "stress-ri-0/2";
    id.ADMOB_REWARDED_INTERSTITIAL_AD_ID_Low_ECPM = "stress-ri-0/3";
    settings.appOpenUnitIds = {"stress-ao-0/1", "stress-ao-0/2", "stress-ao-0/3"};
    const std::vector<std::string> units = {"stress-ri-0/1", "stress-ri-0/2", "stress-ri-0/3",
                                            "stress-ao-0/1", "stress-ao-0/2", "stress-ao-0/3"};

    World w;
    w.log().toNowhere();
    // Counted where they are written, on whichever thread that is.
    std::atomic<int> riClosedLines{0}, appOpenShows{0}, appOpenClosed{0}, appOpenLoaded{0};
    w.log().setObserver([&](const DebugLog::Line& l) {
        if (startsWith(l.text, "QZ >> Admob:riad:Closed_")) ++riClosedLines;
        if (startsWith(l.text, "QZ >> AppOpen:") && l.text.find("_Show") != std::string::npos)
            ++appOpenShows;
        if (l.text == "QZ >> AppOpen:Closed app open ad") ++appOpenClosed;
        if (startsWith(l.text, "QZ >> AppOpen:") && l.text.find("_Loaded") != std::string::npos)
            ++appOpenLoaded;
    });
    auto& n = AdNetwork::of(w);
    w.registerScene({"GamePlay", 1, [](World& world) { world.createObject("Level"); }});
    auto* manager = bootManagerWithThreadDelivery(w, settings);
    ASSERT_TRUE(manager);
    ASSERT_EQ(readAdsValue(manager, "isAdmobInitialized"), "true");
    LiveInvariantReader reader(manager);
    w.loadScene(1);
    w.frame(kFrame);

    int paid = 0;
    std::mt19937 rng(4711);
    for (int frame = 0; frame < 40000; ++frame) {
        if (rng() % 4 == 0) {
            const auto& u = units[rng() % units.size()];
            randomiseUnit(n, u, rng, 6, true);
        }
        callFacade(w, [&](Corvane_MediationHandler& f) {
            switch (rng() % 10) {
                case 0:
                    f.LoadRewardedInterstitial();
                    break;
                case 1:
                    if (f.IsRewardedInterstitialAdReady())
                        f.ShowRewardedInterstitialAd([&paid] { ++paid; });
                    break;
                default:
                    break;
            }
        });
        // The player leaves and comes back now and then, while no ad holds the game.
        if (!n.adOnScreen() && !w.applicationPaused() && rng() % 30 == 0) {
            w.setApplicationPaused(true);
            w.setApplicationPaused(false);
        }
        if (auto shown = n.adOnScreen())
            if (rng() % 100 == 0) n.closeAdOnScreen();
        w.frame(kFrame);
    }
    framesUntil(w, [&] { return n.idle() && w.dispatcher().pendingCount() == 0; });
    w.frame(kFrame);

    // How much happened depends on how the threads ran; the floors only show that it did.
    reader.stop();
    EXPECT_GT(reader.samples(), 10u);
    for (const auto& v : reader.violations()) ADD_FAILURE() << "read while the threads ran: " << v;

    const auto c = n.counters();
    EXPECT_GT(c.loads, 200u);
    EXPECT_GT(c.shows, 50u);
    EXPECT_GT(c.showFailures, 5u);
    EXPECT_GT(appOpenShows.load(), 20);
    EXPECT_GT(appOpenLoaded.load(), 20);
    // Most rewarded interstitials are closed early (one frame in a hundred), so only a few run
    // their full five seconds and pay: a floor above one failed now and then on a loaded machine.
    EXPECT_GT(paid, 0);
    // Every dismissal that counted paid the game exactly once, and no other one did.
    EXPECT_EQ(paid, riClosedLines.load());
    // An app-open ad is dismissed at most once per show.
    EXPECT_LE(appOpenClosed.load(), appOpenShows.load());
    auto& appOpen = Corvane_AppOpen_AdManager::Instance();
    EXPECT_EQ(appOpen.High_Ecpm + appOpen.Medium_Ecpm + appOpen.Low_Ecpm, 1);
    EXPECT_FALSE(appOpen.isShowingAd.load());
    EXPECT_EQ(M::RewardInterstitial_High_ECPM + M::RewardInterstitial_Medium_Ecpm +
                  M::RewardInterstitial_Low_Ecpm,
              1);
    EXPECT_FALSE(n.adOnScreen());
    EXPECT_FALSE(w.applicationPaused());

    w.log().setObserver(nullptr);
    resetAdsSharedState();
}

}  // namespace
