// What a player reads on the phone variants' track: the labels of one pair of doors at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/game_content.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// The opacity of the label on door `door` of row `row`, as a front end would draw it.
float doorLabelAlpha(engine::World& world, int row, const char* door) {
    engine::SceneObject* gates = world.findByName("gates[" + std::to_string(row) + "]");
    engine::SceneObject* d = gates ? gates->findChild(door) : nullptr;
    engine::SceneObject* text = d ? d->findChild("text") : nullptr;
    const auto* t = text ? text->getComponent<engine::Text3D>() : nullptr;
    EXPECT_NE(t, nullptr) << "row " << row << " door " << door;
    return t ? t->color.a : -1;
}

TEST(PhoneScenes, OnlyTheRunnersNextPairOfDoorsIsLabelledAtTheStart) {
    struct Case {
        const char* scene;
        const char* door;
    };
    for (const Case& c : {Case{"PhoneEvolution", "up"}, Case{"PhoneChase", "collider1"}}) {
        SCOPED_TRACE(c.scene);
        auto log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        engine::Services services;
        services.log = log;
        engine::World world(services);
        content::registerScenes(world, std::make_shared<const content::GameConfig>());
        ASSERT_TRUE(world.loadScene(c.scene));
        for (int i = 0; i < 3; ++i) world.frame(kStep);
        EXPECT_FLOAT_EQ(doorLabelAlpha(world, 0, c.door), 1.0f);
        for (int row : {1, 2, 5}) EXPECT_FLOAT_EQ(doorLabelAlpha(world, row, c.door), 0.0f) << row;
    }
}

}  // namespace
