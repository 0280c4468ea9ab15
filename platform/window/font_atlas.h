// A font baked once into a signed-distance atlas with stb_truetype: one 8-bit texture that stays
// sharp from small labels to the big counter, and gives text outlines for free. Nothing here
// touches GL; the renderer uploads `pixels()`.
//
// Baking takes a while (tens of milliseconds, more on a phone), so an atlas can also be baked
// ahead of time and kept in a file of its own (`baked()`, tools/bake_font.cpp): `load` reads
// either a TrueType font or such a file, and the two give the same atlas.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::window {

struct Glyph {
    float advance = 0;                     // pen advance at the base size, pixels
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen on the baseline (y down)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates
    bool visible = false;                  // has pixels (a blank has only its advance)
};

class FontAtlas {
public:
    // Bakes the printable ASCII range and a few symbols from a TrueType file, or reads an atlas
    // baked before. False with `error` set when the file is missing, not a font, or a baked atlas
    // that is cut short or malformed.
    bool load(const std::string& path, std::string& error);
    // The loaded atlas as a file's bytes, for `load` to read back.
    std::vector<std::uint8_t> baked() const;
    bool loaded() const { return !pixels_.empty(); }

    // Glyphs are baked at this height; drawing at `px` scales them by px / kBaseSize.
    static constexpr float kBaseSize = 48;
    // The distance field reads 0.5 on a glyph's edge and falls to 0 this many base-size pixels
    // outside it: the room an outline or a glow has.
    static constexpr int kPadding = 6;

    // The glyph of a code point, or of '?' when the font has none.
    const Glyph& glyph(char32_t codepoint) const;
    float kerning(char32_t a, char32_t b) const;  // base-size pixels
    float ascent() const { return ascent_; }      // base-size pixels above the baseline
    float descent() const { return descent_; }    // below it (positive)
    // Width of a line of UTF-8 text at `px`.
    float measure(std::string_view utf8, float px) const;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    bool bake(const std::string& path, std::string& error);
    bool readBaked(const std::vector<std::uint8_t>& bytes, const std::string& path,
                   std::string& error);

    std::vector<unsigned char> file_;
    std::vector<std::uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    float ascent_ = 0, descent_ = 0, scale_ = 1;
    std::vector<char32_t> codepoints_;
    std::vector<Glyph> glyphs_;
    std::vector<float> kern_;  // codepoints_ x codepoints_, base-size pixels
    Glyph blank_;
};

// Decodes the next code point of UTF-8 text at `i` (advancing it); malformed bytes read as U+FFFD.
char32_t nextCodepoint(std::string_view s, std::size_t& i);

// The font file the window uses: $SHOE_RUNNER_FONT, else the one found at build time.
std::string defaultFontPath();

}  // namespace engine::window
