// check_screenshot: tells whether a screenshot of the window holds a picture and what it must.
//
//   check_screenshot FILE.png [--expect-scene NAME] [--expect-text TEXT]...
//                    [--expect-object NAME TEXT]... [--expect-labels N] [--expect-ad TEXT]...
//                    [--expect-no-ad TEXT]... [--expect-ads-clear titles-and-buttons]
//                    [--expect-layout-of OTHER.png]
//
// The picture must not be blank or one colour: many distinct colours and no colour covering
// nearly all of it. FILE.png.txt, written beside it by the window, lists the texts the frame drew
// with their rectangles; every expected text must be listed there, and its rectangle in the
// picture must hold drawn detail (glyphs on their background), so a text that was listed but
// not drawn fails too. --expect-object NAME TEXT asks the same of the label of the object NAME.
// --expect-labels N asks for at least N 3D labels drawn likewise; --expect-ad TEXT for an ad
// screen (card, banner or consent dialog) whose note holds TEXT, --expect-no-ad TEXT for none.
// --expect-ads-clear titles-and-buttons asks that a banner is on screen and that no banner's
// rectangle meets a title or a button the frame drew. --expect-layout-of OTHER.png asks that
// the screen is laid out as in OTHER (the same frame at another window size) in proportion to
// the two sizes: every text both list, its box and where its glyphs were drawn ("ink"), is
// OTHER's scaled, and every text of this one lies on the screen.
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    unsigned pixel(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(x)) *
                              3;
        return (unsigned{rgb[i]} << 16) | (unsigned{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

struct Listed {
    std::string kind, object, text;
    int x0, y0, x1, y1;
};

int luminance(unsigned c) {
    return static_cast<int>(((c >> 16) & 255) * 3 + ((c >> 8) & 255) * 6 + (c & 255)) / 10;
}

// Share of the rectangle's pixels that stand out from its most common brightness: glyphs.
double detail(const Picture& p, const Listed& l) {
    const int x0 = std::clamp(l.x0, 0, p.w), x1 = std::clamp(l.x1, 0, p.w);
    const int y0 = std::clamp(l.y0, 0, p.h), y1 = std::clamp(l.y1, 0, p.h);
    if (x1 - x0 < 2 || y1 - y0 < 2) return 0;
    std::map<int, int> histogram;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++histogram[luminance(p.pixel(x, y)) / 8];
    int commonBin = 0, commonCount = -1;
    for (auto [bin, count] : histogram)
        if (count > commonCount) commonBin = bin, commonCount = count;
    long standOut = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            if (std::abs(luminance(p.pixel(x, y)) / 8 - commonBin) >= 6)
                ++standOut;  // >= ~48 levels
    return all ? static_cast<double>(standOut) / static_cast<double>(all) : 0;
}

int fail(const std::string& file, const std::string& why) {
    std::printf("FAIL %s: %s\n", file.c_str(), why.c_str());
    return 1;
}

// The screen's texts as a notes file lists them: "text" and "ink" lines by object and text.
struct Layout {
    int w = 0, h = 0;
    std::map<std::string, std::vector<int>> boxes;  // "text|ink OBJECT TEXT" -> x0 y0 x1 y1
};

bool readLayout(const std::string& notesFile, Layout& out) {
    std::ifstream in(notesFile);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("size ", 0) == 0) {
            std::stringstream(line.substr(5)) >> out.w >> out.h;
            continue;
        }
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
        if (cols.size() != 4 || (cols[0] != "text" && cols[0] != "ink")) continue;
        std::vector<int> r(4);
        std::stringstream(cols[2]) >> r[0] >> r[1] >> r[2] >> r[3];
        // A text repeated under one name (two panels' "title") keeps its first place.
        out.boxes.emplace(cols[0] + " " + cols[1] + " " + cols[3], r);
    }
    return out.w > 0 && out.h > 0;
}

// Empty when `mine` is `theirs` scaled from their screen to this one, else why not.
std::string compareLayouts(const Layout& mine, const Layout& theirs) {
    const double kx = static_cast<double>(mine.w) / theirs.w;
    const double ky = static_cast<double>(mine.h) / theirs.h;
    int compared = 0, inked = 0;
    for (const auto& [key, r] : mine.boxes) {
        if (r[0] < 0 || r[1] < 0 || r[2] > mine.w || r[3] > mine.h)
            return key + " runs off the screen";
        const auto other = theirs.boxes.find(key);
        if (other == theirs.boxes.end()) continue;
        const std::vector<int>& o = other->second;
        const double want[4] = {o[0] * kx, o[1] * ky, o[2] * kx, o[3] * ky};
        // Whole pixels on both sides, and glyph edges that land on different pixels.
        const double slack = 2 + 0.02 * std::max(want[2] - want[0], want[3] - want[1]);
        for (int i = 0; i < 4; ++i)
            if (std::abs(r[i] - want[i]) > slack) {
                char why[256];
                std::snprintf(why, sizeof why,
                              "%s is at %d %d %d %d, expected %.0f %.0f %.0f %.0f (scaled by "
                              "%.2f x %.2f)",
                              key.c_str(), r[0], r[1], r[2], r[3], want[0], want[1], want[2],
                              want[3], kx, ky);
                return why;
            }
        ++compared;
        if (key.rfind("ink ", 0) == 0) ++inked;
    }
    if (compared < 4 || inked < 2)
        return "only " + std::to_string(compared) + " boxes (" + std::to_string(inked) +
               " of glyphs) in both frames to compare";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: check_screenshot FILE.png [--expect-scene NAME] [--expect-text "
                     "TEXT]... [--expect-labels N]\n");
        return 2;
    }
    const std::string file = argv[1];
    std::vector<std::pair<std::string, std::string>> texts;  // object (empty: any), text
    std::string scene;
    std::vector<std::string> ads, noAds;
    int labels = 0;
    bool adsClear = false;
    std::string layoutOf;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "check_screenshot: %s needs a value\n", a.c_str());
            return 2;
        }
        if (a == "--expect-text")
            texts.push_back({"", argv[++i]});
        else if (a == "--expect-object" && i + 2 < argc) {
            texts.push_back({argv[i + 1], argv[i + 2]});
            i += 2;
        } else if (a == "--expect-scene")
            scene = argv[++i];
        else if (a == "--expect-ad")
            ads.push_back(argv[++i]);
        else if (a == "--expect-no-ad")
            noAds.push_back(argv[++i]);
        else if (a == "--expect-ads-clear" && std::string(argv[i + 1]) == "titles-and-buttons")
            adsClear = ++i > 0;
        else if (a == "--expect-layout-of")
            layoutOf = argv[++i];
        else if (a == "--expect-labels")
            labels = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "check_screenshot: unknown argument %s\n", a.c_str());
            return 2;
        }
    }

    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &channels, 3);
    if (!data) return fail(file, "not a readable PNG");
    p.rgb.assign(data, data + static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h) * 3);
    stbi_image_free(data);

    std::map<unsigned, long> colours;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) ++colours[p.pixel(x, y)];
    long most = 0;
    for (auto [c, n] : colours) most = std::max(most, n);
    const double total = static_cast<double>(p.w) * p.h;
    if (colours.size() < 64)
        return fail(file, "only " + std::to_string(colours.size()) + " colours: blank or flat");
    if (static_cast<double>(most) / total > 0.85)
        return fail(file, "one colour covers " +
                              std::to_string(static_cast<int>(100.0 * most / total)) + "% of it");

    std::ifstream notes(file + ".txt");
    if (!notes) return fail(file, "no notes file " + file + ".txt");
    std::vector<Listed> listed;
    std::vector<std::string> adNotes;
    struct Box {
        std::string what;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::vector<Box> adBoxes, kept;
    std::string line, shownScene;
    while (std::getline(notes, line)) {
        if (line.rfind("scene ", 0) == 0) shownScene = line.substr(6);
        if (line.rfind("ad\t", 0) == 0) {
            adNotes.push_back(line.substr(3));
            // "... rect X0 Y0 X1 Y1" ends every ad's line; full-screen ads cover all on purpose.
            const auto at = line.rfind(" rect ");
            Box b{line.substr(3)};
            if (at != std::string::npos && line.find("\tfullscreen") == std::string::npos &&
                line.find("\tconsent") == std::string::npos) {
                std::stringstream r(line.substr(at + 6));
                r >> b.x0 >> b.y0 >> b.x1 >> b.y1;
                adBoxes.push_back(b);
            }
        }
        if (line.rfind("keep\t", 0) == 0) {
            std::stringstream k(line.substr(5));
            Box b;
            std::getline(k, b.what, '\t');
            k >> b.x0 >> b.y0 >> b.x1 >> b.y1;
            kept.push_back(b);
        }
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
        if (cols.size() != 4 || (cols[0] != "text" && cols[0] != "label3d")) continue;
        Listed l{cols[0], cols[1], cols[3], 0, 0, 0, 0};
        std::stringstream r(cols[2]);
        r >> l.x0 >> l.y0 >> l.x1 >> l.y1;
        listed.push_back(l);
    }
    if (!scene.empty() && shownScene != scene)
        return fail(file, "scene is \"" + shownScene + "\", expected \"" + scene + "\"");

    for (const auto& [object, want] : texts) {
        bool found = false, drawn = false;
        for (const Listed& l : listed) {
            if (l.kind != "text" || l.text.find(want) == std::string::npos) continue;
            if (!object.empty() && l.object != object) continue;
            found = true;
            if (detail(p, l) >= 0.02) drawn = true;
        }
        const std::string where = object.empty() ? "" : " in " + object;
        if (!found) return fail(file, "no text \"" + want + "\"" + where + " on screen");
        if (!drawn)
            return fail(file, "text \"" + want + "\"" + where +
                                  " is listed but not visible in the picture");
    }
    for (const std::string& want : ads) {
        bool found = false;
        for (const std::string& n : adNotes) found = found || n.find(want) != std::string::npos;
        if (!found) return fail(file, "no ad screen \"" + want + "\" shown");
    }
    for (const std::string& unwanted : noAds)
        for (const std::string& n : adNotes)
            if (n.find(unwanted) != std::string::npos)
                return fail(file, "ad \"" + n + "\" is on screen");
    if (adsClear) {
        if (adBoxes.empty()) return fail(file, "no banner on screen to check");
        if (kept.empty()) return fail(file, "no title or button on screen to check");
        for (const Box& a : adBoxes)
            for (const Box& k : kept)
                if (a.x0 < k.x1 && k.x0 < a.x1 && a.y0 < k.y1 && k.y0 < a.y1)
                    return fail(file, "the ad \"" + a.what + "\" covers " + k.what);
    }
    if (!layoutOf.empty()) {
        Layout mine, theirs;
        if (!readLayout(file + ".txt", mine)) return fail(file, "no screen size in its notes");
        if (!readLayout(layoutOf + ".txt", theirs))
            return fail(file, "no notes with a screen size in " + layoutOf + ".txt");
        if (const std::string why = compareLayouts(mine, theirs); !why.empty())
            return fail(file, "not laid out as " + layoutOf + ": " + why);
    }
    int drawnLabels = 0;
    for (const Listed& l : listed)
        if (l.kind == "label3d" && detail(p, l) >= 0.02) ++drawnLabels;
    if (drawnLabels < labels)
        return fail(file, std::to_string(drawnLabels) + " visible 3D labels, expected at least " +
                              std::to_string(labels));

    std::printf("ok %s: %dx%d, %zu colours, %zu texts, %d 3D labels\n", file.c_str(), p.w, p.h,
                colours.size(), texts.size(), drawnLabels);
    return 0;
}
