// The seam to the window front end. Defined in app/window_*.cpp, which are built only when the
// window back end is (SHOE_RUNNER_HAS_WINDOW). Without it main runs headless.
#pragma once

#include <string>

#include "app/app_options.h"
#include "app/game_setup.h"

// True when a window can be opened here (a display is present and the back end starts).
bool windowUsable();

// The first option given that only a window can carry out ("--screenshot"); empty when none.
std::string windowOnlyOption();

// Runs the game in a window until it is closed or the driver ends the run; the exit status.
// `game` is set up but not started: call game.start(), then stepFrame() per frame (headless.h).
int runWindow(GameSetup& game);
