// The scene data of the game: the config file with its tunables, and the scenes built from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "platform/engine.h"

namespace content {

struct RunnerConfig {
    float speed_player = 12.0f;
    float horizontal_speed = 1.25f;
    friend bool operator==(const RunnerConfig&, const RunnerConfig&) = default;
};

struct TrackConfig {
    std::int32_t start_distance = 20;
    std::int32_t increase = 22;
    friend bool operator==(const TrackConfig&, const TrackConfig&) = default;
};

struct GatesConfig {
    float slide_speed = 5.0f;
    float end_slide_speed = 4.0f;
    engine::Color subtract_colour{0.90f, 0.22f, 0.20f, 0.85f};
    engine::Color add_colour{0.20f, 0.55f, 0.95f, 0.85f};
    engine::Color third_colour{0.95f, 0.80f, 0.20f, 0.85f};
    friend bool operator==(const GatesConfig&, const GatesConfig&) = default;
};

struct CameraConfig {
    float follow_speed = 6.0f;
    friend bool operator==(const CameraConfig&, const CameraConfig&) = default;
};

struct SkyConfig {
    std::string name;
    engine::Color horizon;
    engine::Color zenith;
    friend bool operator==(const SkyConfig&, const SkyConfig&) = default;
};

std::vector<SkyConfig> defaultSkies();

struct GameConfig {
    RunnerConfig runner;
    TrackConfig track;
    GatesConfig gates;
    CameraConfig camera;
    std::vector<SkyConfig> skies = defaultSkies();

    // Where the values came from; empty for the built-in defaults.
    std::string source;
    // The whole parsed file (an empty table for the built-in defaults), so that other parts of the
    // scene data read their own sections through ConfigReader in the same way.
    std::shared_ptr<const toml::table> table = std::make_shared<const toml::table>();

    bool sameTunables(const GameConfig& o) const {
        return runner == o.runner && track == o.track && gates == o.gates && camera == o.camera &&
               skies == o.skies;
    }
};

struct ConfigLoad {
    std::optional<GameConfig> config;
    std::string error;   // one line naming file, line and key; set when config is empty
    std::string notice;  // e.g. "no config file found, using built-in defaults"
};

// --config FILE when given; else the file shipped next to the executable (install prefix or
// build tree); else the built-in defaults, with a notice. Nothing depends on the working folder.
ConfigLoad loadConfig(const std::optional<std::string>& explicitPath,
                      const std::string& executablePath);
// Parse config text as if read from `file` (the name appears in error lines).
ConfigLoad parseConfig(std::string_view text, const std::string& file);
// Where the shipped file is looked for, in order, for an executable at `executablePath`.
std::vector<std::filesystem::path> shippedConfigCandidates(const std::string& executablePath);

// A wrong type or bad value in the config file: what() is the whole error line.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Typed reads of "section.key" with the error style of the config file: a missing key (or
// section) gives the default; a present key of the wrong type or out of range throws ConfigError
// with "FILE:LINE: key 'section.key': expected ...".
class ConfigReader {
public:
    explicit ConfigReader(const GameConfig& config);
    ConfigReader(const toml::table& root, std::string file);

    // The section's table, or nullptr when absent. Throws when the key holds something else.
    const toml::table* section(std::string_view name) const;

    float getFloat(std::string_view section, std::string_view key, float fallback,
                   float min = -3.4e38f, float max = 3.4e38f) const;
    std::int32_t getInt(std::string_view section, std::string_view key, std::int32_t fallback,
                        std::int32_t min = INT32_MIN, std::int32_t max = INT32_MAX) const;
    bool getBool(std::string_view section, std::string_view key, bool fallback) const;
    std::string getString(std::string_view section, std::string_view key,
                          const std::string& fallback) const;
    engine::Color getColor(std::string_view section, std::string_view key,
                           engine::Color fallback) const;
    // Reject keys of the section that are not in `known` (a misspelt key would silently default).
    void rejectUnknownKeys(std::string_view section,
                           std::initializer_list<std::string_view> known) const;

    // The same reads on a node of a table (for arrays of tables); `keyPath` names it in errors.
    float floatAt(const toml::node* node, const std::string& keyPath, float fallback,
                  float min = -3.4e38f, float max = 3.4e38f) const;
    std::int32_t intAt(const toml::node* node, const std::string& keyPath, std::int32_t fallback,
                       std::int32_t min = INT32_MIN, std::int32_t max = INT32_MAX) const;
    std::string stringAt(const toml::node* node, const std::string& keyPath,
                         const std::string& fallback) const;
    engine::Color colorAt(const toml::node* node, const std::string& keyPath,
                          engine::Color fallback) const;

    [[noreturn]] void fail(const toml::node* at, const std::string& keyPath,
                           std::string_view expected) const;
    const toml::table& root() const { return *root_; }
    const std::string& file() const { return file_; }

private:
    const toml::node* find(std::string_view section, std::string_view key) const;
    const toml::table* root_;
    std::string file_;
};

// Register the boot scene (build index 0) and "GamePlay" (build index 1).
void registerScenes(engine::World& world, std::shared_ptr<const GameConfig> config);

}  // namespace content
