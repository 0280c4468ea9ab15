#include "content/models.h"
#include "tools/export_models/recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/components.h"

namespace recipes {

namespace {

using content::kFiling;
using content::kPoseCrashed;
using content::kPoseLost;
using content::kPoseRunning;
using content::kPoseWon;
using engine::ModelContext;
using ModelOutput = recipes::Output;
using ModelPart = recipes::Part;

constexpr float kTau = 2 * std::numbers::pi_v<float>;

Color mixed(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}
Color darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color alpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
const Color kWhite{0.96f, 0.96f, 0.95f, 1};
const Color kDark{0.12f, 0.12f, 0.14f, 1};

// Parts are written in a unit frame and stretched by the visual's size: `fit` scales a part's
// position and size per axis.
struct Builder {
    ModelOutput& out;
    Vec3 size{1, 1, 1};
    Vec3 origin{};
    void part(PartMesh mesh, Vec3 pos, Vec3 scale, Color color, Quat rot = {}, float glow = 0) {
        out.parts.push_back(ModelPart{mesh, origin + pos, rot, scale, color, glow});
    }
    void fit(PartMesh mesh, Vec3 pos, Vec3 scale, Color color, Quat rot = {}, float glow = 0) {
        part(mesh, {pos.x * size.x, pos.y * size.y, pos.z * size.z},
             {scale.x * size.x, scale.y * size.y, scale.z * size.z}, color, rot, glow);
    }
};

bool flag(const ModelContext& c, const char* name) {
    if (!c.animator) return false;
    const auto it = c.animator->bools.find(name);
    return it != c.animator->bools.end() && it->second;
}

// ---------------------------------------------------------------------------------------------
// Shoes. Five families a player tells apart by their outline: low sneakers, high-tops, chunky
// runners, boots and heels, then the precious two with glowing trim. The visual's colour is the
// upper's; soles, laces and trim keep their own.

enum class ShoeStyle { Sneaker, HighTop, Runner, Boot, Heel, Luxury };

ShoeStyle styleOf(std::size_t tier) {
    if (tier <= 2) return ShoeStyle::Sneaker;
    if (tier <= 5) return ShoeStyle::HighTop;
    if (tier <= 8) return ShoeStyle::Runner;
    if (tier <= 10) return ShoeStyle::Boot;
    if (tier == 11) return ShoeStyle::Heel;
    return ShoeStyle::Luxury;
}

// A shoe in a unit box (x width, y height, z length, toe at +z), sitting on y = -0.5. What
// makes it read as a shoe at a glance, from any side: a sole that curves up at the toe, an upper
// that falls from a high heel collar to a low rounded toe, the dark opening where the foot goes,
// a tongue and laces on the instep and a stripe along each side.
struct ShoeParts {
    Color upper, sole, trim, lining;
    float collar;     // height of the collar's top (-0.5 ... 0.5)
    float soleThick;  // the sole's thickness
    int laces;
};

void shoeBase(Builder& b, const ShoeParts& p) {
    const float soleTop = -0.5f + p.soleThick;
    // The sole, its toe turned up, with a darker tread under it.
    b.fit(PartMesh::Box, {0, -0.5f + p.soleThick / 2, -0.06f}, {0.96f, p.soleThick, 0.86f}, p.sole);
    b.fit(PartMesh::Sphere, {0, -0.5f + p.soleThick * 0.6f, 0.3f},
          {0.96f, p.soleThick * 1.3f, 0.4f}, p.sole);
    b.fit(PartMesh::Box, {0, -0.485f, -0.04f}, {0.9f, 0.03f, 0.84f}, darker(p.sole, 0.55f));
    // The heel's counter up to the collar, then the vamp falling to the toe.
    const float heelH = p.collar - soleTop;
    b.fit(PartMesh::Cylinder, {0, soleTop + heelH / 2, -0.22f}, {0.88f, heelH, 0.54f}, p.upper);
    b.fit(PartMesh::Sphere, {0, soleTop + 0.02f, 0.1f}, {0.88f, 0.5f, 0.8f}, p.upper);
    b.fit(PartMesh::Sphere, {0, soleTop, 0.3f}, {0.84f, 0.34f, 0.42f},
          mixed(p.upper, p.sole, 0.35f));
    // The opening where the foot goes, with a padded rim.
    b.fit(PartMesh::Cylinder, {0, p.collar + 0.005f, -0.25f}, {0.66f, 0.02f, 0.36f}, p.lining);
    b.fit(PartMesh::Torus, {0, p.collar, -0.25f}, {0.84f, 0.3f, 0.48f}, darker(p.upper, 0.8f));
    // The tongue standing up in front of it, and the laces across the instep below.
    b.fit(PartMesh::Box, {0, p.collar - 0.02f, -0.02f}, {0.42f, 0.32f, 0.07f},
          mixed(p.upper, kWhite, 0.2f), Quat::fromEuler(-18, 0, 0));
    for (int i = 0; i < p.laces; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(std::max(p.laces - 1, 1));
        const float y = p.collar - 0.12f - t * (p.collar - soleTop - 0.2f) * 0.9f;
        b.fit(PartMesh::Box, {0, y + 0.02f, -0.02f + 0.24f * t}, {0.56f, 0.05f, 0.07f}, kWhite,
              Quat::fromEuler(30, 0, 0));
    }
    // The stripe along each side, rising to the heel, and the heel tab.
    for (float side : {-1.0f, 1.0f})
        b.fit(PartMesh::Box, {side * 0.445f, soleTop + 0.12f, -0.08f}, {0.03f, 0.1f, 0.56f}, p.trim,
              Quat::fromEuler(14, 0, 0));
    b.fit(PartMesh::Box, {0, p.collar - 0.1f, -0.48f}, {0.3f, 0.3f, 0.06f}, p.trim);
}

void shoe(Builder& b, std::size_t tier, Color upper) {
    const ShoeStyle style = styleOf(tier);
    const Color lining{0.10f, 0.09f, 0.10f, 1};
    const Color trim = style == ShoeStyle::Luxury ? Color{1.0f, 0.85f, 0.3f, 1}
                       : tier % 2 == 0            ? Color{0.95f, 0.25f, 0.25f, 1}
                                                  : darker(upper, 0.5f);
    // A white shoe's stripe is a colour, a dark shoe's is white: it always shows.
    const float light = upper.r + upper.g + upper.b;
    const Color stripe = light > 2.4f ? Color{0.2f, 0.45f, 0.95f, 1} : light < 0.6f ? kWhite : trim;
    switch (style) {
        case ShoeStyle::Sneaker:
            shoeBase(b, {upper, kWhite, stripe, lining, 0.12f, 0.2f, 3});
            break;
        case ShoeStyle::HighTop:
            shoeBase(b, {upper, {0.96f, 0.93f, 0.85f, 1}, stripe, lining, 0.46f, 0.18f, 5});
            // The round ankle patch of a basketball boot.
            for (float side : {-1.0f, 1.0f})
                b.fit(PartMesh::Cylinder, {side * 0.45f, 0.2f, -0.24f}, {0.28f, 0.04f, 0.28f},
                      kWhite, Quat::fromEuler(0, 0, 90));
            break;
        case ShoeStyle::Runner:
            shoeBase(b, {upper, mixed(upper, kWhite, 0.8f), stripe, lining, 0.2f, 0.3f, 4});
            // A bright cushion in the heel.
            for (float side : {-1.0f, 1.0f})
                b.fit(PartMesh::Box, {side * 0.47f, -0.35f, -0.28f}, {0.04f, 0.12f, 0.3f},
                      Color{0.2f, 0.85f, 1.0f, 1}, {}, 0.3f);
            break;
        case ShoeStyle::Boot:
            shoeBase(b, {upper, kDark, darker(upper, 0.7f), lining, 0.5f, 0.18f, 5});
            b.fit(PartMesh::Box, {0, -0.36f, -0.36f}, {0.9f, 0.28f, 0.26f},
                  kDark);  // the heel block
            b.fit(PartMesh::Box, {0, 0.44f, -0.24f}, {0.92f, 0.1f, 0.5f},
                  Color{0.85f, 0.7f, 0.45f, 1});
            break;
        case ShoeStyle::Heel:
            // A court shoe: a pointed toe, a low cut, a thin high heel.
            b.fit(PartMesh::Box, {0, -0.46f, 0.28f}, {0.8f, 0.08f, 0.44f}, kDark);
            b.fit(PartMesh::Box, {0, -0.16f, -0.12f}, {0.74f, 0.07f, 0.62f}, kDark,
                  Quat::fromEuler(32, 0, 0));
            b.fit(PartMesh::Cylinder, {0, -0.22f, -0.42f}, {0.12f, 0.56f, 0.12f}, kDark);
            b.fit(PartMesh::Sphere, {0, -0.3f, 0.26f}, {0.8f, 0.34f, 0.52f}, upper);
            b.fit(PartMesh::Cone, {0, -0.34f, 0.5f}, {0.5f, 0.3f, 0.24f}, upper,
                  Quat::fromEuler(90, 0, 0));
            b.fit(PartMesh::Box, {0, 0.02f, -0.34f}, {0.8f, 0.34f, 0.26f}, upper,
                  Quat::fromEuler(32, 0, 0));
            b.fit(PartMesh::Cylinder, {0, -0.08f, -0.1f}, {0.6f, 0.02f, 0.42f}, lining,
                  Quat::fromEuler(20, 0, 0));
            b.fit(PartMesh::Sphere, {0, -0.16f, 0.14f}, {0.2f, 0.2f, 0.2f}, trim, {}, 0.4f);
            break;
        case ShoeStyle::Luxury: {
            shoeBase(b, {upper, {0.98f, 0.98f, 0.98f, 1}, trim, lining, 0.3f, 0.24f, 4});
            b.fit(PartMesh::Box, {0, -0.27f, -0.05f}, {1.0f, 0.04f, 0.9f}, trim, {}, 0.8f);
            // Wings at the heel.
            for (float side : {-1.0f, 1.0f})
                b.fit(PartMesh::Box, {side * 0.55f, 0.24f, -0.34f}, {0.08f, 0.34f, 0.36f}, trim,
                      Quat::fromEuler(0, 0, side * -28), 0.6f);
            break;
        }
    }
}

void shoeRecipe(std::size_t tier, const ModelContext& c, ModelOutput& out) {
    Builder b{out, c.visual.size};
    shoe(b, tier, c.visual.color);
}

// ---------------------------------------------------------------------------------------------
// The runner: legs, hips, torso, arms, head with hair and eyes. Facing +z, feet on y = -1 of the
// figure's own frame, about 2.4 tall. The visual's colour (the shop's skin) is the shirt and cap.

void runner(const ModelContext& c, ModelOutput& out) {
    Builder b{out};
    const Color shirt = c.visual.color;
    const Color skin{0.98f, 0.78f, 0.62f, 1};
    const Color pants{0.18f, 0.24f, 0.42f, 1};
    const Color hair{0.30f, 0.18f, 0.10f, 1};
    const bool running = flag(c, kPoseRunning);
    const bool won = flag(c, kPoseWon);
    const bool lost = flag(c, kPoseLost);
    const float t = c.time;

    float legSwing = 0, bob = 0, lean = 0, armUp = 0, spin = 0;
    if (running) {
        const float phase = t * 2.4f * kTau;
        legSwing = 38 * std::sin(phase);
        bob = 0.07f * std::fabs(std::sin(phase));
        lean = 8;
    } else if (won) {
        // A dance: hop, turn and wave both arms.
        bob = 0.18f * std::fabs(std::sin(t * 5.0f));
        spin = 25 * std::sin(t * 2.5f);
        armUp = 1;
    } else {
        bob = 0.02f * std::sin(t * 2.0f);
    }
    // A fall: the whole figure tips backwards about its feet over half a second, then lies.
    Quat body = Quat::fromEuler(lean, spin, 0);
    Vec3 root{0, bob, 0};
    if (lost) {
        body = Quat::fromEuler(-80, 0, 0);
        root = {0, -0.55f, -0.4f};
    }
    const auto at = [&](Vec3 p) { return root + body.rotate(p); };
    const auto turned = [&](Quat q) { return body * q; };

    for (float side : {-1.0f, 1.0f}) {
        const float swing = side * legSwing;
        const Quat leg = turned(Quat::fromEuler(swing, 0, 0));
        const Vec3 hip = at({side * 0.2f, -0.1f, 0});
        b.part(PartMesh::Cylinder, hip + leg.rotate({0, -0.42f, 0}), {0.26f, 0.84f, 0.26f}, pants,
               leg);
        b.part(PartMesh::Box, hip + leg.rotate({0, -0.88f, 0.08f}), {0.28f, 0.16f, 0.42f}, kWhite,
               leg);
    }
    b.part(PartMesh::Box, at({0, -0.02f, 0}), {0.62f, 0.3f, 0.38f}, pants, turned({}));
    b.part(PartMesh::Cylinder, at({0, 0.4f, 0}), {0.66f, 0.7f, 0.44f}, shirt, turned({}));
    b.part(PartMesh::Sphere, at({0, 0.72f, 0}), {0.72f, 0.34f, 0.46f}, shirt, turned({}));
    // Arms: forward holding the box while carrying, up waving in the dance, out when fallen.
    for (float side : {-1.0f, 1.0f}) {
        Quat arm;
        if (armUp > 0)
            arm = turned(Quat::fromEuler(0, 0, side * (150 + 20 * std::sin(t * 9.0f + side))));
        else if (lost)
            arm = turned(Quat::fromEuler(0, 0, side * 70));
        else if (!c.animator)  // shown off in a menu: arms relaxed, one waving now and then
            arm = turned(Quat::fromEuler(0, 0,
                                         side > 0 ? 12 + 60 * std::max(0.0f, std::sin(t * 1.5f)) *
                                                             std::fabs(std::sin(t * 8.0f))
                                                  : -12));
        else  // holding the shoe box up over the head
            arm = turned(Quat::fromEuler(-168 + 4 * std::sin(t * 15.0f), 0, side * 14));
        const Vec3 shoulder = at({side * 0.4f, 0.72f, 0});
        b.part(PartMesh::Cylinder, shoulder + arm.rotate({0, -0.32f, 0}), {0.18f, 0.64f, 0.18f},
               shirt, arm);
        b.part(PartMesh::Sphere, shoulder + arm.rotate({0, -0.66f, 0}), {0.2f, 0.2f, 0.2f}, skin,
               arm);
    }
    b.part(PartMesh::Cylinder, at({0, 0.9f, 0}), {0.2f, 0.14f, 0.2f}, skin, turned({}));
    b.part(PartMesh::Sphere, at({0, 1.2f, 0}), {0.56f, 0.58f, 0.54f}, skin, turned({}));
    b.part(PartMesh::Sphere, at({0, 1.33f, -0.07f}), {0.6f, 0.42f, 0.52f}, hair, turned({}));
    // A cap in the skin's colour, its peak forward.
    b.part(PartMesh::Box, at({0, 1.43f, 0.22f}), {0.46f, 0.05f, 0.3f}, darker(shirt, 0.8f),
           turned({}));
    for (float side : {-1.0f, 1.0f})
        b.part(PartMesh::Sphere, at({side * 0.11f, 1.22f, 0.26f}), {0.07f, 0.09f, 0.05f}, kDark,
               turned({}));
    out.shadowDiameter = lost ? 2.4f : 1.5f;
    if (flag(c, kPoseCrashed)) out.flourish = engine::Flourish::Crash;
    if (won) out.flourish = engine::Flourish::Finish;
}

// ---------------------------------------------------------------------------------------------
// The carried shoe box: an open cardboard box in the tier's tint with its lid hinged open behind.

void shoeBox(const ModelContext& c, ModelOutput& out) {
    Builder b{out, c.visual.size};
    const Color card = c.visual.color;
    const Color inside = darker(card, 0.6f);
    b.fit(PartMesh::Box, {0, -0.45f, 0}, {1, 0.1f, 1}, inside);
    // Lit a little from within: seen from behind, the box's walls are in the sun's shade.
    b.fit(PartMesh::Box, {0, 0, 0.47f}, {1, 1, 0.06f}, card, {}, 0.25f);
    b.fit(PartMesh::Box, {0, 0, -0.47f}, {1, 1, 0.06f}, card, {}, 0.25f);
    b.fit(PartMesh::Box, {0.47f, 0, 0}, {0.06f, 1, 1}, card, {}, 0.25f);
    b.fit(PartMesh::Box, {-0.47f, 0, 0}, {0.06f, 1, 1}, card, {}, 0.25f);
    b.fit(PartMesh::Box, {0, 0.1f, 0.5f}, {1.02f, 0.16f, 0.02f}, kWhite);  // the brand band
    b.fit(PartMesh::Box, {0, 0.9f, 0.62f}, {1.04f, 0.06f, 1.0f}, darker(card, 0.85f),
          Quat::fromEuler(62, 0, 0));
}

// The finish stand: a round podium on steps, with a gold rim and a star in front.
void stand(const ModelContext& c, ModelOutput& out) {
    Builder b{out, c.visual.size};
    const Color gold = c.visual.color;
    b.fit(PartMesh::Cylinder, {0, -0.35f, 0}, {1.25f, 0.3f, 1.25f}, {0.92f, 0.92f, 0.95f, 1});
    b.fit(PartMesh::Cylinder, {0, 0.05f, 0}, {1.0f, 0.7f, 1.0f}, gold);
    b.fit(PartMesh::Torus, {0, 0.42f, 0}, {1.04f, 0.3f, 1.04f}, mixed(gold, kWhite, 0.4f), {},
          0.3f);
    b.fit(PartMesh::Cylinder, {0, 0.45f, 0}, {0.9f, 0.06f, 0.9f}, {0.85f, 0.15f, 0.2f, 1});
    b.fit(PartMesh::Box, {0, 0.05f, -0.5f}, {0.3f, 0.3f, 0.04f}, kWhite, Quat::fromEuler(0, 0, 45),
          0.5f);
    out.shadowDiameter = c.visual.size.x * 1.6f;
}

// A closet box: an open cubby (back, sides, floor and top) in light wood, a label plate below.
// While a shoe is being filed into it, its front glows gold, pulsing, and it asks for the
// filing's flourish.
void closetBox(const ModelContext& c, ModelOutput& out) {
    Builder b{out, c.visual.size};
    const Color wood = c.visual.color;
    const Color back = darker(wood, 0.7f);
    if (flag(c, kFiling)) {
        const Color gold{1.0f, 0.82f, 0.25f, 1};
        const float pulse = 0.75f + 0.25f * std::sin(c.time * 12.0f);
        b.fit(PartMesh::Box, {0, 0, 0.44f}, {0.9f, 0.9f, 0.02f}, mixed(back, gold, 0.8f), {},
              pulse);
        for (float side : {-1.0f, 1.0f}) {
            b.fit(PartMesh::Box, {0, side * 0.53f, -0.5f}, {1.12f, 0.08f, 0.06f}, gold, {}, pulse);
            b.fit(PartMesh::Box, {side * 0.53f, 0, -0.5f}, {0.06f, 1.12f, 0.06f}, gold, {}, pulse);
        }
        out.flourish = engine::Flourish::Filed;
    }
    b.fit(PartMesh::Box, {0, 0, 0.47f}, {1, 1, 0.06f}, back);
    b.fit(PartMesh::Box, {0, -0.47f, 0}, {1, 0.06f, 1}, wood);
    b.fit(PartMesh::Box, {0, 0.47f, 0}, {1, 0.06f, 1}, wood);
    b.fit(PartMesh::Box, {0.47f, 0, 0}, {0.06f, 1, 1}, wood);
    b.fit(PartMesh::Box, {-0.47f, 0, 0}, {0.06f, 1, 1}, wood);
    b.fit(PartMesh::Box, {0, -0.42f, -0.5f}, {0.36f, 0.1f, 0.02f}, {0.85f, 0.7f, 0.3f, 1});
}

// A barrel: staves in its colour, dark iron rings and a lid.
void barrel(const ModelContext& c, ModelOutput& out) {
    Builder b{out, c.visual.size};
    const Color wood = c.visual.color;
    b.fit(PartMesh::Cylinder, {0, 0, 0}, {0.94f, 1, 0.94f}, wood);
    b.fit(PartMesh::Sphere, {0, 0, 0}, {1.02f, 0.8f, 1.02f}, wood);
    for (float y : {-0.36f, 0.0f, 0.36f})
        b.fit(PartMesh::Torus, {0, y, 0}, {1.04f, 0.2f, 1.04f}, {0.22f, 0.22f, 0.24f, 1});
    b.fit(PartMesh::Cylinder, {0, 0.5f, 0}, {0.8f, 0.02f, 0.8f}, darker(wood, 0.6f));
    // A warning stripe.
    b.fit(PartMesh::Cylinder, {0, 0.18f, 0}, {0.96f, 0.1f, 0.96f}, {0.98f, 0.8f, 0.1f, 1});
    out.shadowDiameter = c.visual.size.x * 1.4f;
}

// A brick wall: courses of bricks in its colour, every other course shifted by half a brick,
// on a concrete footing, with a cap.
void brickWall(const ModelContext& c, ModelOutput& out) {
    Builder b{out};
    const Vec3 s = c.visual.size;
    const Color brick = c.visual.color;
    const int courses = std::max(2, static_cast<int>(std::lround(s.y / 0.5f)));
    const float h = s.y / static_cast<float>(courses);
    const float brickW = 1.1f;
    b.part(PartMesh::Box, {0, 0, 0}, {s.x * 0.98f, s.y * 0.98f, s.z * 0.8f},
           {0.72f, 0.70f, 0.66f, 1});
    for (int row = 0; row < courses; ++row) {
        const float y = -s.y / 2 + h * (static_cast<float>(row) + 0.5f);
        float x = -s.x / 2 + (row % 2 ? brickW * 0.5f : 0.0f);
        if (row % 2) {
            b.part(PartMesh::Box, {-s.x / 2 + brickW * 0.25f, y, 0},
                   {brickW * 0.46f, h * 0.86f, s.z}, darker(brick, 0.92f));
        }
        int k = 0;
        while (x < s.x / 2 - 0.05f) {
            const float w = std::min(brickW, s.x / 2 - x);
            const float shadeK = 0.86f + 0.14f * static_cast<float>((row * 7 + k * 3) % 5) / 4.0f;
            b.part(PartMesh::Box, {x + w / 2, y, 0}, {w - 0.08f, h * 0.86f, s.z},
                   darker(brick, shadeK));
            x += brickW;
            ++k;
        }
    }
    b.part(PartMesh::Box, {0, s.y / 2 + 0.06f, 0}, {s.x + 0.1f, 0.12f, s.z + 0.1f},
           {0.8f, 0.78f, 0.74f, 1});
}

// A devil: a round red body, horns, a tail, glowing eyes.
void devil(const ModelContext& c, ModelOutput& out) {
    Builder b{out, c.visual.size};
    const Color red = c.visual.color;
    const float hop = 0.04f * std::fabs(std::sin(c.time * 6.0f));
    b.origin = {0, hop * c.visual.size.y, 0};
    b.fit(PartMesh::Sphere, {0, -0.1f, 0}, {0.8f, 0.8f, 0.7f}, red);
    b.fit(PartMesh::Sphere, {0, 0.3f, 0.02f}, {0.6f, 0.5f, 0.55f}, red);
    for (float side : {-1.0f, 1.0f}) {
        b.fit(PartMesh::Cone, {side * 0.18f, 0.6f, 0}, {0.12f, 0.3f, 0.12f},
              {0.95f, 0.92f, 0.85f, 1}, Quat::fromEuler(0, 0, side * -20));
        b.fit(PartMesh::Sphere, {side * 0.12f, 0.34f, -0.26f}, {0.1f, 0.12f, 0.06f},
              {1, 0.9f, 0.2f, 1}, {}, 1);
        b.fit(PartMesh::Cylinder, {side * 0.2f, -0.5f, 0}, {0.14f, 0.2f, 0.14f}, darker(red, 0.6f));
    }
    b.fit(PartMesh::Cylinder, {0, -0.2f, 0.42f}, {0.05f, 0.4f, 0.05f}, darker(red, 0.7f),
          Quat::fromEuler(50, 0, 0));
    b.fit(PartMesh::Cone, {0, 0.0f, 0.58f}, {0.14f, 0.16f, 0.14f}, darker(red, 0.7f),
          Quat::fromEuler(50, 0, 0));
    out.shadowDiameter = c.visual.size.x * 1.1f;
}

// A pick-up: a shoe of its colour floating and turning over a glowing ring.
void pickUp(const ModelContext& c, ModelOutput& out) {
    Builder b{out, c.visual.size};
    const float spin = c.time * 120;
    b.origin = {0, 0.25f + 0.18f * std::sin(c.time * 3.0f), 0};
    const std::size_t before = out.parts.size();
    shoe(b, 1, c.visual.color);
    // Turn the whole shoe about its upright axis.
    const Quat turn = Quat::fromEuler(0, spin, 0);
    for (std::size_t i = before; i < out.parts.size(); ++i) {
        ModelPart& p = out.parts[i];
        p.position = b.origin + turn.rotate(p.position - b.origin);
        p.rotation = turn * p.rotation;
        p.emissive = std::max(p.emissive, 0.15f);
    }
    out.shadowDiameter = c.visual.size.z * 1.2f;
}

// The glow under a pick-up: a pulsing ring of light.
void glow(const ModelContext& c, ModelOutput& out) {
    Builder b{out, c.visual.size};
    const float pulse = 1 + 0.08f * std::sin(c.time * 5.0f);
    b.part(PartMesh::Torus, {}, {c.visual.size.x * pulse, 0.6f, c.visual.size.z * pulse},
           c.visual.color, {}, 1);
    b.part(PartMesh::Cylinder, {0, -0.02f, 0},
           {c.visual.size.x * 0.8f, 0.02f, c.visual.size.z * 0.8f}, alpha(c.visual.color, 0.45f),
           {}, 1);
}

// A door: a translucent panel of its colour in a frame, a bright strip along the top.
void door(const ModelContext& c, ModelOutput& out) {
    Builder b{out};
    const Vec3 s = c.visual.size;
    const Color tint = c.visual.color;
    const Color frame{0.92f, 0.93f, 0.96f, 1};
    const float post = 0.32f;
    for (float side : {-1.0f, 1.0f})
        b.part(PartMesh::Box, {side * (s.x / 2 + post / 2), 0.1f, 0}, {post, s.y + 0.2f, post},
               frame);
    b.part(PartMesh::Box, {0, s.y / 2 + 0.12f, 0}, {s.x + 2 * post, 0.26f, post}, frame);
    // The panel is the brightest colour on the road: nearly opaque and lit a little from within.
    b.part(PartMesh::Box, {0, s.y / 2 - 0.02f, 0}, {s.x, 0.08f, 0.12f}, alpha(tint, 1), {}, 0.7f);
    b.part(PartMesh::Box, {0, 0, 0}, {s.x, s.y, s.z * 0.4f}, alpha(tint, std::min(tint.a, 0.8f)),
           {}, 0.3f);
}

// The road: dark asphalt with a dashed centre line, white edge lines and stone kerbs, so that
// the doors' colours stand out against it.
void road(const ModelContext& c, ModelOutput& out) {
    Builder b{out};
    const Vec3 s = c.visual.size;
    b.part(PartMesh::Box, {}, s, c.visual.color);
    for (float side : {-1.0f, 1.0f}) {
        b.part(PartMesh::Box, {side * (s.x / 2 - 0.45f), s.y / 2 + 0.01f, 0}, {0.3f, 0.02f, s.z},
               {0.95f, 0.95f, 0.97f, 1});
        b.part(PartMesh::Box, {side * (s.x / 2 + 0.3f), s.y / 2 - 0.02f, 0}, {0.6f, 0.24f, s.z},
               {0.80f, 0.80f, 0.78f, 1});
    }
    const int dashes = std::max(1, static_cast<int>(s.z / 5.5f));
    for (int i = 0; i < dashes; ++i) {
        const float z =
            -s.z / 2 + s.z * (static_cast<float>(i) + 0.5f) / static_cast<float>(dashes);
        b.part(PartMesh::Box, {0, s.y / 2 + 0.01f, z}, {0.3f, 0.02f, 2.4f}, {1, 1, 1, 1});
    }
}

// ---------------------------------------------------------------------------------------------
// The verges' scenery: a strip of trees, bushes, rocks and lamps along one side of the road, laid
// out from a hash of where the strip stands (the same strip always looks the same). Nothing of
// it collides; it is a look only. The strip's size is x across (the road's kerb at its inner
// edge, which is the side nearer x = 0) and z along.

std::uint32_t hashed(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

void scenery(const ModelContext& c, ModelOutput& out) {
    Builder b{out};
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
    const Color trunk{0.42f, 0.27f, 0.15f, 1};
    const Color pine{0.10f, 0.42f, 0.24f, 1}, leaf{0.22f, 0.58f, 0.20f, 1},
        leafLight{0.40f, 0.68f, 0.22f, 1}, autumn{0.90f, 0.55f, 0.16f, 1};
    const Color rock{0.56f, 0.55f, 0.58f, 1};
    const Color blossom[] = {{1.0f, 0.95f, 0.4f, 1}, {1.0f, 0.55f, 0.75f, 1}, {1, 1, 1, 1}};
    // A lamp on the kerb every 44 units keeps a rhythm as the road runs by.
    const float kerbX = inner * (s.x / 2 - 0.6f);
    for (float z = -s.z / 2 + 11; z < s.z / 2; z += 44) {
        b.part(PartMesh::Box, {kerbX, 2.2f, z}, {0.2f, 4.4f, 0.2f}, {0.30f, 0.32f, 0.36f, 1});
        b.part(PartMesh::Box, {kerbX + inner * 0.55f, 4.35f, z}, {1.2f, 0.16f, 0.26f},
               {0.30f, 0.32f, 0.36f, 1});
        b.part(PartMesh::CoarseSphere, {kerbX + inner * 1.05f, 4.15f, z}, {0.42f, 0.3f, 0.42f},
               {1.0f, 0.93f, 0.70f, 1}, {}, 1);
    }
    const int items = std::max(1, static_cast<int>(s.z / 10.0f));
    for (int i = 0; i < items; ++i) {
        const float z = -s.z / 2 + s.z * (static_cast<float>(i) + 0.2f + 0.6f * next()) /
                                       static_cast<float>(items);
        // From 2.5 past the kerb out to the strip's far edge.
        const float out01 = next();
        const float x = inner * (s.x / 2 - 2.5f - out01 * (s.x - 4.0f));
        const float pick = next();
        const float k = 0.8f + 0.5f * next();
        if (pick < 0.34f) {  // a pine: a trunk under two cones
            b.part(PartMesh::Box, {x, 0.8f * k, z}, {0.45f * k, 1.6f * k, 0.45f * k}, trunk);
            for (int tier = 0; tier < 2; ++tier) {
                const float t = static_cast<float>(tier);
                b.part(PartMesh::Cone, {x, (1.4f + 2.0f * t) * k, z},
                       {(3.6f - 1.2f * t) * k, 3.0f * k, (3.6f - 1.2f * t) * k},
                       tier == 1 ? mixed(pine, leafLight, 0.25f) : pine);
            }
        } else if (pick < 0.68f) {  // a round tree, now and then in autumn colours
            const Color crown = next() < 0.2f ? autumn : next() < 0.5f ? leaf : leafLight;
            b.part(PartMesh::Box, {x, 1.1f * k, z}, {0.5f * k, 2.2f * k, 0.5f * k}, trunk);
            b.part(PartMesh::CoarseSphere, {x, 3.1f * k, z}, {3.2f * k, 2.8f * k, 3.2f * k}, crown);
            b.part(PartMesh::CoarseSphere, {x + 0.7f * k, 3.8f * k, z - 0.4f * k},
                   {1.8f * k, 1.6f * k, 1.8f * k}, mixed(crown, kWhite, 0.12f));
        } else if (pick < 0.9f) {  // a bush in flower
            b.part(PartMesh::CoarseSphere, {x, 0.55f * k, z}, {2.2f * k, 1.3f * k, 1.8f * k}, leaf);
            b.part(PartMesh::CoarseSphere, {x + 0.8f * k, 0.45f * k, z + 0.5f * k},
                   {1.4f * k, 1.0f * k, 1.3f * k}, mixed(leaf, leafLight, 0.5f));
            const Color bloom = blossom[static_cast<int>(next() * 2.99f)];
            for (int f = 0; f < 2; ++f)
                b.part(PartMesh::CoarseSphere,
                       {x + (next() - 0.5f) * 1.6f * k, 1.05f * k, z + (next() - 0.5f) * 1.2f * k},
                       {0.3f, 0.3f, 0.3f}, bloom);
        } else {  // a rock
            b.part(PartMesh::CoarseSphere, {x, 0.3f * k, z}, {1.8f * k, 0.9f * k, 1.4f * k}, rock);
            b.part(PartMesh::CoarseSphere, {x + 0.8f * k, 0.2f * k, z + 0.3f * k},
                   {0.9f * k, 0.6f * k, 0.8f * k}, darker(rock, 0.85f));
        }
    }
}

}  // namespace

std::vector<std::pair<std::string, Recipe>> gameRecipes() {
    std::vector<std::pair<std::string, Recipe>> all;
    for (std::size_t tier = 0; tier < 14; ++tier)
        all.emplace_back(content::shoeModel(tier), [tier](const ModelContext& c, ModelOutput& out) {
            shoeRecipe(tier, c, out);
        });
    all.emplace_back("runner", runner);
    all.emplace_back("shoe_box", shoeBox);
    all.emplace_back("stand", stand);
    all.emplace_back("closet_box", closetBox);
    all.emplace_back("barrel", barrel);
    all.emplace_back("brick_wall", brickWall);
    all.emplace_back("devil", devil);
    all.emplace_back("pickup", pickUp);
    all.emplace_back("glow", glow);
    all.emplace_back("door", door);
    all.emplace_back("road", road);
    all.emplace_back("scenery", scenery);
    return all;
}

const Recipe* findRecipe(const std::string& name) {
    static const auto all = [] {
        auto a = gameRecipes();
        for (auto& r : phoneRecipes()) a.push_back(std::move(r));
        return a;
    }();
    for (const auto& [n, r] : all)
        if (n == name) return &r;
    return nullptr;
}

}  // namespace recipes
