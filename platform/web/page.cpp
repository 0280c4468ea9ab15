#include "platform/web/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/components.h"
#include "platform/web/openal_audio.h"
#include "platform/window/ads_overlay.h"
#include "platform/window/canvas2d.h"
#include "platform/window/font_atlas.h"
#include "platform/window/gl.h"
#include "platform/window/model_file.h"
#include "platform/window/renderer.h"
#include "platform/window/screen_frame.h"
#include "platform/window/screen_ui.h"

namespace engine::web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr std::uint64_t kFramesPerClockRead = 16;  // about 0.1 ms of frames in a fast batch

// clang-format off
// The named frame's picture and what the ads showed in it, kept for whoever drives the page (the
// browser tests).
EM_JS(void, shoe_page_keep_shot, (const char* name, const char* adsJson), {
    const canvas = document.getElementById("canvas");
    const shoeRunner = globalThis.shoeRunner = globalThis.shoeRunner || {};
    shoeRunner.shots = shoeRunner.shots || {};
    shoeRunner.shotAds = shoeRunner.shotAds || {};
    shoeRunner.shots[UTF8ToString(name)] = canvas.toDataURL("image/png");
    shoeRunner.shotAds[UTF8ToString(name)] = JSON.parse(UTF8ToString(adsJson));
});
// The first picture is on the page: the shell takes its loading bar away.
EM_JS(void, shoe_page_first_frame, (double ms), {
    const shoeRunner = globalThis.shoeRunner = globalThis.shoeRunner || {};
    shoeRunner.firstFrameMs = ms;
    if (shoeRunner.onFirstFrame) shoeRunner.onFirstFrame(ms);
});
// What the frame showed, for the browser tests, when they ask (shoeRunner.noteFrames = true).
EM_JS(int, shoe_page_notes_wanted, (), {
    return globalThis.shoeRunner && shoeRunner.noteFrames ? 1 : 0;
});
EM_JS(void, shoe_page_note_frame, (const char* json), {
    shoeRunner.frame = JSON.parse(UTF8ToString(json));
});
EM_JS(int, shoe_page_hidden, (), { return document.visibilityState === "hidden" ? 1 : 0; });
// clang-format on

double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string jsonTexts(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (const auto& t : texts) out += (out.size() > 1 ? "," : "") + jsonText(t);
    return out + "]";
}

int gameKey(const char* key) {
    if (!key || !key[0] || key[1]) return 0;
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return 'A' + (c - 'a');
    if (c >= 'A' && c <= 'Z') return c;
    if (c >= '0' && c <= '9') return c;
    return 0;
}

}  // namespace

struct Page::Impl {
    World* world = nullptr;
    PageOptions options;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::unique_ptr<window::Renderer> renderer;
    bool rendererStarted = false;                              // its programs and font are ready
    std::unique_ptr<window::ModelFolderReading> modelReading;  // the start's, while it reads
    window::FontAtlas font;
    window::Canvas2D canvas;
    window::ScreenUi ui;
    window::AdsOverlay ads;
    window::ScreenFrame frame;
    std::shared_ptr<OpenAlAudio> audio;
    bool audioWanted = false;  // not muted, and the sound output not opened yet
    double cssWidth = 1, cssHeight = 1;
    int pixelWidth = 1, pixelHeight = 1;

    // The pointer: the first touch, or the mouse's left button.
    enum class Holder { None, Mouse, Touch };
    Holder holder = Holder::None;
    long touchId = -1;
    bool adHeld = false;       // the press went to an ad or the consent dialog
    bool speakerHeld = false;  // the press went to the speaker
    Vec2 lastPointer{};
    std::vector<int> heldKeys;

    bool hidden = false;
    int timesHidden = 0;
    int paced = 0;  // holds of Page::pace
    std::vector<std::string> requested;

    std::function<std::string()> noteAlso;
    std::function<bool(double)> step;
    std::function<void(const PageRunStats&)> ended;
    bool running = false;
    double lastTick = -1;
    std::vector<double> logic;            // ms a frame: one frame's, or a fast batch's average
    std::vector<double> work, intervals;  // ms: each animation frame's, from the second on
    double lastTickStart = -1;
    PageRunStats stats;

    ~Impl();
    void resize();
    Vec2 toReference(double px, double py) const;
    void press(double x, double y);
    void drag(double x, double y);
    void release(double x, double y);
    void letGo();
    bool openAudio();
    // Opens the sound output if it is wanted and not open yet.
    void openAudioIfWanted();
    // The player's mute: shown by the speaker, applied to the sound output (opened on the first
    // unmute of a run that started muted) and, when the player chose it, kept in the store.
    void setMuted(bool muted, bool remember);
    void setHidden(bool nowHidden);
    bool stepOnce(double delta);
    void noteLogic(double ms, std::uint64_t frames);
    void tick();
    void finish();
    void draw();
    void noteFrame();
    void keepShots();
};

Page::Impl::~Impl() {
    if (running) emscripten_cancel_main_loop();
    if (audio) {
        world->services().extra.erase(std::type_index(typeid(AudioOutput)));
        audio.reset();
    }
    emscripten_html5_remove_all_event_listeners();
    if (context) {
        emscripten_webgl_make_context_current(context);
        renderer.reset();
        emscripten_webgl_destroy_context(context);
    }
}

void Page::Impl::resize() {
    double w = 1, h = 1;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 0.5, 4.0);
    cssWidth = std::max(w, 1.0);
    cssHeight = std::max(h, 1.0);
    const int pw = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    if (pw != pixelWidth || ph != pixelHeight) {
        pixelWidth = pw;
        pixelHeight = ph;
        emscripten_set_canvas_element_size(kCanvas, pw, ph);
    }
}

// Canvas pixels to the engine's screen (origin bottom left), through the phone's area on it.
Vec2 Page::Impl::toReference(double px, double py) const {
    const Vec2 ref = world->screenSize();
    const window::ScreenArea a =
        window::phoneArea(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    const double fx = std::clamp((px - a.x) / std::max(a.w, 1.0f), 0.0, 1.0);
    const double fy = std::clamp((py - a.y) / std::max(a.h, 1.0f), 0.0, 1.0);
    return {static_cast<float>(fx) * ref.x, static_cast<float>(1.0 - fy) * ref.y};
}

// The pointer in CSS pixels from the viewport's top left (the canvas's corner), as events give
// it; the screen and the ads work in the canvas's device pixels.
void Page::Impl::press(double x, double y) {
    openAudioIfWanted();
    const double px = x * pixelWidth / cssWidth, py = y * pixelHeight / cssHeight;
    const auto fx = static_cast<float>(px), fy = static_cast<float>(py);
    // A press on an ad or the consent dialog is theirs; the game does not see it.
    if (ads.pointerDown(fx, fy)) {
        adHeld = true;
        return;
    }
    if (frame.soundButtonAt(fx, fy)) {
        speakerHeld = true;
        return;
    }
    lastPointer = toReference(px, py);
    ui.pointerDown(fx, fy);
    world->input().setPointer(true, lastPointer);
}

void Page::Impl::drag(double x, double y) {
    if (adHeld || speakerHeld) return;
    lastPointer = toReference(x * pixelWidth / cssWidth, y * pixelHeight / cssHeight);
    world->input().setPointer(true, lastPointer);
}

void Page::Impl::release(double x, double y) {
    const double px = x * pixelWidth / cssWidth, py = y * pixelHeight / cssHeight;
    const auto fx = static_cast<float>(px), fy = static_cast<float>(py);
    if (adHeld) {
        adHeld = false;
        ads.pointerUp(*world, fx, fy);
        return;
    }
    if (speakerHeld) {
        speakerHeld = false;
        if (frame.soundButtonAt(fx, fy)) setMuted(!frame.soundMuted(), true);
        return;
    }
    lastPointer = toReference(px, py);
    ui.pointerUp(*world, fx, fy);
    world->input().setPointer(false, lastPointer);
}

void Page::Impl::letGo() {
    if (holder != Holder::None && !adHeld && !speakerHeld)
        world->input().setPointer(false, lastPointer);
    holder = Holder::None;
    touchId = -1;
    adHeld = false;
    speakerHeld = false;
    ui.pointerCancel();
    ads.pointerUp(*world, -1, -1);
    for (const int k : heldKeys) world->input().setKey(k, false);
    heldKeys.clear();
}

void Page::Impl::setHidden(bool nowHidden) {
    if (nowHidden == hidden) return;
    hidden = nowHidden;
    if (hidden) {
        ++timesHidden;
        // What is held when the page goes away is let go elsewhere, where the page does not
        // hear it.
        letGo();
        world->setApplicationPaused(true);
    } else {
        world->setApplicationPaused(false);
    }
}

namespace {

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
    auto& m = *static_cast<Page::Impl*>(data);
    if (!m.options.personInput) return EM_TRUE;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (m.holder != Page::Impl::Holder::None) continue;
            m.holder = Page::Impl::Holder::Touch;
            m.touchId = t.identifier;
            m.press(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
        } else if (m.holder == Page::Impl::Holder::Touch && t.identifier == m.touchId) {
            const auto x = static_cast<double>(t.clientX), y = static_cast<double>(t.clientY);
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                m.drag(x, y);
            } else if (type == EMSCRIPTEN_EVENT_TOUCHEND) {
                m.holder = Page::Impl::Holder::None;
                m.touchId = -1;
                m.release(x, y);
            } else {
                m.letGo();  // cancelled: the system took the touch, nothing is pressed
            }
        }
    }
    return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    auto& m = *static_cast<Page::Impl*>(data);
    if (!m.options.personInput) return EM_FALSE;
    const double x = static_cast<double>(e->clientX), y = static_cast<double>(e->clientY);
    using Holder = Page::Impl::Holder;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0 || m.holder != Holder::None) return EM_FALSE;
            m.holder = Holder::Mouse;
            m.press(x, y);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (m.holder == Holder::Mouse) m.drag(x, y);
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0 || m.holder != Holder::Mouse) return EM_FALSE;
            m.holder = Holder::None;
            m.release(x, y);
            return EM_TRUE;
        default:
            return EM_FALSE;
    }
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* data) {
    auto& m = *static_cast<Page::Impl*>(data);
    if (!m.options.personInput || e->repeat) return EM_FALSE;
    const int k = gameKey(e->key);
    if (k == 0 || e->ctrlKey || e->metaKey || e->altKey) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down) m.openAudioIfWanted();
    m.world->input().setKey(k, down);
    std::erase(m.heldKeys, k);
    if (down) m.heldKeys.push_back(k);
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    static_cast<Page::Impl*>(data)->setHidden(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* data) {
    // The pointer and keys are let go where the page does not hear it.
    auto& m = *static_cast<Page::Impl*>(data);
    if (m.options.personInput) m.letGo();
    return EM_FALSE;
}

void tickThunk(void* data) { static_cast<Page::Impl*>(data)->tick(); }

}  // namespace

bool Page::Impl::stepOnce(double delta) {
    ads.beforeFrame(*world);
    if (!step(delta)) return false;
    ++stats.frames;
    return true;
}

void Page::Impl::noteLogic(double ms, std::uint64_t frames) {
    if (frames == 0) return;
    logic.push_back(ms / static_cast<double>(frames));
    stats.logicTotalMs += ms;
}

void Page::Impl::tick() {
    if (!running) return;
    resize();
    const double now = emscripten_get_now();
    if (lastTickStart >= 0) intervals.push_back(now - lastTickStart);
    lastTickStart = now;
    if (options.fixedStep) {
        // Fast: frames for about two thirds of a 60 Hz frame, then one picture. A reading of the
        // page's clock costs a good part of a frame's logic, so the batch reads it every
        // kFramesPerClockRead frames and is timed as a whole.
        const double until = now + (options.fast ? 11.0 : 0.0);
        std::uint64_t ran = 0;
        bool more = true;
        // A picture asked for, or someone outside awaited, ends the batch.
        do {
            more = stepOnce(options.step);
            if (more) ++ran;
        } while (more && options.fast && paced == 0 && requested.empty() &&
                 (options.steadyFrames > 0
                      ? ran < static_cast<std::uint64_t>(options.steadyFrames)
                      : (ran % kFramesPerClockRead != 0 || emscripten_get_now() < until)));
        noteLogic(emscripten_get_now() - now, ran);
        if (!more) return finish();
    } else {
        // A stall (a background tab, a debugger) is not game time.
        const double delta =
            lastTick < 0 ? options.step : std::min((now - lastTick) / 1000.0, 0.25);
        lastTick = now;
        if (!stepOnce(delta)) return finish();
        noteLogic(emscripten_get_now() - now, 1);
    }
    draw();
    if (stats.firstFrameMs == 0) {
        stats.firstFrameMs = emscripten_get_now();
        shoe_page_first_frame(stats.firstFrameMs);
    } else {
        work.push_back(emscripten_get_now() - now);
        // Where no person will press anything, the sound opens after the first frame.
        if (!options.personInput) openAudioIfWanted();
    }
    keepShots();
}

void Page::Impl::finish() {
    running = false;
    emscripten_cancel_main_loop();
    if (!requested.empty()) {
        draw();
        keepShots();
    }
    letGo();
    stats.logicMedianMs = percentile(logic, 0.5);
    stats.logicP99Ms = percentile(logic, 0.99);
    stats.workMedianMs = percentile(work, 0.5);
    stats.workP99Ms = percentile(work, 0.99);
    stats.intervalMedianMs = percentile(intervals, 0.5);
    stats.intervalP99Ms = percentile(intervals, 0.99);
    stats.intervalsLong = static_cast<std::uint64_t>(
        std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 25; }));
    if (ended) ended(stats);
}

void Page::Impl::draw() {
    emscripten_webgl_make_context_current(context);
    // With fixed steps the screen's own motion follows the run's clock, as in the window: the
    // same script draws the same pictures.
    frame.draw(*world, *renderer, canvas, ui, ads, pixelWidth, pixelHeight,
               options.fixedStep ? world->time().unscaledTime() : emscripten_get_now() / 1000.0);
    if (shoe_page_notes_wanted()) noteFrame();
}

void Page::Impl::keepShots() {
    if (requested.empty()) return;
    const std::string shownAds =
        "{\"lines\":" + jsonTexts(ads.describe()) + ",\"texts\":" + jsonTexts(ads.texts()) + "}";
    for (const auto& name : requested) shoe_page_keep_shot(name.c_str(), shownAds.c_str());
    requested.clear();
}

// The texts drawn and the phone's screen area (both in CSS pixels from the viewport's top left,
// the area as x, y, width, height), the scene, the world's frame count and the pointer the world
// was given, as JSON for the page's shoeRunner.frame.
void Page::Impl::noteFrame() {
    const double kx = cssWidth / pixelWidth, ky = cssHeight / pixelHeight;
    const Vec2 p = world->input().pointerPosition();
    const window::ScreenArea a =
        window::phoneArea(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    std::string json = "{\"scene\":" + jsonText(world->activeSceneName()) +
                       ",\"frames\":" + std::to_string(world->time().frameCount()) + ",\"area\":[" +
                       std::to_string(a.x * kx) + "," + std::to_string(a.y * ky) + "," +
                       std::to_string(a.w * kx) + "," + std::to_string(a.h * ky) + "]" +
                       ",\"pointer\":[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                       (world->input().pointerHeld() ? "true" : "false") + "],\"texts\":[";
    bool first = true;
    for (const auto& t : ui.drawnTexts()) {
        json += (first ? "[" : ",[") + jsonText(t.object) + "," + jsonText(t.text) + "," +
                std::to_string(t.x0 * kx) + "," + std::to_string(t.y0 * ky) + "," +
                std::to_string(t.x1 * kx) + "," + std::to_string(t.y1 * ky) + "]";
        first = false;
    }
    json += "]";
    // The speaker (CSS pixels as the area, empty while hidden) and the feedback sounds so far.
    const window::Rect2& sp = frame.speakerDrawn();
    json += ",\"speaker\":{\"muted\":" + std::string(frame.soundMuted() ? "true" : "false") +
            ",\"rect\":[" + std::to_string(sp.x0 * kx) + "," + std::to_string(sp.y0 * ky) + "," +
            std::to_string(sp.width() * kx) + "," + std::to_string(sp.height() * ky) +
            "],\"sounding\":" + (audio && !audio->muted() ? "true" : "false") + "},\"sounds\":[";
    first = true;
    for (const auto& p : frame.sounds().played()) {
        json += (first ? "" : ",") + jsonText(window::cueName(p.cue));
        first = false;
    }
    json += "]";
    if (noteAlso) {
        const std::string members = noteAlso();
        if (!members.empty()) json += "," + members;
    }
    shoe_page_note_frame((json + "}").c_str());
}

bool Page::Impl::openAudio() {
    auto out = std::make_shared<OpenAlAudio>();
    std::string audioError;
    if (!out->open(audioError)) {
        std::fprintf(stderr, "shoe-runner: no sound (%s)\n", audioError.c_str());
        return false;
    }
    audio = out;
    world->services().provide<AudioOutput>(std::static_pointer_cast<AudioOutput>(out));
    return true;
}

void Page::Impl::openAudioIfWanted() {
    if (!audioWanted) return;
    audioWanted = false;
    if (openAudio()) audio->setMuted(frame.soundMuted());
}

void Page::Impl::setMuted(bool muted, bool remember) {
    if (remember) window::FeedbackSounds::storeMuted(world->store(), muted);
    frame.setSoundMuted(muted);
    if (audio) {
        audio->setMuted(muted);
        return;
    }
    audioWanted = !muted;
    if (remember) openAudioIfWanted();  // the person's own tap: the page may start its sound
}

Page::Page(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Page::~Page() = default;

std::unique_ptr<Page> Page::open(World& world, const PageOptions& options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->world = &world;
    impl->options = options;

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    attributes.antialias = EM_TRUE;
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    // The renderer uses WebGL 2's core alone; enabling every extension the browser offers, as
    // emscripten would, costs the page's start a round trip to the GPU for each.
    attributes.enableExtensionsByDefault = EM_FALSE;
    impl->context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (impl->context <= 0) {
        impl->context = 0;
        error = "this browser offers no WebGL 2";
        return nullptr;
    }
    emscripten_webgl_make_context_current(impl->context);
    impl->resize();

    Impl* m = impl.get();
    emscripten_set_touchstart_callback(kCanvas, m, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, m, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(kCanvas, m, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, m, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, m, EM_FALSE, onMouse);
    // Moves and the release are heard on the whole page, so that a drag off the canvas ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, m, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, m, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, m, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, m, EM_FALSE, onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, m, EM_FALSE, onBlur);
    emscripten_set_visibilitychange_callback(m, EM_FALSE, onVisibility);
    // A page opened out of sight starts paused.
    if (shoe_page_hidden()) m->setHidden(true);

    // --mute silences this run only; the speaker's setting lasts. The sound output opens later
    // (openAudioIfWanted).
    impl->setMuted(options.mute || window::FeedbackSounds::storedMuted(world.store()), false);
    impl->ads.attach(world, options.personInput, options.adUnitTiers);
    return std::unique_ptr<Page>(new Page(std::move(impl)));
}

bool Page::run(std::function<bool(double)> step, std::function<void(const PageRunStats&)> ended,
               std::string& error) {
    Impl& m = *impl_;
    Progress started = Progress::More;
    while (started == Progress::More) started = startRenderer(error);
    if (started == Progress::Failed) return false;
    m.step = std::move(step);
    m.ended = std::move(ended);
    m.running = true;
    // On the page's animation frames; main returns and the page keeps the module alive.
    emscripten_set_main_loop_arg(tickThunk, &m, 0, EM_FALSE);
    return true;
}

Page::Progress Page::startRenderer(std::string& error) {
    Impl& m = *impl_;
    if (m.rendererStarted) return Progress::Done;
    emscripten_webgl_make_context_current(m.context);
    if (!m.renderer) {
        // The one extension the renderer asks for: with it the page can see whether a program
        // is built without waiting for the GPU's side to finish it.
        window::Renderer::InSteps steps;
        steps.canAskBuilt =
            emscripten_webgl_enable_extension(m.context, "KHR_parallel_shader_compile");
        m.renderer = std::make_unique<window::Renderer>(steps);
        return Progress::More;
    }
    if (!m.renderer->startStep()) return Progress::More;
    if (!window::finishRendererStart(*m.renderer, "WebGL 2", m.font, m.canvas, error)) {
        m.renderer.reset();
        return Progress::Failed;
    }
    m.rendererStarted = true;
    return Progress::Done;
}

Page::Progress Page::readModelFile() {
    Impl& m = *impl_;
    const ModelLibrary* models = m.world->services().find<ModelLibrary>();
    if (!models || models->loaded()) return Progress::Done;
    if (!m.modelReading)
        m.modelReading = std::make_unique<window::ModelFolderReading>(models->folders());
    if (m.modelReading->step(1)) return Progress::More;
    m.modelReading.reset();
    return Progress::Done;
}

void Page::makeModelMeshes() {
    Impl& m = *impl_;
    if (!m.rendererStarted) return;  // the first frame makes them
    emscripten_webgl_make_context_current(m.context);
    m.renderer->loadModels(*m.world);
}

void Page::requestScreenshot(std::string name) { impl_->requested.push_back(std::move(name)); }

std::optional<Page::Bounds> Page::drawnBounds(const SceneObject& object) const {
    const Impl& m = *impl_;
    const window::View* view = m.frame.lastView();
    if (!view) return std::nullopt;
    const std::optional<window::Rect2> r = window::drawnBounds(*view, object);
    if (!r) return std::nullopt;
    const double kx = m.cssWidth / view->width, ky = m.cssHeight / view->height;
    return Bounds{r->x0 * kx, r->y0 * ky, r->x1 * kx, r->y1 * ky, m.cssWidth, m.cssHeight};
}
void Page::noteAlso(std::function<std::string()> members) { impl_->noteAlso = std::move(members); }
void Page::pace(bool on) { impl_->paced = std::max(0, impl_->paced + (on ? 1 : -1)); }
int Page::timesHidden() const { return impl_->timesHidden; }
bool Page::hidden() const { return impl_->hidden; }

}  // namespace engine::web
