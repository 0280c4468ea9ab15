// The game's sounds: short clips synthesised at start-up, so the repository carries no audio
// files and every build sounds the same.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"
#include "screens/sound_manager.h"

namespace content {

// The names the game plays, in the order of SoundManager::sounds.
const std::vector<std::string>& soundNames();

// The clip of a named sound; nullptr for a name the game does not know.
std::shared_ptr<const engine::AudioClip> makeSoundClip(const std::string& name);

// One entry per name of soundNames(), with its clip, the given volume and pitch 1.
std::vector<Sounds> soundEntries(float volume);

}  // namespace content
