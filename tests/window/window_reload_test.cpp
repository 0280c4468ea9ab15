// Hot reload in the window, under a virtual display: a person's game on a copy of the content in a
// scratch folder; the module it plays is broken (the notice shows the file's message over the
// game), mended (the notice goes and the new module is laid out), and F5 builds the scene again.
// The pictures of the notice and of the mended module are kept in the build folder
// (window_reload/) to look at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "app/buttons.h"
#include "app/content_reload.h"
#include "app/game_setup.h"
#include "app/headless.h"
#include "platform/ad_network.h"
#include "platform/window/model_file.h"
#include "platform/window/window.h"
#include "shoe_runner_process.h"

namespace {

namespace fs = std::filesystem;

// Relative to a content folder. The file's stem must match the module name given in the options,
// `module_probe`, and the expected notice is built from the same path.
const fs::path kModule = fs::path("sets") / "default" / "modules" / "module_probe.toml";

// A stretch of road with a wall across its left half, after (with `barrels`) a row of barrels.
std::string probeModule(bool barrels) {
    // Line numbers matter here: without barrels the text is exactly ten lines, and the first test
    // counts on that to predict where an error is reported.
    std::string t = "format = 1\nkind = \"module\"\ndifficulty = \"easy\"\n";
    // Each barrel gets its own `[[objects]]` table, because in TOML a `[[objects.children]]`
    // belongs to the latest `[[objects]]` above it. The row is five barrels, four units apart from
    // -8 to 8.
    if (barrels)
        for (const char* x : {"-8", "-4", "0", "4", "8"})
            t += std::string("\n[[objects]]\nprefab = \"piece\"\n[[objects.children]]\nprefab = ") +
                 "\"barrel\"\nname = \"probe_barrel\"\nparams = { x = " + x + " }\n";
    return t +
           "\n[[objects]]\nprefab = \"piece\"\n[[objects.children]]\nprefab = \"wall\"\nname = "
           "\"probe_wall\"\nparams = { x0 = -11, x1 = 0 }\n";
}

// Replaces a file in one step: the text goes to a `.part` file in the same folder, which is then
// renamed over the target. A reloader looking at the folder meanwhile finds the old text or the
// new, not half of one. The folder must exist already, as neither step creates it.
void save(const fs::path& file, const std::string& text) {
    const fs::path aside = file.string() + ".part";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the rename.
    std::ofstream(aside) << text;
    fs::rename(aside, file);
}

// A file that can't be opened gives an empty string, so a search for expected text in it fails.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts a key press and its release on SDL's event queue and returns. The window finds them when it
// next reads its events, so the reload key's callback runs later than this call.
void pressF5() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = SDLK_F5;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
}

}  // namespace

TEST(WindowReload, ABrokenModuleShowsItsMessageAndTheMendedOneIsPlayed) {
    ASSERT_TRUE(engine::windowAvailable()) << "no display: run under xvfb-run";
    const fs::path content = shoe_runner_process::scratch("window-reload", "content");
    const fs::path source = fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content";
    // Folders the source lacks are skipped. `fs::copy` makes each subfolder but not its parent, so
    // the scratch folder has to exist by now.
    for (const char* sub : {"prefabs", "scenes", "sets", "tables"})
        if (fs::exists(source / sub))
            fs::copy(source / sub, content / sub, fs::copy_options::recursive);
    // Comes after the copy, which brings the modules folder, and before the game is created with
    // this module as its choice.
    save(content / kModule, probeModule(false));
    const fs::path pictures = SHOE_RUNNER_TEST_OUT;
    fs::create_directories(pictures);

    AppOptions o;
    o.fresh = true;
    o.seed = 3;
    o.scene = "GamePlay";
    o.contentDir = content.string();
    o.module = "module_probe";
    o.configPath = std::string(SHOE_RUNNER_TEST_DIR) + "/../config/shoe-runner.toml";
    o.executablePath = SHOE_RUNNER_EXE;  // the models beside it
    SetupResult setup = createGame(o);
    ASSERT_TRUE(setup.game) << setup.error;
    setup = attachDriver(std::move(setup.game));
    ASSERT_TRUE(setup.game) << setup.error;
    // Taken from the second result, since the first pointer was moved into `attachDriver`. `setup`
    // is declared before the reloader and the window, so it is destroyed after them.
    GameSetup& game = *setup.game;
    ASSERT_TRUE(hotReloadWanted(game));
    ContentReloader reloader(game);

    // Carries the key press from the window's callback to the frame loop. The callback holds it by
    // reference, so it is declared ahead of the window and outlives it.
    bool asked = false;
    engine::WindowOptions wo;
    wo.mute = true;
    wo.unpaced = true;
    wo.fixedStep = true;
    wo.personInput = true;
    wo.reloadKey = [&asked] { asked = true; };
    std::string error;
    auto window = engine::Window::open(*game.world, wo, error);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(game.start(error)) << error;

    const fs::path noticeShot = pictures / "notice.png", mendedShot = pictures / "mended.png";
    const std::string broken =
        probeModule(false) + "[[objects.components]]\ntype = \"BoxColider\"\n";
    int frame = 0, reloads = 0;
    engine::Handle<engine::SceneObject> controller;
    const auto result = window->run([&](double delta) {
        // As the window runner does between frames.
        if (reloader.step(std::exchange(asked, false)) != ContentReloader::Outcome::None) {
            window->setNotice(reloader.error());
            ++reloads;
        }
        // Frames count from 1. The reloader has already stepped when a case runs, so a file saved
        // at frame 20 can be noticed at 21 at the earliest; the picture asked for at 22 leaves it
        // two steps.
        switch (++frame) {
            case 20:
                save(content / kModule, broken);
                break;
            case 22:
                window->requestScreenshot(noticeShot.string());
                break;
            case 30:
                save(content / kModule, probeModule(true));
                break;
            case 40:
                window->requestScreenshot(mendedShot.string());
                // Must be taken before F5 is pressed: the handle points at the controller of the
                // old scene, and its going empty is the proof that the scene was built again.
                controller = game.world->findByName("GameController")->handle();
                pressF5();
                break;
            // The reloader's step for frame 42 still runs before this ends the loop, so the press
            // from frame 40 has two steps in which to be seen.
            case 42:
                return false;
            default:
                break;
        }
        return stepFrame(game, delta);
    });
    ASSERT_EQ(result.end, engine::WindowRunResult::End::StepperDone) << result.error;
    // An exact count: a save picked up twice, or one missed, fails here as well.
    EXPECT_EQ(reloads, 3) << "the broken file, the mended one, F5";
    EXPECT_EQ(reloader.error(), "");
    EXPECT_FALSE(controller) << "F5 did not build the scene again";
    EXPECT_EQ(game.world->activeSceneName(), "GamePlay");

    const std::string noticeNotes = readFile(noticeShot.string() + ".txt");
    EXPECT_NE(noticeNotes.find("notice\t" + content.string() + "/" + kModule.string() +
                               ":12: unknown component 'BoxColider'"),
              std::string::npos)
        << noticeNotes;
    const std::string mendedNotes = readFile(mendedShot.string() + ".txt");
    EXPECT_EQ(mendedNotes.find("notice\t"), std::string::npos) << mendedNotes;
    // Barrels of this name are written only into the mended module, so finding one shows that the
    // new text was laid out.
    EXPECT_NE(game.world->findByName("probe_barrel"), nullptr);
}

// Ads come at no fixed frame, so this test counts frames from when the ad appears: break a prefab
// on the second, take the picture on the fourth, stop on the sixth.
TEST(WindowReload, TheNoticeStaysOverAFullScreenAd) {
    ASSERT_TRUE(engine::windowAvailable()) << "no display: run under xvfb-run";
    const fs::path content = shoe_runner_process::scratch("window-reload", "ad");
    const fs::path source = fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content";
    for (const char* sub : {"prefabs", "scenes", "sets", "tables"})
        if (fs::exists(source / sub))
            fs::copy(source / sub, content / sub, fs::copy_options::recursive);
    const fs::path pictures = SHOE_RUNNER_TEST_OUT;
    fs::create_directories(pictures);

    AppOptions o;
    o.fresh = true;
    o.seed = 3;
    o.scene = "AdsDemo";
    o.contentDir = content.string();
    o.configPath = std::string(SHOE_RUNNER_TEST_DIR) + "/../config/shoe-runner.toml";
    o.executablePath = SHOE_RUNNER_EXE;
    SetupResult setup = createGame(o);
    ASSERT_TRUE(setup.game) << setup.error;
    setup = attachDriver(std::move(setup.game));
    ASSERT_TRUE(setup.game) << setup.error;
    GameSetup& game = *setup.game;
    ContentReloader reloader(game);
    engine::WindowOptions wo;
    wo.mute = true;
    wo.unpaced = true;
    wo.fixedStep = true;
    wo.personInput = true;
    std::string error;
    auto window = engine::Window::open(*game.world, wo, error);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(game.start(error)) << error;

    const fs::path shot = pictures / "notice-over-ad.png";
    // False also when the world has no ad network.
    const auto adShown = [&game] {
        const auto* network = game.world->services().find<engine::AdNetwork>();
        return network && network->adOnScreen();
    };
    int frame = 0, sinceAd = 0;
    const auto result = window->run([&](double delta) {
        if (reloader.step(false) != ContentReloader::Outcome::None)
            window->setNotice(reloader.error());
        ++frame;
        // This also ends the run as `StepperDone`, so the check on `sinceAd` after the loop is
        // what tells a timeout from success.
        if (frame > 60 * 60) return false;  // a minute of game time without an ad: stuck
        if (frame == 5) game.world->runGuarded([&] { pressButton(*game.world, "LOADIAD"); });
        // Showing is tried again every 30 frames, first at frame 30, until an ad is up, since the
        // load asked for at frame 5 takes time.
        if (frame > 5 && !adShown() && frame % 30 == 0)
            game.world->runGuarded([&] { pressButton(*game.world, "SHOWIAD"); });
        if (adShown()) {
            ++sinceAd;
            // The stray `x = 1` is the file's third line, hence the `:3:` looked for in the notes.
            if (sinceAd == 2)
                save(content / "prefabs" / "wall.toml", "format = 1\nkind = \"prefab\"\nx = 1\n");
            if (sinceAd == 4) window->requestScreenshot(shot.string());
            if (sinceAd == 6) return false;
        }
        return stepFrame(game, delta);
    });
    ASSERT_EQ(result.end, engine::WindowRunResult::End::StepperDone) << result.error;
    ASSERT_GE(sinceAd, 6) << "no full-screen ad came";
    const std::string notes = readFile(shot.string() + ".txt");
    // The ad and the notice are looked for in the notes of one picture, which shows that both were
    // up at once.
    EXPECT_NE(notes.find("\nad\t"), std::string::npos) << notes;
    EXPECT_NE(notes.find("notice\t" + (content / "prefabs" / "wall.toml").string() + ":3:"),
              std::string::npos)
        << notes;
}

TEST(WindowReload, ABrokenModelShowsItsMessageAndTheSavedOneIsDrawn) {
    ASSERT_TRUE(engine::windowAvailable()) << "no display: run under xvfb-run";
    const fs::path content = shoe_runner_process::scratch("window-reload", "models");
    const fs::path source = fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content";
    for (const char* sub : {"prefabs", "scenes", "sets", "tables", "models"})
        if (fs::exists(source / sub))
            fs::copy(source / sub, content / sub, fs::copy_options::recursive);
    const fs::path runner = content / "models" / "runner.glb";
    const fs::path pictures = SHOE_RUNNER_TEST_OUT;
    fs::create_directories(pictures);

    AppOptions o;
    o.fresh = true;
    o.seed = 3;
    o.scene = "Boot";
    o.contentDir = content.string();
    o.configPath = std::string(SHOE_RUNNER_TEST_DIR) + "/../config/shoe-runner.toml";
    o.executablePath = SHOE_RUNNER_EXE;
    SetupResult setup = createGame(o);
    ASSERT_TRUE(setup.game) << setup.error;
    setup = attachDriver(std::move(setup.game));
    ASSERT_TRUE(setup.game) << setup.error;
    GameSetup& game = *setup.game;
    auto* models = game.world->services().find<engine::ModelLibrary>();
    ASSERT_NE(models, nullptr);
    // Points the library at the scratch copy alone, so that the saves below reach the models in
    // use. It has to precede opening the window, which reads them.
    models->setFolders({(content / "models").string()});
    ContentReloader reloader(game, engine::window::readModelFolders);
    ASSERT_EQ(reloader.modelWatches().size(), 1u);

    bool asked = false;
    engine::WindowOptions wo;
    wo.mute = true;
    wo.unpaced = true;
    wo.fixedStep = true;
    wo.personInput = true;
    wo.reloadKey = [&asked] { asked = true; };
    std::string error;
    auto window = engine::Window::open(*game.world, wo, error);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(game.start(error)) << error;
    ASSERT_TRUE(models->loaded()) << "the window reads the models as it opens";
    const std::size_t runnerNodes = models->asset("runner")->nodes.size();
    const std::size_t barrelNodes = models->asset("barrel")->nodes.size();
    // Node counts stand in for the figures' identity, so the two models must differ in them or the
    // swap below could not be told.
    ASSERT_NE(runnerNodes, barrelNodes);

    const fs::path noticeShot = pictures / "model-notice.png",
                   savedShot = pictures / "model-saved.png";
    int frame = 0, reloads = 0;
    std::size_t brokenNodes = 0;
    const auto result = window->run([&](double delta) {
        if (reloader.step(std::exchange(asked, false)) != ContentReloader::Outcome::None) {
            window->setNotice(reloader.error());
            ++reloads;
        }
        switch (++frame) {
            case 10:
                save(runner, "glTF but not really");
                break;
            case 12:
                window->requestScreenshot(noticeShot.string());
                // Read after the broken file has had two steps to be noticed. An unchanged count
                // means the old model is still served; the reload count at the end shows that the
                // broken file was really picked up.
                brokenNodes = models->asset("runner")->nodes.size();
                break;
            case 20:
                // Another figure saved over the runner's file: the menu's runner is a barrel now.
                fs::copy_file(content / "models" / "barrel.glb", runner.string() + ".part");
                // Same replace-by-rename as `save`, which takes text and not a file. The `.part`
                // name is free again because `save` renamed its own away; `copy_file` would throw
                // if it still existed.
                fs::rename(runner.string() + ".part", runner);
                break;
            case 24:
                window->requestScreenshot(savedShot.string());
                pressF5();
                break;
            case 28:
                return false;
            default:
                break;
        }
        return stepFrame(game, delta);
    });
    ASSERT_EQ(result.end, engine::WindowRunResult::End::StepperDone) << result.error;
    EXPECT_EQ(reloads, 3) << "the broken file, the saved one, F5";
    EXPECT_EQ(brokenNodes, runnerNodes) << "the last good model was not kept";
    // The runner's file now holds the barrel's bytes, so asking for "runner" must give the
    // barrel's node count.
    EXPECT_EQ(models->asset("runner")->nodes.size(), barrelNodes);
    EXPECT_EQ(reloader.error(), "");

    const std::string noticeNotes = readFile(noticeShot.string() + ".txt");
    EXPECT_NE(noticeNotes.find("notice\t" + runner.string()), std::string::npos) << noticeNotes;
    const std::string savedNotes = readFile(savedShot.string() + ".txt");
    EXPECT_EQ(savedNotes.find("notice\t"), std::string::npos) << savedNotes;
}
