#include "content/game_content.h"

#include "content/ads_demo_scene.h"
#include "content/boot_scene.h"
#include "content/gameplay_scene.h"
#include "content/phone_content.h"

namespace content {

void registerScenes(engine::World& world, std::shared_ptr<const GameConfig> config) {
    if (!config) config = std::make_shared<const GameConfig>();
    world.registerScene(bootScene(config));
    world.registerScene(gamePlayScene(config));
    world.registerScene(adsDemoScene(config));
    world.registerScene(phoneEvolutionScene(config));
    world.registerScene(phoneChaseScene(config));
}

}  // namespace content
