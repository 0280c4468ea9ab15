// The end of every bot run: one summary line after the level lines,
//
//     summary levels=N wins=W levels_per_second=R tiers=T:n,... coins=C wipes=K
//
// (tiers: how many levels ended on each finish tier, "-" for none, in tier order; a wipe is a
// level during which the stored progress started again from the beginning), and on a terminal,
// for runs of more than 50 levels, a progress bar on stderr while it plays.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "app/autoplay.h"

namespace {

constexpr int kProgressFromLevels = 50;
constexpr int kBarWidth = 40;

struct Tally {
    int levels = 0, wins = 0, wipes = 0;
    std::map<int, int> tiers;  // -1 for none
    std::chrono::steady_clock::time_point began{};
    bool running = false;
    bool barShown = false;
};
Tally tally;

void drawBar(int done, int asked) {
    const int filled = asked > 0 ? done * kBarWidth / asked : 0;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    std::fprintf(stderr, "\r[%s] %d/%d levels", bar.c_str(), done, asked);
    std::fflush(stderr);
    tally.barShown = true;
}

// The bar stands while a level plays and goes before the next line is printed.
void eraseBar() {
    if (!tally.barShown) return;
    std::fprintf(stderr, "\r\33[K");
    std::fflush(stderr);
    tally.barShown = false;
}

void watch(const AutoplayEvent& e) {
    switch (e.kind) {
        case AutoplayEvent::Kind::LevelLoaded:
            eraseBar();
            if (!tally.running) {
                tally = Tally{};
                tally.running = true;
                tally.began = std::chrono::steady_clock::now();
            }
            return;
        case AutoplayEvent::Kind::Bought:
            return;
        case AutoplayEvent::Kind::LevelEnded: {
            const AutoplayLevelLine& l = *e.line;
            ++tally.levels;
            tally.wins += l.win ? 1 : 0;
            ++tally.tiers[l.tier == "-" ? -1 : std::stoi(l.tier)];
            tally.wipes += l.wiped ? 1 : 0;
            if (e.levelsAsked > kProgressFromLevels && isatty(STDERR_FILENO))
                drawBar(tally.levels, e.levelsAsked);
            return;
        }
        case AutoplayEvent::Kind::RunEnded: {
            eraseBar();
            const double seconds =
                tally.running
                    ? std::chrono::duration<double>(std::chrono::steady_clock::now() - tally.began)
                          .count()
                    : 0;
            std::string tiers;
            for (const auto& [tier, n] : tally.tiers)
                tiers += (tiers.empty() ? "" : ",") +
                         (tier < 0 ? std::string("-") : std::to_string(tier)) + ":" +
                         std::to_string(n);
            if (tiers.empty()) tiers = "none";
            std::printf(
                "summary levels=%d wins=%d levels_per_second=%.1f tiers=%s coins=%d "
                "wipes=%d\n",
                tally.levels, tally.wins, seconds > 0 ? tally.levels / seconds : 0.0, tiers.c_str(),
                e.world.store().getInt("coin", 0), tally.wipes);
            std::fflush(stdout);
            tally = Tally{};
            return;
        }
    }
}

const AutoplayWatch::Registration summary{watch};

}  // namespace
