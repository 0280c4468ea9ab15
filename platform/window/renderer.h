// The 3D view: the sky, then every active object with a visual, seen through the scene camera.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/window/gl.h"

namespace engine::window {

// Column-major 4x4 matrix, as GL reads it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    friend Mat4 operator*(const Mat4& a, const Mat4& b);
    // Point transform with the perspective divide left to the caller.
    void transform(Vec3 p, float out[4]) const;
};

// Where the camera is and how it sees, for this frame.
struct View {
    Vec3 position{0, 5, -10};
    Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    float fovYDegrees = 60;
    float nearPlane = 0.3f, farPlane = 500;
    int width = 1, height = 1;  // pixels
    Mat4 viewProjection;

    // Screen position (pixels, origin top-left) and depth along the view; false when behind.
    bool project(Vec3 world, float& sx, float& sy, float& depth) const;
    // Pixels that one world unit covers at `depth`.
    float pixelsPerUnit(float depth) const;
};

// The camera of the scene: the first camera on an active object, or a default one.
View sceneView(const World& world, int width, int height);

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool ok() const { return meshProgram_ != 0 && skyProgram_ != 0; }
    void draw(World& world, const View& view);
    int objectsDrawn() const { return drawn_; }
    int drawCalls() const { return drawCalls_; }

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
    };
    // One shape to draw: a unit mesh placed, turned and stretched.
    struct Item {
        const Mesh* mesh;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
        Color color;
        float depth;
    };
    Mesh makeMesh(const std::vector<float>& vertices, const std::vector<unsigned>& indices);
    void collect(World& world, const View& view);
    void add(const Mesh* mesh, Vec3 pos, Quat rot, Vec3 scale, Color color, const View& view);
    void addShape(Shape shape, Vec3 size, Vec3 pos, Quat rot, Color color, const View& view);
    // Draws runs of items that share a mesh with one instanced call each.
    void drawRuns(const std::vector<Item>& items);

    GLuint meshProgram_ = 0, skyProgram_ = 0;
    GLuint skyVao_ = 0, instanceVbo_ = 0;
    Mesh box_, sphere_, cylinder_, plane_, quad_;
    std::vector<Item> opaque_, transparent_;
    std::vector<float> instanceData_;
    int drawn_ = 0, drawCalls_ = 0;
    float frustum_[4][4] = {};  // side planes (a, b, c, d), inside where a x + b y + c z + d >= 0
    // Uniform locations.
    GLint uViewProj_ = -1, uLightDir_ = -1, uSkyTop_ = -1, uSkyHorizon_ = -1, uCameraPos_ = -1,
          uFog_ = -1;
    GLint sRight_ = -1, sUp_ = -1, sForward_ = -1, sTan_ = -1, sTop_ = -1, sHorizon_ = -1;
};

}  // namespace engine::window
