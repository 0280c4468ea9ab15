// The phone bot keeps what it measured of the track from frame to frame; whatever moves,
// reshapes or changes a door in between must be seen at the next choice.
#include <gtest/gtest.h>

#include <functional>

#include "app/autoplay_phones.h"
#include "platform/components.h"
#include "run/contact_tags.h"
#include "run/operation_type.h"
#include "track/phone_runners.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

TEST(PhoneLane, ChangesToTheTrackBetweenChoicesAreSeen) {
    engine::World world;
    SceneObject& runner = *world.createObject("Runner");
    runner.addComponent<Player>();
    runner.addComponent<engine::BoxCollider>().setSize({2, 2, 2});  // the lane's half width: 1.3
    SceneObject& wall = *world.createObject("Wall");
    wall.setTag(tags::kWall);
    auto& wallBox = wall.addComponent<engine::BoxCollider>();
    wallBox.setSize({6, 2, 2});
    wall.setPosition({0, 0, 10});
    SceneObject& door = *world.createObject("Door");
    door.setTag(tags::kOpera);
    door.addComponent<engine::BoxCollider>().setSize({4, 2, 2});
    door.setPosition({6, 0, 5});
    auto& record = door.addComponent<OperationType>();
    record.number = 50;
    record.active = false;  // passed: it does nothing, and the wall's row is the next

    struct Step {
        const char* what;
        std::function<void()> change;
        float lane;  // the one chosen from the middle of the track
    };
    const Step steps[] = {
        {"a wall in the middle: the nearest lane clear of it, the left of two", [] {}, -4.5f},
        {"the wall widened",
         [&] {
             wallBox.setSize({12, 2, 2});
         },
         -7.5f},
        {"the wall moved left",
         [&] {
             wall.setPosition({-5, 0, 10});
         },
         2.5f},
        {"its box moved right on it",
         [&] {
             wallBox.setCenter({10, 0, 0});
         },
         -2.5f},
        {"the door before it switched on", [&] { record.active = true; }, 2.75f},
        {"the door's number gone negative: better missed", [&] { record.number = -30; }, 0},
        {"the door taken away", [&] { door.setActive(false); }, -2.5f},
        {"a second wall made left of the first",
         [&] {
             SceneObject& second = *world.createObject("Second");
             second.setTag(tags::kWall);
             second.addComponent<engine::BoxCollider>().setSize({4, 2, 2});
             second.setPosition({-4, 0, 10});
         },
         -7.5f},
        {"the door back, worth taking",
         [&] {
             door.setActive(true);
             record.number = 50;
         },
         2.75f},
        {"the door made a wall", [&] { door.setTag(tags::kWall); }, 0},
    };
    PhoneTrackCache cache;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        const PhoneRunnerView view = PhoneRunnerView::of(world, cache);
        ASSERT_NE(view.runner, nullptr);
        EXPECT_EQ(planPhoneLane(world, view, false, cache), s.lane);
        // What a fresh look at the track chooses.
        EXPECT_EQ(planPhoneLane(world, PhoneRunnerView::of(world), false), s.lane);
    }
}

}  // namespace
