// The three eCPM tiers of every ad format's waterfall, and a format's tier ladder.
#pragma once

#include <atomic>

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

// Where a failure of `failed` moves a ladder: High to Medium, Medium to Low, Low back to High.
constexpr AdTier tierBelow(AdTier failed) {
    switch (failed) {
        case AdTier::High:
            return AdTier::Medium;
        case AdTier::Medium:
            return AdTier::Low;
        case AdTier::Low:
            break;
    }
    return AdTier::High;
}

// A format's ladder: the current tier, held as one atomic value, so that setting a tier is one
// store and a reader on any thread sees exactly one tier. The format's three tier flags are views
// of it (Flag), each true while the ladder is at its tier.
class TierLadder {
public:
    explicit TierLadder(AdTier start = AdTier::High) : tier_(start) {}
    TierLadder(const TierLadder&) = delete;
    TierLadder& operator=(const TierLadder&) = delete;

    AdTier current() const { return tier_.load(); }
    void setOnly(AdTier tier) { tier_.store(tier); }
    bool is(AdTier tier) const { return current() == tier; }

    // One tier flag: reads the ladder, never writes it.
    class Flag {
    public:
        constexpr Flag(const TierLadder& ladder, AdTier tier) : ladder_(&ladder), tier_(tier) {}
        bool load() const { return ladder_->is(tier_); }
        operator bool() const { return load(); }

    private:
        const TierLadder* ladder_;
        AdTier tier_;
    };
    Flag flag(AdTier tier) const { return {*this, tier}; }

private:
    std::atomic<AdTier> tier_;
};
