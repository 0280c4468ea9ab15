// The game's models: the runner figure, the shoes of every tier, the carried shoe box, the finish
// stand, the closet's boxes, the obstacles, the pick-ups, the doors and the road are glTF files in
// content/models/ (docs/models.md: how an artist edits them). A scene object shows one by naming
// it in its visual (`Visual::model`); the visual's size fits it and its colour tints it. What
// moves is code here: the animation of the named nodes of a file (the runner's legs and arms,
// the devil's hop, a pick-up's spin, a closet box's glow), and the layout of the models whose
// shape follows their size (a brick wall's courses, the verges' scenery) from their files' pieces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/model.h"

namespace content {

// Every model of the game, by name: the animation and layouts, and the files' folders.
std::shared_ptr<engine::ModelLibrary> gameModels();

// Where the model files are looked for, for the program at `executablePath`: the content folder
// in the share folder beside it (installed, or the build tree's link to the source's), then the
// browser's packed files.
std::vector<std::string> modelFolders(const std::string& executablePath);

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

// The names of the nodes the runner's animation moves, in the file content/models/runner.glb.
inline constexpr const char* kRunnerBody = "body";
inline constexpr const char* kRunnerLegs[2] = {"leg_left", "leg_right"};
inline constexpr const char* kRunnerArms[2] = {"arm_left", "arm_right"};

}  // namespace content
