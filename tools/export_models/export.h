// Writing a recipe's model as a glTF 2.0 binary file: the parts of the recipe in its rest pose
// become named nodes (grouped under the nodes the game's animation moves), one mesh per
// primitive shape shared by every node of that shape, one material per colour. Where the
// recipe tinted a part by the visual's colour, the exporter finds the rule by running the recipe
// with other colours, and writes it in the material's extras.
#pragma once

#include <string>
#include <vector>

#include "tools/export_models/recipe.h"

namespace recipes {

// A node that parts hang under: at `pivot` in its parent's frame, turned by `rest` in the pose
// the recipe was run in; the file shows it turned by `shown` (a figure's arms hanging, say).
struct Group {
    std::string name;
    int parent = -1;         // index of the parent group; -1: the model's root
    std::vector<int> parts;  // the recipe's parts directly under it; none: all the others
    Vec3 pivot{};
    Quat rest{}, shown{};
    bool showRest = true;  // `shown` is `rest`
};

struct ModelSheet {
    std::string name;    // the file's and the model's name
    std::string recipe;  // the recipe run (the name when empty)
    Vec3 size{1, 1, 1};  // the visual the file shows
    Color color{1, 1, 1, 1};
    // The rest pose: the animator's flags (no animator at all when `animator` is false), the time.
    std::vector<std::string> flags;
    bool animator = true;
    float time = 0;
    engine::ModelFit fit = engine::ModelFit::Parts;
    int shadowAxis = -1;
    bool flourish = true;  // the recipe's flourish at rest is the model's (else the animation's)
    bool shadow = true;    // likewise its shadow
    float reach = 0;
    std::vector<Group> groups;
    std::vector<std::string> partNames;  // by part index; empty or "" names it by its shape
    int repeatPart = -1;                 // the part copied along `repeatAxis` every `repeatEvery`
    int repeatAxis = 2;
    float repeatEvery = 0;
};

// Every model of the game, as the exporter writes it.
std::vector<ModelSheet> allSheets();

// Writes `sheet`'s model to `path`; false with `error` when the recipe cannot be written as a file
// (a tint no rule expresses, parts that come and go with the colour).
bool exportModel(const ModelSheet& sheet, const std::string& path, std::string& error);

}  // namespace recipes
