/*
 * Runs the shoe runner frame by frame in a RunnerScene and checks its position, shown models,
 * screen calls and store. The first frame loads ranges and thresholds and shows the first box.
 * While gamerun is set, later frames turn counter into a tier, show the box and shoe for it, steer
 * by the pointer and end the run at the finish or at a value below zero. Tests save store values
 * before the first frame but set counter after it, because starting puts counter at 10.
 */
#include "run/player_shoes.h"

#include <gtest/gtest.h>

#include <optional>

#include "run/game_manager.h"
#include "run/run_fixture.h"

namespace {

using runtest::RunnerScene;

TEST(PlayerShoes, StartLoadsRangesAndThresholdsAndShowsTheFirstBox) {
    RunnerScene s;
    s.w().store().setFloat("increase1", 33);
    s.w().store().setFloat("decrease2", 110);
    s.w().store().setInt("shoe1", 400);
    s.w().store().setInt("shoe14", 3700);
    // A display that the start must correct for the boxes (box 5 on) and must leave as it is for
    // the shoes (shoe 7 off).
    s.runner->ShoeBoxes[5]->setActive(true);
    s.runner->Shoes[7]->setActive(false);
    s.frame();

    PlayerShoes& r = *s.runner;
    EXPECT_EQ(PlayerShoes::Instance.get(), &r);
    EXPECT_FLOAT_EQ(r.increase1, 33);
    EXPECT_FLOAT_EQ(r.increase2, 120);
    EXPECT_FLOAT_EQ(r.decrease1, 20);
    EXPECT_FLOAT_EQ(r.decrease2, 110);
    // Entry i belongs to key shoe(i+1): the saved shoe1 and shoe14 fill entries 0 and 13, and the
    // twelve between them get their defaults.
    const std::vector<std::int32_t> expected = {400,  400,  600,  800,  1000, 1200, 1500,
                                                1700, 1800, 2000, 2200, 2500, 3000, 3700};
    EXPECT_EQ(r.shoesPrice, expected);
    EXPECT_EQ(r.counter, 10);
    EXPECT_FALSE(r.gamerun);
    EXPECT_EQ(s.screen->calls, std::vector<std::string>{"counter 10"});
    EXPECT_TRUE(runtest::logged(s.w(), "shoe value is 400"));
    EXPECT_TRUE(runtest::logged(s.w(), "level numebr 0"));
    EXPECT_EQ(runtest::activeEntries(r.ShoeBoxes), std::vector<std::size_t>{0});
    // Value 10 is in no tier: the shoe models stay as authored.
    EXPECT_FALSE(r.Shoes[7]->activeSelf());
    EXPECT_TRUE(r.Shoes[8]->activeSelf());
}

TEST(PlayerShoes, ShortThresholdArrayIsGrownToEveryTier) {
    RunnerScene s;
    // Three entries are too few for 14 tiers. The start has to make room for the rest, or looking
    // up a higher tier would read past the end.
    s.runner->shoesPrice = {1, 2, 3};
    s.frame();
    ASSERT_EQ(s.runner->shoesPrice.size(), 14u);
    EXPECT_EQ(s.runner->shoesPrice[13], 3500);
}

TEST(PlayerShoes, SecondRunnerLeavesTheInstanceAlone) {
    RunnerScene s;
    auto other = s.w().createObject("runner2");
    other->addComponent<PlayerShoes>();
    // Both runners start on this frame. The fixture's was created first and keeps the instance.
    s.frame();
    EXPECT_EQ(PlayerShoes::Instance.get(), s.runner);
}

struct DisplayCase {
    std::int32_t value;
    std::optional<std::size_t> tier;  // none: the display keeps what it showed
};

TEST(PlayerShoes, CarriedShoeFollowsTheTierTableWithDefaultThresholds) {
    // The values sit on and beside the tier edges, which do not all follow one rule. 200 and 400
    // fall in gaps and keep the old display, 600 already opens tier 3, and 1200 still belongs to
    // tier 5 while 1201 opens tier 6. Below 11 and from 3500 up there is no tier. Replacing the
    // table with one common comparison would break some of these cases.
    const DisplayCase cases[] = {
        {10, {}},   {11, 0},    {199, 0},   {200, {}},  {201, 1},    {399, 1},   {400, {}},
        {401, 2},   {599, 2},   {600, 3},   {799, 3},   {800, 4},    {1000, 5},  {1200, 5},
        {1201, 6},  {1499, 6},  {1500, 7},  {1700, 8},  {1800, 9},   {2000, 10}, {2200, 11},
        {2500, 12}, {3000, 13}, {3499, 13}, {3500, {}}, {90000, {}}, {0, {}},    {-5, {}},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.value);
        RunnerScene s;
        s.frame();
        PlayerShoes& r = *s.runner;
        // A recognisable "before" state, so that an unchanged display shows.
        for (std::size_t i = 0; i < r.ShoeBoxes.size(); ++i) r.ShoeBoxes[i]->setActive(i == 9);
        for (std::size_t i = 0; i < r.Shoes.size(); ++i) r.Shoes[i]->setActive(i == 30);
        r.gamerun = true;
        r.counter = c.value;
        s.frame();
        const std::size_t box = c.tier ? *c.tier : 9;
        const std::size_t shoe = c.tier ? *c.tier : 30;
        EXPECT_EQ(runtest::activeEntries(r.ShoeBoxes), std::vector<std::size_t>{box});
        EXPECT_EQ(runtest::activeEntries(r.Shoes), std::vector<std::size_t>{shoe});
        EXPECT_EQ(r.displayTier(c.value), c.tier);
        // The display never changes the value.
        if (c.value >= 0) {
            // Not checked for -5, since a value below zero ends the run and is set to 0 within the
            // same frame.
            EXPECT_EQ(r.counter, c.value);
        }
    }
}

struct ColourCase {
    std::int32_t value;
    bool red, yellow, pink;
    std::size_t box;
    std::size_t shoe;  // 99: unchanged
};

TEST(PlayerShoes, ColouredShoeModelsAndTheirPrecedence) {
    // Pink wins over yellow, and yellow over red. At 300 the models are 15 for red, 14 for yellow
    // and 16 for pink, so red with yellow shows 14 and red with pink shows 16. The box ignores
    // colour and follows the tier alone. Tiers can share a coloured model: 700 and 2300 both show
    // 21 in red.
    const ColourCase cases[] = {
        {300, true, false, false, 1, 15},
        {300, false, true, false, 1, 14},
        {300, false, false, true, 1, 16},
        {300, true, false, true, 1, 16},
        {300, true, true, false, 1, 14},
        {300, true, true, true, 1, 16},
        {700, true, false, false, 3, 21},
        {900, false, false, true, 4, 22},
        {1600, false, true, false, 7, 27},
        {1750, true, false, false, 8, 29},
        {1900, false, true, false, 9, 31},
        {2100, false, false, true, 10, 34},
        {2300, true, false, false, 11, 21},
        {3200, false, true, false, 13, 39},
        // Tiers without coloured models leave the shoe alone; the box still follows.
        {450, true, false, false, 2, 99},
        {1100, false, true, false, 5, 99},
        {1300, false, false, true, 6, 99},
        {2700, true, false, false, 12, 99},
        // isColor without any colour flag switches nothing.
        {300, false, false, false, 1, 99},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << " r" << c.red << " y" << c.yellow << " p" << c.pink);
        RunnerScene s;
        s.frame();
        PlayerShoes& r = *s.runner;
        // Model 5 is on beforehand and no coloured case picks it, so a 99 in the table is checked
        // as model 5 still being the only one shown.
        for (std::size_t i = 0; i < r.Shoes.size(); ++i) r.Shoes[i]->setActive(i == 5);
        r.gamerun = true;
        r.counter = c.value;
        r.isColor = true;
        r.isRed = c.red;
        r.isYellow = c.yellow;
        r.isPink = c.pink;
        s.frame();
        EXPECT_EQ(runtest::activeEntries(r.ShoeBoxes), std::vector<std::size_t>{c.box});
        EXPECT_EQ(runtest::activeEntries(r.Shoes),
                  std::vector<std::size_t>{c.shoe == 99 ? 5 : c.shoe});
    }
}

// The shown models are put right on every frame of a run, whatever changed them in between: the
// value, a colour, or other code switching a model.
TEST(PlayerShoes, CarriedShoeIsPutRightAgainOnEveryFrame) {
    RunnerScene s;
    s.frame();
    PlayerShoes& r = *s.runner;
    r.gamerun = true;
    r.counter = 300;
    for (int i = 0; i < 3; ++i) s.frame();
    ASSERT_EQ(runtest::activeEntries(r.Shoes), std::vector<std::size_t>{1});

    // The value stays at 300 here, so a display refreshed only when the value changes would miss
    // these switches.
    r.Shoes[1]->setActive(false);
    r.Shoes[4]->setActive(true);
    r.ShoeBoxes[0]->setActive(true);
    s.frame();
    EXPECT_EQ(runtest::activeEntries(r.Shoes), std::vector<std::size_t>{1});
    EXPECT_EQ(runtest::activeEntries(r.ShoeBoxes), std::vector<std::size_t>{1});

    r.counter = 700;
    s.frame();
    EXPECT_EQ(runtest::activeEntries(r.Shoes), std::vector<std::size_t>{3});
    // The colour changes while the value stays at 700: model 19 takes the place of the plain model
    // 3, and is then put right in the same way when switched off.
    r.isColor = r.isYellow = true;
    s.frame();
    EXPECT_EQ(runtest::activeEntries(r.Shoes), std::vector<std::size_t>{19});
    r.Shoes[19]->setActive(false);
    s.frame();
    EXPECT_EQ(runtest::activeEntries(r.Shoes), std::vector<std::size_t>{19});
}

TEST(PlayerShoes, TierOutsideAShortModelArraySwitchesThatArrayOff) {
    RunnerScene s(5, 12);
    s.frame();
    s.runner->gamerun = true;
    // Index 13 needs 14 entries, more than either array has. Nothing is shown then, rather than
    // the model of an earlier tier.
    s.runner->counter = 3200;  // tier 13
    s.frame();
    EXPECT_TRUE(runtest::activeEntries(s.runner->ShoeBoxes).empty());
    EXPECT_TRUE(runtest::activeEntries(s.runner->Shoes).empty());
}

TEST(PlayerShoes, PlayGameStartsTheRunAndPhysicsDrivesItForward) {
    RunnerScene s;
    s.frame();
    auto* body = s.runner->object().getComponent<engine::Rigidbody>();
    body->velocity = {2, 7, 0};
    s.frame();
    EXPECT_EQ(body->velocity, (engine::Vec3{2, 7, 0}));  // not running: left alone

    s.runner->PlayGame();
    EXPECT_FALSE(s.runner->taptostart->activeSelf());
    EXPECT_TRUE(s.runner->gamerun);
    // Long enough for physics steps to run. The run then sets the velocity itself: the 7 upwards
    // is gone and the forward speed is 5.
    runtest::runFor(s.w(), 0.1);
    EXPECT_FLOAT_EQ(body->velocity.y, 0);
    EXPECT_FLOAT_EQ(body->velocity.z, 5);
}

TEST(PlayerShoes, SteeringFollowsTheDragAndStopsAtTheTrackEdges) {
    RunnerScene s;
    // No forward speed, so that the pointer is the only thing that moves the runner.
    s.runner->speed_player = 0;
    s.runner->horizontal_speed = 2;
    s.frame();
    engine::Input& input = s.w().input();

    // Not running: a drag moves nothing.
    input.setPointer(true, {100, 500});
    s.frame();
    input.setPointer(true, {700, 500});
    s.frame();
    EXPECT_FLOAT_EQ(s.runner->object().position().x, 0);
    input.setPointer(false, {700, 500});
    s.frame();

    s.runner->PlayGame();
    // The frame of the press only records where the drag starts; movement is measured from the
    // next frame on.
    input.setPointer(true, {100, 500});
    s.frame();
    EXPECT_FLOAT_EQ(s.runner->object().position().x, 0);
    EXPECT_EQ(s.runner->presspos, (engine::Vec2{100, 500}));
    input.setPointer(true, {130, 520});
    s.frame();
    // 30 pixels of the 1080-wide screen at a gain of 2: 30 / 60 * 2 units.
    EXPECT_NEAR(s.runner->object().position().x, 1.0f, 1e-4);
    EXPECT_EQ(s.runner->presspos, (engine::Vec2{130, 520}));
    EXPECT_EQ(s.runner->actualpos, (engine::Vec2{130, 520}));

    // Far more than the track's width in one frame. The position is held at the edge, 11 or -11,
    // and the move is not simply refused.
    input.setPointer(true, {100000, 520});
    s.frame();
    EXPECT_FLOAT_EQ(s.runner->object().position().x, 11);
    input.setPointer(true, {-100000, 520});
    s.frame();
    EXPECT_FLOAT_EQ(s.runner->object().position().x, -11);
}

TEST(PlayerShoes, HeldPointerWithoutAPressSteersFromTheLastPress) {
    RunnerScene s;
    s.runner->speed_player = 0;
    s.frame();
    engine::Input& input = s.w().input();
    input.setPointer(true, {60, 500});  // held since before the start
    s.frame();
    s.runner->PlayGame();
    s.frame();
    // No press was seen while running, so the drag counts from (0, 0): 60 / 60 units.
    EXPECT_NEAR(s.runner->object().position().x, 1.0f, 1e-4);
}

TEST(PlayerShoes, TheSameSwipeSteersAsFarAtEveryFrameRateAndPixelDensity) {
    // Two fifths of the screen's width in half a second: 0.4 x 18 x the gain of 1.25.
    for (const runtest::SwipeCase& c : runtest::kSwipeCases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.density << "x");
        RunnerScene s;
        s.w().setScreenSize(runtest::phoneScreen(c.density));
        s.runner->speed_player = 0;
        s.runner->horizontal_speed = 1.25f;
        s.frame();
        s.runner->PlayGame();
        runtest::swipe(s.w(), c.hz, 0.3f, 0.7f, 0.5);
        EXPECT_NEAR(s.runner->object().position().x, 9.0f, 1e-3);
        // The same two fifths of the width back, in half the time, must end at 0 again: the
        // distance of a swipe counts, not its speed.
        runtest::swipe(s.w(), c.hz, 0.9f, 0.5f, 0.25);
        EXPECT_NEAR(s.runner->object().position().x, 0.0f, 1e-3);
    }
}

TEST(PlayerShoes, NoSteeringWhileGameTimeStandsStill) {
    RunnerScene s;
    s.runner->speed_player = 0;
    s.frame();
    s.runner->PlayGame();
    s.w().time().setTimeScale(0);
    runtest::swipe(s.w(), 60, 0.3f, 0.7f, 0.5);
    EXPECT_EQ(s.runner->object().position().x, 0);
    s.w().time().setTimeScale(1);
    // The same swipe with time running again does move the runner, so the zero above comes from
    // the stopped time and not from input that never arrived.
    runtest::swipe(s.w(), 60, 0.3f, 0.7f, 0.5);
    EXPECT_GT(s.runner->object().position().x, 1);
}

TEST(PlayerShoes, ReachingTheFinishStopsOnceAndStartsTheFinishSequence) {
    RunnerScene s;
    s.frame();
    s.runner->PlayGame();
    s.frame();
    s.runner->counter = 150;
    s.runner->is_final = true;
    s.frame();
    auto* body = s.runner->object().getComponent<engine::Rigidbody>();
    EXPECT_FALSE(s.runner->gamerun);
    EXPECT_EQ(body->velocity, (engine::Vec3{}));
    EXPECT_EQ(s.screen->count("counter 150"), 1);
    EXPECT_EQ(s.runner->runningSequences(), 1u);
    // Four seconds let the finish sequence play to its end. The counts of one show that the frames
    // after the finish do not start it again.
    runtest::runFor(s.w(), 4);
    EXPECT_EQ(s.screen->count("win"), 1);
    EXPECT_EQ(s.screen->count("counter 150"), 1);
}

TEST(PlayerShoes, ValueBelowZeroEndsTheRunThroughTheFailSequence) {
    RunnerScene s;
    s.frame();
    s.runner->PlayGame();
    s.runner->counter = -3;
    s.frame();
    // The value is raised to 0 before it goes to the screen, which therefore shows 0 and not -3.
    EXPECT_EQ(s.runner->counter, 0);
    EXPECT_FALSE(s.runner->gamerun);
    EXPECT_EQ(s.screen->count("counter 0"), 1);
    EXPECT_EQ(s.screen->count("lose"), 0);
    // The lose call comes after a delay: not yet at 0.1 seconds, once by 0.3.
    runtest::runFor(s.w(), 0.1);
    EXPECT_EQ(s.screen->count("lose"), 0);
    runtest::runFor(s.w(), 0.2);
    EXPECT_EQ(s.screen->count("lose"), 1);
}

TEST(PlayerShoes, ReviveResumesWhereTheRunStoppedWithValueFive) {
    RunnerScene s;
    s.frame();
    s.runner->PlayGame();
    // A place off the starting point and a colour, so that a revive that reset either of them
    // would show.
    s.runner->object().setPosition({4, 0, 37});
    s.runner->isColor = s.runner->isPink = true;
    s.runner->gamerun = false;
    s.losePanel->setActive(true);
    s.runner->Revive();
    EXPECT_TRUE(s.runner->gamerun);
    EXPECT_EQ(s.runner->counter, 5);
    EXPECT_EQ(s.screen->calls.back(), "counter 5");
    EXPECT_FALSE(s.losePanel->activeSelf());
    EXPECT_EQ(s.runner->object().position(), (engine::Vec3{4, 0, 37}));
    EXPECT_TRUE(s.runner->isPink);
}

TEST(PlayerShoes, WorksWithoutAScreen) {
    RunnerScene s;
    // The screen goes before the first frame, so the runner starts without one and every later
    // screen update has to cope with that.
    s.screen->object().setActive(false);
    s.w().destroy(s.screen->object());
    s.frame();
    s.runner->Revive();
    s.runner->counter = -1;
    // One second is longer than the delay before the lose call, so that step runs without a screen
    // too.
    runtest::runFor(s.w(), 1);
    EXPECT_EQ(s.runner->counter, 0);
}

TEST(PlayerShoes, LevelTwelveWipesProgressAfterLoadingIt) {
    // 11 is the last level that keeps its progress and 12 the first that loses it; 40 shows that
    // the wipe is not tied to 12 alone.
    for (std::int32_t level : {11, 12, 40}) {
        SCOPED_TRACE(level);
        RunnerScene s;
        auto& store = s.w().store();
        store.setInt("level_general", level);
        store.setInt("firsttime_genaral", 0);
        store.setInt("coin", 900);
        store.setInt("shoe1", 400);
        store.setFloat("increase1", 44);
        store.setFloat("resell", 1.3f);
        // Shoes are numbered from 1 and slots from 0 in these keys, so this is slot 1 of the
        // closet at index 1.
        store.setInt("closetshoe2_1", 1);
        store.setInt("RemoveAds", 1);
        store.setInt("PrivacyPolicyAgreeStatus", 1);
        s.frame();

        const bool wiped = level >= 12;
        // Loading comes before the wipe, so at every level the runner still holds the saved
        // threshold, range and closet slot, even when their keys are already gone. Wiping first
        // would give it the defaults.
        EXPECT_EQ(s.runner->shoesPrice[0], 400);
        EXPECT_FLOAT_EQ(s.runner->increase1, 44);
        EXPECT_EQ(s.shownClosetSlots(1), std::vector<std::size_t>{1});
        EXPECT_EQ(store.hasKey("level_general"), !wiped);
        EXPECT_EQ(store.hasKey("firsttime_genaral"), !wiped);
        EXPECT_EQ(store.hasKey("coin"), !wiped);
        EXPECT_EQ(store.hasKey("shoe1"), !wiped);
        EXPECT_EQ(store.hasKey("increase1"), !wiped);
        EXPECT_EQ(store.hasKey("resell"), !wiped);
        EXPECT_EQ(store.hasKey("closetshoe2_1"), !wiped);
        // These two are not progress keys and outlive the wipe.
        EXPECT_EQ(store.getInt("RemoveAds", 0), 1);
        EXPECT_EQ(store.getInt("PrivacyPolicyAgreeStatus", 0), 1);
        // The level is logged after the wipe, so 12 and 40 both log 0 while 11 logs 11.
        EXPECT_TRUE(runtest::logged(s.w(), "level numebr " + std::to_string(wiped ? 0 : level)));
    }
}

}  // namespace
