// The player is told, on every scene, while progress cannot be saved, and the notice goes away
// once saving works again.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "content/game_content.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace {

// Loads each scene that content::gameScenes lists into a fresh world with its own store, and
// follows the strip under "save_notice" through three frames: hidden with no problem, shown with
// the problem's text, hidden again once it is cleared. The store is changed between frames, and
// one frame runs before each check so that the scene can take the change in.
constexpr double kStep = 1.0 / 60.0;

// A store whose save problem the test sets, as a failing disk would.
class TroubledStore : public engine::MemorySettingsStore {
public:
    // The copy is made under the lock, so a reader on another thread gets the old or the new text
    // whole.
    std::string saveProblem() const override {
        std::lock_guard lock(mutex_);
        return problem_;
    }
    void setProblem(std::string p) {
        std::lock_guard lock(mutex_);
        problem_ = std::move(p);
    }

private:
    mutable std::mutex mutex_;
    std::string problem_;
};

TEST(SaveNotice, ShowsOnEverySceneWhileTheStoreCannotSave) {
    const auto config = std::make_shared<const content::GameConfig>();
    for (const engine::SceneInfo& info : content::gameScenes(config)) {
        const std::string& scene = info.name;
        SCOPED_TRACE(scene);
        auto store = std::make_shared<TroubledStore>();
        auto log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        engine::Services services;
        services.store = store;
        services.log = log;
        engine::World world(services);
        content::registerScenes(world, config);
        ASSERT_TRUE(world.loadScene(scene));
        world.frame(kStep);
        engine::SceneObject* notice = world.findByName("save_notice");
        ASSERT_NE(notice, nullptr);
        engine::SceneObject* strip = notice->findChild("strip");
        ASSERT_NE(strip, nullptr);
        EXPECT_FALSE(strip->activeSelf());
        // On the menus the strip goes below the top banner, which is drawn over the scene.
        const bool menu = scene == "Boot" || scene == "AdsDemo";
        ASSERT_TRUE(strip->uiRect);
        EXPECT_FLOAT_EQ(strip->uiRect->y, menu ? 0.09f : 0.0f);
        EXPECT_GT(strip->findChild("text")->uiRect->y, strip->uiRect->y) << "not in its strip";

        store->setProblem("database or disk is full");
        world.frame(kStep);
        EXPECT_TRUE(strip->activeInHierarchy());
        const engine::UiText* text = strip->findChild("text")->getComponent<engine::UiText>();
        EXPECT_EQ(text->text, "progress cannot be saved: database or disk is full");

        store->setProblem("");
        world.frame(kStep);
        EXPECT_FALSE(strip->activeSelf());
    }
}

}  // namespace
