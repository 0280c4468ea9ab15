// The world's physics state (private to the platform library): bodies and colliders by
// registration order, and the overlaps seen at the last step.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/components.h"

namespace engine {

struct World::PhysicsState {
    std::vector<std::weak_ptr<Rigidbody>> bodies;
    std::vector<std::weak_ptr<Collider>> colliders;
    using Key = std::pair<const Collider*, const Collider*>;
    struct Contact {
        std::weak_ptr<Collider> a, b;
    };
    std::map<Key, Contact> contacts;  // overlapping at the last step

    void track(const std::shared_ptr<Component>& c);
    void compact();
    // Dynamic bodies: gravity, then position += velocity * dt.
    void integrate(double dt);
    // Trigger-enter for every overlap that began at this step.
    void detectContacts(World& world);
};

}  // namespace engine
