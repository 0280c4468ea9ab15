// A level played in the window at several shapes of screen (synthesised mouse input under a
// virtual display): the finger swipes from the left edge of the screen to the right and back,
// then steers toward the lanes the bot's planner picks, to the win panel. In every frame from
// the start to the finish the runner is drawn wholly inside the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/autoplay.h"
#include "app/buttons.h"
#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/headless.h"
#include "platform/window/screen_ui.h"
#include "platform/window/window.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "tests/window/synthesised_mouse.h"

namespace {

struct Framed {
    int frames = 0, outside = 0;
    std::string firstOutside;
    float least = 0, most = 0;
    bool won = false;
};

// Plays level 1 in a window of `width` x `height`.
Framed playLevel(int width, int height) {
    Framed f;
    const std::string config = std::string(SHOE_RUNNER_TEST_DIR) + "/../config/shoe-runner.toml";
    const char* argv[] = {"shoe-runner", "--fresh",  "--seed",   "11",
                          "--scene",     "GamePlay", "--config", config.c_str()};
    CommandLineResult cli = parseCommandLine(static_cast<int>(std::size(argv)), argv);
    EXPECT_FALSE(cli.exitNow);
    SetupResult setup = createGame(cli.options);
    EXPECT_TRUE(setup.game) << setup.error;
    if (!setup.game) return f;
    setup = attachDriver(std::move(setup.game));
    EXPECT_TRUE(setup.game) << setup.error;
    if (!setup.game) return f;
    GameSetup& game = *setup.game;
    engine::World& world = *game.world;
    world.store().setInt("firsttime_genaral", 0);
    world.store().setInt("RemoveAds", 1);

    engine::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.mute = true;
    wo.unpaced = true;
    wo.fixedStep = true;
    wo.sceneScale = 0.25f;  // where things are drawn is what counts here, not their pixels
    wo.personInput = true;
    std::string error;
    auto window = engine::Window::open(world, wo, error);
    EXPECT_TRUE(window) << error;
    if (!window) return f;
    EXPECT_TRUE(game.start(error)) << error;

    // The phone's screen in the window, where a finger goes.
    const engine::window::ScreenArea area =
        engine::window::phoneArea(static_cast<float>(width), static_cast<float>(height));
    const auto at = [&area](float share) { return static_cast<int>(area.x + share * area.w); };
    const int y = static_cast<int>(area.y + area.h * 0.6f);
    const auto pressButton = [&](const std::string& name) {
        engine::Button* b = findPressableButton(world, name);
        if (!b || !b->object().uiRect) return false;
        const engine::UiRect& u = *b->object().uiRect;
        const int bx = static_cast<int>(area.x + (u.x + u.w / 2) * area.w);
        const int by = static_cast<int>(area.y + (u.y + u.h / 2) * area.h);
        pushMouse(SDL_MOUSEBUTTONDOWN, bx, by);
        pushMouse(SDL_MOUSEBUTTONUP, bx, by);
        return true;
    };

    // The swipe: down at the left edge, 12 frames to the right edge, 12 back, up.
    constexpr int kSwipeFrames = 12;
    int frame = 0, started = -1, finishedAt = -1;
    bool pressed = false;
    float fingerX = 0;
    bool down = false;
    TrackItems items;
    window->run([&](double delta) {
        if (++frame > 60 * 60) return false;  // a minute of game time: stuck
        PlayerShoes* runner = PlayerShoes::Instance.get();
        CanvasManager* screen = CanvasManager::instance.get();
        if (runner && (runner->gamerun || runner->is_final)) {
            // Where the frame just drawn put the runner.
            const float x = runner->object().position().x;
            f.least = f.frames ? std::min(f.least, x) : x;
            f.most = f.frames ? std::max(f.most, x) : x;
            ++f.frames;
            const auto b = window->drawnBounds(runner->object());
            if (!b || b->x0 < 0 || b->y0 < 0 || b->x1 > static_cast<float>(b->width) ||
                b->y1 > static_cast<float>(b->height)) {
                if (++f.outside == 1)
                    f.firstOutside =
                        "frame " + std::to_string(frame) + ": " +
                        (b ? std::to_string(b->x0) + " " + std::to_string(b->y0) + " " +
                                 std::to_string(b->x1) + " " + std::to_string(b->y1)
                           : std::string("not in front of the camera"));
            }
        }
        if (started < 0) {
            if (!pressed) pressed = runner && pressButton("start");
            if (runner && runner->gamerun) started = frame;
        } else if (const int t = frame - started - 5; t >= 0 && t <= 2 * kSwipeFrames + 1) {
            if (t == 0) {
                fingerX = static_cast<float>(at(0.05f));
                pushMouse(SDL_MOUSEBUTTONDOWN, at(0.05f), y);
                down = true;
            } else if (t <= 2 * kSwipeFrames) {
                const float share =
                    t <= kSwipeFrames
                        ? 0.05f + 0.9f * static_cast<float>(t) / kSwipeFrames
                        : 0.95f - 0.9f * static_cast<float>(t - kSwipeFrames) / kSwipeFrames;
                fingerX = static_cast<float>(at(share));
                pushMouse(SDL_MOUSEMOTION, at(share), y);
            } else {
                pushMouse(SDL_MOUSEBUTTONUP, at(0.05f), y);
                down = false;
            }
        } else if (runner && runner->gamerun && frame > started + 5) {
            // Toward the planner's lane, as a person would, lifting the finger at the edges.
            const float gap = planLane(world, items).targetX - runner->object().position().x;
            const float perPoint =
                engine::dragUnitsPerPixel(world.screenSize().x, runner->horizontal_speed) *
                world.screenSize().x / area.w;
            if (!down) {
                fingerX = static_cast<float>(at(0.5f));
                pushMouse(SDL_MOUSEBUTTONDOWN, at(0.5f), y);
                down = true;
            } else if (std::fabs(gap) > 0.05f) {
                const float next = fingerX + std::clamp(gap / perPoint, -45.0f, 45.0f);
                if (next < static_cast<float>(at(0.05f)) || next > static_cast<float>(at(0.95f))) {
                    pushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(fingerX), y);
                    down = false;
                } else {
                    fingerX = next;
                    pushMouse(SDL_MOUSEMOTION, static_cast<int>(std::lround(fingerX)), y);
                }
            }
        } else if (down) {
            pushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(fingerX), y);
            down = false;
        }
        if (screen && screen->winpanel && screen->winpanel->activeInHierarchy()) {
            f.won = true;
            if (finishedAt < 0) finishedAt = frame;
            if (frame > finishedAt + 30) return false;
        }
        if (screen && screen->losepanel && screen->losepanel->activeInHierarchy()) return false;
        return stepFrame(game, delta);
    });
    return f;
}

}  // namespace

TEST(WindowFraming, TheRunnerStaysInThePictureThroughALevelSweptFromEdgeToEdge) {
    ASSERT_TRUE(engine::windowAvailable()) << "no display: run under xvfb-run";
    struct Case {
        int width, height;
    };
    // 9:16, a tablet's 3:4, a 390 x 844 phone and 9:21.
    for (const Case c : {Case{540, 960}, Case{720, 960}, Case{390, 844}, Case{412, 961}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const Framed f = playLevel(c.width, c.height);
        EXPECT_TRUE(f.won);
        EXPECT_GT(f.frames, 60 * 15);  // the run and the finish
        EXPECT_EQ(f.outside, 0) << "first: " << f.firstOutside;
        // The swipe took the runner from one edge of the track to the other.
        EXPECT_LT(f.least, -9);
        EXPECT_GT(f.most, 10.9f);
    }
}
