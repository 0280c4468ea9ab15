#include "content/phone_models.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/components.h"

namespace content {

namespace {

using engine::Quat;

// Eras by the years the racks give them: 1980, 1981, 1982-84, 1985, 1986-89, 1990-94, 1996-99,
// 2000, 2001-02, (one no year reaches), 2003-06, 2007-08, 2009-11, 2012-14, 2015-16, 2017-19,
// 2020 on. Older phones are bricks with antennas and keypads, newer ones slabs of screen. Each:
// body, colour, the lit screen of a keypad phone (width, height, centre height as fractions of
// the face), the screen's light (a smartphone's wallpaper), keypad, antenna, back cameras.
const std::array<PhoneLook, kPhoneEras> kLooks = {{
    {{1.26f, 0.49f, 0.42f},
     {0.28f, 0.24f, 0.22f, 1},
     0,
     0,
     0,
     {1.0f, 0.55f, 0.1f, 1},
     true,
     0.49f,
     0},
    {{0.42f, 1.40f, 0.25f},
     {0.88f, 0.84f, 0.74f, 1},
     0.6f,
     0.08f,
     0.28f,
     {1.0f, 0.15f, 0.1f, 1},
     true,
     0.63f,
     0},
    {{0.42f, 1.29f, 0.25f},
     {0.16f, 0.16f, 0.18f, 1},
     0.62f,
     0.09f,
     0.28f,
     {1.0f, 0.35f, 0.1f, 1},
     true,
     0.56f,
     0},
    {{0.56f, 1.10f, 0.30f},
     {0.35f, 0.36f, 0.40f, 1},
     0.62f,
     0.12f,
     0.26f,
     {0.45f, 0.95f, 0.35f, 1},
     true,
     0.42f,
     0},
    {{0.39f, 1.12f, 0.22f},
     {0.60f, 0.62f, 0.66f, 1},
     0.72f,
     0.16f,
     0.24f,
     {0.55f, 0.9f, 0.35f, 1},
     true,
     0.30f,
     0},
    {{0.36f, 0.92f, 0.20f},
     {0.15f, 0.30f, 0.60f, 1},
     0.72f,
     0.22f,
     0.22f,
     {0.65f, 0.95f, 0.40f, 1},
     true,
     0.18f,
     0},
    {{0.34f, 0.80f, 0.18f},
     {0.85f, 0.20f, 0.20f, 1},
     0.74f,
     0.26f,
     0.20f,
     {0.70f, 0.95f, 0.55f, 1},
     true,
     0.08f,
     0},
    {{0.31f, 0.66f, 0.17f},
     {1.00f, 0.78f, 0.10f, 1},
     0.74f,
     0.28f,
     0.19f,
     {0.45f, 0.85f, 1.0f, 1},
     true,
     0,
     0},
    {{0.32f, 0.70f, 0.17f},
     {0.80f, 0.82f, 0.86f, 1},
     0.74f,
     0.30f,
     0.19f,
     {0.35f, 0.70f, 1.0f, 1},
     true,
     0,
     0},
    {{0.50f, 0.64f, 0.14f},
     {0.40f, 0.40f, 0.45f, 1},
     0.80f,
     0.45f,
     0.12f,
     {0.60f, 0.80f, 1.0f, 1},
     true,
     0,
     0},
    {{0.32f, 0.72f, 0.16f},
     {0.12f, 0.12f, 0.14f, 1},
     0.82f,
     0.36f,
     0.17f,
     {0.35f, 0.75f, 1.0f, 1},
     true,
     0,
     1},
    {{0.40f, 0.76f, 0.09f},
     {0.78f, 0.79f, 0.83f, 1},
     0,
     0,
     0,
     {0.25f, 0.55f, 1.0f, 1},
     false,
     0,
     1},
    {{0.42f, 0.80f, 0.09f},
     {0.10f, 0.10f, 0.11f, 1},
     0,
     0,
     0,
     {0.20f, 0.75f, 0.95f, 1},
     false,
     0,
     1},
    {{0.45f, 0.88f, 0.08f},
     {0.96f, 0.96f, 0.97f, 1},
     0,
     0,
     0,
     {0.95f, 0.50f, 0.30f, 1},
     false,
     0,
     1},
    {{0.48f, 0.96f, 0.08f},
     {0.92f, 0.76f, 0.50f, 1},
     0,
     0,
     0,
     {0.55f, 0.35f, 1.0f, 1},
     false,
     0,
     2},
    {{0.48f, 1.02f, 0.08f},
     {0.15f, 0.16f, 0.20f, 1},
     0,
     0,
     0,
     {0.20f, 0.85f, 0.75f, 1},
     false,
     0,
     2},
    {{0.52f, 1.10f, 0.08f},
     {0.55f, 0.35f, 0.85f, 1},
     0,
     0,
     0,
     {1.0f, 0.35f, 0.65f, 1},
     false,
     0,
     3},
}};

// The companion stands, breathing, or is down on all fours and creeping while her animator's
// "crawl" is set, her arms pawing forward.
enum CompanionNode : std::size_t { kBody, kArmLeft, kArmRight };

void companion(const engine::ModelContext& c, engine::ModelPose& pose) {
    bool crawl = false;
    if (c.animator) {
        const auto it = c.animator->bools.find("crawl");
        crawl = it != c.animator->bools.end() && it->second;
    }
    const float t = c.time;
    engine::NodePose& body = pose[kBody];
    body.rotation = crawl ? Quat::fromEuler(75, 0, 0) : Quat{};
    body.translation =
        crawl ? engine::Vec3{0, -0.45f + 0.06f * std::sin(t * 12), 0.25f * std::sin(t * 6)}
              : engine::Vec3{0, 0.03f * std::sin(t * 2), 0};
    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? -1.0f : 1.0f;
        const float swing = 40 * std::sin(t * 12 + side);
        pose[kArmLeft + static_cast<std::size_t>(k)].rotation =
            Quat::fromEuler(crawl ? -90 + swing : 0, 0, side * (crawl ? 5 : 12));
    }
    pose.out.shadowDiameter = crawl ? 1.8f : 1.1f;
}

}  // namespace

const PhoneLook& phoneLook(std::size_t era) { return kLooks[std::min(era, kPhoneEras - 1)]; }

std::string phoneModelName(std::size_t era) { return "phone_" + std::to_string(era); }

std::string phoneShowcaseModelName(std::size_t era) { return phoneModelName(era) + "_showcase"; }

void addPhoneModels(engine::ModelLibrary& library) {
    library.animate("companion", {"body", "arm_left", "arm_right"}, companion);
}

}  // namespace content
