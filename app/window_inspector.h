// The ads inspector overlay of the window (app/window_inspector.cpp).
#pragma once

#include "platform/window/window.h"

struct GameSetup;

// Sets the window's developer overlay to the ads inspector of this game (F1; --dev opens it).
void addAdsInspector(GameSetup& game, engine::WindowOptions& options);
