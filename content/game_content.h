// The scene data of the game: the config file with its tunables, the content files (the track's
// modules and prefabs), and the scenes built from them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/game_config.h"
#include "platform/engine.h"

namespace content {

// The content a run plays: the library read from the content folder, the set whose modules the
// shoe runner's level builder draws from, and optionally one module alone (--module).
struct GameContent {
    std::shared_ptr<const ContentLibrary> library;
    std::string set = "default";
    std::string module;  // non-empty: the pool is this module only

    // The set (which must exist: see check()).
    const ContentSet& trackSet() const;
    // The modules the level builder draws from, in its order.
    std::vector<std::string> pool() const;
    // Empty when the set and the module exist; else one line naming what there is.
    std::string check() const;
};

// The source tree's content folder with the "classic" set: what "GamePlay" is built with when the
// caller gave no content (the unit tests), read when first asked. Throws ContentError when it
// does not read.
std::shared_ptr<const GameContent> builtInContent();

// Every scene of the game: the boot scene (build index 0), "GamePlay" (1), "AdsDemo" (2) and the
// phone-evolution variants "PhoneEvolution" (3) and "PhoneChase" (4).
std::vector<engine::SceneInfo> gameScenes(std::shared_ptr<const GameConfig> config,
                                          std::shared_ptr<const GameContent> content = nullptr);
// Builds every game scene whose file has generated parts, and every one its C++ makes of prefabs
// ("GamePlay"), for every set of the content's library,
// each into a scratch world with a silent log and a store of its own: what the library's
// checkBuilds leaves to the game. Throws ContentError at the first fault.
void checkGameScenes(std::shared_ptr<const GameConfig> config,
                     std::shared_ptr<const GameContent> content);
// Registers gameScenes(config, content) with the world.
void registerScenes(engine::World& world, std::shared_ptr<const GameConfig> config,
                    std::shared_ptr<const GameContent> content = nullptr);

}  // namespace content
