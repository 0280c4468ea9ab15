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
        // The body it rides: the first Rigidbody on its object or an ancestor (see `riders`).
        Rigidbody* body = nullptr;
        // Its volume in world space, kept from step to step. It is built again once its object's
        // pose has changed (SceneObject::poseVersion) or its shape has: the shape it was built
        // from is kept and compared.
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
        // A rider's part in a step and its volume are kept from step to step until told that
        // something they are built from may have changed (riderChanged): its object moved or
        // changed its activity in the hierarchy (SceneObject::riderColliders_ counts the riders
        // on an object), or the collider was switched on or off, got its created moment or had
        // its shape set (Component::riderCollider_ marks riders). A collider tracked, or riding
        // another body, starts unknown.
        bool riderKnown = false;
        bool riderTakesPart = false;
    };
    // Read through `body` only while `ref` has not expired (nothing is freed during a step, and
    // the list is compacted after every destruction): no reference count is touched per step.
    struct Body {
        Rigidbody* body;
        std::weak_ptr<Rigidbody> ref;
    };
    std::vector<Body> bodies;
    // The bodies a step may move or must bring to rest, in registration order: every dynamic body
    // and every one whose last step moved it (a superset; a step drops the kinematic ones it
    // brought to rest). A step of any other body would change nothing. Made again from `bodies`
    // when a kinematic body turns dynamic (Rigidbody::setKinematic); a new body joins at the end.
    std::vector<Body> awake;
    bool awakeStale = false;
    std::vector<Tracked> colliders;
    // Which colliders ride a body. Each collider's body is found when it is tracked; a body added
    // or an object re-parented looks again at the colliders of that subtree (subtreeChanged), and
    // where one of them rides another body now, every collider's is found again at the next step.
    // Nothing else changes it: a body goes only with its object, and so with every collider
    // riding it.
    bool bodiesStale = false;
    std::vector<std::uint32_t> riders;  // indices in `colliders` of those riding a body, in order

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
    // sorted by zMin for the sweep, and looked at again only when told that something they are
    // built from may have changed (`dirty`):
    //   - an object holding one of them moved or changed its activity in the hierarchy
    //     (SceneObject::staticColliders_ counts the kept ones it holds; SceneObject::markMoved and
    //     refreshActiveInHierarchy tell), re-parenting included;
    //   - one of them was switched on or off, got its created moment, or had its shape set
    //     (Component::staticCollider_ marks them).
    // A collider added, a change of who rides a body, or one of them found to take part or not
    // where it did the opposite gathers the set again. One that moves or changes shape (a sliding
    // door) leaves the sorted list for the drifting ones, whose volumes and activity are taken
    // again every step, until the set is next gathered. Compaction after destruction keeps the
    // set, renumbered.
    struct Statics {
        struct Entry {
            std::uint32_t tracked;  // index in `colliders`
            bool tookPart;          // alive, enabled and active when gathered
            bool drifting;
        };
        bool fresh = false;
        bool dirty = false;
        std::vector<Entry> entries;  // every collider without a body, in order
        std::vector<Live> byZ;       // settled ones short on z, by zMin
        std::vector<Live> wide;      // settled ones longer on z than the sweep handles
        float longestZ = 0;          // the longest z extent in byZ
        std::vector<std::uint32_t> driftingEntries;  // indices in `entries`
    } statics;
    std::vector<Live> drifting;  // this step's drifting static colliders
    std::vector<Live> moving;    // this step's colliders riding a body, in registration order
    std::vector<std::uint32_t> movingByZ;   // indices into `moving` short on z, by zMin
    std::vector<std::uint32_t> movingWide;  // indices into `moving` longer than the sweep handles
    // Where the nearest rider's partners started in the static list at the last step: only a
    // place to look from (partitionFrom finds the right one from anywhere).
    std::size_t firstStaticHint = 0;
    // The overlaps that began at this step, (moving, other): found in any order, then sorted
    // into the order of delivery.
    std::vector<std::pair<Live, Live>> began;
    using Key = std::pair<std::uint64_t, std::uint64_t>;  // serials, smaller first
    std::vector<Key> contacts;                            // overlapping at the last step, sorted
    std::vector<Key> now;

    void track(const std::shared_ptr<Component>& c);
    // Re-parenting or a new body: the colliders from `root` down may ride another body now.
    void subtreeChanged(SceneObject& root);
    // Something a kept static collider is built from may have changed.
    void staticsChanged() { statics.dirty = true; }
    // Something the rider `c` (a collider) is built from may have changed.
    void riderChanged(const Component& c);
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
    bool refreshStatics();
    void gatherStatics();
    // Each collider's body found again, and who is kept as static with it.
    void assignBodies();
    // Lets the object of a kept static entry tell when it moves or changes activity.
    void watch(const Statics::Entry& e, int by);
    // Marks the collider as riding a body or not, and lets its object tell of its changes.
    static void setRides(Tracked& t, bool rides);
};

}  // namespace engine
