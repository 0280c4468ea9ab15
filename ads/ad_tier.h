// The three eCPM tiers of every ad format's waterfall, and a format's ladder of tier flags.
#pragma once

#include <atomic>
#include <optional>

enum class AdTier { High = 0, Medium = 1, Low = 2 };

// The one of three per-tier things that belongs to `tier`; a value outside the three reads as Low.
template <class T>
T& byTier(AdTier tier, T& high, T& medium, T& low) {
    switch (tier) {
        case AdTier::High:
            return high;
        case AdTier::Medium:
            return medium;
        case AdTier::Low:
            break;
    }
    return low;
}

// One format's three tier flags. Every writer leaves exactly one set; the current tier is the
// first one set, High before Medium before Low.
struct TierLadder {
    std::atomic<bool>* high;
    std::atomic<bool>* medium;
    std::atomic<bool>* low;

    std::atomic<bool>& flag(AdTier tier) const { return byTier(tier, *high, *medium, *low); }
    void setOnly(AdTier tier) const {
        *high = tier == AdTier::High;
        *medium = tier == AdTier::Medium;
        *low = tier == AdTier::Low;
    }
    std::optional<AdTier> current() const {  // none when no flag is set
        if (*high) return AdTier::High;
        if (*medium) return AdTier::Medium;
        if (*low) return AdTier::Low;
        return std::nullopt;
    }
};
