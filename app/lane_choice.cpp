#include "app/lane_choice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void LaneChooser::buildLanes(float maxX) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &maxX, sizeof bits);
    if (lanesBuilt_ && bits == lanesFor_) return;
    lanes_.clear();
    for (float lane = -maxX; lane <= maxX + 1e-3f; lane += 0.25f) {
        lanes_.push_back(lane);
        if (lane + 0.25f == lane) break;  // too far out for a quarter to count: one lane
    }
    lanesFor_ = bits;
    lanesBuilt_ = true;
}

float LaneChooser::choose(const std::vector<LaneItem>& items, float maxX, float x, float rHalf,
                          bool worst) {
    buildLanes(maxX);
    const auto lanes = static_cast<std::uint32_t>(lanes_.size());
    spans_.clear();
    cuts_.clear();
    cuts_.push_back(0);
    cuts_.push_back(lanes);
    for (const LaneItem& it : items) {
        // The lanes left of the item (their right edge short of it) come first, those right of
        // it last: lane + rHalf and lane - rHalf never fall as the lane grows.
        const auto first = std::partition_point(lanes_.begin(), lanes_.end(),
                                                [&](float lane) { return lane + rHalf < it.xMin; });
        const auto last = std::partition_point(
            first, lanes_.end(), [&](float lane) { return !(lane - rHalf > it.xMax); });
        const Span span{static_cast<std::uint32_t>(first - lanes_.begin()),
                        static_cast<std::uint32_t>(last - lanes_.begin())};
        spans_.push_back(span);
        cuts_.push_back(span.from);
        cuts_.push_back(span.to);
    }
    std::sort(cuts_.begin(), cuts_.end());
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());

    float best = x;
    std::int64_t bestScore =
        worst ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t c = 0; c + 1 < cuts_.size(); ++c) {
        // Every lane of [from, to) runs through the same items.
        const std::uint32_t from = cuts_[c], to = cuts_[c + 1];
        std::int64_t score = 0;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (spans_[i].from <= from && from < spans_[i].to)
                score = scoreOf(score, items[i].effect);
        const bool better = worst ? score < bestScore : score > bestScore;
        if (!better && score != bestScore) continue;  // no lane of the run can win
        // The run's lane nearest to x, the leftmost of equals. lane - x never falls as the lane
        // grows: the distances fall up to the first lane at or right of x and grow from there,
        // so the nearest is that lane or the leftmost of those level with the one before it.
        std::uint32_t nearest = from;
        if (!std::isnan(x)) {
            const auto first = lanes_.begin() + from, last = lanes_.begin() + to;
            const auto right = std::partition_point(first, last, [&](float l) { return l < x; });
            const auto k = static_cast<std::uint32_t>(right - lanes_.begin());
            nearest = k;
            if (k > from) {
                const float before = lanes_[k - 1] - x;
                const auto level =
                    std::partition_point(first, right, [&](float l) { return l - x < before; });
                const auto left = static_cast<std::uint32_t>(level - lanes_.begin());
                if (k == to || std::fabs(before) <= std::fabs(lanes_[k] - x)) nearest = left;
            }
        }
        // With no x to be near (not a number), no distance is less than another: the first.
        const float distance = std::fabs(lanes_[nearest] - x);
        if (better || distance < bestDistance) {
            bestScore = score;
            best = lanes_[nearest];
            bestDistance = distance;
        }
    }
    return best;
}
