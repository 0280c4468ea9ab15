// The game's models, built in code from primitive parts: the runner figure, the shoes of every
// tier, the carried shoe box, the finish stand, the closet's boxes, the obstacles, the pick-ups,
// the doors and the road. A scene object shows one by naming it in its visual (`Visual::model`);
// the visual's size fits it and its colour tints it.
//
// To add a model: write a recipe (a function filling a ModelOutput from a ModelContext) and add it
// by name in gameModels(); any scene may then name it.
#pragma once

#include <memory>
#include <string>

#include "platform/model.h"

namespace content {

// Every model of the game, by name.
std::shared_ptr<engine::ModelLibrary> gameModels();

// The model name of the shoe of tier `tier` (0 ... 13): "shoe_0" ... A picked-up shoe sparkles
// when it comes into view, the prize on the finish stand throws confetti.
enum class ShoeShow { Plain, Picked, Prize };
std::string shoeModel(std::size_t tier, ShoeShow show = ShoeShow::Plain);

// Flags the runner figure's animator carries for its model: the pose it is in.
inline constexpr const char* kPoseRunning = "running";
inline constexpr const char* kPoseWon = "won";
inline constexpr const char* kPoseLost = "lost";
inline constexpr const char* kPoseCrashed = "crashed";  // lost against a wall or a barrel
// A closet box's animator: a shoe has just been filed into it (it glows for a moment).
inline constexpr const char* kFiling = "filing";

}  // namespace content
