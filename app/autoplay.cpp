#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/buttons.h"
#include "app/float_steps.h"
#include "app/game_setup.h"
#include "platform/components.h"
#include "run/contact_tags.h"
#include "run/devil_enemy.h"
#include "run/game_manager.h"
#include "run/operation_type.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "track/operation_gates.h"

// ---------------------------------------------------------------------------------------------
// Hooks and taps.

namespace {
std::vector<AutoplayHooks::Hook>& hooks(AutoplayHooks::Moment m) {
    static std::vector<AutoplayHooks::Hook> eachFrame, beforeStart;
    return m == AutoplayHooks::Moment::EachFrame ? eachFrame : beforeStart;
}
}  // namespace

void AutoplayHooks::add(Moment moment, Hook hook) { hooks(moment).push_back(std::move(hook)); }

bool AutoplayHooks::run(Moment moment, AutoplayContext& context) {
    for (auto& h : hooks(moment))
        if (h(context)) return true;
    return false;
}

namespace {
std::vector<AutoplayWatch::Watcher>& watchers() {
    static std::vector<AutoplayWatch::Watcher> list;
    return list;
}
}  // namespace

void AutoplayWatch::add(Watcher watcher) { watchers().push_back(std::move(watcher)); }

void AutoplayWatch::emit(const AutoplayEvent& event) {
    for (const auto& w : watchers()) w(event);
}

bool AutoplayContext::canTap(const std::string& name) {
    // Nothing can be tapped through a full-screen ad.
    return !world_.applicationPaused() && findPressableButton(world_, name) != nullptr;
}

bool AutoplayContext::tap(const std::string& name) {
    if (!canTap(name)) return false;
    engine::World* w = &world_;
    world_.dispatcher().post([w, name] { pressButton(*w, name); });
    return true;
}

std::optional<int> finishTierOf(std::int32_t c, const std::vector<std::int32_t>& prices) {
    std::int32_t below = 10;
    for (int k = 0; k <= 12 && static_cast<std::size_t>(k) < prices.size(); ++k) {
        const std::int32_t above = prices[static_cast<std::size_t>(k)];
        if (below < c && c < above) return k;
        below = above;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Reading the track ahead.

float slideX(float x, float dir, float speed, float seconds) {
    // The bot has always predicted a gate as if it were moved once a frame of 1/60 s, for as
    // many frames as a float clock counting 0, dt, 2 dt ... stays below `seconds`, each move
    // x += dir * speed * dt followed by the gate's turn at 15 and at 0. Its choices depend on
    // that prediction to the last bit, so it is worked out with the very same float sums, in
    // jumps (addRepeatedly): first the clock's frames, then the gate's runs from turn to turn.
    constexpr float dt = 1.0f / 60.0f;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    if (!(seconds > 0)) return x;
    const FloatSteps clock =
        addRepeatedly(0.0f, dt, std::numeric_limits<std::int64_t>::max(), seconds, -kInf);
    // A float clock stalls near 2^19 s: a time beyond it is never reached, and the gate's
    // place then is anyone's guess; it stays where it is.
    if (!clock.stopped) return x;
    std::int64_t frames = clock.steps;
    while (frames > 0) {
        // Only a turn that changes the heading ends a run: at 15 unless already heading down,
        // at 0 unless already heading up.
        const FloatSteps run =
            addRepeatedly(x, dir * speed * dt, frames, dir == -1 ? kInf : 15, dir == 1 ? -kInf : 0);
        x = run.x;
        frames -= run.steps;
        if (!run.stopped) break;
        dir = x >= 15 ? -1 : 1;
    }
    return x;
}

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr float kTrackHalf = PlayerShoes::kTrackHalfWidth;
constexpr std::int64_t kLoss = std::numeric_limits<std::int32_t>::min();

using Volume = TrackItems::Volume;

// Which collider gives an object's bounds: its first box, else its first sphere, else its first
// capsule.
Volume volumeOf(const SceneObject& o, const engine::Collider*& collider) {
    if ((collider = o.getComponent<engine::BoxCollider>())) return Volume::Box;
    if ((collider = o.getComponent<engine::SphereCollider>())) return Volume::Sphere;
    if ((collider = o.getComponent<engine::CapsuleCollider>())) return Volume::Capsule;
    return Volume::None;
}

// World-space centre and half extents of an object's bounding collider (axis-aligned bound of
// its rotated box); its visual's box, or a unit box, when it has none.
void bounds(const SceneObject& o, Volume volume, const engine::Collider* collider, Vec3& centre,
            Vec3& half) {
    const engine::Quat r = o.rotation();
    Vec3 local{0.5f, 0.5f, 0.5f};
    Vec3 offset{};
    switch (volume) {
        case Volume::Box:
            local = static_cast<const engine::BoxCollider*>(collider)->size() * 0.5f;
            offset = collider->center();
            break;
        case Volume::Sphere: {
            const float radius = static_cast<const engine::SphereCollider*>(collider)->radius();
            local = {radius, radius, radius};
            offset = collider->center();
            break;
        }
        case Volume::Capsule: {
            auto* c = static_cast<const engine::CapsuleCollider*>(collider);
            local = {c->radius(), c->height() * 0.5f, c->radius()};
            offset = c->center();
            break;
        }
        case Volume::None:
            if (o.visual) local = o.visual->size * 0.5f;
            break;
    }
    const Vec3 ax = r.rotate({local.x, 0, 0}), ay = r.rotate({0, local.y, 0}),
               az = r.rotate({0, 0, local.z});
    half = {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
            std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
            std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    centre = o.position() + r.rotate(offset);
}

// The x shift a door's sliding gate will have made by the time the runner reaches it.
float slideShift(const TrackItems::Entry& e, float seconds) {
    if (!e.slider) return 0;
    float dir = 0, speed = 0;
    bool animated = false;
    if (e.endGate) {
        auto* g = static_cast<const OperationsOneDoorEnd*>(e.gate);
        animated = g->animated, dir = g->direction.x, speed = g->speed;
    } else {
        auto* g = static_cast<const OperationsOneDoor*>(e.gate);
        animated = g->animated, dir = g->direction.x, speed = g->speed;
    }
    if (!animated) return 0;
    const float x = e.slider->position().x;
    return slideX(x, dir, speed, seconds) - x;
}

struct Item {
    float zNear, zFar, xMin, xMax;
    std::int64_t effect;  // change of the carried value; kLoss ends the run
    const TrackItems::Entry* door = nullptr;
};

}  // namespace

const std::vector<TrackItems::Entry>& TrackItems::of(engine::World& world) {
    if (world_ == &world && version_ == world.treeVersion()) return entries_;
    world_ = &world;
    version_ = world.treeVersion();
    entries_.clear();
    world.forEachObject([&](SceneObject& o) {
        Entry e{&o, Kind::Obstacle};
        if (o.tag() == tags::kWall || o.tag() == tags::kBarrell) {
            e.kind = Kind::Obstacle;
        } else if (o.tag() == tags::kDevil) {
            e.kind = Kind::Devil;
            e.devil = o.getComponent<DevilEnemy>();
        } else if (o.tag() == tags::kOpera) {
            e.kind = Kind::Door;
            e.door = o.getComponent<OperationType>();
            for (const SceneObject* p = &o; p; p = p->parent()) {
                if (auto* g = p->getComponent<OperationsOneDoor>()) {
                    e.slider = p, e.gate = g;
                    break;
                }
                if (auto* g = p->getComponent<OperationsOneDoorEnd>()) {
                    e.slider = p, e.gate = g, e.endGate = true;
                    break;
                }
            }
        } else {
            return;
        }
        e.volume = volumeOf(o, e.collider);
        entries_.push_back(e);
    });
    return entries_;
}

LanePlan planLane(engine::World& world, bool worst) {
    TrackItems items;
    return planLane(world, items, worst);
}

LanePlan planLane(engine::World& world, TrackItems& track, bool worst) {
    LanePlan plan;
    PlayerShoes* runner = PlayerShoes::Instance.get();
    if (!runner) return plan;
    const SceneObject& self = runner->object();
    Vec3 rc, rh;
    {
        const engine::Collider* collider = nullptr;
        const Volume volume = volumeOf(self, collider);
        bounds(self, volume, collider, rc, rh);
    }
    const float x = self.position().x;
    const float rHalf = std::max(rh.x, 0.3f) + 0.25f;  // a little margin, as a careful player
    const float front = rc.z - rh.z;
    const float speed = std::max(runner->speed_player, 0.1f);
    plan.targetX = x;

    // What is ahead, its sideways extent for now unshifted: where a sliding door will be only
    // matters for the next row.
    // Reused from plan to plan (the bot plans every frame).
    thread_local std::vector<Item> items;
    thread_local std::vector<const Item*> row;
    items.clear();
    row.clear();
    for (const TrackItems::Entry& e : track.of(world)) {
        const SceneObject& o = *e.object;
        if (!o.activeInHierarchy() || &o == &self) continue;
        std::int64_t effect = 0;
        const TrackItems::Entry* door = nullptr;
        switch (e.kind) {
            case TrackItems::Kind::Obstacle:
                effect = kLoss;
                break;
            case TrackItems::Kind::Devil:
                if (!e.devil || !e.devil->active) continue;
                effect = kLoss;
                break;
            case TrackItems::Kind::Door:
                if (!e.door || !e.door->active) continue;
                door = &e;
                if (e.door->type == type_operation::increase)
                    effect = e.door->number;
                else if (e.door->type == type_operation::decrease)
                    effect = -std::int64_t{e.door->number};
                break;
        }
        Vec3 c, h;
        bounds(o, e.volume, e.collider, c, h);
        if (c.z + h.z < front) continue;  // behind
        items.push_back({c.z - h.z, c.z + h.z, c.x - h.x, c.x + h.x, effect, door});
    }
    if (items.empty()) return plan;

    // The next row: everything that starts within a few units of the nearest item.
    float rowNear = std::numeric_limits<float>::max();
    for (const Item& it : items) rowNear = std::min(rowNear, it.zNear);
    for (Item& it : items) {
        if (it.zNear > rowNear + 3) continue;
        if (it.door) {
            const float shift = slideShift(*it.door, std::max(0.0f, (it.zNear - front) / speed));
            it.xMin += shift;
            it.xMax += shift;
        }
        row.push_back(&it);
    }
    plan.rowAhead = true;
    // Score every lane.
    float bestX = x;
    std::int64_t bestScore =
        worst ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    float bestDistance = std::numeric_limits<float>::max();
    for (float lane = -kTrackHalf; lane <= kTrackHalf + 1e-3f; lane += 0.25f) {
        std::int64_t score = 0;
        bool touched = false;
        for (const Item* it : row) {
            if (lane + rHalf < it->xMin || lane - rHalf > it->xMax) continue;
            // Which of several doors is touched first is not known: count the one that serves
            // the aim least.
            score = !touched ? it->effect
                    : worst  ? std::max(score, it->effect)
                             : std::min(score, it->effect);
            touched = true;
        }
        const float distance = std::fabs(lane - x);
        const bool better = worst ? score < bestScore : score > bestScore;
        if (better || (score == bestScore && distance < bestDistance)) {
            bestScore = score;
            bestX = lane;
            bestDistance = distance;
        }
    }
    plan.targetX = bestX;
    plan.expectedGain = bestScore;
    return plan;
}

// ---------------------------------------------------------------------------------------------
// The bot.

namespace {
constexpr float kMaxPointerStep = 90;  // pixels per frame: a quick but human swipe
constexpr float kScreenMargin = 40;
}  // namespace

void Steering::release(engine::World& world) {
    if (held_) world.input().setPointer(false, pointer_);
    held_ = false;
}

void Steering::step(engine::World& world) {
    PlayerShoes* runner = PlayerShoes::Instance.get();
    if (!runner) return;
    const float width = world.screenSize().x;
    const float y = world.screenSize().y / 2;
    if (!held_) {
        // Finger down; the runner moves from the next frame's drag on.
        if (pointer_.x < kScreenMargin || pointer_.x > width - kScreenMargin)
            pointer_.x = width / 2;
        pointer_.y = y;
        held_ = true;
        world.input().setPointer(true, pointer_);
        return;
    }
    const LanePlan plan = planLane(world, items_, worst);
    const float dx = plan.targetX - runner->object().position().x;
    const float gain = engine::dragUnitsPerPixel(width, runner->horizontal_speed);
    float move = 0;
    if (std::fabs(dx) > 0.05f && gain > 0)
        move = std::clamp(dx / gain, -kMaxPointerStep, kMaxPointerStep);
    const float nextX = pointer_.x + move;
    if (nextX < kScreenMargin || nextX > width - kScreenMargin) {
        // Out of screen: lift the finger; it goes down again on the far side next frame.
        world.input().setPointer(false, pointer_);
        held_ = false;
        pointer_ = {move > 0 ? kScreenMargin * 2 : width - kScreenMargin * 2, y};
        return;
    }
    pointer_.x = nextX;
    world.input().setPointer(true, pointer_);
}

bool AutoplayRun::frameInTime(engine::World& world) {
    if (++levelFrames_ <= static_cast<std::int64_t>(levelTimeLimit * 60)) return true;
    std::fprintf(stderr, "autoplay: level %d did not end within %.0f s of game time\n",
                 levelsDone_ + 1, levelTimeLimit);
    exitCode_ = 1;
    end(world);
    return false;
}

void AutoplayRun::end(engine::World& world) {
    ended_ = true;
    AutoplayWatch::emit(
        {.kind = AutoplayEvent::Kind::RunEnded, .world = world, .levelsAsked = levelsAsked_});
}

AutoplayDriver::AutoplayDriver(const AppOptions& options)
    : options_(options), run_(options.levels) {}

void AutoplayDriver::report(engine::World& world, bool win) {
    PlayerShoes* runner = PlayerShoes::Instance.get();
    const std::int32_t value = runner ? runner->counter : 0;
    std::string tier = "-";
    if (win && runner)
        if (auto t = finishTierOf(value, runner->shoesPrice)) tier = std::to_string(*t);
    std::string level = levelLabel_;
    if (CanvasManager* screen = CanvasManager::instance.get())
        if (engine::UiText* label = screen->level_nbr_txt.get()) level = label->text;
    const std::string prefix = "LEVEL ";
    if (level.rfind(prefix, 0) == 0) level = level.substr(prefix.size());
    const std::int32_t coins = world.store().getInt("coin", 0);
    std::printf("level=%s result=%s value=%d tier=%s coins=%d\n", level.c_str(),
                win ? "win" : "lose", value, tier.c_str(), coins);
    std::fflush(stdout);
    run_.levelDone();
    const AutoplayLevelLine line{level, win,   value,
                                 tier,  coins, GameManager::levelIn(world) < levelAtLoad_};
    AutoplayWatch::emit({.kind = AutoplayEvent::Kind::LevelEnded,
                         .world = world,
                         .levelsAsked = options_.levels,
                         .line = &line});
}

void AutoplayDriver::endRun(GameSetup& game) {
    if (!run_.ended()) run_.end(*game.world);
}

bool AutoplayDriver::beforeFrame(GameSetup& game) {
    if (run_.ended()) return false;
    engine::World& world = *game.world;
    AutoplayContext bot(world);

    if (!run_.frameInTime(world)) return false;
    if (AutoplayHooks::run(AutoplayHooks::Moment::EachFrame, bot)) return true;

    // A runner we have not seen: a level has been (re)loaded.
    const engine::Handle<engine::Component> current = PlayerShoes::Instance;
    if (current && !(current == runner_)) {
        runner_ = current;
        phase_ = Phase::WaitStart;
        run_.levelLoaded();
        steering_.release(world);
        levelAtLoad_ = GameManager::levelIn(world);
        AutoplayWatch::emit({.kind = AutoplayEvent::Kind::LevelLoaded,
                             .world = world,
                             .levelsAsked = options_.levels});
    }
    PlayerShoes* runner = PlayerShoes::Instance.get();
    CanvasManager* screen = CanvasManager::instance.get();
    if (!runner) return true;  // the boot menu: an EachFrame hook taps play

    switch (phase_) {
        case Phase::WaitStart:
            if (!bot.canTap("start")) return true;
            if (AutoplayHooks::run(AutoplayHooks::Moment::BeforeStart, bot)) return true;
            if (screen && screen->level_nbr_txt) levelLabel_ = screen->level_nbr_txt->text;
            bot.tap("start");
            phase_ = Phase::Running;
            return true;
        case Phase::Running:
            if (runner->gamerun) {
                steering_.step(world);
                return true;
            }
            steering_.release(world);
            if (screen && screen->winpanel && screen->winpanel->activeInHierarchy()) {
                report(world, true);
                phase_ = Phase::WaitResult;
            } else if (screen && screen->losepanel && screen->losepanel->activeInHierarchy()) {
                report(world, false);
                phase_ = Phase::WaitResult;
            }
            if (phase_ == Phase::WaitResult && run_.allDone()) {
                run_.end(world);
                return false;
            }
            return true;
        case Phase::WaitResult: {
            const bool won = screen && screen->winpanel && screen->winpanel->activeInHierarchy();
            if (bot.tap(won ? "next" : "retry")) phase_ = Phase::Leaving;
            return true;
        }
        case Phase::Leaving:
            return true;
    }
    return true;
}
