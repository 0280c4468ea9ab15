// Scene data of the coin economy: the shop's prices and the sounds' levels from the config file,
// the skin colours, and the skip button of the phone scenes' lose panels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "content/game_content.h"
#include "platform/engine.h"
#include "screens/sound_manager.h"

namespace content {

// The sound player's entries for the config.
std::vector<Sounds> soundEntries(const EconomyConfig& config);

// The skins' colours a world's figures wear (the config's shop.skin_colours), given to the world
// as a service when its scenes are registered.
struct SkinColours {
    std::vector<engine::Color> colours;
};

// The look of skin i (0 ... 5) in `world`: the colour of the runner's body. Without the service
// the built-in colours; a number out of range wears skin 0's.
engine::Color skinColor(engine::World& world, std::int32_t skin);

// Dress the runner's figure in the selected skin (a look only).
void wearSelectedSkin(engine::SceneObject& figure);

// Dresses its object in the selected skin as the object comes into the scene (the menu's runner).
class WearSkin : public engine::Component {
public:
    void onCreated() override;
};

}  // namespace content
