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
    view_ = view;
    drawn_ = true;
    const ScreenArea phone = phoneArea(static_cast<float>(width), static_cast<float>(height));
    // A full-screen ad over the whole window hides the scene and the screen's panels: they are
    // laid out (their texts noted, their buttons placed) but not drawn.
    const bool hidden =
        AdsOverlay::hidesScreen(world) && phone.x <= 0 && phone.w >= static_cast<float>(width);
    // The screen is laid out first: the world's labels keep clear of the texts that nothing may
    // be drawn over.
    canvas.clear();
    ui.beginFrame();
    ui.drawScreen(world, phone, canvas, seconds);
    renderer.keepLabelsClearOf(ui.clearTexts());
    renderer.prepare(world, view, sceneScale);
    for (const auto& l : renderer.labels())
        ui.noteText({l.object, l.text, l.rect.x0, l.rect.y0, l.rect.x1, l.rect.y1, true});
    const float uiScale = std::min(phone.w / 1080.0f, phone.h / 1920.0f);
    flourishes_.clear();
    for (const auto& f : renderer.flourishes()) {
        flourishes_.push_back(f.kind);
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
            case Flourish::Filed:
                ui.sparkle(f.x, f.y, {1.0f, 0.7f, 0.1f, 1}, uiScale * 2);
                break;
            case Flourish::Finish:
            case Flourish::None:
                break;
        }
    }

    ui.drawEffects(canvas, seconds, uiScale * 2);
    sounds_.observe(world, flourishes_, ui.labelChanges(), seconds);
    speaker_ = speakerRect(phone);
    drawSpeaker(canvas, speaker_, muted_);
    if (hidden) {
        canvas.clear();
        speaker_ = {};
    }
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

Rect2 ScreenFrame::speakerRect(const ScreenArea& phone) {
    // Right of the banners (they keep to the middle 78% of the width), above the bottom
    // corner's small print (the menu's version).
    const float size = phone.w * 0.08f, margin = phone.w * 0.016f;
    const float x1 = phone.x + phone.w - margin, y1 = phone.y + phone.h * 0.948f;
    return {x1 - size, y1 - size, x1, y1};
}

void drawSpeaker(Canvas2D& c, const Rect2& r, bool muted) {
    const float s = r.width();
    const float cx = (r.x0 + r.x1) * 0.5f, cy = (r.y0 + r.y1) * 0.5f;
    c.disc(cx, cy + s * 0.04f, s * 0.5f, {0, 0, 0, 0.25f});
    c.disc(cx, cy, s * 0.5f, {0.06f, 0.08f, 0.16f, 0.62f});
    const Color ink = muted ? Color{0.85f, 0.87f, 0.92f, 0.95f} : Color{1, 1, 1, 1};
    // The speaker: a small box, and its cone widening to the right in thin slices.
    const float left = cx - s * 0.25f;
    c.rect({left, cy - s * 0.09f, left + s * 0.12f, cy + s * 0.09f}, ink, s * 0.02f);
    constexpr int kSlices = 14;
    for (int i = 0; i < kSlices; ++i) {
        const float u = static_cast<float>(i) / (kSlices - 1);
        const float x = left + s * (0.11f + 0.175f * u);
        const float h = s * (0.1f + 0.14f * u);
        c.rect({x, cy - h, x + s * 0.02f, cy + h}, ink);
    }
    const float waveX = left + s * 0.34f;
    if (muted) {
        // A red stroke through it.
        c.turnedRect(cx, cy, s * 0.78f, s * 0.09f, -0.785f, {0.95f, 0.3f, 0.3f, 0.95f});
        return;
    }
    // Two sound waves: arcs of small dots.
    for (const float radius : {s * 0.12f, s * 0.23f}) {
        constexpr int kDots = 9;
        for (int k = 0; k < kDots; ++k) {
            const float a = -0.8f + 1.6f * static_cast<float>(k) / (kDots - 1);
            c.disc(waveX + radius * std::cos(a), cy + radius * std::sin(a), s * 0.035f, ink);
        }
    }
}

}  // namespace engine::window
