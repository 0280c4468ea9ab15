// The menu built from its file: every button does something, each slot's buttons act on their
// own skin, and the skins' colours are the config's, in the shop and on the menu's runner.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/game_content.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

class BootScene : public ::testing::Test {
protected:
    void start(std::shared_ptr<const content::GameConfig> config) {
        store = std::make_shared<engine::MemorySettingsStore>();
        auto log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        engine::Services services;
        services.store = store;
        services.log = log;
        world = std::make_unique<engine::World>(services);
        content::registerScenes(*world, std::move(config));
        ASSERT_TRUE(world->loadScene("Boot"));
        world->frame(kStep);
    }
    void click(const std::string& name) {
        engine::SceneObject* o = world->findByName(name);
        const engine::Button* b = o ? o->getComponent<engine::Button>() : nullptr;
        if (!b || !b->onClick) return ADD_FAILURE() << "no button with an action named " << name;
        b->onClick();
    }

    std::shared_ptr<engine::MemorySettingsStore> store;
    std::unique_ptr<engine::World> world;
};

TEST_F(BootScene, EveryButtonHasItsAction) {
    start(std::make_shared<const content::GameConfig>());
    int buttons = 0;
    world->forEachObject([&](engine::SceneObject& o) {
        if (const engine::Button* b = o.getComponent<engine::Button>()) {
            ++buttons;
            EXPECT_TRUE(b->onClick) << o.name();
        }
    });
    // PLAY, the two phone runners, SKINS, ADS DEMO; six SELECT, five BUY and BACK in the shop.
    EXPECT_EQ(buttons, 5 + 6 + 5 + 1);
    EXPECT_EQ(world->findByName("buy0")->getComponent<engine::Button>(), nullptr)
        << "skin 0 is never sold";
}

TEST_F(BootScene, EachSlotsButtonsActOnTheirOwnSkin) {
    start(std::make_shared<const content::GameConfig>());
    store->setInt("coin", 100000);
    click("shop");
    world->frame(kStep);
    for (int i = 5; i >= 0; --i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        if (i > 0) {
            click("buy" + n);
            EXPECT_EQ(store->getInt("skin" + n, 0), 1);
        }
        click("select" + n);
        EXPECT_EQ(store->getInt("activSkin", -1), i);
        EXPECT_TRUE(world->findByName("activebackground[" + n + "]")->activeSelf());
    }
}

TEST_F(BootScene, TheSkinsWearTheConfigsColours) {
    const content::ConfigLoad load = content::parseConfig(R"(
[shop]
skin_colours = [[0.1, 0, 0], [0.2, 0, 0], [0.3, 0, 0], [0.4, 0, 0], [0.5, 0, 0], [0.6, 0, 0.5]]
)",
                                                          "t.toml");
    ASSERT_TRUE(load.config) << load.error;
    start(std::make_shared<const content::GameConfig>(*load.config));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const engine::SceneObject* picture =
            world->findByName("players[" + std::to_string(i) + "]")->findChild("skin");
        ASSERT_TRUE(picture && picture->visual);
        EXPECT_EQ(picture->visual->color, load.config->economy.skin_colours[i]);
    }
    // The menu's runner wears the skin in use, read again when the menu is built anew.
    EXPECT_EQ(world->findByName("runner")->visual->color, load.config->economy.skin_colours[0]);
    store->setInt("activSkin", 5);
    ASSERT_TRUE(world->loadScene("Boot"));
    world->frame(kStep);
    EXPECT_EQ(world->findByName("runner")->visual->color, load.config->economy.skin_colours[5]);
}

}  // namespace
