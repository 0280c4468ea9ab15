/*
 * Runs the boot scene in fixed 1/60 s frames and checks the timing from the play button to the
 * game-play scene, with working ads, failing ads and none. A test loads scene 0, runs one frame,
 * notes the world's clock, presses play and then steps frames until the active scene changes.
 * Times are differences of game time, so the speed of the machine does not matter. The two ad
 * flags are read while the boot scene is being built, so they must be set before the load.
 */
#include <gtest/gtest.h>

#include "economy_fake_ads.h"
#include "platform/engine.h"
#include "screens/main_scene.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
// 1.5 and 4.5 s are whole frames of the 1/60 s step: the request and the load come on exactly
// those frames.
constexpr double kSlack = 1e-6;

// The lower bound forgives only rounding in the summed steps. With a want of 4.5 and a slack of
// 1e-6, arriving one frame late, at about 4.517, already fails.
void expectAfter(double got, double want, double slack) {
    EXPECT_GE(got, want - 1e-9);
    EXPECT_LE(got, want + slack);
}

class BootSequenceFixture : public ::testing::Test {
protected:
    void SetUp() override { makeWorld(); }
    void makeWorld() {
        worldPtr = std::make_unique<engine::World>();
        engine::World& world = *worldPtr;
        world.registerScene({"boot", 0, [this](engine::World& w) {
                                 auto loading = w.createObject("loading");
                                 auto menu = w.createObject("MainScene");
                                 menu->addComponent<MainScene>().loading = loading;
                                 if (withAds) {
                                     auto ads = w.createObject("ads");
                                     auto& fake = ads->addComponent<EconomyFakeAds>();
                                     fake.throwOnShow = adsThrow;
                                     // The ads object must outlive the change to the game-play
                                     // scene, because the first test reads its recorded calls
                                     // through a plain pointer after that change.
                                     ads->dontDestroyOnLoad();
                                 }
                             }});
        world.registerScene({"GamePlay", 1, [](engine::World& w) { w.createObject("level"); }});
    }
    engine::World& game() { return *worldPtr; }
    MainScene& menu() { return *game().findObjectOfType<MainScene>(); }
    // Frames until the active scene is "GamePlay"; returns the game time it arrived at.
    double runUntilGameplay() {
        // 600 frames are 10 s of game time, well beyond the expected 4.5 s. If the scene never
        // comes, the -1 fails the caller's lower bound instead of looping forever.
        for (int i = 0; i < 600; ++i) {
            game().frame(kStep);
            if (game().activeSceneName() == "GamePlay") return game().time().time();
        }
        return -1;
    }

    bool withAds = true;
    bool adsThrow = false;
    std::unique_ptr<engine::World> worldPtr;
};

TEST_F(BootSequenceFixture, PlayShowsLoadingAsksForAnAdAtOneAndAHalfAndLoadsAtFourAndAHalf) {
    game().loadScene(0);
    game().frame(kStep);
    EXPECT_FALSE(game().findByName("loading")->activeSelf());

    const double pressedAt = game().time().time();
    menu().PlayGame();
    EXPECT_TRUE(game().findByName("loading")->activeSelf());
    auto* ads = game().findObjectOfType<EconomyFakeAds>();
    const double arrived = runUntilGameplay();

    ASSERT_EQ(ads->calls.size(), 1u);
    EXPECT_EQ(ads->calls[0].what, "interstitial");
    expectAfter(ads->calls[0].time - pressedAt, 1.5, kSlack);
    expectAfter(arrived - pressedAt, 4.5, kSlack);
}

TEST_F(BootSequenceFixture, WithoutAdsOrWithAFailingAdTheGameStillLoadsOnTime) {
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "failing ads" : "no ads");
        withAds = throws;
        adsThrow = throws;
        // SetUp has already built a world. Replacing it gives each pass its own clock and scenes,
        // and the load below picks up the flags just set.
        makeWorld();
        game().loadScene(0);
        game().frame(kStep);
        const double pressedAt = game().time().time();
        menu().PlayGame();
        expectAfter(runUntilGameplay() - pressedAt, 4.5, kSlack);
    }
}

TEST_F(BootSequenceFixture, PressingPlayTwiceLoadsOnceAtTheFirstSequencesTime) {
    game().loadScene(0);
    game().frame(kStep);
    const double pressedAt = game().time().time();
    menu().PlayGame();
    // 60 frames are 1 s, so the second press falls inside the first sequence. If it restarted the
    // wait, the scene would arrive at 5.5 s and the check below would fail.
    for (int i = 0; i < 60; ++i) game().frame(kStep);
    menu().PlayGame();
    expectAfter(runUntilGameplay() - pressedAt, 4.5, kSlack);
    // The load ended the second sequence with the boot scene: no second load follows.
    for (int i = 0; i < 300; ++i) game().frame(kStep);
    EXPECT_EQ(game().activeSceneName(), "GamePlay");
    EXPECT_EQ(game().findAllByName("level").size(), 1u);
}

}  // namespace
