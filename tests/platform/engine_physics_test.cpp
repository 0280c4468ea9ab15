// Fixed steps, bodies and trigger contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "engine_recorder.h"

using namespace engine;

namespace {

class Counter : public Component {
public:
    std::vector<std::string> touched;
    int fixedSteps = 0;
    void onTriggerEnter(SceneObject& other) override { touched.push_back(other.name()); }
    void fixedUpdate() override { ++fixedSteps; }
};

struct Track {
    World world;
    SceneObject* runner;
    SceneObject* gate;
    Counter* runnerHeard;
    Counter* gateHeard;
    Rigidbody* body;

    Track() {
        runner = world.createObject("Runner").get();
        body = &runner->addComponent<Rigidbody>();
        runner->addComponent<CapsuleCollider>().isTrigger = false;
        runnerHeard = &runner->addComponent<Counter>();
        gate = world.createObject("Gate").get();
        gate->setPosition({0, 0, 5});
        auto& box = gate->addComponent<BoxCollider>();
        box.setSize({4, 2, 2});
        gateHeard = &gate->addComponent<Counter>();
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.frame(1.0 / 60);
    }
};

TEST(EnginePhysics, OneContactPerOverlapStart) {
    Track t;
    t.body->velocity = {0, 0, 3};  // crosses the 3-unit overlap zone over about 50 steps
    t.run(180);
    EXPECT_GT(t.runner->position().z, 7.0f);
    EXPECT_EQ(t.runnerHeard->touched, std::vector<std::string>{"Gate"});
    EXPECT_EQ(t.gateHeard->touched, std::vector<std::string>{"Runner"});

    t.body->velocity = {0, 0, -3};  // back through it: a new overlap
    t.run(180);
    EXPECT_EQ(t.runnerHeard->touched, (std::vector<std::string>{"Gate", "Gate"}));

    // A gate switched off and on while the runner stands in it gives a new contact too.
    t.body->velocity = {};
    t.runner->setPosition({0, 0, 5});
    t.run(2);
    ASSERT_EQ(t.runnerHeard->touched.size(), 3u);
    t.gate->setActive(false);
    t.run(2);
    t.gate->setActive(true);
    t.run(2);
    EXPECT_EQ(t.runnerHeard->touched.size(), 4u);
}

TEST(EnginePhysics, WhichPairsTouch) {
    struct Case {
        const char* what;
        bool runnerBody, runnerTrigger, gateTrigger, gateEnabled, bodyOnParent;
        bool expected;
    };
    const Case cases[] = {
        {"body and a trigger", true, false, true, true, false, true},
        {"body that is a trigger, solid gate", true, true, false, true, false, true},
        {"no trigger on either side", true, false, false, true, false, false},
        {"no body on either side", false, true, true, true, false, false},
        {"gate collider disabled", true, false, true, false, false, false},
        {"body on the collider's parent", true, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        SceneObject& root = *w.createObject("Root");
        SceneObject& runner = c.bodyOnParent ? *w.createObject("Runner", &root) : root;
        if (c.runnerBody)
            (c.bodyOnParent ? root : runner).addComponent<Rigidbody>().setKinematic(true);
        runner.addComponent<SphereCollider>().isTrigger = c.runnerTrigger;
        auto& heard = runner.addComponent<Counter>();
        SceneObject& gate = *w.createObject("Gate");
        gate.setPosition({0.4f, 0, 0.6f});
        auto& box = gate.addComponent<BoxCollider>();
        box.isTrigger = c.gateTrigger;
        box.setEnabled(c.gateEnabled);
        for (int i = 0; i < 3; ++i) w.frame(1.0 / 60);
        EXPECT_EQ(heard.touched.size(), c.expected ? 1u : 0u);
    }
}

TEST(EnginePhysics, SphereAndBoxOverlapByDistance) {
    World w;
    SceneObject& ball = *w.createObject("Ball");
    ball.addComponent<Rigidbody>().setKinematic(true);
    ball.addComponent<SphereCollider>().setRadius(0.5f);
    auto& heard = ball.addComponent<Counter>();
    SceneObject& box = *w.createObject("Box");
    box.addComponent<BoxCollider>().setSize({1, 1, 1});
    // Corner to corner: 1 unit apart on each axis is inside the boxes' bounds but not the ball.
    box.setPosition({0.9f, 0.9f, 0});
    w.frame(0.05);
    EXPECT_TRUE(heard.touched.empty());
    box.setPosition({0.9f, 0, 0});
    w.frame(0.05);
    EXPECT_EQ(heard.touched.size(), 1u);
}

TEST(EnginePhysics, BodiesMoveInFixedStepsFromAnAccumulator) {
    Track t;
    t.body->velocity = {1, 0, 0};
    t.world.frame(0.05);  // two steps, 0.01 carried
    EXPECT_EQ(t.runnerHeard->fixedSteps, 2);
    EXPECT_NEAR(t.runner->position().x, 0.04f, 1e-6);
    t.world.frame(0.01);  // with the carry: one more
    EXPECT_EQ(t.runnerHeard->fixedSteps, 3);

    t.world.maxFixedSteps = 8;
    t.world.frame(1.0);  // a long stall: capped, and the excess is dropped
    EXPECT_EQ(t.runnerHeard->fixedSteps, 11);
    t.world.frame(0.0);
    EXPECT_EQ(t.runnerHeard->fixedSteps, 11);

    t.body->setKinematic(true);
    const float x = t.runner->position().x;
    t.world.frame(0.1);
    EXPECT_EQ(t.runner->position().x, x);
    t.body->setKinematic(false);
    t.body->useGravity = true;
    t.body->velocity = {};
    t.body->addImpulse({0, 2, 0});
    t.world.frame(0.02);
    EXPECT_NEAR(t.body->velocity.y, 2 + Rigidbody::gravity * 0.02f, 1e-5);
    t.body->mass = 2;
    t.body->setKinematic(true);
    t.body->addImpulse({0, 10, 0});  // kinematic bodies ignore impulses
    EXPECT_NEAR(t.body->velocity.y, 2 + Rigidbody::gravity * 0.02f, 1e-5);
}

TEST(EnginePhysics, ObjectsMadeByAContactStartBeforeTheirFirstUpdate) {
    enginetest::Log log;
    World w;
    SceneObject& r = *w.createObject("R");
    r.addComponent<Rigidbody>().setKinematic(true);
    r.addComponent<BoxCollider>();
    struct Spawner : Component {
        enginetest::Log* log;
        void onTriggerEnter(SceneObject&) override {
            world().createObject("Spark")->addComponent<enginetest::Recorder>(*log, "Spark");
        }
    };
    r.addComponent<Spawner>().log = &log;
    w.createObject("G")->addComponent<BoxCollider>();
    w.frame(0.02);
    EXPECT_EQ(log, (enginetest::Log{"Spark.created", "Spark.enable", "Spark.start", "Spark.update",
                                    "Spark.late"}));
}

// Volumes are kept from step to step: whatever moves or reshapes a trigger between two steps is
// seen at the next one.
TEST(EnginePhysics, ATriggerChangedBetweenStepsIsSeenAtTheNext) {
    enum class Kind { Box, Sphere, Capsule };
    struct Case {
        const char* what;
        Kind kind;
        Vec3 at;  // the gate's place under its holder, clear of the runner at first
        std::function<void(SceneObject& holder, SceneObject& gate)> change;
        std::function<void(SceneObject& holder, SceneObject& gate)> before = {};
    };
    const Case cases[] = {
        {"its box grown",
         Kind::Box,
         {0, 0, 5},
         [](SceneObject&, SceneObject& g) {
             g.getComponent<BoxCollider>()->setSize({1, 1, 12});
         }},
        {"its box's center moved",
         Kind::Box,
         {0, 0, 5},
         [](SceneObject&, SceneObject& g) {
             g.getComponent<BoxCollider>()->setCenter({0, 0, -5});
         }},
        {"its holder moved",
         Kind::Box,
         {0, 0, 5},
         [](SceneObject& h, SceneObject&) {
             h.setPosition({0, 0, -5});
         }},
        {"moved itself",
         Kind::Box,
         {0, 0, 5},
         [](SceneObject&, SceneObject& g) {
             g.setLocalPosition({0, 0, 0.2f});
         }},
        {"its sphere grown",
         Kind::Sphere,
         {0, 5, 0},
         [](SceneObject&, SceneObject& g) { g.getComponent<SphereCollider>()->setRadius(6); }},
        {"its capsule lengthened",
         Kind::Capsule,
         {0, 5, 0},
         [](SceneObject&, SceneObject& g) { g.getComponent<CapsuleCollider>()->setHeight(12); }},
        // Over the runner from the start, but switched off, or on an inactive object, until the
        // change.
        {"switched on",
         Kind::Box,
         {0, 0, 0},
         [](SceneObject&, SceneObject& g) { g.getComponent<BoxCollider>()->setEnabled(true); },
         [](SceneObject&, SceneObject& g) { g.getComponent<BoxCollider>()->setEnabled(false); }},
        {"its holder activated",
         Kind::Box,
         {0, 0, 0},
         [](SceneObject& h, SceneObject&) { h.setActive(true); },
         [](SceneObject& h, SceneObject&) { h.setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        SceneObject& runner = *w.createObject("Runner");
        runner.addComponent<Rigidbody>().setKinematic(true);
        runner.addComponent<SphereCollider>().setRadius(0.25f);
        auto& heard = runner.addComponent<Counter>();
        SceneObject& holder = *w.createObject("Holder");
        SceneObject& gate = *w.createObject("Gate", &holder);
        gate.setLocalPosition(c.at);
        switch (c.kind) {
            case Kind::Box:
                gate.addComponent<BoxCollider>();
                break;
            case Kind::Sphere:
                gate.addComponent<SphereCollider>().setRadius(1);
                break;
            case Kind::Capsule:
                gate.addComponent<CapsuleCollider>().setRadius(0.5f);
                break;
        }
        if (c.before) c.before(holder, gate);
        for (int i = 0; i < 3; ++i) w.frame(1.0 / 60);
        ASSERT_TRUE(heard.touched.empty());
        c.change(holder, gate);
        for (int i = 0; i < 3; ++i) w.frame(1.0 / 60);
        EXPECT_EQ(heard.touched, std::vector<std::string>{"Gate"});
    }
}

// A rider's volume and part in a step are kept from step to step too: whatever moves, reshapes,
// switches or activates it between two steps is seen at the next one.
TEST(EnginePhysics, ARiderChangedBetweenStepsIsSeenAtTheNext) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& runner, SceneObject& feet)> change;
        std::function<void(SceneObject& runner, SceneObject& feet)> before = {};
    };
    const auto box = [](SceneObject& feet) -> BoxCollider& {
        return *feet.getComponent<BoxCollider>();
    };
    const Case cases[] = {
        {"moved itself",
         [](SceneObject&, SceneObject& f) {
             f.setLocalPosition({0, 0, 5});
         }},
        {"its body's object moved",
         [](SceneObject& r, SceneObject&) {
             r.setPosition({0, 0, 5});
         }},
        {"its box grown",
         [&](SceneObject&, SceneObject& f) {
             box(f).setSize({1, 1, 12});
         }},
        {"its box's center moved",
         [&](SceneObject&, SceneObject& f) {
             box(f).setCenter({0, 0, 5});
         }},
        {"moved by its body's velocity",
         [](SceneObject& r, SceneObject&) {
             auto* body = r.getComponent<Rigidbody>();
             body->useGravity = false;
             body->setKinematic(false);
             body->velocity = {0, 0, 250};  // 5 units a step: there at the first, gone at the next
         }},
        // At the gate from the start, but switched off, or on an inactive object, until the
        // change.
        {"switched on", [&](SceneObject&, SceneObject& f) { box(f).setEnabled(true); },
         [&](SceneObject&, SceneObject& f) {
             f.setLocalPosition({0, 0, 5});
             box(f).setEnabled(false);
         }},
        {"activated", [](SceneObject&, SceneObject& f) { f.setActive(true); },
         [](SceneObject&, SceneObject& f) {
             f.setLocalPosition({0, 0, 5});
             f.setActive(false);
         }},
        {"its body's object activated", [](SceneObject& r, SceneObject&) { r.setActive(true); },
         [](SceneObject& r, SceneObject& f) {
             f.setLocalPosition({0, 0, 5});
             r.setActive(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        SceneObject& runner = *w.createObject("Runner");
        runner.addComponent<Rigidbody>().setKinematic(true);
        SceneObject& feet = *w.createObject("Feet", &runner);
        feet.addComponent<BoxCollider>().isTrigger = false;
        auto& heard = runner.addComponent<Counter>();
        SceneObject& gate = *w.createObject("Gate");
        gate.setPosition({0, 0, 5});
        gate.addComponent<BoxCollider>();
        if (c.before) c.before(runner, feet);
        for (int i = 0; i < 3; ++i) w.frame(1.0 / 60);
        ASSERT_TRUE(heard.touched.empty());
        c.change(runner, feet);
        for (int i = 0; i < 3; ++i) w.frame(1.0 / 60);
        EXPECT_EQ(heard.touched, std::vector<std::string>{"Gate"});
    }
}

// Who rides a body follows the tree: a collider that gets a body on its object or an ancestor,
// by a body added or by re-parenting, moves with it and touches the triggers standing where it is;
// one taken from under its body stands still and touches nothing.
TEST(EnginePhysics, WhoRidesABodyFollowsTheTree) {
    struct Case {
        const char* what;
        bool ridesFirst;  // the probe sits under the body object from the start
        std::function<void(SceneObject& carrier, SceneObject& probe)> change;
        std::size_t heardBefore, heardAfter;
    };
    const Case cases[] = {
        {"a body added to its parent", false,
         [](SceneObject&, SceneObject& probe) {
             probe.parent()->addComponent<Rigidbody>().setKinematic(true);
         },
         0, 1},
        {"re-parented under a body", false,
         [](SceneObject& carrier, SceneObject& probe) { probe.setParent(&carrier); }, 0, 1},
        {"re-parented away from its body", true,
         [](SceneObject&, SceneObject& probe) { probe.setParent(nullptr); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        SceneObject& carrier = *w.createObject("Carrier");
        carrier.setPosition({20, 0, 0});
        carrier.addComponent<Rigidbody>().setKinematic(true);
        SceneObject& stand = *w.createObject("Stand");
        SceneObject& probe = *w.createObject("Probe", c.ridesFirst ? &carrier : &stand);
        probe.setPosition({0, 0, 0});
        probe.addComponent<SphereCollider>().setRadius(0.5f);
        auto& heard = probe.addComponent<Counter>();
        SceneObject& gate = *w.createObject("Gate");
        gate.addComponent<BoxCollider>();
        for (int i = 0; i < 3; ++i) w.frame(1.0 / 60);
        EXPECT_EQ(heard.touched.size(), c.heardBefore);
        c.change(carrier, probe);
        // The gate switched off and on: a new overlap for whatever moves through it now.
        gate.setActive(false);
        for (int i = 0; i < 3; ++i) w.frame(1.0 / 60);
        gate.setActive(true);
        for (int i = 0; i < 3; ++i) w.frame(1.0 / 60);
        EXPECT_EQ(heard.touched.size(), c.heardAfter);
    }
}

// Triggers destroyed along the way take nothing with them: the runner hears every one left, in
// order, a moved one at its new place, and one made after the destruction too.
TEST(EnginePhysics, TriggersLeftAfterOthersAreDestroyedAreHeard) {
    World w;
    SceneObject& runner = *w.createObject("Runner");
    runner.addComponent<Rigidbody>().velocity = {0, 0, 10};
    runner.addComponent<SphereCollider>().setRadius(0.25f);
    auto& heard = runner.addComponent<Counter>();
    std::vector<SceneObject*> gates;
    for (int i = 0; i < 20; ++i) {
        SceneObject& g = *w.createObject("G" + std::to_string(i));
        g.addComponent<BoxCollider>().setSize({2, 2, 0.2f});
        g.setPosition({0, 0, 2.0f + 2.0f * static_cast<float>(i)});
        gates.push_back(&g);
    }
    while (runner.position().z < 11) w.frame(1.0 / 60);  // past G0 ... G4
    for (const int i : {2, 7, 9, 11}) w.destroy(*gates[static_cast<std::size_t>(i)]);
    w.frame(1.0 / 60);
    gates[13]->setPosition({0, 0, 29.0f});  // a little further on, still between G13 and G14
    while (runner.position().z < 36) w.frame(1.0 / 60);
    SceneObject& late = *w.createObject("Late");
    late.addComponent<BoxCollider>().setSize({2, 2, 0.2f});
    late.setPosition({0, 0, 45});
    while (runner.position().z < 46) w.frame(1.0 / 60);
    const std::vector<std::string> expected{"G0",  "G1",  "G2",  "G3",  "G4",  "G5",
                                            "G6",  "G8",  "G10", "G12", "G13", "G14",
                                            "G15", "G16", "G17", "G18", "G19", "Late"};
    EXPECT_EQ(heard.touched, expected);
}

// A door that slides a little every frame, as the game's sliding gates do, among doors that stand
// still: heard once, when it reaches the runner standing on the track, and the still one beside
// it not at all.
TEST(EnginePhysics, ADoorSlidingEveryFrameIsHeardWhenItArrives) {
    World w;
    SceneObject& runner = *w.createObject("Runner");
    runner.addComponent<Rigidbody>().setKinematic(true);
    runner.addComponent<SphereCollider>().setRadius(0.25f);
    auto& heard = runner.addComponent<Counter>();
    SceneObject& still = *w.createObject("Still");
    still.addComponent<BoxCollider>();
    still.setPosition({3, 0, 0});
    SceneObject& door = *w.createObject("Door");
    door.addComponent<BoxCollider>();
    door.setPosition({-6, 0, 0});
    for (int f = 0; f < 90; ++f) {
        door.translateWorld({0.1f, 0, 0});
        w.frame(1.0 / 60);
        // Heard only once the last step saw it overlap (x within 0.75 of the runner).
        if (door.position().x < -0.8f) {
            ASSERT_TRUE(heard.touched.empty()) << "frame " << f;
        }
    }
    EXPECT_EQ(heard.touched, std::vector<std::string>{"Door"});
}

// A runner crossing a long field of triggers created in no particular order: every trigger is
// heard once, in the order the runner reaches it, and triggers reached at the same step in the
// order they were made. Long, round and moved triggers are among them.
TEST(EnginePhysics, AFieldOfTriggersIsHeardInTheOrderItIsReached) {
    World w;
    SceneObject& runner = *w.createObject("Runner");
    runner.addComponent<Rigidbody>().velocity = {0, 0, 10};    // 0.2 units a step
    runner.addComponent<CapsuleCollider>().isTrigger = false;  // half a unit long on z
    auto& heard = runner.addComponent<Counter>();

    struct Gate {
        std::string name;
        float entry;  // the runner's z at which the overlap starts (rounded to the step)
    };
    std::vector<Gate> gates;
    const int n = 300;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int i : order) {
        // Gate i starts 2 + 1.1 i units ahead (never within a step of another), half of them
        // boxes of different depths, the others balls.
        const float depth = 0.2f + 0.1f * static_cast<float>(i % 5);
        const float start = 2.0f + 1.1f * static_cast<float>(i);
        SceneObject& g = *w.createObject("G" + std::to_string(i));
        if (i % 2) {
            g.addComponent<BoxCollider>().setSize({2, 2, depth * 2});
        } else {
            g.addComponent<SphereCollider>().setRadius(depth);
        }
        g.setPosition({0, 0, start + depth});
        gates.push_back({g.name(), start});
    }
    // Two made back to front at the same place (between gates 44 and 45), reached at the same
    // step.
    for (const char* name : {"TwinB", "TwinA"}) {
        SceneObject& g = *w.createObject(name);
        g.addComponent<BoxCollider>().setSize({2, 2, 0.4f});
        g.setPosition({0, 0, 51.15f});
        gates.push_back({name, 50.95f});
    }
    // One much longer than the others (from between gates 107 and 108 on), whose start lies far
    // behind most of its length.
    SceneObject& hall = *w.createObject("Hall");
    hall.addComponent<BoxCollider>().setSize({2, 2, 200});
    hall.setPosition({0, 0, 220.25f});
    gates.push_back({"Hall", 120.25f});

    std::stable_sort(gates.begin(), gates.end(),
                     [](const Gate& a, const Gate& b) { return a.entry < b.entry; });
    std::vector<std::string> expected;
    for (const Gate& g : gates) expected.push_back(g.name);

    for (int f = 0; f < 60 * 36 && runner.position().z < 340; ++f) w.frame(1.0 / 60);
    ASSERT_GT(runner.position().z, 340);
    EXPECT_EQ(heard.touched, expected);

    // Gates moved from behind the runner to ahead of it are heard again when reached; one moved
    // from ahead to behind is not.
    heard.touched.clear();
    SceneObject& late = *w.createObject("Late");
    late.addComponent<BoxCollider>();
    late.setPosition({0, 0, 380});
    for (int f = 0; f < 3; ++f) w.frame(1.0 / 60);  // at least one physics step
    late.setPosition({0, 0, 100});
    expected.clear();
    for (int i = 49; i >= 0; --i) {
        const std::string name = "G" + std::to_string(i);
        w.findByName(name)->setPosition({0, 0, 360 + 2.0f * static_cast<float>(49 - i)});
        expected.push_back(name);
    }
    for (int f = 0; f < 60 * 12; ++f) w.frame(1.0 / 60);
    EXPECT_EQ(heard.touched, expected);
}

}  // namespace

// What a front end needs to draw a body between steps: how far the last step moved it, and how far
// game time is past that step. Drawn at last position + (fraction - 1) * last motion, the body
// then moves by the same amount every frame of equal length, although the steps (50 a second)
// fall unevenly into frames (60 a second).
TEST(EnginePhysics, BodiesKeepTheirLastStepForDrawingBetweenSteps) {
    Track t;
    t.body->velocity = {0, 0, 6};
    std::vector<float> drawnZ;
    for (int i = 0; i < 30; ++i) {
        t.world.frame(1.0 / 60);
        const float f = t.world.physicsStepFraction();
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        drawnZ.push_back(t.runner->position().z + (f - 1) * t.body->lastStepMotion().z);
    }
    EXPECT_NEAR(t.body->lastStepMotion().z, 6 * World::fixedStep, 1e-5);
    for (std::size_t i = 2; i < drawnZ.size(); ++i)
        EXPECT_NEAR(drawnZ[i] - drawnZ[i - 1], 6.0f / 60, 1e-3) << "frame " << i;

    // A body the steps do not move has no motion to spread.
    t.body->setKinematic(true);
    t.run(2);
    EXPECT_EQ(t.body->lastStepMotion(), (Vec3{0, 0, 0}));
}

// Many colliders riding bodies (some of them triggers, one longer than the sweep's reach) among
// triggers made in no particular order (one long, one moved every frame), all brought together
// at one step: every overlapping pair is heard once, the colliders in the order they were made
// (a pair by its rider first, two riders by the earlier one), each side hearing the other.
TEST(EnginePhysics, ManyRidersMeetingManyTriggersAtOneStepAreHeardInTheOrderMade) {
    World w;
    std::vector<std::string> heard;
    class Logger : public Component {
    public:
        explicit Logger(std::vector<std::string>& log) : log_(log) {}
        void onTriggerEnter(SceneObject& other) override {
            log_.push_back(object().name() + "<" + other.name());
        }

    private:
        std::vector<std::string>& log_;
    };
    struct Made {
        std::string name;
        bool rides, trigger;
        Vec3 at, size;
    };
    std::vector<Made> made;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> along(0, 60), across(-3, 3);
    for (int i = 0; i < 60; ++i) {
        const bool rides = i % 3 == 0;
        Made m{(rides ? "R" : "T") + std::to_string(i),
               rides,
               !rides || i % 2 == 0,
               {across(random), 0, along(random)},
               {1.5f, 1, 0.5f + static_cast<float>(i % 4)}};
        made.push_back(m);
    }
    made[7].size.z = 150;  // a trigger longer than the sweep's reach
    made[9].size.z = 140;  // and a rider
    std::shuffle(made.begin(), made.end(), random);
    std::vector<SceneObject*> riders;  // in the order made
    SceneObject* drifter = nullptr;
    for (const Made& m : made) {
        SceneObject& o = *w.createObject(m.name);
        if (m.rides) {
            o.addComponent<Rigidbody>().setKinematic(true);
            // Far from everything at first, and from one another.
            o.setPosition({m.at.x + 100 * static_cast<float>(riders.size() + 1), 0, m.at.z});
            riders.push_back(&o);
        } else {
            o.setPosition(m.at);
            if (!drifter && m.size.z < 64) drifter = &o;
        }
        auto& box = o.addComponent<BoxCollider>();
        box.setSize(m.size);
        box.isTrigger = m.trigger;
        o.addComponent<Logger>(heard);
    }
    // One trigger moves every frame (to where it already is, for the last of them), so that it is
    // taken afresh at every step.
    for (int i = 0; i < 3; ++i) {
        drifter->setPosition(drifter->position() + Vec3{0, 0, 0.001f});
        w.frame(1.0 / 60);
    }
    ASSERT_TRUE(heard.empty());
    const Vec3 drifterAt = drifter->position();
    for (Made& m : made)
        if (m.name == drifter->name()) m.at = drifterAt;
    for (const Made& m : made)
        if (m.rides) w.findByName(m.name)->setPosition(m.at);

    std::vector<std::string> expected;
    const auto touching = [](const Made& a, const Made& b) {
        return std::fabs(a.at.x - b.at.x) < (a.size.x + b.size.x) / 2 &&
               std::fabs(a.at.y - b.at.y) < (a.size.y + b.size.y) / 2 &&
               std::fabs(a.at.z - b.at.z) < (a.size.z + b.size.z) / 2;
    };
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (!made[i].rides) continue;
        for (std::size_t j = 0; j < made.size(); ++j) {
            const Made &a = made[i], &b = made[j];
            if (j == i || (b.rides && j < i) || !(a.trigger || b.trigger) || !touching(a, b))
                continue;
            expected.push_back(a.name + "<" + b.name);
            expected.push_back(b.name + "<" + a.name);
        }
    }
    ASSERT_GT(expected.size(), 40u) << "a crowded enough field";
    for (int i = 0; i < 3; ++i) {
        drifter->setPosition(drifterAt);
        w.frame(1.0 / 60);
    }
    EXPECT_EQ(heard, expected);
}
