// The game's own 2D layer without a display: the font atlas, text layout and the quads it makes.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window/canvas2d.h"
#include "platform/window/font_atlas.h"
#include "platform/window/screen_ui.h"
#include "platform/window/shader.h"

using engine::window::Canvas2D;
using engine::window::FontAtlas;
using engine::window::Rect2;

namespace {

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
    Rect2 r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& v : c.vertices()) {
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
    EXPECT_EQ(f.pixels().size(), static_cast<std::size_t>(f.width() * f.height()));
    for (char32_t c : {U'A', U'$', U'+', U'-', U'9', U'\u2715'}) {
        const auto& g = f.glyph(c);
        EXPECT_TRUE(g.visible) << static_cast<unsigned>(c);
        EXPECT_GT(g.advance, 0);
        EXPECT_LT(g.u0, g.u1);
        EXPECT_LT(g.v0, g.v1);
    }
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
    EXPECT_FALSE(missing.load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_FALSE(missing.loaded());
}

TEST(WindowFont, Utf8DecodesAndMalformedBytesDoNotOverrun) {
    struct Case {
        std::string text;
        std::u32string codepoints;
    };
    for (const Case& c : {Case{"a$", U"a$"}, Case{"\xc3\x97", U"\u00d7"},
                          Case{"\xe2\x9c\x95!", U"\u2715!"}, Case{"\xe2\x9c", U"\ufffd"},
                          Case{"\xff" "a", U"\ufffda"}, Case{"\xc3" "a", U"\ufffda"}}) {
        std::u32string got;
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
    for (const Case& k : {Case{"LEVEL COMPLETE!", 80, {100, 100, 300, 160}},
                          Case{"+5$", 40, {0, 0, 400, 100}},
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
        EXPECT_NEAR((ink.x0 + ink.x1) * 0.5f, (k.box.x0 + k.box.x1) * 0.5f, k.box.width() * 0.05f);
    }
    // Without a font the layout still runs and draws no glyph.
    Canvas2D bare;
    engine::window::drawTextInBox(bare, "LEVEL", {1, 1, 1, 1}, 40, {0, 0, 100, 40}, 0);
    EXPECT_TRUE(bare.vertices().empty());
}

TEST(WindowCanvas, ShapesBecomeQuadsWithTheirCornersAndNothingForEmptyOnes) {
    Canvas2D c;
    c.rect({10, 20, 110, 60}, {1, 0, 0, 1}, 30);
    ASSERT_EQ(c.vertices().size(), 6u);
    const auto& v = c.vertices()[0];
    EXPECT_FLOAT_EQ(v.p0, 50);  // half width
    EXPECT_FLOAT_EQ(v.p1, 20);  // half height
    EXPECT_FLOAT_EQ(v.p2, 20);  // the radius, no more than the half height
    // A quad grows by the edge's blur, so that the anti-aliased rim has pixels.
    EXPECT_LT(v.x, 10);
    for (const Rect2& empty : {Rect2{5, 5, 5, 50}, Rect2{5, 50, 40, 10}}) {
        c.clear();
        c.rect(empty, {1, 1, 1, 1});
        EXPECT_TRUE(c.vertices().empty());
    }
    c.clear();
    c.rect({0, 0, 10, 10}, {1, 1, 1, 0});  // fully transparent
    EXPECT_TRUE(c.vertices().empty());
}

TEST(WindowShaders, OneBodyGetsEachDialectsHeader) {
    using engine::window::GlslDialect;
    using engine::window::ShaderStage;
    const std::string desktop =
        engine::window::shaderSource(GlslDialect::Core330, ShaderStage::Fragment, "void main(){}");
    const std::string es =
        engine::window::shaderSource(GlslDialect::Es300, ShaderStage::Fragment, "void main(){}");
    EXPECT_EQ(desktop.rfind("#version 330 core\n", 0), 0u);
    EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
    // ES fragment shaders have no default float precision: it must be given.
    EXPECT_NE(es.find("precision highp float;"), std::string::npos);
    EXPECT_EQ(desktop.find("precision"), std::string::npos);
    EXPECT_NE(desktop.find("void main(){}"), std::string::npos);
    EXPECT_NE(es.find("void main(){}"), std::string::npos);
}
