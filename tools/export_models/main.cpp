// export_models: writes every model of the game as a glTF binary file, NAME.glb, into a folder
// (content/models/ in the source tree), from the recipes the models were first built with.
//
//   export_models FOLDER [NAME ...]   only the named models when names are given
//
// The files are the models' source: an artist edits them (docs/models.md), and running this
// again overwrites their edits with the recipes' models.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tools/export_models/export.h"

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::printf(
            "usage: export_models FOLDER [NAME ...]\n"
            "Writes the game's models, from the recipes they were first built with, as glTF\n"
            "binary files FOLDER/NAME.glb (all of them, or only those named). This overwrites\n"
            "what an artist changed in those files.\n");
        return argc < 2 ? 2 : 0;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "export_models: %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    const std::set<std::string> only(argv + 2, argv + argc);
    std::set<std::string> written;
    int failed = 0;
    for (const recipes::ModelSheet& sheet : recipes::allSheets()) {
        if (!only.empty() && !only.contains(sheet.name)) continue;
        std::string error;
        const std::filesystem::path path = folder / (sheet.name + ".glb");
        if (!recipes::exportModel(sheet, path.string(), error)) {
            std::fprintf(stderr, "export_models: %s\n", error.c_str());
            ++failed;
            continue;
        }
        written.insert(sheet.name);
    }
    for (const std::string& name : only)
        if (!written.contains(name)) {
            std::fprintf(stderr, "export_models: no model named %s\n", name.c_str());
            ++failed;
        }
    std::printf("export_models: %zu files written to %s\n", written.size(), folder.c_str());
    return failed ? 1 : 0;
}
