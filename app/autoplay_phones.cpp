#include "app/autoplay_phones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "app/autoplay.h"
#include "app/game_setup.h"
#include "platform/components.h"
#include "run/contact_tags.h"
#include "run/devil_enemy.h"
#include "run/operation_type.h"
#include "screens/canvas_manager.h"
#include "track/phone_runners.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr std::int64_t kLoss = kLaneLoss;
// Steering of Evolution: world units of offset per pixel of drag on the reference screen (axis
// 0.1 a pixel, then 5 degrees' worth of radians per axis unit).
constexpr float kEvolutionUnitsPerPixel = 0.1f * 5 * 0.017453292f;
constexpr float kMaxPointerStep = 90;  // pixels per frame, as the shoe runner's bot
constexpr float kScreenMargin = 40;

using Shape = PhoneTrackCache::Tagged::Shape;

// The collider the bot measures an object by: its first box, else sphere, else capsule.
const engine::Collider* measuredCollider(const SceneObject& o, Shape& shape) {
    shape = Shape::Box;
    if (auto* b = o.getComponent<engine::BoxCollider>()) return b;
    shape = Shape::Sphere;
    if (auto* s = o.getComponent<engine::SphereCollider>()) return s;
    shape = Shape::Capsule;
    if (auto* c = o.getComponent<engine::CapsuleCollider>()) return c;
    return nullptr;
}

// The world box of that collider, as the physics sees it (rotation ignored).
bool colliderBox(const SceneObject& o, const engine::Collider* collider, Shape shape, Vec3& lo,
                 Vec3& hi) {
    if (!collider) return false;
    Vec3 half{};
    switch (shape) {
        case Shape::Box:
            half = static_cast<const engine::BoxCollider*>(collider)->size() * 0.5f;
            break;
        case Shape::Sphere: {
            const float r = static_cast<const engine::SphereCollider*>(collider)->radius();
            half = {r, r, r};
            break;
        }
        case Shape::Capsule: {
            const auto* c = static_cast<const engine::CapsuleCollider*>(collider);
            half = {c->radius(), std::max(c->radius(), c->height() / 2), c->radius()};
            break;
        }
    }
    const Vec3 centre = o.position() + collider->center();
    half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    lo = centre - half;
    hi = centre + half;
    return true;
}

bool colliderBox(const SceneObject& o, Vec3& lo, Vec3& hi) {
    Shape shape;
    const engine::Collider* collider = measuredCollider(o, shape);
    return colliderBox(o, collider, shape, lo, hi);
}

using Tagged = PhoneTrackCache::Tagged;

// A tagged object's box, worked out again only once its pose or a collider's shape has changed.
const Tagged::Box& boxOf(const Tagged& t, std::uint64_t shapes) {
    Tagged::Box& b = t.box;
    const std::uint64_t pose = t.object->poseVersion();
    if (b.built && b.pose == pose && b.shapes == shapes) return b;
    b.found = colliderBox(*t.object, t.collider, t.shape, b.lo, b.hi);
    b.built = true;
    b.pose = pose;
    b.shapes = shapes;
    return b;
}

// Whole years a time gate moves: integer division, as Evolution counts (Player's float
// arithmetic truncates to the same years for whole numbers of these sizes).
std::int64_t gateYears(TimeUnit unit, std::int32_t n) {
    // The remainder is dropped: 700 days give 2 years, 335 days give none.
    switch (unit) {
        case TimeUnit::days:
            return n / 336;
        case TimeUnit::weeks:
            return n / 48;
        case TimeUnit::months:
            return n / 12;
        case TimeUnit::years:
            return n;
    }
    return 0;
}

// What an object's tag and components make of it for the bot; nothing for one it ignores.
std::optional<Tagged> weigh(SceneObject& o) {
    // Views compare their lengths first: most tags differ from most names in length.
    const std::string_view tag = o.tag();
    Tagged t{Tagged::Kind::Loss, &o, nullptr, 0, nullptr, Shape::Box};
    t.collider = measuredCollider(o, t.shape);
    if (tag == tags::kWall || tag == tags::kBarrell) return t;
    if (tag == tags::kDevil) {
        t.kind = Tagged::Kind::Devil;
        t.part = o.getComponent<DevilEnemy>();
        return t.part ? std::optional<Tagged>(t) : std::nullopt;
    }
    t.part = o.getComponent<OperationType>();
    if (!t.part) return std::nullopt;
    if (const std::optional<TimeUnit> unit = timeUnitOfTag(o.tag())) {
        t.kind = Tagged::Kind::TimeGate;
        t.timeUnit = static_cast<int>(*unit);
        return t;
    }
    if (tag != tags::kOpera) return std::nullopt;
    t.kind = Tagged::Kind::Opera;
    return t;
}

// What passing the object does to a runner carrying `year`: the change of the year, or kLoss.
std::optional<std::int64_t> effectOf(const Tagged& t, const PhoneRunnerView& r) {
    switch (t.kind) {
        case Tagged::Kind::Loss:
            return kLoss;
        case Tagged::Kind::Devil:
            if (!static_cast<const DevilEnemy*>(t.part)->active) return std::nullopt;
            return kLoss;
        case Tagged::Kind::TimeGate: {
            const auto* door = static_cast<const OperationType*>(t.part);
            if (!door->active) return std::nullopt;
            const std::int64_t year = r.year;
            const std::int64_t years = gateYears(static_cast<TimeUnit>(t.timeUnit), door->number);
            if (door->type == type_operation::increase) return years;
            if (door->type != type_operation::decrease) return 0;
            return year - years < 1 ? kLoss : -years;
        }
        case Tagged::Kind::Opera:
            break;
    }
    const auto* door = static_cast<const OperationType*>(t.part);
    const std::int64_t year = r.year, n = door->number;
    if (!r.isPlayer || !door->active) return std::nullopt;
    switch (door->type) {
        case type_operation::increase:
            return n;
        case type_operation::decrease:
            return year - n < 1 ? kLoss : -n;
        case type_operation::multi:
            return std::clamp<std::int64_t>(year * (n - 1), -(1LL << 40), 1LL << 40);
        case type_operation::div:
            if (n == 0 || year / n < 1) return kLoss;
            return year / n - year;
        default:
            return 0;
    }
}

}  // namespace

bool isPhoneScene(const std::string& scene) {
    return scene == "PhoneEvolution" || scene == "PhoneChase";
}

void PhoneTrackCache::refresh(engine::World& world) {
    const bool sameTree = world_ == &world && treeVersion_ == world.treeVersion();
    if (sameTree && activationVersion_ == world.activationVersion()) return;
    // The runner is looked for on active objects: again after any change of activity.
    activationVersion_ = world.activationVersion();
    runner_ = world.findObjectOfType<Player>();
    isPlayer_ = runner_ != nullptr;
    if (!runner_) runner_ = world.findObjectOfType<Evolution>();
    if (sameTree) return;
    // The tagged objects, inactive ones included (planPhoneLane skips those each frame). An
    // object seen last time with the same makeup (SceneObject::makeupVersion: its tag and
    // components) is what it was, and keeps its record and its box; the others are weighed.
    // Those seen last time come in the same order, without the ones gone, so each is looked for
    // from where the last one was found.
    if (world_ != &world) seen_.clear();
    world_ = &world;
    treeVersion_ = world.treeVersion();
    lastSeen_.swap(seen_);
    lastTagged_.swap(tagged_);
    seen_.clear();
    tagged_.clear();
    std::size_t from = 0;
    world.forEachTagged([&](SceneObject& o) {
        const std::uint64_t makeup = o.makeupVersion();
        std::size_t at = from;
        while (at < lastSeen_.size() &&
               (lastSeen_[at].object != &o || lastSeen_[at].makeup != makeup))
            ++at;
        Seen seen{&o, makeup, kNotWeighed};
        if (at < lastSeen_.size()) {
            from = at + 1;
            if (lastSeen_[at].tagged != kNotWeighed) {
                seen.tagged = static_cast<std::uint32_t>(tagged_.size());
                tagged_.push_back(lastTagged_[lastSeen_[at].tagged]);
            }
        } else if (const std::optional<Tagged> t = weigh(o)) {
            seen.tagged = static_cast<std::uint32_t>(tagged_.size());
            tagged_.push_back(*t);
        }
        seen_.push_back(seen);
    });
}

engine::Component* PhoneTrackCache::runner(engine::World& world) {
    refresh(world);
    return runner_;
}

bool PhoneTrackCache::runnerIsPlayer(engine::World& world) {
    refresh(world);
    return isPlayer_;
}

const std::vector<Tagged>& PhoneTrackCache::tagged(engine::World& world) {
    refresh(world);
    return tagged_;
}

PhoneRunnerView PhoneRunnerView::of(engine::World& world) {
    PhoneTrackCache once;
    return of(world, once);
}

PhoneRunnerView PhoneRunnerView::of(engine::World& world, PhoneTrackCache& cache) {
    PhoneRunnerView v;
    engine::Component* found = cache.runner(world);
    if (!found) return v;
    if (cache.runnerIsPlayer(world)) {
        auto* p = static_cast<Player*>(found);
        v.runner = p;
        v.isPlayer = true;
        v.running = p->gamerun;
        v.finishing = p->is_final;
        v.year = p->counter;
        v.x = p->object().position().x;
        v.maxX = Player::kTrackHalfWidth;
        v.speed = p->speed_player;
    } else {
        auto* e = static_cast<Evolution*>(found);
        v.runner = e;
        const engine::PathFollower* path = e->spline.get();
        v.running = e->gamerun && path && path->enabled() && !e->is_final;
        v.finishing = e->is_final;
        v.year = e->counter;
        v.x = e->direction.x;
        v.maxX = Evolution::kMaxOffset;
        v.speed = path ? std::max(path->speed, Evolution::kRunSpeed) : Evolution::kRunSpeed;
    }
    return v;
}

float planPhoneLane(engine::World& world, const PhoneRunnerView& r, bool worst) {
    PhoneTrackCache once;
    return planPhoneLane(world, r, worst, once);
}

float planPhoneLane(engine::World& world, const PhoneRunnerView& r, bool worst,
                    PhoneTrackCache& cache) {
    if (!r.runner) return 0;
    const SceneObject& self = r.runner->object();
    Vec3 selfLo, selfHi;
    if (!colliderBox(self, selfLo, selfHi)) selfLo = selfHi = self.position();
    const float front = selfLo.z;
    // A careful player keeps a margin; a careless one goes well into what it touches.
    const float rHalf = (selfHi.x - selfLo.x) / 2 + (worst ? -0.3f : 0.3f);
    // Offsets move the runner; its x on the track is the path's (0) plus the offset.
    const float xShift = self.position().x - r.x;

    // What lies ahead, by the boxes alone.
    std::vector<PhoneTrackCache::Ahead>& ahead = cache.ahead;
    ahead.clear();
    const std::vector<Tagged>& tagged = cache.tagged(world);
    const std::uint64_t shapes = world.colliderShapeVersion();
    for (std::uint32_t i = 0; i < tagged.size(); ++i) {
        const Tagged& t = tagged[i];
        const SceneObject& o = *t.object;
        if (&o == &self || !o.activeInHierarchy()) continue;
        const Tagged::Box& b = boxOf(t, shapes);
        if (!b.found || b.hi.z < front) continue;  // behind
        ahead.push_back({i, b.lo.z, b.lo.x - xShift, b.hi.x - xShift,
                         PhoneTrackCache::Ahead::Effect::Unknown, 0});
    }
    using Effect = PhoneTrackCache::Ahead::Effect;
    const auto weighAhead = [&](PhoneTrackCache::Ahead& a) {
        if (a.known != Effect::Unknown) return;
        const std::optional<std::int64_t> effect = effectOf(tagged[a.tagged], r);
        a.known = effect ? Effect::Some : Effect::None;
        a.effect = effect.value_or(0);
    };
    // The nearest row starts at the nearest object that does something to the runner: the
    // nearest ones are weighed first, until one does.
    float rowNear = std::numeric_limits<float>::max();
    for (;;) {
        PhoneTrackCache::Ahead* nearest = nullptr;
        for (PhoneTrackCache::Ahead& a : ahead)
            if (a.known == Effect::Unknown && a.zNear < rowNear &&
                (!nearest || a.zNear < nearest->zNear))
                nearest = &a;
        if (!nearest) break;
        weighAhead(*nearest);
        if (nearest->known == Effect::Some) {
            rowNear = nearest->zNear;
            break;
        }
    }
    // Only the nearest row counts: the rest wait for their turn (and are not weighed unless
    // nothing ahead has been found to count yet).
    std::vector<LaneItem>& items = cache.items;
    items.clear();
    bool anything = rowNear < std::numeric_limits<float>::max();
    for (PhoneTrackCache::Ahead& a : ahead) {
        if (a.zNear > rowNear + 3) {
            if (!anything) {
                weighAhead(a);
                anything = a.known == Effect::Some;
            }
            continue;
        }
        weighAhead(a);
        if (a.known != Effect::Some) continue;
        items.push_back({a.zNear, a.xMin, a.xMax, a.effect});
        anything = true;
    }
    if (!anything) return worst ? r.x : 0;  // the clear run-out: the car is in the middle
    return cache.lanes.choose(items, r.maxX, r.x, rHalf, worst);
}

// ---------------------------------------------------------------------------------------------

void PhoneSteering::release(engine::World& world) {
    // Does nothing when no finger is down, so it can be called on every frame the runner stands
    // still.
    if (held_) world.input().setPointer(false, pointer_);
    held_ = false;
}

void PhoneSteering::step(engine::World& world, PhoneTrackCache* shared) {
    PhoneTrackCache& track = shared ? *shared : track_;
    const PhoneRunnerView r = PhoneRunnerView::of(world, track);
    if (!r.runner) return;
    const float width = world.screenSize().x;
    const float y = world.screenSize().y / 2;
    if (!held_) {
        if (pointer_.x < kScreenMargin || pointer_.x > width - kScreenMargin)
            pointer_.x = width / 2;
        pointer_.y = y;
        held_ = true;
        world.input().setPointer(true, pointer_);
        return;
    }
    const float dx = planPhoneLane(world, r, worst, track) - r.x;
    float unitsPerPixel = kEvolutionUnitsPerPixel * engine::dragPixelScale(width);
    if (r.isPlayer) {
        const auto* p = static_cast<const Player*>(r.runner);
        unitsPerPixel = engine::dragUnitsPerPixel(width, p->horizontal_speed);
    }
    float move = 0;
    if (std::fabs(dx) > 0.05f && unitsPerPixel > 0)
        move = std::clamp(dx / unitsPerPixel, -kMaxPointerStep, kMaxPointerStep);
    const float next = pointer_.x + move;
    if (next < kScreenMargin || next > width - kScreenMargin) {
        world.input().setPointer(false, pointer_);
        held_ = false;
        pointer_ = {move > 0 ? kScreenMargin * 2 : width - kScreenMargin * 2, y};
        return;
    }
    // Evolution speeds up whenever the finger moves: a finger at rest stays at rest.
    pointer_.x = next;
    world.input().setPointer(true, pointer_);
}

// ---------------------------------------------------------------------------------------------

void PhoneAutoplayDriver::report(engine::World& world, bool win) {
    std::string level = "?";
    if (CanvasManager* screen = CanvasManager::instance.get())
        if (engine::UiText* label = screen->level_nbr_txt.get()) level = label->text;
    const std::string prefix = "LEVEL ";
    // rfind with position 0 tests only the start of the text: "LEVEL 7" becomes "7", other labels
    // stay whole.
    if (level.rfind(prefix, 0) == 0) level = level.substr(prefix.size());
    const std::int32_t coins = world.store().getInt("coin", 0);
    std::printf("level=%s result=%s value=%d tier=- coins=%d\n", level.c_str(),
                win ? "win" : "lose", year_, coins);
    std::fflush(stdout);
    run_.levelDone();
    const AutoplayLevelLine line{level, win, year_, "-", coins, false};
    // line points at a local variable, so a watcher that wants to keep it must copy it before
    // returning.
    AutoplayWatch::emit({.kind = AutoplayEvent::Kind::LevelEnded,
                         .world = world,
                         .levelsAsked = options_.levels,
                         .line = &line});
}

void PhoneAutoplayDriver::endRun(GameSetup& game) {
    if (!run_.ended()) run_.end(*game.world);
}

bool PhoneAutoplayDriver::beforeFrame(GameSetup& game) {
    if (run_.ended()) return false;
    engine::World& world = *game.world;
    AutoplayContext bot(world);
    if (!run_.frameInTime(world)) return false;
    const PhoneRunnerView r = PhoneRunnerView::of(world, track_);
    if (!r.runner) return true;  // not loaded yet
    const engine::Handle<engine::Component> current = r.runner->handle<engine::Component>();
    if (!(current == runner_)) {  // a level has been (re)loaded
        runner_ = current;
        phase_ = Phase::WaitStart;
        run_.levelLoaded();
        steering_.release(world);
        AutoplayWatch::emit({.kind = AutoplayEvent::Kind::LevelLoaded,
                             .world = world,
                             .levelsAsked = options_.levels});
    }
    CanvasManager* screen = CanvasManager::instance.get();
    const auto shown = [](const engine::Handle<engine::SceneObject>& panel) {
        return panel && panel->activeInHierarchy();
    };
    switch (phase_) {
        case Phase::WaitStart:
            if (!bot.tap("start")) return true;
            year_ = r.year;
            phase_ = Phase::Running;
            return true;
        case Phase::Running:
            if (r.running) year_ = r.year;
            if (r.running) {
                steering_.step(world, &track_);
                return true;
            }
            steering_.release(world);
            if (screen && (shown(screen->winpanel) || shown(screen->losepanel))) {
                report(world, shown(screen->winpanel));
                phase_ = Phase::WaitResult;
                if (run_.allDone()) {
                    run_.end(world);
                    return false;
                }
            }
            return true;
        case Phase::WaitResult:
            if (bot.tap(screen && shown(screen->winpanel) ? "next" : "retry"))
                phase_ = Phase::Leaving;
            return true;
        case Phase::Leaving:
            return true;
    }
    return true;
}
