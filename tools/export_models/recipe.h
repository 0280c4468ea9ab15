// The models as they were first built, in code: a recipe turns an object with a visual into a
// handful of primitive parts (boxes, spheres, cylinders, cones ...), posed from the object's
// animator flags and the time. The exporter runs them to write content/models/*.glb, which are
// the models' source from then on; the tests run them to check that the files, the game's
// animation of their nodes and the generated layouts give the parts the recipes gave.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/phone_models.h"
#include "platform/model.h"

namespace recipes {

using engine::Color;
using engine::Quat;
using engine::Vec3;

// CoarseSphere: a sphere of few faces, for the many round things of scenery (tree crowns,
// bushes, rocks), which a software renderer pays for by the vertex.
enum class PartMesh { Box, Sphere, Cylinder, Cone, Plane, Torus, CoarseSphere };

// One primitive of a model, placed in the object's own frame (its position and rotation, world
// units; the visual's size is the recipe's to apply).
struct Part {
    PartMesh mesh = PartMesh::Box;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};  // the unit mesh (1 across) stretched to this
    Color color{};
    float emissive = 0;  // 0: lit by the sun; 1: glows in its own colour
};

struct Output {
    std::vector<Part> parts;
    float shadowDiameter = 0;
    engine::Flourish flourish = engine::Flourish::None;
};

using Recipe = std::function<void(const engine::ModelContext&, Output&)>;

// Every recipe by model name (the game's and the phone scenes').
std::vector<std::pair<std::string, Recipe>> gameRecipes();
std::vector<std::pair<std::string, Recipe>> phoneRecipes();
const Recipe* findRecipe(const std::string& name);

// The phones' looks by era as the source tree's content/tables/phone_looks.toml has them.
std::shared_ptr<const content::PhoneLooks> sourcePhoneLooks();

}  // namespace recipes
