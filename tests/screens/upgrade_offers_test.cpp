/*
 * Presses the upgrade, retry and advert buttons of a CanvasManager inside a small world and checks
 * what the player would notice: coins, prices, labels, button backgrounds and the runner's
 * thresholds. The in-memory store is the state shared by test and scene, so a test fills it first,
 * then calls start(), which loads the scene and runs one frame. Presses act at once on the store,
 * while price labels and backgrounds are checked after a further frame. Advert tests set the ready
 * flags after start(), press a button, and then call earnReward() to deliver the reward.
 */
#include <gtest/gtest.h>

#include <string>

#include "economy_fake_ads.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/game_manager.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"

namespace {

// Length of one simulated frame in seconds; wait() turns a time into a number of these.
constexpr double kStep = 1.0 / 60.0;
// Thresholds the runner uses when none are stored. Entry i belongs to the store key "shoe"
// followed by i + 1, so the first is "shoe1" and the last "shoe14".
const std::int32_t kDefaultShoes[] = {200,  400,  600,  800,  1000, 1200, 1500,
                                      1700, 1800, 2000, 2200, 2500, 3000, 3500};

// A bare game-play scene: progress keeper, runner, screen with the upgrade labels and backgrounds,
// and (surviving loads, like the real ads manager) a stand-in ads facade.
class UpgradeFixture : public ::testing::Test {
protected:
    // Runs before each test, and the tests that loop over cases call it again to give every row an
    // empty store and a new world. It must therefore replace all fixture state, or one row's
    // purchases would leak into the next.
    void SetUp() override {
        store = std::make_shared<engine::MemorySettingsStore>();
        // Past the first launch, so that the values a test stores are not reset.
        store->setInt("firsttime_genaral", 0);
        store->setInt("skin0", 1);
        store->setInt("count", 1);
        auto log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        engine::Services services;
        services.store = store;
        services.log = log;
        world = std::make_unique<engine::World>(services);
        // The lambda runs at each load of scene 0, not here. A reload thus builds new objects and
        // wires a new screen, which is what the retry and level skip tests depend on.
        world->registerScene({"GamePlay", 0, [this](engine::World& w) {
                                  w.createObject("GameManager")->addComponent<GameManager>();
                                  w.createObject("runner")->addComponent<PlayerShoes>();
                                  // The ads object outlives a load, so a reload must not create a
                                  // second one. Keeping the first also keeps its ready flags and a
                                  // reward still to be earned.
                                  if (!w.findObjectOfType<EconomyFakeAds>()) {
                                      auto ads = w.createObject("ads");
                                      ads->addComponent<EconomyFakeAds>();
                                      ads->dontDestroyOnLoad();
                                  }
                                  auto screen = w.createObject("CanvasManager");
                                  auto& c = screen->addComponent<CanvasManager>();
                                  // The object name given here is also the key by which text()
                                  // later finds the label.
                                  const auto label = [&](const char* name) {
                                      return w.createObject(name, screen.get())
                                          ->addComponent<engine::UiText>()
                                          .handle<engine::UiText>();
                                  };
                                  c.txt_mmoney = label("txt_mmoney");
                                  c.valueText = label("valueText");
                                  c.resellText = label("resellText");
                                  c.valuePriceText = label("valuePriceText");
                                  c.resellPriceText = label("resellPriceText");
                                  c.valueImage = w.createObject("valueImage", screen.get())
                                                     ->addComponent<engine::Image>()
                                                     .handle<engine::Image>();
                                  c.resellImage = w.createObject("resellImage", screen.get())
                                                      ->addComponent<engine::Image>()
                                                      .handle<engine::Image>();
                                  // Order matters: the first sprite is expected while the upgrade
                                  // is affordable, the second when it is not.
                                  c.imageSprite = {"button_green", "button_grey"};
                                  c.loading = w.createObject("loading", screen.get());
                                  // Starts hidden, so a visible "loading" means a skip is under
                                  // way, and hidden again means the scene was rebuilt.
                                  c.loading->setActive(false);
                              }});
    }
    // The load only builds the scene; the frame runs the pending starts. Values a test wants the
    // scene to begin with must be stored before this call.
    void start() {
        world->loadScene(0);
        world->frame(kStep);
    }
    // Adding 0.5 rounds to the nearest whole frame, so a quotient just below an integer does not
    // lose one: 3.4 seconds is 204 frames and 0.2 seconds is 12.
    void wait(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) world->frame(kStep);
    }
    // Looks the instance up on each call, so after a reload it gives the new screen. Do not keep
    // the reference across a reload, and do not call it before start().
    CanvasManager& screen() { return *CanvasManager::instance.get(); }
    PlayerShoes& runner() { return *PlayerShoes::Instance.get(); }
    EconomyFakeAds& ads() { return *world->findObjectOfType<EconomyFakeAds>(); }
    std::string text(const char* name) {
        return world->findByName(name)->getComponent<engine::UiText>()->text;
    }
    std::string sprite(const char* name) {
        return world->findByName(name)->getComponent<engine::Image>()->sprite;
    }
    // A missing key gives -1, which keeps "never stored" apart from a balance of 0.
    std::int32_t coins() { return store->getInt("coin", -1); }

    // Shared with the world, so a test can prepare values before the load and read results
    // afterwards.
    std::shared_ptr<engine::MemorySettingsStore> store;
    std::unique_ptr<engine::World> world;
};

TEST_F(UpgradeFixture, ValueWithExactlyTheFirstPriceRaisesAllThresholdsButTheLast) {
    store->setInt("coin", 25);
    start();
    EXPECT_EQ(text("valueText"), "+1");
    EXPECT_EQ(text("valuePriceText"), "25");
    EXPECT_EQ(sprite("valueImage"), "button_green");

    // A balance equal to the price is enough: 25 - 25 leaves 0, the level goes from 1 to 2 and the
    // price from 25 to 50. The coin and level labels change without waiting for a frame.
    screen().BtnValue();
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(text("txt_mmoney"), "0");
    EXPECT_EQ(text("valueText"), "+2");
    EXPECT_EQ(store->getInt("value", 0), 2);
    EXPECT_EQ(store->getInt("valuePrice", 0), 50);
    // Each threshold but the last goes up by 200, in the runner and in the store alike: 200
    // becomes 400, 3000 becomes 3200, and 3500 stays.
    for (int i = 0; i < 14; ++i) {
        const std::int32_t want = i < 13 ? kDefaultShoes[i] + 200 : kDefaultShoes[i];
        EXPECT_EQ(runner().shoesPrice[static_cast<std::size_t>(i)], want) << i;
        EXPECT_EQ(store->getInt("shoe" + std::to_string(i + 1), 0), want) << i;
    }
    // The price label and background need a frame to catch up; 0 coins against a price of 50 then
    // gives "GET".
    world->frame(kStep);
    EXPECT_EQ(text("valuePriceText"), "GET");
    EXPECT_EQ(sprite("valueImage"), "button_grey");
}

TEST_F(UpgradeFixture, APressOnTheFirstFrameBuildsOnTheStoredState) {
    store->setInt("coin", 1000);
    store->setInt("valuePrice", 100);
    store->setInt("value", 3);
    store->setInt("shoe1", 600);
    store->setFloat("increase1", 36);
    // The scene is built and its starts are pending; presses, like every input, arrive as posted
    // work of the first frame, which runs after the starts.
    world->loadScene(0);
    world->dispatcher().post([this] {
        screen().BtnValue();
        screen().BtnResell();
    });
    world->frame(kStep);
    EXPECT_EQ(coins(), 1000 - 100 - 25);
    EXPECT_EQ(store->getInt("valuePrice", 0), 200);
    EXPECT_EQ(store->getInt("value", 0), 4);
    EXPECT_EQ(store->getInt("shoe1", 0), 800);
    // Only "shoe1" was stored, so the second threshold starts from its default: 400 + 200 = 600.
    EXPECT_EQ(store->getInt("shoe2", 0), 600);
    EXPECT_EQ(store->getInt("shoe14", 0), 3500);
    // The factor is raised from 1.1 to 1.2 before it is applied, so the stored 36 becomes 43.2 and
    // not 39.6.
    EXPECT_FLOAT_EQ(store->getFloat("increase1", 0), 36 * 1.2f);
    EXPECT_EQ(runner().shoesPrice[0], 800);
    EXPECT_EQ(text("valueText"), "+4");
}

TEST_F(UpgradeFixture, PricesDoubleForEachUpgradeOnItsOwn) {
    store->setInt("coin", 100000);
    start();
    std::int32_t spent = 0;
    for (std::int32_t price : {25, 50, 100, 200, 400}) {
        // The label still shows the previous price until a frame has run.
        world->frame(kStep);
        EXPECT_EQ(text("valuePriceText"), std::to_string(price));
        screen().BtnValue();
        spent += price;
        EXPECT_EQ(coins(), 100000 - spent);
    }
    // Five purchases cost 25 + 50 + 100 + 200 + 400 = 775, take the level from 1 to 6 and leave
    // the price at 800. The resell price has not moved from 25.
    EXPECT_EQ(store->getInt("valuePrice", 0), 800);
    EXPECT_EQ(store->getInt("value", 0), 6);
    world->frame(kStep);
    EXPECT_EQ(text("resellPriceText"), "25");
    screen().BtnResell();
    EXPECT_EQ(store->getInt("resellPrice", 0), 50);
    EXPECT_EQ(coins(), 100000 - spent - 25);
}

TEST_F(UpgradeFixture, TooFewCoinsShowsGetOnTheSecondBackgroundAndBuysNothing) {
    // One coin short of the first price of both upgrades.
    store->setInt("coin", 24);
    start();
    EXPECT_EQ(text("valuePriceText"), "GET");
    EXPECT_EQ(text("resellPriceText"), "GET");
    EXPECT_EQ(sprite("valueImage"), "button_grey");
    EXPECT_EQ(sprite("resellImage"), "button_grey");
    // Comparing the whole store catches a write to any key, not just to the coins and prices.
    const auto before = store->all();
    screen().BtnValue();
    screen().BtnResell();
    EXPECT_EQ(store->all(), before);
    EXPECT_TRUE(ads().calls.empty());  // no ad was ready: nothing visible happens
}

TEST_F(UpgradeFixture, PricesStopAtTheLargestValueAndCoinsNeverWrap) {
    // From the stored state to the next purchase of "value": what is paid, the new price and the
    // balance left. A stored price below 1 wrapped in an older build and reads as the largest.
    constexpr std::int32_t kMax = 2147483647;
    struct Case {
        std::int32_t storedCoins, storedPrice;
        bool bought;
        std::int32_t coinsAfter, priceAfter;
        const char* label;  // the price label on the frame after
    };
    // 1073741823 doubles to 2147483646, which still fits. 1677721600 would double to 3355443200,
    // so the price stops at the largest value. That same double wrapped to 32 bits is -939524096,
    // which must cost the largest value too and not hand out coins. A balance of -5 counts as 0.
    const Case cases[] = {
        {kMax, 1677721600, true, kMax - 1677721600, kMax, "GET"},
        {kMax, 1073741823, true, kMax - 1073741823, 2147483646, "GET"},
        {kMax, kMax, true, 0, kMax, "GET"},
        {kMax, -939524096, true, 0, kMax, "GET"},
        {100, -939524096, false, 100, kMax, "GET"},
        {100, 0, false, 100, kMax, "GET"},
        {-5, 25, false, 0, 25, "GET"},
        {50, 25, true, 25, 50, "GET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.storedCoins << " coins, price " << c.storedPrice);
        SetUp();
        store->setInt("coin", c.storedCoins);
        store->setInt("valuePrice", c.storedPrice);
        start();
        screen().BtnValue();
        world->frame(kStep);
        EXPECT_EQ(store->getInt("value", 1), c.bought ? 2 : 1);
        // Read through GameManager because the row with -5 coins buys nothing yet must report 0.
        // The raw store is compared only for rows that buy.
        EXPECT_EQ(GameManager::instance->Getcoin(), c.coinsAfter);
        EXPECT_EQ(screen().valuePrice, c.priceAfter);
        if (c.bought) {
            EXPECT_EQ(store->getInt("coin", -1), c.coinsAfter)
                << "the purchase wrapped the balance";
            EXPECT_EQ(store->getInt("valuePrice", 0), c.priceAfter);
        }
        EXPECT_EQ(text("valuePriceText"), c.label);
    }
}

TEST_F(UpgradeFixture, ResellCompoundsOnTheGateRanges) {
    // Exactly two purchases: 25 + 50.
    store->setInt("coin", 75);
    start();
    EXPECT_EQ(text("resellText"), "x1.1");
    screen().BtnResell();
    EXPECT_EQ(text("resellText"), "x1.2");
    screen().BtnResell();
    EXPECT_EQ(text("resellText"), "x1.3");
    EXPECT_EQ(coins(), 0);
    EXPECT_NEAR(store->getFloat("resell", 0), 1.3f, 1e-5);
    // Each purchase multiplies the already scaled bounds by the new factor: 30 x 1.2 x 1.3 = 46.8,
    // and likewise 120 gives 187.2, 20 gives 31.2 and 100 gives 156.
    EXPECT_NEAR(store->getFloat("increase1", 0), 46.8f, 1e-3);
    EXPECT_NEAR(store->getFloat("increase2", 0), 187.2f, 1e-3);
    EXPECT_NEAR(store->getFloat("decrease1", 0), 31.2f, 1e-3);
    EXPECT_NEAR(store->getFloat("decrease2", 0), 156.0f, 1e-3);
    EXPECT_EQ(runner().increase1, store->getFloat("increase1", 0));
}

TEST_F(UpgradeFixture, CoinOfferRaisesTheBalanceToTwoHundredButNeverLowersIt) {
    struct Case {
        std::int32_t balance;
        bool video, interstitial;
        const char* shown;
        std::int32_t after;
    };
    // The second row has both kinds of advert ready and expects the rewarded one; the interstitial
    // is the fallback when no video is ready.
    const Case cases[] = {
        {350, true, false, "rewarded", 350},  // a balance above 200 is kept
        {150, true, true, "rewarded", 200},
        {0, false, true, "rewarded_interstitial", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        SetUp();
        store->setInt("coin", c.balance);
        // Above every balance in the table, so the press leads to the offer and not to a purchase.
        store->setInt("resellPrice", 400);
        start();
        ads().rewardedReady = c.video;
        ads().rewardedInterstitialReady = c.interstitial;
        screen().BtnResell();
        // Must stop the test on failure, since the next line indexes the first call.
        ASSERT_EQ(ads().calls.size(), 1u);
        EXPECT_EQ(ads().calls[0].what, c.shown);
        EXPECT_EQ(coins(), c.balance);  // nothing before the reward is earned
        ads().earnReward();
        EXPECT_EQ(coins(), c.after);
        EXPECT_EQ(store->getInt("resellPrice", 0), 400);
    }
}

TEST_F(UpgradeFixture, SkipOfferAdvancesTheLevelAfterThreeAndAHalfSeconds) {
    store->setInt("level_general", 4);
    start();
    ads().rewardedReady = true;
    screen().RewardedAd();
    ads().earnReward();
    EXPECT_TRUE(world->findByName("loading")->activeSelf());
    // The delay of 3.5 seconds is 210 frames. This stops at frame 204, and the later wait goes on
    // to frame 216, so the level change is pinned between the two.
    wait(3.4);
    EXPECT_EQ(store->getInt("level_general", 0), 4);
    wait(0.2);
    EXPECT_EQ(store->getInt("level_general", 0), 5);
    EXPECT_FALSE(world->findByName("loading")->activeSelf());  // the scene was rebuilt
}

TEST_F(UpgradeFixture, ARewardArrivingAfterTheScreenWasReplacedDoesNothing) {
    store->setInt("coin", 10);
    start();
    ads().rewardedReady = true;
    screen().RewardedAd();
    screen().btn_retry();
    // Leaves time for the reload, so the reward asked for by the old screen arrives when that
    // screen is gone.
    wait(5);
    ads().earnReward();
    // Longer than the 3.5 second delay, so a skip wrongly begun by the late reward would show in
    // the level.
    wait(4);
    EXPECT_EQ(store->getInt("level_general", 0), 0);
    // With 10 coins against a price of 25 this is an offer, and its reward must still work after
    // the stale one.
    screen().BtnValue();  // the new screen's coin offer
    ads().earnReward();
    EXPECT_EQ(coins(), 200);
}

TEST(ResellLabel, ShortDecimalForms) {
    float drift = 1.1f;
    // Ten additions of 0.1f gather rounding error, so the value is only near 2.1. The label must
    // hide that, drop trailing zeros ("2") and still keep two real decimals ("10.25").
    for (int i = 0; i < 10; ++i) drift += 0.1f;
    const std::pair<float, const char*> cases[] = {
        {1.1f, "1.1"}, {1.2f, "1.2"}, {2.0f, "2"}, {drift, "2.1"}, {10.25f, "10.25"}};
    for (auto [factor, want] : cases) EXPECT_EQ(CanvasManager::resellLabel(factor), want);
}

}  // namespace
