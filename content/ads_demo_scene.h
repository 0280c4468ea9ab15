// The ads demo scene, "AdsDemo" (build index 2): a button for every ad action of the facade.
#pragma once

#include <memory>

#include "content/game_content.h"

namespace content {

engine::SceneInfo adsDemoScene(std::shared_ptr<const GameConfig> config,
                               std::shared_ptr<const GameContent> content);

}  // namespace content
