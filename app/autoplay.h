// The autoplay bot: plays level after level as a person would, only by tapping buttons and
// dragging the pointer. It taps `start`, steers toward the door that raises the carried value
// most and around walls, barrels and active devils, and after each result taps `next` (win) or
// `retry` (loss). For every finished level it prints
//
//     level=L result=win|lose value=V tier=T coins=C
//
// (L the level shown on the screen, V the carried value at the end, T the finish tier or `-`,
// C the coin balance once the result panel is up) and it stops after the asked number of levels.
//
// Other files add behaviour without touching this one (app/autoplay_economy.cpp taps play on the
// boot menu and buys upgrades), e.g.
//
//     static const AutoplayHooks::Registration reg{AutoplayHooks::Moment::BeforeStart,
//         [](AutoplayContext& bot) { return bot.tap("value_button"); }};
//
// A hook returns true when it acted on this frame; the bot then does nothing else on it and asks
// again next frame. EachFrame hooks run first on every frame; BeforeStart hooks run while the
// start tap is showing, before the bot taps it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/frame_driver.h"
#include "platform/engine.h"

namespace engine {
class Collider;
}
class DevilEnemy;
class OperationType;

class AutoplayContext {
public:
    explicit AutoplayContext(engine::World& world) : world_(world) {}
    engine::World& world() { return world_; }
    // True when a tap would reach a button of that name now.
    bool canTap(const std::string& name);
    // Taps it on the coming frame when a tap would reach it; false otherwise.
    bool tap(const std::string& name);

private:
    engine::World& world_;
};

class AutoplayHooks {
public:
    enum class Moment { EachFrame, BeforeStart };
    using Hook = std::function<bool(AutoplayContext&)>;
    struct Registration {
        Registration(Moment moment, Hook hook) { AutoplayHooks::add(moment, std::move(hook)); }
    };
    static void add(Moment moment, Hook hook);
    static bool run(Moment moment, AutoplayContext& context);
};

// Watchers of a bot's run (the summary line, the balance report) hear what happens to each level,
// registered like the hooks:
//
//     static const AutoplayWatch::Registration reg{[](const AutoplayEvent& e) { ... }};
//
// A watcher only reads; it never acts on the game.
struct AutoplayLevelLine {  // the numbers of one printed level line
    std::string level;
    bool win = false;
    std::int32_t value = 0;
    std::string tier;  // "-" for none
    std::int32_t coins = 0;
    // The stored progress started again during the level (it only moves forward otherwise).
    bool wiped = false;
};
struct AutoplayEvent {
    enum class Kind {
        LevelLoaded,  // the bot has met a freshly loaded level (before any of its starts)
        Bought,       // an upgrade was bought before the start tap: `upgrade`, `price`
        LevelEnded,   // its result panel is up and its line printed: `line`
        RunEnded,     // the bot stops (all levels played, or a level that never ended)
    };
    Kind kind;
    engine::World& world;
    int levelsAsked = 0;
    const AutoplayLevelLine* line = nullptr;
    std::string upgrade{};
    std::int32_t price = 0;
};
class AutoplayWatch {
public:
    using Watcher = std::function<void(const AutoplayEvent&)>;
    struct Registration {
        explicit Registration(Watcher watcher) { AutoplayWatch::add(std::move(watcher)); }
    };
    static void add(Watcher watcher);
    static void emit(const AutoplayEvent& event);
};

// The finish tier of value c against thresholds P: the k (0 ... 12) with P(k-1) < c < P(k),
// P(-1) = 10; none otherwise.
std::optional<int> finishTierOf(std::int32_t c, const std::vector<std::int32_t>& prices);

// Where the bot wants the runner: the x of the best lane at the next row of doors and
// obstacles. Exposed for tests.
struct LanePlan {
    float targetX = 0;
    bool rowAhead = false;
    std::int64_t expectedGain = 0;
};
// The walls, barrels, devils and doors of the loaded level, found by one search of the tree
// and searched again only once the tree has changed (World::treeVersion): a door taken, a level
// loaded. Their activity, records and positions are read live at every plan.
class TrackItems {
public:
    enum class Kind { Obstacle, Devil, Door };
    enum class Volume { Box, Sphere, Capsule, None };  // which collider gives the bounds
    struct Entry {
        engine::SceneObject* object;
        Kind kind;
        const DevilEnemy* devil = nullptr;  // Devil: its DevilEnemy, if any
        const OperationType* door = nullptr;
        // A door's sliding gate: the nearest object, from the door up, with a one-door gate.
        const engine::SceneObject* slider = nullptr;
        const engine::Component* gate = nullptr;  // its OperationsOneDoor or OperationsOneDoorEnd
        bool endGate = false;
        Volume volume = Volume::None;
        const engine::Collider* collider = nullptr;
    };
    // The entries of `world` now, depth-first as the tree is.
    const std::vector<Entry>& of(engine::World& world);

private:
    std::vector<Entry> entries_;
    const engine::World* world_ = nullptr;
    std::uint64_t version_ = 0;
};

// Where a sliding gate at `x`, heading `dir` (+1 or -1) at `speed`, will be after `seconds`, as
// the bot reckons it: moved once a frame of 1/60 s, turning at 15 and at 0. Exposed for tests.
float slideX(float x, float dir, float speed, float seconds);

// With `worst`, the lane that lowers the value most instead: a careless player, for tests of
// the losing paths. `items` keeps the level's list between plans.
LanePlan planLane(engine::World& world, TrackItems& items, bool worst = false);
LanePlan planLane(engine::World& world, bool worst = false);

// Steering as a finger on the screen does it: down mid-screen, then dragged toward the lane
// planLane picks, lifted and put down again when it would leave the screen.
class Steering {
public:
    bool worst = false;  // steer into the worst lane instead (see planLane)
    // Sets the pointer for the coming frame (the runner must be running).
    void step(engine::World& world);
    void release(engine::World& world);

private:
    bool held_ = false;
    engine::Vec2 pointer_{540, 960};  // engine coordinates (y from the bottom)
    TrackItems items_;
};

// What every bot keeps of its run: the levels done, the time limit of the level being played,
// and the run's end (told to the watchers once).
class AutoplayRun {
public:
    explicit AutoplayRun(int levelsAsked) : levelsAsked_(levelsAsked) {}

    // Game seconds one level may take before the bot gives up (exit 1).
    static constexpr double levelTimeLimit = 600;

    // Counts a frame of the level being played. Past the time limit it says so on stderr, ends
    // the run with exit code 1 and returns false.
    bool frameInTime(engine::World& world);
    void levelLoaded() { levelFrames_ = 0; }
    void levelDone() { ++levelsDone_; }
    bool allDone() const { return levelsDone_ >= levelsAsked_; }
    void end(engine::World& world);
    bool ended() const { return ended_; }
    int exitCode() const { return exitCode_; }

private:
    int levelsAsked_;
    int levelsDone_ = 0;
    std::int64_t levelFrames_ = 0;
    int exitCode_ = 0;
    bool ended_ = false;
};

class AutoplayDriver : public FrameDriver {
public:
    explicit AutoplayDriver(const AppOptions& options);
    bool beforeFrame(GameSetup& game) override;
    // Stopped early (a signal, the window closed): the watchers still hear of the run's end.
    void endRun(GameSetup& game) override;
    int exitCode() const override { return run_.exitCode(); }

    static constexpr double levelTimeLimit = AutoplayRun::levelTimeLimit;

private:
    enum class Phase { WaitStart, Running, WaitResult, Leaving };
    void report(engine::World& world, bool win);

    AppOptions options_;
    AutoplayRun run_;
    Phase phase_ = Phase::WaitStart;
    engine::Handle<engine::Component> runner_;  // the runner of the level being played
    std::string levelLabel_;
    std::int32_t levelAtLoad_ = 0;  // the stored level when the level was loaded
    Steering steering_;
};
