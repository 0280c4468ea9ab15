// The autoplay bot of the phone-evolution variants ("PhoneEvolution", "PhoneChase"). Like the
// shoe runner's bot it plays only by tapping and dragging: it taps `start`, steers toward the
// door that raises the year most and away from walls, barrels and active devils, and after each
// result taps `next` (win) or `retry` (loss). For every finished level it prints
//
//     level=L result=win|lose value=YEAR tier=- coins=C
//
// (YEAR the year reached: for Evolution the year at the finish line, before it counts down),
// and the shoe runner's bot's watchers (the summary line, the balance report) hear its levels.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_options.h"
#include "app/autoplay.h"
#include "app/frame_driver.h"
#include "platform/engine.h"

// The variant runner of the loaded scene, seen the same way for both kinds.
struct PhoneRunnerView {
    engine::Component* runner = nullptr;  // Player or Evolution; nullptr: none in the scene
    bool isPlayer = false;
    bool running = false;    // it moves and the bot may steer
    bool finishing = false;  // counting the year down at the finish
    std::int32_t year = 0;
    float x = 0;      // across the track
    float maxX = 0;   // how far it may be steered either way
    float speed = 0;  // forward, units per second

    static PhoneRunnerView of(engine::World& world);
};

// The x the runner should head for at the next row of doors and obstacles; with `worst`, the lane
// that hurts most (a sure loss where it can find one). Exposed for tests.
float planPhoneLane(engine::World& world, const PhoneRunnerView& runner, bool worst);

// A finger on the screen steering the variant runner toward planPhoneLane's lane.
class PhoneSteering {
public:
    bool worst = false;
    void step(engine::World& world);
    void release(engine::World& world);

private:
    bool held_ = false;
    engine::Vec2 pointer_{540, 960};
};

// Whether `scene` is one of the variants' scenes (the bot of this file plays those).
bool isPhoneScene(const std::string& scene);

class PhoneAutoplayDriver : public FrameDriver {
public:
    explicit PhoneAutoplayDriver(const AppOptions& options)
        : options_(options), run_(options.levels) {}
    bool beforeFrame(GameSetup& game) override;
    void endRun(GameSetup& game) override;
    int exitCode() const override { return run_.exitCode(); }

    static constexpr double levelTimeLimit = AutoplayRun::levelTimeLimit;

private:
    enum class Phase { WaitStart, Running, WaitResult, Leaving };
    void report(engine::World& world, bool win);

    AppOptions options_;
    AutoplayRun run_;
    Phase phase_ = Phase::WaitStart;
    engine::Handle<engine::Component> runner_;
    std::int32_t year_ = 0;
    PhoneSteering steering_;
};
