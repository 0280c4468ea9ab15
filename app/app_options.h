// What the command line asks of one run of shoe-runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct AppOptions {
    bool headless = false;
    std::optional<std::string> dataDir;  // where the save store lives; default: the player's folder
    bool fresh = false;                  // start from an empty store (never by deleting one)
    std::optional<std::uint64_t>
        seed;                // fixed random seed; without it the seed comes from the clock
    bool log = false;        // the game's debug lines to standard output
    std::string configPath;  // --config FILE; empty: the shipped file
    bool autoplay = false;
    int levels = 15;
    std::string scriptPath;  // --script FILE
    std::string scene;       // --scene NAME: start there instead of the boot scene
    bool hasWindowQuery = false;
    // The content files: the folder (--content-dir; empty: the shipped one), the set the level
    // builder draws from (--content; empty: see contentSetOf), one module alone (--module), and
    // --check-content [DIR].
    std::string contentDir;
    std::string contentSet;
    std::string module;
    bool checkContent = false;

    std::string executablePath;  // of the running program, for locating the shipped config
};

// The content set a run plays: --content, else "classic" for a script (its seeds and the places
// it expects were written against a fixed track, and the default set grows), else "default".
inline std::string contentSetOf(const AppOptions& o) {
    if (!o.contentSet.empty()) return o.contentSet;
    return o.scriptPath.empty() ? "default" : "classic";
}
