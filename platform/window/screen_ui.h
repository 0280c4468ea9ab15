// The screen over the 3D view, drawn with Dear ImGui: the UI objects of the scene (panels, labels,
// images, buttons) at their screen rectangles, and the 3D text labels over their objects.
#pragma once

#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"
#include "platform/window/renderer.h"

struct ImFont;
struct ImDrawList;

namespace engine::window {

// Where the phone's screen is in the window: the whole height, and a portrait 9:16 column in the
// middle when the window is wider than that. The UI and the pointer live in it.
struct ScreenArea {
    float x = 0, y = 0, w = 1, h = 1;
};
ScreenArea phoneArea(float width, float height);

class ScreenUi {
public:
    // Adds the font to ImGui's atlas; call before the atlas is built. False when the font file is
    // missing (ImGui's own font serves then).
    bool loadFonts();

    void beginFrame() { texts_.clear(); }
    // The 3D labels, far ones first, under the screen's panels.
    void drawLabels(World& world, const View& view);
    // The UI objects in scene order (parents under their children). Remembers the buttons drawn,
    // for the pointer to press.
    void drawScreen(World& world, ScreenArea area);

    // A button is pressed when the pointer goes down and comes up again on it, as on a phone.
    // The press reaches the game as posted work of the next frame, after that frame's starts, as
    // every input of the game does.
    void pointerDown(float x, float y);
    void pointerUp(World& world, float x, float y);
    void pointerCancel() { armed_.reset(); }

    // Every text drawn in the last frame, for checking what a screenshot holds.
    struct DrawnText {
        std::string object;
        std::string text;
        float x0, y0, x1, y1;  // pixels, origin top-left
        bool label3d;
    };
    const std::vector<DrawnText>& drawnTexts() const { return texts_; }

    // Text in a rectangle, centred, shrunk to fit its width; markup (<color=...>, <b> ...) is read.
    void drawText(ImDrawList* list, const std::string& text, Color color, float px, float x0,
                  float y0, float x1, float y1, bool outline);

    // The loaded font that draws `px` pixels best.
    ImFont* fontFor(float px) const;

private:
    struct ButtonRect {
        Handle<Button> button;
        float x0, y0, x1, y1;
    };
    Handle<Button> topButtonAt(float x, float y) const;

    std::vector<ImFont*> fonts_;  // ascending sizes
    std::vector<float> fontSizes_;
    std::vector<ButtonRect> buttons_;  // in drawing order: the last one is on top
    std::vector<DrawnText> texts_;
    Handle<Button> armed_;
};

// Markup-free text and its colour runs.
struct TextRun {
    std::string text;
    Color color;
};
std::vector<std::vector<TextRun>> parseMarkup(const std::string& text, Color base);

}  // namespace engine::window
