// shoe-runner in the browser: the page's front door. The shell page (platform/web/shell) turns
// its address into the command line (`?script=FILE&seed=N` -> --script FILE --seed N), writes the
// named script into the module's files at the same path, and starts this; the game then runs on
// the page's animation frames. A script runs on `seed 1` unless it sets its own.
//
// When the run ends (a script's end, the bot's last level, a bad argument) the page is told the
// exit code, and shows the runner's last line (`ok FILE: N expectations`, `FAIL FILE:LINE: ...`
// or `error: ...`) as its title, where the browser tests read it.
#include <emscripten.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/headless.h"
#include "app/scenario.h"
#include "content/ads_content.h"
#include "content/content_files.h"
#include "content/game_config.h"
#include "platform/web/page.h"
#include "run/player_shoes.h"

namespace {

bool fast = false;
bool steady = false;
bool mute = false;

const CommandLineOptions::Registration registration([](CLI::App& app) {
    app.add_flag("--fast", fast,
                 "Browser: scripts and the bot run their frames as fast as they go (one picture "
                 "an animation frame) instead of at 60 a second");
    app.add_flag("--steady", steady,
                 "Browser: with --fast, a picture every 6 frames whatever the clock says (the same "
                 "script draws the same pictures)");
    app.add_flag("--mute", mute, "Browser: no sound");
});

// clang-format off
EM_JS(void, shoe_page_ended, (int code, double firstFrameMs, double frames, double logicMedian,
                              double logicP99, double logicTotal, double workMedian,
                              double workP99, double intervalMedian, double intervalP99,
                              double intervalsLong), {
    if (globalThis.shoeRunnerEnded)
        globalThis.shoeRunnerEnded(code, {firstFrameMs, frames, logicMedian, logicP99, logicTotal,
                                          workMedian, workP99, intervalMedian, intervalP99,
                                          intervalsLong});
});
// clang-format on

void ended(int code, const engine::web::PageRunStats& s = {}) {
    std::fflush(stdout);
    std::fflush(stderr);
    shoe_page_ended(code, s.firstFrameMs, static_cast<double>(s.frames), s.logicMedianMs,
                    s.logicP99Ms, s.logicTotalMs, s.workMedianMs, s.workP99Ms, s.intervalMedianMs,
                    s.intervalP99Ms, static_cast<double>(s.intervalsLong));
}

// Whether the runner was wholly in the picture, in every frame drawn from the start of a run to
// its finish (shoeRunner.frame.framing): the frames counted (framed), those it was not (outside),
// where it was drawn in the first of those (firstOutside: CSS pixels x0, y0, x1, y1, or null),
// and the least and greatest x it was drawn at (reach).
struct Framing {
    std::int64_t framed = 0, outside = 0;
    std::string firstOutside = "null";
    float least = 0, most = 0;

    void note(const engine::web::Page& page, const PlayerShoes& runner) {
        if (!runner.gamerun && !runner.is_final) return;
        const float x = runner.object().position().x;
        least = framed ? std::min(least, x) : x;
        most = framed ? std::max(most, x) : x;
        ++framed;
        const auto b = page.drawnBounds(runner.object());
        if (b && b->x0 >= 0 && b->y0 >= 0 && b->x1 <= b->width && b->y1 <= b->height) return;
        if (++outside == 1)
            firstOutside = b ? "[" + std::to_string(b->x0) + "," + std::to_string(b->y0) + "," +
                                   std::to_string(b->x1) + "," + std::to_string(b->y1) + "]"
                             : "\"not in front of the camera\"";
    }
    std::string json() const {
        return "\"framing\":{\"framed\":" + std::to_string(framed) +
               ",\"outside\":" + std::to_string(outside) + ",\"firstOutside\":" + firstOutside +
               ",\"reach\":[" + std::to_string(least) + "," + std::to_string(most) + "]}";
    }
};

// What the browser tests steer a person's finger by, read-only (shoeRunner.frame.runner, null
// while no run is under way): the runner's x and the lane the bot would take now, in world units,
// and how far the runner moves for one pixel of a drag on the 1080-wide screen; with it, the
// framing of the runner so far.
std::string runnerNote(engine::World& world, const engine::web::Page& page) {
    static TrackItems items;  // its own cache, kept while the scene's tree is unchanged
    static Framing framing;
    const PlayerShoes* runner = PlayerShoes::Instance.get();
    if (runner) framing.note(page, *runner);
    if (!runner || !runner->gamerun) return "\"runner\":null," + framing.json();
    const LanePlan plan = planLane(world, items);
    const float perPixel =
        engine::dragUnitsPerPixel(world.screenSize().x, runner->horizontal_speed);
    return "\"runner\":{\"x\":" + std::to_string(runner->object().position().x) +
           ",\"aim\":" + std::to_string(plan.targetX) +
           ",\"unitsPerPixel\":" + std::to_string(perPixel) + "}," + framing.json();
}

// The page keeps the game for as long as it is open.
struct Running {
    std::vector<std::string> arguments;  // main's, read in the start's first step
    AppOptions options;
    std::unique_ptr<content::ContentParseAhead> parsing;  // until the game is made
    std::unique_ptr<GameSetup> game;
    std::unique_ptr<engine::web::Page> page;
};
Running* running = nullptr;

int fail(const std::string& line, int code) {
    std::fprintf(stderr, "%s\n", line.c_str());
    ended(code);
    return code;
}

// The start runs in steps, each a task of the page's own with the browser free between them, so
// that none holds the page long (a phone's processor is several times slower than this
// machine's): the command line read, the config file parsed, the content files parsed a few at a
// time, the game made, the page opened on its canvas, the renderer's programs asked for, the model
// files read a few at a time while the browser builds the programs, the renderer started, the
// models' meshes made, then the first scene started and the frames begun. Each step's time goes to
// the page's shoeRunner.startSteps ([name, start, milliseconds]; tools/web_startup.py --verbose
// lists them).
//
// A step that works through files goes on to the next file while it has taken less than this
// (a quarter of the 50 ms that make a long task, for a processor four times slower).
constexpr double kStepMs = 6;

using Progress = engine::web::Page::Progress;

Progress failed(const std::string& line, int code) {
    fail(line, code);
    return Progress::Failed;
}

// `unit` again and again while it has more and the step has taken less than kStepMs.
template <class Unit>
Progress forAWhile(Unit unit) {
    const double start = emscripten_get_now();
    Progress p = Progress::More;
    while (p == Progress::More && emscripten_get_now() - start < kStepMs) p = unit();
    return p;
}

Progress readCommandLine() {
    std::vector<const char*> argv;
    for (const std::string& a : running->arguments) argv.push_back(a.c_str());
    const CommandLineResult cli = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (cli.exitNow) {
        ended(cli.exitCode);
        return Progress::Failed;
    }
    AppOptions& options = running->options;
    options = cli.options;
    options.headless = false;
    options.executablePath = "/app/shoe-runner";  // the shipped config is at /config/
    if (!options.scriptPath.empty() && !options.seed) options.seed = 1;
    return Progress::Done;
}

Progress parseConfig() {
    const AppOptions& o = running->options;
    content::parseConfigAhead(
        o.configPath.empty() ? std::nullopt : std::optional<std::string>(o.configPath),
        o.executablePath);
    return Progress::Done;
}

Progress parseContent() {
    if (!running->parsing) {
        const AppOptions& o = running->options;
        running->parsing = std::make_unique<content::ContentParseAhead>(content::findContentFolder(
            o.contentDir.empty() ? std::nullopt : std::optional<std::string>(o.contentDir),
            o.executablePath));
        return Progress::More;
    }
    return forAWhile([] { return running->parsing->step(1) ? Progress::More : Progress::Done; });
}

Progress makeGame() {
    running->parsing.reset();
    SetupResult setup = createGame(running->options);
    if (!setup.game) return failed(setup.error, setup.exitCode);
    setup = attachDriver(std::move(setup.game));
    if (!setup.game) return failed(setup.error, setup.exitCode);
    running->game = std::move(setup.game);
    return Progress::Done;
}

Progress openPage() {
    GameSetup& game = *running->game;
    engine::web::PageOptions po;
    po.mute = mute;
    po.personInput = game.driver->interactive();
    po.fixedStep = game.driver->wantsFixedStep();
    po.fast = fast;
    po.steadyFrames = steady ? 6 : 0;
    if (game.config) po.adUnitTiers = content::adUnitTierNames(game.config->ads.manager);
    std::string error;
    running->page = engine::web::Page::open(*game.world, po, error);
    if (!running->page) return failed("error: " + error, 1);
    running->page->noteAlso(
        [&game, page = running->page.get()] { return runnerNote(*game.world, *page); });
    return Progress::Done;
}

Progress askForPrograms() {
    std::string error;
    const Progress p = running->page->startRenderer(error);
    return p == Progress::Failed ? failed("error: " + error, 1) : Progress::Done;
}

Progress startDrawing() {
    std::string error;
    const Progress p = forAWhile([&error] { return running->page->startRenderer(error); });
    return p == Progress::Failed ? failed("error: " + error, 1) : p;
}

Progress readModels() {
    return forAWhile([] { return running->page->readModelFile(); });
}

Progress makeMeshes() {
    running->page->makeModelMeshes();
    return Progress::Done;
}

Progress startGame() {
    GameSetup& game = *running->game;
    std::string error;
    if (!game.start(error)) return failed(error, 2);
    if (!running->page->run([&game](double delta) { return stepFrame(game, delta); },
                            [&game](const engine::web::PageRunStats& stats) {
                                ended(game.driver->exitCode(), stats);
                            },
                            error))
        return failed("error: " + error, 1);
    return Progress::Done;
}

struct StartStep {
    const char* name;
    Progress (*run)();
};
constexpr StartStep kStartSteps[] = {
    {"command line", readCommandLine},
    {"config", parseConfig},
    {"content files", parseContent},
    {"game", makeGame},
    {"page", openPage},
    {"programs", askForPrograms},
    {"model files", readModels},
    {"renderer", startDrawing},
    {"model meshes", makeMeshes},
    {"first scene", startGame},
};

// clang-format off
// The next step in a task of its own, at once: a message the page sends itself (chained timeouts
// would be held back by 4 ms each after the first few).
EM_JS(void, shoe_page_next_step, (), {
    if (!globalThis.__shoeRunnerSteps) {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => _shoe_runner_start_step();
        globalThis.__shoeRunnerSteps = channel.port2;
    }
    __shoeRunnerSteps.postMessage(0);
});
EM_JS(void, shoe_page_note_step, (const char* name, double start, double ms), {
    const shoeRunner = globalThis.shoeRunner = globalThis.shoeRunner || {};
    (shoeRunner.startSteps = shoeRunner.startSteps || []).push([UTF8ToString(name), start, ms]);
});
// clang-format on

std::size_t nextStep = 0;

}  // namespace

// Runs the start's next step (the page calls it, one task each).
extern "C" EMSCRIPTEN_KEEPALIVE void shoe_runner_start_step() {
    if (nextStep >= std::size(kStartSteps)) return;
    const StartStep& step = kStartSteps[nextStep];
    const double start = emscripten_get_now();
    const Progress p = step.run();
    shoe_page_note_step(step.name, start, emscripten_get_now() - start);
    if (p == Progress::Failed) return;
    if (p == Progress::Done) ++nextStep;
    if (nextStep < std::size(kStartSteps)) shoe_page_next_step();
}

engine::web::Page* webPage() { return running ? running->page.get() : nullptr; }

int main(int argc, char** argv) {
    running = new Running{};
    running->arguments.assign(argv, argv + argc);
    shoe_page_next_step();
    return 0;
}
