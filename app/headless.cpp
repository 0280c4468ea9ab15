#include "app/headless.h"

#include <cstdio>

#include "app/output_files.h"
#include "platform/services.h"

namespace {
bool stdoutFailed = false;
}  // namespace

bool stepFrame(GameSetup& game, double delta) {
    // A stop asked for by a signal ends the run between frames, where its outputs are whole.
    if (outputs::stopSignal() != 0) return false;
    // With SIGPIPE ignored a reader that went away shows here: stop rather than play on unseen.
    if (std::ferror(stdout)) {
        if (!stdoutFailed) {
            stdoutFailed = true;
            outputs::failed(
                "shoe-runner: standard output cannot be written (its reader may have gone); "
                "stopping");
        }
        return false;
    }
    if (!game.driver->beforeFrame(game)) return false;
    game.world->frame(delta);
    game.driver->afterFrame(game);
    return true;
}

int runHeadless(GameSetup& game) {
    std::string error;
    if (!game.start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    engine::HeadlessClock clock;
    // The delta is taken before beforeFrame is asked, so the refused last step draws one too.
    while (stepFrame(game, clock.nextFrameDelta())) {
    }
    std::fflush(stdout);
    return game.driver->exitCode();
}
