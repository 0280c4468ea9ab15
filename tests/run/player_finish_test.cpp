/*
 * Follows the finish sequence along simulated time and checks how filed shoes are shown when a
 * runner starts. FinishRun brings a runner to the finish with a chosen level and counter, then the
 * tests advance the clock and look just before and just after each step is due. A value with a
 * finish tier is shown on the stand, filed after about 1 s and won after about 3 s; one without a
 * tier wins after about 2 s. The ClosetDisplay tests store keys before the first frame, because
 * the closet is read at start.
 */
#include <gtest/gtest.h>

#include <optional>

#include "run/game_manager.h"
#include "run/player_shoes.h"
#include "run/run_fixture.h"

namespace {

using runtest::RunnerScene;

TEST(FinishSequence, FinishTierTableWithDefaultThresholds) {
    RunnerScene s;
    s.frame();
    // Both ends of a tier are exclusive, so a value equal to a threshold has none: 199 is tier 0,
    // 200 nothing, 201 tier 1. Unlike displayTier, which puts 600 in tier 3 and 3000 in tier 13,
    // this table ends with tier 12 at 2999.
    const std::pair<std::int32_t, std::optional<std::size_t>> cases[] = {
        {-1, {}},   {10, {}},   {11, 0},    {150, 0},   {199, 0},   {200, {}},  {201, 1},
        {300, 1},   {599, 2},   {600, {}},  {1200, {}}, {1201, 6},  {2499, 11}, {2500, {}},
        {2501, 12}, {2999, 12}, {3000, {}}, {3200, {}}, {5000, {}},
    };
    for (const auto& [value, tier] : cases) EXPECT_EQ(s.runner->finishTier(value), tier) << value;
}

// Runs a finish from the start of the runner's first frame and records what happened when.
struct FinishRun : RunnerScene {
    // `levelAfterStart`: store the level once the runner has started, past its progress wipe.
    FinishRun(std::int32_t level, std::int32_t value, bool levelAfterStart = false) {
        if (!levelAfterStart) w().store().setInt("level_general", level);
        frame();
        if (levelAfterStart) w().store().setInt("level_general", level);
        runner->PlayGame();
        // Set after the first frame, since starting the runner puts the counter back to 10.
        runner->counter = value;
        runner->is_final = true;
        frame();  // the finish sequence starts on this frame
    }
    // Time adds up over calls: `seconds` counts from where the last call stopped, not from the
    // start of the finish.
    bool wonBy(double seconds) {
        runtest::runFor(w(), seconds);
        return screen->count("win") > 0;
    }
};

TEST(FinishSequence, TierIsShownFiledAndHandedToTheWinScreen) {
    FinishRun s(0, 150);
    PlayerShoes& r = *s.runner;
    EXPECT_FALSE(r.BoxPlayer->activeSelf());
    EXPECT_TRUE(runtest::logged(s.w(), "level number 0Run Again"));
    EXPECT_EQ(runtest::activeEntries(r.endShoes), std::vector<std::size_t>{0});
    EXPECT_FALSE(s.cameraAnimator->enabled());

    // The two checks enclose the filing step: nothing is stored at 0.9 s, and the key is there at
    // 1.1 s.
    runtest::runFor(s.w(), 0.9);
    EXPECT_FALSE(s.w().store().hasKey("closetshoe1_0"));
    runtest::runFor(s.w(), 0.2);  // 1.1 s
    EXPECT_EQ(s.w().store().getInt("closetshoe1_0", 0), 1);
    EXPECT_EQ(s.shownClosetSlots(0), std::vector<std::size_t>{0});
    EXPECT_TRUE(runtest::activeEntries(r.endShoes).empty());
    EXPECT_TRUE(s.cameraAnimator->enabled());

    // These entries are switched on by hand to show how far the later clearing reaches: 5 goes
    // off, 12 stays on.
    r.endShoes[5]->setActive(true);
    r.endShoes[12]->setActive(true);
    runtest::runFor(s.w(), 1.0);  // 2.1 s: the stand is cleared but for its last entry
    EXPECT_EQ(runtest::activeEntries(r.endShoes), std::vector<std::size_t>{12});
    EXPECT_FALSE(s.wonBy(0.7));  // 2.8 s
    EXPECT_TRUE(s.wonBy(0.3));   // 3.1 s
    EXPECT_EQ(s.screen->count("win"), 1);
    EXPECT_FALSE(r.gamerun);
}

TEST(FinishSequence, FilingGoesToTheBoxOfTheLevel) {
    struct Case {
        std::int32_t level, value;
        const char* key;
        std::size_t box, slot;
    };
    // Keys count boxes from 1 and slots from 0. Level 3 with 300, which is tier 1, gives
    // closetshoe4_1, shown in closetShoes[3] at slot 1.
    const Case cases[] = {
        {3, 300, "closetshoe4_1", 3, 1},
        {14, 2600, "closetshoe15_12", 14, 12},
        {9, 1900, "closetshoe10_9", 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Levels from 12 on are wiped at start; store them afterwards to reach their boxes.
        FinishRun s(c.level, c.value, c.level >= 12);
        runtest::runFor(s.w(), 1.1);
        EXPECT_EQ(s.w().store().getInt(c.key, 0), 1);
        EXPECT_EQ(s.shownClosetSlots(c.box), std::vector<std::size_t>{c.slot});
        EXPECT_TRUE(s.wonBy(2));
    }
}

TEST(FinishSequence, NoTierStillWinsAfterTwoSecondsAndFilesNothing) {
    // 200 and 2500 lie exactly on thresholds, 0 and 10 below the first tier, 3000 and 5000 above
    // the last.
    for (std::int32_t value : {10, 0, 200, 2500, 3000, 5000}) {
        SCOPED_TRACE(value);
        FinishRun s(2, value);
        EXPECT_TRUE(s.cameraAnimator->enabled());
        EXPECT_TRUE(runtest::activeEntries(s.runner->endShoes).empty());
        EXPECT_FALSE(s.wonBy(1.8));
        EXPECT_TRUE(s.wonBy(0.3));
        // rfind with position 0 returns 0 only when the key begins with "closetshoe", so this is a
        // prefix test over the whole store.
        for (const auto& [key, v] : s.w().store().all())
            EXPECT_NE(key.rfind("closetshoe", 0), 0u) << key;
    }
}

TEST(FinishSequence, LevelOutsideTheClosetFilesNothingButWins) {
    // The closet has boxes 0 to 14, so 15 is the first level past the end and -1 lies before the
    // start.
    for (std::int32_t level : {15, 30, -1}) {
        SCOPED_TRACE(level);
        FinishRun s(level, 150, true);
        EXPECT_TRUE(runtest::logged(s.w(), "level number " + std::to_string(level) + "Run Again"));
        runtest::runFor(s.w(), 1.1);
        for (std::size_t b = 0; b < 15; ++b) EXPECT_TRUE(s.shownClosetSlots(b).empty());
        for (const auto& [key, v] : s.w().store().all())
            EXPECT_NE(key.rfind("closetshoe", 0), 0u) << key;
        EXPECT_TRUE(s.cameraAnimator->enabled());
        EXPECT_TRUE(s.wonBy(2));
    }
}

TEST(FinishSequence, WipedLevelFinishesIntoTheFirstBox) {
    // Stored before the start, level 12 triggers the wipe; the finish then reads level 0 and files
    // into closetshoe1_0.
    FinishRun s(12, 150);
    EXPECT_TRUE(runtest::logged(s.w(), "level number 0Run Again"));
    runtest::runFor(s.w(), 1.1);
    EXPECT_EQ(s.w().store().getInt("closetshoe1_0", 0), 1);
}

TEST(FinishSequence, SequenceEndsWithTheRunner) {
    FinishRun s(0, 150);
    s.w().destroy(s.runner->object());
    // Lets the removal take effect. The runner pointer must not be used after this, so only the
    // screen and store are checked.
    s.frame();
    runtest::runFor(s.w(), 4);
    EXPECT_EQ(s.screen->count("win"), 0);
    EXPECT_FALSE(s.w().store().hasKey("closetshoe1_0"));
}

struct ClosetCase {
    std::vector<std::pair<const char*, std::int32_t>> stored;
    std::size_t box;                 // 0-based entry of closetShoes
    std::vector<std::size_t> shown;  // slots switched on
};

TEST(ClosetDisplay, ShowsTheLowestFiledSlotWithinEachBoxReadRange) {
    // Only the value 1 counts as filed: with 2 in slot 0 and 1 in slot 2, slot 2 is shown. Each
    // box has its own limit: box 4 shows slot 3 but not 4, while box 5 still shows 6. Of slots 9
    // and 12 in box 11, only 9 is shown.
    const ClosetCase cases[] = {
        {{{"closetshoe2_1", 1}, {"closetshoe2_3", 1}}, 1, {1}},
        {{{"closetshoe2_5", 1}}, 1, {}},
        {{{"closetshoe2_0", 2}, {"closetshoe2_2", 1}}, 1, {2}},
        {{{"closetshoe4_3", 1}}, 3, {3}},
        {{{"closetshoe4_4", 1}}, 3, {}},
        {{{"closetshoe5_6", 1}}, 4, {6}},
        {{{"closetshoe10_7", 1}}, 9, {}},
        {{{"closetshoe11_9", 1}, {"closetshoe11_12", 1}}, 10, {9}},
        {{{"closetshoe15_10", 1}}, 14, {}},
        {{{"closetshoe15_0", 1}}, 14, {0}},
    };
    for (const ClosetCase& c : cases) {
        SCOPED_TRACE(c.stored.front().first);
        RunnerScene s;
        for (const auto& [key, v] : c.stored) s.w().store().setInt(key, v);
        s.frame();
        // All boxes are checked, so a key read into the wrong box fails too.
        for (std::size_t b = 0; b < 15; ++b)
            EXPECT_EQ(s.shownClosetSlots(b), b == c.box ? c.shown : std::vector<std::size_t>{})
                << "box " << b + 1;
    }
}

TEST(ClosetDisplay, FloatInAClosetKeyDoesNotCount) {
    RunnerScene s;
    // The store keeps the type with the value, so a float 1.0 is not found as the integer 1.
    s.w().store().setFloat("closetshoe1_0", 1.0f);
    s.frame();
    EXPECT_TRUE(s.shownClosetSlots(0).empty());
}

}  // namespace
