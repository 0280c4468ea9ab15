// The unit meshes that every model is built from, as vertex and index lists (no GL): a box, a
// sphere, a cylinder and a cone 1 across and 1 high about the y axis, a ring, and a square. A
// closed mesh's triangles wind counter-clockwise seen from outside (the right-hand rule gives its
// outward normal), so that the renderer may leave out the faces turned away from the camera.
#pragma once

#include <vector>

namespace engine::window {

struct UnitMesh {
    std::vector<float> vertices;    // position and normal, 6 floats each
    std::vector<unsigned> indices;  // triangles
    bool closed = true;             // false: a flat square, seen from both sides
};

UnitMesh boxMesh();
UnitMesh sphereMesh(int rings, int segments);
// A cylinder (`top` 0.5) or a cone (`top` 0) of height 1 about the y axis, bottom radius 0.5.
UnitMesh roundMesh(int segments, float top);
// A ring about the y axis, 1 across its outside, the tube 0.2 thick.
UnitMesh torusMesh(int segments, int sides);
// A unit square facing +y (`upright` false: the ground plane) or -z (a sprite, facing a camera
// behind it).
UnitMesh squareMesh(bool upright);

}  // namespace engine::window
