// Models as data: every named model is a glTF 2.0 file (content/models/NAME.glb) of named nodes
// holding triangle meshes with one material per colour. A front end asks the ModelLibrary (found
// among the world's services) for an object's model each frame; the library loads the files the
// first time it is asked (headless runs never ask) and turns the file's nodes into the parts to
// draw, placed in the object's own frame: fitted to the visual's size, tinted by its colour where
// a material says so, and posed by the game's animation code, which moves named nodes from what
// the object's components say this frame (its animator's flags, the time).
//
// A few models are laid out by code from pieces in their file (a brick wall of any width, the
// verges' scenery): their generator places copies of the file's nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"

namespace engine {

class Animator;

// Triangles with a position and a normal per vertex (6 floats each), in the model's axes.
struct ModelMesh {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
};

// How an object's colour tints a material: each channel becomes mul * tint + add, by the first
// band whose `upTo` is at least the tint's lightness (r + g + b), clamped to 0 ... 1 where asked.
// The alpha is the tint's (at most alphaMax) or the material's own.
struct TintBand {
    float upTo = 1e9f;
    Vec3 mul{}, add{};
};

struct ModelMaterial {
    std::string name;
    Color color{1, 1, 1, 1};  // as the file shows it: the model in its usual colour
    float emissive = 0;       // 0: lit by the sun; 1: glows in its own colour
    bool doubleSided = false;
    std::vector<TintBand> tint;  // empty: the colour is the material's own
    bool clamp = false;
    bool tintAlpha = false;
    float alphaMax = 1;
    Color tinted(Color objectColor) const;
};

struct ModelNode {
    std::string name;
    int parent = -1;  // parents come before their children
    Vec3 translation{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};  // not uniform only on a node without children
    const ModelMesh* mesh = nullptr;
    int material = -1;
    // Copies of the node spread evenly along an axis of the model's size, one every `repeatEvery`
    // units (at least one); 0: a single node.
    int repeatAxis = -1;
    float repeatEvery = 0;
};

// How the visual's size changes the file's model, which the file shows at its own `size`.
//   Parts: every part's place and size are stretched by the visual's size over the file's.
//   Stretch: parts as long as half the model or longer across its middle grow with it, the
//     others keep their size and move with the nearer end (a door's posts, a road's kerbs).
//   None: the model is shown at the file's size.
enum class ModelFit { Parts, Stretch, None };

// A flourish the front end plays once, when an object whose model asks for it comes into view
// (a shoe picked up, the prize on the stand, a crash, the runner over the finish line, a shoe
// filed into the closet). The renderer lists those that began each frame
// (Renderer::flourishes): the moments a front end's feedback (sparkles, a shake, a sound) is
// keyed to.
enum class Flourish { None, Sparkle, Confetti, Crash, Finish, Filed };

struct ModelAsset {
    std::string name;
    std::vector<ModelNode> nodes;
    std::vector<ModelMaterial> materials;
    Vec3 size{1, 1, 1};
    ModelFit fit = ModelFit::Parts;
    // A soft round shadow on the ground under the object, this wide at the file's size (0: none),
    // growing with the visual's size along `shadowAxis` (0 x, 2 z; -1: it keeps its size).
    float shadowDiameter = 0;
    int shadowAxis = -1;
    Flourish flourish = Flourish::None;
    // > 0 promises that every part lies within a sphere about the object of `reach` times half
    // the length of the visual's size: a front end then leaves out, without building it, a model
    // whose sphere is out of view (large scenery, mostly off screen). 0: no promise.
    float reach = 0;
    int find(std::string_view nodeName) const;
};

// What the animation and the generators may read about an object this frame.
struct ModelContext {
    const SceneObject& object;
    const Visual& visual;      // its colour is the tint (the object's colour this frame)
    const Animator* animator;  // on the object or its nearest ancestor with one; may be null
    float time;                // seconds of game time
};

// One mesh to draw, placed in the object's own frame.
struct ModelPart {
    const ModelMesh* mesh = nullptr;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    Color color{};
    float emissive = 0;
    bool doubleSided = false;
};

struct ModelOutput {
    std::vector<ModelPart> parts;
    float shadowDiameter = 0;
    Flourish flourish = Flourish::None;
};

// A node's pose this frame, from its place in the file unless the animation moves it.
struct NodePose {
    Vec3 translation{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    bool visible = true;  // false hides the node and everything under it
    float emissive = -1;  // >= 0: its parts glow this much, whatever their material says
};

// What an animation works on: the nodes it named, in the order it named them (-1 where the file
// has none of that name), their poses, and the shadow and flourish of the frame.
struct ModelPose {
    const ModelAsset& asset;
    std::span<const int> nodes;
    std::vector<NodePose>& poses;
    ModelOutput& out;
    // The pose of the n-th named node; a node the file lacks takes the pose into a spare.
    NodePose& operator[](std::size_t n);
    NodePose spare;
};

using ModelAnimation = std::function<void(const ModelContext&, ModelPose&)>;
// A generator places parts from the file's pieces (ModelLayout) for the object's size.
class ModelLayout;
using ModelGenerator = std::function<void(const ModelContext&, ModelLayout&)>;

// A generator's view of its file: the named pieces, by the order it named them.
class ModelLayout {
public:
    ModelLayout(const ModelAsset& asset, std::span<const int> nodes, ModelOutput& out)
        : asset_(asset), nodes_(nodes), out_(out) {}
    const ModelAsset& asset() const { return asset_; }
    ModelOutput& out() { return out_; }
    // The n-th named piece's colour tinted by `tint` (its own where its material is untinted).
    Color color(std::size_t n, Color tint) const;
    // Places a copy of the n-th named piece and everything under it: its file pose moved by
    // `at`, turned by `rotation` about `at`, scaled by `scale` (uniform) and, where `mirror`,
    // mirrored across x = at.x; `color` replaces the colour of its parts when given.
    void place(std::size_t n, Vec3 at, float scale = 1, Quat rotation = {}, bool mirror = false,
               const Color* color = nullptr);
    // Places the n-th named piece's mesh (without what is under it) at exactly this pose.
    void part(std::size_t n, Vec3 position, Vec3 scale, Color color, Quat rotation = {});

private:
    const ModelAsset& asset_;
    std::span<const int> nodes_;
    ModelOutput& out_;
};

// Every model file, loaded: the assets by name, sharing one copy of each distinct mesh.
struct ModelSet {
    std::vector<std::unique_ptr<ModelMesh>> meshes;
    std::unordered_map<std::string, ModelAsset> assets;
    std::vector<std::string> errors;  // one line per file that could not be read, naming it
};

class ModelLibrary {
public:
    using Loader = std::function<std::shared_ptr<const ModelSet>(const std::vector<std::string>&)>;

    // Folders the files are looked for in, first found first; each file is NAME.glb.
    void setFolders(std::vector<std::string> folders) { folders_ = std::move(folders); }
    const std::vector<std::string>& folders() const { return folders_; }

    // The animation of a model: `nodes` are the names it moves, resolved once per file.
    void animate(std::string model, std::vector<std::string> nodes, ModelAnimation animation);
    // A model laid out by code from its file's pieces (named `nodes`).
    void generate(std::string model, std::vector<std::string> nodes, ModelGenerator generator);
    // A model that is another's file with its own flourish (a picked-up shoe that sparkles).
    void alias(std::string model, std::string file, Flourish flourish);

    // Loads the files through `loader` the first time; false until then.
    bool loaded() const { return set_ != nullptr; }
    void load(const Loader& loader);
    // Uses an already loaded set (tests, tools), or one read again from changed files.
    void use(std::shared_ptr<const ModelSet> set);
    const ModelSet* set() const { return set_.get(); }
    // Moves whenever the set changes (its first load, every use): what a front end made of the
    // old set's meshes (keyed by their addresses, which the new set may reuse) is stale then.
    std::uint64_t generation() const { return generation_; }

    // The model of `name` as loaded, or null (not loaded, no such file).
    const ModelAsset* asset(const std::string& name) const;
    // The model's reach (ModelAsset::reach), 0 when unknown.
    float reachOf(const std::string& name) const;
    // Fills `out` with the parts of the context's visual's model this frame; false when the
    // model is not loaded (the front end then draws the visual's shape).
    bool build(const ModelContext& context, ModelOutput& out) const;

private:
    struct Entry {
        const ModelAsset* asset = nullptr;
        Flourish flourish = Flourish::None;
        bool aliased = false;
        std::vector<std::string> nodeNames;
        std::vector<int> nodes;
        ModelAnimation animation;
        ModelGenerator generator;
    };
    void resolve();
    std::vector<std::string> folders_;
    std::shared_ptr<const ModelSet> set_;
    std::uint64_t generation_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, std::string> aliases_;
    mutable std::vector<NodePose> poses_;
};

// The parts of `asset` in the poses `poses` (one per node), fitted to `size` and tinted by `tint`.
void flattenModel(const ModelAsset& asset, const std::vector<NodePose>& poses, Vec3 size,
                  Color tint, ModelOutput& out);
// The file's own pose of every node.
void restPoses(const ModelAsset& asset, std::vector<NodePose>& poses);

}  // namespace engine
