// The phone bot's lane choice reckons a score once per run of lanes that meet the same items; it
// must choose the very lane that scoring every lane one by one chooses, since the bot's steering,
// and so every autoplay output, follows it.
#include "app/lane_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Comparisons with NaN are false, so NaN bounds, position or width pass through the skip and tie
// tests below in ways that ordinary numbers never do.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every lane scored in turn, as the bot once did.
float laneByLane(const std::vector<LaneItem>& items, float maxX, float x, float rHalf, bool worst) {
    float best = x;
    // The start is the worst possible score for the direction sought. A lane that merely equals it
    // is still taken through the tie branch, since its distance is below the largest float.
    std::int64_t bestScore =
        worst ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    float bestDistance = std::numeric_limits<float>::max();
    // Lanes run from the left edge in quarter steps: 121 of them for maxX 15, but only the one at
    // -0.1 for maxX 0.1, as the next, 0.15, is past 0.101.
    for (float lane = -maxX; lane <= maxX + 1e-3f; lane += 0.25f) {
        std::int64_t score = 0;
        for (const LaneItem& it : items) {
            // Touching edges count as meeting. An item with NaN bounds fails both tests, so it is
            // not skipped and counts in each lane.
            if (lane + rHalf < it.xMin || lane - rHalf > it.xMax) continue;
            // Once the score equals kLaneLoss, from a single item or from a sum, later effects
            // leave it there; a plain sum would let a good door after a wall lift it again.
            score = it.effect == kLaneLoss || score == kLaneLoss ? kLaneLoss : score + it.effect;
        }
        const float distance = std::fabs(lane - x);
        const bool better = worst ? score < bestScore : score > bestScore;
        // The distance test is strict and lanes come from the left, so the left of two equally
        // near lanes stays. With x 0.125, lanes 0 and 0.25 are both 0.125 away and 0 wins.
        if (better || (score == bestScore && distance < bestDistance)) {
            bestScore = score;
            best = lane;
            bestDistance = distance;
        }
    }
    return best;
}

// Comparing the hexadecimal text tells -0 from 0, which == takes as equal, and shows the exact
// value when a check fails.
std::string bits(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
    return text;
}

TEST(LaneChoice, ChoosesTheLaneThatScoringEveryLaneChooses) {
    struct Case {
        const char* what;
        std::vector<LaneItem> items;
        float x, rHalf;
    };
    // With half width 1.3 this wall still touches lane 3.25 (3.25 - 1.3 = 1.95) but not 3.5 (2.2),
    // so for a runner at 0 the nearest clear lanes are -3.5 and 3.5.
    const LaneItem loss{0, -2, 2, kLaneLoss};
    const std::vector<Case> cases = {
        {"a door on each side, the better on the right", {{0, -9, -1, 5}, {0, 1, 9, 20}}, 0, 1.3f},
        {"a wall in the middle, the runner on it", {loss}, 0, 1.3f},
        {"a wall in the middle, the runner left of it", {loss}, -0.6f, 1.3f},
        {"two equal lanes the same way off: the left one", {{0, -1, 1, -3}}, 0.125f, 0.5f},
        {"the runner between two lanes", {{0, -15, 15, 1}}, 0.1f, 1.3f},
        {"overlapping doors add up", {{0, -6, 2, 4}, {0, -2, 6, 4}, {0, 5, 9, 7}}, 3, 1.3f},
        {"a loss beside a door", {{0, -6, 0, 9}, {0, 0, 6, kLaneLoss}}, 4, 1.3f},
        {"sums that land on the loss stay a loss",
         {{0, -4, 4, kLaneLoss / 2}, {0, -4, 4, kLaneLoss / 2}, {0, 0, 8, 1000}},
         0,
         1},
        {"a narrow runner, wider than nothing", {{0, 0.1f, 0.2f, 3}}, -5, -0.3f},
        {"an item past the lanes' ends", {{0, 20, 30, 8}, {0, -40, -16, 2}}, 0, 1.3f},
        {"an item as wide as everything", {{0, -kInf, kInf, 8}}, 2, 1.3f},
        {"an item with no extent", {{0, kNaN, kNaN, 8}, {0, 3, 5, 1}}, 2, 1.3f},
        {"a runner nowhere", {{0, -6, 0, 9}}, kNaN, 1.3f},
        {"a runner of no width", {{0, -6, 0, 9}, {0, 1, 3, 2}}, 1, kNaN},
        {"a runner far off", {{0, -6, 0, 9}}, 1e9f, 1.3f},
    };
    // One chooser serves every case, so anything wrongly carried over from an earlier choice would
    // show as a mismatch.
    LaneChooser chooser;
    for (const Case& c : cases)
        for (const float maxX : {15.0f, 4.5f, 0.1f}) {
            for (const bool worst : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.what << ", maxX " << maxX << (worst ? ", worst" : ", best"));
                EXPECT_EQ(bits(chooser.choose(c.items, maxX, c.x, c.rHalf, worst)),
                          bits(laneByLane(c.items, maxX, c.x, c.rHalf, worst)));
            }
        }
}

TEST(LaneChoice, RandomRowsChooseAsScoringEveryLane) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-18, 18), width(0, 9), offset(-16, 16);
    // Few items with small whole effects make equal totals common, which puts the tie rule to
    // work.
    std::uniform_int_distribution<int> count(1, 7), effect(-6, 6), pick(0, 9);
    LaneChooser chooser;
    for (int round = 0; round < 3000; ++round) {
        std::vector<LaneItem> items;
        for (int i = count(random); i > 0; --i) {
            const float left = across(random);
            const std::int64_t e = pick(random) == 0 ? kLaneLoss : effect(random);
            items.push_back({0, left, left + width(random), e});
        }
        // Lanes a quarter apart meet items and runners on quarters too: ties of every kind.
        const float x = pick(random) < 3 ? std::round(offset(random) * 4) / 4 : offset(random);
        // A negative half width means an item is met only if it reaches at least 0.3 past the lane
        // on both sides; the other widths run from 0.75 to 3.
        const float rHalf = pick(random) < 2 ? -0.3f : 0.75f + width(random) / 4;
        const float maxX = pick(random) < 8 ? 15.0f : 6.0f;
        const bool worst = pick(random) < 3;
        SCOPED_TRACE(round);
        ASSERT_EQ(bits(chooser.choose(items, maxX, x, rHalf, worst)),
                  bits(laneByLane(items, maxX, x, rHalf, worst)));
    }
}

}  // namespace
