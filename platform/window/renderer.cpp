/*
 * Draws a world and its 2D layer through OpenGL. The constructor requests the programs, startStep
 * collects them as they finish, and finishStart then makes the meshes and buffers; drawing has to
 * wait for that. For a frame, prepare walks the world into member lists of parts, shadows and
 * labels, leaving out what cannot be seen; drawScene draws those lists and drawCanvas lays the 2D
 * quads over the result. A model inset in the canvas refills the same part lists, so the canvas
 * comes after the scene. The GL objects belong to the renderer, so its context must be current, in
 * the destructor too.
 */
#include "platform/window/renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/components.h"
#include "platform/window/model_file.h"
#include "platform/window/shader.h"
#include "platform/window/unit_meshes.h"

namespace engine::window {

namespace {

constexpr float kPi = 3.14159265358979f;
// World labels fade out between these distances from the camera.
constexpr float kLabelFadeStart = 70, kLabelFadeEnd = 115;
// How far a label may slide along its door to stay on the screen (world units).
constexpr float kLabelSlide = 3;
// Fog into the horizon's haze: it begins at this fraction of its full distance, which is at most
// kFogEnd (and the view's far plane). Whatever lies wholly beyond it is the haze's colour and
// is not drawn at all.
constexpr float kFogEnd = 170, kFogStart = 0.3f;
// A model in a panel is seen from a little above, turning gently from side to side about this
// angle from its front (degrees): three quarters of its side, which shows a figure's face and a
// shoe's outline.
constexpr float kInsetTurn = 62, kInsetSwing = 20;

// Used both for culling in collect and for the fog in drawScene, which have to agree: a part
// dropped before its fog is full would pop out of sight. A far plane of 200 gives 170, with fog
// beginning at 0.3 x 170 = 51.
float fogEnd(const View& view) { return std::min(view.farPlane, kFogEnd); }
// Around a screen rectangle that labels keep clear of: no label within the first margin, and
// labels fading in over the next one (fractions of the screen's height).
constexpr float kClearMargin = 0.006f, kClearFade = 0.015f;
// Labels fade out as they come within this share of the smaller one's height of each other;
// labels this near each other in depth (world units) count as side by side.
constexpr float kApartFade = 0.4f, kSameDepth = 1.0f;

// How much of a label with this screen rectangle shows beside rectangles it keeps clear of: 0
// while it is within kClearMargin of one, 1 from kClearMargin + kClearFade on.
float clearOf(const Rect2& label, const std::vector<Rect2>& keep, float screenHeight) {
    // The gap to a rectangle is the larger of the horizontal and vertical ones, 0 where they
    // overlap, and the nearest rectangle decides. On a screen 1000 high the margin is 6 pixels and
    // the band 15, so a gap of 13.5 shows half the label and 21 the whole. An empty list leaves it
    // fully shown.
    float shown = 1;
    const float margin = kClearMargin * screenHeight, band = kClearFade * screenHeight;
    for (const Rect2& k : keep) {
        const float dx = std::max({k.x0 - label.x1, label.x0 - k.x1, 0.0f});
        const float dy = std::max({k.y0 - label.y1, label.y0 - k.y1, 0.0f});
        shown = std::min(shown, std::clamp((std::max(dx, dy) - margin) / band, 0.0f, 1.0f));
    }
    return shown;
}

// Lit per pixel: one sun with a soft highlight, a sky-to-ground ambient term, and fog into the
// horizon colour at the far end. Shadows are soft discs drawn with the same program.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in float iEmissive;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec2 uFog;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out float vEmissive;
out vec2 vLocal;
out float vFog;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0);
    vWorld = world.xyz;
    // Parts are turned and stretched, never sheared: the normal matrix, the inverse transpose
    // of R S, is R S^-1, which is the model's own 3 x 3 applied to the normal divided by the
    // squared stretch of each axis.
    mat3 m = mat3(iModel0.xyz, iModel1.xyz, iModel2.xyz);
    vec3 stretch2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(stretch2, vec3(1e-8)));
    vColor = iColor;
    vEmissive = iEmissive;
    vLocal = aPos.xz;
    // Fog changes slowly across a surface: per vertex is enough.
    float dist = length(world.xyz - uCameraPos);
    float fog = clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1.0), 0.0, 1.0);
    vFog = fog * fog * (3.0 - 2.0 * fog);
    gl_Position = uViewProj * world;
}
)";

// With uShadow set, draws a soft disc without light or fog: r is 1 half a unit from the centre, so
// the alpha is full up to r = 0.25 and gone at r = 1. Otherwise a glow of 1 replaces the lighting
// with the colour times 1.15. Fog is mixed in last, so at full fog a part has the horizon's colour
// whatever its light. The colour is not multiplied by alpha, which the GL_SRC_ALPHA blending in
// drawScene expects.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in float vEmissive;
in vec2 vLocal;
in float vFog;
uniform vec3 uLightDir;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uCameraPos;
uniform float uShadow;
out vec4 fragColor;
void main() {
    if (uShadow > 0.5) {
        float r = length(vLocal) * 2.0;
        fragColor = vec4(0.0, 0.0, 0.0, vColor.a * (1.0 - smoothstep(0.25, 1.0, r)));
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uCameraPos - vWorld);
    // Thin panels are seen from both sides: light the side that faces the camera.
    if (dot(n, toEye) < 0.0) n = -n;
    vec3 toSun = -uLightDir;
    float diffuse = max(dot(n, toSun), 0.0);
    vec3 ground = vec3(0.36, 0.33, 0.30);
    vec3 sky = uSkyTop * 0.35 + vec3(0.55);
    vec3 ambient = mix(ground, sky, n.y * 0.5 + 0.5);
    vec3 halfway = normalize(toSun + toEye);
    // The highlight's power of 40 by squaring (x^32 x^8): pow is slow on a software rasteriser.
    float h1 = max(dot(n, halfway), 0.0);
    float h2 = h1 * h1;
    float h8 = h2 * h2;
    h8 *= h8;
    float h32 = h8 * h8;
    h32 *= h32;
    float highlight = h32 * h8 * 0.22;
    vec3 sun = vec3(1.0, 0.96, 0.88);
    vec3 lit = vColor.rgb * (ambient * 0.62 + sun * diffuse * 0.62) + sun * highlight;
    lit = mix(lit, vColor.rgb * 1.15, vEmissive);
    fragColor = vec4(mix(lit, uSkyHorizon, vFog), vColor.a);
}
)";

// One triangle over the whole view, at the far depth (the sky and the stretch of the scene).
const char* kWindowTriangleVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Rebuilds a pixel's view ray from the camera's axes and the tangents of half the view angles, so
// the sky needs no mesh. The square root makes the colour climb quickly above the horizon: at a
// direction height of 0.175 it is already sqrt(0.175 / 0.7) = 0.5 of the way to the top colour.
const char* kSkyFragment = R"(
in vec2 vNdc;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(uForward + vNdc.x * uTan.x * uRight + vNdc.y * uTan.y * uUp);
    vec3 c;
    // Below the horizon, where the scene's ground has ended, the haze that the far ground
    // fades into: the ground's end is never a line against the sky.
    if (dir.y >= 0.0) c = mix(uHorizon, uTop, sqrt(clamp(dir.y / 0.7, 0.0, 1.0)));
    else c = uHorizon;
    fragColor = vec4(c, 1.0);
}
)";

// The reduced scene stretched over the window, read through the texture's filter. A software
// rasteriser fills it in well under the time of a framebuffer blit.
const char* kStretchFragment = R"(
in vec2 vNdc;
uniform sampler2D uScene;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uScene, vNdc * 0.5 + 0.5).rgb, 1.0);
}
)";

// The 2D layer's quads and the world's labels: rounded rectangles by their distance to the
// edge, glyphs from the font's distance field with an optional dark rim. Premultiplied alpha.
// A vertex's fourth shape parameter tells the two apart (Canvas2D::kGlyphMode for a glyph).
const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
void main() {
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

// Shapes and glyphs are two programs rather than one with a branch: a software rasteriser runs
// both sides of a branch for every pixel, and the shapes, most of the 2D layer's pixels, need no
// texture.
const char* kShapeFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
out vec4 fragColor;
void main() {
    vec2 halfSize = vParams.xy;
    float r = vParams.z;
    float soft = -vParams.w;
    vec2 q = abs(vUv) - (halfSize - vec2(r));
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float cover = 1.0 - smoothstep(-soft * 0.5, soft * 0.5, dist);
    fragColor = vec4(vColor.rgb * vColor.a * cover, vColor.a * cover);
}
)";

// The field d is 0.5 on a glyph's edge, and fwidth sizes the soft step to the screen, so edges
// stay smooth as text grows or shrinks. The rim begins vParams.x further out and adds alpha
// without colour, which is black in premultiplied terms; the factor 1 - fill keeps it out of the
// letter itself.
const char* kGlyphFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    float d = texture(uAtlas, vUv).r;
    float w = max(fwidth(d) * 0.7, 0.004);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float edge = 0.5 - vParams.x;
    float rim = vParams.x > 0.0 ? smoothstep(edge - w, edge + w, d) : 0.0;
    float rimAlpha = rim * vParams.y * (1.0 - fill);
    fragColor = vec4(vColor.rgb * vColor.a * fill, vColor.a * fill + rimAlpha);
}
)";

glm::vec3 gv(Vec3 v) { return {v.x, v.y, v.z}; }
// glm's constructor takes w first, while Quat lists it last.
glm::quat gq(Quat q) { return glm::quat(q.w, q.x, q.y, q.z); }

// A vector of almost no length gives zero instead of a division that blows up.
Vec3 normalize(Vec3 v) {
    const float l = v.length();
    return l > 1e-8f ? v * (1.0f / l) : Vec3{0, 0, 0};
}

// Scales first, then turns, then moves. Scaling after the turn would shear the part, which the
// normals in the mesh shader do not allow for.
glm::mat4 placed(Vec3 pos, Quat rot, Vec3 scale) {
    glm::mat4 m = glm::translate(glm::mat4(1), gv(pos)) * glm::mat4_cast(gq(rot));
    return glm::scale(m, gv(scale));
}

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// Drawing runs behind the physics: at fraction 0 the offset takes back the whole last step, at 1
// nothing. A step of 0.4 at fraction 0.25 gives -0.3. The clamp keeps an object between its last
// two positions.
Vec3 drawOffset(Vec3 lastStep, float fraction) {
    return lastStep * (std::clamp(fraction, 0.0f, 1.0f) - 1.0f);
}

// Gives pixels with y running down from the top. Points before the near plane are refused, since
// dividing by w behind the camera would mirror them; depth is set even then, sx and sy are not.
// True does not mean on the screen: sx and sy may lie outside it.
bool View::project(Vec3 world, float& sx, float& sy, float& depth) const {
    depth = dot(world - position, forward);
    if (depth < nearPlane) return false;
    const glm::vec4 clip = viewProjection * glm::vec4(gv(world), 1.0f);
    if (clip.w <= 1e-6f) return false;
    sx = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
    sy = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(height);
    return true;
}

// Pixels that one world unit covers at a depth. With 720 lines and a 60 degree view, 360 / tan 30
// is about 623.5, so at depth 100 a unit spans 6.2 pixels. Dividing by 360 turns the full angle in
// degrees into half of it in radians. Depths before the near plane count as the near plane.
float View::pixelsPerUnit(float depth) const {
    const float t = std::tan(fovYDegrees * kPi / 360.0f);
    return static_cast<float>(height) * 0.5f / (t * std::max(depth, nearPlane));
}

// Takes the pose of the camera found in the world, moved by `offset`, or a fixed one looking ahead
// and down when there is none.
View sceneView(const World& world, int width, int height, Vec3 offset) {
    View v;
    // At least one pixel each way, so that the aspect ratio has no zero to divide by.
    v.width = std::max(width, 1);
    v.height = std::max(height, 1);
    if (const Camera* cam = world.findObjectOfType<Camera>()) {
        const SceneObject& o = cam->object();
        const Quat q = o.rotation();
        v.position = o.position() + offset;
        v.right = q.rotate({1, 0, 0});
        v.up = q.rotate({0, 1, 0});
        v.forward = q.rotate({0, 0, 1});
        v.fovYDegrees =
            cam->verticalFieldOfView(static_cast<float>(v.width) / static_cast<float>(v.height));
        // Keeps 0 < near < far, as the projection divides by their difference and a near plane of
        // 0 would ruin the depth range.
        v.nearPlane = std::max(cam->nearPlane, 0.01f);
        v.farPlane = std::max(cam->farPlane, v.nearPlane + 1);
    } else {
        v.forward = normalize(Vec3{0, -5, 10});
        v.up = normalize(cross(v.forward, v.right));
    }
    // The game's axes are left-handed (x right, y up, z forward), as GLM's LH functions take them.
    v.viewMatrix = glm::lookAtLH(gv(v.position), gv(v.position + v.forward), gv(v.up));
    const float aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
    v.projection =
        glm::perspectiveLH_NO(glm::radians(v.fovYDegrees), aspect, v.nearPlane, v.farPlane);
    v.viewProjection = v.projection * v.viewMatrix;
    return v;
}

namespace {
// Grows the rectangle over the eight corners of a visual's box, then goes on to the children. An
// inactive object, or one with a uiRect, ends the walk for its whole subtree. Corners that project
// refuses are passed over, so a thing partly behind the camera gets its bounds from the remaining
// ones.
void growBounds(const View& view, const SceneObject& o, std::optional<Rect2>& bounds) {
    if (!o.activeSelf() || o.uiRect) return;
    if (o.visual && (o.visual->shape != Shape::None || !o.visual->model.empty())) {
        const Vec3 half = o.visual->size * 0.5f;
        const Quat q = o.rotation();
        const Vec3 centre = o.position();
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of the number choose the side on x, y and z: corner 5, binary 101, is
            // +x, -y, +z.
            const Vec3 local{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                             corner & 4 ? half.z : -half.z};
            float sx = 0, sy = 0, depth = 0;
            if (!view.project(centre + q.rotate(local), sx, sy, depth)) continue;
            if (!bounds) bounds = Rect2{sx, sy, sx, sy};
            bounds->x0 = std::min(bounds->x0, sx);
            bounds->y0 = std::min(bounds->y0, sy);
            bounds->x1 = std::max(bounds->x1, sx);
            bounds->y1 = std::max(bounds->y1, sy);
        }
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) growBounds(view, *o.child(i), bounds);
}
}  // namespace

// Empty when no corner could be projected. The rectangle is not cut to the screen and may reach
// past its edges.
std::optional<Rect2> drawnBounds(const View& view, const SceneObject& object) {
    std::optional<Rect2> bounds;
    growBounds(view, object, bounds);
    return bounds;
}

// The order is a contract: the constructor requests programs by this index and startStep stores
// them by the same one, so a new entry has to take the same place in both.
std::vector<std::pair<std::string, std::pair<std::string, std::string>>> Renderer::shaderBodies() {
    return {{"mesh", {kMeshVertex, kMeshFragment}},
            {"sky", {kWindowTriangleVertex, kSkyFragment}},
            {"shape", {kQuadVertex, kShapeFragment}},
            {"glyph", {kQuadVertex, kGlyphFragment}},
            {"stretch", {kWindowTriangleVertex, kStretchFragment}}};
}

// Starts in one go: steps run until one reports the end, which is either success or a failure left
// in error_.
Renderer::Renderer() : Renderer(InSteps{}) {
    while (!startStep()) {
    }
}

// Sends the requests before waiting for an answer, so a driver that builds in parallel can work on
// several at once.
Renderer::Renderer(InSteps steps) : askBuilt_(steps.canAskBuilt) {
    const auto bodies = shaderBodies();
    for (std::size_t i = 0; i < kPrograms; ++i)
        pending_[i] = requestProgram(bodies[i].second.first, bodies[i].second.second);
    // On its way to the GL now, not with whatever is asked of it next.
    glFlush();
}

// True once the start is over, ready or failed, so a caller's loop ends either way; false asks to
// be called again. built_ keeps the place between calls.
bool Renderer::startStep() {
    if (ready_ || !error_.empty()) return true;
    GLuint* const programs[kPrograms] = {&meshProgram_, &skyProgram_, &shapeProgram_,
                                         &glyphProgram_, &stretchProgram_};
    // Where the GL cannot say whether a program is built, a step waits for one of them.
    const std::size_t from = built_;
    for (; built_ < kPrograms; ++built_) {
        // Programs are taken in order, so an unfinished one holds back those after it. Where the
        // GL cannot be asked, the second test ends the step after one program.
        if (!programBuilt(pending_[built_], askBuilt_) || (!askBuilt_ && built_ > from)) break;
        *programs[built_] = finishProgram(pending_[built_], error_);
        if (!*programs[built_]) {
            // A failure is recognised later by error_ not being empty, so it must not stay empty
            // here.
            if (error_.empty()) error_ = "the shaders did not build";
            return true;
        }
    }
    if (built_ < kPrograms) return false;
    finishStart();
    ready_ = true;
    return true;
}

// Runs once, after the last program is finished, because uniform locations can be asked of linked
// programs only.
void Renderer::finishStart() {
    uViewProj_ = glGetUniformLocation(meshProgram_, "uViewProj");
    uLightDir_ = glGetUniformLocation(meshProgram_, "uLightDir");
    uSkyTop_ = glGetUniformLocation(meshProgram_, "uSkyTop");
    uSkyHorizon_ = glGetUniformLocation(meshProgram_, "uSkyHorizon");
    uCameraPos_ = glGetUniformLocation(meshProgram_, "uCameraPos");
    uFog_ = glGetUniformLocation(meshProgram_, "uFog");  // read by the vertex stage
    uShadow_ = glGetUniformLocation(meshProgram_, "uShadow");
    sRight_ = glGetUniformLocation(skyProgram_, "uRight");
    sUp_ = glGetUniformLocation(skyProgram_, "uUp");
    sForward_ = glGetUniformLocation(skyProgram_, "uForward");
    sTan_ = glGetUniformLocation(skyProgram_, "uTan");
    sTop_ = glGetUniformLocation(skyProgram_, "uTop");
    sHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
    shapeMatrix_ = glGetUniformLocation(shapeProgram_, "uMatrix");
    glyphMatrix_ = glGetUniformLocation(glyphProgram_, "uMatrix");
    glyphAtlas_ = glGetUniformLocation(glyphProgram_, "uAtlas");
    glUseProgram(stretchProgram_);
    // The sampler stays on texture unit 0, the one stretchTarget binds to, so it is set once here.
    glUniform1i(glGetUniformLocation(stretchProgram_, "uScene"), 0);
    glUseProgram(0);

    glGenBuffers(1, &instanceVbo_);
    box_ = makeMesh(boxMesh());
    sphere_ = makeMesh(sphereMesh(9, 14));
    coarseSphere_ = makeMesh(sphereMesh(5, 8));
    cylinder_ = makeMesh(roundMesh(16, 0.5f));
    cone_ = makeMesh(roundMesh(12, 0.0f));
    torus_ = makeMesh(torusMesh(16, 6));
    plane_ = makeMesh(squareMesh(false));
    quad_ = makeMesh(squareMesh(true));
    // Holds no attributes: the window triangle makes its corners from gl_VertexID, but a core
    // profile still needs a vertex array bound to draw.
    glGenVertexArrays(1, &skyVao_);

    glGenVertexArrays(1, &quadVao_);
    glBindVertexArray(quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    // Canvas2D::Vertex is read as 13 floats in a row: position at 0, texture or local coordinates
    // at 3, colour at 5, shape parameters at 9. Reordering its fields means changing these
    // offsets.
    constexpr GLsizei stride = sizeof(Canvas2D::Vertex);
    const auto at = [](std::size_t floats) {
        return reinterpret_cast<void*>(floats * sizeof(float));
    };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(5));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(9));
    glBindVertexArray(0);

    // Until a font is set, glyphs sample an empty texture (and nothing shows).
    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    const unsigned char none = 0;
    // Rows of one-byte pixels have no padding, while the GL assumes rows aligned to 4 bytes unless
    // told otherwise.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &none);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

Renderer::~Renderer() {
    // Holds what a start given up halfway has not collected yet. The GL ignores the deletion of
    // name 0.
    for (PendingProgram& p : pending_) {
        glDeleteShader(p.vertex);
        glDeleteShader(p.fragment);
        glDeleteProgram(p.program);
    }
    for (Mesh* m :
         {&box_, &sphere_, &coarseSphere_, &cylinder_, &cone_, &torus_, &plane_, &quad_}) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ebo);
    }
    freeModelMeshes();
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteTextures(1, &fontTexture_);
    if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
    if (targetColor_) glDeleteTextures(1, &targetColor_);
    if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(skyProgram_);
    glDeleteProgram(shapeProgram_);
    glDeleteProgram(glyphProgram_);
    glDeleteProgram(stretchProgram_);
}

// Drivers often finish building a program at its first draw in a given state, so this makes small
// draws with the programs and blend modes of a frame before one is needed.
void Renderer::warmUp(int width, int height) {
    if (!ok()) return;
    // Put back at the end, so that these draws do not count towards a frame.
    const int saved = drawCalls_;
    View v;
    v.width = std::max(width, 1);
    v.height = std::max(height, 1);
    const Item item{&box_, glm::scale(glm::mat4(1), glm::vec3(1e-4f)), {1, 1, 1, 1}, 0, 1};
    glEnable(GL_SCISSOR_TEST);
    // One corner pixel bounds what the draws below can touch.
    glScissor(0, 0, 1, 1);
    // The second round goes through the half-size target and its stretch over the window, as a
    // framebuffer of another format may need its own build of the programs.
    for (float scale : {1.0f, 0.5f}) {
        if (scale < 1 && ensureTarget(std::max(1, width / 2), std::max(1, height / 2)))
            glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        setMeshUniforms(v, {0.5f, 0.7f, 1, 1}, {0.8f, 0.9f, 1, 1}, 10, 100);
        drawRuns({item});
        glUseProgram(skyProgram_);
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        setMeshUniforms(v, {0.5f, 0.7f, 1, 1}, {0.8f, 0.9f, 1, 1}, 10, 100);
        glUniform1f(uShadow_, 1);
        drawRuns({item});
        glUniform1f(uShadow_, 0);
        // A triangle of a shape and one of a glyph.
        const Canvas2D::Vertex shape{0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 1, -1};
        const Canvas2D::Vertex glyph{0, 0, 0, 0, 0, 1, 1, 1, 1, 0.1f, 1, 0, Canvas2D::kGlyphMode};
        const std::vector<Canvas2D::Vertex> quad = {shape, shape, shape, glyph, glyph, glyph};
        drawQuads(quad, glm::mat4(1));
        if (scale < 1) {
            // The stretch of the reduced scene over the window (a pixel of it, scissored).
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            stretchTarget();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Waits until the GL has carried the draws out, so their cost is paid here and not in the next
    // frame.
    glFinish();
    drawCalls_ = saved;
    drawn_ = 0;
}

// Keeps a pointer, so the atlas has to outlive the renderer's use of it. Call it after the start
// has finished, since finishStart makes the texture that is filled here. An atlas that is not
// loaded leaves the texture as it was, and addLabel then skips its labels.
void Renderer::setFont(const FontAtlas& font) {
    font_ = &font;
    if (!font.loaded()) return;
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width(), font.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.pixels().data());
}

// Uploads the vertices and indices once. Instance attributes 2 to 7 are enabled here without
// pointers; drawRuns sets those before it draws.
Renderer::Mesh Renderer::makeMesh(const UnitMesh& unit) {
    const std::vector<float>& vertices = unit.vertices;
    const std::vector<unsigned>& indices = unit.indices;
    Mesh m;
    m.closed = unit.closed;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    // The element buffer binding is part of the vertex array's state, so the array has to be bound
    // before this and released before another element buffer is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    for (GLuint a = 2; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        // Moves on once per instance instead of once per vertex.
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(indices.size());
    return m;
}

namespace {
// The world's model library, its files read the first time a front end draws.
const ModelLibrary* loadedModels(World& world) {
    // Null when the world has no model library. The load goes through loadModelFolders, so a set
    // that a ModelFolderReading has already finished is taken without reading files.
    ModelLibrary* models = world.services().find<ModelLibrary>();
    if (models && !models->loaded()) {
        models->load(loadModelFolders);
        for (const std::string& error : models->set()->errors) world.log().error(error);
        if (models->set()->assets.empty())
            world.log().error(
                "no model files found (looked in " +
                (models->folders().empty() ? std::string("no folder") : models->folders().front()) +
                " and beside it): the models are drawn as plain shapes");
    }
    return models;
}
}  // namespace

// Brings the reading and uploading forward, which the first prepare would otherwise have to do.
void Renderer::loadModels(World& world) { modelsFor(world); }

const ModelLibrary* Renderer::modelsFor(World& world) {
    const ModelLibrary* models = loadedModels(world);
    // Equal generations mean that the GL copies still belong to the library's current set.
    if (!models || models->generation() == modelGeneration_) return models;
    // A new set: the old meshes' addresses may be the new ones', so nothing made of them is kept,
    // nor anything listed to draw with them.
    freeModelMeshes();
    opaque_.clear();
    transparent_.clear();
    modelGeneration_ = models->generation();
    // Uploading the whole set in its own order also fixes the vertex array names by which collect
    // sorts. While the renderer is not ready this is left out, and meshOf makes a mesh when it is
    // first drawn.
    if (ok() && models->set())
        for (const auto& mesh : models->set()->meshes) meshOf(mesh.get());
    return models;
}

// Items that point at these meshes are dead afterwards, so a caller has to clear the lists holding
// them, as modelsFor does.
void Renderer::freeModelMeshes() {
    for (auto& [file, m] : modelMeshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    modelMeshes_.clear();
}

// One GL mesh per ModelMesh, found by its address and made at the first request. Items keep the
// returned pointer, so it has to stay put while further meshes are added.
const Renderer::Mesh* Renderer::meshOf(const ModelMesh* m) {
    const auto it = modelMeshes_.find(m);
    if (it != modelMeshes_.end()) return &it->second;
    UnitMesh unit;
    unit.vertices = m->vertices;
    unit.indices.assign(m->indices.begin(), m->indices.end());
    return &modelMeshes_.emplace(m, makeMesh(unit)).first->second;
}

// The gate through which solid and see-through parts reach their lists: it drops what would not
// show and decides on blending and culling. Shadows go around it.
void Renderer::add(const Mesh* mesh, const glm::mat4& model, Color color, float emissive,
                   const View& view, bool doubleSided) {
    // An alpha of 0.004 is about 1 / 255, one step of an 8-bit colour.
    if (color.a <= 0.004f) return;
    // The sphere below holds for meshes that stay within half a unit of their origin along each
    // axis. A box stretched to (2, 1, 2) gets 0.5 x sqrt(4 + 1 + 4) = 1.5.
    const glm::vec3 pos(model[3]);
    // The unit mesh's bounding sphere, stretched: half the length of the three axes together.
    const float radius = 0.5f * std::sqrt(glm::dot(glm::vec3(model[0]), glm::vec3(model[0])) +
                                          glm::dot(glm::vec3(model[1]), glm::vec3(model[1])) +
                                          glm::dot(glm::vec3(model[2]), glm::vec3(model[2])));
    // Depth along the view is at most the distance that the fog goes by, so what lies past
    // hazeFrom_ in depth is in full fog.
    const float depth = glm::dot(pos - gv(view.position), gv(view.forward));
    if (depth + radius < view.nearPlane || depth - radius > std::min(view.farPlane, hazeFrom_))
        return;
    // Parts too small to cover a pixel (a far barrel's rings, a far wall's mortar) are left out.
    // The pixels are those of the scene as drawn, which may be smaller than the window.
    if (depth > view.nearPlane && radius * view.pixelsPerUnit(depth) * detail_ < 0.75f) return;
    // The planes have unit normals pointing inwards, so the sum is the centre's distance to the
    // inside; below -radius the sphere lies wholly outside.
    for (const auto& p : frustum_)
        if (p[0] * pos.x + p[1] * pos.y + p[2] * pos.z + p[3] < -radius) return;
    // A solid's faces turned away are hidden behind its front ones; a mirrored part winds the
    // other way and keeps both. See-through parts show their back faces through the front.
    const bool solid = color.a >= 0.999f;
    const bool cull =
        solid && mesh->closed && !doubleSided && glm::determinant(glm::mat3(model)) > 0;
    (solid ? opaque_ : transparent_).push_back({mesh, model, color, emissive, depth, cull});
}

// The depth and side tests of add for a whole model, made before its parts exist. The haze limit
// is the same, so a model dropped here would have lost its parts there.
bool Renderer::sphereInView(Vec3 centre, float radius, const View& view) const {
    const float depth = dot(centre - view.position, view.forward);
    if (depth + radius < view.nearPlane || depth - radius > std::min(view.farPlane, hazeFrom_))
        return false;
    for (const auto& p : frustum_)
        if (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3] < -radius) return false;
    return true;
}

void Renderer::addShape(Shape shape, Vec3 size, Vec3 pos, Quat rot, Color color, const View& view) {
    switch (shape) {
        case Shape::None:
            break;
        case Shape::Box:
            add(&box_, placed(pos, rot, size), color, 0, view);
            break;
        case Shape::Sphere:
            add(&sphere_, placed(pos, rot, size), color, 0, view);
            break;
        case Shape::Cylinder:
            add(&cylinder_, placed(pos, rot, size), color, 0, view);
            break;
        case Shape::Plane:
            // The y scale of 1 keeps the matrix invertible even where size.y is 0.
            add(&plane_, placed(pos, rot, {size.x, 1, size.z}), color, 0, view);
            break;
        case Shape::Capsule: {
            // A cylinder between two half-buried spheres; height is the whole length.
            const float d = std::min(size.x, size.z);
            // Size (1, 3, 1) gives d = 1 and a body of 2, with the spheres centred 1 above and
            // below, so the ends reach 1.5 each way. A height below d leaves no body, and both
            // spheres sit in the middle.
            const float body = std::max(size.y - d, 0.0f);
            const Vec3 axis = rot.rotate({0, 1, 0}) * (body * 0.5f);
            add(&cylinder_, placed(pos, rot, {size.x, body, size.z}), color, 0, view);
            add(&sphere_, placed(pos + axis, rot, {size.x, d, size.z}), color, 0, view);
            add(&sphere_, placed(pos - axis, rot, {size.x, d, size.z}), color, 0, view);
            break;
        }
    }
}

void Renderer::addShadow(Vec3 at, float diameter, const View& view) {
    // On the road (its top is at height 0), fainter the higher the object floats.
    const float lift = std::max(at.y, 0.0f);
    // 0.42 on the ground and 0.42 / 1.35 = 0.31 one unit up. A height below the road counts as 0.
    const float alpha = 0.42f / (1.0f + lift * 0.35f);
    const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), glm::vec3(at.x, 0.02f, at.z)),
                                   glm::vec3(diameter, 1, diameter * 0.8f));
    const float depth = glm::dot(glm::vec3(at.x, 0, at.z) - gv(view.position), gv(view.forward));
    if (depth + diameter < view.nearPlane || depth - diameter > view.farPlane) return;
    // Kept in a list of its own, because drawScene draws shadows with uShadow set, between the sky
    // and the see-through parts.
    shadows_.push_back({&plane_, m, {0, 0, 0, alpha}, 0, depth});
}

// Goes over the text twice: first to measure it and fit it on the screen, then to write its quads
// into worldText_. The placed_ entry records the vertex range, by which keepLabelsApart can fade
// the label afterwards.
void Renderer::addLabel(SceneObject& o, const Text3D& t, Vec3 pos, const View& view) {
    if (!font_ || !font_->loaded()) return;
    const float depth = dot(pos - view.position, view.forward);
    if (depth < view.nearPlane || depth > kLabelFadeEnd || depth > view.farPlane) return;
    // Full up to a depth of 70, half at 92.5 and gone at 115.
    const float fade =
        1.0f -
        std::clamp((depth - kLabelFadeStart) / (kLabelFadeEnd - kLabelFadeStart), 0.0f, 1.0f);
    const Quat q = o.rotation();
    const Vec3 right = q.rotate({1, 0, 0}), up = q.rotate({0, 1, 0});
    float size = std::max(t.fontSize, 0.01f);  // world units from baseline to cap height
    const auto lines = parseMarkup(t.text, t.color);
    // A label that would run off the side of the screen slides along its door (by at most
    // kLabelSlide) and, if it must, shrinks, so that it is read whole.
    {
        float widest = 0;
        for (const auto& line : lines) {
            float w = 0;
            for (const auto& r : line) w += font_->measure(r.text, size * 1.35f);
            widest = std::max(widest, w);
        }
        float sx = 0, sy = 0, d = 0;
        if (widest > 0 && view.project(pos, sx, sy, d)) {
            const float ppu = view.pixelsPerUnit(d);
            const auto screenW = static_cast<float>(view.width);
            const float margin = screenW * 0.03f, room = screenW - 2 * margin;
            // Half the label's width in pixels. On a screen 1000 wide the margin is 30 and the
            // room 940, so a label 1000 pixels wide shrinks to 0.94 of its size and then just
            // fits.
            float half = widest * 0.5f * ppu;
            if (2 * half > room) {
                size *= room / (2 * half);
                half = room * 0.5f;
            }
            float shift = 0;
            if (sx - half < margin) shift = margin - (sx - half);
            if (sx + half > screenW - margin) shift = (screenW - margin) - (sx + half);
            // The shift in pixels is turned into world units at the label's depth. Beyond the
            // limit the label stays partly off the screen rather than leave its door.
            pos += right * std::clamp(shift / ppu, -kLabelSlide, kLabelSlide);
        }
    }
    const float px = size * 1.35f;  // the font's pixel size for that cap height
    const float s = px / FontAtlas::kBaseSize;
    const float lineH = px * 1.05f;
    // The block is centred on `pos`, with y down. One line of size 1 is 1.4175 high, so its top is
    // at -0.709 and its baseline at 0.291.
    float baseline = -(static_cast<float>(lines.size()) * lineH) * 0.5f + size;  // below centre
    // Begins inside out, so the first projected corner sets it. If it is still inside out after
    // the loop, no corner was projected.
    Rect2 screen{1e9f, 1e9f, -1e9f, -1e9f};
    std::string plain;
    const std::size_t firstVertex = worldText_.size();
    // Turns text coordinates into a world position and grows the label's screen rectangle on the
    // way, so both come from the same corners.
    const auto corner = [&](float x, float y) {
        const Vec3 w = pos + right * x + up * (-y);
        float sx = 0, sy = 0, d = 0;
        if (view.project(w, sx, sy, d)) {
            screen.x0 = std::min(screen.x0, sx), screen.y0 = std::min(screen.y0, sy);
            screen.x1 = std::max(screen.x1, sx), screen.y1 = std::max(screen.y1, sy);
        }
        return w;
    };
    for (const auto& line : lines) {
        float width = 0;
        for (const auto& r : line) width += font_->measure(r.text, px);
        float x = -width * 0.5f;
        for (const auto& r : line) {
            plain += r.text;
            Color c = r.color;
            c.a *= fade;
            // Starts over with each run, so there is no kerning across the border of two runs.
            char32_t prev = 0;
            for (std::size_t i = 0; i < r.text.size();) {
                const char32_t cp = nextCodepoint(r.text, i);
                if (prev) x += font_->kerning(prev, cp) * s;
                const Glyph& g = font_->glyph(cp);
                if (g.visible) {
                    // Text coordinates run right and down; the world's up is the text's -y.
                    const float x0 = x + g.x0 * s, x1 = x + g.x1 * s;
                    const float y0 = baseline + g.y0 * s, y1 = baseline + g.y1 * s;
                    const Vec3 a = corner(x0, y0), b = corner(x1, y0), cc = corner(x1, y1),
                               d = corner(x0, y1);
                    // The field falls from 0.5 to 0 over the atlas's 6 pixels of padding, so 0.16
                    // of it makes a rim of 0.16 / 0.5 x 6 = 1.92 base-size pixels, which the
                    // padding has room for.
                    const float rim = 0.16f, rimAlpha = c.a * 0.8f;
                    const auto vtx = [&](Vec3 p, float u, float v) {
                        return Canvas2D::Vertex{p.x,
                                                p.y,
                                                p.z,
                                                u,
                                                v,
                                                c.r,
                                                c.g,
                                                c.b,
                                                c.a,
                                                rim,
                                                rimAlpha,
                                                0,
                                                Canvas2D::kGlyphMode};
                    };
                    worldText_.insert(worldText_.end(), {vtx(a, g.u0, g.v0), vtx(b, g.u1, g.v0),
                                                         vtx(cc, g.u1, g.v1), vtx(a, g.u0, g.v0),
                                                         vtx(cc, g.u1, g.v1), vtx(d, g.u0, g.v1)});
                }
                x += g.advance * s;
                prev = cp;
            }
        }
        baseline += lineH;
        plain += ' ';
    }
    if (!plain.empty()) plain.pop_back();
    // With nothing projected there is no rectangle to keep apart or to list.
    if (screen.x1 < screen.x0) return;
    placed_.push_back({o.name(), std::move(plain), screen, depth, fade * t.color.a, firstVertex,
                       worldText_.size()});
}

// Collects a factor per label first and applies it afterwards, so that the comparisons between
// pairs do not see alphas already changed by earlier pairs.
void Renderer::keepLabelsApart(float screenHeight) {
    std::vector<float> shown(placed_.size(), 1.0f);
    for (std::size_t i = 0; i < placed_.size(); ++i) {
        const PlacedLabel& a = placed_[i];
        if (!labelsClearOf_.empty()) shown[i] = clearOf(a.rect, labelsClearOf_, screenHeight);
        // Two labels never run into each other: of two that come near, the farther one fades
        // out; two as near as each other (a pair of doors the runner passes, whose labels grow
        // towards each other) both do.
        for (std::size_t j = i + 1; j < placed_.size(); ++j) {
            const PlacedLabel& b = placed_[j];
            // A label as good as invisible pushes no other one away.
            if (a.visible <= 0.05f || b.visible <= 0.05f) continue;
            const float dx = std::max({b.rect.x0 - a.rect.x1, a.rect.x0 - b.rect.x1, 0.0f});
            const float dy = std::max({b.rect.y0 - a.rect.y1, a.rect.y0 - b.rect.y1, 0.0f});
            // For heights of 20 and 30 pixels the band is 0.4 x 20 + 1 = 9, so a gap of 4.5 halves
            // a label. The added pixel keeps the divisor above zero.
            const float band = kApartFade * std::min(a.rect.height(), b.rect.height()) + 1.0f;
            const float apart = std::clamp(std::max(dx, dy) / band, 0.0f, 1.0f);
            if (apart >= 1) continue;
            // At depths 50 and 60 the second label fades alone; at 50 and 50.4, within kSameDepth
            // of each other, both do.
            if (a.depth >= b.depth - kSameDepth) shown[i] = std::min(shown[i], apart);
            if (b.depth >= a.depth - kSameDepth) shown[j] = std::min(shown[j], apart);
        }
    }
    for (std::size_t i = 0; i < placed_.size(); ++i) {
        const PlacedLabel& l = placed_[i];
        if (shown[i] < 1)
            for (std::size_t v = l.firstVertex; v < l.endVertex; ++v) {
                // The glyph shader multiplies the colour by this alpha, so scaling it fades the
                // letter whole. The rim carries an alpha of its own in p1.
                worldText_[v].a *= shown[i];
                worldText_[v].p1 *= shown[i];  // the rim
            }
        // Listed as the player sees it: a label faded out, or set transparent, is not there.
        if (l.visible * shown[i] > 0.05f) labels_.push_back({l.object, l.text, l.rect});
    }
}

// Takes `offset` by value, so a body's lag reaches its descendants but not its siblings. An
// inactive object, or one with a uiRect, hides its whole subtree. modelOut_ is scratch space: its
// parts go into the lists before the next object is visited.
void Renderer::collectObject(SceneObject& o, Vec3 offset, const View& view,
                             const ModelLibrary* models, float time) {
    if (!o.activeSelf() || o.uiRect) return;
    if (const auto* body = o.getComponent<Rigidbody>())
        offset += drawOffset(body->lastStepMotion(), o.world().physicsStepFraction());
    const bool hasComponents = !o.components().empty();
    const Vec3 pos = o.position() + offset;
    if (o.visual && (o.visual->shape != Shape::None || !o.visual->model.empty())) {
        const auto* mesh = hasComponents ? o.getComponent<MeshRenderer>() : nullptr;
        const auto* sprite = hasComponents ? o.getComponent<SpriteRenderer>() : nullptr;
        // A disabled MeshRenderer hides the shape or model here; the object's label and its
        // children are still collected.
        if (!mesh || mesh->enabled()) {
            Color c = mesh ? mesh->material.color : o.visual->color;
            if (sprite && sprite->enabled()) c = times(c, sprite->color);
            const Quat rot = o.rotation();
            const ModelAsset* asset =
                o.visual->model.empty() || !models ? nullptr : models->asset(o.visual->model);
            // A reach of 0 gives no bound, so the model is built wherever it stands. Otherwise the
            // radius is half the reach times the size's diagonal: reach 1 and size (2, 1, 2) give
            // 1.5.
            const float reach = asset ? asset->reach : 0;
            if (asset && reach > 0 &&
                !sphereInView(pos, reach * 0.5f * o.visual->size.length(), view)) {
                // Wholly out of view: not built at all.
            } else if (asset) {
                Visual tinted = *o.visual;
                tinted.color = c;
                // The vector is emptied and not replaced, which keeps its storage, and the two
                // resets below stop a shadow or flourish of the previous model from carrying over.
                modelOut_.parts.clear();
                modelOut_.shadowDiameter = 0;
                modelOut_.flourish = Flourish::None;
                const ModelContext ctx{o, tinted,
                                       hasComponents ? o.getComponent<Animator>() : nullptr, time};
                models->build(ctx, modelOut_);
                // Position and turn without the size: the model's build gets the size through its
                // context, and the parts bring their own scale.
                const glm::mat4 base =
                    glm::translate(glm::mat4(1), gv(pos)) * glm::mat4_cast(gq(rot));
                for (const ModelPart& p : modelOut_.parts)
                    add(meshOf(p.mesh), base * placed(p.position, p.rotation, p.scale), p.color,
                        p.emissive, view, p.doubleSided);
                if (modelOut_.shadowDiameter > 0) addShadow(pos, modelOut_.shadowDiameter, view);
                if (modelOut_.flourish != Flourish::None) {
                    // Noted on each frame that the model reports a flourish. The list of the frame
                    // before tells whether it is new, so one that lasts several frames is
                    // announced at its start and not repeated.
                    flourishingNow_.push_back(o.weak_from_this());
                    float sx = 0, sy = 0, d = 0;
                    const bool already =
                        std::any_of(flourishing_.begin(), flourishing_.end(),
                                    [&](const std::weak_ptr<const SceneObject>& w) {
                                        return w.lock().get() == &o;
                                    });
                    if (!already && view.project(pos, sx, sy, d))
                        flourishes_.push_back({modelOut_.flourish, sx, sy, c});
                }
            } else {
                addShape(o.visual->shape, o.visual->size, pos, rot, c, view);
            }
        }
    } else if (hasComponents) {
        // An object without a shape or model can still show its sprite, as a unit square in the
        // sprite's colour.
        if (const auto* sprite = o.getComponent<SpriteRenderer>(); sprite && sprite->enabled())
            add(&quad_, placed(pos, o.rotation(), {1, 1, 1}), sprite->color, 0, view);
    }
    if (hasComponents)
        if (const auto* t = o.getComponent<Text3D>(); t && t->enabled() && !t->text.empty())
            addLabel(o, *t, pos, view);
    for (std::size_t i = 0; i < o.childCount(); ++i)
        collectObject(*o.child(i), offset, view, models, time);
}

// The order matters: the haze limit and frustum planes are set before the walk because add tests
// against them, and labels are faded after it because that compares them in pairs.
void Renderer::collect(World& world, const View& view) {
    opaque_.clear();
    transparent_.clear();
    shadows_.clear();
    worldText_.clear();
    labels_.clear();
    placed_.clear();
    flourishes_.clear();
    flourishingNow_.clear();
    hazeFrom_ = fogEnd(view);
    // The four side planes of the view, from the rows of the view-projection matrix.
    const glm::mat4& m = view.viewProjection;
    // A point is in view while x and y lie within -w to w, so each plane is the matrix's last row
    // plus or minus its x or y row: 0 is left, 1 right, 2 bottom, 3 top. glm indexes by column
    // first, so m[k][3] runs along the last row.
    for (int i = 0; i < 4; ++i) {
        const int r = i / 2;
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        float* p = frustum_[i];
        for (int k = 0; k < 4; ++k) p[k] = m[k][3] + sign * m[k][r];
        // With unit normals the plane sums are distances in world units, which can be compared
        // with a radius.
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 1e-8f)
            for (int k = 0; k < 4; ++k) p[k] /= len;
    }
    // Comes before the walk, because a new model set frees the GL meshes and empties the part
    // lists.
    const ModelLibrary* models = modelsFor(world);
    const auto time = static_cast<float>(world.time().time());
    for (const auto& root : world.roots()) collectObject(*root, {}, view, models, time);
    keepLabelsApart(static_cast<float>(view.height));
    // This frame's flourishing objects become the ones that the next frame compares with.
    std::swap(flourishing_, flourishingNow_);
    // By mesh, so that an instanced run breaks only where the mesh changes, then near to far, so
    // that hidden pixels are rejected early. Meshes go by their vertex array's name, which the
    // driver hands out in the order they were made, not by address: surfaces that lie in one
    // plane (a foot on the road, a marking on it) then draw in the same order in every run, and
    // the same run gives the same picture.
    std::stable_sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        if (a.mesh != b.mesh) return a.mesh->vao < b.mesh->vao;
        if (a.cull != b.cull) return a.cull;
        return a.depth < b.depth;
    });
    // Far to near, so that they blend over what is behind them.
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });
}

// Uploads the items as one buffer, then draws neighbours with the same mesh and culling in one
// instanced call. The given order is kept, so the sorting in collect decides both how things blend
// and how many calls it takes.
void Renderer::drawRuns(const std::vector<Item>& items) {
    if (items.empty()) return;
    // 16 floats of matrix, 4 of colour and 1 of glow. The offsets below and locations 2 to 7 in
    // the mesh shader depend on this layout.
    constexpr int kFloats = 21;
    instanceData_.resize(items.size() * kFloats);
    float* d = instanceData_.data();
    for (const Item& it : items) {
        std::copy_n(glm::value_ptr(it.model), 16, d);
        const float rest[5] = {it.color.r, it.color.g, it.color.b, it.color.a, it.emissive};
        std::copy_n(rest, 5, d + 16);
        d += kFloats;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Fresh storage on each upload lets the driver go on reading the old one for draws still under
    // way instead of waiting.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
                 instanceData_.data(), GL_STREAM_DRAW);
    // The unit meshes wind counter-clockwise seen from outside in the game's left-handed axes,
    // which every view here turns clockwise on the screen.
    glFrontFace(GL_CW);
    const GLsizei stride = kFloats * sizeof(float);
    std::size_t start = 0;
    while (start < items.size()) {
        std::size_t end = start + 1;
        while (end < items.size() && items[end].mesh == items[start].mesh &&
               items[end].cull == items[start].cull)
            ++end;
        const Mesh* mesh = items[start].mesh;
        if (items[start].cull)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        glBindVertexArray(mesh->vao);
        // OpenGL 3.3 and ES 3.0 cannot start at a given instance, so the attributes are pointed at
        // the run's first item instead. For a run from item 3 the colour begins at (3 x 21 + 16) x
        // 4 = 316 bytes.
        const auto offset = [&](int floats) {
            return reinterpret_cast<void*>((start * kFloats + static_cast<std::size_t>(floats)) *
                                           sizeof(float));
        };
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  offset(static_cast<int>(c) * 4));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, offset(16));
        glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, stride, offset(20));
        glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(end - start));
        // Off again, because the sky and the quads do not set it for themselves.
        glDisable(GL_CULL_FACE);
        ++drawCalls_;
        drawn_ += static_cast<int>(end - start);
        start = end;
    }
}

// Keeps a single target: its GL names are made once, and its storage is replaced when the size
// changes.
bool Renderer::ensureTarget(int width, int height) {
    if (targetFbo_ && targetW_ == width && targetH_ == height) return true;
    if (!targetFbo_) {
        glGenFramebuffers(1, &targetFbo_);
        glGenTextures(1, &targetColor_);
        glGenRenderbuffers(1, &targetDepth_);
    }
    glBindTexture(GL_TEXTURE_2D, targetColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps, and without them the texture would count as
    // incomplete. Linear filtering also smooths the stretch.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The window is bound again here, so a caller that wants to draw into the target binds it
    // afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targetW_ = width, targetH_ = height;
    return complete;
}

void Renderer::drawQuads(const std::vector<Canvas2D::Vertex>& vertices, const glm::mat4& projection,
                         std::size_t first, std::size_t count, bool upload) {
    // Cuts the range to the list: SIZE_MAX means up to the end, and a `first` past the end draws
    // nothing.
    count = std::min(count, vertices.size() - std::min(first, vertices.size()));
    if (count == 0) return;
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    // The whole list is uploaded, not just the range, so draws can use positions in the list and a
    // later call for the same list can go without an upload.
    if (upload)
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(vertices.size() * sizeof(Canvas2D::Vertex)),
                     vertices.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // The quad shaders put out colour already multiplied by alpha, so GL_SRC_ALPHA here would
    // multiply it twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // In the order given, one draw per run of shapes or of glyphs.
    const auto isGlyph = [&](std::size_t i) { return vertices[i].p3 > 0.5f; };
    GLuint current = 0;
    const std::size_t end = first + count;
    for (std::size_t start = first; start < end;) {
        const bool glyph = isGlyph(start);
        std::size_t stop = start + 1;
        while (stop < end && isGlyph(stop) == glyph) ++stop;
        const GLuint program = glyph ? glyphProgram_ : shapeProgram_;
        // Setting a program's matrix needs that program in use, so both happen together at a
        // switch between shapes and glyphs.
        if (program != current) {
            glUseProgram(program);
            glUniformMatrix4fv(glyph ? glyphMatrix_ : shapeMatrix_, 1, GL_FALSE,
                               glm::value_ptr(projection));
            if (glyph) {
                glUniform1i(glyphAtlas_, 0);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, fontTexture_);
            }
            current = program;
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start), static_cast<GLsizei>(stop - start));
        ++drawCalls_;
        start = stop;
    }
    glBindVertexArray(0);
}

// Leaves the mesh program in use with uShadow at 0, so callers can go straight on to solid parts.
// The light vector points the way the light travels; the shader turns it round.
void Renderer::setMeshUniforms(const View& view, Color top, Color horizon, float fogNear,
                               float fogFar) {
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    const Vec3 light = normalize(Vec3{-0.35f, -0.8f, 0.45f});
    glUniform3f(uLightDir_, light.x, light.y, light.z);
    glUniform3f(uSkyTop_, top.r, top.g, top.b);
    glUniform3f(uSkyHorizon_, horizon.r, horizon.g, horizon.b);
    glUniform3f(uCameraPos_, view.position.x, view.position.y, view.position.z);
    glUniform2f(uFog_, fogNear, fogFar);
    glUniform1f(uShadow_, 0);
}

// Comes before drawScene in a frame and takes the same sceneScale, since add judges by detail_
// which parts are too small for the pixels the scene is drawn with. The frame's counters start
// over here.
void Renderer::prepare(World& world, const View& view, float sceneScale) {
    detail_ = std::clamp(sceneScale, 0.25f, 1.0f);
    drawn_ = 0;
    drawCalls_ = 0;
    if (ok()) collect(world, view);
}

void Renderer::clearWindow(int width, int height) {
    if (!ok()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // glClear obeys the scissor and the depth mask, so both are reset before it.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws the lists that prepare filled: solid parts, sky, shadows, see-through parts, then labels,
// each stage relying on the depth the solid parts left.
void Renderer::drawScene(World& world, const View& view, float sceneScale) {
    if (!ok()) return;
    // At 0.5 a window of 1280 x 720 gets a scene of 640 x 360, stretched over it at the end.
    // Scales from 0.999 up draw straight to the window.
    const float scale = std::clamp(sceneScale, 0.25f, 1.0f);
    const int w =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(view.width) * scale)));
    const int h =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(view.height) * scale)));
    const bool offscreen = scale < 0.999f && ensureTarget(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? targetFbo_ : 0);
    glViewport(0, 0, offscreen ? w : view.width, offscreen ? h : view.height);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Material& sky = world.sky().material();
    const Color top = sky.color2, horizon = sky.color;
    const float t = std::tan(view.fovYDegrees * kPi / 360.0f);
    const float aspect = static_cast<float>(view.width) / static_cast<float>(view.height);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    setMeshUniforms(view, top, horizon, fogEnd(view) * kFogStart, fogEnd(view));
    drawRuns(opaque_);

    // The sky after the solid shapes, only where they left the far depth: no pixel is shaded
    // twice.
    glDepthFunc(GL_LEQUAL);
    // The sky triangle lies at the far depth, equal to the cleared value, so GL_LESS would reject
    // it everywhere. Depth writes stay off from here through the labels: what blends is tested
    // against the solid parts without hiding other blended things.
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glUniform3f(sRight_, view.right.x, view.right.y, view.right.z);
    glUniform3f(sUp_, view.up.x, view.up.y, view.up.z);
    glUniform3f(sForward_, view.forward.x, view.forward.y, view.forward.z);
    glUniform2f(sTan_, t * aspect, t);
    glUniform3f(sTop_, top.r, top.g, top.b);
    glUniform3f(sHorizon_, horizon.r, horizon.g, horizon.b);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);

    // The sky pass changed the program, but a program keeps its uniforms, so those set before the
    // solid parts still hold.
    glUseProgram(meshProgram_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Shadows lie on the road under everything that stands on it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the discs a little towards the viewer in depth, so that the road's surface does not
    // flicker through them.
    glPolygonOffset(-1, -1);
    glUniform1f(uShadow_, 1);
    drawRuns(shadows_);
    glUniform1f(uShadow_, 0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    drawRuns(transparent_);
    // Labels on the doors: depth-tested, drawn over the door's panel.
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A stronger pull than the shadows get, for text lying in the plane of its panel.
    glPolygonOffset(-2, -2);
    drawQuads(worldText_, view.viewProjection);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The mask has to be open again, or the next clear would leave the depth buffer as it is.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);

    if (offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, view.width, view.height);
        stretchTarget();
    }
}

// Draws into whatever framebuffer and viewport are set, so the caller binds the window first. It
// leaves the depth test and blending off and depth writes on.
void Renderer::stretchTarget() {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(stretchProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targetColor_);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glBindVertexArray(0);
    // Unbound, so that the target's colour is no longer a bound texture when the next scene is
    // drawn into it.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDepthMask(GL_TRUE);
}

// Draws one object's model into a rectangle of the window with a camera of its own. It overwrites
// opaque_, transparent_, frustum_, hazeFrom_ and detail_, which prepare sets afresh for the next
// frame, so the scene has to be drawn before this. inset.object must not be null.
void Renderer::drawInset(World& world, const Canvas2D::Inset& inset, int height) {
    const SceneObject& o = *inset.object;
    const ModelLibrary* models = modelsFor(world);
    const ModelAsset* asset =
        o.visual && models && !o.visual->model.empty() ? models->asset(o.visual->model) : nullptr;
    if (!asset) return;
    modelOut_.parts.clear();
    const auto time = static_cast<float>(world.time().unscaledTime());
    models->build({o, *o.visual, o.getComponent<Animator>(), time}, modelOut_);
    if (modelOut_.parts.empty()) return;
    // Fit the camera to the parts' bounds, seen from the front, a little from above and turning
    // gently from side to side.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const ModelPart& p : modelOut_.parts) {
        const glm::vec3 c = gv(p.position), e = glm::abs(gv(p.scale)) * 0.5f;
        lo = glm::min(lo, c - e), hi = glm::max(hi, c + e);
    }
    const glm::vec3 centre = (lo + hi) * 0.5f;
    // Half the diagonal of the bounds, with a floor so that a tiny model still leaves a usable
    // camera distance and depth range.
    const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.05f);
    const float aspect = std::max(inset.rect.width(), 1.0f) / std::max(inset.rect.height(), 1.0f);
    // Swings between 42 and 82 degrees from the front, there and back in 2 pi / 0.9, about 7
    // seconds.
    const float turn = glm::radians(kInsetTurn + kInsetSwing * std::sin(time * 0.9f));
    const glm::vec3 dir = glm::normalize(glm::vec3(std::sin(turn), 0.35f, std::cos(turn)));
    View v;
    v.fovYDegrees = 30;
    v.width = std::max(1, static_cast<int>(inset.rect.width()));
    v.height = std::max(1, static_cast<int>(inset.rect.height()));
    // Near enough that the parts' bounds fill the inset's height or its width, whichever they
    // meet first, at every angle the camera turns through (so that it does not breathe in and
    // out as it turns).
    const float tanY = std::tan(glm::radians(v.fovYDegrees * 0.5f));
    float fit = 0;
    for (int step = 0; step <= 4; ++step) {
        // The five steps give 42, 52, 62, 72 and 82 degrees, the span of the swing, and the
        // largest distance found is kept.
        const float degrees = kInsetTurn + kInsetSwing * (static_cast<float>(step) * 0.5f - 1);
        const float a = glm::radians(degrees);
        const glm::vec3 back = glm::normalize(glm::vec3(std::sin(a), 0.35f, std::cos(a)));
        // The camera's sideways and upward directions at this angle, along which the corners of
        // the bounds are measured.
        const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), back));
        const glm::vec3 upward = glm::cross(back, side);
        float wide = 0, high = 0, toward = 0;
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 c{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                              corner & 4 ? hi.z : lo.z};
            const glm::vec3 rel = c - centre;
            wide = std::max(wide, std::fabs(glm::dot(rel, side)));
            high = std::max(high, std::fabs(glm::dot(rel, upward)));
            toward = std::max(toward, glm::dot(rel, back));
        }
        // The distance at which the height or width fills the view, with 6 percent to spare, plus
        // half of how far the bounds come towards the camera. A half height of 1 needs 1 / tan 15
        // = 3.73, times 1.06 = 3.96, before that last part.
        fit = std::max(fit, std::max(high / tanY, wide / (tanY * aspect)) * 1.06f + toward * 0.5f);
    }
    fit = std::max(fit, radius * 1.05f);
    const glm::vec3 eye = centre + dir * fit;
    v.position = {eye.x, eye.y, eye.z};
    v.forward = {-dir.x, -dir.y, -dir.z};
    // Near and far stay close around the model, which spends the depth buffer's precision on it.
    v.nearPlane = std::max(fit - radius * 2, 0.05f);
    v.farPlane = fit + radius * 2;
    v.viewMatrix = glm::lookAtLH(eye, centre, glm::vec3(0, 1, 0));
    v.projection =
        glm::perspectiveLH_NO(glm::radians(v.fovYDegrees), aspect, v.nearPlane, v.farPlane);
    v.viewProjection = v.projection * v.viewMatrix;
    opaque_.clear();
    transparent_.clear();
    for (auto& p : frustum_) p[0] = p[1] = p[2] = 0, p[3] = 1;  // everything is inside
    hazeFrom_ = v.farPlane;                                     // no haze in an inset
    // An inset is drawn at the window's own resolution, so the pixel test in add must not use the
    // scene's reduced scale.
    detail_ = 1;
    for (const ModelPart& p : modelOut_.parts)
        add(meshOf(p.mesh), placed(p.position, p.rotation, p.scale), p.color, p.emissive, v,
            p.doubleSided);

    const int x = static_cast<int>(std::floor(inset.rect.x0));
    // The GL counts rows from the bottom and the canvas from the top: in a window 720 high, a
    // rectangle that ends at y = 700 starts at row 20.
    const int y = height - static_cast<int>(std::ceil(inset.rect.y1));
    const int w = static_cast<int>(std::ceil(inset.rect.width()));
    const int h = static_cast<int>(std::ceil(inset.rect.height()));
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    // The scissor keeps this clear within the inset. Without it the scene's old depths could hide
    // the model; the colour is kept, so the model stands on the quads drawn before it.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Fog that begins at 1e5 units leaves the model clear, as the parts lie far nearer than that.
    setMeshUniforms(v, {0.5f, 0.7f, 1.0f, 1}, {0.8f, 0.85f, 0.9f, 1}, 1e5f, 2e5f);
    drawRuns(opaque_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawRuns(transparent_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    // Back to what drawCanvas set up, without depth test or depth writes, for the quads that
    // follow.
    glDepthMask(GL_FALSE);
}

// Alternates runs of quads with insets, so earlier quads lie under a model and later ones over it.
// With insets after vertices 60 and 90 of 120, it draws 0 to 59, an inset, 60 to 89, an inset and
// 90 to 119. The insets have to come in the order of their vertices.
void Renderer::drawCanvas(World& world, const Canvas2D& canvas, int width, int height,
                          std::size_t firstVertex) {
    // Bottom and top are given swapped, which puts the origin at the top left with y down, one
    // unit to a pixel.
    const glm::mat4 projection =
        glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
    const auto& vertices = canvas.vertices();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    std::size_t done = firstVertex;
    bool uploaded = false;
    for (const Canvas2D::Inset& inset : canvas.insets()) {
        // Passes over insets that lie at or before the vertices done so far, such as those ahead
        // of `firstVertex`.
        if (inset.firstVertexAfter <= done) continue;
        // An inset leaves its own small viewport behind, so the window's is set again before quads
        // are drawn.
        glViewport(0, 0, width, height);
        // The first call uploads the list and later ones reuse it, which works because drawInset
        // does not touch the quad buffer.
        drawQuads(vertices, projection, done, inset.firstVertexAfter - done, !uploaded);
        uploaded = uploaded || inset.firstVertexAfter > done;
        done = inset.firstVertexAfter;
        drawInset(world, inset, height);
    }
    glViewport(0, 0, width, height);
    // What follows the last inset, or the whole range where there was none to draw.
    drawQuads(vertices, projection, done, SIZE_MAX, !uploaded);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

}  // namespace engine::window
