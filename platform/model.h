// Models built in code: a named recipe that turns an object with a visual into a handful of
// primitive parts (boxes, spheres, cylinders, cones ...), posed from what the object's components
// say this frame (its animator's state and flags, its body's motion, the time). The game's scenes
// register their models by name in a ModelLibrary, which a front end finds among the world's
// services; a visual names its model in `Visual::model`. Headless runs never call a recipe.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"

namespace engine {

class Animator;

// CoarseSphere: a sphere of few faces, for the many round things of scenery (tree crowns,
// bushes, rocks), which a software renderer pays for by the vertex.
enum class PartMesh { Box, Sphere, Cylinder, Cone, Plane, Torus, CoarseSphere };

// One primitive of a model, placed in the object's own frame (its position and rotation, world
// units; the visual's size is the recipe's to apply).
struct ModelPart {
    PartMesh mesh = PartMesh::Box;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};  // the unit mesh (1 across) stretched to this
    Color color{};
    float emissive = 0;  // 0: lit by the sun; 1: glows in its own colour
};

// What a recipe may read about its object this frame.
struct ModelContext {
    const SceneObject& object;
    const Visual& visual;
    const Animator* animator;  // on the object or its nearest ancestor with one; may be null
    float time;                // seconds of game time
};

// A flourish the front end plays once, when an object whose model asks for it comes into view
// (a shoe picked up, the prize on the stand, a crash, the runner over the finish line, a shoe
// filed into the closet). The renderer lists those that began each frame
// (Renderer::flourishes): the moments a front end's feedback (sparkles, a shake, a sound) is
// keyed to.
enum class Flourish { None, Sparkle, Confetti, Crash, Finish, Filed };

struct ModelOutput {
    std::vector<ModelPart> parts;
    // A soft round shadow on the ground under the object, this wide (0: none).
    float shadowDiameter = 0;
    Flourish flourish = Flourish::None;
};

using ModelRecipe = std::function<void(const ModelContext&, ModelOutput&)>;

class ModelLibrary {
public:
    // A later recipe of the same name replaces the earlier one. `reach` > 0 promises that every
    // part lies within a sphere about the object of `reach` times half the length of the
    // visual's size: a front end then leaves out, without building it, a model whose sphere is
    // out of view (large scenery, mostly off screen). 0: no promise.
    void add(std::string name, ModelRecipe recipe, float reach = 0) {
        recipes_[std::move(name)] = {std::move(recipe), reach};
    }
    const ModelRecipe* find(const std::string& name) const {
        const auto it = recipes_.find(name);
        return it == recipes_.end() ? nullptr : &it->second.recipe;
    }
    float reachOf(const std::string& name) const {
        const auto it = recipes_.find(name);
        return it == recipes_.end() ? 0 : it->second.reach;
    }
    std::size_t size() const { return recipes_.size(); }

private:
    struct Entry {
        ModelRecipe recipe;
        float reach = 0;
    };
    std::unordered_map<std::string, Entry> recipes_;
};

}  // namespace engine
