#include "platform/window/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace engine::window {

namespace {

// Printable ASCII, then the few symbols the screens use.
std::vector<char32_t> bakedCodepoints() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c : {U'\u00d7', U'\u2022', U'\u2713', U'\u2715', U'\u2605', U'\u2190', U'\u25b6'})
        cps.push_back(c);
    return cps;
}

}  // namespace

char32_t nextCodepoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::size_t at = i + static_cast<std::size_t>(k);
        if (at >= s.size() || (byte(at) & 0xC0) != 0x80) {
            i = at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(at) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::string defaultFontPath() {
    if (const char* env = std::getenv("SHOE_RUNNER_FONT"); env && *env) return env;
#ifdef SHOE_RUNNER_FONT
    return SHOE_RUNNER_FONT;
#else
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif
}

bool FontAtlas::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the font " + path;
        return false;
    }
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    const int offset = file_.empty() ? -1 : stbtt_GetFontOffsetForIndex(file_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, file_.data(), offset)) {
        error = "not a TrueType font: " + path;
        file_.clear();
        return false;
    }
    scale_ = stbtt_ScaleForPixelHeight(&info, kBaseSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    ascent_ = static_cast<float>(asc) * scale_;
    descent_ = static_cast<float>(-desc) * scale_;

    codepoints_ = bakedCodepoints();
    struct Bitmap {
        unsigned char* data = nullptr;
        int w = 0, h = 0, xoff = 0, yoff = 0;
    };
    std::vector<Bitmap> bitmaps(codepoints_.size());
    glyphs_.assign(codepoints_.size(), Glyph{});
    // Distance 0.5 (128) on the outline, falling by 0.5 over kPadding pixels outward.
    constexpr unsigned char kOnEdge = 128;
    constexpr float kDistScale = 128.0f / kPadding;
    for (std::size_t i = 0; i < codepoints_.size(); ++i) {
        const int cp = static_cast<int>(codepoints_[i]);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, cp, &adv, &lsb);
        glyphs_[i].advance = static_cast<float>(adv) * scale_;
        if (stbtt_FindGlyphIndex(&info, cp) == 0 && cp != ' ') continue;
        Bitmap& b = bitmaps[i];
        b.data = stbtt_GetCodepointSDF(&info, scale_, cp, kPadding, kOnEdge, kDistScale, &b.w, &b.h,
                                       &b.xoff, &b.yoff);
    }
    // Shelf packing into a 512-wide atlas, tallest first.
    std::vector<std::size_t> order(codepoints_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return bitmaps[a].h > bitmaps[b].h; });
    width_ = 512;
    int x = 1, y = 1, shelf = 0;
    struct Place {
        int x = 0, y = 0;
    };
    std::vector<Place> at(codepoints_.size());
    for (std::size_t i : order) {
        const Bitmap& b = bitmaps[i];
        if (!b.data) continue;
        if (x + b.w + 1 > width_) x = 1, y += shelf + 1, shelf = 0;
        at[i] = {x, y};
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    height_ = 1;
    while (height_ < y + shelf + 1) height_ *= 2;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    for (std::size_t i = 0; i < codepoints_.size(); ++i) {
        Bitmap& b = bitmaps[i];
        if (!b.data) continue;
        for (int row = 0; row < b.h; ++row)
            std::copy_n(
                b.data + static_cast<std::ptrdiff_t>(row) * b.w, b.w,
                pixels_.begin() + static_cast<std::ptrdiff_t>(at[i].y + row) * width_ + at[i].x);
        Glyph& g = glyphs_[i];
        g.visible = true;
        g.x0 = static_cast<float>(b.xoff);
        g.y0 = static_cast<float>(b.yoff);
        g.x1 = g.x0 + static_cast<float>(b.w);
        g.y1 = g.y0 + static_cast<float>(b.h);
        const auto fw = static_cast<float>(width_), fh = static_cast<float>(height_);
        g.u0 = static_cast<float>(at[i].x) / fw;
        g.v0 = static_cast<float>(at[i].y) / fh;
        g.u1 = static_cast<float>(at[i].x + b.w) / fw;
        g.v1 = static_cast<float>(at[i].y + b.h) / fh;
        stbtt_FreeSDF(b.data, nullptr);
        b.data = nullptr;
    }
    const std::size_t n = codepoints_.size();
    kern_.assign(n * n, 0);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
            kern_[a * n + b] =
                static_cast<float>(stbtt_GetCodepointKernAdvance(
                    &info, static_cast<int>(codepoints_[a]), static_cast<int>(codepoints_[b]))) *
                scale_;
    file_.clear();
    return true;
}

namespace {
std::size_t indexOf(const std::vector<char32_t>& cps, char32_t c) {
    if (c >= 32 && c < 127) return c - 32;
    const auto it = std::find(cps.begin(), cps.end(), c);
    return it == cps.end() ? static_cast<std::size_t>('?' - 32)
                           : static_cast<std::size_t>(it - cps.begin());
}
}  // namespace

const Glyph& FontAtlas::glyph(char32_t codepoint) const {
    if (glyphs_.empty()) return blank_;
    return glyphs_[indexOf(codepoints_, codepoint)];
}

float FontAtlas::kerning(char32_t a, char32_t b) const {
    if (kern_.empty()) return 0;
    return kern_[indexOf(codepoints_, a) * codepoints_.size() + indexOf(codepoints_, b)];
}

float FontAtlas::measure(std::string_view utf8, float px) const {
    float w = 0;
    char32_t prev = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCodepoint(utf8, i);
        if (prev) w += kerning(prev, c);
        w += glyph(c).advance;
        prev = c;
    }
    return w * px / kBaseSize;
}

}  // namespace engine::window
