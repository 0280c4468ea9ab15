// One picture of the world as every front end draws it: the 3D view (shaken for a moment after
// a crash), the renderer's flourishes turned into the screen's sparkles and confetti, the
// screen's panels, the speaker that mutes the sound, the ads on screen, and the 2D layer over it
// all; what the picture shows is also heard (FeedbackSounds). The window and the browser page
// each own one and call draw() once a frame with their drawable's size in pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/window/ads_overlay.h"
#include "platform/window/canvas2d.h"
#include "platform/window/feedback_sounds.h"
#include "platform/window/renderer.h"
#include "platform/window/screen_ui.h"

namespace engine::window {

// Starts the renderer on the front end's current GL context (`gl` names it in the error: "OpenGL",
// "WebGL 2") and bakes the screen's font for it and the 2D layer; `font` must outlive both. Null
// with `error` set when the shaders are refused or the font cannot be read.
std::unique_ptr<Renderer> startRenderer(const char* gl, FontAtlas& font, Canvas2D& canvas,
                                        std::string& error);
// The same for a renderer started in steps (Renderer::InSteps), once its start has ended: false
// with `error` set as above.
bool finishRendererStart(Renderer& renderer, const char* gl, FontAtlas& font, Canvas2D& canvas,
                         std::string& error);

class ScreenFrame {
public:
    // `seconds`: the front end's wall clock (any origin), for the shake, presses and pulses.
    void draw(World& world, Renderer& renderer, Canvas2D& canvas, ScreenUi& ui, AdsOverlay& ads,
              int width, int height, double seconds, float sceneScale = 1);
    // The view of the last frame drawn (none before the first).
    const View* lastView() const { return drawn_ ? &view_ : nullptr; }

    FeedbackSounds& sounds() { return sounds_; }

    // The speaker near the bottom-right corner of the phone's screen, beside where banners go:
    // the player's mute. It shows `muted`; it takes a press only where the last frame drew it.
    void setSoundMuted(bool muted) { muted_ = muted; }
    bool soundMuted() const { return muted_; }
    bool soundButtonAt(float x, float y) const { return speaker_.contains(x, y); }
    const Rect2& speakerDrawn() const { return speaker_; }
    static Rect2 speakerRect(const ScreenArea& phone);

    // A developer's notice drawn over everything, ads included, near the top of the phone's
    // screen (a content file that does not read, while the game plays on); empty: none.
    void setNotice(std::string text) { notice_ = std::move(text); }
    const std::string& notice() const { return notice_; }

private:
    std::string notice_;
    double shakeFrom_ = -10;  // when the last crash was, on `seconds`' clock
    FeedbackSounds sounds_;
    std::vector<Flourish> flourishes_;  // this frame's, for the sounds
    bool muted_ = false;
    Rect2 speaker_{};  // where it was drawn last, empty while hidden
    View view_;
    bool drawn_ = false;
};

// The speaker icon in `r`, crossed out when `muted`.
void drawSpeaker(Canvas2D& canvas, const Rect2& r, bool muted);

// `text` broken into lines no wider than `width` at `px`: at spaces, and inside a word (a long
// path) where the word alone is wider.
std::vector<std::string> wrapText(const Canvas2D& canvas, const std::string& text, float px,
                                  float width);
// The notice banner: a heading and the wrapped `text` on a dark red panel across the phone's
// screen; returns the panel's rectangle.
Rect2 drawNotice(Canvas2D& canvas, const ScreenArea& phone, const std::string& text);

}  // namespace engine::window
