#include "platform/window/window.h"

#include <SDL.h>
#include <sched.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "platform/components.h"
#include "platform/window/ads_overlay.h"
#include "platform/window/audio.h"
#include "platform/window/canvas2d.h"
#include "platform/window/font_atlas.h"
#include "platform/window/gl.h"
#include "platform/window/renderer.h"
#include "platform/window/screen_frame.h"
#include "platform/window/screen_ui.h"

namespace engine {

namespace {

using WallClock = std::chrono::steady_clock;

// The clock is steady, so a change of the system's time cannot make a measured span negative.
double millisSince(WallClock::time_point t) {
    return std::chrono::duration<double, std::milli>(WallClock::now() - t).count();
}

// The engine's screen is a 1080 x 1920 portrait phone with the origin at the bottom left.
Vec2 toReferencePixels(World& world, int x, int y, int w, int h) {
    // The position is taken as a fraction of the phone area and flipped, since window y grows
    // downwards. With a 540 x 960 area at the window's corner, the point (270, 240) gives
    // fractions 0.5 and 0.25, hence (540, 1440). A point beside the area is clamped to its nearest
    // edge, and a collapsed area divides by 1 rather than 0.
    const Vec2 ref = world.screenSize();
    const window::ScreenArea a = window::phoneArea(static_cast<float>(w), static_cast<float>(h));
    const float fx = (static_cast<float>(x) - a.x) / std::max(a.w, 1.0f);
    const float fy = (static_cast<float>(y) - a.y) / std::max(a.h, 1.0f);
    return {std::clamp(fx, 0.0f, 1.0f) * ref.x, (1.0f - std::clamp(fy, 0.0f, 1.0f)) * ref.y};
}

// SDL's codes for letters are those of the lower-case characters, so SDLK_d becomes 'D'. Zero
// means that the game has no use for the key, and handleEvent then passes nothing on.
int gameKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    return 0;
}

// Mesa's software rasteriser (llvmpipe) starts one thread per processor the process may run on,
// and each of its passes ends only when its last thread is done: whenever the game's own thread
// or the display server holds one of those processors for a moment, the pass waits for it. Two
// threads per processor keep both busy and even out such moments; on two processors the frame's
// 99th percentile falls by about a third. A value the user set stands, and other GL drivers
// never read it. Called before the first window, while the process sets its environment alone.
void spreadSoftwareRasteriser() {
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    const int threads = std::clamp(2 * CPU_COUNT(&set), 2, 32);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

// SDL's video runs on a driver that shows nothing: no display was found.
bool drawsOffScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    return name == "offscreen" || name == "dummy";
}

// Starts SDL with `flags` (video among them). Opening the X display has been seen to fail for a
// moment on a loaded machine, and SDL then starts on its off-screen driver instead: where a display
// is named and no driver is asked for, such a start is tried again a few times before it stands.
bool startVideo(Uint32 flags) {
    const bool displayNamed = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const bool driverNamed = std::getenv("SDL_VIDEODRIVER") != nullptr;
    for (int attempt = 1;; ++attempt) {
        const bool started = SDL_Init(flags) == 0;
        if ((started && !drawsOffScreen()) || !displayNamed || driverNamed || attempt == 5)
            return started;
        if (started) SDL_Quit();
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
    }
}

bool createContext(SDL_Window*& window, SDL_GLContext& context, int w, int h, Uint32 extraFlags,
                   const std::string& title, std::string& error) {
    spreadSoftwareRasteriser();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // On a high-density display the drawable has more pixels than the window has points: the
    // screen is laid out and its text drawn in the drawable's own pixels.
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    return true;
}

}  // namespace

// The list is taken by value because it is sorted here, while run still needs its own copy in
// frame order. An empty list returns before any element is read.
FrameTimeStats frameTimeStats(std::vector<double> millis) {
    FrameTimeStats s;
    s.frames = millis.size();
    if (millis.empty()) return s;
    std::sort(millis.begin(), millis.end());
    auto at = [&](double q) {
        // Nearest rank: the smallest value with at least q of the frames at or below it.
        auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(millis.size())));
        // Ranks count from 1. For 200 frames, q = 0.99 gives rank 198 and so index 197; for 4
        // frames the median is rank 2, the lower of the middle two, not an average. With fewer
        // than 100 frames the 99th percentile is the maximum.
        return millis[std::clamp<std::size_t>(rank, 1, millis.size()) - 1];
    };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = millis.back();
    return s;
}

bool windowAvailable() {
    if (!startVideo(SDL_INIT_VIDEO)) return false;
    // Without a display SDL falls back to drawing off screen, which nobody can see or play; that
    // counts only when asked for by name (SDL_VIDEODRIVER).
    if (!std::getenv("SDL_VIDEODRIVER") && drawsOffScreen()) {
        SDL_Quit();
        return false;
    }
    SDL_Window* w = nullptr;
    SDL_GLContext c = nullptr;
    std::string error;
    const bool ok = createContext(w, c, 64, 64, SDL_WINDOW_HIDDEN, "probe", error);
    if (ok) {
        SDL_GL_DeleteContext(c);
        SDL_DestroyWindow(w);
    }
    SDL_Quit();
    return ok;
}

struct Window::Impl {
    World* world = nullptr;
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool imgui = false;
    std::unique_ptr<window::Renderer> renderer;
    window::FontAtlas font;
    window::Canvas2D canvas;
    window::ScreenUi ui;
    WallClock::time_point opened = WallClock::now();
    window::ScreenFrame frame;
    window::AdsOverlay ads;
    std::shared_ptr<window::SdlAudio> audio;
    bool mouseHeld = false;
    bool adHeld = false;       // the press went to an ad
    bool speakerHeld = false;  // the press went to the speaker
    Vec2 lastPointer{};
    std::vector<int> heldKeys;
    std::vector<std::string> requested;  // screenshots of the next frame drawn
    bool minimized = false, focused = true;
    bool away_ = false;  // minimised or out of focus, as last applied
    bool developerShown = false;

    ~Impl();
    void handleEvent(const SDL_Event& e, WindowRunResult& result, bool& quit);
    void render();
    bool saveScreenshot(const Screenshot& shot, std::uint64_t frame, std::string& error);
    // What the last frame drawn showed, as the notes beside a screenshot say it.
    void writeNotes(std::ostream& out, std::uint64_t frame);
    void updatePause();
    void letGo();
    bool openAudio();
    // The player's mute: shown by the speaker, applied to the sound output (opened on the first
    // unmute of a run that started muted) and, when the player chose it, kept in the store.
    void setMuted(bool muted, bool remember);
    float sceneScale(int width, int height) const;
    bool softwareRenderer = false;
};

// A software rasteriser spends its time filling pixels: the 3D scene gets at most
// kSoftwareScenePixels of them (at 540 x 960, 229 x 407), stretched over the window; the screen's
// text and panels are drawn at full resolution on top. That share keeps a frame's work within
// half of a 60 Hz frame on two processors.
constexpr double kSoftwareScenePixels = 540.0 * 960.0 * 0.18;

float Window::Impl::sceneScale(int width, int height) const {
    if (options.sceneScale > 0) return options.sceneScale;
    if (!softwareRenderer) return 1;
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    return static_cast<float>(
        std::clamp(std::sqrt(kSoftwareScenePixels / std::max(pixels, 1.0)), 0.25, 1.0));
}

// Takes things down in the reverse of their dependence: users of GL first, then the context, then
// its window, then SDL. The tests let it run on an Impl that was only partly built.
Window::Impl::~Impl() {
    if (audio) {
        // Sources of the world may still play after the window has gone: they find no output.
        world->services().extra.erase(std::type_index(typeid(AudioOutput)));
        audio->close();
    }
    // Done while the context still exists, as the renderer cannot release GL objects without one.
    renderer.reset();
    if (imgui) {
        // The back ends find their own data through the ImGui context, so they are shut down
        // before it is destroyed.
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which only this file
// has.
Window::~Window() = default;

std::unique_ptr<Window> Window::open(World& world, const WindowOptions& options,
                                     std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->world = &world;
    impl->options = options;
    impl->developerShown = options.developerOverlay && options.developerOverlayShown;
    // Leave the desktop's compositor alone and let a touch screen act as the mouse.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    if (!startVideo(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    const int w = std::clamp(options.width, 64, 16384), h = std::clamp(options.height, 64, 16384);
    if (!createContext(impl->window, impl->context, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN,
                       options.title, error))
        return nullptr;
    SDL_GL_MakeCurrent(impl->window, impl->context);
    // A frame that waits for the display is paced by it; where swapping does not wait (a virtual
    // display), the loop paces itself.
    SDL_GL_SetSwapInterval(options.unpaced ? 0 : 1);

    impl->renderer = window::startRenderer("OpenGL", impl->font, impl->canvas, error);
    if (!impl->renderer) return nullptr;
    {
        int dw = 1, dh = 1;
        SDL_GL_GetDrawableSize(impl->window, &dw, &dh);
        impl->renderer->warmUp(dw, dh);
        impl->renderer->loadModels(world);
    }
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        const std::string renderer = name;
        impl->softwareRenderer = renderer.find("llvmpipe") != std::string::npos ||
                                 renderer.find("softpipe") != std::string::npos ||
                                 renderer.find("SwiftShader") != std::string::npos;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    impl->imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written beside the player's files
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 12;
    ImGui::GetStyle().FrameRounding = 8;
    ImGui_ImplSDL2_InitForOpenGL(impl->window, impl->context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // Its shader and font texture are made on its first frame: make them now, not in the game's.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();

    // --mute silences this run only; the speaker's setting lasts.
    impl->setMuted(options.mute || window::FeedbackSounds::storedMuted(world.store()), false);
    impl->ads.attach(world, options.personInput, options.adUnitTiers);
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::Impl::openAudio() {
    auto out = std::make_shared<window::SdlAudio>();
    std::string audioError;
    if (!out->open(audioError)) {
        std::fprintf(stderr, "shoe-runner: no sound (%s)\n", audioError.c_str());
        return false;
    }
    audio = out;
    world->services().provide<AudioOutput>(std::static_pointer_cast<AudioOutput>(out));
    return true;
}

void Window::Impl::setMuted(bool muted, bool remember) {
    if (remember) window::FeedbackSounds::storeMuted(world->store(), muted);
    frame.setSoundMuted(muted);
    if (!muted && !audio) openAudio();
    if (audio) audio->setMuted(muted);
}

void Window::requestScreenshot(std::string path) { impl_->requested.push_back(std::move(path)); }
bool Window::soundMuted() const { return impl_->frame.soundMuted(); }
void Window::setNotice(std::string text) { impl_->frame.setNotice(std::move(text)); }

std::optional<Window::Bounds> Window::drawnBounds(const SceneObject& object) const {
    const window::View* view = impl_->frame.lastView();
    if (!view) return std::nullopt;
    const std::optional<window::Rect2> r = window::drawnBounds(*view, object);
    if (!r) return std::nullopt;
    return Bounds{r->x0, r->y0, r->x1, r->y1, view->width, view->height};
}

void Window::Impl::letGo() {
    if (mouseHeld) world->input().setPointer(false, lastPointer);
    mouseHeld = false;
    speakerHeld = false;
    ui.pointerCancel();
    ads.pointerUp(*world, -1, -1);
    for (int k : heldKeys) world->input().setKey(k, false);
    heldKeys.clear();
}

void Window::Impl::updatePause() {
    const bool away = minimized || !focused;
    // Acts only on a change, since one action can bring several events. If focus is lost and the
    // window then minimised, the game is paused once; restoring it without focus keeps it paused,
    // and only regaining focus resumes it.
    if (away == away_) return;
    away_ = away;
    if (away) {
        // What is held when the window goes away is released elsewhere, where the window does not
        // hear it: let go now rather than leave the runner steering or a key down forever.
        letGo();
        world->setApplicationPaused(true);
    } else {
        // A full-screen ad on screen holds its own pause: the game stays paused until it closes.
        world->setApplicationPaused(false);
    }
}

void Window::Impl::handleEvent(const SDL_Event& e, WindowRunResult& result, bool& quit) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    const bool person = options.personInput;
    switch (e.type) {
        case SDL_QUIT:
            quit = true;
            result.end = WindowRunResult::End::Closed;
            break;
        case SDL_WINDOWEVENT:
            if (!person) break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimized = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused = true;
                    break;
                default:
                    break;
            }
            updatePause();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            if (!person) break;
            // A press on the developer overlay (or its button) is the overlay's.
            if (e.type == SDL_MOUSEBUTTONDOWN && options.developerOverlay &&
                ImGui::GetIO().WantCaptureMouse)
                break;
            int w = 1, h = 1;
            SDL_GetWindowSize(window, &w, &h);
            const int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            const int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            if (e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT) break;
            const Vec2 ref = toReferencePixels(*world, x, y, w, h);
            // The screen is drawn in the drawable's pixels, which a high-density display has
            // more of than the window has points.
            int dw = 1, dh = 1;
            SDL_GL_GetDrawableSize(window, &dw, &dh);
            const float fx =
                static_cast<float>(x) * static_cast<float>(dw) / static_cast<float>(std::max(w, 1));
            const float fy =
                static_cast<float>(y) * static_cast<float>(dh) / static_cast<float>(std::max(h, 1));
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                // A press on an ad or the consent dialog is theirs; the game does not see it.
                if (ads.pointerDown(fx, fy)) {
                    adHeld = true;
                    break;
                }
                if (frame.soundButtonAt(fx, fy)) {
                    speakerHeld = true;
                    break;
                }
                mouseHeld = true;
                lastPointer = ref;
                ui.pointerDown(fx, fy);
                world->input().setPointer(true, ref);
            } else if (e.type == SDL_MOUSEBUTTONUP) {
                if (adHeld) {
                    adHeld = false;
                    ads.pointerUp(*world, fx, fy);
                    break;
                }
                if (speakerHeld) {
                    speakerHeld = false;
                    if (frame.soundButtonAt(fx, fy)) setMuted(!frame.soundMuted(), true);
                    break;
                }
                if (!mouseHeld) break;
                mouseHeld = false;
                ui.pointerUp(*world, fx, fy);
                world->input().setPointer(false, ref);
            } else if (mouseHeld) {
                lastPointer = ref;
                world->input().setPointer(true, ref);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F1 &&
                options.developerOverlay) {
                developerShown = !developerShown;
                break;
            }
            if (!person || e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F5 && options.reloadKey) {
                if (e.type == SDL_KEYDOWN) options.reloadKey();
                break;
            }
            if (e.key.keysym.sym == SDLK_ESCAPE && e.type == SDL_KEYDOWN) {
                quit = true;
                result.end = WindowRunResult::End::Closed;
                break;
            }
            if (const int k = gameKey(e.key.keysym.sym)) {
                const bool down = e.type == SDL_KEYDOWN;
                world->input().setKey(k, down);
                std::erase(heldKeys, k);
                if (down) heldKeys.push_back(k);
            }
            break;
        default:
            break;
    }
}

void Window::Impl::render() {
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // With fixed steps the screen's own motion (pulses, particles, the shake) follows the run's
    // clock too, so that the same run draws the same pictures.
    const double seconds = options.fixedStep
                               ? world->time().unscaledTime()
                               : std::chrono::duration<double>(WallClock::now() - opened).count();
    frame.draw(*world, *renderer, canvas, ui, ads, dw, dh, seconds, sceneScale(dw, dh));

    // Developer overlays (none by default) go over everything.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (options.developerOverlay) {
        if (options.developerButton) {
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            ImGui::SetNextWindowPos(ImVec2(6, display.y - 6), ImGuiCond_Always, ImVec2(0, 1));
            ImGui::SetNextWindowBgAlpha(0.4f);
            ImGui::Begin("##developer", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoFocusOnAppearing);
            if (ImGui::SmallButton("DEV")) developerShown = !developerShown;
            ImGui::End();
        }
        if (developerShown) options.developerOverlay();
    }
    ImGui::Render();
    glViewport(0, 0, dw, dh);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool Window::Impl::saveScreenshot(const Screenshot& shot, std::uint64_t frame, std::string& error) {
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) *
                                      3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, dw, dh, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows start at the bottom; the file's at the top.
    const std::size_t row = static_cast<std::size_t>(dw) * 3;
    for (int y = 0; y < dh / 2; ++y)
        std::swap_ranges(
            pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row),
            pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + 1) * row),
            pixels.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(dh - 1 - y) * row));
    if (!stbi_write_png(shot.path.c_str(), dw, dh, 3, pixels.data(), static_cast<int>(row))) {
        error = "cannot write the screenshot " + shot.path;
        return false;
    }
    // What the frame showed, for checking a screenshot without reading pixels as text.
    std::ofstream info(shot.path + ".txt");
    writeNotes(info, frame);
    if (!info) {
        error = "cannot write " + shot.path + ".txt";
        return false;
    }
    return true;
}

void Window::Impl::writeNotes(std::ostream& info, std::uint64_t frame) {
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    info << "frame " << frame << "\n";
    info << "size " << dw << " " << dh << "\n";
    info << "scene " << world->activeSceneName() << "\n";
    info << "paused " << (world->applicationPaused() ? 1 : 0) << "\n";
    info << "objects " << renderer->objectsDrawn() << "\n";
    const float sx = 1, sy = 1;  // the screen is drawn in the drawable's pixels
    for (const auto& t : ui.drawnTexts()) {
        std::string text = t.text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::replace(text.begin(), text.end(), '\t', ' ');
        info << (t.label3d ? "label3d" : "text") << "\t" << t.object << "\t"
             << static_cast<int>(t.x0 * sx) << " " << static_cast<int>(t.y0 * sy) << " "
             << static_cast<int>(t.x1 * sx) << " " << static_cast<int>(t.y1 * sy) << "\t" << text
             << "\n";
        if (t.ink.width() > 0)
            info << "ink\t" << t.object << "\t" << static_cast<int>(std::floor(t.ink.x0)) << " "
                 << static_cast<int>(std::floor(t.ink.y0)) << " "
                 << static_cast<int>(std::ceil(t.ink.x1)) << " "
                 << static_cast<int>(std::ceil(t.ink.y1)) << "\t" << text << "\n";
    }
    for (const auto& line : ads.describe()) info << "ad\t" << line << "\n";
    if (!this->frame.notice().empty()) info << "notice\t" << this->frame.notice() << "\n";
    std::vector<window::ScreenUi::Kept> keep = ui.keepClear();
    if (const window::Rect2& speaker = this->frame.speakerDrawn(); speaker.width() > 0)
        keep.push_back({"speaker", speaker});
    for (const auto& k : keep)
        info << "keep\t" << k.object << "\t" << static_cast<int>(k.rect.x0) << " "
             << static_cast<int>(k.rect.y0) << " " << static_cast<int>(k.rect.x1) << " "
             << static_cast<int>(k.rect.y1) << "\n";
    // The speaker's state and every feedback sound played so far, for tests that listen.
    info << "speaker\t" << (this->frame.soundMuted() ? "muted" : "on") << "\n";
    info << "sounds\t";
    for (const auto& p : this->frame.sounds().played()) info << window::cueName(p.cue) << " ";
    info << "\n";
}

WindowRunResult Window::run(const std::function<bool(double delta)>& step) {
    Impl& m = *impl_;
    WindowRunResult result;
    std::vector<Screenshot> shots = m.options.screenshots;
    std::sort(shots.begin(), shots.end(),
              [](const Screenshot& a, const Screenshot& b) { return a.frame < b.frame; });
    std::size_t nextShot = 0;
    // Frame times are kept only when they are to be printed.
    const bool stats = m.options.frameStats;
    std::vector<double> work, intervals, sim, draw;
    const auto save = [&](const Screenshot& shot, const std::string& path) {
        std::string error;
        if (!m.saveScreenshot(shot, result.frames, error)) {
            result.end = WindowRunResult::End::Error;
            result.error = error;
            return false;
        }
        result.saved.push_back(path);
        return true;
    };
    std::ofstream notes;
    if (!m.options.notesLog.empty()) {
        notes.open(m.options.notesLog);
        if (!notes) {
            result.end = WindowRunResult::End::Error;
            result.error = "cannot write " + m.options.notesLog;
            return result;
        }
    }
    RealClock clock;
    clock.nextFrameDelta();
    const double frameBudget = m.options.maxFps > 0 ? 1000.0 / m.options.maxFps : 0.0;
    WallClock::time_point lastStart = WallClock::now();
    WallClock::time_point deadline = lastStart;
    bool quit = false;
    while (!quit) {
        const WallClock::time_point start = WallClock::now();
        if (stats && result.frames > 0)
            intervals.push_back(
                std::chrono::duration<double, std::milli>(start - lastStart).count());
        lastStart = start;
        SDL_Event e;
        while (SDL_PollEvent(&e)) m.handleEvent(e, result, quit);
        if (quit) break;
        m.ads.beforeFrame(*m.world);
        // A stall (a dragged window, a debugger) is not game time.
        const double real = std::min(clock.nextFrameDelta(), 0.25);
        const WallClock::time_point simStart = WallClock::now();
        if (!step(m.options.fixedStep ? m.options.step : real)) {
            result.end = WindowRunResult::End::StepperDone;
            break;
        }
        ++result.frames;
        if (stats) sim.push_back(millisSince(simStart));
        const WallClock::time_point drawStart = WallClock::now();
        m.render();
        if (stats) draw.push_back(millisSince(drawStart));
        if (notes.is_open()) {
            m.writeNotes(notes, result.frames);
            if (!notes) {
                result.end = WindowRunResult::End::Error;
                result.error = "cannot write " + m.options.notesLog;
                return result;
            }
        }
        for (const std::string& path : m.requested)
            if (!save({result.frames, path}, path)) return result;
        m.requested.clear();
        while (nextShot < shots.size() && shots[nextShot].frame <= result.frames) {
            if (shots[nextShot].frame == result.frames &&
                !save(shots[nextShot], shots[nextShot].path))
                return result;
            ++nextShot;
        }
        SDL_GL_SwapWindow(m.window);
        if (stats) work.push_back(millisSince(start));
        if (!shots.empty() && nextShot == shots.size()) {
            result.end = WindowRunResult::End::ScreenshotsDone;
            break;
        }
        if (!m.options.unpaced && frameBudget > 0) {
            // Deadlines on a fixed grid, so that a sleep that overshoots is made up by the next
            // one; a late frame starts a new grid rather than rushing to catch up.
            const auto budget = std::chrono::duration_cast<WallClock::duration>(
                std::chrono::duration<double, std::milli>(frameBudget));
            deadline += budget;
            const auto now = WallClock::now();
            if (deadline < now)
                deadline = now;
            else
                std::this_thread::sleep_until(deadline);
        }
    }
    if (stats) {
        const FrameTimeStats w = frameTimeStats(work);
        const FrameTimeStats iv = frameTimeStats(intervals);
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(m.window, &dw, &dh);
        std::printf(
            "frame-stats: %zu frames at %dx%d, work per frame: median %.2f ms, 99th "
            "percentile %.2f ms, max %.2f ms (frame %zu), first frame %.2f ms\n",
            w.frames, dw, dh, w.median, w.p99, w.max,
            work.empty() ? std::size_t{0}
                         : static_cast<std::size_t>(std::max_element(work.begin(), work.end()) -
                                                    work.begin()) +
                               1,
            work.empty() ? 0.0 : work.front());
        std::printf(
            "frame-stats: frame interval: median %.2f ms, 99th percentile %.2f ms, max "
            "%.2f ms (%s)\n",
            iv.median, iv.p99, iv.max,
            glGetString(GL_RENDERER) ? reinterpret_cast<const char*>(glGetString(GL_RENDERER))
                                     : "?");
        const FrameTimeStats si = frameTimeStats(sim), dr = frameTimeStats(draw);
        std::printf(
            "frame-stats: of which game frame: median %.2f ms, 99th percentile %.2f ms; "
            "drawing (before the swap): median %.2f ms, 99th percentile %.2f ms\n",
            si.median, si.p99, dr.median, dr.p99);
        if (m.audio)
            std::printf("frame-stats: %llu sound clips played\n",
                        static_cast<unsigned long long>(m.audio->clipsPlayed()));
        std::fflush(stdout);
    }
    return result;
}

}  // namespace engine
