/*
 * Ties a chosen content set, and optionally a single module of it, to the scenes the game
 * registers. A selection can be tested with check(), which returns a message, while trackSet()
 * throws on an unknown set. gameScenes() hands the same config and content to each scene factory;
 * registerScenes() puts the results into a world, and checkGameScenes() builds them in throwaway
 * worlds for each set of the library.
 */
#include "content/game_content.h"

#include "content/ads_demo_scene.h"
#include "content/boot_scene.h"
#include "content/economy_content.h"
#include "content/gameplay_scene.h"
#include "content/models.h"
#include "content/phone_content.h"

namespace content {

const ContentSet& GameContent::trackSet() const {
    const ContentSet* s = library->set(set);
    if (!s) throw ContentError("no content set named '" + set + "'");
    return *s;
}

// A chosen module replaces the set's pool with a list of one and is not looked up here, so a
// misspelt name passes through; check() is what catches it.
std::vector<std::string> GameContent::pool() const {
    if (!module.empty()) return {module};
    return trackSet().pool;
}

// Returns an empty string when the selection is good. The set is tested first because the module
// is looked up inside it.
std::string GameContent::check() const {
    const ContentSet* s = library->set(set);
    if (!s) {
        std::string names;
        for (const std::string& n : library->setNames()) names += (names.empty() ? "" : ", ") + n;
        return "no content set named '" + set + "' in " + library->folder().string() +
               " (the sets are " + names + ")";
    }
    if (!module.empty() && !s->modules.count(module)) {
        std::string names;
        for (const auto& [n, m] : s->modules) names += (names.empty() ? "" : ", ") + n;
        return "no module named '" + module + "' in the set '" + set + "' (its modules are " +
               names + ")";
    }
    return {};
}

std::shared_ptr<const GameContent> builtInContent() {
    // Loaded on the first call and shared by later ones. If the load throws, the static stays
    // uninitialised and the next call tries again.
    static const std::shared_ptr<const GameContent> content = [] {
        auto c = std::make_shared<GameContent>();
        c->library = ContentLibrary::load(SHOE_RUNNER_SOURCE_CONTENT);
        c->set = "classic";
        return std::shared_ptr<const GameContent>(std::move(c));
    }();
    return content;
}

std::vector<engine::SceneInfo> gameScenes(std::shared_ptr<const GameConfig> config,
                                          std::shared_ptr<const GameContent> content) {
    if (!config) config = std::make_shared<const GameConfig>();
    std::vector<engine::SceneInfo> scenes;
    scenes.push_back(bootScene(config, content));
    scenes.push_back(gamePlayScene(config, content));
    scenes.push_back(adsDemoScene(config, content));
    scenes.push_back(phoneEvolutionScene(config, content));
    scenes.push_back(phoneChaseScene(config, content));
    return scenes;
}

void checkGameScenes(std::shared_ptr<const GameConfig> config,
                     std::shared_ptr<const GameContent> content) {
    if (!config) config = std::make_shared<const GameConfig>();
    for (const std::string& set : content->library->setNames()) {
        // A copy per set, since the caller's content is const and the scenes share ownership of
        // what they are given.
        auto c = std::make_shared<GameContent>(*content);
        c->set = set;
        // A module chosen for one set need not exist in another; with it empty, pool() gives the
        // set's own list.
        c->module.clear();
        for (engine::SceneInfo& scene : gameScenes(config, c)) {
            // What the game builds beyond a plain scene file: a file's generated parts, or a scene
            // its C++ makes of prefabs (whose references may name the objects of other prefabs).
            const std::string file = c->trackSet().sceneFile(scene.name);
            if (content->library->hasScene(file) && !content->library->sceneGenerates(file))
                continue;
            auto log = std::make_shared<engine::DebugLog>();
            log->toNowhere();
            engine::Services services;
            services.log = log;
            engine::World world(services);
            // Nothing is caught or returned, so an exception from a build ends the whole check at
            // that scene.
            scene.build(world);
        }
    }
}

void registerScenes(engine::World& world, std::shared_ptr<const GameConfig> config,
                    std::shared_ptr<const GameContent> content) {
    // What the front ends draw the scenes' named models with; headless runs never ask.
    std::shared_ptr<engine::ModelLibrary> models = gameModels();
    world.services().provide<engine::ModelLibrary>(std::move(models));
    // Must come before the loop below, which moves config away. A null config gives the default
    // colours, matching the default config gameScenes() then makes.
    world.services().provide<SkinColours>(std::make_shared<SkinColours>(
        SkinColours{config ? config->economy.skin_colours : EconomyConfig{}.skin_colours}));
    for (engine::SceneInfo& scene : gameScenes(std::move(config), std::move(content)))
        world.registerScene(std::move(scene));
}

}  // namespace content
