#include "platform/engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "platform/components.h"
#include "platform/physics.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// The clock that waits read: the scaled time of the world that is running a frame or starting a
// sequence on this thread. Each thread runs at most one world at a time; a wait begun with no
// world running reads 0.
namespace {
thread_local const Time* currentClock = nullptr;

class ClockScope {
public:
    explicit ClockScope(const Time* t) : previous_(currentClock) { currentClock = t; }
    ~ClockScope() { currentClock = previous_; }
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

private:
    const Time* previous_;
};

// Sets a flag for as long as it lives.
class InFrame {
public:
    explicit InFrame(bool& flag) : flag_(flag) { flag_ = true; }
    ~InFrame() { flag_ = false; }
    InFrame(const InFrame&) = delete;
    InFrame& operator=(const InFrame&) = delete;

private:
    bool& flag_;
};

class Counter {
public:
    explicit Counter(int& n) : n_(n) { ++n_; }
    ~Counter() { --n_; }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

private:
    int& n_;
};

// Objects of a subtree, depth-first, parents first. Owning, so callbacks may re-shape the tree.
void collectSubtree(SceneObject& root, std::vector<std::shared_ptr<SceneObject>>& out,
                    bool activeOnly) {
    out.push_back(root.shared_from_this());
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        SceneObject* c = root.child(i);
        if (activeOnly && !c->activeSelf()) continue;
        collectSubtree(*c, out, activeOnly);
    }
}
}  // namespace

// Waits are given in float seconds (0.1f is a little more than 0.1): a wait that ends within a
// microsecond of now has ended.
constexpr double waitSlack = 1e-6;

double sequenceClockNow() { return currentClock ? currentClock->time() : 0.0; }

// ---------------------------------------------------------------------------------------------
Component::~Component() = default;

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (staticCollider_ && object_) object_->world().physics_->staticsChanged();
    if (riderCollider_ && object_) object_->world().physics_->riderChanged(*this);
    if (destroyed_ || !object_ || !created_) return;
    if (enabled) {
        object_->world().bringUp(*this);
    } else if (enabledDelivered_) {
        enabledDelivered_ = false;
        object_->world().deliver(*this, "onDisable", [this] { onDisable(); });
    }
}

void Component::startSequence(TimedSequence sequence) {
    if (sequence.done() || destroyed_ || !object_) return;
    World& w = object_->world();
    auto h = sequence.handle();
    h.promise().minPass = w.sequencePass_ + 1;
    const std::uint32_t stopsBefore = stops_;
    {
        ClockScope clock(&w.time_);
        Counter busy(w.busy_);
        w.resumeSequence(h, *this);
    }
    // A first step that stopped its own component's sequences stopped itself too.
    if (!h.done() && stops_ == stopsBefore && !destroyed_) {
        sequences_.push_back(std::move(sequence));
        if (!sequenceListed_) w.listSequenced(*this);
    }
    w.flushSceneLoads();
}

void Component::stopAllSequences() {
    ++stops_;
    World* w = object_ ? &object_->world() : nullptr;
    std::vector<TimedSequence> doomed;
    doomed.swap(sequences_);
    for (auto& s : doomed) {
        // A sequence that is running right now (it stops its own component's sequences, or
        // something it called does) finishes its current step before its frame is freed.
        if (w && s.handle() &&
            std::find(w->runningSequences_.begin(), w->runningSequences_.end(),
                      s.handle().address()) != w->runningSequences_.end())
            w->stoppedWhileRunning_.push_back(std::move(s));
    }
}

std::size_t Component::runningSequences() const {
    std::size_t n = 0;
    for (auto& s : sequences_) n += s.done() ? 0 : 1;
    return n;
}

// ---------------------------------------------------------------------------------------------
SceneObject::SceneObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), makeupVersion_(++world.makeups_) {}

SceneObject::~SceneObject() = default;

void SceneObject::setName(std::string name) {
    name_ = std::move(name);
    ++world_->treeVersion_;
}

void SceneObject::setTag(std::string tag) {
    tag_ = std::move(tag);
    ++world_->treeVersion_;
    makeupVersion_ = ++world_->makeups_;
    if (!tagListed_ && !tag_.empty() && !removed_) {
        tagListed_ = true;
        world_->tagged_.push_back({this, weak_from_this()});
    }
}

void SceneObject::staticsChanged() { world_->physics_->staticsChanged(); }

void SceneObject::ridersChanged() {
    for (const auto& c : components_)
        if (c->riderCollider_) world_->physics_->riderChanged(*c);
}

void SceneObject::refreshActiveInHierarchy() {
    const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (staticColliders_ > 0) staticsChanged();
    if (riderColliders_ > 0) ridersChanged();
    for (auto& c : children_) c->refreshActiveInHierarchy();
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    ++world_->activationVersion_;
    refreshActiveInHierarchy();
    updateActiveState(was);
}

void SceneObject::updateActiveState(bool wasActive) {
    const bool now = activeInHierarchy();
    if (now == wasActive) return;
    std::vector<std::shared_ptr<SceneObject>> objs;
    collectSubtree(*this, objs, true);
    for (auto& o : objs) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            std::shared_ptr<Component> c = o->components_[i];
            if (c->destroyed_) continue;
            if (now) {
                world_->bringUp(*c);
            } else if (c->enabledDelivered_) {
                c->enabledDelivered_ = false;
                world_->deliver(*c, "onDisable", [&] { c->onDisable(); });
            }
        }
    }
}

SceneObject* SceneObject::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

SceneObject* SceneObject::findChild(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

void SceneObject::setParent(SceneObject* parent) {
    if (parent == parent_) return;
    if (parent && &parent->world() != world_) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    const bool was = activeInHierarchy();
    const Vec3 pos = position();
    const Quat rot = rotation();
    std::shared_ptr<SceneObject> self = shared_from_this();
    if (parent_) {
        auto& from = parent_->children_;
        from.erase(std::remove(from.begin(), from.end(), self), from.end());
    } else {
        world_->removeRoot(*this);
        world_->closeRootHoles();
    }
    if (parent)
        parent->children_.push_back(self);
    else
        world_->addRoot(self);
    parent_ = parent;
    ++world_->treeVersion_;
    world_->physics_->subtreeChanged(*this);
    if (world_->building_ > 0) World::markCreationPending(*this);
    refreshActiveInHierarchy();
    markMoved();
    setPosition(pos);
    setRotation(rot);
    updateActiveState(was);
}

void SceneObject::markSubtreeMoved() {
    transformStale_ = true;
    if (staticColliders_ > 0) staticsChanged();
    if (riderColliders_ > 0) ridersChanged();
    for (auto& c : children_) c->markMoved();
}

void SceneObject::refreshTransform() const {
    if (!parent_) {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
    } else {
        const Vec3 parentPosition = parent_->position();
        const Quat parentRotation = parent_->rotation();
        worldPosition_ = parentPosition + parentRotation.rotate(localPosition_);
        worldRotation_ = parentRotation * localRotation_;
    }
    ++poseVersion_;
    transformStale_ = false;
}

void SceneObject::setPosition(Vec3 p) {
    if (!parent_) {
        localPosition_ = p;
    } else {
        localPosition_ = parent_->rotation().inverse().rotate(p - parent_->position());
    }
    markMoved();
}

void SceneObject::setRotation(Quat q) {
    localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q;
    markMoved();
}

void SceneObject::translateSelf(Vec3 delta) { setPosition(position() + rotation().rotate(delta)); }

void SceneObject::translateWorld(Vec3 delta) { setPosition(position() + delta); }

void SceneObject::dontDestroyOnLoad() {
    SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    root->survivesLoad_ = true;
}

bool SceneObject::survivesLoad() const {
    const SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->survivesLoad_;
}

void SceneObject::attach(std::shared_ptr<Component> c, unsigned moments) {
    c->object_ = this;
    c->moments_ = moments;
    components_.push_back(c);
    typeCache_.clear();
    ++world_->treeVersion_;
    makeupVersion_ = ++world_->makeups_;
    world_->registerComponent(c);
    if (world_->building_ > 0)
        World::markCreationPending(*this);
    else if (activeInHierarchy())
        world_->bringUp(*c);
}

// ---------------------------------------------------------------------------------------------
World::World(Services services)
    : services_(std::move(services)), physics_(std::make_unique<PhysicsState>()) {
    if (!services_.store) services_.store = std::make_shared<MemorySettingsStore>();
    if (!services_.log) services_.log = std::make_shared<DebugLog>();
    if (!services_.random) services_.random = std::make_shared<Random>();
    if (!services_.device) services_.device = std::make_shared<Device>();
    if (!services_.dispatcher) services_.dispatcher = std::make_shared<MainThreadDispatcher>();
}

World::~World() {
    for (auto& hook : shutdownHooks_) hook();
    // Components hear disabled/destroyed as in a scene unload; whatever their last moments
    // create is torn down too, up to a bound.
    ++busy_;
    ClockScope clock(&time_);
    // Linear in the objects: roots leave holes, and the lists are compacted once a round (the
    // passes pass over what has been freed meanwhile).
    // The roots of a round are those there when it starts; those made meanwhile wait for the
    // next, and those that left the roots (re-parented by a handler) go with their new tree.
    for (int round = 0; round < 16 && !roots_.empty(); ++round) {
        const std::size_t n = roots_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (SceneObject* r = roots_[i].get()) destroyNow(*r);
        closeRootHoles();
        compactComponents();
    }
    roots_.clear();
}

void World::registerComponent(const std::shared_ptr<Component>& c) {
    c->serial_ = nextSerial_++;
    const Registered r{c.get(), c, c->serial_, c->object_};
    components_.push_back(r);
    if (c->moments_ & Component::kFixedStep) fixedSteppers_.push_back(r);
    if (c->moments_ & Component::kFrameStep) frameSteppers_.push_back(r);
    if (c->moments_ & Component::kAfterFrameStep) afterFrameSteppers_.push_back(r);
    physics_->track(c);
}

void World::bringUp(Component& c) {
    if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
    if (!c.created_) {
        if (building_ > 0) {  // delivered once the builder returns
            markCreationPending(*c.object_);
            return;
        }
        c.created_ = true;
        if (c.staticCollider_) physics_->staticsChanged();
        if (c.riderCollider_) physics_->riderChanged(c);
        deliver(c, "onCreated", [&] { c.onCreated(); });
        if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
    }
    if (c.enabled_ && !c.enabledDelivered_) {
        c.enabledDelivered_ = true;
        deliver(c, "onEnable", [&] { c.onEnable(); });
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStarts_.push_back(c.weak_from_this());
        }
    }
}

void World::deliverCreated(SceneObject& root) {
    if (building_ > 0 || !root.activeInHierarchy()) return;
    std::vector<std::shared_ptr<SceneObject>> objs;
    collectSubtree(root, objs, true);
    for (auto& o : objs) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            std::shared_ptr<Component> c = o->components_[i];
            bringUp(*c);
        }
    }
}

void World::markCreationPending(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent_) root = root->parent_;
    root->creationPending_ = true;
}

// Only the trees a builder has left something in: the others hold nothing to bring up (every
// other path to a component's moments delivers them at once).
void World::deliverCreatedAll() {
    std::vector<std::shared_ptr<SceneObject>> roots;
    for (auto& r : roots_)
        if (r && r->creationPending_) roots.push_back(r);
    for (auto& r : roots) {
        r->creationPending_ = false;
        deliverCreated(*r);
    }
}

void World::addRoot(std::shared_ptr<SceneObject> root) {
    root->rootIndex_ = roots_.size();
    roots_.push_back(std::move(root));
}

void World::removeRoot(SceneObject& root) {
    std::size_t i = root.rootIndex_;
    if (i >= roots_.size() || roots_[i].get() != &root) {
        auto it = std::find_if(roots_.begin(), roots_.end(),
                               [&](const auto& r) { return r.get() == &root; });
        if (it == roots_.end()) return;
        i = static_cast<std::size_t>(it - roots_.begin());
    }
    roots_[i].reset();
    ++rootHoles_;
}

void World::closeRootHoles() {
    if (rootHoles_ == 0) return;
    std::erase(roots_, nullptr);
    for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->rootIndex_ = i;
    rootHoles_ = 0;
}

void World::runPendingStarts() {
    // Creation order; starts that create components start those in the same pass, after.
    for (int round = 0; round < 64 && !pendingStarts_.empty(); ++round) {
        std::vector<std::shared_ptr<Component>> batch;
        for (auto& w : pendingStarts_)
            if (auto c = w.lock()) batch.push_back(std::move(c));
        pendingStarts_.clear();
        std::sort(batch.begin(), batch.end(),
                  [](const auto& a, const auto& b) { return a->serial_ < b->serial_; });
        for (auto& c : batch) {
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;  // queued again on enable
            c->started_ = true;
            deliver(*c, "start", [&] { c->start(); });
        }
    }
}

namespace {
// A pass over a large world walks more than the caches hold, and each component and its object
// sit in allocations of their own: asked for from memory only when their turn comes, every one
// of them would stall the pass. So the pass asks for those a few places on ahead of time.
constexpr std::size_t kFetchAhead = 12;
constexpr std::size_t kCacheLine = 64;
// What a pass and a move read of an object: the fields that lead SceneObject.
constexpr std::size_t kObjectHotBytes = 128;

void fetchRange(std::uintptr_t from, std::size_t bytes) {
    // A hint only: fetching never faults, also not on an address freed meanwhile. Addresses are
    // reckoned as numbers, as they may lie a little outside the object.
    for (std::size_t at = 0; at < bytes; at += kCacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(from + at));
    __builtin_prefetch(reinterpret_cast<const void*>(from + bytes - 1));
}
}  // namespace

void World::fetchAhead(const Registered& r) {
    // The component's reference counts sit just before it (allocate_shared puts them there), its
    // flags at its start and its type's own fields right after the base.
    constexpr std::size_t kCounts = 16;
    fetchRange(reinterpret_cast<std::uintptr_t>(r.component) - kCounts,
               kCounts + sizeof(Component) + kCounts);
    fetchRange(reinterpret_cast<std::uintptr_t>(r.object), kObjectHotBytes);
}

template <class Fn>
void World::forEachLiveIn(const std::vector<Registered>& list, Fn&& fn) {
    // Components added during the pass wait for the next one. Nothing is freed during a pass
    // (destruction is deferred) and the lists are only compacted after destroys, so indices and
    // pointers hold without taking a reference per call.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        if (i + kFetchAhead < list.size()) fetchAhead(list[i + kFetchAhead]);
        if (list[i].alive.expired()) continue;  // freed since the last compaction
        Component* c = list[i].component;
        if (c->destroyed_ || !c->created_) continue;
        fn(*c);
    }
}

void World::listSequenced(Component& c) {
    // Kept in creation order. During the sequence pass a newcomer waits in a side list: its
    // sequences could not run in that pass anyway.
    c.sequenceListed_ = true;
    Registered r{&c, c.weak_from_this(), c.serial_, c.object_};
    if (inSequencePass_) {
        sequencedLater_.push_back(std::move(r));
        return;
    }
    auto at = std::upper_bound(
        sequenced_.begin(), sequenced_.end(), c.serial_,
        [](std::uint64_t serial, const Registered& e) { return serial < e.serial; });
    sequenced_.insert(at, std::move(r));
}

Handle<SceneObject> World::createObject(std::string name, SceneObject* parent) {
    if (parent && &parent->world() != this) parent = nullptr;
    auto obj =
        std::allocate_shared<SceneObject>(PoolAllocator<SceneObject>{}, *this, std::move(name));
    obj->parent_ = parent;
    obj->activeInHierarchy_ = !parent || parent->activeInHierarchy_;
    if (parent)
        parent->children_.push_back(obj);
    else
        addRoot(obj);
    ++treeVersion_;
    return Handle<SceneObject>(obj);
}

Handle<SceneObject> World::instantiate(const Template& t, Vec3 position,
                                       std::optional<Quat> rotation, SceneObject* parent) {
    Handle<SceneObject> h = createObject(t.name, parent);
    SceneObject& root = *h;
    root.setLocalPosition(t.position);
    root.setLocalRotation(t.rotation);
    {
        Counter building(building_);
        if (t.build) t.build(root);
    }
    root.setPosition(position);
    root.setRotation(rotation.value_or(t.rotation));
    if (building_ == 0) {
        // A builder may also have made objects outside the copy's tree.
        Counter busy(busy_);
        deliverCreatedAll();
    }
    flushSceneLoads();
    return h;
}

void World::destroy(SceneObject& object, float delaySeconds) {
    if (&object.world() != this) return;
    if (delaySeconds > 0 && std::isfinite(delaySeconds)) {
        delayedDestroys_.emplace_back(object.weak_from_this(), time_.time() + delaySeconds);
        return;
    }
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    pendingDestroys_.push_back(object.weak_from_this());
}

void World::destroy(const Handle<SceneObject>& object, float delaySeconds) {
    if (SceneObject* o = object.get()) destroy(*o, delaySeconds);
}

void World::destroyNow(SceneObject& object) {
    std::shared_ptr<SceneObject> keep = object.shared_from_this();
    // The lists' room is kept from call to call (a call made while one runs makes its own).
    std::vector<std::shared_ptr<SceneObject>> objs;
    objs.swap(destroyObjects_);
    collectSubtree(object, objs, false);
    for (auto& o : objs) o->destroyPending_ = o->removed_ = true;
    ++treeVersion_;
    {
        std::vector<std::shared_ptr<Component>> comps;
        comps.swap(destroyComponents_);
        for (auto& o : objs)
            for (auto& c : o->components_)
                if (!c->destroyed_) comps.push_back(c);
        for (auto& c : comps) {
            if (c->enabledDelivered_ && !c->destroyed_) {
                c->enabledDelivered_ = false;
                deliver(*c, "onDisable", [&] { c->onDisable(); });
            }
        }
        for (auto& c : comps)
            if (c->created_ && !c->destroyed_) deliver(*c, "onDestroy", [&] { c->onDestroy(); });
        for (auto& c : comps) {
            c->stopAllSequences();
            c->destroyed_ = true;
        }
        for (auto& o : objs) o->typeCache_.clear();
        comps.clear();
        destroyComponents_.swap(comps);
    }
    if (object.parent_) {
        auto& from = object.parent_->children_;
        from.erase(std::remove(from.begin(), from.end(), keep), from.end());
    } else {
        removeRoot(object);
    }
    object.parent_ = nullptr;
    ++treeVersion_;
    object.refreshActiveInHierarchy();
    object.markMoved();
    // Dropped before `keep`, children first: what the tree still held of them is freed here.
    objs.clear();
    destroyObjects_.swap(objs);
}

void World::processDestroys() {
    const double now = time_.time() + waitSlack;
    for (std::size_t i = 0; i < delayedDestroys_.size();) {
        if (delayedDestroys_[i].second <= now) {
            if (auto o = delayedDestroys_[i].first.lock()) destroy(*o);
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // onDestroy may ask for more destroys; they are handled in this phase too.
    bool any = false;
    for (int round = 0; round < 64 && !pendingDestroys_.empty(); ++round) {
        std::vector<std::weak_ptr<SceneObject>> batch;
        batch.swap(pendingDestroys_);
        for (auto& w : batch) {
            if (auto o = w.lock()) {
                destroyNow(*o);
                any = true;
            }
        }
    }
    closeRootHoles();
    if (any) compactComponents();
}

void World::compactComponents() {
    const auto dead = [](const Registered& r) {
        return r.alive.expired() || r.component->destroyed_;
    };
    std::erase_if(components_, dead);
    std::erase_if(fixedSteppers_, dead);
    std::erase_if(frameSteppers_, dead);
    std::erase_if(afterFrameSteppers_, dead);
    std::erase_if(sequenced_, dead);
    std::erase_if(sequencedLater_, dead);
    std::erase_if(tagged_,
                  [](const TaggedEntry& e) { return e.alive.expired() || e.object->removed_; });
    physics_->compact();
}

SceneObject* World::findFirst(const std::function<bool(SceneObject&)>& match,
                              bool activeOnly) const {
    std::function<SceneObject*(SceneObject&)> walk = [&](SceneObject& o) -> SceneObject* {
        if (activeOnly && !o.activeSelf()) return nullptr;  // its whole subtree is inactive
        if (match(o)) return &o;
        for (std::size_t i = 0; i < o.childCount(); ++i)
            if (SceneObject* found = walk(*o.child(i))) return found;
        return nullptr;
    };
    for (std::size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i])
            if (SceneObject* found = walk(*roots_[i])) return found;
    return nullptr;
}

SceneObject* World::findWithTag(const std::string& tag) const {
    return findFirst([&](SceneObject& o) { return o.tag() == tag; }, true);
}

SceneObject* World::findByName(const std::string& name) const {
    return findFirst([&](SceneObject& o) { return o.name() == name; }, false);
}

std::vector<SceneObject*> World::findAllByName(const std::string& name) const {
    std::vector<SceneObject*> out;
    forEachObject([&](SceneObject& o) {
        if (o.name() == name) out.push_back(&o);
    });
    return out;
}

void World::forEachObject(const std::function<void(SceneObject&)>& fn) const {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        fn(o);
        for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
    };
    for (std::size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i]) walk(*roots_[i]);
}

// ---------------------------------------------------------------------------------------------
void World::registerScene(SceneInfo scene) {
    if (scene.buildIndex < 0) scene.buildIndex = scenes_.empty() ? 0 : scenes_.rbegin()->first + 1;
    const int index = scene.buildIndex;
    scenes_[index] = std::move(scene);
}

bool World::loadScene(const std::string& name) {
    for (auto& [index, scene] : scenes_)
        if (scene.name == name) return loadScene(index);
    return false;
}

bool World::loadScene(int buildIndex) {
    if (!scenes_.count(buildIndex)) return false;
    pendingLoad_ = buildIndex;
    flushSceneLoads();
    return true;
}

const std::string& World::activeSceneName() const {
    static const std::string none;
    auto it = scenes_.find(activeScene_);
    return it == scenes_.end() ? none : it->second.name;
}

void World::flushSceneLoads() {
    // A load waits while any frame, load or sequence step is on the stack: what asked for it may
    // still be running on an object the load destroys.
    if (busy_ > 0) return;
    runPendingLoads();
}

void World::runPendingLoads() {
    // A scene built by a load may ask for another; a bounded number of rounds.
    for (int round = 0; round < 16 && pendingLoad_; ++round) {
        const int index = *pendingLoad_;
        pendingLoad_.reset();
        doSceneLoad(index);
    }
}

void World::doSceneLoad(int buildIndex) {
    auto it = scenes_.find(buildIndex);
    if (it == scenes_.end()) return;
    Counter busy(busy_);
    ClockScope clock(&time_);
    {
        // Scoped, so that the old scene's objects are freed before the new one is built: a
        // handle to them (a singleton such as PlayerShoes::Instance) must read empty by then.
        auto roots = roots_;
        for (auto& r : roots)
            if (r && !r->survivesLoad_) destroyNow(*r);
    }
    closeRootHoles();
    compactComponents();
    activeScene_ = buildIndex;
    const auto build = it->second.build;  // a copy: the builder may register scenes
    {
        Counter building(building_);
        if (build) build(*this);
    }
    if (building_ == 0) deliverCreatedAll();
}

// ---------------------------------------------------------------------------------------------
void World::setApplicationPaused(bool paused, PauseHolder holder) {
    const bool wasPaused = applicationPaused();
    const auto bit = static_cast<unsigned>(holder);
    if (holder == PauseHolder::System && paused != ((pauseHolds_ & bit) != 0))
        ++systemPauseChanges_;
    pauseHolds_ = paused ? pauseHolds_ | bit : pauseHolds_ & ~bit;
    const bool nowPaused = applicationPaused();
    if (nowPaused == wasPaused) return;
    {
        Counter busy(busy_);
        ClockScope clock(&time_);
        forEachLiveComponent([&](Component& c) {
            if (c.isActiveAndEnabled())
                deliver(c, "onApplicationPause", [&] { c.onApplicationPause(nowPaused); });
        });
    }
    flushSceneLoads();
}

void World::addFrameBoundaryHook(std::function<void(double)> hook) {
    if (hook)
        boundaryHooks_.push_back(
            std::make_shared<const std::function<void(double)>>(std::move(hook)));
}

void World::addShutdownHook(std::function<void()> hook) {
    if (hook) shutdownHooks_.push_back(std::move(hook));
}

void World::addPressObserver(std::function<void(Button&)> observer) {
    if (observer) pressObservers_.push_back(std::move(observer));
}

void World::notifyPressed(Button& button) {
    for (const auto& observe : pressObservers_) observe(button);
}

void World::runSequences() {
    const std::uint64_t pass = ++sequencePass_;
    const double now = time_.time() + waitSlack;
    inSequencePass_ = true;
    forEachLiveIn(sequenced_, [&](Component& c) {
        if (c.sequences_.empty()) return;
        for (std::size_t i = 0; i < c.sequences_.size(); ++i) {
            auto h = c.sequences_[i].handle();
            if (!h || h.done()) continue;
            auto& p = h.promise();
            if (p.minPass > pass || p.resumeAt > now) continue;
            p.waiting = false;
            resumeSequence(h, c);
        }
        std::erase_if(c.sequences_, [](const TimedSequence& s) { return s.done(); });
    });
    inSequencePass_ = false;
    // Those left without sequences leave the list (a destroyed one keeps its place until the
    // next compaction); those that got their first during the pass join it.
    std::erase_if(sequenced_, [](const Registered& r) {
        if (r.alive.expired() || r.component->destroyed_ || !r.component->sequences_.empty())
            return false;
        r.component->sequenceListed_ = false;
        return true;
    });
    std::vector<Registered> later;
    later.swap(sequencedLater_);
    for (Registered& r : later)
        if (!r.alive.expired()) {
            r.component->sequenceListed_ = false;
            listSequenced(*r.component);
        }
}

void World::resumeSequence(TimedSequence::Handle h, Component& owner) {
    runningSequences_.push_back(h.address());
    h.resume();
    runningSequences_.pop_back();
    // A step that threw has ended its sequence; the failure is told as one of its owner's.
    if (auto failure = std::exchange(h.promise().failure, nullptr))
        reportFailure(owner, "a timed sequence", failure);
    if (runningSequences_.empty()) stoppedWhileRunning_.clear();
}

void World::reportFailure(Component& c, const char* moment, std::exception_ptr failure) {
    std::string what = "an unknown exception";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    const std::string type = status == 0 && demangled ? demangled : typeid(c).name();
    std::free(demangled);
    const std::string object = c.object_ ? c.object_->name() : std::string("no object");
    log().error("engine: " + type + " on \"" + object + "\" failed in " + moment + ": " + what +
                "; the frame goes on");
}

void World::runGuarded(const std::function<void()>& fn) {
    {
        Counter busy(busy_);
        ClockScope clock(&time_);
        if (fn) fn();
    }
    flushSceneLoads();
}

void World::frame(double unscaledDelta) {
    if (inFrame_) return;  // a frame never runs inside another
    // Cleared however the frame ends, as busy_ is: a failure that escapes (a boundary hook's)
    // must not leave the world believing it is still inside a frame.
    InFrame inFrame(inFrame_);
    Counter busy(busy_);
    ClockScope clock(&time_);

    for (std::size_t i = 0; i < boundaryHooks_.size(); ++i) {
        const auto hook = boundaryHooks_[i];
        (*hook)(unscaledDelta);
    }
    if (applicationPaused()) return;

    time_.advance(unscaledDelta);
    input_.beginFrame();
    // Starts first: work posted from outside (a tap, an SDK event) never reaches a component
    // before its start, as input never does on a phone.
    runPendingStarts();
    dispatcher().runPending();

    fixedAccumulator_ += static_cast<double>(time_.deltaTime());
    int steps = 0;
    constexpr double slack = 1e-9;  // 3 frames of 1/150 s make a step despite rounding
    while (fixedAccumulator_ + slack >= fixedStep && steps < maxFixedSteps) {
        fixedAccumulator_ -= fixedStep;
        ++steps;
        time_.setFixedStepActive(true, fixedStep);
        forEachLiveIn(fixedSteppers_, [this](Component& c) {
            if (c.started_ && c.isActiveAndEnabled())
                deliver(c, "fixedUpdate", [&] { c.fixedUpdate(); });
        });
        physics_->integrate(fixedStep);
        physics_->detectContacts(*this);
        time_.setFixedStepActive(false, fixedStep);
    }
    // Beyond the cap the world falls behind instead of spiralling: the excess is dropped.
    if (fixedAccumulator_ + slack >= fixedStep)
        fixedAccumulator_ = std::fmod(fixedAccumulator_, fixedStep);
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    runPendingStarts();
    forEachLiveIn(frameSteppers_, [this](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) deliver(c, "update", [&] { c.update(); });
    });
    runSequences();
    forEachLiveIn(afterFrameSteppers_, [this](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) deliver(c, "lateUpdate", [&] { c.lateUpdate(); });
    });
    processDestroys();
    runPendingLoads();
}

}  // namespace engine
