// Setting up one run of the game: config, save store, services, the world and its scenes, and the
// driver that plays it. Both front ends (headless and window) start from a GameSetup.
//
// The save store:
//   --data-dir DIR           the store file in DIR (created when missing)
//   --script FILE            an empty store in memory, unless --data-dir is given
//   --fresh                  an empty store in memory, unless --data-dir is given; with --data-dir
//                            the store there must be empty or absent: saved progress is never
//                            deleted, so a non-empty one is refused (exit 2) rather than wiped
//   otherwise                the player's store in SqliteSettingsStore::defaultDirectory()
// A store in a folder is locked for the run: a second process on the same folder is refused
// (exit 2) before it opens anything there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/app_options.h"
#include "app/frame_driver.h"
#include "content/game_content.h"
#include "platform/engine.h"
#include "platform/folder_lock.h"

struct GameSetup {
    // Held for the whole run (and released last): no other process works on the same save.
    std::unique_ptr<engine::FolderLock> dataLock;
    AppOptions options;
    std::shared_ptr<const content::GameConfig> config;
    std::shared_ptr<const content::GameContent> content;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<FrameDriver> driver;
    std::string storePath;  // the store file; empty when the store is in memory
    std::uint64_t seed = 0;
    bool started = false;
    // Told before each line of a script runs: with the line as written when it is a call from
    // outside that the world's state does not show (ScenarioCommand::recordAsWritten), else with
    // nothing. The play recorder writes there what changed up to that line, then the line.
    std::function<void(const std::string& asWritten)> beforeScriptLine;

    // Lets the driver prepare, then creates the start scene (--scene, else build index 0).
    // False, with `error` set, when the start scene does not exist.
    bool start(std::string& error);
};

struct SetupResult {
    std::unique_ptr<GameSetup> game;  // empty on failure
    std::string error;                // one line, for stderr
    int exitCode = 0;                 // 2 for a bad file or argument
};

// Reads the content folder the options name (or the shipped one) into `content`: empty, or the
// one line to print before exiting 2.
std::string loadGameContent(const AppOptions& options,
                            std::shared_ptr<const content::GameContent>& content);
// --check-content: reads the folder and builds everything in it once; prints one line and gives
// 0, or prints the first fault and gives 2.
int checkContent(const AppOptions& options);

// Builds everything except the start scene. Notices (config defaults used, a damaged store moved
// aside) go to stderr as one line each.
SetupResult createGame(const AppOptions& options);

// The driver the options ask for: the scenario runner (its script was read by createGame), the
// autoplay bot, or a person.
SetupResult attachDriver(std::unique_ptr<GameSetup> game);
