// Scene data of the coin economy: the shop's prices and the sounds' levels from the config file,
// the skin colours, and the upgrade and skip buttons of the game-play screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "content/game_content.h"
#include "platform/engine.h"
#include "screens/sound_manager.h"

class CanvasManager;

namespace content {

// The sound player's entries for the config.
std::vector<Sounds> soundEntries(const EconomyConfig& config);

// The look of skin i (0 ... 5): the colour of the runner's body.
engine::Color skinColor(std::int32_t skin);

// The value and resell buttons on the start panel, with their labels, price labels and
// backgrounds, bound to `screen`.
void addUpgradeButtons(engine::SceneObject& startPanel, CanvasManager& screen);
// The skip offer on the lose panel.
void addSkipButton(engine::SceneObject& losePanel, CanvasManager& screen);
// Dress the runner's figure in the selected skin (a look only).
void wearSelectedSkin(engine::SceneObject& figure);

}  // namespace content
