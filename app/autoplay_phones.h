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
#include <vector>

#include "app/app_options.h"
#include "app/autoplay.h"
#include "app/frame_driver.h"
#include "app/lane_choice.h"
#include "platform/engine.h"

// What the phone bot asks of the world every frame, found again only when a search of the tree
// could find something else (World::treeVersion: objects made or destroyed, components added,
// tags or parents set) or an object's active flag changed (the runner is looked for on active
// objects only). Raw pointers hold while neither has moved. When the tree has changed, the
// tagged objects whose makeup has not (SceneObject::makeupVersion) keep what was made of them.
class PhoneTrackCache {
public:
    engine::Component* runner(engine::World& world);  // the Player, else the Evolution
    bool runnerIsPlayer(engine::World& world);
    // Every object with a tag that the bot weighs (obstacles, devils, doors with their record),
    // in the order they were first given a tag (World::forEachTagged), with what its tag and
    // components make of it. planPhoneLane's choice does not depend on that order.
    struct Tagged {
        enum class Kind { Loss, Devil, TimeGate, Opera } kind;
        engine::SceneObject* object;
        const engine::Component* part;     // the DevilEnemy or the OperationType
        int timeUnit;                      // TimeGate: the TimeUnit of its tag
        const engine::Collider* collider;  // the first box, sphere or capsule, or nullptr
        enum class Shape { Box, Sphere, Capsule } shape;
        // Its world box (planPhoneLane's), kept while the object's poseVersion and the world's
        // colliderShapeVersion are those it was worked out at.
        struct Box {
            bool built = false, found = false;
            std::uint64_t pose = 0, shapes = 0;
            engine::Vec3 lo{}, hi{};
        };
        mutable Box box{};
    };
    const std::vector<Tagged>& tagged(engine::World& world);

    // planPhoneLane's list of what lies ahead and its chooser, kept to reuse their room (and the
    // chooser's lanes) from frame to frame.
    std::vector<LaneItem> items;
    LaneChooser lanes;
    // What lies ahead this frame, in the order of `tagged`; what passing each does is asked only
    // of those that may be in the nearest row.
    struct Ahead {
        std::uint32_t tagged;
        float zNear, xMin, xMax;
        enum class Effect { Unknown, None, Some } known;
        std::int64_t effect;
    };
    std::vector<Ahead> ahead;

private:
    void refresh(engine::World& world);
    const engine::World* world_ = nullptr;
    std::uint64_t treeVersion_ = 0, activationVersion_ = 0;
    engine::Component* runner_ = nullptr;
    bool isPlayer_ = false;
    std::vector<Tagged> tagged_;
    // Every tagged object of the last look, weighed or not, with its makeup then and its place
    // in `tagged_` (kNotWeighed: one the bot ignores); with the look before, kept for its room.
    static constexpr std::uint32_t kNotWeighed = ~std::uint32_t{0};
    struct Seen {
        const engine::SceneObject* object;  // compared, never read through
        std::uint64_t makeup;
        std::uint32_t tagged;
    };
    std::vector<Seen> seen_, lastSeen_;
    std::vector<Tagged> lastTagged_;
};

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
    static PhoneRunnerView of(engine::World& world, PhoneTrackCache& cache);
};

// The x the runner should head for at the next row of doors and obstacles; with `worst`, the lane
// that hurts most (a sure loss where it can find one). Exposed for tests.
float planPhoneLane(engine::World& world, const PhoneRunnerView& runner, bool worst);
float planPhoneLane(engine::World& world, const PhoneRunnerView& runner, bool worst,
                    PhoneTrackCache& cache);

// A finger on the screen steering the variant runner toward planPhoneLane's lane.
class PhoneSteering {
public:
    bool worst = false;
    // `track`: the caller's view of the track, when it keeps one (else the steering's own).
    void step(engine::World& world, PhoneTrackCache* track = nullptr);
    void release(engine::World& world);

private:
    PhoneTrackCache track_;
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
    PhoneTrackCache track_;
};
