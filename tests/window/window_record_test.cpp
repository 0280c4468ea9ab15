// A game played in the window by a person (synthesised mouse input under a virtual display), with
// --record: a loss, an ad closed by hand, a revive, a won level, another ad and the next level.
// The recording then replays headless with every expectation of its end state met.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/buttons.h"
#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/headless.h"
#include "platform/ad_network.h"
#include "platform/components.h"
#include "platform/window/window.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "shoe_runner_process.h"
#include "tests/window/synthesised_mouse.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 540, kHeight = 960;  // the phone fills the window

void mouse(Uint32 type, int x, int y) { pushMouse(type, x, y); }

void click(int x, int y) {
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    mouse(SDL_MOUSEBUTTONUP, x, y);
}

// Clicks the middle of the named button when a tap would reach it now.
bool clickButton(engine::World& world, const std::string& name) {
    engine::Button* b = findPressableButton(world, name);
    if (!b || !b->object().uiRect) return false;
    const engine::UiRect& u = *b->object().uiRect;
    click(static_cast<int>((u.x + u.w / 2) * kWidth), static_cast<int>((u.y + u.h / 2) * kHeight));
    return true;
}

bool active(const engine::Handle<engine::SceneObject>& o) { return o && o->activeInHierarchy(); }

// A person's finger steering toward the lane the bot's planner picks (or the worst one).
struct Finger {
    bool down = false;
    float x = kWidth / 2.0f;
    void steer(engine::World& world, bool worst) {
        PlayerShoes* runner = PlayerShoes::Instance.get();
        if (!runner) return;
        const int y = kHeight / 2;
        if (!down) {
            x = kWidth / 2.0f;
            mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(x), y);
            down = true;
            return;
        }
        const LanePlan plan = planLane(world, worst);
        const float dx = plan.targetX - runner->object().position().x;
        // The game moves the runner by the drag in 1080-wide pixels (two per window pixel).
        const float gain =
            engine::dragUnitsPerPixel(world.screenSize().x, runner->horizontal_speed);
        float move = 0;
        if (std::fabs(dx) > 0.05f && gain > 0) move = std::clamp(dx / gain, -90.0f, 90.0f) / 2;
        x += move;
        if (x < 20 || x > kWidth - 20) {
            lift(y);
            return;
        }
        mouse(SDL_MOUSEMOTION, static_cast<int>(std::lround(x)), y);
    }
    void lift(int y = kHeight / 2) {
        if (down) mouse(SDL_MOUSEBUTTONUP, static_cast<int>(x), y);
        down = false;
    }
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(WindowRecord, APersonsGameReplaysHeadless) {
    ASSERT_TRUE(engine::windowAvailable()) << "no display: run under xvfb-run";
    const fs::path dir = shoe_runner_process::scratch("window-record", "game");
    const std::string rec = (dir / "played.scn").string();
    const std::string config = std::string(SHOE_RUNNER_TEST_DIR) + "/../config/shoe-runner.toml";
    const char* argv[] = {"shoe-runner", "--fresh",   "--seed",   "4",
                          "--record",    rec.c_str(), "--config", config.c_str()};
    CommandLineResult cli = parseCommandLine(static_cast<int>(std::size(argv)), argv);
    ASSERT_FALSE(cli.exitNow);
    SetupResult setup = createGame(cli.options);
    ASSERT_TRUE(setup.game) << setup.error;
    setup = attachDriver(std::move(setup.game));
    ASSERT_TRUE(setup.game) << setup.error;
    GameSetup& game = *setup.game;
    engine::World& world = *game.world;
    // Subtract doors take 1000: the first one touched loses the run.
    world.store().setInt("firsttime_genaral", 0);
    world.store().setFloat("decrease1", 1000);
    world.store().setFloat("decrease2", 1001);

    engine::WindowOptions wo;
    wo.mute = true;
    wo.unpaced = true;
    wo.sceneScale = 0.25f;  // what is drawn does not matter here; drawing it quicker does
    wo.personInput = true;
    wo.fixedStep = game.driver->wantsFixedStep();
    std::string error;
    auto window = engine::Window::open(world, wo, error);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(game.start(error)) << error;

    enum class Step { Menu, Start, Lose, Revive, Win, Next, Done };
    Step step = Step::Menu;
    Finger finger;
    int adsClosed = 0, frame = 0;
    bool clickedThisAd = false;
    engine::Handle<engine::Component> firstRunner;
    const auto result = window->run([&](double delta) {
        if (++frame > 60 * 240) return false;  // four minutes of game time: stuck
        const engine::AdNetwork* n = world.services().find<engine::AdNetwork>();
        const auto ad = n ? n->adOnScreen() : std::nullopt;
        CanvasManager* screen = CanvasManager::instance.get();
        PlayerShoes* runner = PlayerShoes::Instance.get();
        if (!ad) clickedThisAd = false;
        if (ad) {
            finger.lift();
            // The card's close button, top right, once its countdown has run.
            if (ad->secondsOnScreen > 2.2 && !clickedThisAd) {
                click(kWidth - 19, 19);
                clickedThisAd = true;
                ++adsClosed;
            }
        } else {
            switch (step) {
                case Step::Menu:
                    if (clickButton(world, "play")) step = Step::Start;
                    break;
                case Step::Start:
                    if (runner && clickButton(world, "start")) {
                        firstRunner = PlayerShoes::Instance;
                        step = Step::Lose;
                    }
                    break;
                case Step::Lose:
                    if (runner && runner->gamerun) finger.steer(world, true);
                    if (screen && active(screen->losepanel)) {
                        finger.lift();
                        step = Step::Revive;
                    }
                    break;
                case Step::Revive:
                    if (clickButton(world, "revive")) step = Step::Win;
                    break;
                case Step::Win:
                    if (runner && runner->gamerun) finger.steer(world, false);
                    if (screen && active(screen->winpanel)) {
                        finger.lift();
                        step = Step::Next;
                    }
                    break;
                case Step::Next:
                    if (clickButton(world, "next")) step = Step::Done;
                    break;
                case Step::Done:
                    // The next level is up: the person quits.
                    if (runner && !(PlayerShoes::Instance == firstRunner) &&
                        findPressableButton(world, "start"))
                        return false;
                    break;
            }
        }
        return stepFrame(game, delta);
    });
    window.reset();
    ASSERT_EQ(step, Step::Done) << "stuck at frame " << frame;
    EXPECT_GE(adsClosed, 2);
    setup.game.reset();  // the run ends: the recorder writes the end state

    const std::string script = readFile(rec);
    for (const char* line :
         {"\npress play\n", "\npress start\n", "\npress revive\n", "\npress next\n",
          "\nads close\n", "\nads autoclose off\n", "\npointer down ", "\nexpect scene GamePlay\n"})
        EXPECT_NE(script.find(line), std::string::npos) << line;
    const auto replay = shoe_runner_process::run("--headless --script '" + rec + "'");
    EXPECT_EQ(replay.status, 0) << replay.out;
    EXPECT_EQ(replay.out.rfind("ok ", 0), 0u) << replay.out;
}
