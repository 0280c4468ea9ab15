// The scene data of the game: the config file with its tunables, and the scenes built from it.
#pragma once

#include <memory>
#include <vector>

#include "content/game_config.h"
#include "platform/engine.h"

namespace content {

// Every scene of the game: the boot scene (build index 0), "GamePlay" (1), "AdsDemo" (2) and the
// phone-evolution variants "PhoneEvolution" (3) and "PhoneChase" (4).
std::vector<engine::SceneInfo> gameScenes(std::shared_ptr<const GameConfig> config);
// Registers gameScenes(config) with the world.
void registerScenes(engine::World& world, std::shared_ptr<const GameConfig> config);

}  // namespace content
