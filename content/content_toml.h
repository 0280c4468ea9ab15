#pragma once
// Reading a content file's text as TOML, the one way every content reader does it: the text is
// screened first (content/config_reader.h says which texts the parser must never see), then
// parsed; a fault is a ContentError "FILE:LINE: what is wrong".

#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace content {

toml::table parseContentToml(std::string_view text, const std::string& file);

}  // namespace content
