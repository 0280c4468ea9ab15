/*
 * Turns a model's name into a list of primitive parts: boxes, cylinders, spheres and cones placed
 * around the object's origin. addPhoneModels registers one drawing function per name, and each
 * call reads size, colour, time and animator from its ModelContext and appends to the ModelOutput.
 * The functions keep nothing between calls, so a pose follows from the context alone. The phones
 * share one function, steered by a table with a row per era, while the car, bullet, money and
 * companion have their proportions written into their code.
 */
#include "content/phone_models.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/components.h"

namespace content {

namespace {

using engine::Color;
using engine::ModelContext;
using engine::ModelOutput;
using engine::PartMesh;
using engine::Quat;
using engine::Vec3;

// The rotation comes late in the parameters because few parts need one, but it sits before the
// scale in the record that is pushed.
void part(ModelOutput& out, PartMesh mesh, Vec3 at, Vec3 scale, Color color, Quat rot = {},
          float glow = 0) {
    out.parts.push_back({mesh, at, rot, scale, color, glow});
}

// Alpha is kept, so a see-through colour stays as see-through as it was.
Color darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Without an animator, or with a name nobody has set, the answer is false, so a model falls back
// to its resting pose. The lookup uses find, which adds no entry.
bool flag(const ModelContext& c, const char* name) {
    if (!c.animator) return false;
    const auto it = c.animator->bools.find(name);
    return it != c.animator->bools.end() && it->second;
}

// Eras by the years the racks give them: 1980, 1981, 1982-84, 1985, 1986-89, 1990-94, 1996-99,
// 2000, 2001-02, (one no year reaches), 2003-06, 2007-08, 2009-11, 2012-14, 2015-16, 2017-19,
// 2020 on. Older phones are bricks with antennas and keypads, newer ones slabs of screen.
const std::array<PhoneLook, kPhoneEras> kLooks = {{
    {{1.26f, 0.49f, 0.42f}, {0.30f, 0.22f, 0.16f, 1}, 0, 0, 0, {}, true, 0.49f, 0},  // car phone
    {{0.42f, 1.40f, 0.25f},
     {0.85f, 0.80f, 0.68f, 1},
     0.7f,
     0.1f,
     0.3f,
     {0.8f, 0.1f, 0.1f, 1},
     true,
     0.63f,
     0},
    {{0.42f, 1.29f, 0.25f},
     {0.12f, 0.12f, 0.12f, 1},
     0.75f,
     0.1f,
     0.3f,
     {1.0f, 0.2f, 0.1f, 1},
     true,
     0.56f,
     0},
    {{0.98f, 0.70f, 0.42f},
     {0.35f, 0.33f, 0.30f, 1},
     0.4f,
     0.12f,
     0.25f,
     {0.4f, 0.8f, 0.3f, 1},
     true,
     0.42f,
     0},
    {{0.39f, 1.12f, 0.22f},
     {0.55f, 0.56f, 0.58f, 1},
     0.75f,
     0.15f,
     0.28f,
     {0.5f, 0.8f, 0.3f, 1},
     true,
     0.42f,
     0},
    {{0.36f, 0.92f, 0.20f},
     {0.18f, 0.20f, 0.22f, 1},
     0.75f,
     0.25f,
     0.22f,
     {0.6f, 0.85f, 0.35f, 1},
     true,
     0.25f,
     0},
    {{0.34f, 0.78f, 0.18f},
     {0.30f, 0.40f, 0.60f, 1},
     0.75f,
     0.3f,
     0.2f,
     {0.7f, 0.9f, 0.5f, 1},
     true,
     0.11f,
     0},
    {{0.29f, 0.64f, 0.17f},
     {1.00f, 0.80f, 0.10f, 1},
     0.75f,
     0.3f,
     0.18f,
     {0.75f, 0.9f, 0.6f, 1},
     true,
     0,
     0},
    {{0.31f, 0.70f, 0.17f},
     {0.78f, 0.80f, 0.84f, 1},
     0.7f,
     0.35f,
     0.2f,
     {0.2f, 0.5f, 0.9f, 1},
     true,
     0,
     0},
    {{0.50f, 0.64f, 0.14f},
     {0.40f, 0.40f, 0.45f, 1},
     0.8f,
     0.5f,
     0.1f,
     {0.6f, 0.7f, 0.6f, 1},
     true,
     0,
     0},
    {{0.31f, 0.70f, 0.18f},
     {0.10f, 0.10f, 0.12f, 1},
     0.82f,
     0.5f,
     0.15f,
     {0.3f, 0.6f, 1.0f, 1},
     true,
     0,
     1},
    {{0.39f, 0.73f, 0.08f},
     {0.75f, 0.76f, 0.80f, 1},
     0.85f,
     0.75f,
     0,
     {0.1f, 0.2f, 0.5f, 1},
     false,
     0,
     1},
    {{0.42f, 0.78f, 0.08f},
     {0.08f, 0.08f, 0.09f, 1},
     0.86f,
     0.78f,
     0,
     {0.2f, 0.4f, 0.9f, 1},
     false,
     0,
     1},
    {{0.45f, 0.87f, 0.07f},
     {0.95f, 0.95f, 0.96f, 1},
     0.88f,
     0.8f,
     0,
     {0.1f, 0.5f, 0.8f, 1},
     false,
     0,
     1},
    {{0.48f, 0.95f, 0.07f},
     {0.90f, 0.75f, 0.45f, 1},
     0.9f,
     0.82f,
     0,
     {0.2f, 0.6f, 0.9f, 1},
     false,
     0,
     2},
    {{0.48f, 1.01f, 0.07f},
     {0.15f, 0.15f, 0.18f, 1},
     0.96f,
     0.95f,
     0,
     {0.3f, 0.3f, 0.9f, 1},
     false,
     0,
     2},
    {{0.52f, 1.09f, 0.07f},
     {0.55f, 0.35f, 0.85f, 1},
     0.97f,
     0.96f,
     0,
     {0.9f, 0.4f, 0.7f, 1},
     false,
     0,
     3},
}};

// Body size and colour come from the context, while the era's row supplies the screen, keypad,
// antenna and lenses. The index is not clamped here as it is in phoneLook, so callers must pass an
// era below kPhoneEras.
void phone(std::size_t era, const ModelContext& c, ModelOutput& out) {
    const PhoneLook& e = kLooks[era];
    const Vec3 s = c.visual.size;
    // Boxes centred here are 0.02 thick, so their backs float 0.002 off the body and the surfaces
    // do not flicker against each other.
    const float face = -s.z / 2 - 0.012f;  // the side the camera sees
    part(out, PartMesh::Box, {}, s, c.visual.color);
    // Screen width and height are fractions of the body; a zero width, as for the car phone, means
    // no screen at all.
    if (e.screenW > 0) {
        // A screen that glows; the new ones show a little wallpaper gradient.
        part(out, PartMesh::Box, {0, e.screenY * s.y, face},
             {s.x * e.screenW, s.y * e.screenH, 0.02f}, e.screen, {}, 0.6f);
        // The gradient strip is placed from the body's centre without screenY, which fits because
        // every look without a keypad has screenY 0.
        if (!e.keypad)
            part(out, PartMesh::Box, {0, -0.25f * s.y * e.screenH, face - 0.005f},
                 {s.x * e.screenW * 0.9f, s.y * e.screenH * 0.35f, 0.01f},
                 {e.screen.r * 0.5f + 0.5f, e.screen.g * 0.5f, e.screen.b, 1}, {}, 0.5f);
    }
    // With no screen the keys start just below the middle of the body, since screenY and screenH
    // are then both 0.
    if (e.keypad) {
        // Three columns of keys under the screen.
        const float top = (e.screenY - e.screenH / 2) * s.y - 0.05f, bottom = -s.y / 2 + 0.08f;
        // At its table size the 1981 phone has 0.30 + 0.62 = 0.92 of room and gets four rows of
        // 0.23; the one for 2000 has about 0.21 and gets two.
        const int rows = top - bottom > 0.3f ? 4 : 2;
        const float kh = (top - bottom) / static_cast<float>(rows);
        // A body too short for keys makes kh zero or negative, and the loop then draws none.
        for (int r = 0; r < rows && kh > 0; ++r)
            for (int k = 0; k < 3; ++k)
                part(out, PartMesh::Box,
                     {(static_cast<float>(k) - 1) * s.x * 0.26f,
                      top - kh * (static_cast<float>(r) + 0.5f), face},
                     {s.x * 0.2f, kh * 0.7f, 0.02f}, {0.85f, 0.85f, 0.80f, 1});
    }
    // The antenna's length is in world-size units, not a fraction of the body, and its centre lies
    // half that length above the top edge.
    if (e.antenna > 0) {
        part(out, PartMesh::Cylinder, {s.x * 0.3f, s.y / 2 + e.antenna / 2, 0},
             {0.07f, e.antenna, 0.07f}, {0.1f, 0.1f, 0.1f, 1});
        part(out, PartMesh::Sphere, {s.x * 0.3f, s.y / 2 + e.antenna, 0}, {0.1f, 0.1f, 0.1f},
             {0.1f, 0.1f, 0.1f, 1});
    }
    // Lenses step right by a fixed 0.1 from the left side, so a narrow body has room for only a
    // few.
    for (int l = 0; l < e.lenses; ++l)
        part(out, PartMesh::Sphere, {-s.x * 0.3f + 0.1f * static_cast<float>(l), s.y * 0.44f, face},
             {0.07f, 0.07f, 0.03f}, {0.05f, 0.05f, 0.05f, 1});
    // A fresh phone shines when it has just come on its shelf.
    out.shadowDiameter = 0;
}

// The getaway car in the unit frame of a 4.2 x 1.2 x 6.5 body, nose toward +z.
void car(const ModelContext& c, ModelOutput& out) {
    // Each factor is 1 at the reference size; passing both positions and sizes through `at` keeps
    // the parts together when the car is resized.
    const Vec3 k{c.visual.size.x / 4.2f, c.visual.size.y / 1.2f, c.visual.size.z / 6.5f};
    const auto at = [&](Vec3 p) { return Vec3{p.x * k.x, p.y * k.y, p.z * k.z}; };
    const Color paint = c.visual.color;
    const Color glass{0.15f, 0.22f, 0.32f, 1};
    part(out, PartMesh::Box, {}, at({4.2f, 1.2f, 6.5f}), paint);
    // The cabin spans y 0.5 to 1.4 and so sinks 0.1 into the body, whose top is at 0.6, leaving no
    // gap. Its ends at z 1.4 and -2.0 fix where the two panes go, 0.02 further out.
    part(out, PartMesh::Box, at({0, 0.95f, -0.3f}), at({3.6f, 0.9f, 3.4f}), darker(paint, 0.9f));
    part(out, PartMesh::Box, at({0, 0.98f, 1.42f}), at({3.3f, 0.7f, 0.05f}), glass,
         Quat::fromEuler(-20, 0, 0));
    part(out, PartMesh::Box, at({0, 0.98f, -2.02f}), at({3.3f, 0.7f, 0.05f}), glass,
         Quat::fromEuler(20, 0, 0));
    for (float side : {-1.0f, 1.0f}) {
        part(out, PartMesh::Box, at({side * 1.81f, 0.98f, -0.3f}), at({0.04f, 0.6f, 2.8f}), glass);
        for (float z : {-2.1f, 2.1f}) {
            // The quarter turn about z lays the upright cylinder along x, the axle, so the middle
            // scale value is the tyre's width.
            part(out, PartMesh::Cylinder, at({side * 2.05f, -0.55f, z}), at({1.1f, 0.5f, 1.1f}),
                 {0.08f, 0.08f, 0.08f, 1}, Quat::fromEuler(0, 0, 90));
            // The tyre's outer side is at 2.05 + 0.25 = 2.3, so a hub centred there stands out by
            // half its thickness.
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

// The bullet flies nose toward +z, and its colours are fixed whatever the context's colour is.
void bullet(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    part(out, PartMesh::Sphere, {}, s, {1.0f, 0.9f, 0.4f, 1}, {}, 1);
    // Turned about x, the cylinder's height runs along z: it is 2 * s.z long and centred 1.2 * s.z
    // back, so it trails from 0.2 to 2.2 lengths behind the centre.
    part(out, PartMesh::Cylinder, {0, 0, -s.z * 1.2f}, {s.x * 0.5f, s.z * 2, s.y * 0.5f},
         {1.0f, 0.7f, 0.2f, 0.5f}, Quat::fromEuler(90, 0, 0), 1);  // the tracer behind it
}

void money(const ModelContext& c, ModelOutput& out) {
    const Vec3 s = c.visual.size;
    part(out, PartMesh::Box, {}, s, c.visual.color);
    // The band is slightly larger than the bundle in y and z, so it shows on those faces instead
    // of being buried inside.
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
    // The pose switches at once with the flag, with no blend. Pitching by 75 degrees carries the
    // head from 0.9 up to about 0.87 forward and 0.23 up, before root lowers the whole figure.
    const Quat body = crawl ? Quat::fromEuler(75, 0, 0) : Quat{};
    const Vec3 root = crawl ? Vec3{0, -0.45f + 0.06f * std::sin(t * 12), 0.25f * std::sin(t * 6)}
                            : Vec3{0, 0.03f * std::sin(t * 2), 0};
    // Offsets are given for the standing figure and rotated about its origin, so head, hair and
    // shoulders stay attached in both poses. Each part needs `body` as its own rotation too.
    const auto at = [&](Vec3 p) { return root + body.rotate(p); };
    part(out, PartMesh::Cone, at({0, -0.35f, 0}), {0.9f, 1.1f, 0.9f}, dress, body);
    part(out, PartMesh::Cylinder, at({0, 0.35f, 0}), {0.5f, 0.6f, 0.4f}, dress, body);
    part(out, PartMesh::Sphere, at({0, 0.9f, 0}), {0.5f, 0.52f, 0.5f}, skin, body);
    part(out, PartMesh::Sphere, at({0, 1.0f, 0.08f}), {0.56f, 0.45f, 0.55f}, hair, body);
    for (float side : {-1.0f, 1.0f}) {
        // Adding side to the phase sets the two arms 2 radians apart, so they do not swing in
        // step.
        const float swing = crawl ? 40 * std::sin(t * 12 + side) : 10;
        const Quat arm =
            body * Quat::fromEuler(crawl ? -90 + swing : 0, 0, side * (crawl ? 5 : 12));
        const Vec3 shoulder = at({side * 0.3f, 0.55f, 0});
        // The arm's centre hangs 0.3, half its length, from the shoulder along the arm's own axis,
        // which makes it pivot at the shoulder.
        part(out, PartMesh::Cylinder, shoulder + arm.rotate({0, -0.3f, 0}), {0.14f, 0.6f, 0.14f},
             skin, arm);
    }
    out.shadowDiameter = crawl ? 1.8f : 1.1f;
}

}  // namespace

// An era past the end gives the newest phone instead of reading outside the table.
const PhoneLook& phoneLook(std::size_t era) { return kLooks[std::min(era, kPhoneEras - 1)]; }

std::string phoneModelName(std::size_t era) { return "phone_" + std::to_string(era); }

// The lambda captures era by value because the library calls it after the loop variable is gone.
// Phones are registered through phoneModelName, so a lookup should build its name the same way,
// "phone_0" for the first.
void addPhoneModels(engine::ModelLibrary& library) {
    for (std::size_t era = 0; era < kPhoneEras; ++era)
        library.add(phoneModelName(era),
                    [era](const ModelContext& c, ModelOutput& out) { phone(era, c, out); });
    library.add("car", car);
    library.add("bullet", bullet);
    library.add("money", money);
    library.add("companion", companion);
}

}  // namespace content
