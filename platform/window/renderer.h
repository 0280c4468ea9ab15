// The 3D view and the 2D layer's drawing, shared by every front end: the sky, every active object
// with a visual (named models from their glTF files, else the visual's shape) lit by one sun and
// the sky, soft shadows on the ground, labels as text in the world, then the 2D layer's quads over
// it all. Includes GL only through platform/window/gl.h; knows no window system.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"
#include "platform/model.h"
#include "platform/window/canvas2d.h"
#include "platform/window/gl.h"
#include "platform/window/shader.h"
#include "platform/window/unit_meshes.h"

namespace engine::window {

// Where the camera is and how it sees, for this frame.
struct View {
    Vec3 position{0, 5, -10};
    Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    float fovYDegrees = 60;
    float nearPlane = 0.3f, farPlane = 500;
    int width = 1, height = 1;  // pixels
    glm::mat4 viewMatrix{1}, projection{1}, viewProjection{1};

    // Screen position (pixels, origin top-left) and depth along the view; false when behind.
    bool project(Vec3 world, float& sx, float& sy, float& depth) const;
    // Pixels that one world unit covers at `depth`.
    float pixelsPerUnit(float depth) const;
};

// The camera of the scene: the first camera on an active object, or a default one. `offset`
// moves it (drawing it where its target is drawn between physics steps).
View sceneView(const World& world, int width, int height, Vec3 offset = {});

// The screen rectangle (pixels, origin top-left) that the boxes of an object's visuals and of its
// active children's cover in `view`, where they are now; none when none is in front of the camera.
std::optional<Rect2> drawnBounds(const View& view, const SceneObject& object);

// Where an object is drawn between the last two physics steps: the offset from where it is now
// for a body that the last step moved by `lastStep`, `fraction` of a step after it.
Vec3 drawOffset(Vec3 lastStep, float fraction);

class Renderer {
public:
    // Compiles the shaders; ok() is false (with error()) when the GL refuses them.
    Renderer();
    // Started in steps, for a front end that must not wait on the GL for long (the browser's
    // page): this only asks the GL for the programs, and startStep() carries the start on.
    struct InSteps {
        // The GL says without waiting whether a program is built (KHR_parallel_shader_compile
        // enabled): a step takes every program that is done and waits for none. Otherwise a
        // step waits for one program.
        bool canAskBuilt = false;
    };
    explicit Renderer(InSteps steps);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Carries a start in steps on; true once it has ended, ready or not (ok() says which).
    bool startStep();
    bool ok() const { return ready_ && error_.empty(); }
    const std::string& error() const { return error_; }

    // Runs every program once in each state the frames use, off to the side, and waits for it:
    // a driver that compiles shaders on first use (Mesa's llvmpipe) does that work here rather
    // than in the first frame.
    void warmUp(int width, int height);

    // Reads the world's model files and makes their meshes now, at start-up, rather than in the
    // first frame that draws (where it would otherwise happen). After the library has taken a set
    // read anew (a model file changed), the first draw makes the meshes again the same way.
    void loadModels(World& world);

    // The font of the world's labels and of the 2D layer; uploaded once.
    void setFont(const FontAtlas& font);
    const FontAtlas* font() const { return font_; }

    // Works out what the 3D scene of this frame shows: its parts, its labels and the flourishes
    // that begin; nothing is drawn yet.
    // `sceneScale` as drawScene will be given it: parts too small to cover a pixel of the
    // scene as drawn are left out.
    void prepare(World& world, const View& view, float sceneScale = 1);
    // Screen rectangles that the world's labels keep clear of from the next prepare() on (the
    // screen's texts that nothing may be drawn over): a label fades out as it nears one and is
    // gone while it would touch it.
    void keepLabelsClearOf(std::vector<Rect2> rects) { labelsClearOf_ = std::move(rects); }
    // Draws the prepared scene into the window's `view.width` x `view.height` pixels; with
    // `sceneScale` below 1 the scene is drawn that much smaller and stretched over the window
    // (the 2D layer stays sharp). A frame whose window something opaque covers draws no scene
    // and only clears the window.
    void drawScene(World& world, const View& view, float sceneScale = 1);
    void clearWindow(int width, int height);
    // Draws the 2D layer's quads over the window of `width` x `height` pixels, with its 3D
    // insets in their places among them; the quads and insets before `firstVertex` are hidden
    // (under a quad that covers the window) and left out.
    void drawCanvas(World& world, const Canvas2D& canvas, int width, int height,
                    std::size_t firstVertex = 0);

    int objectsDrawn() const { return drawn_; }
    int drawCalls() const { return drawCalls_; }
    // The labels drawn in the world in the last frame, with their screen rectangles.
    struct Label {
        std::string object, text;
        Rect2 rect;
    };
    const std::vector<Label>& labels() const { return labels_; }
    // The flourishes that began in the last frame, where they are on the screen.
    struct FlourishAt {
        Flourish kind;
        float x, y;
        Color color;
    };
    const std::vector<FlourishAt>& flourishes() const { return flourishes_; }

    // The shader bodies (name, vertex, fragment), for checking that each compiles in both GLSL
    // dialects.
    static std::vector<std::pair<std::string, std::pair<std::string, std::string>>> shaderBodies();

    struct Mesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
        bool closed = true;  // its faces turned away from the camera are hidden
    };

private:
    // One part to draw: a unit mesh, its model and normal matrices, its colour.
    struct Item {
        const Mesh* mesh;
        glm::mat4 model;
        Color color;
        float emissive;
        float depth;
        bool cull = false;  // its back faces are left out (a closed mesh, not mirrored)
    };
    Mesh makeMesh(const UnitMesh& unit);
    // The GL mesh of a model file's mesh, made the first time it is drawn.
    const Mesh* meshOf(const ModelMesh* m);
    void collect(World& world, const View& view);
    void collectObject(SceneObject& o, Vec3 offset, const View& view, const ModelLibrary* models,
                       float time);
    void add(const Mesh* mesh, const glm::mat4& model, Color color, float emissive,
             const View& view, bool doubleSided = false);
    bool sphereInView(Vec3 centre, float radius, const View& view) const;
    void addShape(Shape shape, Vec3 size, Vec3 pos, Quat rot, Color color, const View& view);
    void addShadow(Vec3 at, float diameter, const View& view);
    void addLabel(SceneObject& o, const Text3D& t, Vec3 pos, const View& view);
    // Fades out the labels of the frame that come near each other or near labelsClearOf_, and
    // lists those still seen in labels_.
    void keepLabelsApart(float screenHeight);
    void drawRuns(const std::vector<Item>& items);
    void drawQuads(const std::vector<Canvas2D::Vertex>& vertices, const glm::mat4& projection,
                   std::size_t first = 0, std::size_t count = SIZE_MAX, bool upload = true);
    void drawInset(World& world, const Canvas2D::Inset& inset, int height);
    void setMeshUniforms(const View& view, Color top, Color horizon, float fogNear, float fogFar);
    bool ensureTarget(int width, int height);
    // Draws the reduced scene of the target over the whole bound framebuffer.
    void stretchTarget();

    // The rest of the start once the programs are built: their uniforms, the unit meshes, the
    // 2D layer's buffers and the empty font texture.
    void finishStart();

    static constexpr std::size_t kPrograms = 5;  // as shaderBodies() lists them
    PendingProgram pending_[kPrograms];
    std::size_t built_ = 0;
    bool askBuilt_ = false, ready_ = false;
    std::string error_;
    GLuint meshProgram_ = 0, skyProgram_ = 0, shapeProgram_ = 0, glyphProgram_ = 0;
    GLuint stretchProgram_ = 0;
    GLuint skyVao_ = 0, instanceVbo_ = 0, quadVao_ = 0, quadVbo_ = 0, fontTexture_ = 0;
    GLuint targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
    int targetW_ = 0, targetH_ = 0;
    Mesh box_, sphere_, coarseSphere_, cylinder_, cone_, plane_, torus_, quad_;
    std::unordered_map<const ModelMesh*, Mesh> modelMeshes_;
    std::uint64_t modelGeneration_ = 0;  // of the library's set modelMeshes_ were made from
    const ModelLibrary* modelsFor(World& world);
    void freeModelMeshes();
    const FontAtlas* font_ = nullptr;
    std::vector<Item> opaque_, transparent_, shadows_;
    std::vector<Canvas2D::Vertex> worldText_;
    std::vector<float> instanceData_;
    ModelOutput modelOut_;
    std::vector<Label> labels_;
    std::vector<Rect2> labelsClearOf_;
    // This frame's labels as placed: their glyphs are worldText_[firstVertex, endVertex).
    struct PlacedLabel {
        std::string object, text;
        Rect2 rect;
        float depth, visible;  // visible: the opacity it is drawn with (distance and colour)
        std::size_t firstVertex, endVertex;
    };
    std::vector<PlacedLabel> placed_;
    std::vector<FlourishAt> flourishes_;
    // Objects whose model asked for a flourish in the last frame and in this one: a flourish
    // plays when an object is in the second and not the first. Weak references, so that an
    // object made where a destroyed one lay is not taken for it.
    std::vector<std::weak_ptr<const SceneObject>> flourishing_, flourishingNow_;
    int drawn_ = 0, drawCalls_ = 0;
    // Parts wholly farther than this along the view are lost in the haze and left out.
    float hazeFrom_ = 1e9f;
    float detail_ = 1;          // the scene's pixels per window pixel, across
    float frustum_[4][4] = {};  // side planes (a, b, c, d), inside where a x + b y + c z + d >= 0
    GLint uViewProj_ = -1, uLightDir_ = -1, uSkyTop_ = -1, uSkyHorizon_ = -1, uCameraPos_ = -1,
          uFog_ = -1, uShadow_ = -1;
    GLint sRight_ = -1, sUp_ = -1, sForward_ = -1, sTan_ = -1, sTop_ = -1, sHorizon_ = -1;
    GLint shapeMatrix_ = -1, glyphMatrix_ = -1, glyphAtlas_ = -1;
};

}  // namespace engine::window
