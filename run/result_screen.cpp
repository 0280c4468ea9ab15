/*
 * Holds the one registered screen as a component handle and hands it out as a ResultScreen.
 */
#include "run/result_screen.h"

namespace {
engine::Handle<engine::Component> currentScreen;
}

ResultScreen* ResultScreen::current() { return dynamic_cast<ResultScreen*>(currentScreen.get()); }

void ResultScreen::setCurrent(engine::Handle<engine::Component> screen) {
    currentScreen = std::move(screen);
}
