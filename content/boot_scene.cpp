#include "content/boot_scene.h"

#include "run/game_manager.h"

namespace content {

namespace {

// Goes straight on to the game-play scene; the first GameManager stays behind for the process.
class BootLoader : public engine::Component {
public:
    void start() override { world().loadScene("GamePlay"); }
};

}  // namespace

engine::SceneInfo bootScene(std::shared_ptr<const GameConfig> /*config*/) {
    engine::SceneInfo scene;
    scene.name = "Boot";
    scene.buildIndex = 0;
    scene.build = [](engine::World& world) {
        world.createObject("GameManager")->addComponent<GameManager>();
        world.createObject("BootLoader")->addComponent<BootLoader>();
    };
    return scene;
}

}  // namespace content
