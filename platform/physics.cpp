#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct Shape3 {
    bool sphere = false;
    Vec3 center{};
    Vec3 half{};  // box half extents
    float radius = 0;
};

// World-space volume: the object's world position plus the local centre; rotation is ignored.
Shape3 volumeOf(const Collider& c) {
    Shape3 s;
    s.center = c.object().position() + c.center;
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
        s.half = {std::fabs(b->size.x) * 0.5f, std::fabs(b->size.y) * 0.5f,
                  std::fabs(b->size.z) * 0.5f};
    } else if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
        s.sphere = true;
        s.radius = std::fabs(sp->radius);
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        // The capsule's bounding box: radius sideways, half the height up and down.
        const float r = std::fabs(cap->radius);
        s.half = {r, std::max(r, std::fabs(cap->height) * 0.5f), r};
    }
    return s;
}

bool overlaps(const Shape3& a, const Shape3& b) {
    if (a.sphere && b.sphere) {
        const Vec3 d = a.center - b.center;
        const float r = a.radius + b.radius;
        return dot(d, d) < r * r;
    }
    if (!a.sphere && !b.sphere) {
        return std::fabs(a.center.x - b.center.x) < a.half.x + b.half.x &&
               std::fabs(a.center.y - b.center.y) < a.half.y + b.half.y &&
               std::fabs(a.center.z - b.center.z) < a.half.z + b.half.z;
    }
    const Shape3& box = a.sphere ? b : a;
    const Shape3& sph = a.sphere ? a : b;
    const Vec3 lo = box.center - box.half, hi = box.center + box.half;
    const Vec3 p{std::clamp(sph.center.x, lo.x, hi.x), std::clamp(sph.center.y, lo.y, hi.y),
                 std::clamp(sph.center.z, lo.z, hi.z)};
    const Vec3 d = sph.center - p;
    return dot(d, d) < sph.radius * sph.radius;
}

Rigidbody* bodyOf(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (Rigidbody* rb = p->getComponent<Rigidbody>()) return rb;
    return nullptr;
}

struct Live {
    std::shared_ptr<Collider> collider;
    Rigidbody* body;
    Shape3 volume;
};

}  // namespace

void World::deliverContact(SceneObject& target, SceneObject& other) {
    // Every component hears it, disabled ones included, while its object is still active when
    // its turn comes (an earlier handler may have switched it off).
    if (!target.activeInHierarchy()) return;
    const std::size_t n = target.components_.size();
    for (std::size_t i = 0; i < n && i < target.components_.size(); ++i) {
        std::shared_ptr<Component> c = target.components_[i];
        if (live(*c) && target.activeInHierarchy()) c->onTriggerEnter(other);
    }
}

void World::PhysicsState::track(const std::shared_ptr<Component>& c) {
    if (auto rb = std::dynamic_pointer_cast<Rigidbody>(c)) bodies.push_back(rb);
    if (auto col = std::dynamic_pointer_cast<Collider>(c)) colliders.push_back(col);
}

void World::PhysicsState::compact() {
    std::erase_if(bodies, [](const auto& w) {
        auto c = w.lock();
        return !c || gone(*c);
    });
    std::erase_if(colliders, [](const auto& w) {
        auto c = w.lock();
        return !c || gone(*c);
    });
    std::erase_if(contacts,
                  [](const auto& kv) { return kv.second.a.expired() || kv.second.b.expired(); });
}

void World::PhysicsState::integrate(double dt) {
    const float step = static_cast<float>(dt);
    const std::size_t n = bodies.size();
    for (std::size_t i = 0; i < n && i < bodies.size(); ++i) {
        auto rb = bodies[i].lock();
        if (!rb) continue;
        rb->lastStepMotion = {};
        if (!live(*rb) || rb->isKinematic || !rb->object().activeInHierarchy()) continue;
        if (rb->useGravity) rb->velocity.y += Rigidbody::gravity * step;
        rb->lastStepMotion = rb->velocity * step;
        rb->object().translateWorld(rb->lastStepMotion);
    }
}

void World::PhysicsState::detectContacts(World& world) {
    std::vector<Live> all;
    std::vector<std::size_t> moving;  // indices into `all` of colliders that ride a body
    all.reserve(colliders.size());
    for (auto& w : colliders) {
        auto c = w.lock();
        if (!c || !live(*c) || !c->enabled() || !c->object().activeInHierarchy()) continue;
        Rigidbody* body = bodyOf(c->object());
        if (body) moving.push_back(all.size());
        all.push_back({c, body, volumeOf(*c)});
    }

    std::map<Key, Contact> now;
    std::vector<std::pair<std::size_t, std::size_t>> began;  // (moving, other)
    for (std::size_t mi = 0; mi < moving.size(); ++mi) {
        const Live& m = all[moving[mi]];
        for (std::size_t j = 0; j < all.size(); ++j) {
            const Live& o = all[j];
            if (j == moving[mi]) continue;
            // A pair of two moving colliders is tested once, from the earlier of the two.
            if (o.body && j < moving[mi]) continue;
            if (o.body && o.body == m.body) continue;  // parts of one body do not touch
            if (!m.collider->isTrigger && !o.collider->isTrigger) continue;
            if (!overlaps(m.volume, o.volume)) continue;
            const Collider* a = m.collider.get();
            const Collider* b = o.collider.get();
            const Key key = a < b ? Key{a, b} : Key{b, a};
            now[key] = Contact{m.collider, o.collider};
            auto prev = contacts.find(key);
            // A stale entry left by a freed collider at a reused address is no contact.
            const bool known =
                prev != contacts.end() &&
                ((prev->second.a.lock() == m.collider && prev->second.b.lock() == o.collider) ||
                 (prev->second.a.lock() == o.collider && prev->second.b.lock() == m.collider));
            if (!known) began.emplace_back(moving[mi], j);
        }
    }
    contacts = std::move(now);

    // Handlers run after the step's overlaps are known, so what they move or switch off
    // changes the next step only. The moving side hears first.
    for (auto [mi, oi] : began) {
        SceneObject& a = all[mi].collider->object();
        SceneObject& b = all[oi].collider->object();
        world.deliverContact(a, b);
        world.deliverContact(b, a);
        // The body's object hears its colliders' contacts too.
        if (all[mi].body && &all[mi].body->object() != &a)
            world.deliverContact(all[mi].body->object(), b);
        if (all[oi].body && &all[oi].body->object() != &b)
            world.deliverContact(all[oi].body->object(), a);
    }
}

}  // namespace engine
