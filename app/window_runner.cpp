// The window front end of shoe-runner: its command-line options and the frame loop in a window.
#ifdef SHOE_RUNNER_HAS_WINDOW

#include "app/window_runner.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/content_reload.h"
#include "app/headless.h"
#include "app/scenario.h"
#include "app/window_inspector.h"
#include "content/ads_content.h"
#include "platform/window/model_file.h"
#include "platform/window/window.h"

namespace {

// Registers the window's command-line options as the program starts; parsing them fills one shared
// record, which runWindow later copies into the engine's window options. runWindow then opens the
// window on the game's world, starts the game, and steps it once per frame until something ends
// the run, turning the reason into an exit status. The scenario command for screenshots reaches
// the running window through a file-level pointer. Parsing must therefore come before runWindow,
// and the window opens before the game starts.
struct WindowFlags {
    std::string size = "540x960";
    bool mute = false;
    std::vector<std::string> screenshots;
    std::vector<std::uint64_t> atFrames;
    bool frameStats = false;
    std::string notesLog;
    bool fast = false;
    float sceneScale = 0;  // 0: the window's own choice
};
// The options below bind to these members by reference, so this object stands before the
// registration: within one file, globals are built in order of definition.
WindowFlags flags;
engine::Window* openWindow = nullptr;  // while runWindow runs

// Splits at the first x: "540x960" has it at index 3, giving w = 540 and h = 960. Malformed text
// leaves w and h untouched, but a size out of range, such as "32x960", has already been written to
// them when false is returned.
bool parseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    // At most five digits a side, so std::stoi cannot overflow and throw; 99999 still parses and
    // then fails the range check.
    if (x > 5 || text.size() - x - 1 > 5) return false;
    w = std::stoi(text.substr(0, x));
    h = std::stoi(text.substr(x + 1));
    return w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
}

const CommandLineOptions::Registration registration([](CLI::App& app) {
    // get_option throws when the name is unknown, so --headless must already be registered when
    // this runs.
    CLI::Option* headless = app.get_option("--headless");
    app.add_option("--window", flags.size, "Window size in pixels, WxH (default 540x960, portrait)")
        ->check(CLI::Validator(
            [](std::string& v) {
                // The numbers are thrown away here: an empty result accepts the text, which stays
                // a string until runWindow parses it again.
                int w = 0, h = 0;
                return parseSize(v, w, h) ? std::string()
                                          : "expected WxH, each 64 to 16384, e.g. 540x960";
            },
            "WxH"))
        ->excludes(headless);
    app.add_flag("--mute", flags.mute, "Window: no sound");
    // One value per occurrence, with repeats appended, so the first --screenshot pairs with the
    // first --at-frame, and so on.
    app.add_option("--screenshot", flags.screenshots,
                   "Window: save frame --at-frame N as this PNG (with FILE.txt listing what it "
                   "shows) and exit after the last one; repeat both for several")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->excludes(headless);
    app.add_option("--at-frame", flags.atFrames, "Window: the frame (1-based) of each --screenshot")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::PositiveNumber)
        ->excludes(headless);
    app.add_flag("--fast", flags.fast,
                 "Window: run the frames as fast as they draw instead of at real time (scripts, "
                 "the bot)");
    // The range check applies only to a given value, so 0 remains possible as the mark of an
    // absent option.
    app.add_option("--scene-scale", flags.sceneScale,
                   "Window: draw the 3D scene at this fraction of the window's resolution (0.25 "
                   "to 1; default: as much as holds the frame rate on a software renderer)")
        ->check(CLI::Range(0.25f, 1.0f))
        ->excludes(headless);
    app.add_option("--notes-log", flags.notesLog,
                   "Window: write what every frame showed (its texts, labels and ads with their "
                   "rectangles, as beside a screenshot) to this file")
        ->excludes(headless);
    app.add_flag("--frame-stats", flags.frameStats,
                 "Window: print the frame-time median, 99th percentile and maximum at exit");
});

// `screenshot FILE`: the frame that follows is saved as FILE (PNG, with FILE.txt beside it). A
// headless run has nothing to capture and goes on without it, so one script serves both.
const ScenarioCommands::Registration screenshotCommand{{
    {.name = "screenshot",
     .usage = "screenshot FILE",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // The path is copied into the action, which then does not depend on the argument list;
         // the window is looked up when the action runs, not when it is compiled.
         return [path = a[0]](ScenarioRun&) {
             if (openWindow) openWindow->requestScreenshot(path);
         };
     }},
}};

}  // namespace

bool windowUsable() { return engine::windowAvailable(); }

std::string windowOnlyOption() {
    if (!flags.screenshots.empty()) return "--screenshot";
    if (!flags.atFrames.empty()) return "--at-frame";
    return {};
}

// Returns 2 for unpaired screenshot options or a game that does not start, and 1 when the window
// fails or closes too early; otherwise the driver's exit code decides.
int runWindow(GameSetup& game) {
    if (flags.screenshots.size() != flags.atFrames.size()) {
        std::fprintf(stderr,
                     "shoe-runner: every --screenshot needs one --at-frame (%zu and %zu given)\n",
                     flags.screenshots.size(), flags.atFrames.size());
        return 2;
    }
    engine::WindowOptions wo;
    // The result can be ignored: the text is either the default or has passed the same parser as
    // the option's validator.
    parseSize(flags.size, wo.width, wo.height);
    wo.mute = flags.mute;
    wo.frameStats = flags.frameStats;
    wo.notesLog = flags.notesLog;
    wo.sceneScale = flags.sceneScale;
    // Must run before the settings below, which test whether this list is empty. Indexing atFrames
    // by i relies on the equal counts checked above.
    for (std::size_t i = 0; i < flags.screenshots.size(); ++i)
        wo.screenshots.push_back({flags.atFrames[i], flags.screenshots[i]});
    // Scripts and the bot repeat exactly on the fixed step, paced to real time so that they can be
    // watched; screenshots do not wait for the wall clock at all.
    wo.personInput = game.driver->interactive() && wo.screenshots.empty();
    wo.fixedStep = !wo.screenshots.empty() || game.driver->wantsFixedStep();
    wo.unpaced = !wo.screenshots.empty() || flags.fast;

    // The ad cards' notes name the tier of the unit on screen, from the identifier record in use.
    if (game.config) wo.adUnitTiers = content::adUnitTierNames(game.config->ads.manager);

    addAdsInspector(game, wo);

    // A person at the window sees a saved content or model file at once; F5 reloads on demand.
    std::unique_ptr<ContentReloader> reloader;
    // The key only raises this flag; the frame callback acts on it between frames. Declared before
    // the window, it outlives the window that holds a reference to it through the key handler.
    bool reloadAsked = false;
    if (hotReloadWanted(game)) {
        reloader = std::make_unique<ContentReloader>(game, engine::window::readModelFolders);
        if (!reloader->watch().watching())
            std::fprintf(stderr, "shoe-runner: content files are not watched (%s); F5 reloads\n",
                         reloader->watch().problem().c_str());
        wo.reloadKey = [&reloadAsked] { reloadAsked = true; };
    }

    std::string error;
    auto window = engine::Window::open(*game.world, wo, error);
    if (!window) {
        std::fprintf(stderr, "shoe-runner: %s\n", error.c_str());
        return 1;
    }
    openWindow = window.get();
    // Clears the pointer on early exits too. Being declared after the window, it is destroyed
    // first, so the pointer never outlasts the window.
    struct Forget {
        ~Forget() { openWindow = nullptr; }
    } forget;
    if (!game.start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const engine::WindowRunResult result = window->run([&](double delta) {
        // The exchange reads and lowers the flag together, so one key press asks for one reload.
        // This comes before stepFrame, so the frame plays with whatever was reloaded.
        if (reloader &&
            reloader->step(std::exchange(reloadAsked, false)) != ContentReloader::Outcome::None)
            window->setNotice(reloader->error());
        return stepFrame(game, delta);
    });
    openWindow = nullptr;
    window.reset();
    std::fflush(stdout);
    switch (result.end) {
        case engine::WindowRunResult::End::Error:
            std::fprintf(stderr, "shoe-runner: %s\n", result.error.c_str());
            return 1;
        case engine::WindowRunResult::End::Closed:
            // For an interactive driver, closing the window is a normal end; a script or bot cut
            // short counts as a failure.
            if (!game.driver->interactive()) {
                std::fprintf(stderr, "shoe-runner: the window was closed before the run ended\n");
                return 1;
            }
            return game.driver->exitCode();
        case engine::WindowRunResult::End::StepperDone:
            // The number saved doubles as the index of the next screenshot: with two asked for and
            // one saved, the message names the frame of entry 1.
            if (result.saved.size() < wo.screenshots.size()) {
                std::fprintf(
                    stderr,
                    "shoe-runner: the run ended at frame %llu, before the screenshot of frame "
                    "%llu\n",
                    static_cast<unsigned long long>(result.frames),
                    static_cast<unsigned long long>(wo.screenshots[result.saved.size()].frame));
                // A missing screenshot must not pass as success: a driver code of 0 becomes 1,
                // while a nonzero code is kept.
                return game.driver->exitCode() != 0 ? game.driver->exitCode() : 1;
            }
            return game.driver->exitCode();
        case engine::WindowRunResult::End::ScreenshotsDone:
            return game.driver->exitCode();
    }
    return 1;
}

#endif  // SHOE_RUNNER_HAS_WINDOW
