// Pressing a button by the name of its object, as a tap would.
#pragma once

#include <string>

#include "platform/engine.h"

namespace engine {
class Button;
}

// The first button on an object named `name` that a tap would reach now (active in the
// hierarchy, enabled and interactable), or nullptr.
engine::Button* findPressableButton(engine::World& world, const std::string& name);

enum class PressOutcome { Pressed, NoObject, NoButton, NotPressable };
// Presses it at once. Call from inside a frame (a posted action), so that what the button does
// (a scene load, a destroy) is deferred like a tap's.
PressOutcome pressButton(engine::World& world, const std::string& name);
