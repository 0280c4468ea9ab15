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
    // Read through `body` only while `ref` has not expired (nothing is freed during a step, and
    // the list is compacted after every destruction): no reference count is touched per step.
    struct Body {
        Rigidbody* body;
        std::weak_ptr<Rigidbody> ref;
    };
    std::vector<Body> bodies;
    std::vector<Tracked> colliders;
    std::uint64_t bodiesVersion = ~std::uint64_t{0};

    // A collider taking part in a step: its volume in world space (rotation is ignored).
    struct Live {
        Collider* collider;
        Rigidbody* body;
        std::uint64_t serial;
        std::uint32_t order;  // its index in `colliders`: registration order
        bool sphere;
        Vec3 center;
        Vec3 half;  // box half extents; for a sphere, the radius on every axis
        float zMin, zMax;
    };
    // The colliders that ride no body hardly ever change, so they are kept from step to step,
    // sorted by zMin for the sweep. The set is gathered again when the list of colliders, the
    // tree (which decides who rides a body) or any object's active flag changes, or when one of
    // them has been switched off or on. One that moves or changes shape (a sliding door) leaves
    // the sorted list for the drifting ones, whose volumes are taken again every step, until the
    // set is next gathered.
    struct Statics {
        struct Entry {
            std::uint32_t tracked;  // index in `colliders`
            bool tookPart;          // alive, enabled and active when gathered
            bool drifting;
        };
        bool fresh = false;
        std::uint64_t treeVersion = 0, activationVersion = 0;
        std::vector<Entry> entries;  // every collider without a body, in order
        std::vector<Live> byZ;       // settled ones short on z, by zMin
        std::vector<Live> wide;      // settled ones longer on z than the sweep handles
        float longestZ = 0;          // the longest z extent in byZ
    } statics;
    std::vector<Live> drifting;  // this step's drifting static colliders
    std::vector<Live> moving;    // this step's colliders riding a body, in registration order
    std::vector<std::uint32_t> movingByZ;   // indices into `moving` short on z, by zMin
    std::vector<std::uint32_t> movingWide;  // indices into `moving` longer than the sweep handles
    std::vector<Live> candidates;
    std::vector<std::pair<Live, Live>> began;             // (moving, other)
    using Key = std::pair<std::uint64_t, std::uint64_t>;  // serials, smaller first
    std::vector<Key> contacts;                            // overlapping at the last step, sorted
    std::vector<Key> now;

    void track(const std::shared_ptr<Component>& c);
    // The collider's volume now, built again only when its pose or shape changed.
    static const Tracked::Volume& volumeOf(Tracked& t);
    void compact();
    // Dynamic bodies: gravity, then position += velocity * dt.
    void integrate(double dt);
    // Trigger-enter for every overlap that began at this step.
    void detectContacts(World& world);

private:
    // Whether the collider takes part in a step now (alive, enabled, on an active object).
    static bool takesPart(const Tracked& t);
    static Live liveOf(Tracked& t, std::uint32_t order);
    // Brings the kept static set up to date for this step: false when it must be gathered again.
    bool refreshStatics(const World& world);
    void gatherStatics(const World& world);
};

}  // namespace engine
