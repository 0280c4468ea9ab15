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

constexpr std::uint32_t kGone = ~std::uint32_t{0};

// The sweep looks for partners whose z start lies within the longest z extent of the swept
// colliders; the few longer than this are tested against every moving collider instead.
constexpr float kWideZ = 64;

// Room for rounding in the sweep's own sums: it may let a pair through that the exact test then
// refuses, never the other way round.
float slack(float z) { return 1e-3f + 1e-5f * std::fabs(z); }

// The partition point of `below` (true for a prefix of [0, n), as std::partition_point), looked
// for from `hint` outwards in doubling steps: a point near the hint takes a few probes.
template <class Below>
std::size_t partitionFrom(std::size_t n, std::size_t hint, Below below) {
    std::size_t lo = 0, hi = n;  // the point lies in [lo, hi]
    hint = std::min(hint, n);
    std::size_t step = 1;
    if (hint < n && below(hint)) {
        lo = hint + 1;
        for (std::size_t probe = lo; probe < n; probe = lo + step, step *= 2) {
            if (!below(probe)) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
    } else {
        hi = hint;
        while (hi > 0) {
            const std::size_t probe = hi > step ? hi - step : 0;
            if (below(probe)) {
                lo = probe + 1;
                break;
            }
            hi = probe;
            step *= 2;
        }
    }
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (below(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

void Rigidbody::setKinematic(bool kinematic) {
    if (kinematic_ == kinematic) return;
    kinematic_ = kinematic;
    // The physics passes over kinematic bodies at rest: one turning dynamic must be stepped.
    if (!kinematic && attached()) object().world().physics().awakeStale = true;
}

void Collider::shapeChanged() {
    if (!attached()) return;
    World& world = object().world();
    ++world.colliderShapeVersion_;
    if (staticColliderFlag()) world.physics().staticsChanged();
    if (riderColliderFlag()) world.physics().riderChanged(*this);
}

void Collider::setCenter(Vec3 center) {
    center_ = center;
    shapeChanged();
}

void BoxCollider::setSize(Vec3 size) {
    size_ = size;
    shapeChanged();
}

void SphereCollider::setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
}

void CapsuleCollider::setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
    height_ = height;
    shapeChanged();
}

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
    if (auto rb = std::dynamic_pointer_cast<Rigidbody>(c)) {
        bodies.push_back({rb.get(), rb});
        if (!rb->kinematic_) awake.push_back({rb.get(), rb});
        subtreeChanged(rb->object());
    }
    if (auto col = std::dynamic_pointer_cast<Collider>(c)) {
        Kind kind = Kind::Other;
        if (dynamic_cast<const BoxCollider*>(col.get()))
            kind = Kind::Box;
        else if (dynamic_cast<const SphereCollider*>(col.get()))
            kind = Kind::Sphere;
        else if (dynamic_cast<const CapsuleCollider*>(col.get()))
            kind = Kind::Capsule;
        const auto index = static_cast<std::uint32_t>(colliders.size());
        colliders.push_back({col.get(), col, kind, col->serial_});
        col->trackedAt_ = index;
        Tracked& t = colliders.back();
        t.body = bodyOf(col->object());
        if (t.body) {
            riders.push_back(index);
            setRides(t, true);
        } else {
            col->staticCollider_ = true;
            statics.fresh = false;
        }
    }
}

void World::PhysicsState::subtreeChanged(SceneObject& root) {
    if (bodiesStale) return;
    std::vector<SceneObject*> pending{&root};
    while (!pending.empty()) {
        SceneObject& o = *pending.back();
        pending.pop_back();
        for (const auto& c : o.components_) {
            const auto* col = dynamic_cast<const Collider*>(c.get());
            if (!col || col->trackedAt_ >= colliders.size()) continue;
            const Tracked& t = colliders[col->trackedAt_];
            if (t.collider != col || t.ref.expired()) continue;
            if (bodyOf(o) != t.body) {
                bodiesStale = true;
                return;
            }
        }
        for (const auto& child : o.children_) pending.push_back(child.get());
    }
}

void World::PhysicsState::assignBodies() {
    riders.clear();
    for (std::uint32_t i = 0; i < colliders.size(); ++i) {
        Tracked& t = colliders[i];
        t.body = t.ref.expired() ? nullptr : bodyOf(t.collider->object());
        if (t.body) riders.push_back(i);
        t.riderKnown = false;
        if (t.ref.expired()) continue;
        t.collider->staticCollider_ = t.body == nullptr;
        setRides(t, t.body != nullptr);
    }
    bodiesStale = false;
    statics.fresh = false;
}

namespace {
bool sameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

const World::PhysicsState::Tracked::Volume& World::PhysicsState::volumeOf(Tracked& t) {
    const Collider& c = *t.collider;
    Vec3 shape{};
    switch (t.kind) {
        case Kind::Box:
            shape = static_cast<const BoxCollider&>(c).size();
            break;
        case Kind::Sphere:
            shape.x = static_cast<const SphereCollider&>(c).radius();
            break;
        case Kind::Capsule:
            shape = {static_cast<const CapsuleCollider&>(c).radius(),
                     static_cast<const CapsuleCollider&>(c).height(), 0};
            break;
        case Kind::Other:
            break;
    }
    const std::uint64_t pose = c.object().poseVersion();
    const Vec3 offset = c.center();
    if (t.volumeBuilt && pose == t.volumePose && sameBits(offset, t.volumeOffset) &&
        sameBits(shape, t.volumeShape))
        return t.volume;
    Tracked::Volume& v = t.volume;
    v = {};
    v.center = c.object().position() + offset;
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
    t.volumeOffset = offset;
    t.volumeShape = shape;
    return v;
}

namespace {
// Keeps, in order, the items whose collider number survives, renumbered; `number` gives an item's.
template <class T, class Number>
void renumber(std::vector<T>& items, const std::vector<std::uint32_t>& renumbered, Number number) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::uint32_t& n = number(items[i]);
        n = renumbered[n];
        if (n == kGone) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}
}  // namespace

void World::PhysicsState::compact() {
    const auto bodyGone = [](const Body& b) { return b.ref.expired() || gone(*b.body); };
    std::erase_if(bodies, bodyGone);
    std::erase_if(awake, bodyGone);
    // Colliders are renumbered; what refers to them by number follows, in the same order.
    std::vector<std::uint32_t> renumbered(colliders.size(), kGone);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < colliders.size(); ++i) {
        Tracked& t = colliders[i];
        if (t.ref.expired() || gone(*t.collider)) continue;
        renumbered[i] = kept;
        t.collider->trackedAt_ = kept;
        if (kept != i) colliders[kept] = std::move(t);
        ++kept;
    }
    colliders.resize(kept);
    renumber(riders, renumbered, [](std::uint32_t& i) -> std::uint32_t& { return i; });
    Statics& s = statics;
    renumber(s.byZ, renumbered, [](Live& l) -> std::uint32_t& { return l.order; });
    renumber(s.wide, renumbered, [](Live& l) -> std::uint32_t& { return l.order; });
    renumber(s.entries, renumbered, [](Statics::Entry& e) -> std::uint32_t& { return e.tracked; });
    s.driftingEntries.clear();
    for (std::uint32_t i = 0; i < s.entries.size(); ++i)
        if (s.entries[i].drifting) s.driftingEntries.push_back(i);
}

void World::PhysicsState::integrate(double dt) {
    if (awakeStale) {
        awake.clear();
        for (const Body& b : bodies)
            if (!b.ref.expired() &&
                (!b.body->kinematic_ || !sameBits(b.body->lastStepMotion_, Vec3{})))
                awake.push_back(b);
        awakeStale = false;
    }
    const float step = static_cast<float>(dt);
    std::size_t keep = 0;
    for (std::size_t i = 0; i < awake.size(); ++i) {
        if (awake[i].ref.expired()) continue;
        Rigidbody* rb = awake[i].body;
        rb->lastStepMotion_ = {};
        if (rb->kinematic_) continue;  // at rest now: it leaves the list
        if (keep != i) awake[keep] = std::move(awake[i]);
        ++keep;
        if (!live(*rb) || !rb->object().activeInHierarchy()) continue;
        if (rb->useGravity) rb->velocity.y += Rigidbody::gravity * step;
        rb->lastStepMotion_ = rb->velocity * step;
        rb->object().translateWorld(rb->lastStepMotion_);
    }
    awake.resize(keep);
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

void World::PhysicsState::setRides(Tracked& t, bool rides) {
    Collider& c = *t.collider;
    if (c.riderCollider_ == rides) return;
    c.riderCollider_ = rides;
    SceneObject& o = c.object();
    if (rides)
        ++o.riderColliders_;
    else if (o.riderColliders_ > 0)
        --o.riderColliders_;
}

void World::PhysicsState::riderChanged(const Component& c) {
    const auto& col = static_cast<const Collider&>(c);
    if (col.trackedAt_ >= colliders.size()) return;
    Tracked& t = colliders[col.trackedAt_];
    if (t.collider == &col) t.riderKnown = false;
}

void World::PhysicsState::watch(const Statics::Entry& e, int by) {
    const Tracked& t = colliders[e.tracked];
    if (t.ref.expired()) return;
    SceneObject& o = t.collider->object();
    if (by > 0)
        ++o.staticColliders_;
    else if (o.staticColliders_ > 0)
        --o.staticColliders_;
}

bool World::PhysicsState::refreshStatics() {
    drifting.clear();
    Statics& s = statics;
    if (s.dirty) {
        s.dirty = false;
        for (std::uint32_t k = 0; k < s.entries.size(); ++k) {
            Statics::Entry& e = s.entries[k];
            if (e.drifting) continue;
            Tracked& t = colliders[e.tracked];
            const bool part = takesPart(t);
            if (part != e.tookPart) return false;
            if (!part) continue;
            // volumeOf builds again what has moved or changed shape; an object set to where it
            // already was keeps its place.
            const Tracked::Volume before = t.volume;
            const Tracked::Volume& after = volumeOf(t);
            if (after.sphere == before.sphere && sameBits(after.center, before.center) &&
                sameBits(after.half, before.half))
                continue;
            e.drifting = true;
            watch(e, -1);
            s.driftingEntries.push_back(k);
            const auto settled = [&](const Live& l) { return l.order == e.tracked; };
            std::erase_if(s.byZ, settled);  // still sorted; longestZ stays an upper bound
            std::erase_if(s.wide, settled);
        }
        // Registration order, as the drifting ones are taken below.
        std::sort(s.driftingEntries.begin(), s.driftingEntries.end());
    }
    for (const std::uint32_t k : s.driftingEntries) {
        const Statics::Entry& e = s.entries[k];
        Tracked& t = colliders[e.tracked];
        const bool part = takesPart(t);
        if (part != e.tookPart) return false;
        if (part) drifting.push_back(liveOf(t, e.tracked));
    }
    return true;
}

void World::PhysicsState::gatherStatics() {
    Statics& s = statics;
    for (const Statics::Entry& e : s.entries)
        if (!e.drifting) watch(e, -1);
    s.entries.clear();
    s.byZ.clear();
    s.wide.clear();
    s.driftingEntries.clear();
    s.longestZ = 0;
    s.dirty = false;
    drifting.clear();
    for (std::uint32_t i = 0; i < colliders.size(); ++i) {
        Tracked& t = colliders[i];
        if (t.ref.expired() || t.body) continue;  // gone, or rides a body: gathered every step
        const bool part = takesPart(t);
        s.entries.push_back({i, part, false});
        watch(s.entries.back(), +1);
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
    s.fresh = true;
}

void World::PhysicsState::detectContacts(World& world) {
    if (bodiesStale) assignBodies();
    // Nothing is freed during a step (destruction is deferred), so the pointers gathered here
    // hold until the handlers below have run.
    // The riders' part and volume, looked at again only where told of a change (every tracked
    // collider is alive: the lists are compacted after every destruction).
    moving.clear();
    for (const std::uint32_t i : riders) {
        Tracked& t = colliders[i];
        if (!t.riderKnown) {
            t.riderTakesPart = takesPart(t);
            if (t.riderTakesPart) volumeOf(t);
            t.riderKnown = true;
        }
        if (!t.riderTakesPart) continue;
        const Tracked::Volume& v = t.volume;
        moving.push_back(
            {t.collider, t.body, t.serial, i, v.sphere, v.center, v.half, v.zMin, v.zMax});
    }
    began.clear();
    now.clear();
    if (!moving.empty()) {
        if (!statics.fresh || !refreshStatics()) gatherStatics();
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
        const auto touch = [&](const Live& m, const Live& o) {
            if (o.body && o.body == m.body) return;  // parts of one body do not touch
            // The volumes first: they are at hand, the colliders' flags are not.
            if (!overlaps(m, o)) return;
            if (!m.collider->isTrigger && !o.collider->isTrigger) return;
            const Key key = m.serial < o.serial ? Key{m.serial, o.serial} : Key{o.serial, m.serial};
            now.push_back(key);
            if (!std::binary_search(contacts.begin(), contacts.end(), key))
                began.emplace_back(m, o);
        };
        // Where a moving collider's partners start in the two lists sorted by z. The short ones
        // are visited by zMin, so each start is found by walking on from the last one's.
        // The first one starts from where the first one's partners started at the last step.
        std::size_t staticHint = firstStaticHint, movingHint = 0;
        bool first = true;
        const auto visit = [&](std::uint32_t mi) {
            const Live& m = moving[mi];
            // A pair of two moving colliders is tested once, from the earlier of the two.
            for (const std::uint32_t j : movingWide)
                if (j > mi) touch(m, moving[j]);
            for (const Live& l : s.wide) touch(m, l);
            for (const Live& l : drifting) touch(m, l);
            if (!std::isfinite(m.zMin) || !std::isfinite(m.zMax)) {
                // No place on the axis: every collider is a partner.
                for (const std::uint32_t j : movingByZ)
                    if (j > mi) touch(m, moving[j]);
                for (const Live& l : s.byZ) touch(m, l);
                return;
            }
            // Every partner starts on z no earlier than the longest extent before m does.
            const float to = m.zMax + slack(m.zMax);
            const float from = m.zMin - s.longestZ - slack(m.zMin) - slack(s.longestZ);
            staticHint = partitionFrom(s.byZ.size(), staticHint,
                                       [&](std::size_t i) { return s.byZ[i].zMin < from; });
            if (first) firstStaticHint = staticHint;
            first = false;
            for (std::size_t i = staticHint; i < s.byZ.size() && s.byZ[i].zMin <= to; ++i)
                if (s.byZ[i].zMax + slack(s.byZ[i].zMax) >= m.zMin) touch(m, s.byZ[i]);
            const float fromMoving =
                m.zMin - longestMovingZ - slack(m.zMin) - slack(longestMovingZ);
            movingHint = partitionFrom(movingByZ.size(), movingHint, [&](std::size_t i) {
                return moving[movingByZ[i]].zMin < fromMoving;
            });
            for (std::size_t i = movingHint;
                 i < movingByZ.size() && moving[movingByZ[i]].zMin <= to; ++i) {
                const std::uint32_t j = movingByZ[i];
                if (j > mi && moving[j].zMax + slack(moving[j].zMax) >= m.zMin) touch(m, moving[j]);
            }
        };
        for (const std::uint32_t mi : movingByZ) visit(mi);
        for (const std::uint32_t mi : movingWide) visit(mi);
        // Registration order, as every contact has always been delivered: by the moving
        // collider, then by its partner (each pair is found once).
        std::sort(began.begin(), began.end(), [](const auto& a, const auto& b) {
            return a.first.order < b.first.order ||
                   (a.first.order == b.first.order && a.second.order < b.second.order);
        });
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
