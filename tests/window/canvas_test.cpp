// The game's own 2D layer without a display: the font atlas, text layout and the quads it makes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/window/canvas2d.h"
#include "platform/window/font_atlas.h"
#include "platform/window/screen_frame.h"
#include "platform/window/screen_ui.h"
#include "platform/window/shader.h"

using engine::Color;
using engine::window::Canvas2D;
using engine::window::FontAtlas;
using engine::window::Rect2;

namespace {

// Loads the font once and shares it among the tests. Being static, it outlives each canvas that
// keeps its address. A failed load is reported through EXPECT, since ASSERT cannot be used in a
// function that returns a value, and the callers then get an atlas that is not loaded.
const FontAtlas& font() {
    static FontAtlas f = [] {
        FontAtlas a;
        std::string error;
        EXPECT_TRUE(a.load(engine::window::defaultFontPath(), error)) << error;
        return a;
    }();
    return f;
}

// The box around every glyph quad drawn.
Rect2 inkBox(const Canvas2D& c) {
    // Starts inside out, so the first glyph vertex sets all four sides. If no glyph was drawn, the
    // box stays inverted at 1e9 and -1e9.
    Rect2 r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& v : c.vertices()) {
        // p3 tells what kind of quad a vertex belongs to; plain shapes are skipped so that only
        // text counts.
        if (v.p3 != Canvas2D::kGlyphMode) continue;
        r.x0 = std::min(r.x0, v.x), r.y0 = std::min(r.y0, v.y);
        r.x1 = std::max(r.x1, v.x), r.y1 = std::max(r.y1, v.y);
    }
    return r;
}

}  // namespace

TEST(WindowFont, AtlasHoldsTheGlyphsAndMeasuresText) {
    const FontAtlas& f = font();
    ASSERT_TRUE(f.loaded());
    // One byte per pixel, with no padding at the ends of rows.
    EXPECT_EQ(f.pixels().size(), static_cast<std::size_t>(f.width() * f.height()));
    for (char32_t c : {U'A', U'$', U'+', U'-', U'9', U'\u2715'}) {
        const auto& g = f.glyph(c);
        EXPECT_TRUE(g.visible) << static_cast<unsigned>(c);
        EXPECT_GT(g.advance, 0);
        EXPECT_LT(g.u0, g.u1);
        EXPECT_LT(g.v0, g.v1);
    }
    // A space draws no quad but still moves the pen.
    EXPECT_FALSE(f.glyph(U' ').visible);
    EXPECT_GT(f.glyph(U' ').advance, 0);
    // A code point the atlas lacks draws as '?'.
    EXPECT_EQ(f.glyph(U'\u4e2d').u0, f.glyph(U'?').u0);
    // Widths grow with the text and scale with the size.
    EXPECT_GT(f.measure("WWW", 40), f.measure("iii", 40));
    EXPECT_NEAR(f.measure("+120$", 80), 2 * f.measure("+120$", 40), 1e-3);
    EXPECT_FLOAT_EQ(f.measure("", 40), 0);

    FontAtlas missing;
    std::string error;
    // A failed load must name the path in its message and leave the atlas reporting that it is not
    // loaded.
    EXPECT_FALSE(missing.load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_FALSE(missing.loaded());
}

namespace {

// A file of these bytes under the test's temporary folder, removed with it.
struct BytesFile {
    // The process id keeps test programs running side by side apart. Within one process the name
    // is always the same, so only one of these may exist at a time: a second would overwrite the
    // first, and whichever ended first would remove the file of both.
    explicit BytesFile(const std::vector<std::uint8_t>& bytes)
        : path(::testing::TempDir() + "shoe-runner-atlas-" + std::to_string(getpid()) + ".font") {
        // The stream closes at the end of the constructor, so the bytes are all written before
        // anyone loads the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ~BytesFile() { std::remove(path.c_str()); }
    std::string path;
};

}  // namespace

// The browser ships the atlas baked at build time: read back, it is the atlas baked from the font.
TEST(WindowFont, BakedAtlasReadsBackAsTheSameAtlas) {
    // Bakes the loaded font to bytes, loads those through a file and compares sizes, pixels,
    // metrics and glyphs with the source.
    const FontAtlas& f = font();
    const std::vector<std::uint8_t> bytes = f.baked();
    FontAtlas back;
    std::string error;
    {
        // The file is removed when this block closes, so the comparisons below run on an atlas
        // whose file no longer exists.
        const BytesFile file(bytes);
        ASSERT_TRUE(back.load(file.path, error)) << error;
    }
    EXPECT_EQ(back.width(), f.width());
    EXPECT_EQ(back.height(), f.height());
    EXPECT_EQ(back.pixels(), f.pixels());
    EXPECT_FLOAT_EQ(back.ascent(), f.ascent());
    EXPECT_FLOAT_EQ(back.descent(), f.descent());
    // Covers the space without a quad, ordinary letters, symbols beyond ASCII and, last, a code
    // point the atlas lacks, which must fall back to '?' in both.
    for (char32_t c : {U' ', U'A', U'g', U'?', U'~', U'\u2715', U'\u25b6', U'\u4e2d'}) {
        const auto& a = f.glyph(c);
        const auto& b = back.glyph(c);
        EXPECT_EQ(b.visible, a.visible) << static_cast<unsigned>(c);
        // Compared exactly, not nearly: baking stores the numbers themselves, so nothing may be
        // rounded.
        EXPECT_EQ(std::vector<float>({b.advance, b.x0, b.y0, b.x1, b.y1, b.u0, b.v0, b.u1, b.v1}),
                  std::vector<float>({a.advance, a.x0, a.y0, a.x1, a.y1, a.u0, a.v0, a.u1, a.v1}))
            << static_cast<unsigned>(c);
    }
    for (const char* text : {"AVATAR To", "+120$", "LEVEL 12 \u2715"})
        EXPECT_FLOAT_EQ(back.measure(text, 40), f.measure(text, 40)) << text;
    // Baking the copy again must give the same bytes, which also covers stored values that the
    // checks above do not read.
    EXPECT_EQ(back.baked(), bytes);
}

// A baked atlas that is cut short, padded or holds impossible numbers is refused, naming the file,
// and leaves nothing half-read behind.
TEST(WindowFont, DamagedBakedAtlasIsRefused) {
    // Each case damages a good atlas in one place, so the message can be tied to that damage
    // alone.
    const std::vector<std::uint8_t> good = font().baked();
    // Returns a copy with a 32-bit value written lowest byte first at the offset, leaving the
    // original whole for the next case. For example, 1u << 30 is written as the bytes 00 00 00 40.
    // The bound stops it from writing past the end.
    const auto word = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4 && at + i < b.size(); ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    const auto cut = [&](std::size_t n) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n));
    };
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    // The header takes 32 bytes: 8 of magic and six 4-byte words, among them the width at 8, the
    // height at 12, the glyph count at 16 and the ascent at 20. The code points follow from byte
    // 32.
    const std::size_t kHeader = 8 + 6 * 4;
    // Puts the glyph count together from its three low bytes, which is enough for any count below
    // 2^24.
    const std::size_t glyphs = good[16] | good[17] << 8 | good[18] << 16;
    // Each code point takes 4 bytes, so the glyph records begin at kHeader + glyphs * 4, each with
    // its advance first. With 100 glyphs that would be byte 432. The cut at kHeader + 10 lands in
    // the middle of the third code point.
    const std::vector<Case> cases = {
        {"the magic alone", cut(8), "cut short"},
        {"cut in the code points", cut(kHeader + 10), "cut short"},
        {"cut in the pixels", cut(good.size() - 1), "cut short"},
        {"a byte left over", longer, "left over"},
        {"no width", word(good, 8, 0), "impossible size"},
        {"a huge height", word(good, 12, 1u << 30), "impossible size"},
        {"a huge glyph count", word(good, 16, 0xffffffffu), "impossible size"},
        {"the ascent not a number", word(good, 20, 0x7fc00000u), "not one"},
        {"ASCII out of order", word(good, kHeader, 'x'), "printable ASCII"},
        {"a glyph's advance infinite", word(good, kHeader + glyphs * 4, 0x7f800000u), "not one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontAtlas atlas;
        std::string error;
        const BytesFile file(c.bytes);
        EXPECT_FALSE(atlas.load(file.path, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(file.path), std::string::npos) << error;
        EXPECT_FALSE(atlas.loaded());
    }
}

// A malformed sequence gives a single U+FFFD, and decoding picks up again at the next byte that
// can start a character.
TEST(WindowFont, Utf8DecodesAndMalformedBytesDoNotOverrun) {
    struct Case {
        std::string text;
        std::u32string codepoints;
    };
    // A lead byte without its continuation must not swallow the 'a' after it. Those literals are
    // split in two because C++ would otherwise read the 'a' as another hex digit of the escape.
    for (const Case& c : {Case{"a$", U"a$"}, Case{"\xc3\x97", U"\u00d7"},
                          Case{"\xe2\x9c\x95!", U"\u2715!"}, Case{"\xe2\x9c", U"\ufffd"},
                          Case{"\xff"
                               "a",
                               U"\ufffda"},
                          Case{"\xc3"
                               "a",
                               U"\ufffda"}}) {
        std::u32string got;
        // nextCodepoint moves i itself, so the loop has no step of its own and ends only because
        // each call consumes at least one byte.
        for (std::size_t i = 0; i < c.text.size();) got += engine::window::nextCodepoint(c.text, i);
        EXPECT_EQ(got, c.codepoints) << c.text;
    }
}

TEST(WindowCanvas, TextInABoxIsCentredAndShrunkToFit) {
    Canvas2D c;
    c.setFont(&font());
    struct Case {
        std::string text;
        float px;
        Rect2 box;
    };
    // The first text is too wide for its box at the size asked for, the second has room to spare,
    // and the third is too tall, with two lines at 200 px in a box 100 px high.
    for (const Case& k :
         {Case{"LEVEL COMPLETE!", 80, {100, 100, 300, 160}}, Case{"+5$", 40, {0, 0, 400, 100}},
          Case{"TWO\nLINES", 200, {50, 50, 250, 150}}}) {
        c.clear();
        engine::window::drawTextInBox(c, k.text, {1, 1, 1, 1}, k.px, k.box, 0.06f);
        const Rect2 ink = inkBox(c);
        SCOPED_TRACE(k.text);
        // Glyph quads carry the distance field's margin: allow it, no more.
        const float margin = k.px * FontAtlas::kPadding / FontAtlas::kBaseSize + 1;
        EXPECT_GE(ink.x0, k.box.x0 - margin);
        EXPECT_LE(ink.x1, k.box.x1 + margin);
        EXPECT_GE(ink.y0, k.box.y0 - margin);
        EXPECT_LE(ink.y1, k.box.y1 + margin);
        // Centring is checked across only, and within 5% of the box width, since the ink of the
        // first and last glyph need not fill their advances evenly. For a box 200 wide that allows
        // 10 px.
        EXPECT_NEAR((ink.x0 + ink.x1) * 0.5f, (k.box.x0 + k.box.x1) * 0.5f, k.box.width() * 0.05f);
    }
    // Without a font the layout still runs and draws no glyph.
    Canvas2D bare;
    engine::window::drawTextInBox(bare, "LEVEL", {1, 1, 1, 1}, 40, {0, 0, 100, 40}, 0);
    EXPECT_TRUE(bare.vertices().empty());
}

TEST(WindowCanvas, ANoticeWrapsToItsWidthLosingNoText) {
    Canvas2D c;
    c.setFont(&font());
    const std::string message =
        "/home/designer/game/content/sets/default/modules/module_long_name.toml:12: unknown "
        "component 'BoxColider' (expected one of BoxCollider, SphereCollider, Rigidbody)";
    struct Case {
        float width;
        std::size_t minLines;
    };
    // The narrower the box, the more lines are needed. The long path has no spaces, so at 120 px
    // it has to be broken inside a word.
    for (const Case k : {Case{2000, 1}, Case{400, 3}, Case{120, 10}}) {
        SCOPED_TRACE(k.width);
        const std::vector<std::string> lines = engine::window::wrapText(c, message, 20, k.width);
        EXPECT_GE(lines.size(), k.minLines);
        std::string joined, expected;
        for (const std::string& line : lines) {
            EXPECT_LE(c.measure(line, 20), k.width) << line;
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        for (char ch : message)
            if (ch != ' ') expected += ch;
        // A break may drop the spaces around it, so they are taken out of both sides. What remains
        // must match in full, which rules out lost, repeated or reordered characters.
        joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
        EXPECT_EQ(joined, expected);
    }
    // An empty message gives no lines at all, not one empty line.
    EXPECT_TRUE(engine::window::wrapText(c, "", 20, 100).empty());
}

TEST(WindowCanvas, ShapesBecomeQuadsWithTheirCornersAndNothingForEmptyOnes) {
    Canvas2D c;
    c.rect({10, 20, 110, 60}, {1, 0, 0, 1}, 30);
    // One quad is two triangles of three vertices each, with no corners shared.
    ASSERT_EQ(c.vertices().size(), 6u);
    const auto& v = c.vertices()[0];
    EXPECT_FLOAT_EQ(v.p0, 50);  // half width
    // The box is 100 by 40, so its halves are 50 and 20, and the requested radius of 30 is cut
    // down to 20.
    EXPECT_FLOAT_EQ(v.p1, 20);  // half height
    EXPECT_FLOAT_EQ(v.p2, 20);  // the radius, no more than the half height
    // A quad grows by the edge's blur, so that the anti-aliased rim has pixels.
    EXPECT_LT(v.x, 10);
    // The first has no width; the second has its bottom above its top, for a height of -40.
    for (const Rect2& empty : {Rect2{5, 5, 5, 50}, Rect2{5, 50, 40, 10}}) {
        c.clear();
        c.rect(empty, {1, 1, 1, 1});
        EXPECT_TRUE(c.vertices().empty());
    }
    c.clear();
    c.rect({0, 0, 10, 10}, {1, 1, 1, 0});  // fully transparent
    EXPECT_TRUE(c.vertices().empty());
}

// What a full-window opaque quad hides is not drawn (the 3D scene included), so a quad that
// leaves any pixel showing through must not count as covering the window.
TEST(WindowCanvas, OnlyAnOpaqueQuadOverEveryPixelCoversTheWindow) {
    constexpr float W = 540, H = 960;
    const Color solid{0.1f, 0.1f, 0.1f, 1};
    struct Case {
        const char* what;
        Rect2 r;
        Color top, bottom;
        float radius, softness;
        bool covers;
    };
    // Besides spanning the window, a cover must be opaque in both colours and keep its rounded or
    // soft rim outside. A radius of 20 is clear of the window once the quad reaches 30 beyond it,
    // and a softness of 24 once it reaches 13, just over half of that.
    const Case cases[] = {
        {"a backdrop exactly the window's size", {0, 0, W, H}, solid, solid, 0, 0, true},
        {"a backdrop beyond the window", {-50, -50, W + 50, H + 50}, solid, solid, 0, 0, true},
        {"one pixel short at the right", {0, 0, W - 1, H}, solid, solid, 0, 0, false},
        {"one pixel short at the top", {0, 1, W, H}, solid, solid, 0, 0, false},
        {"translucent at the bottom", {0, 0, W, H}, solid, {0, 0, 0, 0.9f}, 0, 0, false},
        {"rounded corners show the scene", {0, 0, W, H}, solid, solid, 20, 0, false},
        {"rounded corners off the window", {-30, -30, W + 30, H + 30}, solid, solid, 20, 0, true},
        {"a soft edge inside the window", {0, 0, W, H}, solid, solid, 0, 24, false},
        {"a soft edge beyond the window", {-13, -13, W + 13, H + 13}, solid, solid, 0, 24, true},
    };
    for (const Case& c : cases) {
        Canvas2D canvas;
        canvas.rect(c.r, c.top, c.bottom, c.radius, c.softness);
        EXPECT_EQ(canvas.lastCover(W, H) != Canvas2D::kNoCover, c.covers) << c.what;
    }

    // The last cover counts: what was drawn before it is hidden, what comes after shows.
    Canvas2D canvas;
    canvas.setFont(&font());
    canvas.rect({10, 10, 100, 100}, solid);
    canvas.rect({0, 0, W, H}, solid);
    // The vertex count before the second backdrop is the index where that quad begins. Two
    // rectangles of six vertices come before it, so lastCover should give 12.
    const std::size_t first = canvas.vertices().size();
    canvas.rect({0, 0, W, H}, solid);
    canvas.rect({20, 20, 200, 60}, {1, 1, 1, 1}, 8);
    canvas.text("LOADING...", 100, 500, 40, {1, 1, 1, 1});
    EXPECT_EQ(canvas.lastCover(W, H), first);
    // Neither glyphs nor turned confetti count, however large.
    Canvas2D others;
    others.setFont(&font());
    others.text("M", -W, H * 4, H * 8, solid);
    others.turnedRect(W / 2, H / 2, W * 4, H * 4, 0.1f, solid);
    // Both shapes reach far past the window in an opaque colour, so it is their kind that rules
    // them out, not their size.
    EXPECT_EQ(others.lastCover(W, H), Canvas2D::kNoCover);
}

// The caller writes one shader body, and shaderSource puts the header for the chosen dialect and
// stage in front of it.
TEST(WindowShaders, OneBodyGetsEachDialectsHeader) {
    using engine::window::GlslDialect;
    using engine::window::ShaderStage;
    const std::string desktop =
        engine::window::shaderSource(GlslDialect::Core330, ShaderStage::Fragment, "void main(){}");
    const std::string es =
        engine::window::shaderSource(GlslDialect::Es300, ShaderStage::Fragment, "void main(){}");
    // Searching backwards from position 0 can match only at the start. GLSL needs the version line
    // before everything else, so merely finding it somewhere would not be enough.
    EXPECT_EQ(desktop.rfind("#version 330 core\n", 0), 0u);
    EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
    // ES fragment shaders have no default float precision: it must be given.
    EXPECT_NE(es.find("precision highp float;"), std::string::npos);
    EXPECT_EQ(desktop.find("precision"), std::string::npos);
    EXPECT_NE(desktop.find("void main(){}"), std::string::npos);
    EXPECT_NE(es.find("void main(){}"), std::string::npos);
}
