// The models' glTF files: what the loader reads from a file (nodes and their hierarchy,
// materials, the game's axes), the errors it gives for a file it cannot read, and that the
// exported files, with the game's animation of their nodes and the generated layouts, give the
// parts the recipes they were made from gave, pose for pose.
#include <gtest/gtest.h>

#include <tiny_gltf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/models.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "platform/model.h"
#include "platform/window/model_file.h"
#include "platform/window/unit_meshes.h"
#include "tools/export_models/export.h"

using engine::Color;
using engine::Quat;
using engine::Vec3;

namespace {

namespace fs = std::filesystem;

// A directory of its own for one test, deleted with its contents when the object goes out of
// scope. The name joins the process id and a counter, so tests running side by side, or several
// directories in one test, don't collide. Since loading the same folders again gives the set
// already read, a reused path could hand a test another test's models. Pass it by pointer or
// reference: a copy's destructor would delete the directory too.
struct TempDir {
    fs::path path;
    TempDir() {
        static int made = 0;
        path = fs::temp_directory_path() /
               ("model_file_test_" + std::to_string(::getpid()) + "_" + std::to_string(made++));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code doesn't throw, which matters in a destructor. A
        // directory the test has removed already is no error either, as in the test that deletes
        // its folders before loading.
        fs::remove_all(path, ec);
    }
};

// A small file written with tinygltf itself: a root with a child, two materials (one glowing,
// one tinted), one triangle.
void writeSmallFile(const std::string& path) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    // Three corners in the xy plane, three floats each: 36 bytes. The normals take the same, all
    // pointing along +z.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::uint16_t indices[] = {0, 1, 2, 0};  // padded to 4 bytes
    tinygltf::Buffer buffer;
    // Copies raw bytes onto the end of the buffer, so the order of the three calls below fixes the
    // offsets the views must use.
    const auto append = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        buffer.data.insert(buffer.data.end(), b, b + n);
    };
    append(positions, sizeof positions);
    append(normals, sizeof normals);
    append(indices, sizeof indices);
    // The model gets a copy of the buffer, so all the data has to be appended before this line.
    m.buffers.push_back(buffer);
    // Positions start at 0, normals at 36 and indices at 72. The last length is 6, not 8: three
    // 16-bit indices, leaving out the padding value that was appended with them.
    const std::size_t offsets[] = {0, 36, 72}, lengths[] = {36, 36, 6};
    // View i and accessor i describe the same block: 0 the positions, 1 the normals, 2 the
    // indices. The primitives below refer to the accessors by these numbers.
    for (int i = 0; i < 3; ++i) {
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = offsets[i];
        v.byteLength = lengths[i];
        m.bufferViews.push_back(v);
        tinygltf::Accessor a;
        a.bufferView = i;
        a.componentType =
            i < 2 ? TINYGLTF_COMPONENT_TYPE_FLOAT : TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        a.type = i < 2 ? TINYGLTF_TYPE_VEC3 : TINYGLTF_TYPE_SCALAR;
        a.count = 3;
        // glTF requires the bounds on the accessor used for POSITION; the others can go without.
        if (i == 0) a.minValues = {0, 0, 0}, a.maxValues = {1, 1, 0};
        m.accessors.push_back(a);
    }
    tinygltf::Material glow;
    glow.name = "lamp";
    glow.pbrMetallicRoughness.baseColorFactor = {1.0, 0.5, 0.0, 1.0};
    // Each channel is half the base colour's, and the reading test expects a single emissive
    // strength of 0.5 from it.
    glow.emissiveFactor = {0.5, 0.25, 0.0};
    tinygltf::Material tinted;
    tinted.name = "shirt";
    // The alpha of 0.5 here differs from the 0.7 the test tints with, so the result shows which of
    // the two was used.
    tinted.pbrMetallicRoughness.baseColorFactor = {0.2, 0.4, 0.6, 0.5};
    tinted.doubleSided = true;
    tinygltf::Value::Object band;
    // A band turns the object's colour into the material's, channel by channel: colour times "mul"
    // plus "add". A red of 0.4 gives 0.4 * 0.5 + 0.1 = 0.3, and a green of 0.8 gives 0.8 * 0.5 + 0
    // = 0.4.
    band["mul"] = tinygltf::Value(
        tinygltf::Value::Array{tinygltf::Value(0.5), tinygltf::Value(0.5), tinygltf::Value(0.5)});
    band["add"] = tinygltf::Value(
        tinygltf::Value::Array{tinygltf::Value(0.1), tinygltf::Value(0.0), tinygltf::Value(0.0)});
    tinygltf::Value::Object extras;
    extras["tint"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(band)});
    // With this set, the alpha comes from the object's colour instead of the base colour factor.
    extras["tintAlpha"] = tinygltf::Value(true);
    tinted.extras = tinygltf::Value(extras);
    m.materials = {glow, tinted};
    // Both meshes use the same accessors and differ only in name and material, which is what lets
    // the test check that the loader keeps one copy of the geometry for two nodes.
    for (int k = 0; k < 2; ++k) {
        tinygltf::Mesh mesh;
        mesh.name = k == 0 ? "lit" : "cloth";
        tinygltf::Primitive p;
        p.attributes = {{"POSITION", 0}, {"NORMAL", 1}};
        p.indices = 2;
        p.material = k;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        mesh.primitives.push_back(p);
        m.meshes.push_back(mesh);
    }
    tinygltf::Node root, child;
    root.name = "body";
    root.translation = {1, 2, 3};
    // A unit quaternion holds the sine and cosine of half the angle, so this is a turn of 0.5
    // radians.
    root.rotation = {0, std::sin(0.25), 0, std::cos(0.25)};  // turned about y
    root.mesh = 0;
    // An index into the model's node list, where the child is second. The scene below names just
    // the root; the child is reached through it.
    root.children = {1};
    child.name = "arm_left";
    child.scale = {2, 1, 1};
    child.mesh = 1;
    m.nodes = {root, child};
    tinygltf::Scene scene;
    scene.nodes = {0};
    // The scene's extras carry the settings of the whole model, which the reading test finds again
    // as the asset's size, fit and flourish.
    tinygltf::Value::Object sx;
    sx["size"] = tinygltf::Value(
        tinygltf::Value::Array{tinygltf::Value(1.0), tinygltf::Value(2.0), tinygltf::Value(1.0)});
    sx["fit"] = tinygltf::Value(std::string("none"));
    sx["flourish"] = tinygltf::Value(std::string("sparkle"));
    scene.extras = tinygltf::Value(sx);
    m.scenes = {scene};
    m.defaultScene = 0;
    tinygltf::TinyGLTF gltf;
    // The flags are: embed images, embed buffers, no pretty printing, write binary. Embedding
    // keeps the .glb whole in one file. A failed ASSERT returns from this helper only; the calling
    // test goes on and then fails at its own read.
    ASSERT_TRUE(gltf.WriteGltfSceneToFile(&m, path, true, true, false, true));
}

TEST(ModelFile, ReadsNodesMaterialsAndTheModelsSettings) {
    TempDir dir;
    const std::string path = (dir.path / "small.glb").string();
    writeSmallFile(path);
    engine::ModelSet set;
    engine::ModelAsset asset;
    std::string error;
    ASSERT_TRUE(engine::window::readModelFile(path, "small", set, asset, error)) << error;
    ASSERT_EQ(asset.nodes.size(), 2u);
    EXPECT_EQ(asset.nodes[0].name, "body");
    // A parent of -1 marks a root; otherwise it is an index into the asset's own nodes.
    EXPECT_EQ(asset.nodes[0].parent, -1);
    EXPECT_EQ(asset.nodes[1].name, "arm_left");
    EXPECT_EQ(asset.nodes[1].parent, 0);
    // Into the game's left-handed axes: x mirrored, and a turn about y the other way.
    EXPECT_EQ(asset.nodes[0].translation, (Vec3{-1, 2, 3}));
    // Mirroring x keeps the x part of a quaternion and negates y and z, so the file's sin(0.25)
    // comes back negative.
    EXPECT_NEAR(asset.nodes[0].rotation.y, -std::sin(0.25), 1e-6);
    EXPECT_EQ(asset.nodes[1].scale, (Vec3{2, 1, 1}));
    // One triangle, read once for both nodes, mirrored and wound the other way round.
    EXPECT_EQ(set.meshes.size(), 1u);
    // Compares the pointers, not the contents: the two nodes must share one mesh object.
    EXPECT_EQ(asset.nodes[0].mesh, asset.nodes[1].mesh);
    // Mirroring one axis turns a triangle inside out, so two of its indices are swapped to keep
    // the front face in front.
    EXPECT_EQ(asset.nodes[0].mesh->indices, (std::vector<std::uint32_t>{0, 2, 1}));
    // Vertices are a flat run of floats, position then normal, six to a vertex. Index 6 is
    // therefore the second corner's x, 1 in the file and -1 after mirroring.
    EXPECT_FLOAT_EQ(asset.nodes[0].mesh->vertices[6], -1.0f);
    ASSERT_EQ(asset.materials.size(), 2u);
    EXPECT_FLOAT_EQ(asset.materials[0].emissive, 0.5f);
    EXPECT_TRUE(asset.materials[0].tint.empty());
    // Without tint bands the object's colour is ignored: black goes in and the base colour comes
    // out.
    EXPECT_EQ(asset.materials[0].tinted({0, 0, 0, 1}), (Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(asset.materials[1].doubleSided);
    // Through the band, red is 0.4 * 0.5 + 0.1 = 0.3 and green 0.8 * 0.5 = 0.4, while alpha passes
    // through as 0.7.
    const Color t = asset.materials[1].tinted({0.4f, 0.8f, 1.0f, 0.7f});
    EXPECT_FLOAT_EQ(t.r, 0.3f);
    EXPECT_FLOAT_EQ(t.g, 0.4f);
    EXPECT_FLOAT_EQ(t.a, 0.7f);
    EXPECT_EQ(asset.size, (Vec3{1, 2, 1}));
    EXPECT_EQ(asset.fit, engine::ModelFit::None);
    EXPECT_EQ(asset.flourish, engine::Flourish::Sparkle);
}

TEST(ModelFile, ABadFileIsNamedInTheErrorAndTheOthersStillLoad) {
    TempDir dir;
    writeSmallFile((dir.path / "good.glb").string());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // folder is read.
    std::ofstream(dir.path / "junk.glb") << "this is no glTF file";
    // A file whose mesh has no normals.
    {
        tinygltf::Model m;
        tinygltf::TinyGLTF gltf;
        ASSERT_TRUE(
            gltf.LoadBinaryFromFile(&m, nullptr, nullptr, (dir.path / "good.glb").string()));
        // One primitive without normals is enough to refuse the file, though the second mesh still
        // has them.
        m.meshes[0].primitives[0].attributes.erase("NORMAL");
        ASSERT_TRUE(gltf.WriteGltfSceneToFile(&m, (dir.path / "flat.glb").string(), true, true,
                                              false, true));
    }
    const auto set = engine::window::loadModelFolders({dir.path.string()});
    EXPECT_TRUE(set->assets.contains("good"));
    EXPECT_FALSE(set->assets.contains("junk"));
    EXPECT_FALSE(set->assets.contains("flat"));
    // Stops here if the count is off, since the lines below index the list. The errors are
    // expected in order of file name, flat before junk.
    ASSERT_EQ(set->errors.size(), 2u);
    EXPECT_NE(set->errors[0].find((dir.path / "flat.glb").string()), std::string::npos);
    EXPECT_NE(set->errors[0].find("NORMAL"), std::string::npos) << set->errors[0];
    EXPECT_NE(set->errors[1].find((dir.path / "junk.glb").string()), std::string::npos);
    // Read once: the same folders give the same set.
    EXPECT_EQ(engine::window::loadModelFolders({dir.path.string()}), set);
}

// Reading a file a step, as the page's start does, gives the set a load gives at once (the
// first folder's readable file of a name wins, a bad file is named), and the load then reads
// nothing.
TEST(ModelFile, ReadingAFileAStepGivesTheSetOfALoad) {
    TempDir first, second, once;
    // The first folder and the separate "once" folder get the same content: a readable a and an
    // unreadable b.
    for (const TempDir* d : {&first, &once}) {
        writeSmallFile((d->path / "a.glb").string());
        std::ofstream(d->path / "b.glb") << "this is no glTF file";
    }
    writeSmallFile((second.path / "b.glb").string());
    writeSmallFile((second.path / "c.glb").string());
    std::ofstream(second.path / "notes.txt") << "not a model";
    const std::vector<std::string> folders = {first.path.string(), second.path.string()};

    engine::window::ModelFolderReading reading(folders);
    // Two .glb files in each of the two folders. The second b counts although it shares its name,
    // and notes.txt does not count.
    EXPECT_EQ(reading.files(), 4u);
    // A step returns true while files remain, so the call that reads the last one returns false
    // without entering the body. Starting at 1 counts that call: three true results and one false
    // make 4.
    int steps = 1;
    while (reading.step(1)) ++steps;
    EXPECT_EQ(steps, 4);
    // The files are gone: what the load gives is what the steps read.
    fs::remove_all(first.path);
    // Both folders must be gone before the load, otherwise it could pass by reading the files
    // afresh.
    fs::remove_all(second.path);
    const auto set = engine::window::loadModelFolders(folders);
    for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(set->assets.contains(name)) << name;
    // The first folder's b is no glTF file: the second folder's is taken, and the first named.
    ASSERT_EQ(set->errors.size(), 1u);
    EXPECT_NE(set->errors[0].find((first.path / "b.glb").string()), std::string::npos)
        << set->errors[0];

    // Folders loaded already are not read again.
    const auto loaded = engine::window::loadModelFolders({once.path.string()});
    engine::window::ModelFolderReading again({once.path.string()});
    // Even with room for ten files there is nothing to do, so the first step reports the end.
    EXPECT_FALSE(again.step(10));
    EXPECT_EQ(engine::window::loadModelFolders({once.path.string()}), loaded);
}

// ---------------------------------------------------------------------------------------------
// The exported files against the recipes.

struct Case {
    std::string model;
    // Animator booleans set to true before the parts are built; they have no effect when the case
    // has no animator.
    std::vector<std::string> flags;
    // When false, the object gets no Animator component and the context carries a null pointer, a
    // case that both the recipe and the library have to handle.
    bool animator = true;
    float time = 0;
    Vec3 size;
    Color color;
    // Last and defaulted, so a case can leave it out; the two scenery cases use it to stand on
    // opposite sides of x = 0.
    Vec3 position{};
};

// A part's corner points: where its unit box's corners land (position, turn and stretch).
std::vector<Vec3> corners(Vec3 p, Quat r, Vec3 s) {
    std::vector<Vec3> out;
    // The bits of k choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z. For k = 5
    // that is +x, -y, +z. This fixed order lets two lists be compared index by index.
    for (int k = 0; k < 8; ++k) {
        const Vec3 c{(k & 1 ? 0.5f : -0.5f) * s.x, (k & 2 ? 0.5f : -0.5f) * s.y,
                     (k & 4 ? 0.5f : -0.5f) * s.z};
        // Stretch first, then turn, then move. Comparing the resulting points rather than
        // quaternions also accepts q and -q, which are the same turn.
        out.push_back(p + r.rotate(c));
    }
    return out;
}

// Points are compared by distance; the colour overload below compares each channel by itself,
// alpha included.
bool near(Vec3 a, Vec3 b, float eps) { return (a - b).length() <= eps; }
bool near(Color a, Color b, float eps) {
    return std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps &&
           std::fabs(a.b - b.b) <= eps && std::fabs(a.a - b.a) <= eps;
}

// Gives the length of the vertex array for a recipe's shape, by which the test recognises a mesh
// read from a file. The segment counts must stay equal to those the exported meshes are built
// with, or no part of that shape will match.
std::size_t vertexCount(recipes::PartMesh m) {
    using namespace engine::window;
    switch (m) {
        case recipes::PartMesh::Box:
            return boxMesh().vertices.size();
        case recipes::PartMesh::Sphere:
            return sphereMesh(9, 14).vertices.size();
        case recipes::PartMesh::CoarseSphere:
            return sphereMesh(5, 8).vertices.size();
        case recipes::PartMesh::Cylinder:
            return roundMesh(16, 0.5f).vertices.size();
        case recipes::PartMesh::Cone:
            return roundMesh(12, 0.0f).vertices.size();
        case recipes::PartMesh::Torus:
            return torusMesh(16, 6).vertices.size();
        case recipes::PartMesh::Plane:
            return squareMesh(false).vertices.size();
    }
    // Reached only for a value outside the enumerators listed. Leaving out a default case lets the
    // compiler warn when a new shape is not handled.
    return 0;
}

// Exports every recipe sheet once for the suite into a shared directory. The file is named after
// the sheet, and that name is the one the loaded asset is looked up by.
class ExportedModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        for (const recipes::ModelSheet& sheet : recipes::allSheets()) {
            std::string error;
            ASSERT_TRUE(
                recipes::exportModel(sheet, (dir_->path / (sheet.name + ".glb")).string(), error))
                << error;
        }
    }
    static void TearDownTestSuite() {
        // Deleting the object also removes the exported files from disk.
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* ExportedModels::dir_ = nullptr;

TEST_F(ExportedModels, GiveTheRecipesPartsInEveryPose) {
    const auto library = content::gameModels();
    const auto set = engine::window::loadModelFolders({dir_->path.string()});
    ASSERT_TRUE(set->errors.empty()) << set->errors.front();
    library->use(set);
    const Color skin{0.3f, 0.6f, 0.9f, 1};
    // Each row is built twice, by the recipe and from the exported file. The runner appears
    // without an animator and in several poses, while door, road and scenery repeat with another
    // size or position, so that layouts depending on these are compared too.
    const std::vector<Case> cases = {
        {"runner", {}, false, 1.3f, {0.9f, 2, 0.9f}, skin},
        {"runner", {}, true, 0.7f, {0.9f, 2, 0.9f}, skin},
        {"runner", {content::kPoseRunning}, true, 0.37f, {0.9f, 2, 0.9f}, skin},
        {"runner", {content::kPoseWon}, true, 2.1f, {0.9f, 2, 0.9f}, skin},
        {"runner", {content::kPoseLost, content::kPoseCrashed}, true, 0.5f, {0.9f, 2, 0.9f}, skin},
        {"shoe_0", {}, true, 0, {0.65f, 0.61f, 1.5f}, {0.95f, 0.95f, 0.95f, 1}},
        {"shoe_5", {}, true, 0, {0.8f, 0.9f, 1.9f}, {0.12f, 0.12f, 0.14f, 1}},
        {"shoe_11", {}, true, 0, {1.3f, 1.5f, 3.2f}, {0.78f, 0.70f, 1.00f, 1}},
        {"picked_shoe_13", {}, true, 0, {0.64f, 0.75f, 1.55f}, {1, 0.3f, 0.3f, 1}},
        {"prize_shoe_7", {}, true, 0, {1.0f, 1.2f, 2.8f}, {0.9f, 0.1f, 0.2f, 1}},
        {"shoe_box", {}, true, 0, {1.4f, 0.65f, 0.97f}, {0.9f, 0.55f, 0.3f, 1}},
        {"stand", {}, true, 0, {4.0f, 1.2f, 4.0f}, {0.95f, 0.75f, 0.25f, 1}},
        {"closet_box", {content::kFiling}, true, 0.3f, {3, 1.5f, 1.2f}, {0.98f, 0.86f, 0.66f, 1}},
        {"closet_box", {}, true, 0.3f, {3, 1.5f, 1.2f}, {0.98f, 0.86f, 0.66f, 1}},
        {"barrel", {}, true, 0, {1.8f, 2.2f, 1.8f}, {0.20f, 0.45f, 0.25f, 1}},
        {"brick_wall", {}, true, 0, {7.3f, 3, 1}, {0.80f, 0.35f, 0.20f, 1}},
        {"devil", {}, true, 0.4f, {2.2f, 3.4f, 1.6f}, {0.80f, 0.08f, 0.10f, 1}},
        {"pickup", {}, true, 0.9f, {0.704f, 0.72f, 1.68f}, {1, 0.2f, 0.6f, 1}},
        {"glow", {}, true, 0.6f, {2.2f, 0.05f, 2.2f}, {1, 0.6f, 0.8f, 1}},
        {"door", {}, true, 0, {9, 4.5f, 0.2f}, {0.3f, 0.9f, 0.4f, 0.85f}},
        {"door", {}, true, 0, {6, 4.5f, 0.2f}, {0.95f, 0.95f, 1.0f, 0.75f}},
        {"road", {}, true, 0, {22, 0.5f, 100}, {0.27f, 0.29f, 0.35f, 1}},
        {"road", {}, true, 0, {32, 0.5f, 20}, {0.4f, 0.4f, 0.4f, 1}},
        {"scenery", {}, true, 0, {16, 1, 44}, {0.3f, 0.64f, 0.27f, 1}, {-19, 0, 132}},
        {"scenery", {}, true, 0, {16, 1, 44}, {0.3f, 0.64f, 0.27f, 1}, {19, 0, 88}},
        {"phone_0", {}, true, 0, {1.26f, 0.49f, 0.42f}, {0.28f, 0.24f, 0.22f, 1}},
        {"phone_6", {}, true, 0, {0.34f, 0.80f, 0.18f}, {0.85f, 0.20f, 0.20f, 1}},
        {"phone_16_showcase", {}, true, 0, {0.52f, 1.10f, 0.08f}, {0.55f, 0.35f, 0.85f, 1}},
        {"car", {}, true, 0, {4.2f, 1.2f, 6.5f}, {0.85f, 0.10f, 0.12f, 1}},
        {"companion", {"crawl"}, true, 0.8f, {0.8f, 2, 0.8f}, {0.95f, 0.45f, 0.70f, 1}},
        {"companion", {}, true, 0.8f, {0.8f, 2, 0.8f}, {0.95f, 0.45f, 0.70f, 1}},
        {"tree", {}, true, 0, {2.42f, 4.4f, 2.42f}, {0.2f, 0.5f, 0.25f, 1}},
        {"cactus", {}, true, 0, {1.76f, 3.2f, 1.76f}, {0.3f, 0.55f, 0.25f, 1}},
        {"mesa", {}, true, 0, {8, 12, 7}, {0.75f, 0.45f, 0.30f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model + " at " + std::to_string(c.time) + "s");
        // A new world for each case, so no object or animator flag carries over from the one
        // before.
        engine::World world;
        engine::SceneObject& o = *world.createObject(c.model);
        o.setPosition(c.position);
        engine::Animator* animator = nullptr;
        if (c.animator) {
            animator = &o.addComponent<engine::Animator>();
            for (const std::string& f : c.flags) animator->setBool(f, true);
        }
        const engine::Visual visual{engine::Shape::None, c.size, c.color, c.model};
        // The recipe and the library receive this same context, so any difference in the parts
        // comes from how they build them.
        const engine::ModelContext context{o, visual, animator, c.time};
        // The recipe of the model (a picked-up or prize shoe is its shoe's, with a flourish).
        std::string recipeName = c.model;
        // Strips the prefix to find the recipe: "picked_shoe_13" becomes "shoe_13" and
        // "prize_shoe_7" becomes "shoe_7". Other names stay as they are.
        for (const std::string prefix : {"picked_", "prize_"}) {
            if (recipeName.starts_with(prefix)) recipeName = recipeName.substr(prefix.size());
        }
        const recipes::Recipe* recipe = recipes::findRecipe(recipeName);
        ASSERT_NE(recipe, nullptr);
        recipes::Output want;
        (*recipe)(context, want);
        engine::ModelOutput got;
        ASSERT_TRUE(library->build(context, got));
        EXPECT_NEAR(got.shadowDiameter, want.shadowDiameter, 1e-4f);
        if (c.model.starts_with("picked_"))
            EXPECT_EQ(got.flourish, engine::Flourish::Sparkle);
        else if (c.model.starts_with("prize_"))
            EXPECT_EQ(got.flourish, engine::Flourish::Confetti);
        else
            EXPECT_EQ(got.flourish, want.flourish);
        // Equal counts, together with the one-to-one matching below, mean the file gives no extra
        // parts either.
        ASSERT_EQ(got.parts.size(), want.parts.size());
        // Every part of the recipe is one of the file's, in place, shape and colour.
        std::vector<char> used(got.parts.size(), 0);
        // The order of parts may differ between the two, so each recipe part searches the whole
        // list and takes the first unused one that fits.
        for (std::size_t i = 0; i < want.parts.size(); ++i) {
            const recipes::Part& w = want.parts[i];
            const auto wc = corners(w.position, w.rotation, w.scale);
            bool found = false;
            for (std::size_t j = 0; j < got.parts.size() && !found; ++j) {
                const engine::ModelPart& g = got.parts[j];
                // A part already matched is skipped, so two identical recipe parts need two drawn
                // ones. The vertex array's length stands for the shape.
                if (used[j] || g.mesh->vertices.size() != vertexCount(w.mesh)) continue;
                const auto gc = corners(g.position, g.rotation, g.scale);
                bool same =
                    near(g.color, w.color, 2e-4f) && std::fabs(g.emissive - w.emissive) < 1e-4f;
                for (int k = 0; k < 8 && same; ++k)
                    same = near(gc[static_cast<std::size_t>(k)], wc[static_cast<std::size_t>(k)],
                                2e-3f);
                // Claims the part and, through found, ends the search.
                if (same) used[j] = found = true;
            }
            // An EXPECT rather than an ASSERT, so one run lists all the missing parts of a case.
            EXPECT_TRUE(found) << "recipe part " << i << " at " << w.position.x << ", "
                               << w.position.y << ", " << w.position.z << " is not drawn";
        }
    }
    // A picked-up shoe resolves to the asset of the plain shoe instead of one of its own.
    EXPECT_EQ(library->asset("picked_shoe_13")->name, "shoe_13");
}

// The committed files: every one is read, and every model the recipes made has its file.
TEST(ShippedModels, AreAllReadAndCoverEveryModel) {
    // The directory comes from a macro set by the build, so this test reads the files in place and
    // not a fresh export.
    const auto set = engine::window::loadModelFolders({SHOE_RUNNER_MODELS_DIR});
    EXPECT_TRUE(set->errors.empty()) << set->errors.front();
    for (const recipes::ModelSheet& sheet : recipes::allSheets())
        EXPECT_TRUE(set->assets.contains(sheet.name)) << sheet.name;
    // The animation finds the nodes it moves.
    const auto library = content::gameModels();
    library->use(set);
    const engine::ModelAsset* runner = library->asset("runner");
    ASSERT_NE(runner, nullptr);
    // The animation looks these nodes up by name, and a negative index means not found. Renaming a
    // node in the file without changing the constant fails here.
    for (const char* node : {content::kRunnerBody, content::kRunnerLegs[0], content::kRunnerLegs[1],
                             content::kRunnerArms[0], content::kRunnerArms[1]})
        EXPECT_GE(runner->find(node), 0) << node;
}

}  // namespace
