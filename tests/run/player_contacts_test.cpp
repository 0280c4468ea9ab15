/*
 * Checks what a runner does when it enters a trigger. Each test builds a running ContactScene,
 * makes tagged objects and passes them to onTriggerEnter by hand, so no physics overlap is
 * involved. The effect is read from the runner's flags and counter, the body's velocity, the calls
 * recorded by the fake screen and the captured log. ContactScene empties both records once the run
 * has started, and door() empties the screen's again, so exact comparisons see only what the
 * contact caused.
 */
#include <gtest/gtest.h>

#include <limits>

#include "run/devil_enemy.h"
#include "run/operation_type.h"
#include "run/player_shoes.h"
#include "run/run_fixture.h"

namespace {

using runtest::RunnerScene;

// A running runner in a started scene.
struct ContactScene : RunnerScene {
    engine::Rigidbody* body = nullptr;
    ContactScene() {
        // The runner starts on this frame, which sets the counter to 10 and reports it. The clears
        // below come last so that this "counter 10" stays out of the tests' expectations.
        frame();
        runner->PlayGame();
        frame();
        body = runner->object().getComponent<engine::Rigidbody>();
        screen->calls.clear();
        world->log().clear();
    }
    engine::SceneObject& tagged(const std::string& tag) {
        auto o = w().createObject(tag + "-object");
        o->setTag(tag);
        return *o;
    }
    // Each call runs a whole frame of the run, so a counter or velocity meant for the contact must
    // be set after the last door is made. The reference holds only while the door lives, and an
    // increase door goes at the end of the frame in which it is touched.
    OperationType& door(type_operation type, std::int32_t number) {
        engine::SceneObject& o = tagged("opera");
        auto& record = o.addComponent<OperationType>();
        record.type = type;
        record.number = number;
        frame();  // the record starts, and becomes active
        screen->calls.clear();
        return record;
    }
    void touch(engine::SceneObject& o) { runner->onTriggerEnter(o); }
    void touch(OperationType& door) { runner->onTriggerEnter(door.object()); }
};

TEST(RunContacts, ObstaclesAndActiveDevilsLoseTheRun) {
    for (const char* tag : {"barrell", "wall", "devil"}) {
        SCOPED_TRACE(tag);
        // A lost run stays lost, so each tag needs a fresh scene.
        ContactScene s;
        engine::SceneObject& o = s.tagged(tag);
        engine::Animator* devilAnim = nullptr;
        if (std::string(tag) == "devil") {
            auto& devil = o.addComponent<DevilEnemy>();
            devilAnim = &o.addComponent<engine::Animator>();
            devil.anim = devilAnim->handle<engine::Animator>();
            s.frame();  // the devil starts active
        }
        // Set after the last frame and away from zero, so that the zero found below can only come
        // from the contact.
        s.body->velocity = {1, 0, 5};
        s.touch(o);
        EXPECT_FALSE(s.runner->gamerun);
        EXPECT_EQ(s.body->velocity, (engine::Vec3{}));
        EXPECT_EQ(s.screen->calls, std::vector<std::string>{"lose"});
        if (devilAnim) {
            EXPECT_EQ(devilAnim->state, "attack");
        }
    }
}

TEST(RunContacts, ShotDevilAndUnknownTagsArePassedThrough) {
    ContactScene s;
    engine::SceneObject& devilObject = s.tagged("devil");
    auto& devil = devilObject.addComponent<DevilEnemy>();
    s.frame();
    // Starting makes the devil active, so the flag can be cleared only after the frame above.
    devil.active = false;
    s.touch(devilObject);
    // Tags are compared by case: "wall" loses the run, "Wall" does nothing.
    s.touch(s.tagged("Wall"));
    s.touch(s.tagged("years"));
    s.touch(s.tagged(""));
    EXPECT_TRUE(s.runner->gamerun);
    EXPECT_TRUE(s.screen->calls.empty());
}

TEST(RunContacts, EndGateStartsAFinishEveryTimeWithoutStoppingTheBody) {
    ContactScene s;
    s.body->velocity = {0, 0, 5};
    s.touch(s.tagged("endgate"));
    EXPECT_FALSE(s.runner->gamerun);
    EXPECT_FALSE(s.runner->is_final);
    EXPECT_EQ(s.body->velocity, (engine::Vec3{0, 0, 5}));
    // The gate does not ask whether the run is already over: two contacts give two sequences and,
    // further down, two "win" calls.
    s.touch(s.tagged("endgate"));
    EXPECT_EQ(s.runner->runningSequences(), 2u);

    // The per-frame step no longer runs, so a later finish line only sets the flag.
    s.touch(s.tagged("finish"));
    EXPECT_TRUE(s.runner->is_final);
    // The counter is still 10, which has no finish tier, so both wins are due after about 2 s; 4 s
    // leaves room to spare.
    runtest::runFor(s.w(), 4);
    EXPECT_EQ(s.screen->count("win"), 2);
}

TEST(RunContacts, FinishLineMarksTheFinalFrame) {
    ContactScene s;
    s.runner->counter = 321;
    s.touch(s.tagged("finish"));
    EXPECT_TRUE(runtest::logged(s.w(), "finish counter is 321"));
    EXPECT_TRUE(s.runner->is_final);
    EXPECT_TRUE(s.runner->gamerun);
    // The contact only sets is_final; it is the next per-frame step that sees the flag and ends
    // the run.
    s.frame();
    EXPECT_FALSE(s.runner->gamerun);
}

TEST(RunContacts, AnimatedGateSwitchesOnTheFirstControllerFound) {
    ContactScene s;
    engine::SceneObject& gate = s.tagged("gateAnim");
    auto wing = s.w().createObject("wing", &gate);
    auto& first = wing->addComponent<engine::Animator>();
    // Both wings start switched off, so the test can tell "the first one found" from "all of
    // them".
    auto& second = s.w().createObject("wing2", &gate)->addComponent<engine::Animator>();
    first.setEnabled(false);
    second.setEnabled(false);
    s.touch(gate);
    EXPECT_TRUE(first.enabled());
    EXPECT_FALSE(second.enabled());
    s.touch(s.tagged("gateAnim"));  // nothing to switch on: no harm
}

TEST(RunContacts, ColourPickUpsKeepOnlyTheLastColour) {
    ContactScene s;
    // Each pick-up sets isColor and its own flag and drops the other two, so at most one colour is
    // held at a time.
    s.touch(s.tagged("red"));
    EXPECT_TRUE(s.runner->isColor && s.runner->isRed);
    s.touch(s.tagged("yellow"));
    EXPECT_TRUE(s.runner->isColor && s.runner->isYellow);
    EXPECT_FALSE(s.runner->isRed || s.runner->isPink);
    s.touch(s.tagged("pink"));
    EXPECT_TRUE(s.runner->isPink);
    EXPECT_FALSE(s.runner->isRed || s.runner->isYellow);
    EXPECT_TRUE(runtest::logged(s.w(), "red shoes"));
    EXPECT_TRUE(runtest::logged(s.w(), "yellow shoes"));
    EXPECT_TRUE(runtest::logged(s.w(), "pnik shoes"));

    // Any door clears the colour, even one that no longer acts.
    OperationType& d = s.door(type_operation::increase, 5);
    // The colour is cleared before the door's active flag matters: the counter stays at 10
    // although the door would add 5.
    d.active = false;
    s.touch(d);
    EXPECT_FALSE(s.runner->isColor || s.runner->isRed || s.runner->isYellow || s.runner->isPink);
    EXPECT_EQ(s.runner->counter, 10);
    EXPECT_EQ(s.figure->triggers, std::vector<std::string>{"trigger"});
}

struct DoorCase {
    type_operation type;
    std::int32_t start, number;
    std::int32_t after;
    bool running;
    std::vector<std::string> calls;
    const char* line;  // the value line, if any
};

TEST(RunContacts, DoorsApplyTheirOperationOnce) {
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // A decrease door loses the run at zero or below: 10 - 10 = 0 loses, 10 - 9 = 1 runs on. The
    // sums wrap at the 32-bit limits, so max + 1 gives min, and an increase door never loses even
    // then. The multi, div and random doors are used up without changing the counter.
    const DoorCase cases[] = {
        {type_operation::decrease, 10, 10, 0, false, {"lose", "counter 0"}, "dcounter 0"},
        {type_operation::decrease, 10, 9, 1, true, {"counter 1"}, "dcounter 1"},
        {type_operation::decrease, 10, 40, -30, false, {"lose", "counter -30"}, "dcounter -30"},
        {type_operation::increase, 10, 35, 45, true, {"counter 45"}, "icounter 45"},
        {type_operation::increase, max, 1, min, true, {"counter " + std::to_string(min)}, nullptr},
        {type_operation::decrease, min, 1, max, true, {"counter " + std::to_string(max)}, nullptr},
        {type_operation::multi, 10, 3, 10, true, {}, nullptr},
        {type_operation::div, 10, 2, 10, true, {}, nullptr},
        {type_operation::random, 10, 2, 10, true, {}, nullptr},
    };
    for (const DoorCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.type) << " " << c.start << " " << c.number);
        ContactScene s;
        OperationType& d = s.door(c.type, c.number);
        // Adds 50, so a partner that still counted would show up plainly in the counter.
        OperationType& partner = s.door(type_operation::increase, 50);
        d.other_collider = partner.handle<OperationType>();
        // No frame may run between here and the contact: a per-frame step would reset a negative
        // start, such as min, to 0 and end the run.
        s.runner->counter = c.start;
        s.body->velocity = {0, 0, 5};
        s.touch(d);
        EXPECT_EQ(s.runner->counter, c.after);
        EXPECT_EQ(s.runner->gamerun, c.running);
        EXPECT_EQ(s.body->velocity.z, c.running ? 5.0f : 0.0f);
        EXPECT_EQ(s.screen->calls, c.calls);
        if (c.line) {
            EXPECT_TRUE(runtest::logged(s.w(), c.line));
        }
        EXPECT_FALSE(d.active);
        EXPECT_FALSE(partner.active);

        // The partner no longer counts, and neither does the door a second time.
        s.runner->gamerun = true;
        s.touch(partner);
        // A touched increase door is already due for removal, so only the doors that stay are
        // touched again.
        if (c.type != type_operation::increase) s.touch(d);
        EXPECT_EQ(s.runner->counter, c.after);
    }
}

TEST(RunContacts, AddDoorDisappearsAndSubtractDoorStays) {
    ContactScene s;
    OperationType& add = s.door(type_operation::increase, 30);
    OperationType& sub = s.door(type_operation::decrease, 5);
    // Handles are taken now because they can be tested after the object has gone, unlike the
    // references.
    auto addObject = add.object().handle();
    auto subObject = sub.object().handle();
    s.touch(add);
    EXPECT_TRUE(runtest::logged(s.w(), "operation "));
    EXPECT_TRUE(addObject);  // gone only at the end of the frame
    s.touch(sub);
    s.frame();
    EXPECT_FALSE(addObject);
    EXPECT_TRUE(subObject);
    EXPECT_EQ(s.runner->counter, 35);
}

TEST(RunContacts, UnlinkedPairLetsBothDoorsCount) {
    ContactScene s;
    // With no other_collider set, neither door switches off the other: 10 + 40 - 15 = 35.
    OperationType& add = s.door(type_operation::increase, 40);
    OperationType& sub = s.door(type_operation::decrease, 15);
    s.touch(add);
    s.touch(sub);
    EXPECT_EQ(s.runner->counter, 35);
}

TEST(RunContacts, StoppedRunnerStillTakesDoorsAndColours) {
    ContactScene s;
    s.runner->gamerun = false;
    s.touch(s.tagged("pink"));
    EXPECT_TRUE(s.runner->isPink);
    // The door adds 7 to the starting 10 without restarting the run.
    s.touch(s.door(type_operation::increase, 7));
    EXPECT_EQ(s.runner->counter, 17);
    EXPECT_FALSE(s.runner->gamerun);
}

TEST(RunContacts, DoorWithoutARecordOnlyClearsTheColour) {
    ContactScene s;
    s.touch(s.tagged("red"));
    s.touch(s.tagged("opera"));
    EXPECT_FALSE(s.runner->isColor);
    EXPECT_EQ(s.runner->counter, 10);
}

}  // namespace
