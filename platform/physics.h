// The world's physics state (private to the platform library): bodies and colliders by
// registration order, and the overlaps seen at the last step.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/components.h"

namespace engine {

struct World::PhysicsState {
    enum class Kind { Box, Sphere, Capsule, Other };
    struct Tracked {
        Collider* collider;  // read only while `ref` has not expired
        std::weak_ptr<Collider> ref;
        Kind kind;
        std::uint64_t serial;  // the component's creation serial: never reused
        // The body it rides: the first Rigidbody on its object or an ancestor. Found again
        // whenever the world's tree has changed (bodiesVersion).
        Rigidbody* body = nullptr;
        float zMin = 0;  // at the last step it took part in: its place in the sweep's order
        // Its volume in world space, kept from step to step. It is built again once its object's
        // pose has changed (SceneObject::poseVersion) or its shape has: the shape's fields are
        // plain values the game may write at any time, so the ones it was built from are kept
        // and compared.
        struct Volume {
            bool sphere = false;
            Vec3 center{};
            Vec3 half{};  // box half extents; for a sphere, the radius on every axis
            float zMin = 0, zMax = 0;
        } volume{};
        bool volumeBuilt = false;
        std::uint64_t volumePose = 0;
        Vec3 volumeOffset{};  // the collider's center, and its size, radius or height, as built
        Vec3 volumeShape{};
    };
    std::vector<std::weak_ptr<Rigidbody>> bodies;
    std::vector<Tracked> colliders;
    std::uint64_t bodiesVersion = ~std::uint64_t{0};

    // A collider taking part in this step: its volume in world space (rotation is ignored).
    struct Live {
        Collider* collider;
        Rigidbody* body;
        std::uint64_t serial;
        bool sphere;
        Vec3 center;
        Vec3 half;  // box half extents; for a sphere, the radius on every axis
        float zMin, zMax;
    };
    std::vector<Live> inStep;  // this step's, in registration order
    // Indices into `colliders` by zMin (the sweep's axis), kept from step to step so that
    // sorting it again is close to linear; rebuilt when the list of colliders changes.
    std::vector<std::uint32_t> zOrder;
    bool zOrderFresh = false;
    std::vector<std::int32_t> stepIndex;  // per collider: its index in inStep, or -1
    std::vector<std::uint32_t> byZ;       // indices into inStep, by zMin
    std::vector<std::uint32_t> wide;      // indices into inStep longer on z than the sweep handles
    std::vector<std::uint32_t> candidates;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> began;  // (moving, other) into inStep
    using Key = std::pair<std::uint64_t, std::uint64_t>;         // serials, smaller first
    std::vector<Key> contacts;  // overlapping at the last step, sorted
    std::vector<Key> now;

    void track(const std::shared_ptr<Component>& c);
    // The collider's volume now, built again only when its pose or shape changed.
    static const Tracked::Volume& volumeOf(Tracked& t);
    void compact();
    // Dynamic bodies: gravity, then position += velocity * dt.
    void integrate(double dt);
    // Trigger-enter for every overlap that began at this step.
    void detectContacts(World& world);
};

}  // namespace engine
