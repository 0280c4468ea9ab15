// The game's own 2D layer: rounded panels, gradients, soft shadows, discs and distance-field text,
// collected as one list of textured quads in window pixels (origin top-left) and drawn by the
// renderer in one call. Building the list needs no GL, so the layout can be tested without a
// display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/window/font_atlas.h"

namespace engine::window {

struct Rect2 {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    bool intersects(const Rect2& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    Rect2 inset(float d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
    Rect2 offset(float dx, float dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    // Grown about its centre by `s` (1 keeps it).
    Rect2 scaled(float s) const;
};

// A colour darkened by `k` (below 1) or brightened (above), and one moved `t` of the way to white.
inline Color shade(Color c, float k = 0.7f) {
    const auto ch = [k](float v) { return v * k < 0 ? 0.0f : v * k > 1 ? 1.0f : v * k; };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}
inline Color lighten(Color c, float t) {
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

class Canvas2D {
public:
    // What the shader reads per vertex: position, texture or shape coordinates, colour, and four
    // shape parameters (see the renderer's 2D shader).
    struct Vertex {
        float x, y, z, u, v;
        float r, g, b, a;
        float p0, p1, p2, p3;
    };
    static constexpr float kGlyphMode = 1;

    void setFont(const FontAtlas* font) { font_ = font; }
    const FontAtlas* font() const { return font_; }
    void clear() {
        vertices_.clear();
        insets_.clear();
    }
    const std::vector<Vertex>& vertices() const { return vertices_; }

    // A 3D model shown in a rectangle of the screen (the menu's runner, the shop's skins, the
    // win panel's shoe), between what was drawn before it and what comes after.
    struct Inset {
        std::size_t firstVertexAfter;  // the quads before this index are under it
        Rect2 rect;
        const SceneObject* object;  // its visual names the model
    };
    void inset(const Rect2& r, const SceneObject& object) {
        insets_.push_back({vertices_.size(), r, &object});
    }
    const std::vector<Inset>& insets() const { return insets_; }

    // The first vertex of the last quad that paints every pixel of a `width` x `height` window
    // opaquely (a loading screen, a full-screen card): what was drawn before it, the 3D scene
    // included, cannot be seen. kNoCover when no quad covers the window.
    static constexpr std::size_t kNoCover = SIZE_MAX;
    std::size_t lastCover(float width, float height) const;

    // A filled rectangle with corners of `radius`, shaded from `top` to `bottom`; `softness`
    // blurs its edge over that many pixels (a shadow), else it is anti-aliased over one.
    void rect(const Rect2& r, Color top, Color bottom, float radius = 0, float softness = 0);
    void rect(const Rect2& r, Color c, float radius = 0) { rect(r, c, c, radius); }
    void disc(float cx, float cy, float radius, Color c) {
        rect({cx - radius, cy - radius, cx + radius, cy + radius}, c, c, radius);
    }
    // A rectangle of `w` x `h` turned by `radians` about its centre, flat (confetti, sparks).
    void turnedRect(float cx, float cy, float w, float h, float radians, Color c);

    // One line of UTF-8 text with its baseline at y, from x; returns its width. `outline` is the
    // dark rim's width as a fraction of the glyph's height (0: none).
    float text(std::string_view utf8, float x, float baselineY, float px, Color c,
               float outline = 0);
    // Width of a line at `px` (0 without a font).
    float measure(std::string_view utf8, float px) const;
    // The baseline that centres a line of `px` vertically on `centreY`.
    float centredBaseline(float centreY, float px) const;

private:
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              Color top, Color bottom, float p0, float p1, float p2, float p3);
    const FontAtlas* font_ = nullptr;
    std::vector<Vertex> vertices_;
    std::vector<Inset> insets_;
};

// Text with markup (<color=...>, <b>, <br> ...): its lines, each a list of runs of one colour.
struct TextRun {
    std::string text;
    Color color;
};
std::vector<std::vector<TextRun>> parseMarkup(const std::string& text, Color base);

}  // namespace engine::window
