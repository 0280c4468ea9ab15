// The game as it plays: one "GamePlay" frame in the middle of a run (the real scene, the bot
// steering, the runner moving, doors sliding, labels updating), and whole levels played by the
// autoplay bot. The bot's own work before a frame is not part of the frame's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/headless.h"
#include "bench/alloc_count.h"
#include "run/player_shoes.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The bot prints a line per level; a benchmark's own report goes to the same stream, so the bot
// writes to nowhere while a benchmark runs.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

std::unique_ptr<GameSetup> newGame(int levels, std::uint64_t seed, const std::string& scene = {},
                                   const std::string& contentSet = {}) {
    AppOptions o;
    o.headless = true;
    o.fresh = true;
    o.autoplay = true;
    o.levels = levels;
    o.seed = seed;
    o.scene = scene;
    o.contentSet = contentSet;
    o.configPath = SHOE_RUNNER_CONFIG;
    SetupResult made = createGame(o);
    if (!made.game) return nullptr;
    SetupResult driven = attachDriver(std::move(made.game));
    std::string error;
    if (!driven.game || !driven.game->start(error)) return nullptr;
    return std::move(driven.game);
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// One frame of a run under way: frames before the run and its first second are played but not
// timed, so every timed frame has the runner moving through the track.
void gamePlayFrame(benchmark::State& state) {
    QuietStdout quiet;
    auto game = newGame(1 << 30, 7);
    if (!game) {
        state.SkipWithError("cannot set up the game");
        return;
    }
    engine::World& world = *game->world;
    int runningFrames = 0;
    std::vector<double> micros;
    micros.reserve(1 << 22);
    std::size_t allocations = 0, maxAllocations = 0;
    for (auto _ : state) {
        for (;;) {
            if (!game->driver->beforeFrame(*game)) {
                state.SkipWithError("the bot stopped");
                return;
            }
            PlayerShoes* runner = PlayerShoes::Instance.get();
            runningFrames = runner && runner->gamerun ? runningFrames + 1 : 0;
            if (runningFrames > 60) break;
            world.frame(kFrame);
            game->driver->afterFrame(*game);
        }
        std::size_t made = 0;
        const auto t0 = std::chrono::steady_clock::now();
        {
            bench::CountAllocations count;
            world.frame(kFrame);
            made = count.made();
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        if (micros.size() < micros.capacity()) micros.push_back(seconds * 1e6);
        allocations += made;
        maxAllocations = std::max(maxAllocations, made);
        game->driver->afterFrame(*game);
    }
    state.counters["median_us"] = quantile(micros, 0.5);
    state.counters["p99_us"] = quantile(micros, 0.99);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) /
        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["max_allocs"] = static_cast<double>(maxAllocations);
}
BENCHMARK(gamePlayFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Levels the autoplay bot plays a second, from a fresh store, setup included.
void autoplayLevels(benchmark::State& state) {
    QuietStdout quiet;
    const int levels = static_cast<int>(state.range(0));
    std::uint64_t seed = 1;
    for (auto _ : state) {
        auto game = newGame(levels, seed++);
        if (!game) {
            state.SkipWithError("cannot set up the game");
            return;
        }
        engine::HeadlessClock clock;
        while (stepFrame(*game, clock.nextFrameDelta())) {
        }
        if (game->driver->exitCode() != 0) {
            state.SkipWithError("the bot failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * levels);
    state.SetLabel("items/s = levels a second");
}
BENCHMARK(autoplayLevels)->Arg(15)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Levels the phone variants' bot plays a second, as `--headless --autoplay --levels 20 --seed 5
// --scene SCENE [--content SET]` counts them: from its first level's load to its last result,
// the setup and the boot scene left out.
void phoneBotLevels(benchmark::State& state, const char* scene, const char* contentSet) {
    QuietStdout quiet;
    constexpr int kLevels = 20;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = newGame(kLevels, 5, scene, contentSet);
        if (!game) {
            state.SkipWithError("cannot set up the game");
            return;
        }
        engine::HeadlessClock clock;
        // The scene asked for is loaded by the first frame.
        if (!stepFrame(*game, clock.nextFrameDelta())) {
            state.SkipWithError("the game ended at once");
            return;
        }
        state.ResumeTiming();
        while (stepFrame(*game, clock.nextFrameDelta())) {
        }
        state.PauseTiming();
        const int exit = game->driver->exitCode();
        game.reset();
        state.ResumeTiming();
        if (exit != 0) {
            state.SkipWithError("the bot failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLevels);
    state.SetLabel("items/s = levels a second");
}
BENCHMARK_CAPTURE(phoneBotLevels, chase_default, "PhoneChase", "default")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(phoneBotLevels, chase_classic, "PhoneChase", "classic")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(phoneBotLevels, evolution_default, "PhoneEvolution", "default")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The game logic's time per frame as the browser page measures it (platform/web/page.cpp: the
// sum of every stepFrame's time over the run, divided by the frames): the bot's 15 levels on
// seed 7 from a fresh store, the run of `tests/web/browser_test.py --measure`, so that the two
// figures compare like for like. Setup is outside the timed frames, scene loads inside.
void autoplayFrameLogic(benchmark::State& state) {
    QuietStdout quiet;
    std::int64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto game = newGame(15, 7);
        if (!game) {
            state.SkipWithError("cannot set up the game");
            return;
        }
        engine::HeadlessClock clock;
        double runSeconds = 0;
        for (;;) {
            const double delta = clock.nextFrameDelta();
            const auto t0 = std::chrono::steady_clock::now();
            const bool more = stepFrame(*game, delta);
            if (!more) break;
            runSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ++frames;
        }
        if (game->driver->exitCode() != 0) {
            state.SkipWithError("the bot failed");
            return;
        }
        state.SetIterationTime(runSeconds);
        seconds += runSeconds;
    }
    state.counters["frames_per_run"] =
        static_cast<double>(frames) /
        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["us_per_frame"] = frames > 0 ? seconds * 1e6 / static_cast<double>(frames) : 0;
}
BENCHMARK(autoplayFrameLogic)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
