#include "platform/window/screen_ui.h"

#include <algorithm>
#include <cmath>

namespace engine::window {

namespace {

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

ScreenArea phoneArea(float width, float height) {
    const float w = std::min(width, height * 9.0f / 16.0f);
    return {(width - w) * 0.5f, 0, w, height};
}

void drawTextInBox(Canvas2D& canvas, const std::string& text, Color color, float px,
                   const Rect2& box, float outline) {
    if (text.empty() || px < 1) return;
    const auto lines = parseMarkup(text, color);
    // Shrink until the widest line and all lines fit the box, as best-fit labels do.
    float widest = 0;
    for (const auto& line : lines) {
        float w = 0;
        for (const auto& r : line) w += canvas.measure(r.text, px);
        widest = std::max(widest, w);
    }
    float scale = 1;
    if (widest > box.width() * 0.96f && widest > 0) scale = box.width() * 0.96f / widest;
    const float lineH = px * 1.1f * static_cast<float>(lines.size());
    if (box.height() > 0 && lineH * scale > box.height()) scale = box.height() / lineH;
    const float size = px * std::max(scale, 0.2f);
    const float step = size * 1.1f;
    float centre = (box.y0 + box.y1) * 0.5f - step * static_cast<float>(lines.size() - 1) * 0.5f;
    for (const auto& line : lines) {
        float w = 0;
        for (const auto& r : line) w += canvas.measure(r.text, size);
        float x = (box.x0 + box.x1) * 0.5f - w * 0.5f;
        const float baseline = canvas.centredBaseline(centre, size);
        for (const auto& r : line) {
            // A soft drop shadow under the text, then the text with its rim.
            canvas.text(r.text, x, baseline + size * 0.06f, size,
                        {0, 0, 0, 0.35f * r.color.a}, 0);
            x += canvas.text(r.text, x, baseline, size, r.color, outline);
        }
        centre += step;
    }
}

void ScreenUi::drawImage(Canvas2D& c, const Image& image, const Rect2& r, const Button* button,
                         bool pressed, float s, const Rect2& screen) {
    Color col = image.color;
    if (button && !button->interactable) col = {0.45f, 0.45f, 0.5f, col.a * 0.8f};
    if (col.a <= 0.004f) return;
    const std::string& sprite = image.sprite;
    const bool fullScreen = r.width() >= screen.width() * 0.98f && r.height() >= screen.height() * 0.85f;
    if (button || startsWith(sprite, "button")) {
        // A raised button: a darker base under it, which a press pushes it down onto.
        const float radius = std::min(r.height() * 0.32f, 40 * s);
        const float depth = std::max(4 * s, 2.0f);
        c.rect(r.offset(0, depth * 1.6f), {0, 0, 0, 0.25f * col.a}, {0, 0, 0, 0}, radius, 10 * s);
        c.rect(r.offset(0, depth), shade(col, 0.62f), radius);
        const Rect2 face = pressed ? r.offset(0, depth * 0.8f) : r;
        c.rect(face, lighten(col, 0.18f), shade(col, 0.9f), radius);
        // A gloss band along the top.
        c.rect({face.x0 + radius * 0.5f, face.y0 + face.height() * 0.08f, face.x1 - radius * 0.5f,
                face.y0 + face.height() * 0.42f},
               {1, 1, 1, 0.22f * col.a}, {1, 1, 1, 0.02f}, radius * 0.6f);
        return;
    }
    if (sprite == "coin") {
        const float cx = (r.x0 + r.x1) * 0.5f, cy = (r.y0 + r.y1) * 0.5f;
        const float rad = std::min(r.width(), r.height()) * 0.5f;
        c.disc(cx, cy + rad * 0.12f, rad, shade(col, 0.55f));
        c.disc(cx, cy, rad, shade(col, 0.85f));
        c.disc(cx, cy, rad * 0.78f, lighten(col, 0.15f));
        drawTextInBox(c, "$", shade(col, 0.55f), rad * 1.3f,
                      {cx - rad, cy - rad, cx + rad, cy + rad}, 0);
        return;
    }
    if (sprite == "highlight") {
        const float radius = std::min(r.width(), r.height()) * 0.12f;
        c.rect(r, withAlpha(col, col.a * 0.9f), withAlpha(col, col.a * 0.5f), radius, 10 * s);
        return;
    }
    if (sprite == "progress_fill") {
        const float radius = r.height() * 0.5f;
        c.rect(r, {0, 0, 0, 0.35f}, {0, 0, 0, 0.25f}, radius);
        Rect2 fill = r.inset(std::max(2 * s, 1.0f));
        fill.x1 = fill.x0 + (fill.x1 - fill.x0) * std::clamp(image.fill, 0.0f, 1.0f);
        if (fill.width() > 1) c.rect(fill, lighten(col, 0.2f), col, fill.height() * 0.5f);
        return;
    }
    if (fullScreen) {
        // A backdrop: a gentle gradient, lighter at the top.
        c.rect(r, lighten(col, 0.12f), shade(col, 0.7f), 0);
        return;
    }
    // A panel: rounded, on a soft shadow, lit from above, with a light rim.
    const float radius = std::min(std::min(r.width(), r.height()) * 0.08f, 48 * s);
    if (col.a > 0.5f)
        c.rect(r.offset(0, 10 * s), {0, 0, 0, 0.35f * col.a}, {0, 0, 0, 0.35f * col.a}, radius,
               28 * s);
    c.rect(r, lighten(col, 0.25f), col, radius);
    c.rect(r.inset(std::max(3 * s, 1.5f)), lighten(col, 0.08f), shade(col, 0.88f),
           std::max(radius - 3 * s, 0.0f));
}

void ScreenUi::drawScreen(World& world, ScreenArea area, Canvas2D& canvas, double seconds) {
    buttons_.clear();
    keepClear_.clear();
    seconds_ = seconds;
    const float width = area.w, height = area.h;
    // Font sizes are authored for a 1080 x 1920 portrait screen.
    const float s = std::min(width / 1080.0f, height / 1920.0f);
    const Rect2 screen{area.x, area.y, area.x + width, area.y + height};
    world.forEachObject([&](SceneObject& o) {
        if (!o.uiRect || !o.activeInHierarchy()) return;
        const UiRect& u = *o.uiRect;
        const Rect2 r{area.x + u.x * width, area.y + u.y * height, area.x + (u.x + u.w) * width,
                      area.y + (u.y + u.h) * height};
        auto* button = o.getComponent<Button>();
        const auto* image = o.getComponent<Image>();
        const bool live = button && button->enabled();
        const bool pressed = live && armed_.get() == button;
        // A pressed button sinks a little, its label with it.
        const Rect2 face = pressed ? r.offset(0, std::max(4 * s, 2.0f) * 0.8f) : r;
        if (image && image->enabled()) {
            drawImage(canvas, *image, r, live ? button : nullptr, pressed, s, screen);
        } else if (live) {
            Image stand;
            stand.sprite = "button";
            stand.color = {0.16f, 0.47f, 0.92f, 0.95f};
            drawImage(canvas, stand, r, button, pressed, s, screen);
        }
        if (live) {
            buttons_.push_back({button->handle<Button>(), r});
            // An invisible button (the whole start area) is no button a player aims at.
            if (!image || image->color.a > 0.05f) keepClear_.push_back(r);
            if (!button->label.empty() && !o.getComponentInChildren<UiText>()) {
                drawTextInBox(canvas, button->label, {1, 1, 1, 1}, 52 * s, face.inset(4 * s),
                              0.06f);
                texts_.push_back({o.name(), button->label, r.x0, r.y0, r.x1, r.y1, false});
            }
        }
        if (const auto* t = o.getComponent<UiText>(); t && t->enabled() && !t->text.empty()) {
            const bool onButton = o.parent() && o.parent()->getComponent<Button>();
            const Rect2 box = onButton && armed_.get() == o.parent()->getComponent<Button>()
                                  ? r.offset(0, std::max(4 * s, 2.0f) * 0.8f)
                                  : r;
            drawTextInBox(canvas, t->text, t->color, t->fontSize * s, box, 0.07f);
            texts_.push_back({o.name(), t->text, r.x0, r.y0, r.x1, r.y1, false});
            if (o.name() == "title") keepClear_.push_back(r);
        }
    });
}

Handle<Button> ScreenUi::topButtonAt(float x, float y) const {
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        if (it->rect.contains(x, y) && it->button) return it->button;
    return {};
}

void ScreenUi::pointerDown(float x, float y) { armed_ = topButtonAt(x, y); }

void ScreenUi::pointerUp(World& world, float x, float y) {
    Handle<Button> armed = armed_;
    armed_.reset();
    if (!armed) return;
    if (!(topButtonAt(x, y) == armed)) return;
    world.dispatcher().post([armed] {
        if (Button* b = armed.get()) b->press();
    });
}

}  // namespace engine::window
