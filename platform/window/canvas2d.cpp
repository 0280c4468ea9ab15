/*
 * Turns shapes and text into one list of vertices, six to a quad, and splits marked-up text into
 * coloured runs. Every quad carries four extra parameters, p0 to p3, that say what it is: shapes
 * have a negative p3, glyphs have kGlyphMode there. rect() and text() go through quad(), while
 * turnedRect() appends its own corners. The list is in drawing order, which lastCover() uses to
 * find the last shape that hides everything before it.
 */
#include "platform/window/canvas2d.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace engine::window {

namespace {

// Takes six or eight hex digits with an optional leading #; without the last pair the alpha is 1.
// "#ff8000" becomes 1, 0.502, 0, 1. On failure out is left untouched, so the caller can go on to
// try a colour name.
bool parseHexColor(const std::string& s, Color& out) {
    std::string h = s;
    if (!h.empty() && h[0] == '#') h.erase(0, 1);
    if (h.size() != 6 && h.size() != 8) return false;
    // Checked up front because std::stoi would accept a sign or a space and throws when it finds
    // no digits.
    for (char ch : h)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    auto byte = [&](std::size_t i) {
        return static_cast<float>(std::stoi(h.substr(i, 2), nullptr, 16)) / 255.0f;
    };
    out = {byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 1.0f};
    return true;
}

bool namedColor(std::string name, Color& out) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char*, Color> names[] = {
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.8f, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"purple", {0.5f, 0, 0.5f, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
    };
    for (const auto& [n, c] : names)
        if (name == n) {
            out = c;
            return true;
        }
    return false;
}

}  // namespace

// Always returns at least one line, and an empty line has no runs. "a<color=red>b</color>c" gives
// three runs: a in the base colour, b in red, c in the base colour again. Style and size tags are
// recognised only to be dropped, while an unknown tag stays in the text as written.
std::vector<std::vector<TextRun>> parseMarkup(const std::string& text, Color base) {
    std::vector<std::vector<TextRun>> lines(1);
    std::vector<Color> colors{base};
    std::string run;
    // Ends the current run in the colour on top of the stack, so it has to be called before that
    // stack changes.
    auto flush = [&] {
        if (!run.empty()) lines.back().push_back({run, colors.back()});
        run.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            flush();
            lines.emplace_back();
            continue;
        }
        if (c == '<') {
            std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                std::string tag = text.substr(i + 1, end - i - 1);
                bool known = true;
                if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\''))
                        v = v.substr(1, v.size() - 2);
                    Color col = colors.back();
                    // If neither reading succeeds, the tag is still dropped and the text keeps its
                    // current colour.
                    if (parseHexColor(v, col) || namedColor(v, col)) {
                        flush();
                        colors.push_back(col);
                    }
                } else if (tag == "/color") {
                    flush();
                    // The base colour is never popped, so colors.back() stays valid even with
                    // surplus closing tags.
                    if (colors.size() > 1) colors.pop_back();
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "u" ||
                           tag == "/u" || tag.rfind("size=", 0) == 0 || tag == "/size" ||
                           tag == "br") {
                    if (tag == "br") {
                        flush();
                        lines.emplace_back();
                    }
                } else {
                    known = false;
                }
                if (known) {
                    // Stops on the '>' and the loop's own increment steps past it.
                    i = end;
                    continue;
                }
            }
        }
        run += c;
    }
    flush();
    return lines;
}

Rect2 Rect2::scaled(float s) const {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hw = width() * 0.5f * s, hh = height() * 0.5f * s;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

// The corners go clockwise from the top left and form two triangles sharing the diagonal from a to
// c. lastCover() relies on this order: it takes vertices 0 and 2 as opposite corners.
void Canvas2D::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                    Color top, Color bottom, float p0, float p1, float p2, float p3) {
    const Vertex a{x0, y0, 0, u0, v0, top.r, top.g, top.b, top.a, p0, p1, p2, p3};
    const Vertex b{x1, y0, 0, u1, v0, top.r, top.g, top.b, top.a, p0, p1, p2, p3};
    const Vertex c{x1, y1, 0, u1, v1, bottom.r, bottom.g, bottom.b, bottom.a, p0, p1, p2, p3};
    const Vertex d{x0, y1, 0, u0, v1, bottom.r, bottom.g, bottom.b, bottom.a, p0, p1, p2, p3};
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

// Texture coordinates hold the pixel offset from the centre; p0 and p1 are the half size, p2 the
// corner radius and p3 the softness, negated to mark a shape. A gradient with one transparent end
// is still drawn.
void Canvas2D::rect(const Rect2& r, Color top, Color bottom, float radius, float softness) {
    if (r.width() <= 0 || r.height() <= 0 || (top.a <= 0.002f && bottom.a <= 0.002f)) return;
    const float hw = r.width() * 0.5f, hh = r.height() * 0.5f;
    // An oversized radius ends as a pill: 999 on a 100 x 20 rectangle becomes 10.
    radius = std::clamp(radius, 0.0f, std::min(hw, hh));
    const float soft = std::max(softness, 1.0f);
    // Grown by the blur so that the fading edge has pixels to fade over; the shape coordinates
    // are pixels from the centre.
    const float g = soft * 0.5f + 1;
    quad(r.x0 - g, r.y0 - g, r.x1 + g, r.y1 + g, -hw - g, -hh - g, hw + g, hh + g, top, bottom, hw,
         hh, radius, -soft);
}

// Returns the index of the quad's first vertex, searching from the end so that the topmost cover
// is found. The area to cover starts at (0, 0).
std::size_t Canvas2D::lastCover(float width, float height) const {
    for (std::size_t i = vertices_.size() / 6; i-- > 0;) {
        const Vertex* q = &vertices_[i * 6];
        // Shapes only (not glyphs, not turned confetti), opaque at every corner.
        if (q[0].p3 > 0.5f || q[0].p0 >= 1e5f) continue;
        if (std::any_of(q, q + 6, [](const Vertex& v) { return v.a < 0.999f; })) continue;
        // The quad is the shape grown by its blur; the shape is its half size about the centre,
        // and within its corners' radius and half its soft edge it does not paint fully. Every
        // pixel's centre, half a pixel in from the window's edge, must be inside that.
        const float cx = (q[0].x + q[2].x) * 0.5f, cy = (q[0].y + q[2].y) * 0.5f;
        // p3 is negative, so this adds half the softness. A sharp rectangle with softness 1 gives
        // 0 and may match the window exactly; with a radius of 16 it has to reach 16 pixels beyond
        // each edge.
        const float margin = q[0].p2 - q[0].p3 * 0.5f - 0.5f;
        if (cx - q[0].p0 + margin <= 0 && cy - q[0].p1 + margin <= 0 &&
            cx + q[0].p0 - margin >= width && cy + q[0].p1 - margin >= height)
            return i * 6;
    }
    return kNoCover;
}

// With y pointing down, a positive angle turns clockwise: at 90 degrees the top left corner of a
// 20 x 10 piece moves from (-10, -5) to (5, -10) around the centre.
void Canvas2D::turnedRect(float cx, float cy, float w, float h, float radians, Color c) {
    const float cs = std::cos(radians), sn = std::sin(radians);
    const float hw = w * 0.5f, hh = h * 0.5f;
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0], y = corners[i][1];
        // Shape coordinates well inside a huge box: every pixel is covered.
        v[i] = {cx + x * cs - y * sn,
                cy + x * sn + y * cs,
                0,
                0,
                0,
                c.r,
                c.g,
                c.b,
                c.a,
                1e6f,
                1e6f,
                0,
                -1};
    }
    vertices_.insert(vertices_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

float Canvas2D::measure(std::string_view utf8, float px) const {
    return font_ && font_->loaded() ? font_->measure(utf8, px) : 0;
}

// Without a font it falls back to a fixed share of the text size.
float Canvas2D::centredBaseline(float centreY, float px) const {
    if (!font_ || !font_->loaded()) return centreY + px * 0.35f;
    const float s = px / FontAtlas::kBaseSize;
    // Centre the capital letters, which is what reads as centred.
    const float cap = font_->glyph('H').y0 * s;  // negative: above the baseline
    return centreY - cap * 0.5f;
}

// Returns the width advanced, or 0 when nothing is drawn.
float Canvas2D::text(std::string_view utf8, float x, float baselineY, float px, Color c,
                     float outline) {
    if (!font_ || !font_->loaded() || px <= 0.5f || c.a <= 0.002f) return 0;
    const float s = px / FontAtlas::kBaseSize;
    // The rim in distance units: the field falls by 0.5 over kPadding base pixels.
    const float rim =
        std::clamp(outline * FontAtlas::kBaseSize / FontAtlas::kPadding * 0.5f, 0.0f, 0.45f);
    const float start = x;
    char32_t prev = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodepoint(utf8, i);
        if (prev) x += font_->kerning(prev, cp) * s;
        const Glyph& g = font_->glyph(cp);
        // An invisible glyph such as a space adds no quad but still moves x forward.
        if (g.visible)
            quad(x + g.x0 * s, baselineY + g.y0 * s, x + g.x1 * s, baselineY + g.y1 * s, g.u0, g.v0,
                 g.u1, g.v1, c, c, rim, c.a * 0.85f, 0, kGlyphMode);
        x += g.advance * s;
        prev = cp;
    }
    return x - start;
}

}  // namespace engine::window
