#include "platform/window/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/components.h"

namespace engine::window {

namespace {

constexpr float kPi = 3.14159265358979f;

// Lit per vertex: the shapes are flat-faced or smooth and small on screen, and a software
// rasteriser spends its time per pixel. One sun, a sky-tinted ambient term and distance fog into
// the horizon colour.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 iPos;
layout(location = 3) in vec4 iRot;
layout(location = 4) in vec3 iScale;
layout(location = 5) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uCameraPos;
uniform vec2 uFog;
out vec4 vColor;
vec3 qrot(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }
void main() {
    vec3 world = iPos + qrot(iRot, aPos * iScale);
    vec3 n = normalize(qrot(iRot, aNormal / max(abs(iScale), vec3(1e-4))));
    // Thin planes and sprites are seen from both sides: light the side that faces the camera.
    if (dot(n, uCameraPos - world) < 0.0) n = -n;
    float sun = max(dot(n, -uLightDir), 0.0);
    vec3 ambient = mix(vec3(0.42, 0.40, 0.37), uSkyTop * 0.15 + vec3(0.55), n.y * 0.5 + 0.5);
    vec3 lit = iColor.rgb * (ambient * 0.75 + vec3(0.6) * sun);
    float dist = length(world - uCameraPos);
    float fog = clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1.0), 0.0, 1.0);
    vColor = vec4(mix(lit, uSkyHorizon, fog * fog), iColor.a);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kMeshFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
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
    if (dir.y >= 0.0) c = mix(uHorizon, uTop, sqrt(clamp(dir.y / 0.7, 0.0, 1.0)));
    else c = mix(uHorizon, uHorizon * 0.75, clamp(-dir.y * 4.0, 0.0, 1.0));
    fragColor = vec4(c, 1.0);
}
)";

GLuint compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "window: shader does not compile: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vertex, const char* fragment) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        glDeleteShader(vs);  // deleting 0 is ignored
        glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        std::fprintf(stderr, "window: shader program does not link: %s\n", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

Vec3 normalize(Vec3 v) {
    float l = v.length();
    return l > 1e-8f ? v * (1.0f / l) : Vec3{0, 0, 0};
}

// Vertices are position + normal, 6 floats each.
void pushVertex(std::vector<float>& v, Vec3 p, Vec3 n) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

void boxGeometry(std::vector<float>& v, std::vector<unsigned>& idx) {
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        Vec3 a = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 b = cross(n, a);
        auto base = static_cast<unsigned>(v.size() / 6);
        for (int i = 0; i < 4; ++i) {
            float sa = (i == 1 || i == 2) ? 0.5f : -0.5f;
            float sb = (i >= 2) ? 0.5f : -0.5f;
            pushVertex(v, n * 0.5f + a * sa + b * sb, n);
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

void sphereGeometry(std::vector<float>& v, std::vector<unsigned>& idx, int rings, int segments) {
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            pushVertex(v, n * 0.5f, n);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            auto a = static_cast<unsigned>(r * (segments + 1) + s);
            auto b = static_cast<unsigned>(a + segments + 1);
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

void cylinderGeometry(std::vector<float>& v, std::vector<unsigned>& idx, int segments) {
    for (int s = 0; s <= segments; ++s) {
        float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        Vec3 n{std::cos(t), 0, std::sin(t)};
        pushVertex(v, Vec3{n.x * 0.5f, -0.5f, n.z * 0.5f}, n);
        pushVertex(v, Vec3{n.x * 0.5f, 0.5f, n.z * 0.5f}, n);
    }
    for (int s = 0; s < segments; ++s) {
        auto a = static_cast<unsigned>(2 * s);
        idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    for (float y : {-0.5f, 0.5f}) {
        Vec3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        auto centre = static_cast<unsigned>(v.size() / 6);
        pushVertex(v, Vec3{0, y, 0}, n);
        for (int s = 0; s <= segments; ++s) {
            float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            pushVertex(v, Vec3{std::cos(t) * 0.5f, y, std::sin(t) * 0.5f}, n);
        }
        for (int s = 0; s < segments; ++s)
            idx.insert(idx.end(), {centre, centre + 1 + static_cast<unsigned>(s),
                                   centre + 2 + static_cast<unsigned>(s)});
    }
}

// A unit square facing +y (the plane) or -z (the sprite quad, facing a camera behind it).
void squareGeometry(std::vector<float>& v, std::vector<unsigned>& idx, bool upright) {
    for (int i = 0; i < 4; ++i) {
        float a = (i == 1 || i == 2) ? 0.5f : -0.5f;
        float b = (i >= 2) ? 0.5f : -0.5f;
        if (upright)
            pushVertex(v, Vec3{a, b, 0}, Vec3{0, 0, -1});
        else
            pushVertex(v, Vec3{a, 0, b}, Vec3{0, 1, 0});
    }
    idx.insert(idx.end(), {0, 1, 2, 0, 2, 3});
}

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

void Mat4::transform(Vec3 p, float out[4]) const {
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
}

bool View::project(Vec3 world, float& sx, float& sy, float& depth) const {
    depth = dot(world - position, forward);
    if (depth < nearPlane) return false;
    float clip[4];
    viewProjection.transform(world, clip);
    if (clip[3] <= 1e-6f) return false;
    float nx = clip[0] / clip[3], ny = clip[1] / clip[3];
    sx = (nx * 0.5f + 0.5f) * static_cast<float>(width);
    sy = (0.5f - ny * 0.5f) * static_cast<float>(height);
    return true;
}

float View::pixelsPerUnit(float depth) const {
    float t = std::tan(fovYDegrees * kPi / 360.0f);
    return static_cast<float>(height) * 0.5f / (t * std::max(depth, nearPlane));
}

View sceneView(const World& world, int width, int height) {
    View v;
    v.width = std::max(width, 1);
    v.height = std::max(height, 1);
    if (const Camera* cam = world.findObjectOfType<Camera>()) {
        const SceneObject& o = cam->object();
        Quat q = o.rotation();
        v.position = o.position();
        v.right = q.rotate({1, 0, 0});
        v.up = q.rotate({0, 1, 0});
        v.forward = q.rotate({0, 0, 1});
        v.fovYDegrees = std::clamp(cam->fieldOfViewDegrees, 1.0f, 170.0f);
        v.nearPlane = std::max(cam->nearPlane, 0.01f);
        v.farPlane = std::max(cam->farPlane, v.nearPlane + 1);
    } else {
        v.forward = normalize(Vec3{0, -5, 10});
        v.up = normalize(cross(v.forward, v.right));
    }
    // The game's axes: x right, y up, z forward; GL's view looks down -z, so forward flips.
    Mat4 view;
    const Vec3 r = v.right, u = v.up, f = v.forward, p = v.position;
    const float cols[16] = {r.x, u.x, -f.x, 0, r.y,        u.y,        -f.y,      0,
                            r.z, u.z, -f.z, 0, -dot(r, p), -dot(u, p), dot(f, p), 1};
    std::copy(cols, cols + 16, view.m);
    float aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
    float t = std::tan(v.fovYDegrees * kPi / 360.0f);
    float n = v.nearPlane, fa = v.farPlane;
    Mat4 proj;
    const float pc[16] = {
        1 / (aspect * t),       0, 0, 0, 0, 1 / t, 0, 0, 0, 0, -(fa + n) / (fa - n), -1, 0, 0,
        -2 * fa * n / (fa - n), 0};
    std::copy(pc, pc + 16, proj.m);
    v.viewProjection = proj * view;
    return v;
}

Renderer::Renderer() {
    meshProgram_ = link(kMeshVertex, kMeshFragment);
    skyProgram_ = link(kSkyVertex, kSkyFragment);
    if (!ok()) return;
    uViewProj_ = glGetUniformLocation(meshProgram_, "uViewProj");
    uLightDir_ = glGetUniformLocation(meshProgram_, "uLightDir");
    uSkyTop_ = glGetUniformLocation(meshProgram_, "uSkyTop");
    uSkyHorizon_ = glGetUniformLocation(meshProgram_, "uSkyHorizon");
    uCameraPos_ = glGetUniformLocation(meshProgram_, "uCameraPos");
    uFog_ = glGetUniformLocation(meshProgram_, "uFog");
    sRight_ = glGetUniformLocation(skyProgram_, "uRight");
    sUp_ = glGetUniformLocation(skyProgram_, "uUp");
    sForward_ = glGetUniformLocation(skyProgram_, "uForward");
    sTan_ = glGetUniformLocation(skyProgram_, "uTan");
    sTop_ = glGetUniformLocation(skyProgram_, "uTop");
    sHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");

    glGenBuffers(1, &instanceVbo_);
    std::vector<float> v;
    std::vector<unsigned> i;
    boxGeometry(v, i);
    box_ = makeMesh(v, i);
    v.clear(), i.clear();
    sphereGeometry(v, i, 12, 18);
    sphere_ = makeMesh(v, i);
    v.clear(), i.clear();
    cylinderGeometry(v, i, 20);
    cylinder_ = makeMesh(v, i);
    v.clear(), i.clear();
    squareGeometry(v, i, false);
    plane_ = makeMesh(v, i);
    v.clear(), i.clear();
    squareGeometry(v, i, true);
    quad_ = makeMesh(v, i);
    glGenVertexArrays(1, &skyVao_);
}

Renderer::~Renderer() {
    for (Mesh* m : {&box_, &sphere_, &cylinder_, &plane_, &quad_}) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ebo);
    }
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(skyProgram_);
}

Renderer::Mesh Renderer::makeMesh(const std::vector<float>& vertices,
                                  const std::vector<unsigned>& indices) {
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    for (GLuint a = 2; a <= 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(indices.size());
    return m;
}

void Renderer::add(const Mesh* mesh, Vec3 pos, Quat rot, Vec3 scale, Color color,
                   const View& view) {
    if (color.a <= 0.004f) return;
    const float radius =
        0.5f * Vec3{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}.length();
    const float depth = dot(pos - view.position, view.forward);
    if (depth + radius < view.nearPlane || depth - radius > view.farPlane) return;
    for (const auto& p : frustum_)
        if (p[0] * pos.x + p[1] * pos.y + p[2] * pos.z + p[3] < -radius) return;
    (color.a < 0.999f ? transparent_ : opaque_).push_back({mesh, pos, rot, scale, color, depth});
}

void Renderer::addShape(Shape shape, Vec3 size, Vec3 pos, Quat rot, Color color, const View& view) {
    switch (shape) {
        case Shape::None:
            break;
        case Shape::Box:
            add(&box_, pos, rot, size, color, view);
            break;
        case Shape::Sphere:
            add(&sphere_, pos, rot, size, color, view);
            break;
        case Shape::Cylinder:
            add(&cylinder_, pos, rot, size, color, view);
            break;
        case Shape::Plane:
            add(&plane_, pos, rot, {size.x, 1, size.z}, color, view);
            break;
        case Shape::Capsule: {
            // A cylinder between two half-buried spheres; height is the whole length.
            const float d = std::min(size.x, size.z);
            const float body = std::max(size.y - d, 0.0f);
            const Vec3 axis = rot.rotate({0, 1, 0}) * (body * 0.5f);
            add(&cylinder_, pos, rot, {size.x, body, size.z}, color, view);
            add(&sphere_, pos + axis, rot, {size.x, d, size.z}, color, view);
            add(&sphere_, pos - axis, rot, {size.x, d, size.z}, color, view);
            break;
        }
    }
}

void Renderer::collect(World& world, const View& view) {
    opaque_.clear();
    transparent_.clear();
    // The four side planes of the view, from the rows of the view-projection matrix.
    const float* m = view.viewProjection.m;
    auto row = [&](int r, int k) { return m[k * 4 + r]; };
    for (int i = 0; i < 4; ++i) {
        const int r = i / 2;
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        float* p = frustum_[i];
        for (int k = 0; k < 4; ++k) p[k] = row(3, k) + sign * row(r, k);
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 1e-8f)
            for (int k = 0; k < 4; ++k) p[k] /= len;
    }
    world.forEachObject([&](SceneObject& o) {
        if (o.uiRect || !o.activeInHierarchy()) return;
        const auto* mesh = o.getComponent<MeshRenderer>();
        const auto* sprite = o.getComponent<SpriteRenderer>();
        if (o.visual && o.visual->shape != Shape::None) {
            if (mesh && !mesh->enabled()) return;
            Color c = mesh ? mesh->material.color : o.visual->color;
            if (sprite && sprite->enabled()) c = times(c, sprite->color);
            addShape(o.visual->shape, o.visual->size, o.position(), o.rotation(), c, view);
        } else if (sprite && sprite->enabled()) {
            add(&quad_, o.position(), o.rotation(), {1, 1, 1}, sprite->color, view);
        }
    });
    // Near to far, so that hidden pixels are rejected early; by mesh within that is not needed,
    // an instanced run breaks only where the mesh changes.
    std::stable_sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.depth < b.depth;
    });
    // Far to near, so that they blend over what is behind them.
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });
}

void Renderer::drawRuns(const std::vector<Item>& items) {
    if (items.empty()) return;
    constexpr int kFloats = 14;
    instanceData_.resize(items.size() * kFloats);
    float* d = instanceData_.data();
    for (const Item& it : items) {
        const float v[kFloats] = {it.position.x, it.position.y, it.position.z, it.rotation.x,
                                  it.rotation.y, it.rotation.z, it.rotation.w, it.scale.x,
                                  it.scale.y,    it.scale.z,    it.color.r,    it.color.g,
                                  it.color.b,    it.color.a};
        std::copy(v, v + kFloats, d);
        d += kFloats;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
                 instanceData_.data(), GL_STREAM_DRAW);
    const GLsizei stride = kFloats * sizeof(float);
    std::size_t start = 0;
    while (start < items.size()) {
        std::size_t end = start + 1;
        while (end < items.size() && items[end].mesh == items[start].mesh) ++end;
        const Mesh* mesh = items[start].mesh;
        glBindVertexArray(mesh->vao);
        auto offset = [&](int floats) {
            return reinterpret_cast<void*>((start * kFloats + static_cast<std::size_t>(floats)) *
                                           sizeof(float));
        };
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, offset(0));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, offset(3));
        glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, offset(7));
        glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, offset(10));
        glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(end - start));
        ++drawCalls_;
        drawn_ += static_cast<int>(end - start);
        start = end;
    }
}

void Renderer::draw(World& world, const View& view) {
    drawn_ = 0;
    drawCalls_ = 0;
    if (!ok()) return;
    glViewport(0, 0, view.width, view.height);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Material& sky = world.sky().material();
    const Color top = sky.color2, horizon = sky.color;
    const float t = std::tan(view.fovYDegrees * kPi / 360.0f);
    const float aspect = static_cast<float>(view.width) / static_cast<float>(view.height);

    collect(world, view);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, view.viewProjection.m);
    const Vec3 light = normalize(Vec3{-0.3f, -0.8f, 0.6f});
    glUniform3f(uLightDir_, light.x, light.y, light.z);
    glUniform3f(uSkyTop_, top.r, top.g, top.b);
    glUniform3f(uSkyHorizon_, horizon.r, horizon.g, horizon.b);
    glUniform3f(uCameraPos_, view.position.x, view.position.y, view.position.z);
    glUniform2f(uFog_, view.farPlane * 0.35f, view.farPlane);
    drawRuns(opaque_);

    // The sky after the solid shapes, only where they left the far depth: no pixel is shaded
    // twice.
    glDepthFunc(GL_LEQUAL);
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

    glUseProgram(meshProgram_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawRuns(transparent_);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace engine::window
