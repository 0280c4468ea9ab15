#include "content/game_content.h"
#include "content/phone_models.h"
#include "tools/export_models/recipe.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/components.h"

namespace recipes {

namespace {

using engine::ModelContext;
using ModelOutput = recipes::Output;

void part(ModelOutput& out, PartMesh mesh, Vec3 at, Vec3 scale, Color color, Quat rot = {},
          float glow = 0) {
    out.parts.push_back({mesh, at, rot, scale, color, glow});
}

Color darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color lighter(Color c, float d) {
    return {std::min(c.r + d, 1.0f), std::min(c.g + d, 1.0f), std::min(c.b + d, 1.0f), c.a};
}

bool flag(const ModelContext& c, const char* name) {
    if (!c.animator) return false;
    const auto it = c.animator->bools.find(name);
    return it != c.animator->bools.end() && it->second;
}

// The kinds of phone the eras bring: the 1980 car phone, bricks with long antennas, feature
// phones with a keypad under a small lit screen, smartphones with a home button, and edge-to-edge
// screens.
enum class PhoneKind { CarPhone, Brick, Feature, HomeButton, AllScreen };

PhoneKind kindOf(std::size_t era) {
    if (era == 0) return PhoneKind::CarPhone;
    if (era <= 3) return PhoneKind::Brick;
    if (era <= 10) return PhoneKind::Feature;
    if (era <= 13) return PhoneKind::HomeButton;
    return PhoneKind::AllScreen;
}

// Where a panel's view of a model stands, turned about the model's up axis from straight ahead.
constexpr float kPanelViewYaw = 62;

// A smartphone's lit screen: a wallpaper in two bands, a grid of app icons and a dock.
void appScreen(ModelOutput& out, Vec3 at, float w, float h, Color wallpaper, float z,
               float toward) {
    const Color top = wallpaper, bottom{wallpaper.r * 0.45f + 0.35f, wallpaper.g * 0.35f,
                                        wallpaper.b * 0.6f + 0.3f, 1};
    part(out, PartMesh::Box, at + Vec3{0, h * 0.25f, 0}, {w, h * 0.5f, z}, top, {}, 0.85f);
    part(out, PartMesh::Box, at + Vec3{0, -h * 0.25f, 0}, {w, h * 0.5f, z}, bottom, {}, 0.85f);
    static constexpr Color kIcons[] = {{1.0f, 0.35f, 0.30f, 1},  {0.30f, 0.85f, 0.40f, 1},
                                       {1.0f, 0.80f, 0.20f, 1},  {0.25f, 0.60f, 1.0f, 1},
                                       {0.95f, 0.45f, 0.85f, 1}, {1, 1, 1, 1}};
    const float icon = w * 0.2f, step = w * 0.28f;
    const float face = at.z + toward * z;  // just proud of the wallpaper
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            part(out, PartMesh::Box,
                 {at.x + (static_cast<float>(k) - 1) * step,
                  at.y + h * 0.32f - static_cast<float>(r) * step, face},
                 {icon, icon, z}, kIcons[static_cast<std::size_t>(r * 3 + k) % 6], {}, 0.7f);
    // The dock along the bottom.
    part(out, PartMesh::Box, {at.x, at.y - h * 0.40f, face}, {w * 0.9f, icon * 1.2f, z},
         {1, 1, 1, 0.9f}, {}, 0.5f);
}

// A keypad of `rows` rows of three keys between the heights `top` and `bottom` of the face.
void keypad(ModelOutput& out, float width, float top, float bottom, int rows, float face,
            Color keys) {
    const float kh = (top - bottom) / static_cast<float>(rows);
    if (kh <= 0) return;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < 3; ++k)
            part(out, PartMesh::Box,
                 {(static_cast<float>(k) - 1) * width * 0.28f,
                  top - kh * (static_cast<float>(r) + 0.5f), face},
                 {width * 0.22f, kh * 0.62f, 0.03f}, keys);
}

}  // namespace

std::shared_ptr<const content::PhoneLooks> sourcePhoneLooks() {
    return content::phoneLooks(content::builtInContent()->library->folder());
}

namespace {

// `toward`: -1 puts the screen on the side toward -z (the game's camera), +1 toward +z (a panel's
// view).
void phone(std::size_t era, float toward, const ModelContext& c, ModelOutput& out) {
    const std::shared_ptr<const content::PhoneLooks> looks = sourcePhoneLooks();
    const content::PhoneLook& e = looks->era(era);
    const Vec3 s = c.visual.size;
    const float face = toward * (s.z / 2 + 0.012f);
    const Color body = c.visual.color;
    const PhoneKind kind = kindOf(era);
    const Color glass{0.04f, 0.04f, 0.06f, 1};
    const Color keys{0.92f, 0.92f, 0.88f, 1};
    part(out, PartMesh::Box, {}, s, body);
    switch (kind) {
        case PhoneKind::CarPhone: {
            // A box with a handset lying across its top and a coiled cord's hint.
            // Its little lit display above three rows of keys.
            part(out, PartMesh::Box, {0, s.y * 0.27f, face}, {s.x * 0.5f, s.y * 0.22f, 0.03f},
                 e.screen, {}, 0.8f);
            keypad(out, s.x * 0.7f, s.y * 0.1f, -s.y * 0.42f, 3, face, keys);
            part(out, PartMesh::Box, {0, s.y * 0.5f + s.y * 0.16f, 0},
                 {s.x * 0.95f, s.y * 0.28f, s.z * 0.55f}, darker(body, 0.7f));
            for (float side : {-1.0f, 1.0f})
                part(out, PartMesh::Sphere, {side * s.x * 0.42f, s.y * 0.5f + s.y * 0.2f, 0},
                     {s.x * 0.22f, s.y * 0.42f, s.z * 0.7f}, darker(body, 0.7f));
            break;
        }
        case PhoneKind::Brick:
        case PhoneKind::Feature: {
            // A lit screen in a dark frame, the round navigation key, then the keypad.
            const float sw = s.x * e.screenW, sh = s.y * e.screenH, sy = e.screenY * s.y;
            part(out, PartMesh::Box, {0, sy, face}, {sw * 1.12f, sh * 1.25f, 0.02f}, glass);
            part(out, PartMesh::Box, {0, sy, face + toward * 0.012f}, {sw, sh, 0.02f}, e.screen, {},
                 0.9f);
            float top = sy - sh * 0.62f - 0.03f;
            if (kind == PhoneKind::Feature) {
                const float nav = std::min(s.x * 0.35f, sh * 0.5f);
                part(out, PartMesh::Cylinder, {0, top - nav * 0.5f, face}, {nav, 0.03f, nav},
                     {0.75f, 0.76f, 0.80f, 1}, Quat::fromEuler(90, 0, 0));
                top -= nav * 1.1f;
            }
            const float bottom = -s.y / 2 + s.y * 0.06f;
            keypad(out, s.x, top, bottom, top - bottom > s.x * 0.5f ? 4 : 3, face, keys);
            // The earpiece above the screen.
            part(out, PartMesh::Box, {0, std::min(sy + sh * 0.75f, s.y * 0.45f), face},
                 {s.x * 0.3f, s.y * 0.025f, 0.02f}, glass);
            break;
        }
        case PhoneKind::HomeButton:
        case PhoneKind::AllScreen: {
            const bool button = kind == PhoneKind::HomeButton;
            const float bezel = button ? 0.86f : 0.93f;
            part(out, PartMesh::Box, {0, 0, face},
                 {s.x * 0.94f, s.y * (button ? 0.95f : 0.97f), 0.02f}, glass);
            const float sh = s.y * (button ? 0.72f : 0.9f);
            appScreen(out, {0, button ? s.y * 0.02f : 0, face + toward * 0.012f}, s.x * bezel, sh,
                      e.screen, 0.015f, toward);
            if (button) {
                part(out, PartMesh::Cylinder, {0, -s.y * 0.42f, face + toward * 0.01f},
                     {s.x * 0.16f, 0.02f, s.x * 0.16f}, {0.30f, 0.30f, 0.33f, 1},
                     Quat::fromEuler(90, 0, 0));
                part(out, PartMesh::Box, {0, s.y * 0.42f, face + toward * 0.01f},
                     {s.x * 0.22f, s.y * 0.018f, 0.02f}, {0.25f, 0.25f, 0.28f, 1});
            } else {
                // The front camera's punch hole.
                part(out, PartMesh::Sphere, {0, s.y * 0.43f, face + toward * 0.03f},
                     {s.x * 0.07f, s.x * 0.07f, 0.02f}, glass);
            }
            break;
        }
    }
    if (e.antenna > 0) {
        // As long as the era's, at the size the phone is shown.
        const float k = s.y / e.body.y, length = e.antenna * k, thick = 0.06f * k;
        part(out, PartMesh::Cylinder, {s.x * 0.3f, s.y / 2 + length / 2, 0}, {thick, length, thick},
             {0.1f, 0.1f, 0.1f, 1});
        part(out, PartMesh::Sphere, {s.x * 0.3f, s.y / 2 + length, 0},
             Vec3{1, 1, 1} * (thick * 1.3f), {0.1f, 0.1f, 0.1f, 1});
    }
    // The cameras on the back.
    for (int l = 0; l < e.lenses; ++l)
        part(out, PartMesh::Cylinder,
             {-s.x * 0.28f, s.y * 0.40f - s.x * 0.22f * static_cast<float>(l), -face},
             {s.x * 0.18f, 0.03f, s.x * 0.18f}, {0.05f, 0.05f, 0.05f, 1},
             Quat::fromEuler(90, 0, 0));
    // A phone that comes on its shelf sparkles once.
    out.flourish = engine::Flourish::Sparkle;
    out.shadowDiameter = 0;
    if (toward > 0) {
        // A panel looks at its model from the front right: the screen is turned to it.
        const Quat turn = Quat::fromEuler(0, kPanelViewYaw, 0);
        for (Part& p : out.parts) {
            p.position = turn.rotate(p.position);
            p.rotation = turn * p.rotation;
        }
    }
}

// The getaway car in the unit frame of a 4.2 x 1.2 x 6.5 body, nose toward +z.
void car(const ModelContext& c, ModelOutput& out) {
    const Vec3 k{c.visual.size.x / 4.2f, c.visual.size.y / 1.2f, c.visual.size.z / 6.5f};
    const auto at = [&](Vec3 p) { return Vec3{p.x * k.x, p.y * k.y, p.z * k.z}; };
    const Color paint = c.visual.color;
    const Color glass{0.15f, 0.22f, 0.32f, 1};
    part(out, PartMesh::Box, {}, at({4.2f, 1.2f, 6.5f}), paint);
    part(out, PartMesh::Box, at({0, 0.95f, -0.3f}), at({3.6f, 0.9f, 3.4f}), darker(paint, 0.9f));
    part(out, PartMesh::Box, at({0, 0.98f, 1.42f}), at({3.3f, 0.7f, 0.05f}), glass,
         Quat::fromEuler(-20, 0, 0));
    part(out, PartMesh::Box, at({0, 0.98f, -2.02f}), at({3.3f, 0.7f, 0.05f}), glass,
         Quat::fromEuler(20, 0, 0));
    for (float side : {-1.0f, 1.0f}) {
        part(out, PartMesh::Box, at({side * 1.81f, 0.98f, -0.3f}), at({0.04f, 0.6f, 2.8f}), glass);
        for (float z : {-2.1f, 2.1f}) {
            part(out, PartMesh::Cylinder, at({side * 2.05f, -0.55f, z}), at({1.1f, 0.5f, 1.1f}),
                 {0.08f, 0.08f, 0.08f, 1}, Quat::fromEuler(0, 0, 90));
            part(out, PartMesh::Cylinder, at({side * 2.3f, -0.55f, z}), at({0.5f, 0.05f, 0.5f}),
                 {0.75f, 0.75f, 0.8f, 1}, Quat::fromEuler(0, 0, 90));
        }
        part(out, PartMesh::Box, at({side * 1.5f, 0.1f, 3.26f}), at({0.7f, 0.3f, 0.05f}),
             {1.0f, 0.95f, 0.7f, 1}, {}, 1);  // headlights
        part(out, PartMesh::Box, at({side * 1.5f, 0.2f, -3.26f}), at({0.7f, 0.25f, 0.05f}),
             {1.0f, 0.1f, 0.1f, 1}, {}, 1);  // tail lights, what the chaser sees
    }
    out.shadowDiameter = 6.5f * k.z;
}

// The chaser's pistol in the unit frame of a 0.2 x 0.3 x 0.8 body, muzzle toward +z: slide and
// barrel, a wooden grip raked back, the trigger guard and the sights.
void pistol(const ModelContext& c, ModelOutput& out) {
    const float k = c.visual.size.z / 0.8f;
    const auto at = [k](Vec3 p) { return p * k; };
    const Color steel = c.visual.color, grip{0.45f, 0.27f, 0.14f, 1},
                bright{0.75f, 0.76f, 0.80f, 1};
    part(out, PartMesh::Box, at({0, 0.08f, 0.08f}), at({0.18f, 0.16f, 0.78f}), steel);
    part(out, PartMesh::Cylinder, at({0, 0.06f, 0.5f}), at({0.08f, 0.12f, 0.08f}), bright,
         Quat::fromEuler(90, 0, 0));
    part(out, PartMesh::Box, at({0, -0.16f, -0.2f}), at({0.16f, 0.36f, 0.2f}), grip,
         Quat::fromEuler(-18, 0, 0));
    part(out, PartMesh::Box, at({0, -0.07f, 0.04f}), at({0.05f, 0.03f, 0.22f}), steel);
    part(out, PartMesh::Box, at({0, -0.12f, 0.14f}), at({0.05f, 0.1f, 0.03f}), steel);
    part(out, PartMesh::Box, at({0, 0.18f, 0.42f}), at({0.04f, 0.04f, 0.04f}), bright);
    part(out, PartMesh::Box, at({0, 0.18f, -0.26f}), at({0.1f, 0.04f, 0.04f}), bright);
}

void bullet(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    part(out, PartMesh::Sphere, {}, s, {1.0f, 0.9f, 0.4f, 1}, {}, 1);
    part(out, PartMesh::Cylinder, {0, 0, -s.z * 1.2f}, {s.x * 0.5f, s.z * 2, s.y * 0.5f},
         {1.0f, 0.7f, 0.2f, 0.5f}, Quat::fromEuler(90, 0, 0), 1);  // the tracer behind it
}

void money(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    part(out, PartMesh::Box, {}, s, c.visual.color);
    part(out, PartMesh::Box, {}, {s.x * 0.3f, s.y * 1.05f, s.z * 1.02f}, {0.95f, 0.92f, 0.8f, 1});
    part(out, PartMesh::Sphere, {0, s.y / 2, 0}, {s.x * 0.2f, 0.02f, s.x * 0.2f},
         {1.0f, 0.85f, 0.2f, 1}, {}, 0.4f);
}

// A companion in a dress; down on all fours and creeping while her animator's "crawl" is set.
void companion(const ModelContext& c, ModelOutput& out) {
    const Color dress = c.visual.color;
    const Color skin{0.95f, 0.75f, 0.60f, 1}, hair{0.35f, 0.20f, 0.10f, 1};
    const bool crawl = flag(c, "crawl");
    const float t = c.time;
    const Quat body = crawl ? Quat::fromEuler(75, 0, 0) : Quat{};
    const Vec3 root = crawl ? Vec3{0, -0.45f + 0.06f * std::sin(t * 12), 0.25f * std::sin(t * 6)}
                            : Vec3{0, 0.03f * std::sin(t * 2), 0};
    const auto at = [&](Vec3 p) { return root + body.rotate(p); };
    part(out, PartMesh::Cone, at({0, -0.35f, 0}), {0.9f, 1.1f, 0.9f}, dress, body);
    part(out, PartMesh::Cylinder, at({0, 0.35f, 0}), {0.5f, 0.6f, 0.4f}, dress, body);
    part(out, PartMesh::Sphere, at({0, 0.9f, 0}), {0.5f, 0.52f, 0.5f}, skin, body);
    part(out, PartMesh::Sphere, at({0, 1.0f, 0.08f}), {0.56f, 0.45f, 0.55f}, hair, body);
    for (float side : {-1.0f, 1.0f}) {
        const float swing = crawl ? 40 * std::sin(t * 12 + side) : 10;
        const Quat arm =
            body * Quat::fromEuler(crawl ? -90 + swing : 0, 0, side * (crawl ? 5 : 12));
        const Vec3 shoulder = at({side * 0.3f, 0.55f, 0});
        part(out, PartMesh::Cylinder, shoulder + arm.rotate({0, -0.3f, 0}), {0.14f, 0.6f, 0.14f},
             skin, arm);
    }
    out.shadowDiameter = crawl ? 1.8f : 1.1f;
}

// Scenery, each in the unit frame of its visual's size, standing on the ground.
void tree(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    part(out, PartMesh::Cylinder, {0, s.y * 0.2f, 0}, {s.x * 0.16f, s.y * 0.4f, s.x * 0.16f},
         {0.42f, 0.28f, 0.18f, 1});
    part(out, PartMesh::Sphere, {0, s.y * 0.58f, 0}, {s.x, s.y * 0.55f, s.z}, c.visual.color);
    part(out, PartMesh::Sphere, {s.x * 0.12f, s.y * 0.82f, -s.z * 0.1f},
         {s.x * 0.7f, s.y * 0.38f, s.z * 0.7f}, lighter(c.visual.color, 0.12f));
    out.shadowDiameter = s.x * 1.1f;
}

// A house with a pitched roof, a door and two rows of lit windows on the side facing the road.
void house(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    const float wall = s.y * 0.75f;
    part(out, PartMesh::Box, {0, wall / 2, 0}, {s.x, wall, s.z}, c.visual.color);
    part(out, PartMesh::Box, {0, wall + s.y * 0.1f, 0}, {s.x * 1.05f, s.y * 0.22f, s.z * 1.05f},
         darker(c.visual.color, 0.6f));
    const Color glass{1.0f, 0.92f, 0.65f, 1};
    for (float side : {-1.0f, 1.0f})
        for (int row = 0; row < 2; ++row)
            part(out, PartMesh::Box,
                 {side * (s.x / 2 + 0.02f), wall * (0.3f + 0.4f * static_cast<float>(row)), 0},
                 {0.05f, wall * 0.16f, s.z * 0.7f}, glass, {}, 0.5f);
    part(out, PartMesh::Box, {0, wall * 0.3f, -s.z / 2 - 0.02f}, {s.x * 0.7f, wall * 0.16f, 0.05f},
         glass, {}, 0.5f);
}

void lamp(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    part(out, PartMesh::Cylinder, {0, s.y / 2, 0}, {s.x * 0.5f, s.y, s.x * 0.5f}, c.visual.color);
    part(out, PartMesh::Box, {0, s.y, 0}, {s.x * 3, s.x * 0.4f, s.x * 0.8f}, c.visual.color);
    part(out, PartMesh::Sphere, {0, s.y - s.x * 0.3f, 0}, {s.x * 1.2f, s.x * 0.6f, s.x * 1.2f},
         {1.0f, 0.95f, 0.75f, 1}, {}, 1);
}

void cactus(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    const Color g = c.visual.color;
    const float r = s.x * 0.35f;
    part(out, PartMesh::Cylinder, {0, (s.y - r) / 2, 0}, {r, s.y - r, r}, g);
    part(out, PartMesh::Sphere, {0, s.y - r, 0}, {r, r, r}, g);
    // Two arms, out and up.
    for (float side : {-1.0f, 1.0f}) {
        const float y = s.y * (side < 0 ? 0.45f : 0.58f), a = r * 0.7f;
        part(out, PartMesh::Box, {side * r, y, 0}, {r, a, a}, g);
        part(out, PartMesh::Cylinder, {side * r * 1.35f, y + s.y * 0.14f, 0}, {a, s.y * 0.28f, a},
             darker(g, 0.92f));
    }
    out.shadowDiameter = s.x * 0.8f;
}

// A flat-topped rock in three layers, each a little narrower than the one under it.
void mesa(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    part(out, PartMesh::Box, {0, s.y * 0.2f, 0}, {s.x, s.y * 0.4f, s.z}, c.visual.color);
    part(out, PartMesh::Box, {0, s.y * 0.6f, 0}, {s.x * 0.82f, s.y * 0.4f, s.z * 0.85f},
         lighter(c.visual.color, 0.08f));
    part(out, PartMesh::Box, {0, s.y * 0.9f, 0}, {s.x * 0.7f, s.y * 0.2f, s.z * 0.72f},
         darker(c.visual.color, 0.85f));
}

// A telegraph pole with its cross-arm.
void pole(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    part(out, PartMesh::Cylinder, {0, s.y / 2, 0}, {s.x * 0.5f, s.y, s.x * 0.5f}, c.visual.color);
    part(out, PartMesh::Box, {0, s.y * 0.9f, 0}, {s.x * 5, s.x * 0.4f, s.x * 0.4f}, c.visual.color);
}

}  // namespace

std::vector<std::pair<std::string, Recipe>> phoneRecipes() {
    std::vector<std::pair<std::string, Recipe>> all;
    for (std::size_t era = 0; era < content::kPhoneEras; ++era) {
        all.emplace_back(
            content::phoneModelName(era),
            [era](const ModelContext& c, ModelOutput& out) { phone(era, -1, c, out); });
        all.emplace_back(content::phoneShowcaseModelName(era),
                         [era](const ModelContext& c, ModelOutput& out) { phone(era, 1, c, out); });
    }
    all.emplace_back("car", car);
    all.emplace_back("pistol", pistol);
    all.emplace_back("bullet", bullet);
    all.emplace_back("money", money);
    all.emplace_back("companion", companion);
    all.emplace_back("tree", tree);
    all.emplace_back("house", house);
    all.emplace_back("lamp", lamp);
    all.emplace_back("cactus", cactus);
    all.emplace_back("mesa", mesa);
    all.emplace_back("pole", pole);
    return all;
}

}  // namespace recipes
