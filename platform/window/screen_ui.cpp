#include "platform/window/screen_ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "imgui.h"

namespace engine::window {

namespace {

ImU32 toImColor(Color c) {
    auto ch = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

bool parseHexColor(const std::string& s, Color& out) {
    std::string h = s;
    if (!h.empty() && h[0] == '#') h.erase(0, 1);
    if (h.size() != 6 && h.size() != 8) return false;
    for (char ch : h)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    auto byte = [&](std::size_t i) {
        return static_cast<float>(std::stoi(h.substr(i, 2), nullptr, 16)) / 255.0f;
    };
    out = {byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 1.0f};
    return true;
}

bool namedColor(std::string name, Color& out) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char*, Color> names[] = {
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.8f, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"purple", {0.5f, 0, 0.5f, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
    };
    for (const auto& [n, c] : names)
        if (name == n) {
            out = c;
            return true;
        }
    return false;
}

float outlineAlpha(Color c) { return std::clamp(c.a, 0.0f, 1.0f) * 0.7f; }

}  // namespace

std::vector<std::vector<TextRun>> parseMarkup(const std::string& text, Color base) {
    std::vector<std::vector<TextRun>> lines(1);
    std::vector<Color> colors{base};
    std::string run;
    auto flush = [&] {
        if (!run.empty()) lines.back().push_back({run, colors.back()});
        run.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            flush();
            lines.emplace_back();
            continue;
        }
        if (c == '<') {
            std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                std::string tag = text.substr(i + 1, end - i - 1);
                bool known = true;
                if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\''))
                        v = v.substr(1, v.size() - 2);
                    Color col = colors.back();
                    if (parseHexColor(v, col) || namedColor(v, col)) {
                        flush();
                        colors.push_back(col);
                    }
                } else if (tag == "/color") {
                    flush();
                    if (colors.size() > 1) colors.pop_back();
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "u" ||
                           tag == "/u" || tag.rfind("size=", 0) == 0 || tag == "/size" ||
                           tag == "br") {
                    if (tag == "br") {
                        flush();
                        lines.emplace_back();
                    }
                } else {
                    known = false;
                }
                if (known) {
                    i = end;
                    continue;
                }
            }
        }
        run += c;
    }
    flush();
    return lines;
}

bool ScreenUi::loadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    const char* path = std::getenv("SHOE_RUNNER_FONT");
#ifdef SHOE_RUNNER_FONT
    if (!path) path = SHOE_RUNNER_FONT;
#endif
    if (!path || !std::ifstream(path).good()) {
        io.Fonts->AddFontDefault();
        return false;
    }
    // A few sizes, so that large labels are not blown-up small glyphs nor small ones blurred.
    for (float size : {18.0f, 36.0f, 72.0f}) {
        ImFontConfig cfg;
        cfg.OversampleH = size > 40 ? 1 : 2;
        cfg.OversampleV = 1;
        ImFont* f = io.Fonts->AddFontFromFileTTF(path, size, &cfg);
        if (!f) continue;
        fonts_.push_back(f);
        fontSizes_.push_back(size);
    }
    if (fonts_.empty()) {
        io.Fonts->AddFontDefault();
        return false;
    }
    io.FontDefault = fonts_.front();
    return true;
}

ImFont* ScreenUi::fontFor(float px) const {
    if (fonts_.empty()) return ImGui::GetFont();
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fontSizes_[i] >= px * 0.9f) return fonts_[i];
    return fonts_.back();
}

void ScreenUi::drawText(ImDrawList* list, const std::string& text, Color color, float px, float x0,
                        float y0, float x1, float y1, bool outline) {
    if (text.empty() || px < 1) return;
    auto lines = parseMarkup(text, color);
    ImFont* font = fontFor(px);
    // Shrink until the widest line and all lines fit the rectangle, as best-fit labels do.
    float widest = 0;
    for (const auto& line : lines) {
        float w = 0;
        for (const auto& r : line) w += font->CalcTextSizeA(px, 1e9f, 0, r.text.c_str()).x;
        widest = std::max(widest, w);
    }
    const float boxW = x1 - x0, boxH = y1 - y0;
    float scale = 1;
    if (widest > boxW * 0.98f && widest > 0) scale = boxW * 0.98f / widest;
    const float lineH = px * static_cast<float>(lines.size());
    if (boxH > 0 && lineH * scale > boxH) scale = boxH / lineH;
    scale = std::max(scale, 0.25f);
    const float size = px * scale;
    font = fontFor(size);
    float y = (y0 + y1) * 0.5f - size * static_cast<float>(lines.size()) * 0.5f;
    for (const auto& line : lines) {
        float w = 0;
        for (const auto& r : line) w += font->CalcTextSizeA(size, 1e9f, 0, r.text.c_str()).x;
        float x = (x0 + x1) * 0.5f - w * 0.5f;
        for (const auto& r : line) {
            if (outline) {
                Color shade{0, 0, 0, outlineAlpha(r.color)};
                float o = std::max(1.0f, size / 18.0f);
                for (auto [dx, dy] : {std::pair{-o, 0.0f}, {o, 0.0f}, {0.0f, -o}, {0.0f, o}})
                    list->AddText(font, size, ImVec2(x + dx, y + dy), toImColor(shade),
                                  r.text.c_str());
            } else {
                Color shade{0, 0, 0, outlineAlpha(r.color) * 0.6f};
                float o = std::max(1.0f, size / 24.0f);
                list->AddText(font, size, ImVec2(x + o, y + o), toImColor(shade), r.text.c_str());
            }
            list->AddText(font, size, ImVec2(x, y), toImColor(r.color), r.text.c_str());
            x += font->CalcTextSizeA(size, 1e9f, 0, r.text.c_str()).x;
        }
        y += size;
    }
}

void ScreenUi::drawLabels(World& world, const View& view) {
    struct Label {
        const Text3D* text;
        float x, y, depth, px;
    };
    std::vector<Label> labels;
    world.forEachObject([&](SceneObject& o) {
        const auto* t = o.getComponent<Text3D>();
        if (!t || t->text.empty() || !t->enabled() || !o.activeInHierarchy()) return;
        float x, y, depth;
        if (!view.project(o.position(), x, y, depth) || depth > view.farPlane) return;
        const auto w = static_cast<float>(view.width), h = static_cast<float>(view.height);
        if (x < -w * 0.5f || x > w * 1.5f || y < -h * 0.5f || y > h * 1.5f) return;
        float px = std::max(t->fontSize, 0.01f) * view.pixelsPerUnit(depth);
        // Auto-sized text fills its box on a phone; here it keeps to a readable range.
        if (t->autoSize) px = std::clamp(px, 14.0f, static_cast<float>(view.height) * 0.06f);
        px = std::min(px, static_cast<float>(view.height) * 0.12f);
        if (px < 5) return;
        labels.push_back({t, x, y, depth, px});
    });
    std::sort(labels.begin(), labels.end(),
              [](const Label& a, const Label& b) { return a.depth > b.depth; });
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    for (const Label& l : labels) {
        float half = l.px * 4;
        drawText(list, l.text->text, l.text->color, l.px, l.x - half, l.y - l.px, l.x + half,
                 l.y + l.px, true);
        texts_.push_back({l.text->object().name(), l.text->text, l.x - half, l.y - l.px * 0.5f,
                          l.x + half, l.y + l.px * 0.5f, true});
    }
}

ScreenArea phoneArea(float width, float height) {
    const float w = std::min(width, height * 9.0f / 16.0f);
    return {(width - w) * 0.5f, 0, w, height};
}

void ScreenUi::drawScreen(World& world, ScreenArea area) {
    buttons_.clear();
    const float width = area.w, height = area.h;
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Font sizes are authored for a 1080 x 1920 portrait screen.
    const float uiScale = std::min(width / 1080.0f, height / 1920.0f);
    world.forEachObject([&](SceneObject& o) {
        if (!o.uiRect || !o.activeInHierarchy()) return;
        const UiRect& r = *o.uiRect;
        const float x0 = area.x + r.x * width, y0 = area.y + r.y * height;
        const float x1 = area.x + (r.x + r.w) * width, y1 = area.y + (r.y + r.h) * height;
        auto* button = o.getComponent<Button>();
        const auto* image = o.getComponent<Image>();
        const bool pressed = button && armed_.get() == button;
        const float rounding = button ? std::min(x1 - x0, y1 - y0) * 0.18f : 0.0f;
        if (image && image->enabled()) {
            Color c = image->color;
            if (pressed) c = {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, c.a};
            if (button && !button->interactable) c.a *= 0.5f;
            if (c.a > 0.004f)
                list->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), toImColor(c), rounding);
        } else if (button && button->enabled()) {
            Color c =
                pressed ? Color{0.12f, 0.35f, 0.7f, 0.95f} : Color{0.16f, 0.47f, 0.92f, 0.95f};
            if (!button->interactable) c = {0.4f, 0.4f, 0.45f, 0.8f};
            list->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), toImColor(c), rounding);
        }
        if (button && button->enabled()) {
            buttons_.push_back({button->handle<Button>(), x0, y0, x1, y1});
            if (!button->label.empty() && !o.getComponentInChildren<UiText>()) {
                drawText(list, button->label, {1, 1, 1, 1}, 48 * uiScale, x0, y0, x1, y1, false);
                texts_.push_back({o.name(), button->label, x0, y0, x1, y1, false});
            }
        }
        if (const auto* t = o.getComponent<UiText>(); t && t->enabled() && !t->text.empty()) {
            drawText(list, t->text, t->color, t->fontSize * uiScale, x0, y0, x1, y1, false);
            texts_.push_back({o.name(), t->text, x0, y0, x1, y1, false});
        }
    });
}

Handle<Button> ScreenUi::topButtonAt(float x, float y) const {
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        if (x >= it->x0 && x < it->x1 && y >= it->y0 && y < it->y1 && it->button) return it->button;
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
