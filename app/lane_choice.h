// The phone bot's choice of lane at the next row: the lanes from -maxX to maxX a quarter apart,
// each scored by what it runs through, the best score winning and the lane nearest the runner
// among equals.
//
// A lane runs through an item when the runner's half width around it reaches the item's x span.
// Moving along the lanes, that starts at one lane and stops at a later one for every item (the
// sums only grow with the lane), so the lanes fall into runs that run through the same items
// and score the same. The score is reckoned once per run, in the items' order, instead of once
// per lane; the choice is that of scoring lane by lane.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

struct LaneItem {
    float zNear, xMin, xMax;
    std::int64_t effect;  // what running through it does to the year, or kLaneLoss
};

// A sure loss: a lane running through one scores it, whatever else it runs through.
inline constexpr std::int64_t kLaneLoss = std::numeric_limits<std::int32_t>::min();

class LaneChooser {
public:
    // The lane for a runner at `x` `rHalf` wide either side: the highest score, or with `worst`
    // the lowest; among equal scores the nearest to `x`, and among those the leftmost. `items`
    // must not be empty.
    float choose(const std::vector<LaneItem>& items, float maxX, float x, float rHalf, bool worst);

    // The score of a lane running through `items` one by one: effects add up, a loss anywhere
    // (or a sum that lands on the loss) stays a loss.
    static std::int64_t scoreOf(std::int64_t score, std::int64_t effect) {
        return effect == kLaneLoss || score == kLaneLoss ? kLaneLoss : score + effect;
    }

private:
    // The lanes, added up from -maxX as the scan has always counted them. Built again when maxX
    // differs, bit for bit, from the one they were built for.
    void buildLanes(float maxX);
    std::vector<float> lanes_;
    std::uint32_t lanesFor_ = 0;
    bool lanesBuilt_ = false;
    // Room kept from call to call.
    struct Span {
        std::uint32_t from, to;  // the lanes [from, to) that run through the item
    };
    std::vector<Span> spans_;
    std::vector<std::uint32_t> cuts_;
};
