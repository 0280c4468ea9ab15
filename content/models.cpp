#include "content/models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>

#include "content/phone_models.h"
#include "platform/components.h"

namespace content {

namespace {

using engine::Color;
using engine::ModelContext;
using engine::ModelLayout;
using engine::ModelPose;
using engine::Quat;
using engine::Vec3;

// One full turn in radians, so a count of cycles times kTau can go straight into std::sin.
constexpr float kTau = 2 * std::numbers::pi_v<float>;

Color darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A context without an animator and a flag that was not set both read as false, so callers need no
// null check of their own.
bool flag(const ModelContext& c, const char* name) {
    if (!c.animator) return false;
    const auto it = c.animator->bools.find(name);
    return it != c.animator->bools.end() && it->second;
}

// ---------------------------------------------------------------------------------------------
// The runner: its body bobs, leans and turns (a dance when won, a fall backwards when lost); the
// legs swing from the hips while running; the arms hold the shoe box over the head, wave in the
// dance, fall out when lost, and in a menu hang relaxed, one waving now and then.

enum RunnerNode : std::size_t { kBody, kLegLeft, kLegRight, kArmLeft, kArmRight };

void runner(const ModelContext& c, ModelPose& pose) {
    const bool running = flag(c, kPoseRunning);
    const bool won = flag(c, kPoseWon);
    const bool lost = flag(c, kPoseLost);
    const float t = c.time;
    float legSwing = 0, bob = 0, lean = 0, spin = 0;
    bool armsUp = false;
    if (running) {
        const float phase = t * 2.4f * kTau;
        legSwing = 38 * std::sin(phase);
        bob = 0.07f * std::fabs(std::sin(phase));
        lean = 8;
    } else if (won) {
        bob = 0.18f * std::fabs(std::sin(t * 5.0f));
        spin = 25 * std::sin(t * 2.5f);
        armsUp = true;
    } else {
        bob = 0.02f * std::sin(t * 2.0f);
    }
    // A fall: the whole figure lies tipped backwards about its feet.
    engine::NodePose& body = pose[kBody];
    body.rotation = Quat::fromEuler(lean, spin, 0);
    body.translation = {0, bob, 0};
    if (lost) {
        body.rotation = Quat::fromEuler(-80, 0, 0);
        body.translation = {0, -0.55f, -0.4f};
    }
    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? -1.0f : 1.0f;
        pose[kLegLeft + static_cast<std::size_t>(k)].rotation =
            Quat::fromEuler(side * legSwing, 0, 0);
        Quat arm;
        if (armsUp)
            arm = Quat::fromEuler(0, 0, side * (150 + 20 * std::sin(t * 9.0f + side)));
        else if (lost)
            arm = Quat::fromEuler(0, 0, side * 70);
        else if (!c.animator)
            arm = Quat::fromEuler(0, 0,
                                  side > 0 ? 12 + 60 * std::max(0.0f, std::sin(t * 1.5f)) *
                                                      std::fabs(std::sin(t * 8.0f))
                                           : -12);
        else
            arm = Quat::fromEuler(-168 + 4 * std::sin(t * 15.0f), 0, side * 14);
        pose[kArmLeft + static_cast<std::size_t>(k)].rotation = arm;
    }
    pose.out.shadowDiameter = lost ? 2.4f : 1.5f;
    if (flag(c, kPoseCrashed)) pose.out.flourish = engine::Flourish::Crash;
    if (won) pose.out.flourish = engine::Flourish::Finish;
}

// A closet box glows gold at its front, pulsing, while a shoe is filed into it.
void closetBox(const ModelContext& c, ModelPose& pose) {
    engine::NodePose& glow = pose[0];
    glow.visible = flag(c, kFiling);
    if (!glow.visible) return;
    glow.emissive = 0.75f + 0.25f * std::sin(c.time * 12.0f);
    pose.out.flourish = engine::Flourish::Filed;
}

// A devil hops on the spot.
void devil(const ModelContext& c, ModelPose& pose) {
    pose[0].translation = {0, 0.04f * std::fabs(std::sin(c.time * 6.0f)) * pose.asset.size.y, 0};
}

// A pick-up's shoe floats up and down and turns about its upright axis.
void pickUp(const ModelContext& c, ModelPose& pose) {
    engine::NodePose& spin = pose[0];
    spin.translation = {0, 0.25f + 0.18f * std::sin(c.time * 3.0f), 0};
    spin.rotation = Quat::fromEuler(0, c.time * 120, 0);
}

// The ring of light under a pick-up pulses.
void glow(const ModelContext& c, ModelPose& pose) {
    const float pulse = 1 + 0.08f * std::sin(c.time * 5.0f);
    engine::NodePose& ring = pose[0];
    ring.scale.x *= pulse;
    ring.scale.z *= pulse;
}

// ---------------------------------------------------------------------------------------------
// A brick wall of any width: courses of bricks in its colour, every other course shifted by
// half a brick, on a concrete footing, with a cap; each brick a shade of its own.

enum BrickPiece : std::size_t { kFooting, kBrick, kCap };

void brickWall(const ModelContext& c, ModelLayout& layout) {
    const Vec3 s = c.visual.size;
    const Color brick = layout.color(kBrick, c.visual.color);
    const int courses = std::max(2, static_cast<int>(std::lround(s.y / 0.5f)));
    const float h = s.y / static_cast<float>(courses);
    const float brickW = 1.1f;
    layout.part(kFooting, {0, 0, 0}, {s.x * 0.98f, s.y * 0.98f, s.z * 0.8f},
                layout.color(kFooting, c.visual.color));
    for (int row = 0; row < courses; ++row) {
        const float y = -s.y / 2 + h * (static_cast<float>(row) + 0.5f);
        float x = -s.x / 2 + (row % 2 ? brickW * 0.5f : 0.0f);
        if (row % 2)
            layout.part(kBrick, {-s.x / 2 + brickW * 0.25f, y, 0}, {brickW * 0.46f, h * 0.86f, s.z},
                        darker(brick, 0.92f));
        int k = 0;
        while (x < s.x / 2 - 0.05f) {
            const float w = std::min(brickW, s.x / 2 - x);
            const float shadeK = 0.86f + 0.14f * static_cast<float>((row * 7 + k * 3) % 5) / 4.0f;
            layout.part(kBrick, {x + w / 2, y, 0}, {w - 0.08f, h * 0.86f, s.z},
                        darker(brick, shadeK));
            x += brickW;
            ++k;
        }
    }
    layout.part(kCap, {0, s.y / 2 + 0.06f, 0}, {s.x + 0.1f, 0.12f, s.z + 0.1f},
                layout.color(kCap, c.visual.color));
}

// ---------------------------------------------------------------------------------------------
// The verges' scenery: a strip of trees, bushes, rocks and lamps along one side of the road, laid
// out from a hash of where the strip stands (the same strip always looks the same). Nothing of
// it collides; it is a look only. The strip's size is x across (the road's kerb at its inner
// edge, which is the side nearer x = 0) and z along. The pieces are the file's; the lamp in the
// file leans towards +x, the road's side of a strip on the left.

enum SceneryPiece : std::size_t {
    kLamp,
    kPine,
    kTreeAutumn,
    kTreeLeaf,
    kTreeLight,
    kBush,
    kBloom0,
    kBloom1,
    kBloom2,
    kRock
};

std::uint32_t hashed(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

void scenery(const ModelContext& c, ModelLayout& layout) {
    const Vec3 s = c.visual.size;
    const Vec3 at = c.object.position();
    const float inner = at.x > 0 ? -1.0f : 1.0f;  // towards the road
    const auto cell = static_cast<std::int64_t>(std::floor(at.z));
    std::uint32_t state =
        hashed(static_cast<std::uint32_t>(cell * 2 + (at.x > 0 ? 1 : 0)) + 0x9e37u);
    const auto next = [&] {
        state = hashed(state + 0x632be5abu);
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    // A lamp on the kerb every 44 units keeps a rhythm as the road runs by.
    const float kerbX = inner * (s.x / 2 - 0.6f);
    for (float z = -s.z / 2 + 11; z < s.z / 2; z += 44)
        layout.place(kLamp, {kerbX, 0, z}, 1, {}, inner < 0);
    const int items = std::max(1, static_cast<int>(s.z / 10.0f));
    for (int i = 0; i < items; ++i) {
        const float z = -s.z / 2 + s.z * (static_cast<float>(i) + 0.2f + 0.6f * next()) /
                                       static_cast<float>(items);
        // From 2.5 past the kerb out to the strip's far edge.
        const float out01 = next();
        const float x = inner * (s.x / 2 - 2.5f - out01 * (s.x - 4.0f));
        const float pick = next();
        const float k = 0.8f + 0.5f * next();
        if (pick < 0.34f) {
            layout.place(kPine, {x, 0, z}, k);
        } else if (pick < 0.68f) {  // a round tree, now and then in autumn colours
            const std::size_t tree = next() < 0.2f   ? kTreeAutumn
                                     : next() < 0.5f ? kTreeLeaf
                                                     : kTreeLight;
            layout.place(tree, {x, 0, z}, k);
        } else if (pick < 0.9f) {  // a bush in flower
            layout.place(kBush, {x, 0, z}, k);
            const std::size_t bloom = kBloom0 + static_cast<std::size_t>(next() * 2.99f);
            for (int f = 0; f < 2; ++f) {
                const float fx = x + (next() - 0.5f) * 1.6f * k;
                const float fz = z + (next() - 0.5f) * 1.2f * k;
                layout.place(bloom, {fx, 1.05f * k, fz});
            }
        } else {
            layout.place(kRock, {x, 0, z}, k);
        }
    }
}

}  // namespace

std::string shoeModel(std::size_t tier, ShoeShow show) {
    const char* prefix = show == ShoeShow::Picked  ? "picked_"
                         : show == ShoeShow::Prize ? "prize_"
                                                   : "";
    return prefix + std::string("shoe_") + std::to_string(tier);
}

std::vector<std::string> modelFolders(const std::string& executablePath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(fs::path(executablePath), ec);
    if (ec || exe.empty()) exe = fs::path(executablePath);
    const fs::path dir = exe.parent_path();
    return {
        (dir / ".." / "share" / "shoe-runner" / "content" / "models").lexically_normal().string(),
        "/content/models",
    };
}

std::shared_ptr<engine::ModelLibrary> gameModels() {
    auto lib = std::make_shared<engine::ModelLibrary>();
    for (std::size_t tier = 0; tier < 14; ++tier) {
        lib->alias(shoeModel(tier, ShoeShow::Picked), shoeModel(tier), engine::Flourish::Sparkle);
        lib->alias(shoeModel(tier, ShoeShow::Prize), shoeModel(tier), engine::Flourish::Confetti);
    }
    lib->animate("runner",
                 {kRunnerBody, kRunnerLegs[0], kRunnerLegs[1], kRunnerArms[0], kRunnerArms[1]},
                 runner);
    lib->animate("closet_box", {"glow"}, closetBox);
    lib->animate("devil", {"body"}, devil);
    lib->animate("pickup", {"spin"}, pickUp);
    lib->animate("glow", {"ring"}, glow);
    lib->generate("brick_wall", {"footing", "brick", "cap"}, brickWall);
    lib->generate("scenery",
                  {"lamp", "pine", "tree_autumn", "tree_leaf", "tree_light", "bush", "bloom_0",
                   "bloom_1", "bloom_2", "rock"},
                  scenery);
    addPhoneModels(*lib);
    return lib;
}

}  // namespace content
