// Hot reload of the content files for a person playing in the window: a designer saves a module,
// a prefab or a scene and the current scene is built again from the new files, with no restart.
//
// The reload reads the whole folder again and builds everything in it once (as --check-content
// does) before anything of the running game changes: a bad file leaves the game on the last good
// content, and its one-line "FILE:LINE: ..." message is kept for the screen to show until a later
// reload succeeds. A good reload re-registers the scenes with the new content and loads the
// active scene again, so the store, the coins, the level and the screen's state are what the
// scene's own start makes of them (a run in progress restarts its level).
//
// The model files (NAME.glb in the model library's folders) are watched too, once a front end has
// read them: a changed one makes the library read every file again and the front end make its
// meshes anew, with no scene load. A file that does not read leaves every model as it was and
// its message is kept as a bad content file's is.
//
// Only a person's window run reloads (hotReloadWanted): headless runs, scripts, recordings and the
// bot always play the content they started with.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "platform/model.h"

// Tells whether any file of a kind (content files, *.toml; or model files, *.glb) under a folder
// was written, added, renamed or removed since the last look. On Linux it holds inotify watches on
// the folder and every folder under it, and a look is one non-blocking read: nothing is scanned
// while nothing changes. Elsewhere (the browser build) it watches nothing and never reports a
// change.
class ContentWatch {
public:
    explicit ContentWatch(const std::filesystem::path& folder, std::string suffix = ".toml");
    ~ContentWatch();
    ContentWatch(const ContentWatch&) = delete;
    ContentWatch& operator=(const ContentWatch&) = delete;

    // False when the folder cannot be watched here (the reason in problem()).
    bool watching() const { return fd_ >= 0; }
    const std::string& problem() const { return problem_; }
    // True once for every batch of changes since the last call.
    bool changed();

private:
    void watchTree();
    std::filesystem::path folder_;
    std::string suffix_;
    int fd_ = -1;
    std::string problem_;
};

class ContentReloader {
public:
    // Watches the folder `game`'s content was read from and, with `readModels` (how the front end
    // reads the model files), the folders of the world's model library. `game` must outlive the
    // reloader.
    explicit ContentReloader(GameSetup& game, engine::ModelLibrary::Loader readModels = {});

    enum class Outcome { None, Reloaded, Failed };
    // Between frames: reloads what changed since the last call, the content, the models or both.
    Outcome poll();
    // Between frames: reads the folder again and reloads the active scene, and reads the models
    // again (F5).
    Outcome reload();
    Outcome reloadContent();
    // None while no front end has read the models (it reads them as they are when it first draws).
    Outcome reloadModels();

    // Between frames of the window: reload() when `asked` (F5), else poll(); the outcome is told
    // on stderr as well (a failure as "error: FILE:LINE: ...").
    Outcome step(bool asked);

    // The message of the last failed reload of the content, else of the models; one line, empty
    // once both have read well again.
    const std::string& error() const { return error_.empty() ? modelError_ : error_; }
    const ContentWatch& watch() const { return watch_; }
    // One watch per model folder there is; none without a way to read the models.
    const std::vector<std::unique_ptr<ContentWatch>>& modelWatches() const { return modelWatches_; }

private:
    GameSetup& game_;
    ContentWatch watch_;
    engine::ModelLibrary::Loader readModels_;
    std::vector<std::unique_ptr<ContentWatch>> modelWatches_;
    std::string error_, modelError_;
};

// A person plays in the window: neither a script, nor the bot, nor a recording (whose replay must
// play the content it was made with).
bool hotReloadWanted(const GameSetup& game);
