/*
 * Steps a small world frame by frame and checks where a following camera ends up. CameraScene
 * places a runner and a camera, picks follow mode or finish mode, and runs one frame so that the
 * start offset is recorded before a test moves anything. The tests then move the runner or add an
 * object tagged final_pos, run more frames, and compare the camera's position and tilt with values
 * worked out by hand.
 */
#include "run/cam_follow.h"

#include <gtest/gtest.h>

#include "run/run_fixture.h"

namespace {

struct CameraScene {
    std::unique_ptr<engine::World> world = runtest::makeWorld();
    // The world owns both objects; after a test destroys the target, this pointer must not be used
    // again.
    engine::SceneObject* target = nullptr;
    engine::SceneObject* camera = nullptr;
    CamFollow* follow = nullptr;

    explicit CameraScene(float speed, bool finalView = false) {
        auto t = world->createObject("runner");
        t->setPosition({0, 1, 0});
        auto c = world->createObject("camera");
        c->setPosition({2, 6, -9});
        target = t.get();
        camera = c.get();
        follow = &c->addComponent<CamFollow>();
        follow->target = t;
        follow->speed = speed;
        follow->is_final = finalView;
        follow->is_active = !finalView;
        // The offset is taken here from the start positions: (2, 6, -9) minus (0, 1, 0) gives (2,
        // 5, -9).
        world->frame(runtest::kFrame);
    }
};

void expectNear(engine::Vec3 a, engine::Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(CamFollow, KeepsTheStartOffsetButNotTheSideways) {
    // At this speed one frame covers the whole way, so the camera stands on its goal: y is 2 + 5 =
    // 7, z is 40 - 9 = 31, and x stays 0 although the runner is at 5.
    CameraScene s(1e6f);
    expectNear(s.follow->ofsset, {2, 5, -9});
    s.target->setPosition({5, 2, 40});
    s.world->frame(runtest::kFrame);
    expectNear(s.camera->position(), {0, 7, 31});
}

TEST(CamFollow, EasesByItsRatePerSmoothedSecond) {
    CameraScene s(30);  // 30 x 1/60 s: half way each frame
    s.target->setPosition({0, 1, 10});
    s.world->frame(runtest::kFrame);
    const float t = 30 * s.world->time().smoothDeltaTime();
    ASSERT_NEAR(t, 0.5f, 1e-3f);
    // Start (2, 6, ~-9 after the first frame's ease), goal (0, 6, 1).
    engine::Vec3 p = s.camera->position();
    EXPECT_LT(p.x, 2);
    EXPECT_GT(p.x, 0);
    // Halving the gap of about 10 forty times leaves far less than the tolerance.
    for (int i = 0; i < 40; ++i) s.world->frame(runtest::kFrame);
    expectNear(s.camera->position(), {0, 6, 1}, 1e-3f);
}

TEST(CamFollow, NoSpeedNoTargetNoMove) {
    for (float speed : {0.0f, -3.0f}) {
        CameraScene s(speed);
        s.target->setPosition({4, 4, 4});
        s.world->frame(runtest::kFrame);
        expectNear(s.camera->position(), {2, 6, -9});
    }
    CameraScene s(10);
    s.world->destroy(*s.target);
    s.world->frame(runtest::kFrame);  // the target goes at the end of this frame
    // Read after the frame that removes the target, since the camera may still follow it during
    // that frame.
    const engine::Vec3 before = s.camera->position();
    s.world->frame(runtest::kFrame);
    expectNear(s.camera->position(), before);
}

TEST(CamFollow, FinishViewWaitsForItsViewpointThenMovesAndTilts) {
    CameraScene s(0, true);
    s.world->frame(runtest::kFrame);
    expectNear(s.camera->position(), {2, 6, -9});  // nothing tagged yet
    EXPECT_EQ(s.camera->rotation(), engine::Quat{});

    auto view = s.world->createObject("final view");
    view->setTag("final_pos");
    view->setPosition({0, 12, 80});
    s.world->frame(runtest::kFrame);
    const float dt = s.world->time().deltaTime();
    // The step is the way from the camera to the viewpoint, (0, 12, 80) minus (2, 6, -9), times
    // the frame time: at 1/60 s, z moves by about 1.48.
    const engine::Vec3 expected = engine::Vec3{2, 6, -9} + (engine::Vec3{-2, 6, 89}) * dt;
    expectNear(s.camera->position(), expected, 1e-3f);
    EXPECT_EQ(s.follow->final_pos.get(), view.get());

    // At most half a degree per second of frame time.
    const engine::Quat goal = engine::Quat::fromEuler(38, 0, 0);
    EXPECT_NEAR(engine::angleDegrees(s.camera->rotation(), goal), 38 - 0.5f * dt, 1e-3f);

    // A frame longer than a second lands on the viewpoint at once.
    s.world->frame(1.5);
    expectNear(s.camera->position(), {0, 12, 80});
}

TEST(CamFollow, TiltSnapsWhenAlreadyAtTheGoal) {
    CameraScene s(0, true);
    auto view = s.world->createObject("final view");
    view->setTag("final_pos");
    const engine::Quat goal = engine::Quat::fromEuler(38, 0, 0);
    s.camera->setRotation(goal);
    s.world->frame(runtest::kFrame);
    EXPECT_NEAR(engine::angleDegrees(s.camera->rotation(), goal), 0, 1e-3f);
}

TEST(CamFollow, BothModesRunFinishFirst) {
    CameraScene s(1e6f, true);
    s.follow->is_active = true;
    auto view = s.world->createObject("final view");
    view->setTag("final_pos");
    view->setPosition({0, 50, 50});
    // In the opposite order the finish step would pull the camera off the follow goal, to about
    // (0, 6.73, -8.02).
    s.world->frame(runtest::kFrame);
    // The follow step runs last and snaps onto its goal.
    expectNear(s.camera->position(), {0, 6, -9});
}

}  // namespace
