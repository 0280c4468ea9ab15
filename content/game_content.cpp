/*
 * Builds the list of scenes around one shared config, and gives a world that list plus the model
 * library its scenes draw from.
 */
#include "content/game_content.h"

#include "content/ads_demo_scene.h"
#include "content/boot_scene.h"
#include "content/gameplay_scene.h"
#include "content/models.h"
#include "content/phone_content.h"
#include "content/phone_models.h"

namespace content {

std::vector<engine::SceneInfo> gameScenes(std::shared_ptr<const GameConfig> config) {
    // A null config becomes the built-in defaults here, since the GamePlay builder dereferences
    // its config unchecked.
    if (!config) config = std::make_shared<const GameConfig>();
    std::vector<engine::SceneInfo> scenes;
    scenes.push_back(bootScene(config));
    scenes.push_back(gamePlayScene(config));
    scenes.push_back(adsDemoScene(config));
    scenes.push_back(phoneEvolutionScene(config));
    scenes.push_back(phoneChaseScene(config));
    return scenes;
}

void registerScenes(engine::World& world, std::shared_ptr<const GameConfig> config) {
    // What the front ends draw the scenes' named models with; headless runs never ask.
    std::shared_ptr<engine::ModelLibrary> models = gameModels();
    // Has to precede the move below, which gives the library away.
    addPhoneModels(*models);
    world.services().provide<engine::ModelLibrary>(std::move(models));
    // The temporary list lives until the loop ends, so each scene can be moved out of it.
    for (engine::SceneInfo& scene : gameScenes(std::move(config)))
        world.registerScene(std::move(scene));
}

}  // namespace content
