/*
 * Turns the program's arguments into an AppOptions, or into a request to exit at once with a code.
 * Options are declared first, the built-in ones and then those other files registered through
 * CommandLineOptions::add(), and CLI11 parses them in one go. Values that need stricter rules,
 * such as --levels and --seed, are taken as text and checked after the parse. Help and version
 * leave the exit code as it was, while bad input sets it to 2 with one line on stderr.
 */
#include "app/command_line.h"

#include "app/output_files.h"
#include "content/version.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

// The bot plays at most this many levels in one run.
constexpr std::uint64_t kMaxLevels = 1000000;

// Plain decimal digits (no sign, no blanks, no exponent) of a value up to `max`.
std::optional<std::uint64_t> wholeNumber(const std::string& text, std::uint64_t max) {
    // std::from_chars takes no sign for an unsigned type, so "-1" fails, and a number too big for
    // 64 bits comes back as an error. Comparing `end` with the end of the text rejects "12x",
    // where parsing stops early.
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > max)
        return std::nullopt;
    return v;
}

// Registrations run during static initialisation, in no fixed order between files. A static inside
// the function is built on first use, so the list exists whichever comes first.
std::vector<CommandLineOptions::Adder>& adders() {
    static std::vector<CommandLineOptions::Adder> list;
    return list;
}
}  // namespace

void CommandLineOptions::add(Adder adder) { adders().push_back(std::move(adder)); }
const std::vector<CommandLineOptions::Adder>& CommandLineOptions::all() { return adders(); }

CommandLineResult parseCommandLine(int argc, const char* const* argv) {
    CommandLineResult result;
    AppOptions& o = result.options;
    // Must come before the parse, because option callbacks declare their files during it; entries
    // from an earlier call would otherwise remain.
    outputs::clearDeclared();

    CLI::App app{
        "shoe-runner: a hyper-casual 3D runner. Tap start, drag through the doors that "
        "raise your value, reach the finish and fill the shoe closet.",
        "shoe-runner"};
    app.add_flag("--headless", o.headless, "Run without a window");
    std::string dataDir;
    auto* dataDirOpt = app.add_option("--data-dir", dataDir,
                                      "Folder of the save store (default: "
                                      "$XDG_DATA_HOME/shoe-runner or ~/.local/share/shoe-runner)")
                           ->type_name("DIR");
    app.add_flag("--fresh", o.fresh,
                 "Start from an empty save store: in memory, or in --data-dir if that store is "
                 "empty (saved progress is never deleted)");
    std::string seed;
    auto* seedOpt =
        app.add_option("--seed", seed, "Seed of every random draw (same seed, same run)")
            ->type_name("N");
    app.add_flag("--log", o.log, "Write the game's debug lines to standard output");
    app.add_option("--config", o.configPath, "Config file (default: the shipped shoe-runner.toml)")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    auto* autoplay =
        app.add_flag("--autoplay", o.autoplay, "Let a bot play: one line per finished level");
    std::string levels;
    auto* levelsOpt =
        app.add_option("--levels", levels, "Levels the bot plays before it stops (default 15)")
            ->type_name("N")
            ->needs(autoplay);
    app.add_option("--script", o.scriptPath,
                   "Run a scenario file (exit 0 ok, 1 failed, 2 malformed)")
        ->check(CLI::ExistingFile)
        ->type_name("FILE")
        ->excludes(autoplay);
    app.add_option("--scene", o.scene, "Start in the named scene instead of the boot scene")
        ->type_name("NAME");
    app.add_option("--content-dir", o.contentDir,
                   "Folder of the content files (default: the shipped one)")
        ->type_name("DIR");
    app.add_option("--content", o.contentSet,
                   "Content set whose track modules the levels are made of (default: default, "
                   "or classic, the first five, for a --script)")
        ->type_name("SET");
    app.add_option("--module", o.module,
                   "Make every level of the start and this one module of the set (to look at "
                   "a module)")
        ->type_name("NAME");
    std::string checkDir;
    // The folder may be left out, so the option can be present while `checkDir` is empty.
    auto* checkOpt = app.add_option("--check-content", checkDir,
                                    "Check the content files of DIR (default: the shipped ones) "
                                    "without playing: exit 0 when good, 2 naming the first fault")
                         ->expected(0, 1)
                         ->type_name("[DIR]");
    app.add_flag("--has-window", o.hasWindowQuery,
                 "Exit 0 when a window front end is built in and a display is usable, else 1");
    app.set_version_flag("--version", std::string("shoe-runner ") + content::kGameVersion,
                         "Print the version and exit");
    // After the built-in options, since an adder may look one up, as --report does with
    // --autoplay, and before the parse, which must know them.
    for (const auto& add : CommandLineOptions::all()) add(app);

    try {
        // CLI11 derives its help and version signals from ParseError, so their handlers have to
        // stand before the general one, or --help would exit with 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        result.exitNow = true;
        return result;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        result.exitNow = true;
        return result;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "shoe-runner: %s (see --help)\n", e.what());
        result.exitNow = true;
        result.exitCode = 2;
        return result;
    }
    // Asks whether the option was given, not whether the text is filled: --data-dir "" is refused,
    // while leaving it out keeps the default.
    if (*dataDirOpt) {
        if (dataDir.empty()) {
            std::fprintf(stderr,
                         "shoe-runner: --data-dir: the folder name is empty (see --help)\n");
            result.exitNow = true;
            result.exitCode = 2;
            return result;
        }
        o.dataDir = dataDir;
    }
    const auto refuse = [&](const std::string& line) {
        std::fprintf(stderr, "shoe-runner: %s (see --help)\n", line.c_str());
        result.exitNow = true;
        result.exitCode = 2;
        return result;
    };
    // A DIR given here wins over --content-dir; without one, the --content-dir value stays in
    // force.
    if (*checkOpt) {
        o.checkContent = true;
        if (!checkDir.empty()) o.contentDir = checkDir;
    }
    if (*levelsOpt) {
        // The upper limit is applied inside wholeNumber() and zero is refused here, so the value
        // fits an int when it is cast.
        const auto n = wholeNumber(levels, kMaxLevels);
        if (!n || *n < 1)
            return refuse("--levels: expected a whole number from 1 to " +
                          std::to_string(kMaxLevels));
        o.levels = static_cast<int>(*n);
    }
    if (*seedOpt) {
        // The limit is the type's own maximum, so only the overflow error of std::from_chars can
        // reject a number as too large.
        const auto n = wholeNumber(seed, UINT64_MAX);
        if (!n)
            return refuse("--seed: expected a whole number from 0 to " +
                          std::to_string(UINT64_MAX));
        o.seed = *n;
    }
    return result;
}
