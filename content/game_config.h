// The config file: read and checked once at start into one typed section per part of the scene
// data. Each scene takes the sections it needs from the GameConfig it is built with; nothing reads
// the file, or its parsed text, again.
//
//   [runner] [track] [gates] [camera] [[skies]]   the run's tunables (this file)
//   [shop] [sounds]                               the economy (economy_content.cpp)
//   [ads] and its sub-tables                      the ads layer (ads_content.h lists them)
//   [phone_evolution] [phone_chase]               the variants' levels (phone_config.cpp)
//
// A key or a top-level section that the game does not know is an error, as is a value of the
// wrong type or out of range: the file is refused with one line naming FILE:LINE and the key.
// A new section is one struct here, one field of GameConfig and one row of the section table in
// game_config.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/ad_network.h"
#include "platform/math.h"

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

struct SoundLevel {
    float volume = 0.8f;
    float pitch = 1.0f;
    friend bool operator==(const SoundLevel&, const SoundLevel&) = default;
};

// [shop] and [sounds].
struct EconomyConfig {
    // Prices of skins 1 to 5.
    std::vector<std::int32_t> skin_prices = {150, 300, 500, 800, 1200};
    // The colour of the runner's body in skins 0 to 5: the shop's pictures and every figure the
    // player runs with.
    std::vector<engine::Color> skin_colours = {
        {1.00f, 0.52f, 0.16f, 1},  // orange, the plain runner
        {0.20f, 0.50f, 0.95f, 1},  // blue
        {0.90f, 0.20f, 0.25f, 1},  // red
        {0.20f, 0.75f, 0.35f, 1},  // green
        {0.65f, 0.30f, 0.85f, 1},  // purple
        {1.00f, 0.80f, 0.15f, 1},  // gold
    };
    float sound_volume = 0.8f;
    // Per-sound levels, in the order of soundNames(); empty: every sound at sound_volume, pitch 1.
    std::vector<SoundLevel> sounds;
};

// [ads]: the ads manager's settings and how the simulated network answers.
struct AdsConfig {
    AdsManagerSettings manager;
    engine::AdNetwork::Delivery delivery = engine::AdNetwork::Delivery::Inline;
    int latencyFrames = 1;
    std::map<std::string, engine::UnitBehaviour> units;
};

// The number ranges [lo, hi) of the time-unit gates of the phone-evolution variants.
struct TimeGateRanges {
    struct Range {
        std::int32_t lo, hi;
        friend bool operator==(const Range&, const Range&) = default;
    };
    Range days{20, 1400};
    Range weeks{3, 200};
    Range months{2, 48};
    Range years{1, 5};
    friend bool operator==(const TimeGateRanges&, const TimeGateRanges&) = default;
};

// [phone_evolution]: the path runner's level.
struct PhoneEvolutionConfig {
    std::int32_t rows = 14;  // rows of gates and obstacles along the path
    float row_spacing = 30;  // world units between rows
    TimeGateRanges gates;
    friend bool operator==(const PhoneEvolutionConfig&, const PhoneEvolutionConfig&) = default;
};

// [phone_chase]: the shooting runner's level.
struct PhoneChaseConfig {
    float speed_player = 12;
    float horizontal_speed = 1.25f;
    float speed_bullet = 60;
    float car_speed = 11;  // the car drives ahead, a little slower than the runner
    float car_lead = 50;   // how far ahead of the runner the car starts
    std::int32_t rows = 18;
    float row_spacing = 24;
    TimeGateRanges gates;
    TimeGateRanges::Range add{20, 200};  // "opera" doors
    TimeGateRanges::Range subtract{20, 400};
    TimeGateRanges::Range multi{2, 4};
    TimeGateRanges::Range div{2, 4};
    // Where the chase's rows start, and how far past the last row the car's escape line lies: fixed
    // for every config (the scene files name them phone_chase.first_row and
    // phone_chase.escape_beyond_rows; the config reader bounds the car's trip by them).
    static constexpr float kFirstRow = 40;
    static constexpr float kEscapeBeyondRows = 80;
    friend bool operator==(const PhoneChaseConfig&, const PhoneChaseConfig&) = default;
};

struct GameConfig {
    RunnerConfig runner;
    TrackConfig track;
    GatesConfig gates;
    CameraConfig camera;
    std::vector<SkyConfig> skies = defaultSkies();
    EconomyConfig economy;
    AdsConfig ads;
    PhoneEvolutionConfig phone_evolution;
    PhoneChaseConfig phone_chase;

    // Where the values came from; empty for the built-in defaults.
    std::string source;

    bool sameTunables(const GameConfig& o) const {
        return runner == o.runner && track == o.track && gates == o.gates && camera == o.camera &&
               skies == o.skies && phone_evolution == o.phone_evolution &&
               phone_chase == o.phone_chase;
    }
};

// Larger files are refused unread: a config is a few kilobytes.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

struct ConfigLoad {
    std::optional<GameConfig> config;
    std::string error;   // one line naming file, line and key; set when config is empty
    std::string notice;  // e.g. "no config file found, using built-in defaults"
};

// --config FILE when given; else the file shipped next to the executable (install prefix or
// build tree); else the built-in defaults, with a notice. Nothing depends on the working folder.
// Only a regular file of at most kMaxConfigBytes is read.
ConfigLoad loadConfig(const std::optional<std::string>& explicitPath,
                      const std::string& executablePath);
// Reads and parses the file loadConfig would read, ahead of it, for a start that must not hold
// its thread long (the browser's page): the result is kept for the rest of the process, and
// loadConfig takes it while the file's text is what was parsed. A file that cannot be read or
// parsed is left for loadConfig to report, as it always does.
void parseConfigAhead(const std::optional<std::string>& explicitPath,
                      const std::string& executablePath);
// Parse config text as if read from `file` (the name appears in error lines).
ConfigLoad parseConfig(std::string_view text, const std::string& file);
// The program's own file, symlinks resolved (an installed program is often reached through
// one), so that the files shipped beside it are found: `executablePath` as given, else
// /proc/self/exe.
std::filesystem::path resolveExecutable(const std::string& executablePath);
// Where the shipped file is looked for, in order, for an executable at `executablePath`.
std::vector<std::filesystem::path> shippedConfigCandidates(const std::string& executablePath);

// A wrong type or bad value in the config file: what() is the whole error line.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace content
