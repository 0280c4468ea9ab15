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

struct SoundLevel {
    float volume = 0.8f;
    float pitch = 1.0f;
};

struct EconomyConfig {
    // Prices of skins 1 to 5.
    std::vector<std::int32_t> skin_prices = {150, 300, 500, 800, 1200};
    float sound_volume = 0.8f;
    // Per-sound levels, in the order of soundNames(); unset ones use sound_volume and pitch 1.
    std::vector<SoundLevel> sounds;
};

// The [shop] and [sounds] sections. Throws ConfigError naming file, line and key.
EconomyConfig readEconomyConfig(const ConfigReader& reader);
// The same for a loaded config; it was checked when the file was read, so this does not throw.
EconomyConfig economyConfig(const GameConfig& config);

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
