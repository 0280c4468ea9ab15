/*
 * Turns a font file into a distance-field glyph atlas with metrics and kerning, and answers the
 * lookups that text layout needs. Loading looks at the first bytes: an already baked atlas is
 * parsed and checked by `readBaked`, while anything else is treated as TrueType and rasterised by
 * `bake`. Both routes fill the same members, and `baked` writes those members out in the layout
 * `readBaked` expects, so the two must change together. Glyph metrics are held at `kBaseSize` and
 * scaled only when a line is measured. Lookups lean on one shared rule: printable ASCII comes
 * first in the code point list, without gaps.
 */
#include "platform/window/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine::window {

namespace {

// Printable ASCII, then the few symbols the screens use.
std::vector<char32_t> bakedCodepoints() {
    // The 95 ASCII characters must stay first and in order, because `indexOf` finds them by
    // position and `readBaked` refuses a list without them. The symbols after them are searched
    // for, so new ones can be appended; with these seven the list holds 102.
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c : {U'\u00d7', U'\u2022', U'\u2713', U'\u2715', U'\u2605', U'\u2190', U'\u25b6'})
        cps.push_back(c);
    return cps;
}

}  // namespace

// Decodes one UTF-8 sequence starting at `i` and moves `i` past it. The caller must ensure `i <
// s.size()`, since the first byte is read unchecked. Every path advances `i` by at least one, so a
// loop over malformed text still ends. For example, bytes C3 97 give 3 from the lead, then (3 <<
// 6) | 0x17 = 0xD7, the multiplication sign.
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
        // A stray continuation byte or an impossible lead costs one byte and yields one
        // replacement character.
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::size_t at = i + static_cast<std::size_t>(k);
        if (at >= s.size() || (byte(at) & 0xC0) != 0x80) {
            // Stops on the byte that broke the sequence rather than after it, so a plain letter
            // following a truncated sequence is still decoded on the next call.
            i = at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(at) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::string defaultFontPath() {
    // An environment variable that is set but empty counts as unset.
    if (const char* env = std::getenv("SHOE_RUNNER_FONT"); env && *env) return env;
#ifdef SHOE_RUNNER_FONT
    return SHOE_RUNNER_FONT;
#else
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif
}

namespace {

// A baked atlas: the magic, then little-endian 32-bit words: width, height, glyph count,
// ascent, descent, scale (floats); the code points; per glyph its ten floats and a byte for
// `visible`; the kerning table (count x count floats); the pixels, row by row.
constexpr char kBakedMagic[8] = {'S', 'R', 'F', 'O', 'N', 'T', '1', '\n'};
// Bounds the square kerning table: 4096 glyphs make 4096 x 4096 floats, or 64 MiB.
constexpr std::size_t kMaxBakedGlyphs = 4096;
constexpr std::uint32_t kMaxBakedSide = 8192;

// Builds the byte stream with shifts, so the file is little-endian whatever the host: 0x01020304
// is stored as 04 03 02 01. Floats travel as their bit pattern and come back exactly.
class Writer {
public:
    void word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void real(float v) {
        std::uint32_t w = 0;
        static_assert(sizeof w == sizeof v);
        std::memcpy(&w, &v, sizeof w);
        word(w);
    }
    std::vector<std::uint8_t> out;
};

// A cursor over bytes it does not own, so the vector must outlive it. Reads report failure instead
// of running past the end.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool take(std::size_t n) {
        // `at_` never exceeds the size, so this subtraction cannot wrap, whereas `at_ + n` could
        // for a huge `n`.
        if (bytes_.size() - at_ < n) return false;
        at_ += n;
        return true;
    }
    bool word(std::uint32_t& v) {
        if (!take(4)) return false;
        v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(bytes_[at_ - 4 + i]) << (8 * i);
        return true;
    }
    bool real(float& v) {
        std::uint32_t w = 0;
        if (!word(w)) return false;
        std::memcpy(&v, &w, sizeof v);
        // An infinity or NaN fails just like missing bytes, which keeps such values out of the
        // metrics.
        return std::isfinite(v);
    }
    const std::uint8_t* here() const { return bytes_.data() + at_; }
    std::size_t left() const { return bytes_.size() - at_; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// The format is chosen by content, not by file extension. A file shorter than the magic goes to
// `bake`, which reports it as no font.
bool FontAtlas::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the font " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (bytes.size() >= sizeof kBakedMagic &&
        std::memcmp(bytes.data(), kBakedMagic, sizeof kBakedMagic) == 0)
        return readBaked(bytes, path, error);
    file_ = std::move(bytes);
    return bake(path, error);
}

std::vector<std::uint8_t> FontAtlas::baked() const {
    Writer w;
    w.out.assign(std::begin(kBakedMagic), std::end(kBakedMagic));
    w.word(static_cast<std::uint32_t>(width_));
    w.word(static_cast<std::uint32_t>(height_));
    w.word(static_cast<std::uint32_t>(codepoints_.size()));
    w.real(ascent_);
    w.real(descent_);
    w.real(scale_);
    for (const char32_t c : codepoints_) w.word(static_cast<std::uint32_t>(c));
    for (const Glyph& g : glyphs_) {
        // Nine floats and the flag byte make 37 bytes a glyph; `readBaked` takes them in this same
        // order.
        for (const float v : {g.advance, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1}) w.real(v);
        w.out.push_back(g.visible ? 1 : 0);
    }
    for (const float k : kern_) w.real(k);
    w.out.insert(w.out.end(), pixels_.begin(), pixels_.end());
    return w.out;
}

// Parses into locals and assigns the members only once everything has passed, so a failed load
// leaves the previous atlas usable.
bool FontAtlas::readBaked(const std::vector<std::uint8_t>& bytes, const std::string& path,
                          std::string& error) {
    Reader r(bytes);
    r.take(sizeof kBakedMagic);
    std::uint32_t width = 0, height = 0, count = 0;
    float ascent = 0, descent = 0, scale = 0;
    const auto bad = [&](const char* what) {
        error = "a baked font atlas " + std::string(what) + ": " + path;
        return false;
    };
    if (!r.word(width) || !r.word(height) || !r.word(count)) return bad("cut short");
    if (!r.real(ascent) || !r.real(descent) || !r.real(scale))
        return bad("cut short or with a number that is not one");
    if (width == 0 || height == 0 || width > kMaxBakedSide || height > kMaxBakedSide ||
        count == 0 || count > kMaxBakedGlyphs)
        return bad("of an impossible size");
    std::vector<char32_t> codepoints(count);
    for (char32_t& c : codepoints) {
        std::uint32_t v = 0;
        if (!r.word(v)) return bad("cut short");
        c = static_cast<char32_t>(v);
    }
    // Glyph lookups take printable ASCII by position.
    for (char32_t c = 32; c < 127; ++c)
        if (count <= c - 32 || codepoints[c - 32] != c)
            return bad("without printable ASCII in order");
    std::vector<Glyph> glyphs(count);
    for (Glyph& g : glyphs) {
        for (float* v : {&g.advance, &g.x0, &g.y0, &g.x1, &g.y1, &g.u0, &g.v0, &g.u1, &g.v1})
            if (!r.real(*v)) return bad("cut short or with a number that is not one");
        if (!r.take(1)) return bad("cut short");
        // `take` has already stepped over the flag, so it lies one byte behind the cursor.
        g.visible = r.here()[-1] != 0;
    }
    std::vector<float> kern(static_cast<std::size_t>(count) * count);
    for (float& k : kern)
        if (!r.real(k)) return bad("cut short or with a number that is not one");
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // The pixels come last, so what remains must be exactly one byte for each; a surplus is
    // refused as well as a shortage.
    if (r.left() != pixels) return bad(r.left() < pixels ? "cut short" : "with bytes left over");
    pixels_.assign(r.here(), r.here() + pixels);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    ascent_ = ascent;
    descent_ = descent;
    scale_ = scale;
    codepoints_ = std::move(codepoints);
    glyphs_ = std::move(glyphs);
    kern_ = std::move(kern);
    file_.clear();
    return true;
}

// Rasterises the TrueType bytes in `file_`. `info` keeps pointers into that buffer, so it must
// stay untouched until the kerning has been read at the end.
bool FontAtlas::bake(const std::string& path, std::string& error) {
    stbtt_fontinfo info;
    // An empty buffer is turned away before stb_truetype reads its header.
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
    // The font gives its descent as a negative number below the baseline; it is stored here as a
    // positive distance.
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
        // A character the font lacks keeps the advance just set but gets no bitmap, so the font's
        // missing-glyph box is not drawn. A space normally has no outline and ends up without a
        // bitmap too.
        if (stbtt_FindGlyphIndex(&info, cp) == 0 && cp != ' ') continue;
        Bitmap& b = bitmaps[i];
        b.data = stbtt_GetCodepointSDF(&info, scale_, cp, kPadding, kOnEdge, kDistScale, &b.w, &b.h,
                                       &b.xoff, &b.yoff);
    }
    // Shelf packing into a 512-wide atlas, tallest first.
    std::vector<std::size_t> order(codepoints_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // With falling heights, the first glyph on a shelf sets its height and the later ones waste
    // little room.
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
        // Keeps a one-pixel gap so that filtering does not mix neighbours. With x = 480 and a
        // glyph 40 wide, 521 exceeds 512, so it starts a new shelf at x = 1.
        if (x + b.w + 1 > width_) x = 1, y += shelf + 1, shelf = 0;
        at[i] = {x, y};
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    // Rounds up to a power of two: y = 200 with a shelf of 60 needs 261 rows and gets 512.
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
        // The offsets run from the pen position on the baseline with y downward, so `y0` is
        // negative for a glyph that rises above it. They include the padding, so the quad covers
        // the whole distance field.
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
    // Row `a` is the left character and column `b` the right one, in code point order; `kerning`
    // indexes it the same way.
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
// Maps a character to its slot, shared by the glyph and kerning tables. 'A' is 65 - 32 = 33
// without a search; an unknown symbol falls back to the slot of '?', 31.
std::size_t indexOf(const std::vector<char32_t>& cps, char32_t c) {
    if (c >= 32 && c < 127) return c - 32;
    const auto it = std::find(cps.begin(), cps.end(), c);
    return it == cps.end() ? static_cast<std::size_t>('?' - 32)
                           : static_cast<std::size_t>(it - cps.begin());
}
}  // namespace

// The reference points into the atlas, so it should not be held across another load.
const Glyph& FontAtlas::glyph(char32_t codepoint) const {
    if (glyphs_.empty()) return blank_;
    return glyphs_[indexOf(codepoints_, codepoint)];
}

float FontAtlas::kerning(char32_t a, char32_t b) const {
    if (kern_.empty()) return 0;
    return kern_[indexOf(codepoints_, a) * codepoints_.size() + indexOf(codepoints_, b)];
}

// Sums advances and pair kerning at the base size, then scales once. Kerning starts with the
// second character, as `prev` is zero before the first.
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
