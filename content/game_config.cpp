#include "content/game_config.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

#include "content/config_reader.h"
#include "platform/text_file.h"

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

void ConfigReader::fail(const toml::node* at, const std::string& path,
                        std::string_view expected) const {
    // The line is added only when the node is known and has one, giving for example "a.toml:12:
    // key 'track.increase': expected a whole number from 1 to 10000".
    std::string where = file_.empty() ? std::string("config") : file_;
    if (at && at->source().begin.line > 0) where += ":" + std::to_string(at->source().begin.line);
    throw ConfigError(where + ": key '" + path + "': expected " + std::string(expected));
}

namespace {

std::string numberText(double v) {
    // The stream's default of six significant digits hides float noise: 0.1f widened to double
    // prints as 0.1.
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string rangeText(const char* what, double min, double max, bool limited) {
    // One real bound is enough to print both ends, so a range open at the top shows its huge limit
    // as well.
    if (!limited) return what;
    return std::string(what) + " from " + numberText(min) + " to " + numberText(max);
}

std::string listText(std::initializer_list<std::string_view> names, std::string_view quote = "") {
    std::string list;
    for (std::string_view n : names) {
        if (!list.empty()) list += ", ";
        list.append(quote).append(n).append(quote);
    }
    return list;
}

}  // namespace

float ConfigReader::floatAt(const toml::node* n, const std::string& path, float fallback, float min,
                            float max) const {
    // Only a missing key gets here. The fallback is returned as it is, without the range check.
    if (!n) return fallback;
    const bool limited = min > -3.4e38f || max < 3.4e38f;
    const std::string expected = rangeText("a number", min, max, limited);
    if (!n->is_number()) fail(n, path, expected);
    // Whole numbers are welcome where a float is wanted, so speed = 5 reads like speed = 5.0.
    const double v = n->is_integer() ? static_cast<double>(n->as_integer()->get())
                                     : n->as_floating_point()->get();
    // Compared as the float it becomes: a bound such as 0.1f is a little more than the 0.1 a file
    // writes for it, and that 0.1 must still pass.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        fail(n, path, expected);
    // Relies on the check above: converting a double beyond the float range is undefined, and a
    // NaN, which TOML can write, would pass both comparisons below.
    const float f = static_cast<float>(v);
    if (f < min || f > max) fail(n, path, expected);
    return f;
}

std::int32_t ConfigReader::intAt(const toml::node* n, const std::string& path,
                                 std::int32_t fallback, std::int32_t min, std::int32_t max) const {
    if (!n) return fallback;
    const bool limited = min > INT32_MIN || max < INT32_MAX;
    const std::string expected = rangeText("a whole number", min, max, limited);
    // A float is refused even when it has no fraction: 5.0 is not a whole number here.
    if (!n->is_integer()) fail(n, path, expected);
    const std::int64_t v = n->as_integer()->get();
    // Compared in 64 bits, before narrowing: 4294967297 would otherwise turn into 1 and pass.
    if (v < min || v > max) fail(n, path, expected);
    return static_cast<std::int32_t>(v);
}

bool ConfigReader::boolAt(const toml::node* n, const std::string& path, bool fallback) const {
    if (!n) return fallback;
    if (!n->is_boolean()) fail(n, path, "true or false");
    return n->as_boolean()->get();
}

std::string ConfigReader::stringAt(const toml::node* n, const std::string& path,
                                   const std::string& fallback) const {
    if (!n) return fallback;
    if (!n->is_string()) fail(n, path, "a string");
    return n->as_string()->get();
}

std::string ConfigReader::choiceAt(const toml::node* n, const std::string& path,
                                   std::initializer_list<std::string_view> choices,
                                   const std::string& fallback) const {
    // The fallback is held to the choices too, so a missing key whose fallback is not among them
    // throws, without a line number.
    const std::string v = stringAt(n, path, fallback);
    for (std::string_view c : choices)
        if (v == c) return v;
    fail(n, path, "one of " + listText(choices, "\""));
}

engine::Color ConfigReader::colorAt(const toml::node* n, const std::string& path,
                                    engine::Color fallback) const {
    if (!n) return fallback;
    constexpr std::string_view expected =
        "a colour [red, green, blue] or [red, green, blue, "
        "alpha] of numbers from 0 to 1";
    const toml::array* a = n->as_array();
    if (!a || (a->size() != 3 && a->size() != 4)) fail(n, path, expected);
    // Alpha starts at 1, so [1, 0, 0] becomes an opaque red.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < a->size(); ++i) {
        const toml::node& e = *a->get(i);
        if (!e.is_number()) fail(&e, path, expected);
        const double v = e.is_integer() ? static_cast<double>(e.as_integer()->get())
                                        : e.as_floating_point()->get();
        // Written as a negated test so that NaN, for which both comparisons are false, is refused.
        if (!(v >= 0 && v <= 1)) fail(&e, path, expected);
        c[i] = static_cast<float>(v);
    }
    return {c[0], c[1], c[2], c[3]};
}

const toml::table& ConfigReader::tableAt(const toml::node& n, const std::string& path,
                                         std::string_view what) const {
    if (!n.is_table()) fail(&n, path, what);
    // The reference points into the parsed document and is valid only as long as that document
    // lives.
    return *n.as_table();
}

void ConfigReader::allowOnly(const toml::table& table, const std::string& path,
                             std::initializer_list<std::string_view> known) const {
    // toml++ keeps a table's keys sorted, so with several unknown keys the one reported need not
    // be the first in the file.
    for (auto&& [key, node] : table) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || key.str() == k;
        if (!ok)
            fail(&node, path + "." + std::string(key.str()),
                 "one of the known keys (" + listText(known) + ")");
    }
}

// ---------------------------------------------------------------------------------------------
// Screening the text before the parser sees it

namespace {

// The code point of the UTF-8 sequence at text[i]; nothing when the sequence is broken.
std::optional<std::uint32_t> codePointAt(std::string_view text, std::size_t i) {
    // Through unsigned char, because a plain char may be signed and bytes from 0x80 up would
    // compare as negative.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The number of bytes that follow the lead byte. Continuation bytes (0x80 to 0xBF) and ASCII
    // cannot lead a sequence and give -1.
    const int extra = lead >= 0xF8   ? -1
                      : lead >= 0xF0 ? 3
                      : lead >= 0xE0 ? 2
                      : lead >= 0xC0 ? 1
                                     : -1;
    // The last byte of the sequence must lie inside the text; the loop below reads ahead only when
    // this holds.
    bool whole = extra > 0 && i + static_cast<std::size_t>(extra) < text.size();
    // Keeps the payload bits of the lead byte. For C3 A9 one byte follows, the mask is 0x1F and
    // leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    std::uint32_t cp = lead & (0x7Fu >> (extra + 1));
    for (int k = 1; whole && k <= extra; ++k) {
        whole = (byte(i + k) & 0xC0) == 0x80;
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    if (!whole) return std::nullopt;
    return cp;
}

// "the character U+XXXX" at text[i], or "the byte 0xXX" when its sequence is broken.
std::string describeNonAscii(std::string_view text, std::size_t i) {
    char out[40];
    if (const auto cp = codePointAt(text, i))
        std::snprintf(out, sizeof out, "the character U+%04X", static_cast<unsigned>(*cp));
    else
        std::snprintf(out, sizeof out, "the byte 0x%02X", static_cast<unsigned char>(text[i]));
    return out;
}

// toml++ 3.3 asks of many characters whether they are whitespace, also of some inside strings
// and comments while it looks ahead, and of every character of a malformed value it skips over
// (quotes included); for these ranges its answer is undefined behaviour. They are the whole of
// the set: the blocks of its whitespace table that it has no case for (U+3000 and U+FEFF, which
// it names, are fine).
bool tomlCannotClassify(std::uint32_t cp) {
    return (cp >= 0xA1 && cp <= 0x499) || (cp >= 0x2C5E && cp <= 0x3057 && cp != 0x3000) ||
           (cp >= 0xFB26 && cp <= 0xFEFE);
}

}  // namespace

std::string screenConfigText(std::string_view text) {
    enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    In in = In::Code;
    int line = 1;
    // The last character of code before this one, blanks skipped ('\n' at a line's start). The
    // parser opens a string only where a key or a value may start: at a line's start, after '=',
    // '[', ',', '{' or a key's '.'. A quote anywhere else is no string to it (`a = -"x"` is a
    // malformed number), so what follows the quote is screened as code, as the parser reads it.
    char lastCode = '\n';
    const auto opensString = [&] {
        return std::string_view("\n=[,{.").find(lastCode) != std::string_view::npos;
    };
    const auto at = [&](std::size_t i, std::string_view what) {
        return text.substr(i, what.size()) == what;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch >= 0x80) {
            if (const auto cp = codePointAt(text, i); cp && tomlCannotClassify(*cp)) {
                return std::to_string(line) + ": " + describeNonAscii(text, i) +
                       " cannot be read by the config parser, not even in a string or a comment "
                       "(in a string, write it as an escape, \\uXXXX)";
            }
        }
        if (ch == '\n') {
            ++line;
            // A comment or a one-line string ends with its line (an unclosed string is the
            // parser's to report).
            if (in == In::Comment || in == In::Basic || in == In::Literal) in = In::Code;
            if (in == In::Code) lastCode = '\n';
            continue;
        }
        switch (in) {
            case In::Code:
                if (ch == '#') {
                    in = In::Comment;
                } else if ((ch == '"' || ch == '\'') && opensString()) {
                    const bool multi = at(i, ch == '"' ? "\"\"\"" : "'''");
                    if (ch == '"')
                        in = multi ? In::MultiBasic : In::Basic;
                    else
                        in = multi ? In::MultiLiteral : In::Literal;
                    if (multi) i += 2;
                    lastCode = static_cast<char>(ch);  // what the string leaves behind it
                } else if (ch >= 0x80) {
                    return std::to_string(line) + ": " + describeNonAscii(text, i) +
                           " is allowed only inside a string or a comment";
                } else if (ch != ' ' && ch != '\t' && ch != '\r') {
                    lastCode = static_cast<char>(ch);
                }
                break;
            case In::Comment:
                break;
            case In::Basic:
            case In::MultiBasic:
                if (ch == '\\') {
                    // The parser asks "is this whitespace?" of the character after a backslash
                    // and, after a line-ending backslash, of the first one it does not skip:
                    // every escape is ASCII, and a character beyond it is refused there too.
                    std::size_t next = i + 1;
                    int nextLine = line;
                    if (in == In::MultiBasic) {
                        std::size_t k = next;
                        while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
                        if (k < text.size() && (text[k] == '\n' || text[k] == '\r')) {
                            while (k < text.size() && std::string_view(" \t\r\n").find(text[k]) !=
                                                          std::string_view::npos)
                                nextLine += text[k++] == '\n' ? 1 : 0;
                            next = k;
                        }
                    }
                    if (next < text.size() && static_cast<unsigned char>(text[next]) >= 0x80) {
                        return std::to_string(nextLine) + ": " + describeNonAscii(text, next) +
                               " cannot follow a backslash (write it as an escape, \\uXXXX)";
                    }
                    if (next > i + 1) {
                        line = nextLine;
                        i = next - 1;  // the skipped blanks and line breaks
                    } else if (next < text.size() && text[next] != '\n') {
                        ++i;  // an escaped character, never the string's end
                    }
                } else if (in == In::Basic ? ch == '"' : at(i, "\"\"\"")) {
                    if (in == In::MultiBasic) i += 2;
                    in = In::Code;
                }
                break;
            case In::Literal:
                if (ch == '\'') in = In::Code;
                break;
            case In::MultiLiteral:
                if (at(i, "'''")) {
                    in = In::Code;
                    i += 2;
                }
                break;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// The sections

namespace {

// The same value as the default upper bound of the float reads, for keys that are limited only
// from below.
constexpr float kMax = 3.4e38f;

void readRunner(const ConfigReader& r, const toml::node& n, GameConfig& c) {
    const ConfigTable t(r, r.tableAt(n, "runner", "a table ([runner])"), "runner");
    t.allowOnly({"speed_player", "horizontal_speed"});
    // The value already in the config serves as the fallback, here and in the other sections. The
    // lower bound keeps both speeds above zero.
    c.runner.speed_player = t.getFloat("speed_player", c.runner.speed_player, 0.001f, 1000);
    c.runner.horizontal_speed =
        t.getFloat("horizontal_speed", c.runner.horizontal_speed, 0.001f, 1000);
}

void readTrack(const ConfigReader& r, const toml::node& n, GameConfig& c) {
    const ConfigTable t(r, r.tableAt(n, "track", "a table ([track])"), "track");
    t.allowOnly({"start_distance", "increase"});
    // Bounded so that a long level cannot run the z positions out of the 32-bit range.
    c.track.start_distance = t.getInt("start_distance", c.track.start_distance, -100000, 100000);
    c.track.increase = t.getInt("increase", c.track.increase, 1, 10000);
}

void readGates(const ConfigReader& r, const toml::node& n, GameConfig& c) {
    const ConfigTable t(r, r.tableAt(n, "gates", "a table ([gates])"), "gates");
    t.allowOnly(
        {"slide_speed", "end_slide_speed", "subtract_colour", "add_colour", "third_colour"});
    // Unlike the runner's speeds, both slide speeds may be 0.
    c.gates.slide_speed = t.getFloat("slide_speed", c.gates.slide_speed, 0, 1000);
    c.gates.end_slide_speed = t.getFloat("end_slide_speed", c.gates.end_slide_speed, 0, 1000);
    c.gates.subtract_colour = t.getColor("subtract_colour", c.gates.subtract_colour);
    c.gates.add_colour = t.getColor("add_colour", c.gates.add_colour);
    c.gates.third_colour = t.getColor("third_colour", c.gates.third_colour);
}

void readCamera(const ConfigReader& r, const toml::node& n, GameConfig& c) {
    const ConfigTable t(r, r.tableAt(n, "camera", "a table ([camera])"), "camera");
    t.allowOnly({"follow_speed"});
    c.camera.follow_speed = t.getFloat("follow_speed", c.camera.follow_speed, 0, kMax);
}

void readSkies(const ConfigReader& r, const toml::node& skies, GameConfig& c) {
    const toml::array* a = skies.as_array();
    constexpr std::string_view expected = "a non-empty list of [[skies]] tables";
    if (!a || a->empty()) r.fail(&skies, "skies", expected);
    // A file's skies replace the earlier list instead of adding to it: one [[skies]] table means
    // exactly one sky. Clearing after the check above keeps the list from ending up empty.
    c.skies.clear();
    for (std::size_t i = 0; i < a->size(); ++i) {
        const std::string at = "skies[" + std::to_string(i) + "]";
        const ConfigTable t(r, r.tableAt(*a->get(i), at, expected), at);
        t.allowOnly({"name", "horizon", "zenith"});
        SkyConfig sky;
        // All three keys are optional; an empty first table becomes "sky 0" with the two colours
        // given here.
        sky.name = t.getString("name", "sky " + std::to_string(i));
        sky.horizon = t.getColor("horizon", {0.7f, 0.85f, 1, 1});
        sky.zenith = t.getColor("zenith", {0.3f, 0.5f, 0.9f, 1});
        c.skies.push_back(std::move(sky));
    }
}

// Every top-level entry a config file may have, and its reader. Any other name is refused.
struct SectionReader {
    std::string_view name;
    void (*read)(const ConfigReader&, const toml::node&, GameConfig&);
};
// A new section needs a reader of this signature and a row here; the lookup and the list in the
// error message follow from the table. The row order does not set the reading order, which is that
// of the keys in the parsed table, so no reader may count on another having run.
constexpr SectionReader kSections[] = {
    {"runner", readRunner},
    {"track", readTrack},
    {"gates", readGates},
    {"camera", readCamera},
    {"skies", readSkies},
    {"shop", readEconomyShop},
    {"sounds", readEconomySounds},
    {"ads", readAdsSection},
    {"phone_evolution", readPhoneEvolution},
    {"phone_chase", readPhoneChase},
};

std::string knownSections() {
    std::string list;
    for (const SectionReader& s : kSections) {
        if (!list.empty()) list += ", ";
        list += s.name;
    }
    return list;
}

}  // namespace

namespace {

// An error as one readable line, as the scenario runner shows its own: a key or a file name may
// hold line breaks, terminal escapes or any length. Control bytes and bytes beyond ASCII show
// as \xNN; the line is cut after kMaxErrorBytes with the length of the whole.
constexpr std::size_t kMaxErrorBytes = 300;

std::string oneLine(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= kMaxErrorBytes) {
            out += "... (" + std::to_string(text.size()) + " bytes in all)";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

ConfigLoad parseText(std::string_view text, const std::string& file);

}  // namespace

ConfigLoad parseConfig(std::string_view text, const std::string& file) {
    ConfigLoad out = parseText(text, file);
    if (!out.config) out.error = oneLine(out.error);
    return out;
}

namespace {

ConfigLoad parseText(std::string_view text, const std::string& file) {
    ConfigLoad out;
    if (const std::string bad = screenConfigText(text); !bad.empty()) {
        out.error = file + ":" + bad;
        return out;
    }
    toml::table table;
    try {
        table = toml::parse(text, file);
    } catch (const toml::parse_error& e) {
        out.error = file + ":" + std::to_string(e.source().begin.line) + ": " +
                    std::string(e.description());
        return out;
    }
    GameConfig config;
    config.source = file;
    const ConfigReader reader(file);
    try {
        for (auto&& [key, node] : table) {
            const SectionReader* section = nullptr;
            for (const SectionReader& s : kSections)
                if (key.str() == s.name) section = &s;
            if (!section)
                reader.fail(&node, std::string(key.str()),
                            "one of the known sections (" + knownSections() + ")");
            section->read(reader, node, config);
        }
    } catch (const ConfigError& e) {
        out.error = e.what();
        return out;
    }
    out.config = std::move(config);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Finding and reading the file

namespace {

// Config files parsed ahead (parseConfigAhead), by path, with the text they were parsed from.
struct ParsedAhead {
    std::string text;
    ConfigLoad load;
};
struct Ahead {
    std::mutex mutex;
    std::map<std::string, ParsedAhead, std::less<>> files;
};
Ahead& ahead() {
    static Ahead kept;  // made on first use, kept for the process
    return kept;
}

ConfigLoad readAndParse(const std::string& path) {
    const engine::TextFile file = engine::readTextFile(path, kMaxConfigBytes);
    if (!file.ok) return {std::nullopt, oneLine(path + ": config file " + file.error), ""};
    {
        const std::lock_guard lock(ahead().mutex);
        const auto it = ahead().files.find(path);
        if (it != ahead().files.end() && it->second.text == file.text) return it->second.load;
    }
    return parseConfig(file.text, path);
}

// The file loadConfig reads; none where it takes the built-in defaults.
std::optional<std::string> configPath(const std::optional<std::string>& explicitPath,
                                      const std::string& executablePath) {
    if (explicitPath) return explicitPath;
    for (const fs::path& candidate : shippedConfigCandidates(executablePath)) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return std::nullopt;
}

}  // namespace

fs::path resolveExecutable(const std::string& executablePath) {
    std::error_code ec;
    fs::path exe = executablePath;
    // A program started by its bare name through PATH need not exist under that name in the
    // working directory. Linux then tells the real path through /proc/self/exe; if that fails too,
    // the given path is kept.
    if (exe.empty() || !fs::exists(exe, ec)) {
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) exe = self;
    }
    // An installed program is often reached through a symlink (bin/shoe-runner -> ...).
    fs::path real = fs::weakly_canonical(exe, ec);
    // When links cannot be resolved, the path is only made absolute. The filesystem calls here
    // report errors through ec instead of throwing.
    return ec ? fs::absolute(exe, ec) : real;
}

std::vector<fs::path> shippedConfigCandidates(const std::string& executablePath) {
    // The executable's links are resolved first, so ".." leads out of its real directory. For
    // /usr/bin/shoe-runner the candidates are /usr/share/shoe-runner/shoe-runner.toml and then
    // /usr/config/shoe-runner.toml.
    const fs::path dir = resolveExecutable(executablePath).parent_path();
    return {
        (dir / ".." / "share" / "shoe-runner" / "shoe-runner.toml").lexically_normal(),
        (dir / ".." / "config" / "shoe-runner.toml").lexically_normal(),
    };
}

ConfigLoad loadConfig(const std::optional<std::string>& explicitPath,
                      const std::string& executablePath) {
    if (const std::optional<std::string> path = configPath(explicitPath, executablePath))
        return readAndParse(*path);
    ConfigLoad out;
    out.config = GameConfig{};
    out.notice = "no config file found, using built-in defaults";
    return out;
}

void parseConfigAhead(const std::optional<std::string>& explicitPath,
                      const std::string& executablePath) {
    const std::optional<std::string> path = configPath(explicitPath, executablePath);
    if (!path) return;
    const engine::TextFile file = engine::readTextFile(*path, kMaxConfigBytes);
    if (!file.ok) return;  // the load reports it
    ConfigLoad load = parseConfig(file.text, *path);
    const std::lock_guard lock(ahead().mutex);
    ahead().files.insert_or_assign(*path, ParsedAhead{file.text, std::move(load)});
}

}  // namespace content
