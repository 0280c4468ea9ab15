// The chase's finish in the content set that has one: the runner that crosses the finish line
// counts its year down while it runs on, and wins when it reaches nothing, whatever the car does;
// the marker stands on lastPos. The classic set's chase has no finish: the car decides the run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/game_content.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "track/phone_runners.h"
#include "track/shooting_targets.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

struct ChaseWorld {
    std::shared_ptr<engine::DebugLog> log = std::make_shared<engine::DebugLog>();
    std::unique_ptr<engine::World> world;

    explicit ChaseWorld(const std::string& set) {
        log->toNowhere();
        engine::Services services;
        services.log = log;
        world = std::make_unique<engine::World>(services);
        auto c = std::make_shared<content::GameContent>();
        c->library = content::builtInContent()->library;
        c->set = set;
        content::registerScenes(*world, std::make_shared<const content::GameConfig>(), c);
        EXPECT_TRUE(world->loadScene("PhoneChase"));
        run(3);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world->frame(kStep);
    }
    Player& runner() { return *world->findByName("Player")->getComponent<Player>(); }
    Car& car() { return *world->findByName("Car")->getComponent<Car>(); }
    bool won() { return world->findByName("winpanel")->activeSelf(); }
};

TEST(ChaseFinish, TheYearCountsDownPastTheFinishLineAndThenTheRunIsWon) {
    ChaseWorld s("default");
    engine::SceneObject* finish = s.world->findByName("finish");
    engine::SceneObject* last = s.world->findByName("lastPos");
    ASSERT_NE(finish, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(finish->tag(), "finish");
    // Before the car's escape line, behind it lastPos, then the end gate.
    const float escape = s.car().pos.get()->position().z;
    EXPECT_LT(finish->position().z, last->position().z);
    EXPECT_LT(last->position().z, s.world->findByName("endgate")->position().z);
    EXPECT_LT(s.world->findByName("endgate")->position().z, escape);
    EXPECT_EQ(s.runner().lastPos.get(), last);
    // The marker was moved onto lastPos when the scene started.
    const engine::Vec3 marker = s.world->findByName("finish_marker")->position();
    EXPECT_FLOAT_EQ(marker.z, last->position().z);
    EXPECT_FLOAT_EQ(marker.x, last->position().x);

    // Just before the line, with a year small enough to count down before the car gets away;
    // the pistol is off and the car out of reach of any shot.
    s.world->findByName("Pistol")->getComponent<Pistol>()->active = false;
    Player& p = s.runner();
    p.gamerun = true;
    p.counter = 250;
    s.world->findByName("Player")->setPosition({0, 0, finish->position().z - 3});
    s.car().object().setPosition({0, 0, escape - 200});
    for (int i = 0; i < 60 && !p.is_final; ++i) s.run(1);
    ASSERT_TRUE(p.is_final) << "the runner never crossed the finish line";
    EXPECT_EQ(s.world->findByName("finish"), nullptr) << "the line is used up";
    const float from = p.final_counter;
    EXPECT_LE(from, 250.0f);
    s.run(30);
    EXPECT_TRUE(p.gamerun);
    EXPECT_LT(p.final_counter, from);
    EXPECT_FALSE(s.won());
    // 250 at 100 a second: done within three seconds; the win panel follows its own pause.
    s.run(180);
    EXPECT_FALSE(p.gamerun);
    EXPECT_FALSE(p.is_final);
    s.run(300);
    EXPECT_TRUE(s.won());
    EXPECT_TRUE(s.car().active) << "the car still drives: the count-down won the run";
}

TEST(ChaseFinish, TheClassicChaseHasNoFinish) {
    ChaseWorld s("classic");
    for (const char* name : {"finish", "lastPos", "endgate", "finish_marker"})
        EXPECT_EQ(s.world->findByName(name), nullptr) << name;
    EXPECT_EQ(s.runner().lastPos.get(), nullptr);
}

}  // namespace
