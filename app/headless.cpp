/*
 * Plays a run without a window, stepping frames until the driver ends it.
 */
#include "app/headless.h"

#include <cstdio>

#include "platform/services.h"

bool stepFrame(GameSetup& game, double delta) {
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
