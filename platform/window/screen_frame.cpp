#include "platform/window/screen_frame.h"

#include <algorithm>
#include <cmath>

namespace engine::window {

std::unique_ptr<Renderer> startRenderer(const char* gl, FontAtlas& font, Canvas2D& canvas,
                                        std::string& error) {
    auto renderer = std::make_unique<Renderer>();
    if (!renderer->ok()) {
        error = std::string("the ") + gl + " renderer did not start: " + renderer->error();
        return nullptr;
    }
    std::string fontError;
    if (!font.load(defaultFontPath(), fontError)) {
        error = "no font for the screen: " + fontError;
        return nullptr;
    }
    renderer->setFont(font);
    canvas.setFont(&font);
    return renderer;
}

void ScreenFrame::draw(World& world, Renderer& renderer, Canvas2D& canvas, ScreenUi& ui,
                       AdsOverlay& ads, int width, int height, double seconds, float sceneScale) {
    // A crash shakes the view for a moment, less and less.
    Vec3 shake{};
    if (const double t = seconds - shakeFrom_; t >= 0 && t < 0.4) {
        const float k = static_cast<float>(0.4 - t) * 0.9f;
        shake = {k * std::sin(static_cast<float>(t) * 90.0f),
                 k * std::cos(static_cast<float>(t) * 70.0f), 0};
    }
    const View view = sceneView(world, width, height, shake);
    const ScreenArea phone = phoneArea(static_cast<float>(width), static_cast<float>(height));
    // A full-screen ad over the whole window hides the scene and the screen's panels: they are
    // laid out (their texts noted, their buttons placed) but not drawn.
    const bool hidden =
        AdsOverlay::hidesScreen(world) && phone.x <= 0 && phone.w >= static_cast<float>(width);
    renderer.prepare(world, view);
    const float uiScale = std::min(phone.w / 1080.0f, phone.h / 1920.0f);
    for (const auto& f : renderer.flourishes()) {
        switch (f.kind) {
            case Flourish::Sparkle:
                ui.sparkle(f.x, f.y, f.color, uiScale * 2);
                break;
            case Flourish::Confetti:
                ui.confetti(f.x, f.y, uiScale * 2);
                break;
            case Flourish::Crash:
                shakeFrom_ = seconds;
                break;
            case Flourish::None:
                break;
        }
    }

    canvas.clear();
    ui.beginFrame();
    for (const auto& l : renderer.labels())
        ui.noteText({l.object, l.text, l.rect.x0, l.rect.y0, l.rect.x1, l.rect.y1, true});
    ui.drawScreen(world, phone, canvas, seconds);
    ui.drawEffects(canvas, seconds, uiScale * 2);
    if (hidden) canvas.clear();
    ads.draw(world, canvas, phone, seconds);
    // Neither the scene nor the 2D layer under an ad, panel or card that covers the whole window
    // is drawn.
    const std::size_t cover =
        canvas.lastCover(static_cast<float>(width), static_cast<float>(height));
    if (!hidden && cover == Canvas2D::kNoCover)
        renderer.drawScene(world, view, sceneScale);
    else
        renderer.clearWindow(width, height);
    renderer.drawCanvas(world, canvas, width, height, cover == Canvas2D::kNoCover ? 0 : cover);
}

}  // namespace engine::window
