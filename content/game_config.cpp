#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "content/ads_content.h"
#include "content/economy_content.h"
#include "content/game_content.h"

namespace content {

namespace fs = std::filesystem;

std::vector<SkyConfig> defaultSkies() {
    return {
        {"day", {0.72f, 0.86f, 1.00f, 1}, {0.25f, 0.50f, 0.95f, 1}},
        {"sunset", {1.00f, 0.70f, 0.45f, 1}, {0.45f, 0.30f, 0.65f, 1}},
        {"night", {0.20f, 0.22f, 0.40f, 1}, {0.03f, 0.04f, 0.15f, 1}},
        {"mint", {0.80f, 1.00f, 0.90f, 1}, {0.30f, 0.75f, 0.70f, 1}},
    };
}

// ---------------------------------------------------------------------------------------------
// ConfigReader

ConfigReader::ConfigReader(const GameConfig& config)
    : root_(config.table.get()), file_(config.source) {}

ConfigReader::ConfigReader(const toml::table& root, std::string file)
    : root_(&root), file_(std::move(file)) {}

void ConfigReader::fail(const toml::node* at, const std::string& keyPath,
                        std::string_view expected) const {
    std::string where = file_.empty() ? std::string("config") : file_;
    if (at && at->source().begin.line > 0) where += ":" + std::to_string(at->source().begin.line);
    throw ConfigError(where + ": key '" + keyPath + "': expected " + std::string(expected));
}

const toml::table* ConfigReader::section(std::string_view name) const {
    const toml::node* n = root_->get(name);
    if (!n) return nullptr;
    if (!n->is_table()) fail(n, std::string(name), "a table ([" + std::string(name) + "])");
    return n->as_table();
}

const toml::node* ConfigReader::find(std::string_view sectionName, std::string_view key) const {
    const toml::table* s = section(sectionName);
    return s ? s->get(key) : nullptr;
}

namespace {

std::string keyName(std::string_view section, std::string_view key) {
    return std::string(section) + "." + std::string(key);
}

std::string numberText(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string rangeText(const char* what, double min, double max, bool limited) {
    if (!limited) return what;
    return std::string(what) + " from " + numberText(min) + " to " + numberText(max);
}

}  // namespace

float ConfigReader::floatAt(const toml::node* n, const std::string& keyPath, float fallback,
                            float min, float max) const {
    if (!n) return fallback;
    const bool limited = min > -3.4e38f || max < 3.4e38f;
    const std::string expected = rangeText("a number", min, max, limited);
    if (!n->is_number()) fail(n, keyPath, expected);
    const double v = n->is_integer() ? static_cast<double>(n->as_integer()->get())
                                     : n->as_floating_point()->get();
    // Compared as the float it becomes: a bound such as 0.1f is a little more than the 0.1 a file
    // writes for it, and that 0.1 must still pass.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        fail(n, keyPath, expected);
    const float f = static_cast<float>(v);
    if (f < min || f > max) fail(n, keyPath, expected);
    return f;
}

std::int32_t ConfigReader::intAt(const toml::node* n, const std::string& keyPath,
                                 std::int32_t fallback, std::int32_t min, std::int32_t max) const {
    if (!n) return fallback;
    const bool limited = min > INT32_MIN || max < INT32_MAX;
    const std::string expected = rangeText("a whole number", min, max, limited);
    if (!n->is_integer()) fail(n, keyPath, expected);
    const std::int64_t v = n->as_integer()->get();
    if (v < min || v > max) fail(n, keyPath, expected);
    return static_cast<std::int32_t>(v);
}

std::string ConfigReader::stringAt(const toml::node* n, const std::string& keyPath,
                                   const std::string& fallback) const {
    if (!n) return fallback;
    if (!n->is_string()) fail(n, keyPath, "a string");
    return n->as_string()->get();
}

engine::Color ConfigReader::colorAt(const toml::node* n, const std::string& keyPath,
                                    engine::Color fallback) const {
    if (!n) return fallback;
    constexpr std::string_view expected =
        "a colour [red, green, blue] or [red, green, blue, "
        "alpha] of numbers from 0 to 1";
    const toml::array* a = n->as_array();
    if (!a || (a->size() != 3 && a->size() != 4)) fail(n, keyPath, expected);
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < a->size(); ++i) {
        const toml::node& e = *a->get(i);
        if (!e.is_number()) fail(&e, keyPath, expected);
        const double v = e.is_integer() ? static_cast<double>(e.as_integer()->get())
                                        : e.as_floating_point()->get();
        if (!(v >= 0 && v <= 1)) fail(&e, keyPath, expected);
        c[i] = static_cast<float>(v);
    }
    return {c[0], c[1], c[2], c[3]};
}

float ConfigReader::getFloat(std::string_view s, std::string_view k, float fallback, float min,
                             float max) const {
    return floatAt(find(s, k), keyName(s, k), fallback, min, max);
}

std::int32_t ConfigReader::getInt(std::string_view s, std::string_view k, std::int32_t fallback,
                                  std::int32_t min, std::int32_t max) const {
    return intAt(find(s, k), keyName(s, k), fallback, min, max);
}

bool ConfigReader::getBool(std::string_view s, std::string_view k, bool fallback) const {
    const toml::node* n = find(s, k);
    if (!n) return fallback;
    if (!n->is_boolean()) fail(n, keyName(s, k), "true or false");
    return n->as_boolean()->get();
}

std::string ConfigReader::getString(std::string_view s, std::string_view k,
                                    const std::string& fallback) const {
    return stringAt(find(s, k), keyName(s, k), fallback);
}

engine::Color ConfigReader::getColor(std::string_view s, std::string_view k,
                                     engine::Color fallback) const {
    return colorAt(find(s, k), keyName(s, k), fallback);
}

void ConfigReader::rejectUnknownKeys(std::string_view sectionName,
                                     std::initializer_list<std::string_view> known) const {
    const toml::table* s = section(sectionName);
    if (!s) return;
    for (auto&& [key, node] : *s) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || key.str() == k;
        if (ok) continue;
        std::string list;
        for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        fail(&node, keyName(sectionName, key.str()), "one of the known keys (" + list + ")");
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

namespace {

constexpr float kMax = 3.4e38f;

void readTunables(const ConfigReader& r, GameConfig& c) {
    r.rejectUnknownKeys("runner", {"speed_player", "horizontal_speed"});
    c.runner.speed_player =
        r.getFloat("runner", "speed_player", c.runner.speed_player, 0.001f, 1000);
    c.runner.horizontal_speed =
        r.getFloat("runner", "horizontal_speed", c.runner.horizontal_speed, 0.001f, 1000);

    r.rejectUnknownKeys("track", {"start_distance", "increase"});
    // Bounded so that a long level cannot run the z positions out of the 32-bit range.
    c.track.start_distance =
        r.getInt("track", "start_distance", c.track.start_distance, -100000, 100000);
    c.track.increase = r.getInt("track", "increase", c.track.increase, 1, 10000);

    r.rejectUnknownKeys("gates", {"slide_speed", "end_slide_speed", "subtract_colour", "add_colour",
                                  "third_colour"});
    c.gates.slide_speed = r.getFloat("gates", "slide_speed", c.gates.slide_speed, 0, 1000);
    c.gates.end_slide_speed =
        r.getFloat("gates", "end_slide_speed", c.gates.end_slide_speed, 0, 1000);
    c.gates.subtract_colour = r.getColor("gates", "subtract_colour", c.gates.subtract_colour);
    c.gates.add_colour = r.getColor("gates", "add_colour", c.gates.add_colour);
    c.gates.third_colour = r.getColor("gates", "third_colour", c.gates.third_colour);

    r.rejectUnknownKeys("camera", {"follow_speed"});
    c.camera.follow_speed = r.getFloat("camera", "follow_speed", c.camera.follow_speed, 0, kMax);

    if (const toml::node* skies = r.root().get("skies")) {
        const toml::array* a = skies->as_array();
        constexpr std::string_view expected = "a non-empty list of [[skies]] tables";
        if (!a || a->empty()) r.fail(skies, "skies", expected);
        c.skies.clear();
        for (std::size_t i = 0; i < a->size(); ++i) {
            const toml::node& e = *a->get(i);
            const std::string at = "skies[" + std::to_string(i) + "]";
            const toml::table* t = e.as_table();
            if (!t) r.fail(&e, at, expected);
            for (auto&& [key, node] : *t)
                if (key.str() != "name" && key.str() != "horizon" && key.str() != "zenith")
                    r.fail(&node, at + "." + std::string(key.str()),
                           "one of the known keys (name, horizon, zenith)");
            SkyConfig sky;
            sky.name = r.stringAt(t->get("name"), at + ".name", "sky " + std::to_string(i));
            sky.horizon = r.colorAt(t->get("horizon"), at + ".horizon", {0.7f, 0.85f, 1, 1});
            sky.zenith = r.colorAt(t->get("zenith"), at + ".zenith", {0.3f, 0.5f, 0.9f, 1});
            c.skies.push_back(std::move(sky));
        }
    }
}

}  // namespace

ConfigLoad parseConfig(std::string_view text, const std::string& file) {
    ConfigLoad out;
    std::shared_ptr<toml::table> table;
    try {
        table = std::make_shared<toml::table>(toml::parse(text, file));
    } catch (const toml::parse_error& e) {
        out.error = file + ":" + std::to_string(e.source().begin.line) + ": " +
                    std::string(e.description());
        return out;
    }
    GameConfig config;
    config.source = file;
    try {
        readTunables(ConfigReader(*table, file), config);
        readEconomyConfig(ConfigReader(*table, file));  // [shop] and [sounds], checked here
        readAdsConfig(ConfigReader(*table, file));      // [ads], checked here
    } catch (const ConfigError& e) {
        out.error = e.what();
        return out;
    }
    config.table = std::move(table);
    out.config = std::move(config);
    return out;
}

namespace {

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

fs::path resolveExecutable(const std::string& executablePath) {
    std::error_code ec;
    fs::path exe = executablePath;
    if (exe.empty() || !fs::exists(exe, ec)) {
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) exe = self;
    }
    // An installed program is often reached through a symlink (bin/shoe-runner -> ...).
    fs::path real = fs::weakly_canonical(exe, ec);
    return ec ? fs::absolute(exe, ec) : real;
}

}  // namespace

std::vector<fs::path> shippedConfigCandidates(const std::string& executablePath) {
    const fs::path dir = resolveExecutable(executablePath).parent_path();
    return {
        (dir / ".." / "share" / "shoe-runner" / "shoe-runner.toml").lexically_normal(),
        (dir / ".." / "config" / "shoe-runner.toml").lexically_normal(),
    };
}

ConfigLoad loadConfig(const std::optional<std::string>& explicitPath,
                      const std::string& executablePath) {
    if (explicitPath) {
        std::error_code ec;
        if (fs::is_directory(*explicitPath, ec))
            return {std::nullopt, *explicitPath + ": is a folder, not a config file", ""};
        const std::optional<std::string> text = readFile(*explicitPath);
        if (!text) return {std::nullopt, *explicitPath + ": cannot read the config file", ""};
        return parseConfig(*text, *explicitPath);
    }
    for (const fs::path& candidate : shippedConfigCandidates(executablePath)) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        const std::optional<std::string> text = readFile(candidate);
        if (!text) return {std::nullopt, candidate.string() + ": cannot read the config file", ""};
        return parseConfig(*text, candidate.string());
    }
    ConfigLoad out;
    out.config = GameConfig{};
    out.notice = "no config file found, using built-in defaults";
    return out;
}

}  // namespace content
