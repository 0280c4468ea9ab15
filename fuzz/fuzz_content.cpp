// Content text -> ContentLibrary: the input is up to four files split at lines "----" (two
// prefabs, a module and its set); the library is either read and then built, or refused with one
// ContentError naming a file of it; nothing else (no crash, no sanitizer report, no other
// exception).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "content/content_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kPaths[] = {"prefabs/a.toml", "prefabs/b.toml",
                                         "sets/s/modules/m.toml", "sets/s/set.toml"};
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> files;
    for (const char* path : kPaths) {
        const std::size_t cut = text.find("\n----\n");
        files[path] = std::string(text.substr(0, cut));
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 6);
    }
    try {
        content::ContentLibrary::fromTexts(files, "fuzz")->checkBuilds();
    } catch (const content::ContentError& e) {
        if (std::string_view(e.what()).rfind("fuzz/", 0) != 0) std::abort();  // names the file
    }
    return 0;
}
