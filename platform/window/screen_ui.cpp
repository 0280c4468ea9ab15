/*
 * Draws the world's UI objects as 2D shapes and text, turns pointer taps into button presses, and
 * animates the effects laid over the screen. A frame runs in order: beginFrame empties the noted
 * texts and label changes, drawScreen lays out the objects and records button rectangles, and
 * drawEffects draws particles and floating differences on top. Pointer calls between frames test
 * against the rectangles of the last drawScreen. Watched labels link the two drawing passes:
 * drawScreen compares their texts and starts coins or floating numbers, and drawEffects moves
 * these and drops labels that were not seen. All of it runs on one clock, seconds_, which both
 * passes set.
 */
#include "platform/window/screen_ui.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine::window {

namespace {

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// Searching backwards from position 0 can match at the very start alone, so the rest of the string
// is not scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The whole number a label shows ("65$", "-12", "1,250"), if it shows one.
std::optional<long long> numberIn(const std::string& text) {
    // Characters that are neither digits, a leading minus nor markup are skipped, so "1,250" reads
    // as 1250 and "65$" as 65. A decimal point is skipped too: "2.5" reads as 25.
    long long n = 0;
    bool digits = false, negative = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Tested before the multiplication, so n stays near 10^13 at most and cannot overflow
            // a long long.
            if (n > 1'000'000'000'000LL) return std::nullopt;
            n = n * 10 + (c - '0');
            digits = true;
        } else if (c == '-' && !digits) {
            // A minus counts before the first digit; after one it is skipped, so "5-3" reads as
            // 53.
            negative = true;
        } else if (c == '<') {
            const auto end = text.find('>', i);  // markup is not part of the number
            if (end == std::string::npos) return std::nullopt;
            // The loop's own increment then steps past the '>'. Digits inside a tag, such as a
            // size or a colour, are thus left out.
            i = end;
        }
    }
    if (!digits) return std::nullopt;
    return negative ? -n : n;
}

constexpr double kPopSeconds = 0.3, kFloatSeconds = 1.0;

}  // namespace

// A 1920 x 1080 window gives a column 607.5 wide starting at x = 656.25. A window narrower than
// 9:16 is used whole, with x = 0.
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
    // One factor serves both limits. Text 500 wide in a box 400 wide gets 384 / 500 = 0.768, and
    // the height is then tested at that reduced size, so the second limit can lower the factor but
    // not raise it.
    float scale = 1;
    if (widest > box.width() * 0.96f && widest > 0) scale = box.width() * 0.96f / widest;
    const float lineH = px * 1.1f * static_cast<float>(lines.size());
    if (box.height() > 0 && lineH * scale > box.height()) scale = box.height() / lineH;
    // The factor stops at 0.2, so text in a very small box spills over its edges instead of
    // shrinking to nothing.
    const float size = px * std::max(scale, 0.2f);
    const float step = size * 1.1f;
    // The middle of the first line: with three lines it lies one step above the middle of the box,
    // which keeps the block centred.
    float centre = (box.y0 + box.y1) * 0.5f - step * static_cast<float>(lines.size() - 1) * 0.5f;
    for (const auto& line : lines) {
        float w = 0;
        // Measured again at the final size, because each line is centred on its own width.
        for (const auto& r : line) w += canvas.measure(r.text, size);
        float x = (box.x0 + box.x1) * 0.5f - w * 0.5f;
        const float baseline = canvas.centredBaseline(centre, size);
        for (const auto& r : line) {
            // A soft drop shadow under the text, then the text with its rim.
            canvas.text(r.text, x, baseline + size * 0.06f, size, {0, 0, 0, 0.35f * r.color.a}, 0);
            x += canvas.text(r.text, x, baseline, size, r.color, outline);
        }
        centre += step;
    }
}

// The tests run from the most specific look to the plainest and each returns, so their order
// matters: being a button beats the sprite's name, a named look beats the backdrop, and a panel is
// what remains.
void ScreenUi::drawImage(Canvas2D& c, const Image& image, const Rect2& r, const Button* button,
                         bool pressed, float s, const Rect2& screen) {
    Color col = image.color;
    if (button && !button->interactable) col = {0.45f, 0.45f, 0.5f, col.a * 0.8f};
    // An image this faint draws nothing, yet drawScreen still records its button, so an invisible
    // area can be pressed.
    if (col.a <= 0.004f) return;
    const std::string& sprite = image.sprite;
    const bool fullScreen =
        r.width() >= screen.width() * 0.98f && r.height() >= screen.height() * 0.85f;
    if (button || startsWith(sprite, "button")) {
        // A raised button: a darker base under it, which a press pushes it down onto.
        const float radius = std::min(r.height() * 0.32f, 40 * s);
        // At least two pixels, so the raised edge stays visible on small windows.
        const float depth = std::max(4 * s, 2.0f);
        c.rect(r.offset(0, depth * 1.6f), {0, 0, 0, 0.25f * col.a}, {0, 0, 0, 0}, radius, 10 * s);
        c.rect(r.offset(0, depth), shade(col, 0.62f), radius);
        // The face sinks by 0.8 of the depth, leaving a sliver of the base in sight. drawScreen
        // shifts labels by the same amount, so the two formulas must change together.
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
    if (sprite == "glow") {
        // A prize's glow: a soft halo with slowly turning rays.
        const float cx = (r.x0 + r.x1) * 0.5f, cy = (r.y0 + r.y1) * 0.5f;
        const float rad = std::min(r.width(), r.height()) * 0.5f;
        // Wrapped to one turn while still a double: a large clock value cast straight to float
        // would lose the small steps and make the rays jerk. One turn takes about 15.7 seconds.
        const auto turn = static_cast<float>(std::fmod(seconds_ * 0.4, 6.283185307179586));
        // The bars are pi/8 apart. A bar looks the same after half a turn, so eight of them fill
        // the circle evenly.
        for (int i = 0; i < 8; ++i)
            c.turnedRect(cx, cy, rad * 2.2f, rad * 0.28f, turn + static_cast<float>(i) * 0.3927f,
                         withAlpha(col, col.a * 0.22f));
        c.rect({cx - rad, cy - rad, cx + rad, cy + rad}, withAlpha(col, col.a * 0.75f),
               withAlpha(col, col.a * 0.75f), rad, rad * 1.2f);
        return;
    }
    if (sprite == "pill") {
        c.rect(r, col, shade(col, 0.8f), r.height() * 0.5f);
        return;
    }
    if (sprite == "progress_fill") {
        const float radius = r.height() * 0.5f;
        c.rect(r, {0, 0, 0, 0.35f}, {0, 0, 0, 0.25f}, radius);
        Rect2 fill = r.inset(std::max(2 * s, 1.0f));
        // With an inner width of 200, a fill of 0.25 leaves a bar 50 wide. The clamp keeps values
        // outside 0 to 1 within the track.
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
    // Under a more transparent panel the dark shadow would show through and muddy it.
    if (col.a > 0.5f)
        c.rect(r.offset(0, 10 * s), {0, 0, 0, 0.35f * col.a}, {0, 0, 0, 0.35f * col.a}, radius,
               28 * s);
    c.rect(r, lighten(col, 0.25f), col, radius);
    // Covers all but a thin border of the lighter rectangle below, which is what makes the rim.
    // The radius shrinks with the inset so that the corners stay parallel.
    c.rect(r.inset(std::max(3 * s, 1.5f)), lighten(col, 0.08f), shade(col, 0.88f),
           std::max(radius - 3 * s, 0.0f));
}

namespace {

// The box around the glyphs the canvas took from vertex `first` on.
Rect2 inkSince(const Canvas2D& canvas, std::size_t first) {
    // Starts inside out, so the first glyph vertex sets all four sides. If there is none it stays
    // inside out, and an empty rectangle is returned.
    Rect2 r{1e9f, 1e9f, -1e9f, -1e9f};
    const auto& v = canvas.vertices();
    for (std::size_t i = first; i < v.size(); ++i)
        if (v[i].p3 == Canvas2D::kGlyphMode) {
            r.x0 = std::min(r.x0, v[i].x), r.y0 = std::min(r.y0, v[i].y);
            r.x1 = std::max(r.x1, v[i].x), r.y1 = std::max(r.y1, v[i].y);
        }
    return r.x1 >= r.x0 ? r : Rect2{};
}

}  // namespace

void ScreenUi::drawScreen(World& world, ScreenArea area, Canvas2D& canvas, double seconds) {
    // texts_ and changes_ are not emptied here but in beginFrame; without that call they would
    // pile up from frame to frame.
    buttons_.clear();
    keepClear_.clear();
    clearTexts_.clear();
    seconds_ = seconds;
    // popOf marks again each label it meets in this pass, and drawEffects then drops those left
    // unmarked.
    for (Watched& w : watched_) w.seen = false;
    const float width = area.w, height = area.h;
    // Font sizes are authored for a 1080 x 1920 portrait screen.
    const float s = std::min(width / 1080.0f, height / 1920.0f);
    const Rect2 screen{area.x, area.y, area.x + width, area.y + height};
    world.forEachObject([&](SceneObject& o) {
        if (!o.uiRect || !o.activeInHierarchy()) return;
        const UiRect& u = *o.uiRect;
        // UiRect holds fractions of the phone's area: x = 0.5 in a column 607.5 wide starting at
        // 656.25 lands on pixel 960.
        const Rect2 r{area.x + u.x * width, area.y + u.y * height, area.x + (u.x + u.w) * width,
                      area.y + (u.y + u.h) * height};
        auto* button = o.getComponent<Button>();
        const auto* image = o.getComponent<Image>();
        const bool live = button && button->enabled();
        // Testing live first matters: an object without a button has a null pointer, which would
        // equal an empty armed_.
        const bool pressed = live && armed_.get() == button;
        // A pressed button sinks a little, its label with it.
        const Rect2 face = pressed ? r.offset(0, std::max(4 * s, 2.0f) * 0.8f) : r;
        if (image && image->enabled()) {
            drawImage(canvas, *image, r, live ? button : nullptr, pressed, s, screen);
        } else if (live) {
            // A button with no enabled image of its own still gets a face, in a default blue.
            Image stand;
            stand.sprite = "button";
            stand.color = {0.16f, 0.47f, 0.92f, 0.95f};
            drawImage(canvas, stand, r, button, pressed, s, screen);
        }
        if (live) {
            // Records the resting rectangle, not the sunken face, so a press does not move the
            // area in which the release must land.
            buttons_.push_back({button->handle<Button>(), r});
            // An invisible button (the whole start area) is no button a player aims at.
            if (!image || image->color.a > 0.05f) keepClear_.push_back({o.name(), r});
            // A text component on or under the object already serves as the caption; drawing the
            // label as well would print two texts over each other.
            if (!button->label.empty() && !o.getComponentInChildren<UiText>()) {
                const std::size_t first = canvas.vertices().size();
                drawTextInBox(canvas, button->label, {1, 1, 1, 1}, 52 * s, face.inset(4 * s),
                              0.06f);
                texts_.push_back({o.name(), button->label, r.x0, r.y0, r.x1, r.y1, false,
                                  inkSince(canvas, first)});
            }
        }
        if (o.visual && !o.visual->model.empty()) canvas.inset(r, o);
        if (const auto* t = o.getComponent<UiText>(); t && t->enabled() && !t->text.empty()) {
            const bool onButton = o.parent() && o.parent()->getComponent<Button>();
            const Rect2 box = onButton && armed_.get() == o.parent()->getComponent<Button>()
                                  ? r.offset(0, std::max(4 * s, 2.0f) * 0.8f)
                                  : r;
            // A text without an effect is not watched. For the others the box grows with the font,
            // since fitting to the unscaled box could shrink the enlarged text straight back.
            const float pop =
                t->effect.empty() ? 1.0f : popOf(*t, t->effect, r, s, world.time().frameCount());
            const std::size_t first = canvas.vertices().size();
            // A text kept clear pops within its own box: what is around it stays uncovered.
            drawTextInBox(canvas, t->text, t->color, t->fontSize * s * pop,
                          t->keepClear ? box.inset(box.height() * 0.1f) : box.scaled(pop), 0.07f);
            texts_.push_back(
                {o.name(), t->text, r.x0, r.y0, r.x1, r.y1, false, inkSince(canvas, first)});
            if (o.name() == "title" || t->keepClear) keepClear_.push_back({o.name(), r});
            if (t->keepClear) clearTexts_.push_back(r);
        }
    });
}

// Unsigned arithmetic wraps by definition, so the sequence is the same on each run. The upper 24
// bits fit a float exactly, and the result stays below 1.
float ScreenUi::random() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

// How much a watched label is blown up now; notices its changes and starts their flourishes.
float ScreenUi::popOf(const UiText& t, const std::string& effect, const Rect2& r, float s,
                      std::uint64_t frame) {
    auto it = std::find_if(watched_.begin(), watched_.end(),
                           [&](const Watched& w) { return w.text.get() == &t; });
    if (it == watched_.end()) {
        // The first sight of a label just records its text. The change time of -10 lies well
        // before a clock that starts at 0, so no pop shows.
        watched_.push_back({const_cast<UiText&>(t).handle<UiText>(), t.text, -10, true, frame});
        return 1;
    }
    it->seen = true;
    // A label first drawn at frame 100 may change at frame 101 without any effect; from frame 102
    // on, a new text counts as a change.
    if (it->last != t.text && frame <= it->firstFrame + 1) {
        it->last = t.text;  // set up by its scene's starts: nothing was paid or won
    } else if (it->last != t.text) {
        const auto before = numberIn(it->last), after = numberIn(t.text);
        it->last = t.text;
        // Any new text makes the label pop, even one without a number; the flourishes below need
        // two numbers that differ.
        it->changed = seconds_;
        if (before && after && *after != *before) {
            const long long d = *after - *before;
            const float cx = (r.x0 + r.x1) * 0.5f;
            LabelChange& change = changes_.emplace_back();
            change.effect = effect;
            change.delta = d;
            if (effect == "coins" && d > 0) {
                // Coins from the middle of the screen into the label, a few at a time.
                const int n = static_cast<int>(std::min<long long>(12, 4 + d / 12));
                // A gain of 30 sends 4 + 30 / 12 = 6 coins, and gains of 96 or more send 12. The
                // limit is applied before the cast to int, so a huge gain cannot overflow it.
                change.coins = n;
                change.coinStagger = kCoinStagger;
                change.coinFlight = kCoinFlight;
                // Births lie in the future for all but the first coin, and drawEffects skips a
                // coin until its time comes. The twelfth starts after 0.66 seconds and lands after
                // 1.41.
                for (int i = 0; i < n; ++i) {
                    Particle p{Particle::Kind::Coin,
                               cx - r.width() * 2.0f + random() * 40 * s,
                               r.y1 + 500 * s + random() * 80 * s,
                               (random() - 0.5f) * 500 * s,
                               -300 * s,
                               seconds_ + kCoinStagger * i,
                               kCoinFlight,
                               t.color,
                               26 * s,
                               0};
                    // The goal is a little left of the label's rectangle, at half its height.
                    p.tx = r.x0 - 30 * s;
                    p.ty = (r.y0 + r.y1) * 0.5f;
                    particles_.push_back(p);
                }
            } else if (effect == "pop") {
                // A gain of 25 reads "+25$"; a loss of 25 reads "-25", its sign coming from
                // to_string.
                const std::string text = d > 0 ? "+" + std::to_string(d) + "$" : std::to_string(d);
                const Color c = d > 0 ? Color{0.45f, 1.0f, 0.45f, 1} : Color{1.0f, 0.35f, 0.3f, 1};
                // It starts just under the label, clear of the new number, and drifts down.
                const float px = t.fontSize * s * 0.8f;
                floats_.push_back({text, t.object().name(), c,
                                   cx + (random() - 0.5f) * r.width() * 0.4f, r.y1 + px * 0.9f, px,
                                   seconds_});
            }
        }
    }
    const double since = seconds_ - it->changed;
    if (since < 0 || since >= kPopSeconds) return 1;
    // Half a sine wave: the label grows to 1.35 times its size after 0.15 seconds and is back at 1
    // when the pop ends.
    return 1 + 0.35f * static_cast<float>(std::sin(since / kPopSeconds * 3.14159265));
}

// Sparks are born at seconds_, so call this after the frame's drawScreen has set the clock. Since
// y grows downwards, the extra -120 lifts the burst.
void ScreenUi::sparkle(float x, float y, Color color, float s) {
    for (int i = 0; i < 18; ++i) {
        const float a = random() * 6.2831853f, v = (120 + random() * 260) * s;
        particles_.push_back({Particle::Kind::Spark, x, y, std::cos(a) * v,
                              std::sin(a) * v - 120 * s, seconds_, 0.6 + random() * 0.3,
                              lighten(color, 0.4f), (8 + random() * 10) * s, random() * 6});
    }
}

void ScreenUi::confetti(float x, float y, float s) {
    static const Color colors[] = {{1, 0.3f, 0.35f, 1},
                                   {1, 0.85f, 0.2f, 1},
                                   {0.3f, 0.8f, 1, 1},
                                   {0.5f, 1, 0.4f, 1},
                                   {0.9f, 0.45f, 1, 1}};
    for (int i = 0; i < 90; ++i) {
        // The angle is straight up, give or take 1.2 radians, so the burst opens as a fan.
        const float a = -1.5708f + (random() - 0.5f) * 2.4f, v = (500 + random() * 700) * s;
        particles_.push_back({Particle::Kind::Confetti, x + (random() - 0.5f) * 200 * s, y,
                              std::cos(a) * v, std::sin(a) * v, seconds_, 2.2 + random(),
                              colors[i % 5], (10 + random() * 8) * s, random() * 6});
    }
}

void ScreenUi::drawEffects(Canvas2D& c, double seconds, float s) {
    // Runs after drawScreen in the same frame, as the seen marks used below are set there. A label
    // hidden for one frame is forgotten and starts afresh when it returns, without a pop for what
    // changed meanwhile.
    seconds_ = seconds;
    // Labels that have gone (a new scene) are forgotten.
    std::erase_if(watched_, [](const Watched& w) { return !w.seen || !w.text; });
    for (const Floating& f : floats_) {
        const float t = static_cast<float>((seconds - f.born) / kFloatSeconds);
        if (t < 0) continue;
        // Opaque for the first third of its life, then fading to nothing at the end.
        const Color col{f.color.r, f.color.g, f.color.b, std::clamp(1.5f - 1.5f * t, 0.0f, 1.0f)};
        const float y = f.y + 45 * s * t;
        // Twice the font size in height, so the text can grow by 20% without drawTextInBox
        // shrinking it for height.
        const Rect2 box{f.x - 200 * s, y - f.px, f.x + 200 * s, y + f.px};
        const std::size_t first = c.vertices().size();
        drawTextInBox(c, f.text, col, f.px * (1 + 0.2f * t), box, 0.08f);
        texts_.push_back(
            {f.from + "_pop", f.text, box.x0, box.y0, box.x1, box.y1, false, inkSince(c, first)});
    }
    std::erase_if(floats_, [&](const Floating& f) { return seconds - f.born > kFloatSeconds; });
    for (const Particle& p : particles_) {
        const float t = static_cast<float>(seconds - p.born);
        if (t < 0) continue;
        const float u = static_cast<float>(t / p.life);
        switch (p.kind) {
            case Particle::Kind::Spark: {
                const float x = p.x + p.vx * t, y = p.y + p.vy * t + 400 * s * t * t;
                const Color col{p.color.r, p.color.g, p.color.b, std::clamp(1.2f - u, 0.0f, 1.0f)};
                // Two thin bars at right angles make a turning four-pointed star.
                c.turnedRect(x, y, p.size, p.size * 0.3f, p.spin + t * 8, col);
                c.turnedRect(x, y, p.size * 0.3f, p.size, p.spin + t * 8, col);
                break;
            }
            case Particle::Kind::Confetti: {
                // Thrown up, then drifting down with a flutter.
                const float drag = std::exp(-2.2f * t);
                // The distance covered by a speed that decays as exp(-2.2 t): it levels off at vx
                // / 2.2, so a piece thrown at 1100 travels at most 500, plus the sway.
                const float x = p.x + p.vx * (1 - drag) / 2.2f + 30 * s * std::sin(t * 5 + p.spin);
                const float y = p.y + p.vy * (1 - drag) / 2.2f + 260 * s * t;
                const Color col{p.color.r, p.color.g, p.color.b,
                                std::clamp(3.0f - 3.0f * u, 0.0f, 1.0f)};
                // The height follows a cosine, as if the piece were flipping over; the added pixel
                // keeps it visible when edge-on.
                c.turnedRect(x, y, p.size, p.size * 0.55f * std::fabs(std::cos(t * 7 + p.spin)) + 1,
                             p.spin + t * 3, col);
                break;
            }
            case Particle::Kind::Coin: {
                // Up and out first, then home onto the label.
                const float e = std::clamp(u, 0.0f, 1.0f);
                // Smoothstep: slow at both ends, 0.16 at a quarter of the flight and 0.5 halfway.
                const float k = e * e * (3 - 2 * e);
                // Blends the outward path into the goal: exactly p.x at the start and p.tx at the
                // end. Velocity is scaled by the share of the flight, not by seconds, so the
                // detour does not depend on the coin's life.
                const float x = (p.x + p.vx * e * 0.5f) * (1 - k) + p.tx * k;
                const float y = (p.y + p.vy * e * 0.5f) * (1 - k) + p.ty * k;
                const float r = p.size * (1 - 0.3f * k);
                c.disc(x, y + r * 0.15f, r, shade(p.color, 0.55f));
                c.disc(x, y, r, lighten(p.color, 0.1f));
                c.disc(x, y, r * 0.7f, shade(p.color, 0.92f));
                break;
            }
        }
    }
    // Coins still waiting for their start have a negative age and are therefore kept.
    std::erase_if(particles_, [&](const Particle& p) { return seconds - p.born > p.life; });
}

Handle<Button> ScreenUi::topButtonAt(float x, float y) const {
    // Walks backwards, so the button drawn last, on top, wins. One destroyed since it was drawn
    // has an empty handle and is passed over, which lets a button beneath it answer.
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        if (it->rect.contains(x, y) && it->button) return it->button;
    return {};
}

// A press that hits no button stores an empty handle, which also clears an earlier one.
void ScreenUi::pointerDown(float x, float y) { armed_ = topButtonAt(x, y); }

void ScreenUi::pointerUp(World& world, float x, float y) {
    Handle<Button> armed = armed_;
    // Disarmed before any test, so each way out of this method leaves no button looking pressed.
    armed_.reset();
    if (!armed) return;
    // Compares with the topmost button now, so a release elsewhere, or on something that has since
    // appeared over the button, presses nothing.
    if (!(topButtonAt(x, y) == armed)) return;
    // The handle is captured by value and resolved when the work runs, because the button may be
    // gone by then.
    world.dispatcher().post([armed] {
        if (Button* b = armed.get()) b->press();
    });
}

}  // namespace engine::window
