// The scene data of the game: the config file with its tunables, and the scenes built from it.
#pragma once

#include <memory>

#include "content/game_config.h"
#include "platform/engine.h"

namespace content {

// Register the boot scene (build index 0), "GamePlay" (1), "AdsDemo" (2) and the phone-evolution
// variants "PhoneEvolution" (3) and "PhoneChase" (4).
void registerScenes(engine::World& world, std::shared_ptr<const GameConfig> config);

}  // namespace content
