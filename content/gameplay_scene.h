// The game-play scene, "GamePlay" (build index 1).
#pragma once

#include <memory>

#include "content/game_content.h"

namespace content {

engine::SceneInfo gamePlayScene(std::shared_ptr<const GameConfig> config,
                                std::shared_ptr<const GameContent> content);

}  // namespace content
