// check_notes: tells whether every frame of a window run (its --notes-log) kept a text clear.
//
//   check_notes LOG --expect-clear OBJECT [--expect-frames N] [--expect-labels-apart]
//
// --expect-clear OBJECT: in every frame that shows the text of OBJECT, no other text's glyphs
// ("ink") and no 3D label meet OBJECT's box or glyphs. --expect-frames N: OBJECT was on screen
// in at least N frames (default 1), so that a run that never showed it does not pass.
// --expect-labels-apart: no two 3D labels of a frame meet.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    Box joined(const Box& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

struct Entry {
    std::string kind, object, text;
    Box box;
    bool inked = false;
    Box ink;
};

struct Frame {
    std::string number;
    std::vector<Entry> entries;
};

std::string describe(const Entry& e) {
    const Box& b = e.kind == "label3d" || !e.inked ? e.box : e.ink;
    char where[96];
    std::snprintf(where, sizeof where, " at %d %d %d %d", b.x0, b.y0, b.x1, b.y1);
    return e.kind + " " + e.object + " \"" + e.text + "\"" + where;
}

// Empty when the frame keeps `object` clear, else what meets it.
std::string clearIn(const Frame& f, const std::string& object, bool& shown) {
    const Entry* kept = nullptr;
    for (const Entry& e : f.entries)
        if (e.kind == "text" && e.object == object) kept = &e;
    shown = kept != nullptr;
    if (!kept) return {};
    const Box area = kept->inked ? kept->box.joined(kept->ink) : kept->box;
    for (const Entry& e : f.entries) {
        if (&e == kept) continue;
        // A screen text is what its glyphs cover; one with nothing visible covers nothing.
        if (e.kind == "text" && !e.inked) continue;
        const Box& b = e.kind == "label3d" ? e.box : e.ink;
        if (b.meets(area)) return describe(e) + " meets " + describe(*kept);
    }
    return {};
}

std::string labelsApartIn(const Frame& f) {
    for (std::size_t i = 0; i < f.entries.size(); ++i)
        for (std::size_t j = i + 1; j < f.entries.size(); ++j) {
            const Entry &a = f.entries[i], &b = f.entries[j];
            if (a.kind == "label3d" && b.kind == "label3d" && a.box.meets(b.box))
                return describe(a) + " meets " + describe(b);
        }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: check_notes LOG --expect-clear OBJECT [--expect-frames N] "
                     "[--expect-labels-apart]\n");
        return 2;
    }
    const std::string file = argv[1];
    std::string object;
    long wantFrames = 1;
    bool labelsApart = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--expect-labels-apart") {
            labelsApart = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "check_notes: %s needs a value\n", a.c_str());
            return 2;
        }
        if (a == "--expect-clear")
            object = argv[++i];
        else if (a == "--expect-frames")
            wantFrames = std::atol(argv[++i]);
        else {
            std::fprintf(stderr, "check_notes: unknown argument %s\n", a.c_str());
            return 2;
        }
    }

    std::ifstream in(file);
    if (!in) {
        std::printf("FAIL %s: cannot be read\n", file.c_str());
        return 1;
    }
    std::vector<Frame> frames;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("frame ", 0) == 0) {
            frames.push_back({line.substr(6), {}});
            continue;
        }
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
        if (frames.empty() || cols.size() != 4) continue;
        Box b;
        std::stringstream(cols[2]) >> b.x0 >> b.y0 >> b.x1 >> b.y1;
        std::vector<Entry>& entries = frames.back().entries;
        if (cols[0] == "text" || cols[0] == "label3d")
            entries.push_back({cols[0], cols[1], cols[3], b, false, {}});
        else if (cols[0] == "ink" && !entries.empty() && entries.back().object == cols[1]) {
            entries.back().inked = true;
            entries.back().ink = b;
        }
    }

    long shownFrames = 0;
    for (const Frame& f : frames) {
        bool shown = false;
        if (!object.empty())
            if (const std::string why = clearIn(f, object, shown); !why.empty()) {
                std::printf("FAIL %s: frame %s: %s\n", file.c_str(), f.number.c_str(), why.c_str());
                return 1;
            }
        shownFrames += shown ? 1 : 0;
        if (labelsApart)
            if (const std::string why = labelsApartIn(f); !why.empty()) {
                std::printf("FAIL %s: frame %s: %s\n", file.c_str(), f.number.c_str(), why.c_str());
                return 1;
            }
    }
    if (!object.empty() && shownFrames < wantFrames) {
        std::printf("FAIL %s: %s shown in %ld frames, expected at least %ld\n", file.c_str(),
                    object.c_str(), shownFrames, wantFrames);
        return 1;
    }
    std::printf("ok %s: %zu frames, %s clear in %ld\n", file.c_str(), frames.size(),
                object.empty() ? "-" : object.c_str(), shownFrames);
    return 0;
}
