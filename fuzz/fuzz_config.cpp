// Config text -> parseConfig: a file is either read into a config or refused with one error line
// naming the file; nothing else (no crash, no sanitizer report, no exception out of it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/game_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const content::ConfigLoad load = content::parseConfig(text, "fuzz.toml");
    const bool refused = !load.config;
    if (refused == load.error.empty()) std::abort();                     // exactly one of the two
    if (refused && load.error.rfind("fuzz.toml", 0) != 0) std::abort();  // names the file
    if (!refused && load.config->skies.empty()) std::abort();  // the level builder needs a sky
    return 0;
}
