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
// Only a person's window run reloads (hotReloadWanted): headless runs, scripts, recordings and the
// bot always play the content they started with.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/game_setup.h"

// Tells whether any content file (*.toml) under a folder was written, added, renamed or removed
// since the last look. On Linux it holds inotify watches on the folder and every folder under
// it, and a look is one non-blocking read: nothing is scanned while nothing changes. Elsewhere
// (the browser build) it watches nothing and never reports a change.
class ContentWatch {
public:
    explicit ContentWatch(const std::filesystem::path& folder);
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
    int fd_ = -1;
    std::string problem_;
};

class ContentReloader {
public:
    // Watches the folder `game`'s content was read from. `game` must outlive the reloader.
    explicit ContentReloader(GameSetup& game);

    enum class Outcome { None, Reloaded, Failed };
    // Between frames: reloads when a content file changed since the last call.
    Outcome poll();
    // Between frames: reads the folder again and reloads the active scene (F5).
    Outcome reload();

    // Between frames of the window: reload() when `asked` (F5), else poll(); the outcome is told
    // on stderr as well (a failure as "error: FILE:LINE: ...").
    Outcome step(bool asked);

    // The last failed reload's message, one line; empty once a reload succeeds.
    const std::string& error() const { return error_; }
    const ContentWatch& watch() const { return watch_; }

private:
    GameSetup& game_;
    ContentWatch watch_;
    std::string error_;
};

// A person plays in the window: neither a script, nor the bot, nor a recording (whose replay must
// play the content it was made with).
bool hotReloadWanted(const GameSetup& game);
