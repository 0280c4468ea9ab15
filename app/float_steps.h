// Repeated float addition, worked out in jumps instead of one addition at a time.
//
// `x = x + inc`, repeated, rounds every sum to the float grid, so after n additions x is not
// x + n * inc. But the rounding is regular: while x stays within one binade (the floats from 2^e
// up to 2^(e+1), all a fixed ulp apart) every addition moves it by the same whole number of
// ulps, the exact sum rounded to the grid (halfway sums go to the even neighbour, which after one
// such addition keeps the increment the same). So a run of additions inside a binade is one
// multiplication; only the additions that cross into another binade, or start from a halfway
// case on an odd grid point, are made one by one. The result is bit for bit that of adding one
// at a time.
#pragma once

#include <cstdint>

struct FloatSteps {
    float x;             // after the additions made
    std::int64_t steps;  // how many were made (at most the limit)
    bool stopped;        // the last one reached a bound
};

// Adds `inc` to `x` up to `limit` times (float arithmetic, round to nearest even), and stops
// after the first addition whose result is >= `stopAtOrAbove` or <= `stopAtOrBelow` (pass
// infinities for no bound). A sum that no longer moves (x + inc == x) ends the run early with
// every remaining step counted, since nothing would change any more.
FloatSteps addRepeatedly(float x, float inc, std::int64_t limit, float stopAtOrAbove,
                         float stopAtOrBelow);
