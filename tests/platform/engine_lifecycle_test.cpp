// The order of engine moments, as one table over a scene's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine_recorder.h"

using namespace engine;
using enginetest::Farewell;
using enginetest::Log;
using enginetest::Recorder;

namespace {

// The 10 s wait outlasts the few frames the test runs, so "A.seq.end" is in no expected list. The
// local `bye` lives in the suspended sequence and logs "A.seq.freed" when that sequence is
// destroyed, which the reload step expects right after "A.destroy".
TimedSequence longWait(Log& log) {
    Farewell bye{&log, "A.seq.freed"};
    log.push_back("A.seq.begin");
    co_await waitSeconds(10);
    log.push_back("A.seq.end");
}

TimedSequence survivorTick(Log& log) {
    co_await waitSeconds(0.09f);
    log.push_back("S.seq.tick");
}

// The world under test together with the log that its recorders, sequences and frame hook write
// to. The lambdas hold `this`, so the object must stay where it was constructed.
struct LifecycleScene {
    // Declared before the world so that it is destroyed after it: tearing down the world still
    // runs onDestroy moments and frees sequences, and both write here.
    Log log;
    World world;
    int frameNo = 0;

    LifecycleScene() {
        world.log().toNowhere();
        // Puts a numbered line at the head of every frame's entries, so an expected list also
        // shows whether a moment fell inside a frame or outside one.
        world.addFrameBoundaryHook(
            [this](double) { log.push_back("frame " + std::to_string(++frameNo)); });
        // Registering does not build anything yet. The builder runs on each load, so a reload
        // calls build() again on the same world.
        world.registerScene({"Level", 0, [this](World& w) { build(w); }});
    }

    // A runner body, a trigger ahead of it and an object that survives loads.
    void build(World& w) {
        // The order of creation here is the order the expected lists rely on: A before T before S.
        SceneObject& a = *w.createObject("A");
        auto& rec = a.addComponent<Recorder>(log, "A");
        rec.atStart = [this](Recorder& r) { r.startSequence(longWait(log)); };
        auto& body = a.addComponent<Rigidbody>();
        // At 30 units a second a step moves A by 0.6, which cuts the distance between the centres
        // from 1.5 to 0.9.
        body.velocity = {0, 0, 30};  // one 0.02 s step brings it into the trigger
        // A is made solid, so the contact reported as a trigger comes from T, whose collider keeps
        // its default.
        a.addComponent<BoxCollider>().isTrigger = false;

        SceneObject& t = *w.createObject("T");
        t.setPosition({0, 0, 1.5f});
        // With false the recorder leaves out the per-frame lines: T is expected to log created,
        // enable, start and its contact, but no fixed, update or late.
        t.addComponent<Recorder>(log, "T", false);
        t.addComponent<BoxCollider>();

        // On the reload the first S is still alive. Without this test a second one would be built,
        // and the count of one "S" at the end of the test would fail.
        if (!w.findByName("S")) {
            SceneObject& s = *w.createObject("S");
            s.dontDestroyOnLoad();
            s.addComponent<Recorder>(log, "S", false).atStart = [this](Recorder& r) {
                r.startSequence(survivorTick(log));
            };
        }
        // Logged last in the builder, so any created or enable line delivered while building would
        // show up ahead of it.
        log.push_back("built");
    }

    // Looks the object up afresh on each call, because a reload replaces A with a new object.
    // Neither pointer is checked, so the name must belong to an existing object that has a
    // Recorder.
    Recorder& rec(const std::string& name) {
        return *world.findByName(name)->getComponent<Recorder>();
    }
    // Hands over the lines gathered so far and leaves the log empty, so the next step is compared
    // with its own lines alone.
    Log take() { return std::exchange(log, {}); }
};

// The steps share one world and must run in this order: N, for instance, is made in frame 3,
// starts in frame 4 and is destroyed in frame 5.
TEST(EngineLifecycle, OrderOverAScenesLife) {
    LifecycleScene s;
    World& w = s.world;
    // The time left over carries to the next frame: 0.0167 is below the 0.02 step, 0.0333 gives
    // one step and leaves 0.0133, and so on down to about 0 after frame 6. Frame 7 then has 0.0167
    // again. Another dt would move the "fixed" lines and the sequence's tick.
    const double dt = 1.0 / 60.0;  // 0.0167 s frames: fixed steps in frames 2 to 6, none in 1 and 7

    // `expected` is the whole log of the step, so an extra line fails it just as a missing one
    // does.
    struct Step {
        const char* what;
        std::function<void()> act;
        Log expected;
    };
    std::vector<Step> steps = {
        {"scene load outside a frame: created/enabled after the builder returns",
         [&] { w.loadScene("Level"); },
         {"built", "A.created", "A.enable", "T.created", "T.enable", "S.created", "S.enable"}},
        {"first frame: starts in creation order, then the frame steps; no fixed step yet",
         [&] { w.frame(dt); },
         {"frame 1", "A.start", "A.seq.begin", "T.start", "S.start", "A.update", "A.late"}},
        {"a fixed step moves the body into the trigger: one contact, both sides",
         [&] { w.frame(dt); },
         {"frame 2", "A.fixed", "A.trigger:T", "T.trigger:A", "A.update", "A.late"}},
        {"a copy made during update is created/enabled at once, starts next frame",
         [&] {
             // The hook runs once, right after "A.update" is logged: frame 4 expects no second "N
             // built". N is created and enabled inside the instantiate call, yet gets no update or
             // late until it has started.
             s.rec("A").atUpdate = [&](Recorder&) {
                 Template spark{"N", {}, {}, [&](SceneObject& root) {
                                    root.addComponent<Recorder>(s.log, "N");
                                    s.log.push_back("N built");
                                }};
                 w.instantiate(spark, {0, 0, 50});
             };
             w.frame(dt);
         },
         {"frame 3", "A.fixed", "A.update", "N built", "N.created", "N.enable", "A.late"}},
        {"its start comes before its first fixed step and update",
         [&] { w.frame(dt); },
         {"frame 4", "N.start", "A.fixed", "N.fixed", "A.update", "N.update", "A.late", "N.late"}},
        {"deactivation and reactivation outside a frame; no second start",
         [&] {
             // Both switches act at once, without a frame. No "A.seq.freed" is expected, so the
             // waiting sequence is kept while its object is off.
             w.findByName("A")->setActive(false);
             w.findByName("A")->setActive(true);
         },
         {"A.disable", "A.enable"}},
        {"destroy during update takes effect after the after-frame step",
         [&] {
             // N is looked up when the hook runs. It still receives its update and late moments in
             // this frame, since the destruction waits for the frame's end.
             s.rec("A").atUpdate = [&](Recorder&) { w.destroy(*w.findByName("N")); };
             w.frame(dt);
         },
         {"frame 5", "A.fixed", "N.fixed", "A.update", "N.update", "A.late", "N.late", "N.disable",
          "N.destroy"}},
        {"a reload asked for during the frame runs at its end; the survivor is kept",
         [&] {
             // The load is put off to the end of the frame, so A's own update is not cut short by
             // its destruction. The old A and T are torn down before the builder runs, and the new
             // ones start in frame 7.
             s.rec("A").atUpdate = [&](Recorder&) { w.loadScene(w.activeSceneIndex()); };
             w.frame(dt);
         },
         {"frame 6", "A.fixed", "A.update", "A.late", "A.disable", "A.destroy", "A.seq.freed",
          "T.disable", "T.destroy", "built", "A.created", "A.enable", "T.created", "T.enable"}},
        {"the new objects start; the survivor's sequence still runs",
         [&] { w.frame(dt); },
         {"frame 7", "A.start", "A.seq.begin", "T.start", "A.update", "S.seq.tick", "A.late"}},
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(s.take(), step.expected);
    }
    EXPECT_EQ(w.activeSceneIndex(), 0);
    EXPECT_EQ(w.activeSceneName(), "Level");
    EXPECT_EQ(w.findAllByName("S").size(), 1u);
    // A and T from the second build, and the surviving S; N and the first A and T are gone.
    EXPECT_EQ(w.roots().size(), 3u);
}

TEST(EngineLifecycle, InactiveObjectsAreCreatedWhenFirstActivated) {
    Log log;
    World w;
    SceneObject& parent = *w.createObject("P");
    // Switched off before the child exists, so the child is inactive in the hierarchy from its
    // first moment and even "C.created" is held back.
    parent.setActive(false);
    SceneObject& child = *w.createObject("C", &parent);
    auto& rec = child.addComponent<Recorder>(log, "C", false);
    rec.setEnabled(false);
    w.frame(0.01);
    EXPECT_TRUE(log.empty());

    parent.setActive(true);  // created, but a disabled component is not enabled
    EXPECT_EQ(log, (Log{"C.created"}));
    w.frame(0.01);
    EXPECT_EQ(log, (Log{"C.created"}));  // no start while disabled

    rec.setEnabled(true);
    w.frame(0.01);
    parent.setActive(false);
    child.setActive(false);  // already inactive in the hierarchy: nothing more
    // The child's own flag is still off, so the parent's return brings no second "C.enable".
    parent.setActive(true);
    EXPECT_EQ(log, (Log{"C.created", "C.enable", "C.start", "C.disable"}));
}

TEST(EngineLifecycle, TemplateCopiesAreIndependentAndPlaced) {
    Log log;
    World w;
    int builds = 0;
    // The log size the builder expects to find while it runs: 0 for the first copy, then 4 once
    // the first copy's created and enable lines are in. It has to be refreshed before the second
    // instantiate.
    std::size_t before = 0;
    Template tpl{"Gate", {0, 5, 0}, Quat::fromEuler(0, 90, 0), [&](SceneObject& root) {
                     ++builds;
                     auto& r = root.addComponent<Recorder>(log, "Gate", false);
                     SceneObject& door = *root.world().createObject("Door", &root);
                     door.setLocalPosition({1, 0, 0});
                     door.addComponent<Recorder>(log, "Door", false);
                     // Nothing is delivered while the copy is being built.
                     EXPECT_EQ(log.size(), before);
                     (void)r;
                 }};
    SceneObject& parent = *w.createObject("Track");
    parent.setPosition({0, 0, 100});
    // Without a rotation the copy takes the template's 90 degree turn. The position given replaces
    // the template's and is in world space: the copy stands at z 10 although its parent is at 100.
    SceneObject& a = *w.instantiate(tpl, {0, 0, 10}, std::nullopt, &parent);
    before = log.size();
    SceneObject& b = *w.instantiate(tpl, {3, 0, 20}, Quat{});
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(log, (Log{"Gate.created", "Gate.enable", "Door.created", "Door.enable",
                        "Gate.created", "Gate.enable", "Door.created", "Door.enable"}));

    EXPECT_EQ(a.parent(), &parent);
    EXPECT_NEAR(a.position().z, 10, 1e-4);
    EXPECT_NEAR(angleDegrees(a.rotation(), Quat::fromEuler(0, 90, 0)), 0, 0.1);
    // The door sits one unit along the copy's rotated x axis: the template turned it to -z.
    EXPECT_NEAR(a.child(0)->position().z, 9, 1e-4);
    // The second copy was given an identity rotation in place of the template's, so its door stays
    // on the x axis: 3 + 1 = 4.
    EXPECT_NEAR(b.child(0)->position().x, 4, 1e-4);

    a.child(0)->setName("Changed");
    a.child(0)->getComponent<Recorder>()->setEnabled(false);
    EXPECT_EQ(b.child(0)->name(), "Door");
    EXPECT_TRUE(b.child(0)->getComponent<Recorder>()->enabled());
}

TEST(EngineLifecycle, LookUps) {
    World w;
    SceneObject& a = *w.createObject("A");
    SceneObject& hidden = *w.createObject("B", &a);
    hidden.setTag("Player");
    hidden.setActive(false);
    SceneObject& shown = *w.createObject("B");
    shown.setTag("Player");
    auto& cam = hidden.addComponent<Camera>();
    auto& cam2 = shown.addComponent<Camera>();

    EXPECT_EQ(w.findWithTag("Player"), &shown);   // the inactive one is skipped
    EXPECT_EQ(w.findWithTag("player"), nullptr);  // tags are case-sensitive
    EXPECT_EQ(w.findByName("B"), &hidden);        // by name, inactive included
    EXPECT_EQ(w.findAllByName("B").size(), 2u);
    EXPECT_EQ(w.findObjectOfType<Camera>(), &cam2);
    // Unlike the search of the whole world above, this one also finds a component on an inactive
    // child.
    EXPECT_EQ(a.getComponentInChildren<Camera>(), &cam);
    w.destroy(shown);
    // The destruction takes effect in a frame, so the look-ups below need this one. The hidden
    // object still has its camera and tag, but being inactive it is not an answer.
    w.frame(0.01);
    EXPECT_EQ(w.findObjectOfType<Camera>(), nullptr);
    EXPECT_EQ(w.findWithTag("Player"), nullptr);

    // A look-up answers for the components there now: one added later is found, by its own type
    // and by a base type.
    EXPECT_EQ(a.getComponent<Collider>(), nullptr);
    auto& box = a.addComponent<BoxCollider>();
    EXPECT_EQ(a.getComponent<Collider>(), &box);
    EXPECT_EQ(a.getComponent<BoxCollider>(), &box);
    EXPECT_EQ(a.getComponent<SphereCollider>(), nullptr);
}

// The objects with a tag are those a walk of the tree would find with one, inactive ones and
// children included; one re-tagged is there once, one whose tag was cleared or that was destroyed
// (with its parent) is not.
TEST(EngineLifecycle, TheTaggedObjectsAreThoseOfTheTree) {
    World w;
    SceneObject& root = *w.createObject("Root");
    SceneObject& child = *w.createObject("Child", &root);
    child.setTag("Door");
    SceneObject& hidden = *w.createObject("Hidden");
    hidden.setTag("Wall");
    hidden.setActive(false);
    SceneObject& cleared = *w.createObject("Cleared");
    cleared.setTag("Wall");
    SceneObject& other = *w.createObject("Other");
    // Tagged twice on purpose: an entry left behind under the first tag would list the object
    // twice.
    other.setTag("Door");
    other.setTag("Wall");
    // Compares what the world lists as tagged with a full walk of the tree. Both lists are sorted,
    // as their orders may differ, but duplicates are kept, so an object listed twice fails the
    // comparison.
    const auto seen = [&] {
        std::vector<std::string> tagged, walked;
        w.forEachTagged([&](SceneObject& o) { tagged.push_back(o.name() + ":" + o.tag()); });
        w.forEachObject([&](SceneObject& o) {
            if (!o.tag().empty()) walked.push_back(o.name() + ":" + o.tag());
        });
        std::sort(tagged.begin(), tagged.end());
        std::sort(walked.begin(), walked.end());
        EXPECT_EQ(tagged, walked);
        return tagged;
    };
    cleared.setTag("");
    EXPECT_EQ(seen(), (std::vector<std::string>{"Child:Door", "Hidden:Wall", "Other:Wall"}));
    // The tagged child has to go with its untagged parent.
    w.destroy(root);
    w.frame(0.01);
    EXPECT_EQ(seen(), (std::vector<std::string>{"Hidden:Wall", "Other:Wall"}));
    cleared.setTag("Barrel");
    EXPECT_EQ(seen(), (std::vector<std::string>{"Cleared:Barrel", "Hidden:Wall", "Other:Wall"}));
}

// World poses and activity follow every change above an object, however deep and whenever they
// were last read.
TEST(EngineLifecycle, PosesAndActivityFollowTheAncestors) {
    World w;
    SceneObject& top = *w.createObject("Top");
    SceneObject& mid = *w.createObject("Mid", &top);
    SceneObject& leaf = *w.createObject("Leaf", &mid);
    mid.setLocalPosition({0, 0, 2});
    leaf.setLocalPosition({1, 0, 0});
    const auto near = [](Vec3 a, Vec3 b) { return (a - b).length() < 1e-5f; };
    EXPECT_TRUE(near(leaf.position(), {1, 0, 2}));
    top.setPosition({10, 0, 0});
    EXPECT_TRUE(near(leaf.position(), {11, 0, 2}));
    // Mid stands at (10, 0, 2) and the leaf one unit along its x axis, which now points to -z,
    // hence (10, 0, 1).
    mid.setLocalRotation(Quat::fromEuler(0, 90, 0));  // the leaf's x turns to -z
    EXPECT_TRUE(near(leaf.position(), {10, 0, 1}));
    EXPECT_LT(angleDegrees(leaf.rotation(), Quat::fromEuler(0, 90, 0)), 1e-3f);
    top.translateWorld({0, 5, 0});
    EXPECT_TRUE(near(leaf.position(), {10, 5, 1}));
    // Leaving a parent keeps the world pose, and from then on the old ancestors' moves no longer
    // reach the leaf.
    leaf.setParent(nullptr);
    EXPECT_TRUE(near(leaf.position(), {10, 5, 1}));
    top.setPosition({});
    EXPECT_TRUE(near(leaf.position(), {10, 5, 1}));

    leaf.setParent(&mid);
    top.setActive(false);
    EXPECT_FALSE(leaf.activeInHierarchy());
    // The leaf's own flag was never cleared; it was inactive through Top alone, so leaving the
    // branch makes it active again.
    leaf.setParent(nullptr);
    EXPECT_TRUE(leaf.activeInHierarchy());
    SceneObject& under = *w.createObject("Under", &mid);
    EXPECT_FALSE(under.activeInHierarchy());
    top.setActive(true);
    mid.setActive(false);
    EXPECT_TRUE(top.activeInHierarchy());
    EXPECT_FALSE(under.activeInHierarchy());
    mid.setActive(true);
    EXPECT_TRUE(under.activeInHierarchy());
}

// Roots destroyed one after another, in a frame or with the world: each one's last moments see
// the roots that are still there, in their order, and what they create is torn down too.
TEST(EngineLifecycle, DestroyedRootsLeaveTheRestInOrder) {
    // Notes, at its own destruction, which objects a walk of the world still finds. `out` has no
    // default and must be set before the object is destroyed.
    struct Census : Component {
        std::vector<std::string>* out;
        bool spawn = false;
        void onDestroy() override {
            std::string seen = object().name() + ":";
            world().forEachObject([&](SceneObject& o) { seen += " " + o.name(); });
            out->push_back(seen);
            // Late is made after this object's line was written, so it first shows in the next
            // one's. Its own `spawn` stays false, which ends the chain.
            if (spawn) world().createObject("Late")->addComponent<Census>().out = out;
        }
    };
    // Outside the block, so that it outlives the world and can be read after the world's teardown
    // has written to it.
    std::vector<std::string> heard;
    {
        World w;
        for (const char* name : {"R0", "R1", "R2", "R3", "R4"}) {
            auto& c = w.createObject(name)->addComponent<Census>();
            c.out = &heard;
            c.spawn = std::string(name) == "R2";
        }
        // R3 is asked for before R1 and goes first: the order of the requests counts, not that of
        // the roots. Each still finds itself in its own last walk.
        w.destroy(*w.findByName("R3"));
        w.destroy(*w.findByName("R1"));
        w.frame(0.01);
        EXPECT_EQ(heard, (std::vector<std::string>{"R3: R0 R1 R2 R3 R4", "R1: R0 R1 R2 R4"}));
        EXPECT_EQ(w.roots().size(), 3u);
        heard.clear();
    }
    EXPECT_EQ(heard,
              (std::vector<std::string>{"R0: R0 R2 R4", "R2: R2 R4", "R4: R4 Late", "Late: Late"}));
}

TEST(EngineLifecycle, ReparentingKeepsTheWorldPose) {
    World w;
    SceneObject& p = *w.createObject("P");
    p.setPosition({10, 0, 0});
    p.setRotation(Quat::fromEuler(0, 90, 0));
    SceneObject& c = *w.createObject("C");
    c.setPosition({10, 0, 5});
    // The world offset from P is (0, 0, 5); in P's turned axes that becomes -5 along x.
    c.setParent(&p);
    EXPECT_NEAR(c.position().z, 5, 1e-4);
    EXPECT_NEAR(c.localPosition().x, -5, 1e-4);  // +z in world is -x in the turned parent
    EXPECT_NEAR(angleDegrees(c.rotation(), Quat{}), 0, 0.1);
    c.setLocalRotation(Quat{});
    c.translateSelf({0, 0, 1});  // its own forward is now the parent's, +x in world
    EXPECT_NEAR(c.position().x, 11, 1e-4);
    c.setParent(nullptr);
    EXPECT_NEAR(c.position().x, 11, 1e-4);
    EXPECT_NEAR(angleDegrees(c.rotation(), Quat::fromEuler(0, 90, 0)), 0, 0.1);
    EXPECT_EQ(w.roots().size(), 2u);
    p.setParent(&c);
    // P is already below C, so this would close a loop. The call leaves C without a parent.
    c.setParent(&p);  // a cycle is refused
    EXPECT_EQ(c.parent(), nullptr);
}

}  // namespace

namespace {

TEST(EngineLifecycle, ModulesMadeByAStartStartInTheSamePass) {
    Log log;
    World w;
    w.registerScene({"GamePlay", 0, [&](World& world) {
                         auto& builder =
                             world.createObject("Builder")->addComponent<Recorder>(log, "A");
                         // `world` refers to the World itself, not to something local to the
                         // builder, so it is still valid when the hook runs in the first frame.
                         builder.atStart = [&](Recorder&) {
                             Template module{"Module", {}, {}, [&](SceneObject& root) {
                                                 root.addComponent<Recorder>(log, "M");
                                             }};
                             world.instantiate(module, {0, 0, 20});
                         };
                         world.createObject("Screen")->addComponent<Recorder>(log, "B");
                     }});
    w.loadScene("GamePlay");
    // Drops the lines of the load, leaving the first frame to be compared alone.
    log.clear();
    w.frame(1.0 / 60);
    // M joins behind the objects already waiting to start, so B starts before it, but M still
    // starts before the frame's first update. The frame is shorter than a fixed step, so no fixed
    // lines appear.
    EXPECT_EQ(log, (Log{"A.start", "M.created", "M.enable", "B.start", "M.start", "A.update",
                        "B.update", "M.update", "A.late", "B.late", "M.late"}));
}

}  // namespace

// What a cache of an object's tag and components keys on: a number of its own, drawn again
// whenever either changes, never another object's.
TEST(EngineLifecycle, AnObjectsMakeupVersionMovesWithItsTagAndComponents) {
    World w;
    SceneObject& a = *w.createObject("A");
    SceneObject& b = *w.createObject("B");
    EXPECT_NE(a.makeupVersion(), b.makeupVersion());
    std::uint64_t last = a.makeupVersion();
    // The order matters: clearing the tag counts as a change because the first entry has set one.
    const std::function<void()> changes[] = {
        [&] { a.setTag("wall"); },
        [&] { a.addComponent<BoxCollider>(); },
        [&] { a.setTag(""); },
    };
    for (const auto& change : changes) {
        change();
        EXPECT_NE(a.makeupVersion(), last);
        EXPECT_NE(a.makeupVersion(), b.makeupVersion());
        last = a.makeupVersion();
    }
    // Neither moving nor switching off nor renaming is a change of makeup.
    a.setPosition({1, 2, 3});
    a.setActive(false);
    a.setName("A2");
    EXPECT_EQ(a.makeupVersion(), last);
}
