#include "platform/window/screen_frame.h"

#include <algorithm>
#include <cmath>

namespace engine::window {

std::unique_ptr<Renderer> startRenderer(const char* gl, FontAtlas& font, Canvas2D& canvas,
                                        std::string& error) {
    auto renderer = std::make_unique<Renderer>();
    if (!finishRendererStart(*renderer, gl, font, canvas, error)) return nullptr;
    return renderer;
}

bool finishRendererStart(Renderer& renderer, const char* gl, FontAtlas& font, Canvas2D& canvas,
                         std::string& error) {
    if (!renderer.ok()) {
        error = std::string("the ") + gl + " renderer did not start: " + renderer.error();
        return false;
    }
    std::string fontError;
    if (!font.load(defaultFontPath(), fontError)) {
        error = "no font for the screen: " + fontError;
        return false;
    }
    renderer.setFont(font);
    canvas.setFont(&font);
    return true;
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
    if (!notice_.empty()) drawNotice(canvas, phone, notice_);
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

std::vector<std::string> wrapText(const Canvas2D& canvas, const std::string& text, float px,
                                  float width) {
    std::vector<std::string> lines;
    std::string line;
    const auto fits = [&](const std::string& s) { return canvas.measure(s, px) <= width; };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::string word =
            text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
        // A word wider than the line on its own is cut where it must be, never inside a UTF-8
        // sequence.
        for (std::size_t i = 0; i < word.size();) {
            std::size_t next = i + 1;
            while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80)
                ++next;
            const std::string piece = word.substr(i, next - i);
            if (!line.empty() && !fits(line + piece)) {
                lines.push_back(std::move(line));
                line.clear();
            }
            line += piece;
            i = next;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

Rect2 drawNotice(Canvas2D& c, const ScreenArea& phone, const std::string& text) {
    const float margin = phone.w * 0.03f, pad = phone.w * 0.03f;
    const float px = phone.w * 0.036f, lead = px * 1.3f;
    const float x0 = phone.x + margin, x1 = phone.x + phone.w - margin;
    constexpr const char* kHeading = "Content error: playing the last good content";
    const float headingWidth = c.measure(kHeading, 1);
    const float headingPx = headingWidth > 0
                                ? std::min(phone.w * 0.042f, (x1 - x0 - 2 * pad) / headingWidth)
                                : phone.w * 0.042f;
    // Below the strip where a top banner ad goes, so that neither hides the other's words.
    const float y0 = phone.y + phone.h * 0.11f;
    constexpr std::size_t kMaxLines = 8;
    std::vector<std::string> lines = wrapText(c, text, px, x1 - x0 - 2 * pad);
    if (lines.size() > kMaxLines) {
        lines.resize(kMaxLines);
        lines.back() += " ...";
    }
    const float height = pad * 2 + headingPx * 1.4f + lead * static_cast<float>(lines.size());
    const Rect2 panel{x0, y0, x1, y0 + height};
    c.rect(panel.offset(0, phone.w * 0.006f), {0, 0, 0, 0.35f}, {0, 0, 0, 0.35f}, pad,
           phone.w * 0.012f);
    c.rect(panel, {0.55f, 0.07f, 0.09f, 0.94f}, {0.38f, 0.04f, 0.06f, 0.94f}, pad * 0.6f);
    float baseline = y0 + pad + headingPx;
    c.text(kHeading, x0 + pad, baseline, headingPx, {1.0f, 0.86f, 0.35f, 1}, 0.06f);
    baseline += headingPx * 0.4f + lead;
    for (const std::string& line : lines) {
        c.text(line, x0 + pad, baseline, px, {1, 1, 1, 1}, 0.05f);
        baseline += lead;
    }
    return panel;
}

}  // namespace engine::window
