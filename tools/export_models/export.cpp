/*
 * Turns coded recipes into binary glTF files, one for each model sheet. exportModel runs a recipe
 * once in the sheet's own colour and nine times in probe colours, so that the changes in a part's
 * colour show how it depends on the tint. fitRule makes a rule of those samples, and Writer
 * gathers materials, meshes and nodes, sharing equal materials and geometry. The parts are then
 * hung under the sheet's groups in the rest pose, with x mirrored for glTF, and the file is
 * written last, after the checks. allSheets lists the sheets, whose part numbers must follow the
 * order in which the recipes add parts.
 */
#include "tools/export_models/export.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include "content/models.h"
#include "content/phone_models.h"
#include "platform/components.h"
#include "platform/window/unit_meshes.h"

namespace recipes {

namespace {

using engine::window::UnitMesh;

// ---------------------------------------------------------------------------------------------
// The pieces the generated models are laid out from, side by side as an artist sees them.

void addPart(Output& out, PartMesh mesh, Vec3 at, Vec3 scale, Color color, float glow = 0) {
    // The empty third field is the rotation, so pieces laid out here stand unturned.
    out.parts.push_back({mesh, at, {}, scale, color, glow});
}

// Blends linearly from a at t = 0 to b at t = 1. The alpha stays a's, whatever b's is.
Color mixed(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}
Color darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A brick wall's footing, one brick in the wall's colour, and its cap.
void brickPieces(const engine::ModelContext& c, Output& out) {
    addPart(out, PartMesh::Box, {0, 0, 0}, {3.92f, 2.94f, 0.8f}, {0.72f, 0.70f, 0.66f, 1});
    // The brick alone takes the visual's colour, so it is the one part here that gets a tint rule:
    // a multiplier of 1 and an offset of 0. Its depth of 1 against the footing's 0.8 makes it
    // stand out by 0.1 on both faces.
    addPart(out, PartMesh::Box, {-1.4f, -1.25f, 0}, {1.02f, 0.43f, 1}, c.visual.color);
    addPart(out, PartMesh::Box, {0, 1.56f, 0}, {4.1f, 0.12f, 1.1f}, {0.8f, 0.78f, 0.74f, 1});
}

// The verges' lamp, trees, bush, flowers and rock, each standing at its own place along x.
constexpr float kPieceSpacing = 6;
// Ignores the context, so no colour here varies with the tint and no part gets a rule. It adds 22
// parts, and their order and places are repeated by hand in the "scenery" sheet of allSheets: a
// piece added, moved or reordered here must change there too.
void sceneryPieces(const engine::ModelContext&, Output& out) {
    const Color trunk{0.42f, 0.27f, 0.15f, 1};
    const Color pine{0.10f, 0.42f, 0.24f, 1}, leaf{0.22f, 0.58f, 0.20f, 1},
        leafLight{0.40f, 0.68f, 0.22f, 1}, autumn{0.90f, 0.55f, 0.16f, 1};
    const Color rock{0.56f, 0.55f, 0.58f, 1};
    const Color white{0.96f, 0.96f, 0.95f, 1};
    const Color blossom[] = {{1.0f, 0.95f, 0.4f, 1}, {1.0f, 0.55f, 0.75f, 1}, {1, 1, 1, 1}};
    // The pieces fall at x = 0 for the lamp, 6 for the pine, 12, 18 and 24 for the trees, 30 for
    // the bush, 31 to 33 for the flowers and 39 for the rock.
    float x = 0;
    const Color steel{0.30f, 0.32f, 0.36f, 1};
    addPart(out, PartMesh::Box, {x, 2.2f, 0}, {0.2f, 4.4f, 0.2f}, steel);
    addPart(out, PartMesh::Box, {x + 0.55f, 4.35f, 0}, {1.2f, 0.16f, 0.26f}, steel);
    // The last argument is the glow: this part gets a material that gives off its own colour.
    addPart(out, PartMesh::CoarseSphere, {x + 1.05f, 4.15f, 0}, {0.42f, 0.3f, 0.42f},
            {1.0f, 0.93f, 0.70f, 1}, 1);
    x += kPieceSpacing;
    addPart(out, PartMesh::Box, {x, 0.8f, 0}, {0.45f, 1.6f, 0.45f}, trunk);
    addPart(out, PartMesh::Cone, {x, 1.4f, 0}, {3.6f, 3.0f, 3.6f}, pine);
    addPart(out, PartMesh::Cone, {x, 3.4f, 0}, {2.4f, 3.0f, 2.4f}, mixed(pine, leafLight, 0.25f));
    for (const Color crown : {autumn, leaf, leafLight}) {
        x += kPieceSpacing;
        addPart(out, PartMesh::Box, {x, 1.1f, 0}, {0.5f, 2.2f, 0.5f}, trunk);
        addPart(out, PartMesh::CoarseSphere, {x, 3.1f, 0}, {3.2f, 2.8f, 3.2f}, crown);
        addPart(out, PartMesh::CoarseSphere, {x + 0.7f, 3.8f, -0.4f}, {1.8f, 1.6f, 1.8f},
                mixed(crown, white, 0.12f));
    }
    x += kPieceSpacing;
    addPart(out, PartMesh::CoarseSphere, {x, 0.55f, 0}, {2.2f, 1.3f, 1.8f}, leaf);
    addPart(out, PartMesh::CoarseSphere, {x + 0.8f, 0.45f, 0.5f}, {1.4f, 1.0f, 1.3f},
            mixed(leaf, leafLight, 0.5f));
    for (const Color b : blossom) {
        x += 1;
        addPart(out, PartMesh::CoarseSphere, {x, 1.05f, 0}, {0.3f, 0.3f, 0.3f}, b);
    }
    x += kPieceSpacing;
    addPart(out, PartMesh::CoarseSphere, {x, 0.3f, 0}, {1.8f, 0.9f, 1.4f}, rock);
    addPart(out, PartMesh::CoarseSphere, {x + 0.8f, 0.2f, 0.3f}, {0.9f, 0.6f, 0.8f},
            darker(rock, 0.85f));
}

// The two layouts of this file are matched before findRecipe is asked. An unknown name gives an
// empty Recipe, which exportModel tests for and reports.
Recipe recipeFor(const ModelSheet& sheet) {
    const std::string& name = sheet.recipe.empty() ? sheet.name : sheet.recipe;
    if (name == "brick_wall_pieces") return brickPieces;
    if (name == "scenery_pieces") return sceneryPieces;
    const Recipe* r = findRecipe(name);
    return r ? *r : Recipe{};
}

// Each run gets a world and an object of its own, so nothing a recipe leaves on them reaches the
// next run. The time and flags come from the sheet and are the same in each run, which leaves the
// colour as the one input that differs between samples.
Output run(const Recipe& recipe, const ModelSheet& sheet, Color color) {
    engine::World world;
    engine::SceneObject& o = *world.createObject(sheet.name);
    engine::Animator* animator = nullptr;
    // A sheet without an animator hands the recipe a null pointer.
    if (sheet.animator) {
        animator = &o.addComponent<engine::Animator>();
        for (const std::string& f : sheet.flags) animator->setBool(f, true);
    }
    const engine::Visual visual{engine::Shape::None, sheet.size, color, sheet.name};
    Output out;
    recipe({o, visual, animator, sheet.time}, out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Tints: the rule that gives a part's colour from the visual's, found from sample colours.

struct Rule {
    // fitRule leaves either one band for every lightness, or three in rising order of upTo.
    std::vector<engine::TintBand> bands;
    // With tintAlpha off the part keeps its material's own alpha, and alphaMax stays at 1.
    bool clamp = false, tintAlpha = false;
    float alphaMax = 1;
};

// Sample colours in three bands of lightness (r + g + b): below 0.6, up to 2.4, above.
const float kBandEdges[2] = {std::nextafter(0.6f, 0.0f), 2.4f};
// The alpha is sampled in the middle band only: a recipe that picks a colour by lightness picks
// an opaque one.
const Color kProbes[3][3] = {
    {{0.10f, 0.15f, 0.05f, 1}, {0.20f, 0.05f, 0.10f, 1}, {0.05f, 0.20f, 0.15f, 1}},
    {{0.30f, 0.50f, 0.70f, 1}, {0.80f, 0.20f, 0.40f, 0.6f}, {0.50f, 0.70f, 0.10f, 0.5f}},
    {{0.90f, 0.85f, 0.95f, 1}, {0.95f, 0.90f, 0.80f, 1}, {0.85f, 0.95f, 0.90f, 1}},
};

// k counts red, green, blue; the alpha can't be reached this way and is fitted on its own in
// fitRule.
float channel(Color c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; }
float& channel(Vec3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
// Rounds to six decimals, which removes the noise a float division leaves: 0.9999999 becomes 1.
// Parts with the same rule then also give the same key in Writer::material.
float rounded(float v) { return std::round(v * 1e6f) / 1e6f; }

// Lets a candidate rule be tested with the engine's own ModelMaterial::tinted instead of a second
// copy of that arithmetic here.
engine::ModelMaterial asMaterial(const Rule& rule, Color own) {
    engine::ModelMaterial m;
    m.color = own;
    m.tint = rule.bands;
    m.clamp = rule.clamp;
    m.tintAlpha = rule.tintAlpha;
    m.alphaMax = rule.alphaMax;
    return m;
}

// The tolerance is wider than the 1e-6 steps that rounded() leaves in a rule, and about two
// hundred times finer than one step of an 8-bit channel.
bool close(Color a, Color b) {
    return std::fabs(a.r - b.r) < 2e-5f && std::fabs(a.g - b.g) < 2e-5f &&
           std::fabs(a.b - b.b) < 2e-5f && std::fabs(a.a - b.a) < 2e-5f;
}

// The band fitted from two samples.
engine::TintBand fitted(Color x0, Color y0, Color x1, Color y1, float upTo) {
    engine::TintBand b;
    b.upTo = upTo;
    // Each channel is a line through two points, y = mul * x + add. For a part at half the tint,
    // red probes 0.30 and 0.80 give samples 0.15 and 0.40: mul = -0.25 / -0.50 = 0.5, and add =
    // 0.15 - 0.5 * 0.30 = 0.
    for (int k = 0; k < 3; ++k) {
        const float dx = channel(x0, k) - channel(x1, k);
        // Equal inputs would divide by zero; such a channel becomes a constant. The first two
        // probes of each band differ in all three channels, and new probes should keep to that, or
        // the slope is lost.
        const float mul = dx != 0 ? (channel(y0, k) - channel(y1, k)) / dx : 0;
        channel(b.mul, k) = rounded(mul);
        // Worked out from the rounded multiplier, not the raw one, so that the stored pair still
        // passes through the first sample.
        channel(b.add, k) = rounded(channel(y0, k) - channel(b.mul, k) * channel(x0, k));
    }
    return b;
}

// samples[band][probe]: the part's colour for kProbes[band][probe]. Nothing when no rule fits.
std::optional<Rule> fitRule(const Color (&samples)[3][3], Color own) {
    // Tries the simplest rule first and accepts one only if it reproduces all nine samples. The
    // lines are fitted from two probes of a band, so the third is the one that exposes a colour
    // that isn't linear in the tint.
    Rule rule;
    // The alpha: the material's own, or the tint's up to a ceiling.
    bool constant = true, tinted = true;
    // The largest alpha seen becomes the ceiling, since the probes include opaque colours. With a
    // ceiling of 0.55 the probe alphas 1, 0.6 and 0.5 must come out as 0.55, 0.55 and 0.5.
    float ceiling = 0;
    for (int b = 0; b < 3; ++b)
        for (int p = 0; p < 3; ++p) {
            constant = constant && std::fabs(samples[b][p].a - own.a) < 1e-6f;
            ceiling = std::max(ceiling, samples[b][p].a);
        }
    if (!constant) {
        // An alpha that is scaled rather than capped fails here: half the tint's gives 0.5, 0.3
        // and 0.25, so the ceiling is 0.5, but the 0.6 probe would then need 0.5 and not 0.3.
        for (int b = 0; b < 3; ++b)
            for (int p = 0; p < 3; ++p)
                tinted = tinted &&
                         std::fabs(samples[b][p].a - std::min(kProbes[b][p].a, ceiling)) < 1e-6f;
        // Without an alpha rule no colour rule is tried, and the export of the model ends.
        if (!tinted) return std::nullopt;
        rule.tintAlpha = true;
        rule.alphaMax = ceiling;
    }
    // Takes the rule by reference, so each call sees the bands and the clamp as they stand at that
    // moment.
    const auto holds = [&](const Rule& r, int firstBand, int lastBand) {
        const engine::ModelMaterial m = asMaterial(r, own);
        for (int b = firstBand; b <= lastBand; ++b)
            for (int p = 0; p < 3; ++p)
                if (!close(m.tinted(kProbes[b][p]), samples[b][p])) return false;
        return true;
    };
    // One rule for every lightness, from the middle band (no channel clamps there) ...
    rule.bands = {fitted(kProbes[1][0], samples[1][0], kProbes[1][1], samples[1][1], 1e9f)};
    // Clamping is tried second, so that it is set only where needed. For a recipe that brightens
    // by 1.2 and stops at 1, the middle band gives mul = 1.2, but the light probe 0.95 would come
    // out as 1.14 instead of 1.
    for (bool clamp : {false, true}) {
        rule.clamp = clamp;
        if (holds(rule, 0, 2)) return rule;
    }
    // ... or one for each band.
    rule.clamp = false;
    // The band of the failed attempt must go first: its limit of 1e9 would otherwise stand ahead
    // of the three new ones.
    rule.bands.clear();
    for (int b = 0; b < 3; ++b)
        rule.bands.push_back(fitted(kProbes[b][0], samples[b][0], kProbes[b][1], samples[b][1],
                                    b < 2 ? kBandEdges[b] : 1e9f));
    if (holds(rule, 0, 2)) return rule;
    // exportModel reports this as a part whose colour follows no tint rule.
    return std::nullopt;
}

// Compares with the first sample, alpha included. A part that passes is written without a rule and
// keeps its own colour under any tint.
bool untinted(const Color (&samples)[3][3]) {
    for (const auto& band : samples)
        for (const Color& c : band)
            if (!close(c, samples[0][0])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The glTF file.

const char* shapeName(PartMesh m) {
    // These names go into the mesh names and the default node names of the file. The return after
    // the switch covers a value outside the enum.
    switch (m) {
        case PartMesh::Box:
            return "box";
        case PartMesh::Sphere:
            return "sphere";
        case PartMesh::Cylinder:
            return "cylinder";
        case PartMesh::Cone:
            return "cone";
        case PartMesh::Plane:
            return "plane";
        case PartMesh::Torus:
            return "ring";
        case PartMesh::CoarseSphere:
            return "coarse_sphere";
    }
    return "box";
}

// The same unit meshes the renderer drew the recipes with.
UnitMesh unitMesh(PartMesh m) {
    using namespace engine::window;
    // The numbers set how finely the round shapes are divided. They fix the geometry in every
    // exported file, and a shape's dimensions come from each part's scale.
    switch (m) {
        case PartMesh::Box:
            return boxMesh();
        case PartMesh::Sphere:
            return sphereMesh(9, 14);
        case PartMesh::CoarseSphere:
            return sphereMesh(5, 8);
        case PartMesh::Cylinder:
            return roundMesh(16, 0.5f);
        case PartMesh::Cone:
            return roundMesh(12, 0.0f);
        case PartMesh::Torus:
            return torusMesh(16, 6);
        case PartMesh::Plane:
            return squareMesh(false);
    }
    return boxMesh();
}

// Makes a JSON array for the extras, whose numbers tinygltf holds as doubles.
tinygltf::Value numbers(std::initializer_list<double> values) {
    tinygltf::Value::Array a;
    for (double v : values) a.emplace_back(v);
    return tinygltf::Value(std::move(a));
}

// Used for names only. The clamp keeps each channel to two digits, so 1.2 still gives ff; {1, 0.4,
// 0.2} gives ff6633. The alpha is left out, so two materials can share a name, and it is the key
// in Writer::material that tells them apart.
std::string hex(Color c) {
    char s[16];
    const auto b = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    std::snprintf(s, sizeof s, "%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return s;
}

// Anything but 0 and 1 reads as z, so a caller must sort out a negative "no axis" first, as
// exportModel does for the shadow.
const char* axisName(int a) { return a == 0 ? "x" : a == 1 ? "y" : "z"; }

// Builds one glTF model in memory. material, mesh and node hand out indices into the model, which
// stay valid because nothing is ever removed. A material has to exist before the mesh that uses
// it, and write comes last.
class Writer {
public:
    explicit Writer(const ModelSheet& sheet) : sheet_(sheet) {
        model_.asset.version = "2.0";
        model_.asset.generator = "shoe runner export_models";
        // Buffer 0 has to exist because view() refers to it by number; its bytes arrive in
        // write().
        model_.buffers.emplace_back();
    }

    // Returns the index of a material with these values, adding it at the first request. Without a
    // rule the material carries no extras.
    int material(Color own, float emissive, const std::optional<Rule>& rule) {
        std::ostringstream key;
        // The key spells out everything that affects the material. The stream prints six
        // significant digits, so values that differ beyond that share one material.
        key << own.r << ' ' << own.g << ' ' << own.b << ' ' << own.a << ' ' << emissive;
        if (rule) {
            key << " t" << rule->clamp << rule->tintAlpha << rule->alphaMax;
            for (const auto& b : rule->bands)
                key << ' ' << b.upTo << ' ' << b.mul.x << ' ' << b.mul.y << ' ' << b.mul.z << ' '
                    << b.add.x << ' ' << b.add.y << ' ' << b.add.z;
        }
        const auto it = materials_.find(key.str());
        if (it != materials_.end()) return it->second;
        tinygltf::Material m;
        m.name = (rule ? "tinted_" : "") + hex(own) + (emissive > 0 ? "_glow" : "");
        m.pbrMetallicRoughness.baseColorFactor = {own.r, own.g, own.b, own.a};
        m.pbrMetallicRoughness.metallicFactor = 0;
        m.pbrMetallicRoughness.roughnessFactor = 0.8;
        // glTF has no separate glow strength here, so the strength is multiplied into the colour:
        // a glow of 0.5 on red 0.8 gives 0.4.
        if (emissive > 0) m.emissiveFactor = {own.r * emissive, own.g * emissive, own.b * emissive};
        // glTF materials are opaque unless told otherwise, and an opaque one ignores its alpha.
        if (own.a < 1) m.alphaMode = "BLEND";
        if (rule) {
            tinygltf::Value::Object x;
            tinygltf::Value::Array bands;
            for (const auto& b : rule->bands) {
                tinygltf::Value::Object band;
                // The open-ended band carries 1e9 as its limit; it is written without one, so a
                // missing upTo means no upper limit.
                if (b.upTo < 1e8f) band["upTo"] = tinygltf::Value(static_cast<double>(b.upTo));
                band["mul"] = numbers({b.mul.x, b.mul.y, b.mul.z});
                band["add"] = numbers({b.add.x, b.add.y, b.add.z});
                bands.emplace_back(std::move(band));
            }
            x["tint"] = tinygltf::Value(std::move(bands));
            if (rule->clamp) x["clamp"] = tinygltf::Value(true);
            if (rule->tintAlpha) {
                x["tintAlpha"] = tinygltf::Value(true);
                // A ceiling of 1 holds nothing back and is left out.
                if (rule->alphaMax < 1)
                    x["alphaMax"] = tinygltf::Value(static_cast<double>(rule->alphaMax));
            }
            m.extras = tinygltf::Value(std::move(x));
        }
        model_.materials.push_back(m);
        return materials_[key.str()] = static_cast<int>(model_.materials.size() - 1);
    }

    // In glTF the material belongs to the mesh's primitive, so each pair of shape and material
    // needs its own mesh. The material must be an index that material() returned, as its name is
    // looked up here.
    int mesh(PartMesh shape, int material) {
        const auto key = std::make_pair(static_cast<int>(shape), material);
        if (const auto it = meshes_.find(key); it != meshes_.end()) return it->second;
        // Meshes of one shape in different materials point at the same accessors, so the vertices
        // are stored once.
        const auto [pos, nor, idx] = geometry(shape);
        tinygltf::Mesh m;
        m.name = std::string(shapeName(shape)) + " " +
                 model_.materials[static_cast<std::size_t>(material)].name;
        tinygltf::Primitive p;
        p.attributes["POSITION"] = pos;
        p.attributes["NORMAL"] = nor;
        p.indices = idx;
        p.material = material;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        m.primitives.push_back(p);
        model_.meshes.push_back(m);
        return meshes_[key] = static_cast<int>(model_.meshes.size() - 1);
    }

    // Keep the returned index rather than a reference from at(): adding another node can move the
    // whole vector.
    int node(tinygltf::Node n) {
        model_.nodes.push_back(std::move(n));
        return static_cast<int>(model_.nodes.size() - 1);
    }
    tinygltf::Node& at(int i) { return model_.nodes[static_cast<std::size_t>(i)]; }

    // To be called once, after all geometry is in, because it copies data_ into the buffer and
    // appends the scene. The model's settings travel as the scene's extras.
    bool write(int root, tinygltf::Value::Object extras, const std::string& path) {
        tinygltf::Scene scene;
        scene.name = sheet_.name;
        scene.nodes = {root};
        scene.extras = tinygltf::Value(std::move(extras));
        model_.scenes.push_back(scene);
        model_.defaultScene = 0;
        model_.buffers[0].data = data_;
        tinygltf::TinyGLTF gltf;
        // The flags, in order: embed images, embed buffers, no pretty printing, binary output. The
        // result is a single file with nothing beside it.
        return gltf.WriteGltfSceneToFile(&model_, path, true, true, false, true);
    }

private:
    struct Accessors {
        // Indices into model_.accessors.
        int position, normal, indices;
    };
    // Appends the bytes and returns the index of the view over them. Padding to a multiple of four
    // comes first, because 16-bit indices can end off the boundary that the floats after them
    // need: three indices take 6 bytes, so the next view starts at 8.
    int view(const void* bytes, std::size_t size, int target) {
        while (data_.size() % 4) data_.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        // Read after the padding and before the insert, so that it is the first byte of the new
        // data.
        v.byteOffset = data_.size();
        v.byteLength = size;
        v.target = target;
        const auto* p = static_cast<const unsigned char*>(bytes);
        data_.insert(data_.end(), p, p + size);
        model_.bufferViews.push_back(v);
        return static_cast<int>(model_.bufferViews.size() - 1);
    }
    // Builds a shape's buffers at the first request and returns the cached accessors after that.
    Accessors geometry(PartMesh shape) {
        if (const auto it = geometry_.find(static_cast<int>(shape)); it != geometry_.end())
            return it->second;
        const UnitMesh unit = unitMesh(shape);
        // A unit vertex is six floats: the position, then the normal.
        const std::size_t count = unit.vertices.size() / 6;
        std::vector<float> positions(count * 3), normals(count * 3);
        // glTF requires the bounds of the positions. They are taken from the mirrored values, the
        // ones actually stored, and start far outside any unit mesh so that the first vertex
        // replaces them.
        double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
        for (std::size_t i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) {
                // x mirrored into glTF's right-handed axes.
                const float sign = k == 0 ? -1.0f : 1.0f;
                positions[i * 3 + static_cast<std::size_t>(k)] =
                    sign * unit.vertices[i * 6 + static_cast<std::size_t>(k)];
                // The normal is mirrored with the position; otherwise the sides facing along x
                // would be lit from the wrong side.
                normals[i * 3 + static_cast<std::size_t>(k)] =
                    sign * unit.vertices[i * 6 + 3 + static_cast<std::size_t>(k)];
                lo[k] = std::min(
                    lo[k], static_cast<double>(positions[i * 3 + static_cast<std::size_t>(k)]));
                hi[k] = std::max(
                    hi[k], static_cast<double>(positions[i * 3 + static_cast<std::size_t>(k)]));
            }
        // Sixteen bits limit a unit mesh to fewer than 65536 vertices; a finer one would need a
        // wider type here and in the accessor below.
        std::vector<std::uint16_t> indices(unit.indices.size());
        for (std::size_t t = 0; t + 2 < unit.indices.size(); t += 3) {
            // The mirror turns the winding: swapped back to counter-clockwise from outside.
            indices[t] = static_cast<std::uint16_t>(unit.indices[t]);
            // Triangle 0, 1, 2 is stored as 0, 2, 1.
            indices[t + 1] = static_cast<std::uint16_t>(unit.indices[t + 2]);
            indices[t + 2] = static_cast<std::uint16_t>(unit.indices[t + 1]);
        }
        // Each accessor covers a whole view of its own, hence the offset of 0.
        const auto accessor = [&](int bufferView, int componentType, int type, std::size_t n) {
            tinygltf::Accessor a;
            a.bufferView = bufferView;
            a.byteOffset = 0;
            a.componentType = componentType;
            a.type = type;
            a.count = n;
            model_.accessors.push_back(a);
            return static_cast<int>(model_.accessors.size() - 1);
        };
        Accessors a{};
        a.position = accessor(
            view(positions.data(), positions.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER),
            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
        // back() is the position accessor only until the next accessor is added, so the bounds
        // must be set before the normals.
        model_.accessors.back().minValues = {lo[0], lo[1], lo[2]};
        model_.accessors.back().maxValues = {hi[0], hi[1], hi[2]};
        a.normal = accessor(
            view(normals.data(), normals.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER),
            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
        a.indices =
            accessor(view(indices.data(), indices.size() * sizeof(std::uint16_t),
                          TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                     TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, indices.size());
        return geometry_[static_cast<int>(shape)] = a;
    }

    // Held by reference: the sheet must outlive the writer.
    const ModelSheet& sheet_;
    tinygltf::Model model_;
    // The bytes of all views, gathered here and copied into buffer 0 by write().
    std::vector<unsigned char> data_;
    // These three maps are the caches: material key to material, shape and material to mesh, and
    // shape to accessors.
    std::map<std::string, int> materials_;
    std::map<std::pair<int, int>, int> meshes_;
    std::map<int, Accessors> geometry_;
};

// Leaves out each component that equals glTF's default: no shift, no turn, a scale of 1.
void setPose(tinygltf::Node& n, Vec3 t, Quat r, Vec3 s) {
    // x mirrored into glTF's right-handed axes.
    if (t.x != 0 || t.y != 0 || t.z != 0) n.translation = {-t.x, t.y, t.z};
    // Mirroring x keeps a turn about x and reverses turns about y and z, so y and z change sign. A
    // quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
    if (r.x != 0 || r.y != 0 || r.z != 0) n.rotation = {r.x, -r.y, -r.z, r.w};
    // The scale is a size along each axis, which the mirror doesn't change.
    if (s.x != 1 || s.y != 1 || s.z != 1) n.scale = {s.x, s.y, s.z};
}

}  // namespace

// Returns false with a message in error if the recipe is missing, its parts or colours can't be
// expressed, a group names a part that doesn't exist, or the file can't be written. All checks
// come before the write, so a failed check leaves any file at path as it was.
bool exportModel(const ModelSheet& sheet, const std::string& path, std::string& error) {
    const Recipe recipe = recipeFor(sheet);
    if (!recipe) {
        error = sheet.name + ": no recipe";
        return false;
    }
    // The run in the sheet's colour supplies everything that is stored: positions, materials,
    // shadow and flourish. The probe runs are read for their colours.
    const Output rest = run(recipe, sheet, sheet.color);
    Output samples[3][3];
    for (int b = 0; b < 3; ++b)
        for (int p = 0; p < 3; ++p) {
            samples[b][p] = run(recipe, sheet, kProbes[b][p]);
            // Samples are matched to parts by index, which has no meaning once a colour adds or
            // drops a part.
            if (samples[b][p].parts.size() != rest.parts.size()) {
                error = sheet.name + ": its parts change with its colour";
                return false;
            }
        }
    Writer w(sheet);
    std::vector<int> partNodes(rest.parts.size());
    for (std::size_t i = 0; i < rest.parts.size(); ++i) {
        const Part& part = rest.parts[i];
        Color s[3][3];
        for (int b = 0; b < 3; ++b)
            for (int p = 0; p < 3; ++p) s[b][p] = samples[b][p].parts[i].color;
        std::optional<Rule> rule;
        if (!untinted(s)) {
            rule = fitRule(s, part.color);
            // The rule must also give back the part's stored colour for the sheet's own colour,
            // which needn't be among the probes.
            if (!rule || !close(asMaterial(*rule, part.color).tinted(sheet.color), part.color)) {
                error =
                    sheet.name + ": part " + std::to_string(i) + "'s colour follows no tint rule";
                return false;
            }
        }
        tinygltf::Node n;
        // An unnamed part is called after its shape and number, such as box_4.
        n.name = i < sheet.partNames.size() && !sheet.partNames[i].empty()
                     ? sheet.partNames[i]
                     : std::string(shapeName(part.mesh)) + "_" + std::to_string(i);
        n.mesh = w.mesh(part.mesh, w.material(part.color, part.emissive, rule));
        // Marks one part as repeating along an axis. The road's part 5, the dash, gets axis "z"
        // and every 5.5.
        if (static_cast<int>(i) == sheet.repeatPart) {
            tinygltf::Value::Object r;
            r["axis"] = tinygltf::Value(std::string(axisName(sheet.repeatAxis)));
            r["every"] = tinygltf::Value(static_cast<double>(sheet.repeatEvery));
            tinygltf::Value::Object x;
            x["repeat"] = tinygltf::Value(std::move(r));
            n.extras = tinygltf::Value(std::move(x));
        }
        // The node has no pose yet: that depends on its group's frame, worked out further down.
        partNodes[i] = w.node(n);
    }
    // Where each part hangs: its group's frame in the rest pose.
    std::vector<int> groupOf(rest.parts.size(), -1);
    // An owner of -1 means the part hangs straight from the root. A part listed in two groups goes
    // to the later one.
    for (std::size_t g = 0; g < sheet.groups.size(); ++g)
        for (int p : sheet.groups[g].parts) {
            // Sheets number the parts by hand, so a recipe that loses a part is caught here,
            // before the number is used as an index.
            if (p < 0 || static_cast<std::size_t>(p) >= rest.parts.size()) {
                error = sheet.name + ": group " + sheet.groups[g].name + " names part " +
                        std::to_string(p) + " of " + std::to_string(rest.parts.size());
                return false;
            }
            groupOf[static_cast<std::size_t>(p)] = static_cast<int>(g);
        }
    // A group that lists no parts takes every part no other group has.
    for (std::size_t g = 0; g < sheet.groups.size(); ++g)
        if (sheet.groups[g].parts.empty())
            for (int& owner : groupOf)
                if (owner < 0) owner = static_cast<int>(g);
    // Each group's origin and turn in the recipe's own space, with all its parents' turns applied.
    std::vector<Vec3> groupAt(sheet.groups.size());
    std::vector<Quat> groupTurn(sheet.groups.size());
    std::vector<int> groupNodes(sheet.groups.size());
    for (std::size_t g = 0; g < sheet.groups.size(); ++g) {
        const Group& group = sheet.groups[g];
        Vec3 at{};
        Quat turn{};
        // Reads the parent's finished frame, so a sheet must list a parent before its children. A
        // negative parent is the root.
        if (group.parent >= 0) {
            at = groupAt[static_cast<std::size_t>(group.parent)];
            turn = groupTurn[static_cast<std::size_t>(group.parent)];
        }
        // The pivot is given in the parent's frame, so it is turned by the parent before being
        // added.
        groupAt[g] = at + turn.rotate(group.pivot);
        groupTurn[g] = turn * group.rest;
        tinygltf::Node n;
        n.name = group.name;
        // The node may be stored in another pose than rest, but the parts below are measured from
        // the rest frame either way. The runner's arms rely on this: the recipe draws them raised,
        // and taking out that turn leaves them straight in the file.
        setPose(n, group.pivot, group.showRest ? group.rest : group.shown, {1, 1, 1});
        groupNodes[g] = w.node(n);
    }
    tinygltf::Node rootNode;
    rootNode.name = sheet.name;
    const int root = w.node(rootNode);
    // Links come after all nodes exist, since a child is stored as an index in its parent.
    for (std::size_t g = 0; g < sheet.groups.size(); ++g) {
        const int parent = sheet.groups[g].parent;
        (parent >= 0 ? w.at(groupNodes[static_cast<std::size_t>(parent)]) : w.at(root))
            .children.push_back(groupNodes[g]);
    }
    for (std::size_t i = 0; i < rest.parts.size(); ++i) {
        const Part& part = rest.parts[i];
        const int g = groupOf[i];
        Vec3 t = part.position;
        Quat r = part.rotation;
        if (g >= 0) {
            // Undoes the group's frame, so that group and part together give back the recipe's
            // place. In the pickup, whose group sits at y = 0.25 without a turn, a part at y =
            // 0.65 is stored at 0.4. The scale passes through unchanged because groups have a
            // scale of 1.
            const Quat inv = groupTurn[static_cast<std::size_t>(g)].inverse();
            t = inv.rotate(part.position - groupAt[static_cast<std::size_t>(g)]);
            r = inv * part.rotation;
        }
        setPose(w.at(partNodes[i]), t, r, part.scale);
        (g >= 0 ? w.at(groupNodes[static_cast<std::size_t>(g)]) : w.at(root))
            .children.push_back(partNodes[i]);
    }
    tinygltf::Value::Object x;
    x["size"] = numbers({sheet.size.x, sheet.size.y, sheet.size.z});
    // Any fit other than Stretch and None is written as "parts".
    x["fit"] = tinygltf::Value(std::string(sheet.fit == engine::ModelFit::Stretch ? "stretch"
                                           : sheet.fit == engine::ModelFit::None  ? "none"
                                                                                  : "parts"));
    // Written only if the sheet wants a shadow and the recipe gave it a diameter; the axis is
    // added only when the sheet names one.
    if (sheet.shadow && rest.shadowDiameter > 0) {
        x["shadow"] = tinygltf::Value(static_cast<double>(rest.shadowDiameter));
        if (sheet.shadowAxis >= 0)
            x["shadowAxis"] = tinygltf::Value(std::string(axisName(sheet.shadowAxis)));
    }
    static const std::map<engine::Flourish, const char*> kFlourish = {
        {engine::Flourish::Sparkle, "sparkle"},
        {engine::Flourish::Confetti, "confetti"},
        {engine::Flourish::Crash, "crash"},
        {engine::Flourish::Finish, "finish"},
        {engine::Flourish::Filed, "filed"}};
    // None has no entry in the table and must be kept out, as at() throws for a missing key. A new
    // Flourish needs a name above before a recipe can use it here.
    if (sheet.flourish && rest.flourish != engine::Flourish::None)
        x["flourish"] = tinygltf::Value(std::string(kFlourish.at(rest.flourish)));
    if (sheet.reach > 0) x["reach"] = tinygltf::Value(static_cast<double>(sheet.reach));
    if (!w.write(root, std::move(x), path)) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

// A sheet finds its recipe by its own name unless it sets recipe. The colour here is the one
// stored in the file, and the one the tint rules are checked against.
std::vector<ModelSheet> allSheets() {
    using engine::ModelFit;
    std::vector<ModelSheet> all;
    // Shoes grow with the tier: tier 0 is 0.38 x 0.36 x 0.9 and tier 13 is 0.64 x 0.75 x 1.55,
    // before the scale.
    const auto shoeSize = [](std::size_t tier, float scale) {
        const float t = static_cast<float>(tier);
        return Vec3{0.38f + 0.02f * t, 0.36f + 0.03f * t, 0.9f + 0.05f * t} * scale;
    };
    for (std::size_t tier = 0; tier < 14; ++tier) {
        ModelSheet s;
        s.name = content::shoeModel(tier);
        s.size = shoeSize(tier, 1);
        s.color = {0.45f, 0.75f, 1.00f, 1};
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "runner";
        s.size = {0.9f, 2.0f, 0.9f};
        s.color = {1.00f, 0.52f, 0.16f, 1};
        s.fit = ModelFit::None;
        s.flourish = s.shadow = false;
        // Names go to the parts by position, so this list and the part numbers in the groups below
        // follow the order in which the recipe adds them.
        s.partNames = {"thigh_left", "foot_left", "thigh_right", "foot_right", "hips",
                       "torso",      "chest",     "sleeve_left", "hand_left",  "sleeve_right",
                       "hand_right", "neck",      "head",        "hair",       "cap",
                       "eye_left",   "eye_right"};
        // The body comes first because the limbs name it as parent 0. Each of the 17 parts is in
        // exactly one group.
        s.groups = {
            {content::kRunnerBody, -1, {4, 5, 6, 11, 12, 13, 14, 15, 16}, {}, {}, {}, true},
            {content::kRunnerLegs[0], 0, {0, 1}, {-0.2f, -0.1f, 0}, {}, {}, true},
            {content::kRunnerLegs[1], 0, {2, 3}, {0.2f, -0.1f, 0}, {}, {}, true},
            {content::kRunnerArms[0],
             0,
             {7, 8},
             {-0.4f, 0.72f, 0},
             Quat::fromEuler(-168, 0, -14),
             {},
             false},
            {content::kRunnerArms[1],
             0,
             {9, 10},
             {0.4f, 0.72f, 0},
             Quat::fromEuler(-168, 0, 14),
             {},
             false},
        };
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "shoe_box";
        s.size = {1.3f, 0.6f, 0.9f};
        s.color = {1.0f, 0.5f, 0.12f, 1};
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "stand";
        s.size = {4.0f, 1.2f, 4.0f};
        s.color = {0.95f, 0.75f, 0.25f, 1};
        s.shadowAxis = 0;
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "closet_box";
        s.size = {3.0f, 1.5f, 1.2f};
        s.color = {0.98f, 0.86f, 0.66f, 1};
        // Set on the animator before the recipe runs, so the stored parts are those of the filing
        // state.
        s.flags = {content::kFiling};
        s.flourish = false;
        // Parts 0 to 4 hang under this node; any others hang from the root.
        s.groups = {{"glow", -1, {0, 1, 2, 3, 4}, {}, {}, {}, true}};
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "barrel";
        s.size = {1.6f, 2.2f, 1.6f};
        s.color = {0.62f, 0.36f, 0.18f, 1};
        s.shadowAxis = 0;
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "brick_wall";
        s.recipe = "brick_wall_pieces";
        s.size = {4.0f, 3.0f, 1.0f};
        s.color = {0.80f, 0.35f, 0.20f, 1};
        s.fit = ModelFit::None;
        s.partNames = {"footing", "brick", "cap"};
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "devil";
        s.size = {2.2f, 3.4f, 1.6f};
        s.color = {0.80f, 0.08f, 0.10f, 1};
        s.shadowAxis = 0;
        // An empty part list takes every part, here and in the other sheets with a single unlisted
        // group.
        s.groups = {{"body", -1, {}, {}, {}, {}, true}};
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "pickup";
        // The tier 3 shoe at 1.6 times its size: 0.704 x 0.72 x 1.68.
        s.size = shoeSize(3, 1.6f);
        s.color = {1.0f, 0.85f, 0.1f, 1};
        s.shadowAxis = 2;
        s.groups = {{"spin", -1, {}, {0, 0.25f, 0}, {}, {}, true}};
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "glow";
        s.size = {2.2f, 0.05f, 2.2f};
        s.color = {1.0f, 0.92f, 0.55f, 1};
        s.partNames = {"ring", "disc"};
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "door";
        s.size = {8.0f, 4.5f, 0.2f};
        s.color = {0.95f, 0.95f, 1.0f, 0.75f};
        s.fit = ModelFit::Stretch;
        s.partNames = {"post_left", "post_right", "lintel", "strip", "panel"};
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "road";
        s.size = {22.0f, 0.5f, 8.0f};
        s.color = {0.27f, 0.29f, 0.35f, 1};
        s.fit = ModelFit::Stretch;
        s.partNames = {"asphalt", "edge_left", "kerb_left", "edge_right", "kerb_right", "dash"};
        s.repeatPart = 5;
        s.repeatAxis = 2;
        s.repeatEvery = 5.5f;
        all.push_back(s);
    }
    {
        ModelSheet s;
        s.name = "scenery";
        s.recipe = "scenery_pieces";
        s.size = {16, 1, 44};
        s.color = {0.30f, 0.64f, 0.27f, 1};
        s.fit = ModelFit::None;
        s.reach = 1.05f;
        // Each piece's parts under a node at the piece's place.
        const char* names[] = {"lamp", "pine",    "tree_autumn", "tree_leaf", "tree_light",
                               "bush", "bloom_0", "bloom_1",     "bloom_2",   "rock"};
        // Parts per piece, in the order sceneryPieces adds them; they must add up to its 22.
        const int counts[] = {3, 3, 3, 3, 3, 2, 1, 1, 1, 2};
        float x = 0;
        int first = 0;
        for (int g = 0; g < 10; ++g) {
            // A flower's piece is its own place: the layout sets it at its height.
            const bool bloom = g >= 6 && g <= 8;
            // The group stands at the piece's place, so the parts under it are stored relative to
            // that place and the piece can be used without its offset in the row.
            Group group{names[g], -1, {}, {x, bloom ? 1.05f : 0, 0}, {}, {}, true};
            for (int i = 0; i < counts[g]; ++i) group.parts.push_back(first + i);
            first += counts[g];
            s.groups.push_back(group);
            // Repeats the steps of sceneryPieces: 1 after the bush and the first two flowers, 6
            // elsewhere. That puts the bush at 30, the flowers at 31 to 33 and the rock at 39.
            x += g >= 5 && g < 8 ? 1 : kPieceSpacing;
        }
        all.push_back(s);
    }
    // Held for the whole loop, which reads each era's look out of it.
    const std::shared_ptr<const content::PhoneLooks> looks = sourcePhoneLooks();
    for (std::size_t era = 0; era < content::kPhoneEras; ++era) {
        const content::PhoneLook& look = looks->era(era);
        ModelSheet s;
        s.name = content::phoneModelName(era);
        s.size = look.body;
        s.color = look.color;
        all.push_back(s);
        // The showcase model shares the phone's size and colour, but its different name picks a
        // different recipe.
        ModelSheet show = s;
        show.name = content::phoneShowcaseModelName(era);
        // The turn of 62 degrees about y moves from the parts to the "phone" node: the parts are
        // stored unturned relative to it, and the node carries the turn.
        show.groups = {{"phone", -1, {}, {}, Quat::fromEuler(0, 62, 0), {}, true}};
        all.push_back(show);
    }
    // For models that need no groups, part names or flags. A shadowAxis of -1 writes no axis.
    const auto simple = [&](const char* name, Vec3 size, Color color, int shadowAxis) {
        ModelSheet s;
        s.name = name;
        s.size = size;
        s.color = color;
        s.shadowAxis = shadowAxis;
        all.push_back(s);
    };
    simple("car", {4.2f, 1.2f, 6.5f}, {0.85f, 0.10f, 0.12f, 1}, 2);
    simple("pistol", {0.2f, 0.3f, 0.8f}, {0.15f, 0.15f, 0.18f, 1}, -1);
    simple("bullet", {0.18f, 0.18f, 0.6f}, {1.0f, 0.85f, 0.2f, 1}, -1);
    simple("money", {0.45f, 0.3f, 0.7f}, {0.35f, 0.75f, 0.35f, 1}, -1);
    {
        ModelSheet s;
        s.name = "companion";
        s.size = {0.8f, 2.0f, 0.8f};
        s.color = {0.95f, 0.45f, 0.70f, 1};
        s.fit = ModelFit::None;
        s.shadow = false;
        s.partNames = {"dress", "waist", "head", "hair", "arm_left_mesh", "arm_right_mesh"};
        // As with the runner, the arms' resting tilt of 12 degrees is taken out of the parts, and
        // their nodes are stored without it.
        s.groups = {
            {"body", -1, {0, 1, 2, 3}, {}, {}, {}, true},
            {"arm_left", 0, {4}, {-0.3f, 0.55f, 0}, Quat::fromEuler(0, 0, -12), {}, false},
            {"arm_right", 0, {5}, {0.3f, 0.55f, 0}, Quat::fromEuler(0, 0, 12), {}, false},
        };
        all.push_back(s);
    }
    simple("tree", {2.2f, 4.0f, 2.2f}, {0.22f, 0.58f, 0.20f, 1}, 0);
    simple("house", {9.0f, 9.0f, 7.5f}, {0.85f, 0.78f, 0.65f, 1}, -1);
    simple("lamp", {0.4f, 5.5f, 0.4f}, {0.30f, 0.32f, 0.36f, 1}, -1);
    simple("cactus", {2.2f, 4.0f, 2.2f}, {0.30f, 0.55f, 0.25f, 1}, 0);
    simple("mesa", {9.0f, 9.0f, 7.5f}, {0.75f, 0.45f, 0.30f, 1}, -1);
    simple("pole", {0.4f, 5.5f, 0.4f}, {0.40f, 0.28f, 0.18f, 1}, -1);
    return all;
}

}  // namespace recipes
