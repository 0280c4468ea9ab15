/*
 * Drives the game-play screen through its win, lose, next, retry and reward paths and checks
 * panels, labels, stored values and timing. The fixture keeps the settings store outside the
 * world, so a test can write a level or balance behind the screen's back and read the result after
 * a reload. The scene builder runs again at each load and creates a new screen, while the fake ads
 * object stays alive across loads. Delays are checked by stepping frames to just before and just
 * after the expected moment.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "economy_fake_ads.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/game_manager.h"
#include "screens/canvas_manager.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// A bare game-play scene: the progress keeper and the screen with its panels and labels. The
// scene is registered, so next and retry really reload it.
class CanvasFixture : public ::testing::Test {
protected:
    enum class Ads { None, InterstitialReady, RewardedInterstitialReady, Throwing };

    void SetUp() override {
        store = std::make_shared<engine::MemorySettingsStore>();
        auto log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        engine::Services services;
        services.store = store;
        services.log = log;
        world = std::make_unique<engine::World>(services);
        // The builder reads the fixture's ad mode when the scene is loaded, so a test sets the
        // mode before it calls load().
        world->registerScene({"GamePlay", 1, [this](engine::World& w) { build(w); }});
    }

    void build(engine::World& w) {
        w.createObject("GameManager")->addComponent<GameManager>();
        // The ads object survives scene loads, so a reload finds it here and does not add a second
        // one. Its recorded calls and the pending reward stay as they were.
        if (ads != Ads::None && !w.findObjectOfType<EconomyFakeAds>()) {
            auto object = w.createObject("ads");
            auto& fake = object->addComponent<EconomyFakeAds>();
            // The throwing mode also reports an interstitial as ready, so the screen gets as far
            // as the show call, which is where the fake throws.
            fake.interstitialReady = ads == Ads::InterstitialReady || ads == Ads::Throwing;
            fake.rewardedInterstitialReady = ads == Ads::RewardedInterstitialReady;
            fake.throwOnShow = ads == Ads::Throwing;
            object->dontDestroyOnLoad();
        }
        auto canvas = w.createObject("Canvas");
        auto& c = canvas->addComponent<CanvasManager>();
        const auto panel = [&](const char* name, bool active) {
            auto o = w.createObject(name, canvas.get());
            o->setActive(active);
            return o;
        };
        const auto label = [&](const char* name) {
            return w.createObject(name, canvas.get())
                ->addComponent<engine::UiText>()
                .handle<engine::UiText>();
        };
        c.winpanel = panel("winpanel", false);
        c.losepanel = panel("losepanel", false);
        c.loading = panel("loading", false);
        c.ingame = panel("ingame", true);
        c.select_weapons = panel("select_weapons", false);
        c.swipe = panel("swipe", true);
        c.level_nbr_txt = label("level_nbr_txt");
        c.level_nbr_win_panel = label("level_nbr_win_panel");
        c.txt_mmoney = label("txt_mmoney");
        c.counter = w.createObject("counter", canvas.get())
                        ->addComponent<engine::RichText>()
                        .handle<engine::RichText>();
        // The name set by the build function is how the animation test recognises the created copy
        // under the in-game display.
        c.money_anim.name = "money_anim";
        c.money_anim.build = [](engine::SceneObject& root) { root.setName("money_anim"); };
    }

    // Load the scene and run its first frame (starts).
    CanvasManager& load() {
        world->loadScene(1);
        frame();
        return screen();
    }
    // Looks the screen up afresh on each call, so after a reload it gives the new one. A reference
    // kept from before the reload would point at a destroyed screen.
    CanvasManager& screen() { return *CanvasManager::instance; }
    void frame() { world->frame(kStep); }
    void runFor(double seconds) {
        // The end is compared with a small margin because summed steps of 1/60 s carry rounding
        // errors, which could otherwise cost one extra frame.
        const double end = world->time().time() + seconds;
        while (world->time().time() < end - 1e-9) frame();
    }
    bool active(const char* name) { return world->findByName(name)->activeSelf(); }
    std::int32_t coins() { return store->getInt("coin", 0); }
    std::int32_t level() { return store->getInt("level_general", 0); }
    EconomyFakeAds* fakeAds() { return world->findObjectOfType<EconomyFakeAds>(); }

    Ads ads = Ads::None;
    std::shared_ptr<engine::MemorySettingsStore> store;
    std::unique_ptr<engine::World> world;
};

TEST_F(CanvasFixture, LabelsAtStartShowLevelFromOneAndTheBalance) {
    struct Case {
        std::int32_t storedLevel, storedCoins;
        bool fresh;
        const char* level;
        const char* coins;
    };
    // The label shows the stored level plus one, so 4 reads as 5 and the largest 32-bit value
    // wraps round to -2147483648. A negative balance is shown as 0.
    for (const Case& c :
         {Case{0, 0, true, "LEVEL 1", "0"}, Case{4, 77, false, "LEVEL 5", "77"},
          Case{std::numeric_limits<std::int32_t>::max(), -3, false, "LEVEL -2147483648", "0"}}) {
        // Called again for each case to get an empty store and a new world, so that nothing stored
        // by the previous case remains.
        SetUp();
        if (!c.fresh) {
            // A 0 under this key marks the first launch as past, which keeps the values stored
            // next from being reset. The fresh case leaves the store empty instead.
            store->setInt("firsttime_genaral", 0);
            store->setInt("level_general", c.storedLevel);
            store->setInt("coin", c.storedCoins);
        }
        CanvasManager& s = load();
        EXPECT_EQ(s.level_nbr_txt->text, c.level);
        EXPECT_EQ(s.level_nbr_win_panel->text, c.level);
        EXPECT_EQ(s.txt_mmoney->text, c.coins);
    }
}

TEST_F(CanvasFixture, CounterShowsTheValueFollowedByDollar) {
    CanvasManager& s = load();
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // The counter does not clamp as the balance label does: -7 stays -7, and the smallest 32-bit
    // value is printed in full.
    for (const Case& c : {Case{0, "0$"}, Case{10, "10$"}, Case{-7, "-7$"}, Case{3500, "3500$"},
                          Case{std::numeric_limits<std::int32_t>::min(), "-2147483648$"}}) {
        s.counter_ui(c.value);
        EXPECT_EQ(s.counter->text, c.text);
    }
}

TEST_F(CanvasFixture, WinShowsThePanelAfterOneSecondAndPaysWithIt) {
    CanvasManager& s = load();
    store->setInt("coin", 40);
    s.Show_win();
    const double begun = world->time().time();
    // The balance is checked in each frame in which the panel is still hidden, so an early payment
    // is caught. The time limit stops the loop if the panel never appears.
    while (!active("winpanel")) {
        ASSERT_LT(world->time().time() - begun, 1.0 + 2 * kStep);
        EXPECT_EQ(coins(), 40) << "paid before the panel was shown";
        frame();
    }
    EXPECT_GE(world->time().time() - begun, 1.0 - 1e-6);
    EXPECT_FALSE(active("ingame"));
    // The win adds 60 to 129 coins to the 40 already stored, so the new balance lies between 100
    // and 169.
    EXPECT_GE(coins(), 40 + 60);
    EXPECT_LE(coins(), 40 + 129);
    EXPECT_EQ(s.txt_mmoney->text, std::to_string(coins()));
}

TEST_F(CanvasFixture, RewardIsDrawnFrom60To129) {
    CanvasManager& s = load();
    std::int32_t lowest = 1000, highest = 0;
    // There are 70 possible rewards. If they are drawn evenly, 3000 draws miss one given end of
    // the range with a chance of about 2e-19, so both limits can be tested exactly.
    for (int i = 0; i < 3000; ++i) {
        const std::int32_t before = coins();
        s.increase_money();
        lowest = std::min(lowest, coins() - before);
        highest = std::max(highest, coins() - before);
    }
    EXPECT_EQ(lowest, 60);
    EXPECT_EQ(highest, 129);
}

TEST_F(CanvasFixture, LoseShowsThePanelAfterTwoSecondsWithoutPaying) {
    load();
    screen().Show_lose();
    // Stops three frames short of 2 s, where the panel must still be hidden. The four frames run
    // below end one frame past it.
    runFor(2.0 - 3 * kStep);
    EXPECT_FALSE(active("losepanel"));
    runFor(4 * kStep);
    EXPECT_TRUE(active("losepanel"));
    EXPECT_FALSE(active("ingame"));
    EXPECT_EQ(coins(), 0);

    // Puts both panels back by hand, so the direct call has to switch them itself. No frame is run
    // before the checks, which shows that it does not wait.
    screen().losepanel->setActive(false);
    screen().ingame->setActive(true);
    screen().Show_lose_direct();
    EXPECT_TRUE(active("losepanel"));
    EXPECT_FALSE(active("ingame"));
}

TEST_F(CanvasFixture, NextStoresTheNextLevelOnlyAtTheReload) {
    load();
    store->setInt("level_general", 6);
    // This copy keeps pointing at the old screen and turns false once that screen is destroyed,
    // which is how the test notices the reload. The static handle moves on to the new screen.
    const engine::Handle<CanvasManager> first = CanvasManager::instance;
    screen().btn_next();
    EXPECT_TRUE(active("loading")) << "the overlay comes at once";
    const double pressed = world->time().time();
    // Ends in the frame in which the stored level changes. If the scene were reloaded before that,
    // the handle check inside would fail first.
    while (level() == 6) {
        ASSERT_LT(world->time().time() - pressed, 3.5 + 2 * kStep);
        ASSERT_TRUE(first) << "reloaded before the level was stored";
        frame();
    }
    EXPECT_GE(world->time().time() - pressed, 3.5 - 1e-6);
    EXPECT_EQ(level(), 7);
    EXPECT_FALSE(first) << "the level and the reload come in the same frame";
    // The new screen fills its labels in its first frame. The stored level 7 then reads as LEVEL
    // 8.
    frame();
    EXPECT_EQ(screen().level_nbr_txt->text, "LEVEL 8");
    EXPECT_FALSE(active("loading"));
}

TEST_F(CanvasFixture, RetryReloadsAfterFourAndAHalfSecondsWithTheSameLevel) {
    load();
    store->setInt("level_general", 3);
    const engine::Handle<CanvasManager> first = CanvasManager::instance;
    screen().btn_retry();
    EXPECT_TRUE(active("loading"));
    // Two frames before 4.5 s the old screen must still exist. The later five frames reach three
    // frames past that time.
    runFor(4.5 - 2 * kStep);
    EXPECT_TRUE(first);
    // Each of the two waits ends on a frame boundary, so the reload may come a frame late.
    runFor(5 * kStep);
    EXPECT_FALSE(first);
    EXPECT_EQ(level(), 3);
    frame();
    EXPECT_EQ(screen().level_nbr_txt->text, "LEVEL 4");
}

TEST_F(CanvasFixture, ResultPanelsShowWhateverTheAdsDo) {
    for (Ads a :
         {Ads::None, Ads::InterstitialReady, Ads::RewardedInterstitialReady, Ads::Throwing}) {
        SetUp();
        ads = a;
        load();
        screen().Show_win();
        screen().Show_lose();
        // 2.1 s covers both the 1 s wait of the win and the 2 s wait of the loss, so each has made
        // its one ad request by then.
        runFor(2.1);
        EXPECT_TRUE(active("winpanel"));
        EXPECT_TRUE(active("losepanel"));
        EXPECT_GE(coins(), 60) << "the win still pays after the ad call";
        if (a == Ads::None) continue;
        // The throwing mode is counted too, because the fake records a call before it throws.
        ASSERT_EQ(fakeAds()->calls.size(), 2u);
        const char* expected =
            a == Ads::RewardedInterstitialReady ? "rewarded_interstitial" : "interstitial";
        EXPECT_EQ(fakeAds()->calls[0].what, expected);
    }
}

TEST_F(CanvasFixture, RewardRaisesTheBalanceTo200AndNeverLowersIt) {
    ads = Ads::RewardedInterstitialReady;
    load();
    screen().Show_lose();
    runFor(2.1);
    ASSERT_TRUE(fakeAds()->pending);
    // The fake does not clear the delegate when it is paid out, so the same one can be run for
    // each balance. The result is the larger of the balance and 200: 199 becomes 200, and 350
    // stays.
    for (auto [before, after] : {std::pair{0, 200}, {199, 200}, {200, 200}, {350, 350}}) {
        store->setInt("coin", before);
        fakeAds()->earnReward();
        EXPECT_EQ(coins(), after) << "from " << before;
        EXPECT_EQ(screen().txt_mmoney->text, std::to_string(after));
    }
}

TEST_F(CanvasFixture, RewardAfterTheScreenIsGoneDoesNothing) {
    ads = Ads::RewardedInterstitialReady;
    load();
    screen().Show_lose();
    runFor(2.1);
    ASSERT_TRUE(fakeAds()->pending);
    screen().btn_retry();
    // Retry reloads after 4.5 s, at most a frame or so later, so at 4.6 s the screen that handed
    // over the delegate is gone.
    runFor(4.6);
    // 5 lies below 200, so a delegate that still paid out would raise it and be noticed.
    store->setInt("coin", 5);
    // The ads manager survives the reload and still holds the old screen's delegate.
    fakeAds()->earnReward();
    EXPECT_EQ(coins(), 5);
}

TEST_F(CanvasFixture, MoneyAnimationLivesTwoSecondsUnderTheDisplay) {
    load();
    screen().instantiate_money_anim();
    engine::SceneObject* ingame = screen().ingame.get();
    ASSERT_EQ(ingame->childCount(), 1u);
    EXPECT_EQ(ingame->child(0)->name(), "money_anim");
    // Two frames before the end of its 2 s the copy must still be there. Three more frames take
    // the clock one frame past the end.
    runFor(2.0 - 2 * kStep);
    EXPECT_EQ(ingame->childCount(), 1u);
    runFor(3 * kStep);
    EXPECT_EQ(ingame->childCount(), 0u);
}

TEST_F(CanvasFixture, WeaponsButtonSwapsTheStartPanelForTheSelection) {
    load();
    screen().btn_weapons();
    EXPECT_TRUE(active("select_weapons"));
    EXPECT_FALSE(active("swipe"));
}

}  // namespace
