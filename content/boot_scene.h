// The first scene of every launch (build index 0).
#pragma once

#include <memory>

#include "content/game_content.h"

namespace content {

engine::SceneInfo bootScene(std::shared_ptr<const GameConfig> config);

}  // namespace content
