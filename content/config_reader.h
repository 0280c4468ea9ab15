// Typed reads of the parsed config file, with its error style: a missing key gives the default; a
// present key of the wrong type or out of range throws ConfigError with
// "FILE:LINE: key 'path': expected ...". Used by the section readers of the content room only;
// the rest of the game sees the typed GameConfig.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "content/game_config.h"

namespace content {

class ConfigReader {
public:
    explicit ConfigReader(std::string file) : file_(std::move(file)) {}

    // The reads of one node; `path` ("ads.units[2].fill") names it in errors.
    float floatAt(const toml::node* node, const std::string& path, float fallback,
                  float min = -3.4e38f, float max = 3.4e38f) const;
    std::int32_t intAt(const toml::node* node, const std::string& path, std::int32_t fallback,
                       std::int32_t min = INT32_MIN, std::int32_t max = INT32_MAX) const;
    bool boolAt(const toml::node* node, const std::string& path, bool fallback) const;
    std::string stringAt(const toml::node* node, const std::string& path,
                         const std::string& fallback) const;
    // One of `choices`, else an error listing them.
    std::string choiceAt(const toml::node* node, const std::string& path,
                         std::initializer_list<std::string_view> choices,
                         const std::string& fallback) const;
    engine::Color colorAt(const toml::node* node, const std::string& path,
                          engine::Color fallback) const;
    // The node as a table; `what` says what was expected ("a table ([ads.android])").
    const toml::table& tableAt(const toml::node& node, const std::string& path,
                               std::string_view what) const;
    // Refuses the first key of `table` that is not in `known` (a misspelt key would silently
    // default), naming the known ones.
    void allowOnly(const toml::table& table, const std::string& path,
                   std::initializer_list<std::string_view> known) const;

    [[noreturn]] void fail(const toml::node* at, const std::string& path,
                           std::string_view expected) const;
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// One table of the file with its path: the reads above by key.
class ConfigTable {
public:
    ConfigTable(const ConfigReader& reader, const toml::table& table, std::string path)
        : reader_(reader), table_(table), path_(std::move(path)) {}

    const toml::node* get(std::string_view key) const { return table_.get(key); }
    std::string pathOf(std::string_view key) const { return path_ + "." + std::string(key); }

    float getFloat(std::string_view key, float fallback, float min = -3.4e38f,
                   float max = 3.4e38f) const {
        return reader_.floatAt(get(key), pathOf(key), fallback, min, max);
    }
    std::int32_t getInt(std::string_view key, std::int32_t fallback, std::int32_t min = INT32_MIN,
                        std::int32_t max = INT32_MAX) const {
        return reader_.intAt(get(key), pathOf(key), fallback, min, max);
    }
    bool getBool(std::string_view key, bool fallback) const {
        return reader_.boolAt(get(key), pathOf(key), fallback);
    }
    std::string getString(std::string_view key, const std::string& fallback) const {
        return reader_.stringAt(get(key), pathOf(key), fallback);
    }
    std::string getChoice(std::string_view key, std::initializer_list<std::string_view> choices,
                          const std::string& fallback) const {
        return reader_.choiceAt(get(key), pathOf(key), choices, fallback);
    }
    engine::Color getColor(std::string_view key, engine::Color fallback) const {
        return reader_.colorAt(get(key), pathOf(key), fallback);
    }
    void allowOnly(std::initializer_list<std::string_view> known) const {
        reader_.allowOnly(table_, path_, known);
    }

    const toml::table& table() const { return table_; }
    const std::string& path() const { return path_; }
    const ConfigReader& reader() const { return reader_; }

private:
    const ConfigReader& reader_;
    const toml::table& table_;
    std::string path_;
};

// The section readers: each fills its part of `config` from its top-level entry of the file.
void readEconomyShop(const ConfigReader& reader, const toml::node& shop, GameConfig& config);
void readEconomySounds(const ConfigReader& reader, const toml::node& sounds, GameConfig& config);
void readAdsSection(const ConfigReader& reader, const toml::node& ads, GameConfig& config);
void readPhoneEvolution(const ConfigReader& reader, const toml::node& node, GameConfig& config);
void readPhoneChase(const ConfigReader& reader, const toml::node& node, GameConfig& config);

// The first character of `text` that the parser must not be handed, as "LINE: message": any
// character beyond ASCII outside a string or a comment (never valid there, and a few of them
// drive toml++ 3.3 into undefined behaviour). Empty when the text is clean.
std::string screenConfigText(std::string_view text);

}  // namespace content
