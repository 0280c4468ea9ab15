// The unit meshes the models are built from: the renderer leaves out the faces of a closed mesh
// that turn away from the camera, so every triangle of one must wind the same way, outwards, and
// together they must close (else a hole shows once back faces are left out).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/window/unit_meshes.h"

namespace {

using engine::window::UnitMesh;

struct P {
    float x, y, z;
};
P sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

P position(const UnitMesh& m, unsigned i) {
    return {m.vertices[i * 6], m.vertices[i * 6 + 1], m.vertices[i * 6 + 2]};
}
P normal(const UnitMesh& m, unsigned i) {
    return {m.vertices[i * 6 + 3], m.vertices[i * 6 + 4], m.vertices[i * 6 + 5]};
}

}  // namespace

TEST(UnitMeshes, ClosedMeshesWindOutwardsAndHaveNoHoles) {
    const std::pair<const char*, std::function<UnitMesh()>> meshes[] = {
        {"box", [] { return engine::window::boxMesh(); }},
        {"sphere", [] { return engine::window::sphereMesh(9, 14); }},
        {"coarse sphere", [] { return engine::window::sphereMesh(4, 6); }},
        {"cylinder", [] { return engine::window::roundMesh(16, 0.5f); }},
        {"cone", [] { return engine::window::roundMesh(12, 0.0f); }},
        {"ring", [] { return engine::window::torusMesh(16, 6); }},
    };
    for (const auto& [name, make] : meshes) {
        SCOPED_TRACE(name);
        const UnitMesh m = make();
        ASSERT_TRUE(m.closed);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        ASSERT_FALSE(m.indices.empty());
        // Each edge, keyed by where its ends are (vertices of a seam or a hard edge are repeated),
        // counted once each way round.
        std::map<std::string, int> edges;
        const auto key = [](P a, P b) {
            const auto r = [](float v) { return std::to_string(std::lround(v * 1e4f)); };
            return r(a.x) + "," + r(a.y) + "," + r(a.z) + ">" + r(b.x) + "," + r(b.y) + "," +
                   r(b.z);
        };
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const unsigned i[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
            const P a = position(m, i[0]), b = position(m, i[1]), c = position(m, i[2]);
            const P face = cross(sub(b, a), sub(c, a));
            ASSERT_GT(dot(face, face), 1e-12f) << "triangle " << t / 3 << " has no area";
            const P n = normal(m, i[0]);
            EXPECT_GT(dot(face, n), 0) << "triangle " << t / 3 << " winds inwards";
            for (int k = 0; k < 3; ++k)
                ++edges[key(position(m, i[k]), position(m, i[(k + 1) % 3]))];
        }
        // Closed: every edge one way is matched by a neighbour's the other way.
        int open = 0;
        for (const auto& [edge, count] : edges) {
            const auto gt = edge.find('>');
            const std::string back = edge.substr(gt + 1) + ">" + edge.substr(0, gt);
            const auto other = edges.find(back);
            if (other == edges.end() || other->second != count) ++open;
        }
        EXPECT_EQ(open, 0) << "edges without a matching neighbour";
    }
    // The squares are open, seen from both sides.
    EXPECT_FALSE(engine::window::squareMesh(false).closed);
    EXPECT_FALSE(engine::window::squareMesh(true).closed);
}
