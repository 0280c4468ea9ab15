// What needs a display (CTest runs these under a virtual one, and registers them only where it
// can): a person's mouse, keys and focus reach the world as the game reads them; the shaders
// build.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/ad_network.h"
#include "platform/components.h"
#include "platform/window/renderer.h"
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
}
