#include "app/float_steps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// std::bit_cast, which the browser build's library lacks.
std::uint32_t bitsOf(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
float floatOf(std::uint32_t u) {
    float f = 0;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

constexpr std::uint32_t kImplicitBit = 1u << 23;  // 2^e, in ulps of its binade
constexpr std::uint32_t kBinadeEnd = 1u << 24;    // 2^(e+1)

// A positive normal float as q ulps of its binade: x = q * 2^(exponent - 150), q in
// [2^23, 2^24).
struct Grid {
    std::uint32_t exponent;  // biased, 1 ... 254
    std::uint32_t q;
};
Grid gridOf(float positive) {
    const auto bits = bitsOf(positive);
    return {bits >> 23, (bits & (kImplicitBit - 1)) | kImplicitBit};
}

// The whole ulps (of a binade of `exponent`) that adding `magnitude` moves a number of that
// binade from an even q, rounding to nearest even; 0 when it does not move it, and kBinadeEnd
// or more when it leaves the binade at once. `halfway` tells a sum that lies halfway between
// two grid points (from an odd q the first addition then goes the other way).
std::uint32_t ulpsMoved(float magnitude, std::uint32_t exponent, bool& halfway) {
    halfway = false;
    const auto bits = bitsOf(magnitude);
    std::uint32_t e = bits >> 23;
    std::uint32_t q = bits & (kImplicitBit - 1);
    if (e == 0)
        e = 1;  // subnormal: no implicit bit
    else
        q |= kImplicitBit;
    if (e >= exponent) return e - exponent > 1 ? kBinadeEnd : q << (e - exponent);
    const std::uint32_t shift = exponent - e;
    if (shift > 25) return 0;  // less than half an ulp
    const std::uint32_t whole = q >> shift;
    const std::uint32_t rest = q & ((1u << shift) - 1);
    const std::uint32_t half = 1u << (shift - 1);
    if (rest < half) return whole;
    if (rest > half) return whole + 1;
    halfway = true;
    return (whole & 1) == 0 ? whole : whole + 1;
}

// Makes up to `room` additions of `inc` to `x` at once, as long as their sums stay in x's binade
// and none but the last reaches a bound; 0 when the next addition must be made on its own.
std::int64_t jumpInBinade(float& x, float inc, std::int64_t room, float above, float below,
                          bool& stopped) {
    if (room <= 0 || !std::isfinite(x) || !std::isfinite(inc) || std::fabs(x) < FLT_MIN) return 0;
    // Rounding to nearest even is symmetric, so a negative x is worked out as its mirror image.
    const bool negative = x < 0;
    const float ax = negative ? -x : x;
    const float up = negative ? -below : above;
    const float down = negative ? -above : below;
    const bool rising = (inc > 0) != negative;

    // Each sum q + inc rounds to q + d, the same d for every addition inside the binade (a
    // halfway sum goes to the even neighbour, which from an even q is the same d every time).
    const Grid g = gridOf(ax);
    bool halfway = false;
    const std::uint32_t d = ulpsMoved(std::fabs(inc), g.exponent, halfway);
    if (d == 0 || d >= kBinadeEnd || (halfway && (g.q & 1) != 0)) return 0;

    // The additions j = 1, 2 ... whose exact sums stay inside the binade, whichever way inc
    // rounds (it lies within half an ulp of d): j d <= (room left in the binade) - 1. The last
    // ulp or so before the binade's end is left to an addition made on its own.
    const std::uint32_t left = rising ? kBinadeEnd - g.q : g.q - kImplicitBit;
    const std::uint32_t inside = left >= 1 ? (left - 1) / d : 0;
    // The first addition that reaches the bound ahead, when that bound lies in the binade.
    std::uint32_t reach = ~0u;
    const float ahead = rising ? up : down;
    if (ahead > 0 && std::isfinite(ahead)) {
        const Grid b = gridOf(ahead);
        if (b.exponent == g.exponent) {
            const std::uint32_t need = rising ? b.q - g.q : g.q - b.q;  // > 0: x is clear of it
            reach = (need + d - 1) / d;
        }
    }
    const std::int64_t j = std::min<std::int64_t>({room, inside, reach});
    if (j <= 0) return 0;
    const auto moved = static_cast<std::uint32_t>(j) * d;
    const std::uint32_t q = rising ? g.q + moved : g.q - moved;
    const float landed = floatOf((g.exponent << 23) | (q - kImplicitBit));
    x = negative ? -landed : landed;
    stopped = j == reach || x >= above || x <= below;
    return j;
}

}  // namespace

FloatSteps addRepeatedly(float x, float inc, std::int64_t limit, float stopAtOrAbove,
                         float stopAtOrBelow) {
    std::int64_t steps = 0;
    while (steps < limit) {
        // One addition as written, where the binade changes or the increment is not yet steady.
        const float next = x + inc;
        ++steps;
        if (next >= stopAtOrAbove || next <= stopAtOrBelow) return {next, steps, true};
        if (bitsOf(next) == bitsOf(x)) return {next, limit, false};
        x = next;
        bool stopped = false;
        steps += jumpInBinade(x, inc, limit - steps, stopAtOrAbove, stopAtOrBelow, stopped);
        if (stopped) return {x, steps, true};
    }
    return {x, steps, false};
}
