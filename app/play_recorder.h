// The play recorder: `--record FILE` writes, while the game runs, a scenario script that replays
// the run with `--headless --script FILE`.
//
// It wraps whichever driver plays (a person at the window, the autoplay bot, a script) and
// writes what the world was given, at its frame: the seed and the store's start values, the
// device, every change of the pointer, the keys, the system pause and the network, every button
// press, what the simulated ads network was told to answer, a script's calls from outside that
// the world does not show (as the script wrote them, in their place among its lines), and the
// moment the ad on screen was closed. When the run ends it appends `expect` lines for the end
// state: the scene, every store key, the coin label. Lines go out a frame at a time, whole, so a
// recording cut off by a kill is a valid script up to its last written frame; idle runs are written
// at least once a second.
//
// With thread delivery the network reports every answer as it runs and lets its workers run
// them one at a time, only while the main thread waits at a frame boundary: the recording names
// each answer where it ran (`ads deliver`), and its replay (`ads delivery replay`) runs them in
// that order on the main thread, however the threads were scheduled in the run.
//
// A recorded run takes the fixed frame step, as scripts do, so that its replay repeats it.
#pragma once

#include <memory>

#include "app/frame_driver.h"

// `inner` itself when --record was not given.
std::unique_ptr<FrameDriver> recordingDriver(std::unique_ptr<FrameDriver> inner);
