/*
 * Drives one devil enemy through its whole life in a bare world. The first frame gives it a
 * random-looking hit count, shown on a child label; each enemy_death() counts one down, and the
 * last one hides the label, hands the body over to physics and removes the object about three
 * seconds later.
 */
#include "run/devil_enemy.h"

#include <gtest/gtest.h>

#include "run/run_fixture.h"

namespace {

TEST(DevilEnemy, CountsHitsDownAndDiesOnTheLast) {
    auto world = runtest::makeWorld();
    auto devilObject = world->createObject("devil");
    devilObject->setTag("devil");
    auto& body = devilObject->addComponent<engine::Rigidbody>();
    body.setKinematic(true);
    auto& anim = devilObject->addComponent<engine::Animator>();
    auto label = world->createObject("label", devilObject.get());
    auto& text = label->addComponent<engine::Text3D>();
    auto& devil = devilObject->addComponent<DevilEnemy>();
    devil.text = text.handle<engine::Text3D>();
    devil.anim = anim.handle<engine::Animator>();
    world->frame(runtest::kFrame);

    ASSERT_TRUE(devil.active);
    ASSERT_GE(devil.number, 100);
    ASSERT_LT(devil.number, 200);
    EXPECT_EQ(text.text, std::to_string(devil.number));

    devil.number = 3;
    devil.enemy_death();
    devil.enemy_death();
    EXPECT_EQ(text.text, "1");
    EXPECT_TRUE(devil.active);  // still ends runs
    EXPECT_TRUE(label->activeSelf());

    devil.enemy_death();
    EXPECT_FALSE(devil.active);
    EXPECT_FALSE(label->activeSelf());
    EXPECT_EQ(anim.state, "death");
    EXPECT_FALSE(body.isKinematic());
    EXPECT_EQ(body.velocity, (engine::Vec3{0, 24, 36}));

    devil.enemy_death();  // a late bullet changes nothing
    EXPECT_EQ(anim.playCount, 1);
    // The two waits bracket the removal: still there after 2.9 seconds, gone by 3.1.
    runtest::runFor(*world, 2.9);
    EXPECT_TRUE(devilObject);
    runtest::runFor(*world, 0.2);
    EXPECT_FALSE(devilObject);
}

}  // namespace
