#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

using PS = World::PhysicsState;

bool overlaps(const PS::Live& a, const PS::Live& b) {
    if (a.sphere && b.sphere) {
        const Vec3 d = a.center - b.center;
        const float r = a.half.x + b.half.x;
        return dot(d, d) < r * r;
    }
    if (!a.sphere && !b.sphere) {
        return std::fabs(a.center.x - b.center.x) < a.half.x + b.half.x &&
               std::fabs(a.center.y - b.center.y) < a.half.y + b.half.y &&
               std::fabs(a.center.z - b.center.z) < a.half.z + b.half.z;
    }
    const PS::Live& box = a.sphere ? b : a;
    const PS::Live& sph = a.sphere ? a : b;
    const Vec3 lo = box.center - box.half, hi = box.center + box.half;
    const Vec3 p{std::clamp(sph.center.x, lo.x, hi.x), std::clamp(sph.center.y, lo.y, hi.y),
                 std::clamp(sph.center.z, lo.z, hi.z)};
    const Vec3 d = sph.center - p;
    const float radius = sph.half.x;
    return dot(d, d) < radius * radius;
}

Rigidbody* bodyOf(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (Rigidbody* rb = p->getComponent<Rigidbody>()) return rb;
    return nullptr;
}

// The sweep looks for partners whose z start lies within the longest z extent of the swept
// colliders; the few longer than this are tested against every moving collider instead.
constexpr float kWideZ = 64;

// Room for rounding in the sweep's own sums: it may let a pair through that the exact test then
// refuses, never the other way round.
float slack(float z) { return 1e-3f + 1e-5f * std::fabs(z); }

}  // namespace
void World::deliverContact(SceneObject& target, SceneObject& other) {
    // Every component hears it, disabled ones included, while its object is still active when
    // its turn comes (an earlier handler may have switched it off).
    if (!target.activeInHierarchy()) return;
    const std::size_t n = target.components_.size();
    for (std::size_t i = 0; i < n && i < target.components_.size(); ++i) {
        std::shared_ptr<Component> c = target.components_[i];
        if (live(*c) && target.activeInHierarchy())
            deliver(*c, "onTriggerEnter", [&] { c->onTriggerEnter(other); });
    }
}

void World::PhysicsState::track(const std::shared_ptr<Component>& c) {
    if (auto rb = std::dynamic_pointer_cast<Rigidbody>(c)) bodies.push_back({rb.get(), rb});
    if (auto col = std::dynamic_pointer_cast<Collider>(c)) {
        Kind kind = Kind::Other;
        if (dynamic_cast<const BoxCollider*>(col.get()))
            kind = Kind::Box;
        else if (dynamic_cast<const SphereCollider*>(col.get()))
            kind = Kind::Sphere;
        else if (dynamic_cast<const CapsuleCollider*>(col.get()))
            kind = Kind::Capsule;
        colliders.push_back({col.get(), col, kind, col->serial_});
        bodiesVersion = ~std::uint64_t{0};
        statics.fresh = false;
    }
}

namespace {
bool sameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

const World::PhysicsState::Tracked::Volume& World::PhysicsState::volumeOf(Tracked& t) {
    const Collider& c = *t.collider;
    Vec3 shape{};
    switch (t.kind) {
        case Kind::Box:
            shape = static_cast<const BoxCollider&>(c).size;
            break;
        case Kind::Sphere:
            shape.x = static_cast<const SphereCollider&>(c).radius;
            break;
        case Kind::Capsule:
            shape = {static_cast<const CapsuleCollider&>(c).radius,
                     static_cast<const CapsuleCollider&>(c).height, 0};
            break;
        case Kind::Other:
            break;
    }
    const std::uint64_t pose = c.object().poseVersion();
    if (t.volumeBuilt && pose == t.volumePose && sameBits(c.center, t.volumeOffset) &&
        sameBits(shape, t.volumeShape))
        return t.volume;
    Tracked::Volume& v = t.volume;
    v = {};
    v.center = c.object().position() + c.center;
    switch (t.kind) {
        case Kind::Box:
            v.half = {std::fabs(shape.x) * 0.5f, std::fabs(shape.y) * 0.5f,
                      std::fabs(shape.z) * 0.5f};
            break;
        case Kind::Sphere: {
            const float r = std::fabs(shape.x);
            v.sphere = true;
            v.half = {r, r, r};
            break;
        }
        case Kind::Capsule: {
            // The capsule's bounding box: radius sideways, half the height up and down.
            const float r = std::fabs(shape.x);
            v.half = {r, std::max(r, std::fabs(shape.y) * 0.5f), r};
            break;
        }
        case Kind::Other:
            break;
    }
    v.zMin = v.center.z - v.half.z;
    v.zMax = v.center.z + v.half.z;
    t.volumeBuilt = true;
    t.volumePose = pose;
    t.volumeOffset = c.center;
    t.volumeShape = shape;
    return v;
}

void World::PhysicsState::compact() {
    std::erase_if(bodies, [](const Body& b) { return b.ref.expired() || gone(*b.body); });
    std::erase_if(colliders, [](const Tracked& t) { return t.ref.expired() || gone(*t.collider); });
    bodiesVersion = ~std::uint64_t{0};
    statics.fresh = false;
}

void World::PhysicsState::integrate(double dt) {
    const float step = static_cast<float>(dt);
    const std::size_t n = bodies.size();
    for (std::size_t i = 0; i < n && i < bodies.size(); ++i) {
        if (bodies[i].ref.expired()) continue;
        Rigidbody* rb = bodies[i].body;
        rb->lastStepMotion = {};
        if (!live(*rb) || rb->isKinematic || !rb->object().activeInHierarchy()) continue;
        if (rb->useGravity) rb->velocity.y += Rigidbody::gravity * step;
        rb->lastStepMotion = rb->velocity * step;
        rb->object().translateWorld(rb->lastStepMotion);
    }
}

bool World::PhysicsState::takesPart(const Tracked& t) {
    if (t.ref.expired()) return false;
    const Collider& c = *t.collider;
    return World::live(c) && c.enabled() && c.object().activeInHierarchy();
}

World::PhysicsState::Live World::PhysicsState::liveOf(Tracked& t, std::uint32_t order) {
    const Tracked::Volume& v = volumeOf(t);
    return {t.collider, t.body, t.serial, order, v.sphere, v.center, v.half, v.zMin, v.zMax};
}

bool World::PhysicsState::refreshStatics(const World& world) {
    drifting.clear();
    if (!statics.fresh || statics.treeVersion != world.treeVersion() ||
        statics.activationVersion != world.activationVersion())
        return false;
    for (Statics::Entry& e : statics.entries) {
        Tracked& t = colliders[e.tracked];
        const bool part = takesPart(t);
        if (part != e.tookPart) return false;
        if (!part) continue;
        if (e.drifting) {
            drifting.push_back(liveOf(t, e.tracked));
            continue;
        }
        // volumeOf builds again what has moved or changed shape; an object set to where it
        // already was keeps its place.
        const Tracked::Volume before = t.volume;
        const Tracked::Volume& after = volumeOf(t);
        if (after.sphere == before.sphere && sameBits(after.center, before.center) &&
            sameBits(after.half, before.half))
            continue;
        e.drifting = true;
        const auto settled = [&](const Live& l) { return l.order == e.tracked; };
        std::erase_if(statics.byZ, settled);  // still sorted; longestZ stays an upper bound
        std::erase_if(statics.wide, settled);
        drifting.push_back(liveOf(t, e.tracked));
    }
    return true;
}

void World::PhysicsState::gatherStatics(const World& world) {
    Statics& s = statics;
    s.entries.clear();
    s.byZ.clear();
    s.wide.clear();
    s.longestZ = 0;
    drifting.clear();
    for (std::uint32_t i = 0; i < colliders.size(); ++i) {
        Tracked& t = colliders[i];
        if (t.body && !t.ref.expired()) continue;  // rides a body: gathered every step
        const bool part = takesPart(t);
        s.entries.push_back({i, part, false});
        if (!part) continue;
        const Live l = liveOf(t, i);
        const float extent = l.zMax - l.zMin;
        if (!(extent <= kWideZ)) {  // long, or not finite
            s.wide.push_back(l);
        } else {
            s.longestZ = std::max(s.longestZ, extent);
            s.byZ.push_back(l);
        }
    }
    std::sort(s.byZ.begin(), s.byZ.end(), [](const Live& a, const Live& b) {
        return a.zMin < b.zMin || (a.zMin == b.zMin && a.order < b.order);
    });
    s.treeVersion = world.treeVersion();
    s.activationVersion = world.activationVersion();
    s.fresh = true;
}

void World::PhysicsState::detectContacts(World& world) {
    if (bodiesVersion != world.treeVersion()) {
        for (Tracked& t : colliders)
            t.body = t.ref.expired() ? nullptr : bodyOf(t.collider->object());
        bodiesVersion = world.treeVersion();
        statics.fresh = false;
    }
    // Nothing is freed during a step (destruction is deferred), so the pointers gathered here
    // hold until the handlers below have run.
    moving.clear();
    for (std::uint32_t i = 0; i < colliders.size(); ++i) {
        Tracked& t = colliders[i];
        if (t.body && takesPart(t)) moving.push_back(liveOf(t, i));
    }
    began.clear();
    now.clear();
    if (!moving.empty()) {
        if (!refreshStatics(world)) gatherStatics(world);
        const Statics& s = statics;
        // The moving ones by zMin too, for the pairs of two of them.
        movingByZ.clear();
        movingWide.clear();
        float longestMovingZ = 0;
        for (std::uint32_t i = 0; i < moving.size(); ++i) {
            const float extent = moving[i].zMax - moving[i].zMin;
            if (!(extent <= kWideZ)) {  // long, or not finite
                movingWide.push_back(i);
            } else {
                longestMovingZ = std::max(longestMovingZ, extent);
                movingByZ.push_back(i);
            }
        }
        std::sort(movingByZ.begin(), movingByZ.end(), [&](std::uint32_t a, std::uint32_t b) {
            return moving[a].zMin < moving[b].zMin || (moving[a].zMin == moving[b].zMin && a < b);
        });
        const auto byOrder = [](const Live& a, const Live& b) { return a.order < b.order; };
        for (std::uint32_t mi = 0; mi < moving.size(); ++mi) {
            const Live& m = moving[mi];
            // A pair of two moving colliders is tested once, from the earlier of the two.
            candidates.clear();
            for (const std::uint32_t j : movingWide)
                if (j > mi) candidates.push_back(moving[j]);
            candidates.insert(candidates.end(), s.wide.begin(), s.wide.end());
            candidates.insert(candidates.end(), drifting.begin(), drifting.end());
            if (!std::isfinite(m.zMin) || !std::isfinite(m.zMax)) {
                // No place on the axis: every collider is a candidate.
                for (const std::uint32_t j : movingByZ)
                    if (j > mi) candidates.push_back(moving[j]);
                candidates.insert(candidates.end(), s.byZ.begin(), s.byZ.end());
            } else {
                // Every partner starts on z no earlier than the longest extent before m does.
                const float to = m.zMax + slack(m.zMax);
                const float from = m.zMin - s.longestZ - slack(m.zMin) - slack(s.longestZ);
                auto it = std::lower_bound(s.byZ.begin(), s.byZ.end(), from,
                                           [](const Live& l, float z) { return l.zMin < z; });
                for (; it != s.byZ.end() && it->zMin <= to; ++it)
                    if (it->zMax + slack(it->zMax) >= m.zMin) candidates.push_back(*it);
                const float fromMoving =
                    m.zMin - longestMovingZ - slack(m.zMin) - slack(longestMovingZ);
                auto mt =
                    std::lower_bound(movingByZ.begin(), movingByZ.end(), fromMoving,
                                     [&](std::uint32_t i, float z) { return moving[i].zMin < z; });
                for (; mt != movingByZ.end() && moving[*mt].zMin <= to; ++mt)
                    if (*mt > mi && moving[*mt].zMax + slack(moving[*mt].zMax) >= m.zMin)
                        candidates.push_back(moving[*mt]);
            }
            // Registration order, as every contact has always been delivered.
            std::sort(candidates.begin(), candidates.end(), byOrder);
            for (const Live& o : candidates) {
                if (o.body && o.body == m.body) continue;  // parts of one body do not touch
                if (!m.collider->isTrigger && !o.collider->isTrigger) continue;
                if (!overlaps(m, o)) continue;
                const Key key =
                    m.serial < o.serial ? Key{m.serial, o.serial} : Key{o.serial, m.serial};
                now.push_back(key);
                if (!std::binary_search(contacts.begin(), contacts.end(), key))
                    began.emplace_back(m, o);
            }
        }
        std::sort(now.begin(), now.end());
    }
    contacts.swap(now);

    // Handlers run after the step's overlaps are known, so what they move or switch off
    // changes the next step only. The moving side hears first.
    for (std::size_t k = 0; k < began.size(); ++k) {
        const Live& m = began[k].first;
        const Live& o = began[k].second;
        SceneObject& a = m.collider->object();
        SceneObject& b = o.collider->object();
        world.deliverContact(a, b);
        world.deliverContact(b, a);
        // The body's object hears its colliders' contacts too.
        if (m.body && &m.body->object() != &a) world.deliverContact(m.body->object(), b);
        if (o.body && &o.body->object() != &b) world.deliverContact(o.body->object(), a);
    }
}

}  // namespace engine
