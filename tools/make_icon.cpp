// Draws the game's icon (a sneaker over the menu's night blue) at any size, from shapes measured
// as signed distances and averaged over 4 x 4 samples a pixel, so every size is sharp and the
// same on every machine. The bundle's web app icons, favicon and apple-touch icon and the
// package's desktop icons are all made by it at build time.
//
//   make-icon SIZE OUT.png [--maskable]   a PNG (maskable: full-bleed, the shoe in the safe circle)
//   make-icon SIZE OUT.ico                a favicon: one PNG image inside an ICO file
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba mix(Rgba under, Rgba over, float coverage) {
    const float a = over.a * coverage;
    return {under.r + (over.r - under.r) * a, under.g + (over.g - under.g) * a,
            under.b + (over.b - under.b) * a, under.a + (1 - under.a) * a};
}

// Signed distances, negative inside.
float roundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}
float segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float ex = px - dx * t, ey = py - dy * t;
    return std::sqrt(ex * ex + ey * ey) - r;
}

constexpr Rgba kNightTop{0.106f, 0.141f, 0.200f, 1};     // #1b2433, the page's theme colour
constexpr Rgba kNightBottom{0.200f, 0.260f, 0.420f, 1};  // the menu's backdrop
constexpr Rgba kOrange{1.000f, 0.560f, 0.120f, 1};
constexpr Rgba kOrangeDark{0.850f, 0.380f, 0.080f, 1};
constexpr Rgba kWhite{0.970f, 0.970f, 0.950f, 1};
constexpr Rgba kGold{1.000f, 0.800f, 0.180f, 1};
constexpr Rgba kShadow{0, 0, 0, 0.35f};

// The colour at (x, y) in the unit square; `maskable` fills the square and keeps the shoe inside
// the central circle of radius 0.4 that every launcher's mask leaves whole.
Rgba shade(float x, float y, bool maskable) {
    Rgba c{0, 0, 0, 0};
    const float tile = maskable ? -1.0f : roundedBox(x, y, 0.5f, 0.5f, 0.5f, 0.5f, 0.18f);
    if (tile < 0) {
        const float t = std::clamp(y, 0.0f, 1.0f);
        c = {kNightTop.r + (kNightBottom.r - kNightTop.r) * t,
             kNightTop.g + (kNightBottom.g - kNightTop.g) * t,
             kNightTop.b + (kNightBottom.b - kNightTop.b) * t, 1};
    }
    // The shoe: scaled about the centre, smaller where the mask may cut the corners.
    const float k = maskable ? 1.25f : 1.0f;
    const float sx = 0.5f + (x - 0.5f) * k, sy = 0.5f + (y - 0.5f) * k;
    const auto paint = [&](float d, Rgba colour) { c = mix(c, colour, d < 0 ? 1.0f : 0.0f); };
    paint(ellipse(sx, sy, 0.50f, 0.80f, 0.34f, 0.045f), kShadow);
    paint(ellipse(sx, sy, 0.50f, 0.24f, 0.07f, 0.07f), kGold);  // the coin it is worth
    paint(segment(sx, sy, 0.50f, 0.19f, 0.50f, 0.29f, 0.012f), kOrangeDark);
    // The upper: heel block and the toe's curve, then the collar's opening.
    const float upper = std::min(roundedBox(sx, sy, 0.37f, 0.55f, 0.17f, 0.15f, 0.06f),
                                 ellipse(sx, sy, 0.60f, 0.63f, 0.24f, 0.10f));
    paint(upper, kOrange);
    paint(ellipse(sx, sy, 0.34f, 0.41f, 0.11f, 0.035f), kOrangeDark);
    // A side stripe and the laces.
    paint(segment(sx, sy, 0.30f, 0.64f, 0.56f, 0.56f, 0.022f), kWhite);
    for (int i = 0; i < 3; ++i) {
        const float lx = 0.47f + 0.065f * static_cast<float>(i);
        paint(segment(sx, sy, lx, 0.47f + 0.03f * static_cast<float>(i), lx + 0.05f,
                      0.52f + 0.03f * static_cast<float>(i), 0.014f),
              kWhite);
    }
    // The sole, with its toe turned up.
    paint(std::min(roundedBox(sx, sy, 0.50f, 0.735f, 0.33f, 0.035f, 0.03f),
                   ellipse(sx, sy, 0.80f, 0.70f, 0.05f, 0.065f)),
          kWhite);
    paint(roundedBox(sx, sy, 0.50f, 0.765f, 0.32f, 0.008f, 0.008f), kOrangeDark);
    return c;
}

std::vector<unsigned char> draw(int size, bool maskable) {
    constexpr int kSamples = 4;
    std::vector<unsigned char> px(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < kSamples; ++j) {
                for (int i = 0; i < kSamples; ++i) {
                    const float u = (static_cast<float>(x) + (i + 0.5f) / kSamples) / size;
                    const float v = (static_cast<float>(y) + (j + 0.5f) / kSamples) / size;
                    const Rgba c = shade(u, v, maskable);
                    // Averaged premultiplied, so that transparent samples add no colour.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            const float n = kSamples * kSamples;
            const auto byte = [](float f) {
                return static_cast<unsigned char>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
            };
            unsigned char* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = byte(a > 0 ? r / a : 0);
            p[1] = byte(a > 0 ? g / a : 0);
            p[2] = byte(a > 0 ? b / a : 0);
            p[3] = byte(a / n);
        }
    }
    return px;
}

void appendPng(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

int usage() {
    std::fputs("usage: make-icon SIZE OUT.png [--maskable] | make-icon SIZE OUT.ico\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return usage();
    char* end = nullptr;
    const long size = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "make-icon: SIZE must be a whole number from 16 to 1024, not %s\n",
                     argv[1]);
        return 2;
    }
    const std::string out = argv[2];
    const bool maskable = argc == 4 && std::strcmp(argv[3], "--maskable") == 0;
    if (argc == 4 && !maskable) return usage();
    const bool ico = out.size() > 4 && out.compare(out.size() - 4, 4, ".ico") == 0;
    if (ico && maskable) return usage();

    const int n = static_cast<int>(size);
    const std::vector<unsigned char> px = draw(n, maskable);
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(appendPng, &png, n, n, 4, px.data(), n * 4)) {
        std::fprintf(stderr, "make-icon: could not encode the picture\n");
        return 1;
    }
    std::string file;
    if (ico) {
        // ICONDIR, one ICONDIRENTRY, then the PNG itself (an ICO may hold PNG images).
        put16(file, 0);
        put16(file, 1);
        put16(file, 1);
        file += static_cast<char>(n >= 256 ? 0 : n);
        file += static_cast<char>(n >= 256 ? 0 : n);
        file += '\0';  // no palette
        file += '\0';
        put16(file, 1);   // colour planes
        put16(file, 32);  // bits a pixel
        put32(file, static_cast<std::uint32_t>(png.size()));
        put32(file, 6 + 16);
    }
    file.append(png.begin(), png.end());
    // Written beside the target and renamed over it, so a failed run leaves no half a file.
    const std::string tmp = out + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f.write(file.data(), static_cast<std::streamsize>(file.size()));
        if (!f) {
            std::fprintf(stderr, "make-icon: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "make-icon: cannot rename %s to %s\n", tmp.c_str(), out.c_str());
        return 1;
    }
    return 0;
}
