// Reading a whole text file from outside (a config, a script) without trusting what it is: only a
// regular file is read (a device such as /dev/zero, a pipe or a folder would never end, or is no
// text), and only up to a size limit, checked while reading (a file in /proc says it is empty).
#pragma once

#include <cstddef>
#include <string>

namespace engine {

struct TextFile {
    bool ok = false;
    std::string text;   // the whole file when ok
    std::string error;  // else why not, for "PATH: <error>": "is a folder", "is larger than 1 MB"
};

TextFile readTextFile(const std::string& path, std::size_t maxBytes);

}  // namespace engine
