// Repeated float addition worked out in jumps must land on the very bits that adding one at a
// time gives, and the bot's reckoning of a sliding gate on those of moving it frame by frame:
// the bot's choices, and so every autoplay output, hang on the last bit.
#include "app/float_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "app/autoplay.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

FloatSteps oneAtATime(float x, float inc, std::int64_t limit, float above, float below) {
    for (std::int64_t steps = 1; steps <= limit; ++steps) {
        const float next = x + inc;
        if (next >= above || next <= below) return {next, steps, true};
        if (std::memcmp(&next, &x, sizeof x) == 0) return {next, limit, false};
        x = next;
    }
    return {x, limit, false};
}

// The gate as the bot has always stepped it: a float clock of frames, a move and a turn each.
float slideFrameByFrame(float x, float dir, float speed, float seconds) {
    const float dt = 1.0f / 60.0f;
    for (float t = 0; t < seconds; t += dt) {
        x += dir * speed * dt;
        if (x >= 15)
            dir = -1;
        else if (x <= 0)
            dir = 1;
    }
    return x;
}

std::string hex(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
    return text;
}

void expectSameSteps(float x, float inc, std::int64_t limit, float above, float below) {
    const FloatSteps want = oneAtATime(x, inc, limit, above, below);
    const FloatSteps got = addRepeatedly(x, inc, limit, above, below);
    EXPECT_EQ(hex(got.x), hex(want.x));
    EXPECT_EQ(got.steps, want.steps);
    EXPECT_EQ(got.stopped, want.stopped);
}

TEST(FloatSteps, JumpsLandOnTheBitsOfAddingOneAtATime) {
    const float ulp1 = std::ldexp(1.0f, -23);  // of the binade [1, 2)
    struct Case {
        const char* what;
        float x, inc;
        std::int64_t limit;
        float above, below;
    } cases[] = {
        {"a frame clock counting to 3 s", 0, 1.0f / 60.0f, 1 << 20, 3, -kInf},
        {"a frame clock counting to 600 s", 0, 1.0f / 60.0f, 1 << 20, 600, -kInf},
        {"a gate sliding down from 15 to the turn at 0", 15, -5.0f / 60.0f, 1 << 20, kInf, 0},
        {"a gate sliding up from below 0", -0.03f, 4.0f / 60.0f, 1 << 20, 15, -kInf},
        {"stopped by the limit inside a binade", 3, 0.01f, 37, kInf, -kInf},
        {"a bound on a binade's edge", 1.5f, 0.001f, 1 << 20, 2, -kInf},
        {"a bound one ulp past the start", 1, ulp1 * 0.75f, 100, 1 + ulp1, -kInf},
        {"halfway sums from an odd grid point", 1 + ulp1, ulp1 * 1.5f, 1000, kInf, -kInf},
        {"halfway sums from an even grid point", 1, ulp1 * 2.5f, 1000, kInf, -kInf},
        {"halfway sums going down", 1.75f, -ulp1 * 1.5f, 1000, kInf, 1.5f},
        {"an increment under half an ulp", 1e8f, 1, 1000, kInf, -kInf},
        {"from negative zero", -0.0f, 0, 10, kInf, 0},
        {"starting beyond the bound it heads away from", 20, -1, 100, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameSteps(c.x, c.inc, c.limit, c.above, c.below);
    }
}

TEST(FloatSteps, AgreeWithAddingOneAtATimeOverASweep) {
    // Increments of few significant bits make halfway sums common.
    std::mt19937_64 random(20261223);
    for (int i = 0; i < 20000; ++i) {
        const int exponent = static_cast<int>(random() % 40) - 20;
        float x = std::ldexp(1.0f, exponent);
        for (int k = static_cast<int>(random() % 9) - 4; k != 0; k += k > 0 ? -1 : 1)
            x = std::nextafter(x, k > 0 ? kInf : -kInf);
        if (random() % 2) x = -x;
        float inc = std::ldexp(static_cast<float>(1 + random() % 64),
                               exponent - 5 - static_cast<int>(random() % 25));
        if (random() % 2) inc = -inc;
        const auto limit = static_cast<std::int64_t>(1 + random() % 5000);
        float above = x + std::ldexp(static_cast<float>(random() % 1000), exponent - 8);
        float below = x - std::ldexp(static_cast<float>(random() % 1000), exponent - 8);
        if (!(above > x) || random() % 2) above = kInf;
        if (!(below < x) || random() % 2) below = -kInf;
        SCOPED_TRACE("x " + hex(x) + " inc " + hex(inc) + " limit " + std::to_string(limit) +
                     " above " + hex(above) + " below " + hex(below));
        expectSameSteps(x, inc, limit, above, below);
        if (HasFailure()) return;
    }
}

TEST(FloatSteps, ASlidingGateIsWhereFrameByFrameMovesPutIt) {
    // The config's gate speeds and others, every heading, places on and past the turns, and
    // times up to many turns ahead.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<float> place(-2, 17), time(0, 12);
    const float speeds[] = {5, 4, 0.5f, 13, 0};
    const float headings[] = {1, -1, 0};
    const float places[] = {0, -0.0f, 15, 7.5f, 14.99999f, 15.00001f, 1e-30f, -1e-3f};
    for (int i = 0; i < 20000; ++i) {
        const float x = i % 8 == 0 ? places[random() % 8] : place(random);
        const float speed = speeds[random() % 5], dir = headings[random() % 3];
        const float seconds =
            i % 5 == 0 ? static_cast<float>(random() % 600) / 60.0f : time(random);
        SCOPED_TRACE("x " + hex(x) + " dir " + hex(dir) + " speed " + hex(speed) + " after " +
                     hex(seconds));
        EXPECT_EQ(hex(slideX(x, dir, speed, seconds)),
                  hex(slideFrameByFrame(x, dir, speed, seconds)));
        if (HasFailure()) return;
    }
}

}  // namespace
