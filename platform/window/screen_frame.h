// One picture of the world as every front end draws it: the 3D view (shaken for a moment after
// a crash), the renderer's flourishes turned into the screen's sparkles and confetti, the
// screen's panels, the ads on screen, and the 2D layer over it all. The window and the browser
// page each own one and call draw() once a frame with their drawable's size in pixels.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/window/ads_overlay.h"
#include "platform/window/canvas2d.h"
#include "platform/window/renderer.h"
#include "platform/window/screen_ui.h"

namespace engine::window {

// Starts the renderer on the front end's current GL context (`gl` names it in the error: "OpenGL",
// "WebGL 2") and bakes the screen's font for it and the 2D layer; `font` must outlive both. Null
// with `error` set when the shaders are refused or the font cannot be read.
std::unique_ptr<Renderer> startRenderer(const char* gl, FontAtlas& font, Canvas2D& canvas,
                                        std::string& error);

class ScreenFrame {
public:
    // `seconds`: the front end's wall clock (any origin), for the shake, presses and pulses.
    void draw(World& world, Renderer& renderer, Canvas2D& canvas, ScreenUi& ui, AdsOverlay& ads,
              int width, int height, double seconds, float sceneScale = 1);

private:
    double shakeFrom_ = -10;  // when the last crash was, on `seconds`' clock
};

}  // namespace engine::window
