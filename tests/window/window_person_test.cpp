// What needs a display (CTest runs these under a virtual one, and registers them only where it
// can): a person's mouse, keys and focus reach the world as the game reads them; the shaders
// build.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ad_network.h"
#include "platform/components.h"
#include "platform/settings_store.h"
#include "platform/window/feedback_sounds.h"
#include "platform/window/renderer.h"
#include "platform/window/screen_frame.h"
#include "platform/window/shader.h"
#include "platform/window/window.h"
#include "tests/window/synthesised_mouse.h"

namespace {

void push(SDL_Event e) { SDL_PushEvent(&e); }

void mouse(Uint32 type, int x, int y) { pushMouse(type, x, y); }

void key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    push(e);
}

void windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    push(e);
}

// Remembers the application pause moments it gets.
struct PauseProbe : engine::Component {
    std::vector<bool> moments;
    void onApplicationPause(bool paused) override { moments.push_back(paused); }
};

}  // namespace

TEST(WindowPerson, MouseKeysAndFocusReachTheWorld) {
    ASSERT_TRUE(engine::windowAvailable()) << "no display: run under xvfb-run";
    engine::World world;
    auto cam = world.createObject("camera");
    cam->addComponent<engine::Camera>();
    auto& probe = cam->addComponent<PauseProbe>();
    int presses = 0;
    auto ui = world.createObject("button");
    ui->uiRect = engine::UiRect{0, 0, 0.5f, 0.5f};
    ui->addComponent<engine::Button>().onClick = [&presses] { ++presses; };

    engine::WindowOptions options;
    options.mute = true;
    options.unpaced = true;
    std::string error;
    auto window = engine::Window::open(world, options, error);
    ASSERT_TRUE(window) << error;

    int frame = 0;
    std::vector<std::string> failures;
    auto check = [&](bool ok, const char* what) {
        if (!ok) failures.push_back(std::to_string(frame) + ": " + what);
    };
    const auto result = window->run([&](double delta) {
        ++frame;
        // Events pushed now are handled before the next frame; the world reads them in it.
        switch (frame) {
            case 3:  // a tap on the button (the first frame drew it)
                mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
                mouse(SDL_MOUSEBUTTONUP, 102, 101);
                break;
            case 5:
                check(presses == 1, "the tap pressed the button once");
                // A drag below it: the pointer in 1080 x 1920 pixels from the bottom left.
                mouse(SDL_MOUSEBUTTONDOWN, 270, 800);
                mouse(SDL_MOUSEMOTION, 405, 720);
                key(SDL_KEYDOWN, SDLK_u);
                break;
            case 7: {
                const auto p = world.input().pointerPosition();
                check(world.input().pointerHeld(), "the pointer is held while dragging");
                check(std::abs(p.x - 810) < 1 && std::abs(p.y - 480) < 1,
                      "pointer in reference pixels");
                check(world.input().keyHeld('U'), "U held");
                check(presses == 1, "a drag off the button presses nothing");
                // The window loses the focus with the mouse button and the key still down: their
                // release happens elsewhere and never arrives.
                windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
                break;
            }
            case 9:
                check(world.applicationPaused(), "leaving the window pauses the game");
                windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
                break;
            case 11:
                check(!world.applicationPaused(), "coming back resumes it");
                check(!world.input().pointerHeld(), "the pointer was let go with the focus");
                check(!world.input().keyHeld('U'), "U was let go with the focus");
                return false;
        }
        world.frame(delta);
        return true;
    });
    EXPECT_EQ(result.end, engine::WindowRunResult::End::StepperDone);
    for (const auto& f : failures) ADD_FAILURE() << "frame " << f;
    EXPECT_EQ(probe.moments, (std::vector<bool>{true, false}));
}

TEST(WindowPerson, AnAdOnScreenKeepsTheGamePausedWhenTheWindowComesBack) {
    ASSERT_TRUE(engine::windowAvailable()) << "no display: run under xvfb-run";
    engine::World world;
    world.createObject("camera")->addComponent<engine::Camera>();
    auto network = engine::AdNetwork::sharedOf(world);
    engine::WindowOptions options;
    options.mute = true;
    options.unpaced = true;
    std::string error;
    auto window = engine::Window::open(world, options, error);
    ASSERT_TRUE(window) << error;

    std::shared_ptr<engine::FullScreenAd> ad;
    network->load(
        engine::AdFormat::Interstitial, "test-app/10", {},
        [&ad](std::shared_ptr<engine::FullScreenAd> a, const engine::AdError*) { ad = a; });
    int frame = 0;
    std::vector<std::string> failures;
    auto check = [&](bool ok, const char* what) {
        if (!ok) failures.push_back(std::to_string(frame) + ": " + what);
    };
    window->run([&](double delta) {
        ++frame;
        switch (frame) {
            case 5:
                check(ad != nullptr, "the ad loaded");
                if (ad) ad->show();
                break;
            case 8:
                check(world.applicationPaused(), "the ad pauses the game");
                windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
                break;
            case 10:
                windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
                break;
            case 12:
                check(network->adOnScreen().has_value(), "the ad waits for the person");
                check(world.applicationPaused(), "the game stays paused under the ad");
                network->closeAdOnScreen();
                break;
            case 16:
                check(!world.applicationPaused(), "closing the ad resumes the game");
                return false;
        }
        world.frame(delta);
        return true;
    });
    for (const auto& f : failures) ADD_FAILURE() << "frame " << f;
}

// Every shader of the renderer compiles and links from its one body both as the desktop's GLSL
// 3.30 and as the browser's GLSL ES 3.00 (which Mesa takes in a core context too).
// The speaker in the corner mutes the sound, and the choice is there when the window opens again
// on the same store; --mute silences one run and leaves the choice alone.
TEST(WindowPerson, TheSpeakersMuteOutlastsTheWindow) {
    ASSERT_TRUE(engine::windowAvailable()) << "no display: run under xvfb-run";
    const auto dir =
        std::filesystem::temp_directory_path() / ("window_mute_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "settings.db").string();
    const engine::window::Rect2 speaker =
        engine::window::ScreenFrame::speakerRect(engine::window::phoneArea(540, 960));
    const int sx = static_cast<int>((speaker.x0 + speaker.x1) / 2);
    const int sy = static_cast<int>((speaker.y0 + speaker.y1) / 2);

    // One window's life on the store file: `press` taps the speaker once the screen is drawn;
    // `check` sees the window, the world and the store before it closes.
    const auto session = [&](bool muteFlag, bool press,
                             const std::function<void(engine::Window&, engine::World&)>& check) {
        auto opened = engine::SqliteSettingsStore::open(path);
        ASSERT_TRUE(opened.store) << opened.error;
        engine::Services services;
        services.store = std::shared_ptr<engine::SettingsStore>(std::move(opened.store));
        engine::World world(services);
        world.createObject("camera")->addComponent<engine::Camera>();
        int presses = 0;
        auto ui = world.createObject("start");  // the whole screen is a button, as in a level
        ui->uiRect = engine::UiRect{0, 0, 1, 1};
        ui->addComponent<engine::Button>().onClick = [&presses] { ++presses; };
        engine::WindowOptions options;
        options.mute = muteFlag;
        options.unpaced = true;
        std::string error;
        auto window = engine::Window::open(world, options, error);
        ASSERT_TRUE(window) << error;
        int frame = 0;
        window->run([&](double delta) {
            if (++frame == 3 && press) {
                pushMouse(SDL_MOUSEBUTTONDOWN, sx, sy);
                pushMouse(SDL_MOUSEBUTTONUP, sx, sy);
            }
            world.frame(delta);
            return frame < 6;
        });
        EXPECT_EQ(presses, 0) << "the speaker's press is not the game's";
        check(*window, world);
    };
    const auto output = [](engine::World& w) { return w.services().find<engine::AudioOutput>(); };

    session(false, true, [&](engine::Window& window, engine::World& world) {
        EXPECT_TRUE(window.soundMuted());
        EXPECT_TRUE(output(world) && output(world)->muted());
        EXPECT_TRUE(engine::window::FeedbackSounds::storedMuted(world.store()));
    });
    session(false, false, [&](engine::Window& window, engine::World& world) {
        EXPECT_TRUE(window.soundMuted()) << "kept from the last window";
        EXPECT_FALSE(output(world)) << "no sound opened for a muted run";
    });
    session(false, true, [&](engine::Window& window, engine::World& world) {
        EXPECT_FALSE(window.soundMuted());
        EXPECT_TRUE(output(world) && !output(world)->muted()) << "sound opened on the unmute";
        EXPECT_FALSE(engine::window::FeedbackSounds::storedMuted(world.store()));
    });
    session(true, false, [&](engine::Window& window, engine::World& world) {
        EXPECT_TRUE(window.soundMuted());
        EXPECT_FALSE(engine::window::FeedbackSounds::storedMuted(world.store()))
            << "--mute is for this run only";
    });
    std::filesystem::remove_all(dir);
}

TEST(WindowDisplay, ShadersBuildInBothDialects) {
    engine::World world;
    engine::WindowOptions options;
    options.mute = true;
    options.unpaced = true;
    std::string error;
    auto window = engine::Window::open(world, options, error);
    ASSERT_TRUE(window) << error;
    for (const auto& [name, bodies] : engine::window::Renderer::shaderBodies())
        for (auto dialect :
             {engine::window::GlslDialect::Core330, engine::window::GlslDialect::Es300}) {
            std::string why;
            const GLuint program =
                engine::window::linkProgram(bodies.first, bodies.second, why, dialect);
            EXPECT_NE(program, 0u)
                << name
                << (dialect == engine::window::GlslDialect::Es300 ? " (ES 3.00): " : " (3.30): ")
                << why;
            glDeleteProgram(program);
        }
    // A body that does not compile is reported with the driver's words, not taken.
    std::string why;
    EXPECT_EQ(engine::window::linkProgram("void main() { nonsense; }", "void main() {}", why), 0u);
    EXPECT_NE(why.find("vertex shader does not compile"), std::string::npos) << why;

    // Started in steps where the GL cannot say whether a program is built: a step waits for one
    // program, and the renderer is not taken for ready before the last.
    engine::window::Renderer inSteps(engine::window::Renderer::InSteps{});
    int steps = 1;
    for (; !inSteps.startStep(); ++steps) EXPECT_FALSE(inSteps.ok());
    EXPECT_TRUE(inSteps.ok()) << inSteps.error();
    EXPECT_EQ(steps, static_cast<int>(engine::window::Renderer::shaderBodies().size()));
    EXPECT_TRUE(inSteps.startStep());
}
