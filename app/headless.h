// The frame loop, as every front end runs it.
//
// A front end calls game.start() once, then stepFrame() for every frame until it returns false,
// and exits with game.driver->exitCode(). The window front end (window_runner.h) does the same
// with its own clock, events and drawing between the frames.
#pragma once

#include "app/game_setup.h"

// One frame: the driver's input, the world's frame of `delta` seconds, the driver's checks.
// False once the driver has ended the run; no frame is run then.
bool stepFrame(GameSetup& game, double delta);

// Runs without a window on the fixed 1/60 s frame clock until the driver ends the run.
int runHeadless(GameSetup& game);
