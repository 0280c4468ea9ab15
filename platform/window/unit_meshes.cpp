/*
 * Generates simple solids and a square as vertex and index lists, centred on the origin and
 * reaching at most 0.5 from it along each axis. The generators append vertices through pushVertex
 * and then join them by index, so an index counts vertices, not floats. Round shapes repeat their
 * first column of vertices at the full turn, which is why vertex loops run to <= and triangle
 * loops to <.
 */
#include "platform/window/unit_meshes.h"

#include <cmath>

#include "platform/math.h"

namespace engine::window {

namespace {

constexpr float kPi = 3.14159265358979f;

void pushVertex(std::vector<float>& v, Vec3 p, Vec3 n) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

Vec3 unit(Vec3 v) {
    const float l = v.length();
    return l > 1e-8f ? v * (1.0f / l) : Vec3{0, 0, 0};
}

// The index that the next pushed vertex will get: 24 floats are vertices 0 to 3, so the answer is
// 4. Read it before pushing.
unsigned nextIndex(const std::vector<float>& v) { return static_cast<unsigned>(v.size() / 6); }

}  // namespace

UnitMesh boxMesh() {
    UnitMesh m;
    auto& v = m.vertices;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // a may be any axis other than n's own. With b = n x a, a x b gives n back, so the corners
        // -a-b, +a-b, +a+b, -a+b run counter-clockwise seen from outside.
        const Vec3 a = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 b = cross(n, a);
        const unsigned base = nextIndex(v);
        for (int i = 0; i < 4; ++i) {
            const float sa = (i == 1 || i == 2) ? 0.5f : -0.5f;
            const float sb = (i >= 2) ? 0.5f : -0.5f;
            pushVertex(v, n * 0.5f + a * sa + b * sb, n);
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
}

// Rings run from the +y pole down to -y. Both counts are divisors and must be above zero. With 4
// rings and 6 segments there are 5 * 7 = 35 vertices and 36 triangles.
UnitMesh sphereMesh(int rings, int segments) {
    UnitMesh m;
    auto& v = m.vertices;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi),
                         std::sin(phi) * std::sin(theta)};
            pushVertex(v, n * 0.5f, n);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<unsigned>(r * (segments + 1) + s);
            const auto b = static_cast<unsigned>(a + segments + 1);
            // The first and last rings meet in a point: one triangle each, not two.
            if (r > 0) m.indices.insert(m.indices.end(), {a, a + 1, b});
            if (r < rings - 1) m.indices.insert(m.indices.end(), {a + 1, b + 1, b});
        }
    return m;
}

UnitMesh roundMesh(int segments, float top) {
    UnitMesh m;
    auto& v = m.vertices;
    const float slope = 0.5f - top;  // radius lost over the unit height
    for (int s = 0; s <= segments; ++s) {
        const float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        // The side's normal leans up by the radius lost per unit of height: a cylinder's y is 0,
        // while a cone to a point has slope 0.5 and y = 0.5 / 1.118 = 0.447.
        const Vec3 n = unit(Vec3{std::cos(t), slope, std::sin(t)});
        pushVertex(v, Vec3{std::cos(t) * 0.5f, -0.5f, std::sin(t) * 0.5f}, n);
        pushVertex(v, Vec3{std::cos(t) * top, 0.5f, std::sin(t) * top}, n);
    }
    for (int s = 0; s < segments; ++s) {
        const auto a = static_cast<unsigned>(2 * s);
        m.indices.insert(m.indices.end(), {a, a + 1, a + 2});
        // With top 0 the vertices a + 1 and a + 3 both lie at the tip, so this triangle would have
        // no area.
        if (top > 0) m.indices.insert(m.indices.end(), {a + 2, a + 1, a + 3});
    }
    for (float y : {-0.5f, 0.5f}) {
        const float radius = y > 0 ? top : 0.5f;
        if (radius <= 0) continue;
        const Vec3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        // A cap cannot share the side's rim vertices, because its normal points straight up or
        // down.
        const unsigned centre = nextIndex(v);
        pushVertex(v, Vec3{0, y, 0}, n);
        for (int s = 0; s <= segments; ++s) {
            const float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            pushVertex(v, Vec3{std::cos(t) * radius, y, std::sin(t) * radius}, n);
        }
        for (int s = 0; s < segments; ++s) {
            const unsigned rim = centre + 1 + static_cast<unsigned>(s);
            if (y < 0)
                m.indices.insert(m.indices.end(), {centre, rim, rim + 1});
            else
                m.indices.insert(m.indices.end(), {centre, rim + 1, rim});
        }
    }
    return m;
}

UnitMesh torusMesh(int segments, int sides) {
    UnitMesh m;
    auto& v = m.vertices;
    const float major = 0.4f, minor = 0.1f;
    for (int s = 0; s <= segments; ++s) {
        const float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 around{std::cos(t), 0, std::sin(t)};
        for (int k = 0; k <= sides; ++k) {
            const float p = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
            const Vec3 n = around * std::cos(p) + Vec3{0, std::sin(p), 0};
            pushVertex(v, around * major + n * minor, n);
        }
    }
    for (int s = 0; s < segments; ++s)
        for (int k = 0; k < sides; ++k) {
            const auto a = static_cast<unsigned>(s * (sides + 1) + k);
            const auto b = static_cast<unsigned>(a + sides + 1);
            m.indices.insert(m.indices.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
    return m;
}

UnitMesh squareMesh(bool upright) {
    UnitMesh m;
    m.closed = false;
    for (int i = 0; i < 4; ++i) {
        const float a = (i == 1 || i == 2) ? 0.5f : -0.5f;
        const float b = (i >= 2) ? 0.5f : -0.5f;
        if (upright)
            pushVertex(m.vertices, Vec3{a, b, 0}, Vec3{0, 0, -1});
        else
            pushVertex(m.vertices, Vec3{a, 0, b}, Vec3{0, 1, 0});
    }
    // This order winds against the stored normal: upright, the right-hand rule gives +z while the
    // normal is -z. Clearing closed is what marks the square as visible from both sides.
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

}  // namespace engine::window
