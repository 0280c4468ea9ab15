// The engine runtime: scene objects, components, the frame loop and scenes.
//
// A World owns a tree of SceneObjects; an object owns its components and its children. The game
// reaches everything else (time, input, store, log ...) through the world its object lives in.
//
// One frame (World::frame), in this order:
//   1. pending starts, then posted main-thread work (taps, SDK events)
//   2. fixed physics steps of 0.02 s of scaled time from an accumulator (at most maxFixedSteps),
//      each followed by its trigger-enter contacts
//   3. pending starts (objects created during physics), every frame step (update)
//   4. waiting timed sequences whose wait has ended
//   5. every after-frame step (lateUpdate)
//   6. deferred destroys (destroy now, and delayed destroys that are due)
//   7. a scene load asked for during the frame
// Components created during a frame get created/enabled at once and start before their first
// frame step. Components on inactive objects get "created" when their object first becomes
// active in the hierarchy.
//
// The details the game can rely on:
// - While a scene's or a template's builder runs, nothing is delivered; when it returns, each
//   component on an active object gets created then enabled, objects depth-first, components in
//   the order they were added. Starts run in creation order; components made by a start start in
//   the same pass, after it. Fixed, frame and after-frame steps go only to started, enabled
//   components on active objects, in creation order.
// - Trigger contacts go to every created component of both objects, disabled ones included (a
//   disabled behaviour may switch itself on in response), while the object is active. The side
//   that carries a body hears first; a collider on a child of a body's object also reports to the
//   body's object. One contact per collider pair per overlap start.
// - A timed sequence belongs to its component, not to its object's activity: it keeps running
//   while the component is disabled or its object inactive, and ends when the component is
//   destroyed (or stopAllSequences). Waits end in the waiting-sequence phase of the first frame
//   whose scaled time has reached them; a sequence started during that phase, or whose wait has
//   already ended, waits at least for the next frame's phase.
// - Destruction is deferred: inside a frame to that frame's deferred-destroy phase, outside a
//   frame to the next frame's. The destroyed get disabled (if enabled), then destroyed, then
//   their sequences are freed, object by object down the subtree.
// - A scene load asked for outside a frame (and outside runGuarded, a load or a sequence step)
//   happens at once; otherwise it waits until that code has returned.
// - A world is run from one thread. Only the dispatcher, the time scale, the device and the log
//   may be used from others.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object_pool.h"
#include "platform/sequence.h"
#include "platform/services.h"

namespace engine {

class World;
class SceneObject;
class Button;

// One address per component type: the key of an object's component look-up cache.
template <class T>
inline constexpr char componentTypeKey = 0;

// ---------------------------------------------------------------------------------------------
// Component: base of everything attached to a scene object.
class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component();

    // Engine moments; override what you need.
    virtual void onCreated() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void onTriggerEnter(SceneObject& /*other*/) {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onDestroy() {}

    SceneObject& object() const { return *object_; }
    inline World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and on an object active in the hierarchy.
    inline bool isActiveAndEnabled() const;

    // The steps a component type overrides. Passes visit only the components that have theirs:
    // a step it does not override would do nothing.
    enum Moment : unsigned { kFixedStep = 1, kFrameStep = 2, kAfterFrameStep = 4 };
    template <class T>
    static constexpr unsigned momentsOf() {
        unsigned m = 0;
        if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>)
            m |= kFixedStep;
        if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= kFrameStep;
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
            m |= kAfterFrameStep;
        return m;
    }

    // Start a timed sequence owned by this component; it runs up to its first wait now. Waits
    // read the scaled time of the world this component lives in.
    void startSequence(TimedSequence sequence);
    void stopAllSequences();
    std::size_t runningSequences() const;

    template <class T>
    Handle<T> handle() {
        return Handle<T>(std::weak_ptr<T>(std::dynamic_pointer_cast<T>(shared_from_this())));
    }

protected:
    bool attached() const { return object_ != nullptr; }
    bool staticColliderFlag() const { return staticCollider_; }
    bool riderColliderFlag() const { return riderCollider_; }

private:
    friend class SceneObject;
    friend class World;
    SceneObject* object_ = nullptr;  // the owner; a component never outlives it
    bool enabled_ = true;
    bool created_ = false;
    bool enabledDelivered_ = false;  // onEnable has been delivered without a matching onDisable
    bool started_ = false;
    bool destroyed_ = false;
    bool startQueued_ = false;     // waiting in the world's pending-start list
    bool sequenceListed_ = false;  // in the world's list of components with sequences
    // A collider the physics keeps from step to step (it rides no body): its switching on or off
    // and its created moment are told to the physics.
    bool staticCollider_ = false;
    // A collider riding a body, whose volume and activity the physics keeps from step to step:
    // the same changes are told to the physics, for this collider alone.
    bool riderCollider_ = false;
    unsigned moments_ = 0;      // Moment bits
    std::uint32_t stops_ = 0;   // stopAllSequences calls so far
    std::uint64_t serial_ = 0;  // creation order, for pending starts
    std::vector<TimedSequence> sequences_;
};

// What the window draws for an object; the headless runs only keep it. A named `model` is drawn
// by the front end as that model, built in code, fitted to `size` and tinted with `color`; the
// shape stands in where a front end has no model of that name.
enum class Shape { None, Box, Sphere, Cylinder, Capsule, Plane };
struct Visual {
    Shape shape = Shape::None;
    Vec3 size{1, 1, 1};
    Color color{};
    std::string model;
};

// Where a UI element sits on the screen, as fractions of the screen (origin top-left).
struct UiRect {
    float x = 0, y = 0, w = 1, h = 1;
};

// ---------------------------------------------------------------------------------------------
class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date by setActive and re-parenting, so that every pass can ask it.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    SceneObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    SceneObject* child(std::size_t index) const;  // nullptr when out of range
    SceneObject* findChild(const std::string& name) const;
    // Re-parent (nullptr: to the scene root), keeping the world position and orientation.
    void setParent(SceneObject* parent);

    // Transform. Local values are relative to the parent; world values account for ancestors.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        markMoved();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        localRotation_ = q;
        markMoved();
    }
    // World values are cached and computed again, from the parent's, once this object or an
    // ancestor has moved, turned or changed parents.
    Vec3 position() const {
        if (transformStale_) refreshTransform();
        return worldPosition_;
    }
    void setPosition(Vec3 p);
    Quat rotation() const {
        if (transformStale_) refreshTransform();
        return worldRotation_;
    }
    // Moves whenever the world pose is computed again (this object or an ancestor has moved,
    // turned or changed parents since): what is derived from the pose holds while it has not.
    std::uint64_t poseVersion() const {
        if (transformStale_) refreshTransform();
        return poseVersion_;
    }
    void setRotation(Quat q);
    // Move by delta expressed in the object's own (rotated) axes.
    void translateSelf(Vec3 delta);
    // Move by delta in world axes.
    void translateWorld(Vec3 delta);

    // Mark to survive scene loads (applies to the root of this object's tree).
    void dontDestroyOnLoad();
    bool survivesLoad() const;

    // Components. Adding outside scene building delivers created/enabled at once when active.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::allocate_shared<T>(PoolAllocator<T>{}, std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), Component::momentsOf<T>());
        return ref;
    }
    // The first live component that is a T. Answers are cached per type until a component is
    // added or destroyed, so the cast search runs once per object and type.
    template <class T>
    T* getComponent() const {
        const void* key = &componentTypeKey<T>;
        for (const TypeCacheEntry& e : typeCache_)
            if (e.key == key) return static_cast<T*>(e.found);
        T* found = nullptr;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) {
                found = t;
                break;
            }
        }
        typeCache_.push_back({key, found});
        return found;
    }
    // This object first, then its descendants depth-first, inactive ones included.
    template <class T>
    T* getComponentInChildren() const {
        if (T* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (T* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    Handle<T> componentHandle() const {
        for (auto& c : components_)
            if (auto t = std::dynamic_pointer_cast<T>(c); t && !c->destroyed_) return Handle<T>(t);
        return {};
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    Handle<SceneObject> handle() { return Handle<SceneObject>(weak_from_this()); }

    bool destroyPending() const { return destroyPending_; }

    // A number drawn from the world's count when the object is made and again whenever its tag
    // is set or a component is added: the same number on the same object means the same tag and
    // the same components (another object never has it, even at the same address).
    std::uint64_t makeupVersion() const { return makeupVersion_; }

private:
    friend class World;
    friend class Component;
    void attach(std::shared_ptr<Component> c, unsigned moments);
    void updateActiveState(bool wasActive);
    // Recompute activeInHierarchy_ here and, where it changed, below.
    void refreshActiveInHierarchy();
    // This object's world transform and its descendants' are stale. A stale object's descendants
    // are always stale too, so the walk stops at the first one that already is.
    void markMoved() {
        if (!transformStale_) markSubtreeMoved();
    }
    void markSubtreeMoved();
    void refreshTransform() const;
    void staticsChanged();
    void ridersChanged();

    // What the passes and every move read comes first, within the first 128 bytes (which a pass
    // fetches ahead, World::fetchAhead), so that a frame of a large world touches two cache
    // lines of an object and no more; the drawing data and names follow.
    World* world_;
    SceneObject* parent_ = nullptr;
    std::vector<std::shared_ptr<SceneObject>> children_;
    mutable std::uint64_t poseVersion_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    mutable bool transformStale_ = true;
    bool destroyPending_ = false;
    // How many of the colliders the physics keeps as static, and how many of those riding a body,
    // sit on this object: while there are any, a move or a change of its activity in the
    // hierarchy is told to the physics.
    std::uint32_t staticColliders_ = 0;
    std::uint32_t riderColliders_ = 0;
    Vec3 localPosition_{};
    Quat localRotation_{};
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};

public:
    // Drawing data.
    std::optional<Visual> visual;
    std::optional<UiRect> uiRect;

private:
    std::string name_;
    std::string tag_;
    bool survivesLoad_ = false;
    bool tagListed_ = false;  // in the world's list of objects given a tag
    std::uint64_t makeupVersion_;
    bool removed_ = false;  // destroyed: out of the tree, freed once the last owner lets go
    // On a root: a component in this tree waits for its created/enabled moments, held back while
    // a builder ran (World::deliverCreatedAll visits only such roots).
    bool creationPending_ = false;
    bool built_ = false;  // created moments are held back while its scene or template is built
    std::size_t rootIndex_ = 0;  // its place in the world's roots, while it is a root
    std::vector<std::shared_ptr<Component>> components_;
    struct TypeCacheEntry {
        const void* key;
        void* found;  // a T*, or nullptr for "none"
    };
    mutable std::vector<TypeCacheEntry> typeCache_;  // cleared when the components change
};

inline World& Component::world() const { return object_->world(); }

inline bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

// ---------------------------------------------------------------------------------------------
// An object template: a named builder that fills a fresh root object. Every copy is built anew,
// so copies share nothing with the template or with each other.
struct Template {
    std::string name;
    Vec3 position{};
    Quat rotation{};
    std::function<void(SceneObject& root)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    std::function<void(World&)> build;  // creates the scene's objects
};

// ---------------------------------------------------------------------------------------------
class World {
public:
    explicit World(Services services = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Platform services.
    Time& time() { return time_; }
    Input& input() { return input_; }
    Device& device() { return *services_.device; }
    DebugLog& log() { return *services_.log; }
    Random& random() { return *services_.random; }
    SettingsStore& store() { return *services_.store; }
    MainThreadDispatcher& dispatcher() { return *services_.dispatcher; }
    Services& services() { return services_; }
    Sky& sky() { return sky_; }
    // Screen size in pixels (1080 x 1920 portrait unless the front end says otherwise).
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 s) { screenSize_ = s; }

    // Objects.
    Handle<SceneObject> createObject(std::string name, SceneObject* parent = nullptr);
    // Copy a template at a world position (and the template's rotation unless one is given).
    Handle<SceneObject> instantiate(const Template& t, Vec3 position,
                                    std::optional<Quat> rotation = {},
                                    SceneObject* parent = nullptr);
    // Destroy at the end of the current frame's steps, or once `delaySeconds` of scaled time
    // passed.
    void destroy(SceneObject& object, float delaySeconds = 0);
    void destroy(const Handle<SceneObject>& object, float delaySeconds = 0);

    // Look-ups among loaded objects.
    SceneObject* findWithTag(const std::string& tag) const;  // first active object
    SceneObject* findByName(const std::string& name) const;  // first, inactive included
    std::vector<SceneObject*> findAllByName(const std::string& name) const;
    template <class T>
    T* findObjectOfType() const {  // first live component of the type on an active object
        T* found = nullptr;
        findFirst(
            [&](SceneObject& o) {
                found = o.getComponent<T>();
                return found != nullptr;
            },
            true);
        return found;
    }
    // The first object, depth-first and parents first, that `match` accepts; with `activeOnly`
    // inactive objects and everything under them are passed over. Stops at the first match.
    SceneObject* findFirst(const std::function<bool(SceneObject&)>& match, bool activeOnly) const;
    void forEachObject(const std::function<void(SceneObject&)>& fn) const;  // depth-first
    // Every object of the world that has a tag, inactive ones included, in the order they were
    // first given one: a search by tag looks at these instead of walking the tree. `fn` must not
    // set tags, nor make or destroy objects.
    template <class Fn>
    void forEachTagged(Fn&& fn) const {
        for (const TaggedEntry& e : tagged_)
            if (!e.alive.expired() && !e.object->removed_ && !e.object->tag_.empty()) fn(*e.object);
    }
    const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_; }
    // Moves whenever what a search of the tree could find changes: an object created, destroyed
    // or re-parented, a name or tag set, a component added. A cache of a search's result (raw
    // pointers included) holds while this has not moved; activity and positions are not counted.
    std::uint64_t treeVersion() const { return treeVersion_; }
    // Moves whenever an object's own active flag changes (SceneObject::setActive).
    std::uint64_t activationVersion() const { return activationVersion_; }
    // Moves whenever an attached collider's shape is set (its center, size, radius or height):
    // a box worked out from a collider and its object's pose holds while neither this nor the
    // object's poseVersion has moved (a collider added moves treeVersion instead).
    std::uint64_t colliderShapeVersion() const { return colliderShapeVersion_; }

    // Scenes.
    void registerScene(SceneInfo scene);
    // Deferred to the end of the current frame; outside a frame it happens at once.
    bool loadScene(const std::string& name);  // false when no such scene is registered
    bool loadScene(int buildIndex);
    int activeSceneIndex() const { return activeScene_; }
    const std::string& activeSceneName() const;

    // The application lifecycle: paused/resumed delivered to every live component.
    // Who holds the application paused: the system (the window or phone sending the app away)
    // and a full-screen ad on screen each hold and release their own hold. The application is
    // paused while any hold is on; the paused and resumed moments come when that changes.
    enum class PauseHolder : unsigned { System = 1, FullScreenAd = 2 };
    void setApplicationPaused(bool paused, PauseHolder holder = PauseHolder::System);
    bool applicationPaused() const { return pauseHolds_ != 0; }
    bool pausedBy(PauseHolder holder) const {
        return (pauseHolds_ & static_cast<unsigned>(holder)) != 0;
    }
    // How often the system hold has been put on or taken off (a pause and a resume between two
    // frames leave the state as it was, but the game has seen both).
    std::uint64_t systemPauseChanges() const { return systemPauseChanges_; }

    // Run one frame of `unscaledDelta` seconds. Frame-boundary hooks run first, always; while the
    // application is paused nothing else runs and game time stands still.
    void frame(double unscaledDelta);
    // A platform service that keeps its own clock (the simulated ads network) ticks here.
    void addFrameBoundaryHook(std::function<void(double unscaledDelta)> hook);
    // A platform service that owns threads stops here, first thing when the world is destroyed:
    // before any component hears of it, so nothing of the service runs into what is torn down.
    void addShutdownHook(std::function<void()> hook);
    bool inFrame() const { return inFrame_; }
    // Told of every press that reached a button, just before its handler runs (tools that record
    // or count what the player did). Main thread.
    void addPressObserver(std::function<void(Button&)> observer);
    void notifyPressed(Button& button);
    // Run game code from outside a frame (a driver pressing a button, a test poking a component)
    // the way a frame would: a scene load it asks for waits until it has returned, so the load
    // cannot destroy the object whose code is still running.
    void runGuarded(const std::function<void()>& fn);

    static constexpr double fixedStep = 0.02;
    int maxFixedSteps = 8;
    // How far game time has gone past the last physics step, as a fraction of a step (0 ... 1):
    // a front end draws bodies this far between their last two steps.
    float physicsStepFraction() const {
        return static_cast<float>(std::clamp(fixedAccumulator_ / fixedStep, 0.0, 1.0));
    }

    // Physics hooks (platform/physics.cpp).
    struct PhysicsState;
    PhysicsState& physics() { return *physics_; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Collider;
    void registerComponent(const std::shared_ptr<Component>& c);
    void deliverCreated(SceneObject& root);
    void deliverCreatedAll();
    // Marks the root of `object`'s tree as holding a component whose moments wait for the
    // builder to return.
    static void markCreationPending(SceneObject& object);
    void bringUp(Component& c);  // created, then enabled (and queued to start) when it may
    void runPendingStarts();
    void destroyNow(SceneObject& object);
    std::vector<std::shared_ptr<SceneObject>> destroyObjects_;  // destroyNow's room, kept
    std::vector<std::shared_ptr<Component>> destroyComponents_;
    // Roots leave the list as holes (an empty entry), so that destroying many of them one by one
    // stays linear; every batch of destroys closes the holes before it returns, and walks of
    // the roots pass over them meanwhile.
    void addRoot(std::shared_ptr<SceneObject> root);
    void removeRoot(SceneObject& root);
    void closeRootHoles();
    std::size_t rootHoles_ = 0;
    void doSceneLoad(int buildIndex);
    void flushSceneLoads();
    void runPendingLoads();
    void processDestroys();
    void compactComponents();
    void runSequences();
    // Trigger-enter to every component of `target` (physics.cpp).
    void deliverContact(SceneObject& target, SceneObject& other);
    static bool live(const Component& c) { return c.created_ && !c.destroyed_; }
    static bool gone(const Component& c) { return c.destroyed_; }

    Services services_;
    Time time_;
    Input input_;
    Sky sky_;
    Vec2 screenSize_{1080, 1920};
    std::vector<std::shared_ptr<SceneObject>> roots_;
    // Every component in creation order. The raw pointer is only read while the weak one has
    // not expired: components are freed only with their object, in destroyNow, and the list is
    // compacted right after every batch of those, before any further pass reads it.
    struct Registered {
        Component* component;
        std::weak_ptr<Component> alive;
        std::uint64_t serial;  // the component's, readable once it is gone
        SceneObject* object;   // its owner, for fetching ahead only (never read through)
    };
    std::vector<Registered> components_;
    // The objects given a tag: read through `object` only while `alive` has not expired. Those
    // destroyed leave at the compaction after every batch of destroys.
    struct TaggedEntry {
        SceneObject* object;
        std::weak_ptr<SceneObject> alive;
    };
    std::vector<TaggedEntry> tagged_;
    // The components that override each step, and those that have sequences, in creation order.
    std::vector<Registered> fixedSteppers_, frameSteppers_, afterFrameSteppers_, sequenced_;
    std::vector<Registered> sequencedLater_;  // got their first sequence during the sequence pass
    bool inSequencePass_ = false;
    void listSequenced(Component& c);
    template <class Fn>
    void forEachLiveComponent(Fn&& fn) {
        forEachLiveIn(components_, fn);
    }
    template <class Fn>
    void forEachLiveIn(const std::vector<Registered>& list, Fn&& fn);
    static void fetchAhead(const Registered& r);
    std::vector<std::pair<std::weak_ptr<SceneObject>, double>> delayedDestroys_;
    std::vector<std::weak_ptr<SceneObject>> pendingDestroys_;
    std::map<int, SceneInfo> scenes_;
    int activeScene_ = -1;
    std::optional<int> pendingLoad_;
    unsigned pauseHolds_ = 0;  // PauseHolder bits
    std::uint64_t systemPauseChanges_ = 0;
    bool inFrame_ = false;
    int building_ = 0;
    int busy_ = 0;  // inside a frame, a scene load or a sequence run: scene loads wait
    std::vector<std::weak_ptr<Component>> pendingStarts_;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t treeVersion_ = 0;
    std::uint64_t activationVersion_ = 0;
    std::uint64_t colliderShapeVersion_ = 0;
    std::uint64_t makeups_ = 0;            // SceneObject::makeupVersion's count
    std::uint64_t sequencePass_ = 0;       // counts the waiting-sequence phases run so far
    std::vector<void*> runningSequences_;  // coroutine frames being resumed, innermost last
    void resumeSequence(TimedSequence::Handle h, Component& owner);
    // Runs one moment of a component. An exception it throws ends there: it is written to the
    // debug log with the component's and its object's names, and the frame goes on.
    template <class Fn>
    void deliver(Component& c, const char* moment, Fn&& fn) {
        try {
            fn();
        } catch (...) {
            reportFailure(c, moment, std::current_exception());
        }
    }
    void reportFailure(Component& c, const char* moment, std::exception_ptr failure);
    std::vector<TimedSequence> stoppedWhileRunning_;  // freed once the running one suspends
    double fixedAccumulator_ = 0;
    std::unique_ptr<PhysicsState> physics_;
    // Shared, so that a frame calls a hook through a copy of the pointer (a hook may add hooks)
    // without copying the function and its captures.
    std::vector<std::shared_ptr<const std::function<void(double)>>> boundaryHooks_;
    std::vector<std::function<void()>> shutdownHooks_;
    std::vector<std::function<void(Button&)>> pressObservers_;
};

}  // namespace engine
