// check_screenshot: tells whether a screenshot of the window holds a picture and what it must.
//
//   check_screenshot FILE.png [--expect-scene NAME] [--expect-text TEXT]...
//                    [--expect-object NAME TEXT]... [--expect-labels N] [--expect-ad TEXT]...
//                    [--expect-no-ad TEXT]... [--expect-ads-clear titles-and-buttons]
//
// The picture must not be blank or one colour: many distinct colours and no colour covering
// nearly all of it. FILE.png.txt, written beside it by the window, lists the texts the frame drew
// with their rectangles; every expected text must be listed there, and its rectangle in the
// picture must hold drawn detail (glyphs on their background), so a text that was listed but
// not drawn fails too. --expect-object NAME TEXT asks the same of the label of the object NAME.
// --expect-labels N asks for at least N 3D labels drawn likewise; --expect-ad TEXT for an ad
// screen (card, banner or consent dialog) whose note holds TEXT, --expect-no-ad TEXT for none.
// --expect-ads-clear titles-and-buttons asks that a banner is on screen and that no banner's
// rectangle meets a title or a button the frame drew.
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
