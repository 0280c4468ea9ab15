// shoe-runner: the game's front door. Parses the command line, sets the game up and hands it to
// the window front end or to the headless frame loop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/headless.h"
#include "app/output_files.h"
#include "app/window_runner.h"

namespace {
std::string executablePath(const char* argv0) {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return p.string();
    return std::filesystem::absolute(argv0, ec).string();
}

#ifdef SHOE_RUNNER_HAS_WINDOW
constexpr bool kWindowBuilt = true;
#else
constexpr bool kWindowBuilt = false;
#endif
}  // namespace

#ifndef SHOE_RUNNER_HAS_WINDOW
bool windowUsable() { return false; }
std::string windowOnlyOption() { return {}; }
int runWindow(GameSetup& game) { return runHeadless(game); }
#endif

int main(int argc, char** argv) {
    outputs::installSignalHandlers();
    CommandLineResult cli = parseCommandLine(argc, argv);
    if (cli.exitNow) return cli.exitCode;
    AppOptions options = cli.options;
    options.executablePath = executablePath(argc > 0 ? argv[0] : "shoe-runner");

    if (options.hasWindowQuery) return kWindowBuilt && windowUsable() ? 0 : 1;
    if (options.checkContent) return checkContent(options);

    bool useWindow = false;
    if (!options.headless) {
        if (kWindowBuilt && windowUsable()) {
            useWindow = true;
        } else if (const std::string option = windowOnlyOption(); !option.empty()) {
            // A screenshot that cannot be taken is a failure, not a headless run that exits 0.
            std::fprintf(stderr,
                         "shoe-runner: %s needs a window, and there is no display to "
                         "open one on\n",
                         option.c_str());
            return 2;
        } else {
            options.headless = true;
            std::fprintf(stderr, "shoe-runner: %s; running headless\n",
                         kWindowBuilt ? "no display to open a window on"
                                      : "this build has no window front end");
        }
    }
    const bool botInstead = options.headless && options.scriptPath.empty() && !options.autoplay;
    // Without a window nobody can play: let the bot play instead of idling forever.
    if (botInstead) options.autoplay = true;

    SetupResult setup = createGame(options);
    if (!setup.game) {
        std::fprintf(stderr, "%s\n", setup.error.c_str());
        return setup.exitCode;
    }
    if (botInstead) {
        std::fprintf(stderr,
                     "shoe-runner: headless without --script: the autoplay bot plays "
                     "(%d levels)\n",
                     options.levels);
    }
    setup = attachDriver(std::move(setup.game));
    if (!setup.game) {
        std::fprintf(stderr, "%s\n", setup.error.c_str());
        return setup.exitCode;
    }
    GameSetup& game = *setup.game;
    const int status = useWindow ? runWindow(game) : runHeadless(game);
    game.driver->endRun(game);
    return outputs::finish(status);
}
