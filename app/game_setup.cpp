#include "app/game_setup.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "app/autoplay.h"
#include "app/autoplay_phones.h"
#include "app/output_files.h"
#include "app/play_recorder.h"
#include "app/player_store.h"
#include "app/scenario.h"
#include "content/models.h"
#include "content/phone_models.h"
#include "platform/model.h"

namespace {

// A scene name echoed in an error is cut here: no scene's name is longer.
constexpr std::size_t kMaxSceneNameBytes = 60;

void notice(const std::string& line) {
    if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

std::uint64_t clockSeed() {
    std::random_device device;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // The shift leaves the low 32 bits zero, so the clock alone fills them, while the device's
    // number goes into the high half.
    return (static_cast<std::uint64_t>(device()) << 32) ^ static_cast<std::uint64_t>(now);
}

}  // namespace

std::string loadGameContent(const AppOptions& options,
                            std::shared_ptr<const content::GameContent>& out) {
    const std::filesystem::path folder = content::findContentFolder(
        options.contentDir.empty() ? std::nullopt : std::optional<std::string>(options.contentDir),
        options.executablePath);
    if (folder.empty())
        return "shoe-runner: no content folder found (looked in <prefix>/share/shoe-runner/content "
               "beside the program; --content-dir DIR names one)";
    auto c = std::make_shared<content::GameContent>();
    try {
        c->library = content::ContentLibrary::load(folder);
        // The phone scenes' table is read with the rest, so that a fault in it stops the start.
        content::phoneLooks(folder);
    } catch (const content::ContentError& e) {
        return std::string("error: ") + e.what();
    }
    c->set = contentSetOf(options);
    c->module = options.module;
    if (std::string problem = c->check(); !problem.empty()) return "shoe-runner: " + problem;
    out = std::move(c);
    return {};
}

int checkContent(const AppOptions& options) {
    std::shared_ptr<const content::GameContent> c;
    if (std::string error = loadGameContent(options, c); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    try {
        c->library->checkBuilds();
        content::checkGameScenes(nullptr, c);
    } catch (const content::ContentError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    std::string sets;
    for (const std::string& name : c->library->setNames()) {
        const content::ContentSet& set = *c->library->set(name);
        sets += (sets.empty() ? "" : ", ") + name + " (" + std::to_string(set.pool.size()) +
                " modules)";
    }
    std::printf("content OK: %s: %zu files; sets %s\n", c->library->folder().string().c_str(),
                c->library->documentCount(), sets.c_str());
    return 0;
}

SetupResult createGame(const AppOptions& options) {
    SetupResult result;
    auto game = std::make_unique<GameSetup>();
    game->options = options;

    auto load = content::loadConfig(
        options.configPath.empty() ? std::nullopt : std::optional<std::string>(options.configPath),
        options.executablePath);
    if (!load.config) {
        result.error = load.error;
        result.exitCode = 2;
        return result;
    }
    notice(load.notice);
    game->config = std::make_shared<const content::GameConfig>(std::move(*load.config));

    // A start scene that does not exist is refused before anything runs or opens the store.
    if (!options.scene.empty()) {
        std::string names;
        bool known = false;
        for (const engine::SceneInfo& scene : content::gameScenes(game->config, game->content)) {
            known = known || scene.name == options.scene;
            names += (names.empty() ? "" : ", ") + scene.name;
        }
        if (!known) {
            result.error = "shoe-runner: --scene: no scene named \"" +
                           readableLine(options.scene, kMaxSceneNameBytes) + "\" (the scenes are " +
                           names + ")";
            result.exitCode = 2;
            return result;
        }
    }

    // The script is read and checked before the store is opened: a malformed one runs nothing.
    if (!options.scriptPath.empty()) {
        try {
            game->driver = loadScenario(options.scriptPath);
        } catch (const ScenarioSyntaxError& e) {
            result.error = std::string("error: ") + e.what();
            result.exitCode = 2;
            return result;
        }
    }

    // Outputs are checked before the store is opened: none may take the save or a file the run
    // reads, and none is opened before all of them have passed.
    // The content files are read and checked once, before anything opens the store. A
    // recording plays the content it was made with, unless --content says otherwise.
    AppOptions contentOptions = options;
    if (auto* script = dynamic_cast<const ScenarioDriver*>(game->driver.get())) {
        if (contentOptions.contentSet.empty())
            contentOptions.contentSet = script->recordedWith("--content");
        if (contentOptions.module.empty()) contentOptions.module = script->recordedWith("--module");
    }
    if (std::string error = loadGameContent(contentOptions, game->content); !error.empty()) {
        result.error = std::move(error);
        result.exitCode = 2;
        return result;
    }

    std::vector<outputs::Guarded> guarded;
    for (const std::string& file : storeFiles(options)) guarded.push_back({"the save store", file});
    if (!options.scriptPath.empty()) guarded.push_back({"the --script file", options.scriptPath});
    if (!game->config->source.empty())
        guarded.push_back(
            {options.configPath.empty() ? "the shipped config file" : "the --config file",
             game->config->source});
    if (std::string problem = outputs::checkDeclared(guarded); !problem.empty()) {
        result.error = std::move(problem);
        result.exitCode = 2;
        return result;
    }
    if (std::string problem = outputs::startDeclared(); !problem.empty()) {
        result.error = std::move(problem);
        result.exitCode = 2;
        return result;
    }

    StoreChoice store = openPlayerStore(options);
    if (!store.store) {
        result.error = store.error;
        result.exitCode = 2;
        return result;
    }
    game->storePath = store.path;
    game->dataLock = std::move(store.lock);

    engine::Services services;
    services.store = store.store;
    services.log = std::make_shared<engine::DebugLog>();
    if (options.log) {
        services.log->toStdout();
    } else {
        // Quiet by default; errors still reach stderr, where they do not mix with the output
        // of the bot or the scenario runner.
        services.log->toNowhere();
        services.log->setObserver([](const engine::DebugLog::Line& line) {
            if (line.level == engine::DebugLog::Level::Error)
                std::fprintf(stderr, "%s\n", line.text.c_str());
        });
    }
    if (!options.scriptPath.empty()) services.log->setCapture(true);
    game->seed = options.seed ? *options.seed : clockSeed();
    services.random = std::make_shared<engine::Random>(game->seed);

    game->world = std::make_unique<engine::World>(std::move(services));
    content::registerScenes(*game->world, game->config, game->content);
    // The model files beside the program; a front end reads them when it first draws.
    if (auto* models = game->world->services().find<engine::ModelLibrary>())
        models->setFolders(content::modelFolders(options.executablePath));
    result.game = std::move(game);
    return result;
}

SetupResult attachDriver(std::unique_ptr<GameSetup> game) {
    SetupResult result;
    const AppOptions& o = game->options;
    if (game->driver) {
        // A script: read and checked by createGame.
    } else if (o.autoplay && isPhoneScene(o.scene)) {
        game->driver = std::make_unique<PhoneAutoplayDriver>(o);
    } else if (o.autoplay) {
        game->driver = std::make_unique<AutoplayDriver>(o);
    } else {
        game->driver = std::make_unique<PlayerDriver>();
    }
    // Whichever driver was chosen passes through here, so it must be set before this line.
    game->driver = recordingDriver(std::move(game->driver));
    result.game = std::move(game);
    return result;
}

bool GameSetup::start(std::string& error) {
    if (started) return true;
    driver->prepare(*this);
    const bool loaded =
        options.scene.empty() ? world->loadScene(0) : world->loadScene(options.scene);
    if (!loaded) {
        error = options.scene.empty() ? "shoe-runner: no boot scene is registered"
                                      : "shoe-runner: --scene: no scene named \"" +
                                            readableLine(options.scene, kMaxSceneNameBytes) + "\"";
        return false;
    }
    started = true;
    return true;
}
