// Bakes the screen font's distance-field atlas ahead of time, into the file FontAtlas::load reads
// back as it is: the browser build ships this instead of the TrueType font, so that the page
// neither downloads the whole font nor spends its start baking it.
//
//   bake-font FONT.ttf OUT
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/window/font_atlas.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bake-font FONT.ttf OUT\n");
        return 2;
    }
    engine::window::FontAtlas atlas;
    std::string error;
    if (!atlas.load(argv[1], error)) {
        std::fprintf(stderr, "bake-font: %s\n", error.c_str());
        return 1;
    }
    const auto bytes = atlas.baked();
    const std::string out = argv[2], partial = out + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "bake-font: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "bake-font: cannot rename %s to %s\n", partial.c_str(), out.c_str());
        return 1;
    }
    std::printf("bake-font: %s: %dx%d atlas, %zu bytes\n", out.c_str(), atlas.width(),
                atlas.height(), bytes.size());
    return 0;
}
