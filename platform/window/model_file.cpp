/*
 * Turns binary glTF into the game's model assets and keeps finished sets for the process. A parsed
 * file goes through one walk of its scene, in which poses, materials and triangles are checked,
 * mirrored into left-handed axes and appended to a flat node list, parents before children. Meshes
 * land in the set that the batch of folders shares, where equal ones become one, and nodes point
 * into it. Reading folders puts good files into the set's assets and the messages of bad ones into
 * its errors. A map of sets behind a mutex, keyed by folder list, is filled by one blocking load
 * or by the stepwise reader.
 */
#include "platform/window/model_file.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>

namespace engine::window {

namespace {

namespace fs = std::filesystem;

// A number of the file as a float: one beyond a float's range is the largest float of its sign
// (a plain conversion of it would be undefined).
float toFloat(double v) {
    // The largest float converts to double exactly, so both comparisons are exact. A NaN fails
    // both and comes through as NaN.
    constexpr double kMax = std::numeric_limits<float>::max();
    return v > kMax    ? std::numeric_limits<float>::max()
           : v < -kMax ? -std::numeric_limits<float>::max()
                       : static_cast<float>(v);
}

// Mirrors x between the game's left-handed axes and glTF's right-handed ones.
Vec3 mirrored(Vec3 v) { return {-v.x, v.y, v.z}; }
// Mirroring x keeps the sense of a turn about x and reverses turns about y and z, so those two
// parts change sign. A quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707),
// a quarter turn the other way.
Quat mirrored(Quat q) { return {q.x, -q.y, -q.z, q.w}; }

// A missing key, a value of another kind and extras that are not an object give `otherwise`, so a
// mistyped setting falls back quietly instead of failing the file.
float number(const tinygltf::Value& v, const char* key, float otherwise) {
    if (!v.IsObject() || !v.Has(key)) return otherwise;
    const tinygltf::Value& n = v.Get(key);
    return n.IsNumber() ? toFloat(n.GetNumberAsDouble()) : otherwise;
}

// Writes `out` in one go once the third number has passed, so a missing or malformed array leaves
// the caller's default whole. The size of the scene and a band's mul and add rely on this, as
// those callers ignore the result.
bool vec3(const tinygltf::Value& v, const char* key, Vec3& out) {
    if (!v.IsObject() || !v.Has(key)) return false;
    const tinygltf::Value& a = v.Get(key);
    if (!a.IsArray() || a.ArrayLen() != 3) return false;
    float f[3];
    for (int i = 0; i < 3; ++i) {
        if (!a.Get(i).IsNumber()) return false;
        f[i] = toFloat(a.Get(i).GetNumberAsDouble());
    }
    out = {f[0], f[1], f[2]};
    return true;
}

// A missing key or a value that is no string reads as an empty string, which callers take as the
// setting's default: fit keeps its initial value, flourish maps to None and axisOf gives -1.
std::string text(const tinygltf::Value& v, const char* key) {
    if (!v.IsObject() || !v.Has(key) || !v.Get(key).IsString()) return {};
    return v.Get(key).Get<std::string>();
}

// -1 stands for no axis. A shadow axis may stay -1, while readModel refuses a repeating node that
// has it.
int axisOf(const std::string& name) {
    return name == "x" ? 0 : name == "y" ? 1 : name == "z" ? 2 : -1;
}

// The elements of an accessor as floats (count x components), from any stride.
bool readFloats(const tinygltf::Model& m, int index, int components, std::vector<float>& out,
                std::string& error) {
    // The indices come straight from the file, so the chain from accessor to view to buffer is
    // checked link by link before a byte is read. `out` is written after the last check.
    if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size()) {
        error = "an attribute names no accessor";
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
    // `components` has to be 3 or 1: whatever is not 3 is checked as a scalar, while the element
    // size below still follows `components`.
    const int wanted = components == 3 ? TINYGLTF_TYPE_VEC3 : TINYGLTF_TYPE_SCALAR;
    // Sparse accessors are refused because the copy below reads the plain buffer view and would
    // miss their substituted elements.
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.type != wanted || a.sparse.isSparse ||
        a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m.bufferViews.size()) {
        error = "positions and normals must be 3 floats a vertex";
        return false;
    }
    const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m.buffers.size()) {
        error = "a buffer view names no buffer";
        return false;
    }
    const std::vector<unsigned char>& data = m.buffers[static_cast<std::size_t>(view.buffer)].data;
    const std::size_t size = sizeof(float) * static_cast<std::size_t>(components);
    // A stride of 0 means tightly packed, one element straight after another.
    const std::size_t stride = view.byteStride ? view.byteStride : size;
    const std::size_t start = view.byteOffset + a.byteOffset;
    // No more elements than bytes: the sums below cannot wrap around.
    if (a.count > data.size() || stride > data.size() || view.byteOffset > data.size() ||
        a.byteOffset > data.size()) {
        error = "an accessor runs past the end of its buffer";
        return false;
    }
    // The last element needs its own size, not a whole stride: four positions interleaved with
    // normals, at offset 0 and stride 24, end at 24 x 3 + 12 = 84 bytes. The range has to fit both
    // the buffer and the view's own length. A count of 0 is let through first, as count - 1 would
    // wrap around.
    if (a.count > 0 && (start + stride * (a.count - 1) + size > data.size() ||
                        a.byteOffset + stride * (a.count - 1) + size > view.byteLength)) {
        error = "an accessor runs past the end of its buffer";
        return false;
    }
    out.resize(a.count * static_cast<std::size_t>(components));
    // Copied as bytes, since an element may start at an address that is not aligned for a float.
    for (std::size_t i = 0; i < a.count; ++i)
        std::memcpy(&out[i * static_cast<std::size_t>(components)], &data[start + i * stride],
                    size);
    return true;
}

// Gives 32-bit indices below `vertices`, whatever width the file used. A primitive without indices
// gets 0, 1, 2 and so on, one per vertex in file order.
bool readIndices(const tinygltf::Model& m, int index, std::size_t vertices,
                 std::vector<std::uint32_t>& out, std::string& error) {
    if (index < 0) {
        out.resize(vertices);
        for (std::size_t i = 0; i < vertices; ++i) out[i] = static_cast<std::uint32_t>(i);
        return true;
    }
    if (static_cast<std::size_t>(index) >= m.accessors.size()) {
        error = "the indices name no accessor";
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
    std::size_t size = 0;
    switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            size = 1;
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            size = 2;
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            size = 4;
            break;
        default:
            error = "indices must be unsigned 8, 16 or 32-bit numbers";
            return false;
    }
    if (a.type != TINYGLTF_TYPE_SCALAR || a.bufferView < 0 ||
        static_cast<std::size_t>(a.bufferView) >= m.bufferViews.size()) {
        error = "indices must be one number each";
        return false;
    }
    const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m.buffers.size()) {
        error = "a buffer view names no buffer";
        return false;
    }
    const std::vector<unsigned char>& data = m.buffers[static_cast<std::size_t>(view.buffer)].data;
    const std::size_t stride = view.byteStride ? view.byteStride : size;
    const std::size_t start = view.byteOffset + a.byteOffset;
    // No more elements than bytes: the sums below cannot wrap around.
    if (a.count > data.size() || stride > data.size() || view.byteOffset > data.size() ||
        a.byteOffset > data.size()) {
        error = "an accessor runs past the end of its buffer";
        return false;
    }
    if (a.count > 0 && (start + stride * (a.count - 1) + size > data.size() ||
                        a.byteOffset + stride * (a.count - 1) + size > view.byteLength)) {
        error = "the indices run past the end of their buffer";
        return false;
    }
    // readPrimitive swaps corners three at a time, so a list that ends within a triangle is
    // refused here.
    if (a.count % 3 != 0) {
        error = "the indices are not whole triangles";
        return false;
    }
    out.resize(a.count);
    for (std::size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = &data[start + i * stride];
        std::uint32_t v = 0;
        if (size == 1) {
            v = *p;
        } else if (size == 2) {
            // The stride may leave 16 and 32-bit values unaligned, so they are copied out instead
            // of read through a cast pointer.
            std::uint16_t s = 0;
            std::memcpy(&s, p, 2);
            v = s;
        } else {
            std::memcpy(&v, p, 4);
        }
        // The renderer hands these indices to the GL as they are, so one past the last vertex is
        // stopped here. With 4 vertices, 3 passes and 4 fails the file.
        if (v >= vertices) {
            error = "an index names a vertex the mesh does not have";
            return false;
        }
        out[i] = v;
    }
    return true;
}

// One copy of each distinct mesh in the set.
const ModelMesh* shared(ModelSet& set, ModelMesh mesh) {
    // Compares whole arrays against the meshes so far, so the cost grows with the set. One unequal
    // float is enough to make a new mesh.
    for (const auto& m : set.meshes)
        if (m->vertices == mesh.vertices && m->indices == mesh.indices) return m.get();
    // The set owns the mesh through a unique_ptr, so the address handed out stays valid while the
    // vector grows and for as long as the set lives.
    set.meshes.push_back(std::make_unique<ModelMesh>(std::move(mesh)));
    return set.meshes.back().get();
}

// A primitive's triangles, mirrored into the game's axes (which also turns their winding).
bool readPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, ModelSet& set,
                   const ModelMesh*& out, std::string& error) {
    // -1 is what a tinygltf primitive holds when its mode was not set, and glTF's default mode is
    // triangles.
    if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) {
        error = "only triangle meshes are drawn";
        return false;
    }
    const auto pos = p.attributes.find("POSITION");
    const auto nor = p.attributes.find("NORMAL");
    if (pos == p.attributes.end() || nor == p.attributes.end()) {
        error = "a mesh needs POSITION and NORMAL";
        return false;
    }
    std::vector<float> positions, normals;
    if (!readFloats(m, pos->second, 3, positions, error) ||
        !readFloats(m, nor->second, 3, normals, error))
        return false;
    if (positions.size() != normals.size()) {
        error = "a mesh has not as many normals as positions";
        return false;
    }
    const std::size_t count = positions.size() / 3;
    ModelMesh mesh;
    if (!readIndices(m, p.indices, count, mesh.indices, error)) return false;
    // Six floats a vertex, position then normal: the layout that Renderer::makeMesh describes to
    // the GL.
    mesh.vertices.resize(count * 6);
    for (std::size_t i = 0; i < count; ++i) {
        mesh.vertices[i * 6 + 0] = -positions[i * 3 + 0];
        mesh.vertices[i * 6 + 1] = positions[i * 3 + 1];
        mesh.vertices[i * 6 + 2] = positions[i * 3 + 2];
        mesh.vertices[i * 6 + 3] = -normals[i * 3 + 0];
        mesh.vertices[i * 6 + 4] = normals[i * 3 + 1];
        mesh.vertices[i * 6 + 5] = normals[i * 3 + 2];
    }
    // Mirroring one axis turns a triangle inside out. Swapping its last two corners, 0 1 2 to 0 2
    // 1, makes the winding agree with the normals again, which back-face culling in the renderer
    // depends on.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
    out = shared(set, std::move(mesh));
    return true;
}

// Takes the name, the colour, the glow and, from the extras, the tint rule. A base colour that
// does not have four numbers keeps ModelMaterial's own default.
ModelMaterial readMaterial(const tinygltf::Material& g) {
    ModelMaterial mat;
    mat.name = g.name;
    const auto& base = g.pbrMetallicRoughness.baseColorFactor;
    if (base.size() == 4)
        mat.color = {toFloat(base[0]), toFloat(base[1]), toFloat(base[2]), toFloat(base[3])};
    // The glow is the emissive colour over the base colour: emissive equal to base glows fully.
    float emissive = 0;
    for (double e : g.emissiveFactor) emissive = std::max(emissive, toFloat(e));
    const float brightest = std::max({mat.color.r, mat.color.g, mat.color.b});
    // A ratio clamped to 1: an emissive peak of 0.4 over a base peak of 0.8 glows by 0.5. Over a
    // nearly black base the division would blow up, so there an emission above 0 counts as a full
    // glow.
    mat.emissive = emissive <= 0        ? 0
                   : brightest <= 1e-6f ? 1
                                        : std::clamp(emissive / brightest, 0.0f, 1.0f);
    mat.doubleSided = g.doubleSided;
    const tinygltf::Value& x = g.extras;
    // clamp, tintAlpha and alphaMax are read inside this branch, so they have no effect in extras
    // without a tint array.
    if (x.IsObject() && x.Has("tint") && x.Get("tint").IsArray()) {
        const tinygltf::Value& bands = x.Get("tint");
        for (std::size_t i = 0; i < bands.ArrayLen(); ++i) {
            const tinygltf::Value& b = bands.Get(static_cast<int>(i));
            TintBand band;
            // A band without upTo reaches to 1e9, in effect without an upper end. The bands keep
            // the file's order.
            band.upTo = number(b, "upTo", 1e9f);
            vec3(b, "mul", band.mul);
            vec3(b, "add", band.add);
            mat.tint.push_back(band);
        }
        mat.clamp = x.Has("clamp") && x.Get("clamp").IsBool() && x.Get("clamp").Get<bool>();
        mat.tintAlpha =
            x.Has("tintAlpha") && x.Get("tintAlpha").IsBool() && x.Get("tintAlpha").Get<bool>();
        mat.alphaMax = number(x, "alphaMax", 1);
    }
    return mat;
}

// A node's pose from its TRS or its matrix (turned, stretched and moved; never sheared).
void readPose(const tinygltf::Node& g, ModelNode& node) {
    // A matrix of 16 numbers takes precedence over separate translation, rotation and scale. glTF
    // stores it by columns: numbers 0 to 2, 4 to 6 and 8 to 10 are the three axes, 12 to 14 the
    // translation.
    if (g.matrix.size() == 16) {
        const auto& m = g.matrix;
        Vec3 c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = {toFloat(m[static_cast<std::size_t>(i * 4)]),
                    toFloat(m[static_cast<std::size_t>(i * 4 + 1)]),
                    toFloat(m[static_cast<std::size_t>(i * 4 + 2)])};
        node.translation = {toFloat(m[12]), toFloat(m[13]), toFloat(m[14])};
        node.scale = {c[0].length(), c[1].length(), c[2].length()};
        // Column lengths are not negative, so a mirroring matrix shows in its determinant. The
        // sign goes to x, and dividing that column by the negative scale leaves a proper rotation
        // for the conversion below.
        if (dot(cross(c[0], c[1]), c[2]) < 0) node.scale.x = -node.scale.x;
        for (int i = 0; i < 3; ++i) {
            const float s = i == 0 ? node.scale.x : i == 1 ? node.scale.y : node.scale.z;
            // An axis squashed to almost nothing is left as it is rather than divided by zero.
            if (std::fabs(s) > 1e-12f) c[i] = c[i] * (1 / s);
        }
        // The rotation matrix's columns to a quaternion.
        const float trace = c[0].x + c[1].y + c[2].z;
        Quat q;
        // Picks the branch whose divisor is large, as dividing by a part near zero would lose
        // precision. A half turn about x has the columns (1, 0, 0), (0, -1, 0), (0, 0, -1) and
        // trace -1: the x branch gives s = 4 and q = (1, 0, 0, 0).
        if (trace > 0) {
            const float s = std::sqrt(trace + 1) * 2;
            q = {(c[1].z - c[2].y) / s, (c[2].x - c[0].z) / s, (c[0].y - c[1].x) / s, s / 4};
        } else if (c[0].x > c[1].y && c[0].x > c[2].z) {
            const float s = std::sqrt(1 + c[0].x - c[1].y - c[2].z) * 2;
            q = {s / 4, (c[1].x + c[0].y) / s, (c[2].x + c[0].z) / s, (c[1].z - c[2].y) / s};
        } else if (c[1].y > c[2].z) {
            const float s = std::sqrt(1 + c[1].y - c[0].x - c[2].z) * 2;
            q = {(c[1].x + c[0].y) / s, s / 4, (c[2].y + c[1].z) / s, (c[2].x - c[0].z) / s};
        } else {
            const float s = std::sqrt(1 + c[2].z - c[0].x - c[1].y) * 2;
            q = {(c[2].x + c[0].z) / s, (c[2].y + c[1].z) / s, s / 4, (c[0].y - c[1].x) / s};
        }
        node.rotation = q.normalized();
    } else {
        if (g.translation.size() == 3)
            node.translation = {toFloat(g.translation[0]), toFloat(g.translation[1]),
                                toFloat(g.translation[2])};
        if (g.rotation.size() == 4)
            node.rotation = {toFloat(g.rotation[0]), toFloat(g.rotation[1]), toFloat(g.rotation[2]),
                             toFloat(g.rotation[3])};
        if (g.scale.size() == 3)
            node.scale = {toFloat(g.scale[0]), toFloat(g.scale[1]), toFloat(g.scale[2])};
    }
    // The scale needs no mirroring: flipping x leaves a stretch along x as it was.
    node.translation = mirrored(node.translation);
    node.rotation = mirrored(node.rotation);
}

}  // namespace

namespace {

// Reads the settings, then the materials, then the nodes, whose material indices are checked
// against the list already read. After a failure the asset may be half filled, so the caller drops
// it, as readInto does.
bool readModel(const tinygltf::Model& m, const std::string& path, const std::string& name,
               ModelSet& set, ModelAsset& asset, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (m.scenes.empty()) return fail("the file has no scene");
    // A default scene that is unset or out of range falls back to the first one.
    const std::size_t sceneIndex =
        m.defaultScene >= 0 && static_cast<std::size_t>(m.defaultScene) < m.scenes.size()
            ? static_cast<std::size_t>(m.defaultScene)
            : 0;
    const tinygltf::Scene& scene = m.scenes[sceneIndex];

    asset = ModelAsset{};
    asset.name = name;
    const tinygltf::Value& x = scene.extras;
    vec3(x, "size", asset.size);
    const std::string fit = text(x, "fit");
    if (fit == "stretch")
        asset.fit = ModelFit::Stretch;
    else if (fit == "none")
        asset.fit = ModelFit::None;
    else if (!fit.empty() && fit != "parts")
        return fail("the scene's fit \"" + fit + "\" is none of parts, stretch, none");
    asset.shadowDiameter = number(x, "shadow", 0);
    asset.shadowAxis = axisOf(text(x, "shadowAxis"));
    asset.reach = number(x, "reach", 0);
    static const std::map<std::string, Flourish, std::less<>> kFlourishes = {
        {"", Flourish::None},
        {"sparkle", Flourish::Sparkle},
        {"confetti", Flourish::Confetti},
        {"crash", Flourish::Crash},
        {"finish", Flourish::Finish},
        {"filed", Flourish::Filed}};
    // A missing flourish reads as the empty name and maps to None. An unknown one fails the file,
    // so a misspelling shows up as an error.
    const auto flourish = kFlourishes.find(text(x, "flourish"));
    if (flourish == kFlourishes.end())
        return fail("the scene's flourish \"" + text(x, "flourish") + "\" is not known");
    asset.flourish = flourish->second;

    for (const tinygltf::Material& g : m.materials) asset.materials.push_back(readMaterial(g));
    // The nodes under the scene, parents first; a mesh of several primitives becomes one child
    // node per primitive.
    std::vector<char> seen(m.nodes.size(), 0);
    std::string why;
    constexpr int kDeepest = 64;
    // Appends a node, then its meshes, then its children, so a parent's index is below those of
    // its descendants. A root gets parent -1.
    const std::function<bool(int, int, int)> visit = [&](int index, int parent, int depth) {
        if (depth > kDeepest)
            return fail("nodes are nested more than " + std::to_string(kDeepest) + " deep"), false;
        if (index < 0 || static_cast<std::size_t>(index) >= m.nodes.size())
            return fail("a node names a child it does not have"), false;
        // Catches loops too: a node that is its own descendant is met a second time here instead
        // of recursing further.
        if (seen[static_cast<std::size_t>(index)]++)
            return fail("node " + std::to_string(index) + " is under two parents"), false;
        const tinygltf::Node& g = m.nodes[static_cast<std::size_t>(index)];
        ModelNode node;
        node.name = g.name;
        node.parent = parent;
        readPose(g, node);
        if (g.extras.IsObject() && g.extras.Has("repeat")) {
            const tinygltf::Value& r = g.extras.Get("repeat");
            node.repeatAxis = axisOf(text(r, "axis"));
            node.repeatEvery = number(r, "every", 0);
            // A missing `every` reads as 0 and is refused here along with a negative one.
            if (node.repeatAxis < 0 || node.repeatEvery <= 0)
                return fail("node \"" + g.name + "\" repeats along no axis or every 0 units"),
                       false;
        }
        // Kept as an index because later push_backs may move the vector's elements, which would
        // leave a reference dangling.
        const int self = static_cast<int>(asset.nodes.size());
        asset.nodes.push_back(node);
        if (g.mesh >= 0) {
            if (static_cast<std::size_t>(g.mesh) >= m.meshes.size())
                return fail("node \"" + g.name + "\" names a mesh the file does not have"), false;
            const tinygltf::Mesh& mesh = m.meshes[static_cast<std::size_t>(g.mesh)];
            for (std::size_t k = 0; k < mesh.primitives.size(); ++k) {
                const tinygltf::Primitive& p = mesh.primitives[k];
                const ModelMesh* read = nullptr;
                if (!readPrimitive(m, p, set, read, why))
                    return fail("mesh \"" + mesh.name + "\" of node \"" + g.name + "\": " + why),
                           false;
                // -1 marks a primitive that names no material or one out of range.
                const int material =
                    p.material >= 0 && static_cast<std::size_t>(p.material) < asset.materials.size()
                        ? p.material
                        : -1;
                if (mesh.primitives.size() == 1) {
                    asset.nodes[static_cast<std::size_t>(self)].mesh = read;
                    asset.nodes[static_cast<std::size_t>(self)].material = material;
                } else {
                    // On a node named wheel, two primitives become the children wheel#0 and
                    // wheel#1; the node itself keeps the pose and carries no mesh.
                    ModelNode piece;
                    piece.name = g.name + "#" + std::to_string(k);
                    piece.parent = self;
                    piece.mesh = read;
                    piece.material = material;
                    asset.nodes.push_back(piece);
                }
            }
        }
        if (!g.children.empty()) {
            // A turned child under an uneven stretch would be sheared, which translation, rotation
            // and scale cannot express. The tolerance is relative: (1, 1, 1.00005) passes, (1, 2,
            // 1) fails, and so does a mirrored (-1, 1, 1), whose parts differ by 2.
            const Vec3 s = asset.nodes[static_cast<std::size_t>(self)].scale;
            if (std::fabs(s.x - s.y) > 1e-4f * std::fabs(s.x) + 1e-6f ||
                std::fabs(s.x - s.z) > 1e-4f * std::fabs(s.x) + 1e-6f)
                return fail("node \"" + g.name +
                            "\" has children and is stretched unevenly (scale it evenly, or its "
                            "meshes instead)"),
                       false;
        }
        for (int child : g.children)
            if (!visit(child, self, depth + 1)) return false;
        return true;
    };
    for (int root : scene.nodes)
        if (!visit(root, -1, 0)) return false;
    if (asset.nodes.empty()) return fail("the scene has no nodes");
    return true;
}

}  // namespace

// `name` becomes the asset's name, while `path` goes into the messages. Warnings from tinygltf are
// dropped.
bool readModelFile(const std::string& path, const std::string& name, ModelSet& set,
                   ModelAsset& asset, std::string& error) {
    tinygltf::TinyGLTF gltf;
    tinygltf::Model m;
    std::string err, warn;
    if (!gltf.LoadBinaryFromFile(&m, &err, &warn, path)) {
        error = path + ": " + (err.empty() ? "not a glTF binary file" : err);
        return false;
    }
    return readModel(m, path, name, set, asset, error);
}

// The label serves as the asset's name as well.
bool readModelBytes(const unsigned char* bytes, std::size_t size, const std::string& label,
                    ModelSet& set, ModelAsset& asset, std::string& error) {
    tinygltf::TinyGLTF gltf;
    tinygltf::Model m;
    std::string err, warn;
    // tinygltf takes the length as an unsigned int, so a larger size is refused before the cast
    // could cut it down.
    if (size > 0xffffffffu ||
        !gltf.LoadBinaryFromMemory(&m, &err, &warn, bytes, static_cast<unsigned>(size))) {
        error = label + ": " + (err.empty() ? "not a glTF binary file" : err);
        return false;
    }
    return readModel(m, label, label, set, asset, error);
}

namespace {

// The sets read once per process, by their folders; made on first use.
struct Loaded {
    // Guards `sets`, whose key is the folder list as given: the same folders in another order are
    // another entry.
    std::mutex mutex;
    std::map<std::vector<std::string>, std::shared_ptr<const ModelSet>> sets;
};
// A function-local static is built at the first call, and once even when several threads make that
// call together.
Loaded& loaded() {
    static Loaded kept;
    return kept;
}

// Every NAME.glb of the folders, folder by folder, each folder's sorted.
std::vector<fs::path> modelFiles(const std::vector<std::string>& folders) {
    std::vector<fs::path> out;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".glb") files.push_back(entry.path());
        // Directory order is unspecified. Sorting makes the order of the files, and so of the
        // set's meshes, repeat from run to run.
        std::sort(files.begin(), files.end());
        out.insert(out.end(), files.begin(), files.end());
    }
    return out;
}

// Reads one file into the set, unless an earlier folder's file of that name was read.
void readInto(ModelSet& set, const fs::path& file) {
    const std::string name = file.stem().string();
    // A file that failed left no asset behind, so one of the same name in a later folder still
    // gets its turn.
    if (set.assets.contains(name)) return;
    ModelAsset asset;
    std::string error;
    if (readModelFile(file.string(), name, set, asset, error))
        set.assets.emplace(name, std::move(asset));
    else
        set.errors.push_back(error);
}

}  // namespace

// Returns an empty set, not null, when the folders hold no models.
std::shared_ptr<const ModelSet> readModelFolders(const std::vector<std::string>& folders) {
    auto set = std::make_shared<ModelSet>();
    for (const fs::path& file : modelFiles(folders)) readInto(*set, file);
    return set;
}

std::shared_ptr<const ModelSet> loadModelFolders(const std::vector<std::string>& folders) {
    // Held during the reading as well: a second thread asking for the same folders waits and then
    // gets the same set instead of reading the files again.
    const std::lock_guard lock(loaded().mutex);
    auto& sets = loaded().sets;
    if (const auto it = sets.find(folders); it != sets.end()) return it->second;
    return sets[folders] = readModelFolders(folders);
}

// files_ is built from folders_, so folders_ has to stay declared before it, as members are
// initialised in declaration order. Files are listed here and opened in step.
ModelFolderReading::ModelFolderReading(std::vector<std::string> folders)
    : folders_(std::move(folders)),
      files_(modelFiles(folders_)),
      set_(std::make_shared<ModelSet>()) {
    const std::lock_guard lock(loaded().mutex);
    // Starting at the end makes the first step return false and leaves the loaded set in place.
    if (loaded().sets.contains(folders_)) next_ = files_.size();
}

bool ModelFolderReading::step(std::size_t count) {
    // Also keeps a finished reading from publishing twice, since set_ has been given away by then.
    if (next_ >= files_.size()) return false;
    // Reads without the lock, so a load on another thread is not held up. With 5 files and a count
    // of 2, the calls read 2, 2 and 1 and return true, true and false.
    for (; count > 0 && next_ < files_.size(); --count) readInto(*set_, files_[next_++]);
    if (next_ < files_.size()) return true;
    const std::lock_guard lock(loaded().mutex);
    loaded().sets.emplace(folders_, std::move(set_));  // a load that came first keeps its own
    return false;
}

}  // namespace engine::window
