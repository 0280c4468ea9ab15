// The screen over the 3D view, drawn with the game's own 2D layer: the UI objects of the scene
// (panels, labels, images, buttons) at their screen rectangles, each image by the look its sprite
// names ("panel", "button", "coin" ...), and the presses of its buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"
#include "platform/window/canvas2d.h"

namespace engine::window {

// Where the phone's screen is in the window: the whole height, and a portrait 9:16 column in the
// middle when the window is wider than that. The UI and the pointer live in it.
struct ScreenArea {
    float x = 0, y = 0, w = 1, h = 1;
};
ScreenArea phoneArea(float width, float height);

// Text in a box: centred, shrunk to fit its width and height; markup is read. `outline` as for
// Canvas2D::text.
void drawTextInBox(Canvas2D& canvas, const std::string& text, Color color, float px,
                   const Rect2& box, float outline);

class ScreenUi {
public:
    void beginFrame() { texts_.clear(); }
    // The UI objects in scene order (parents under their children). Remembers the buttons drawn,
    // for the pointer to press. `seconds`: the wall clock, for presses and pulses.
    void drawScreen(World& world, ScreenArea area, Canvas2D& canvas, double seconds = 0);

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
    void noteText(DrawnText t) { texts_.push_back(std::move(t)); }

    // The screen rectangles of the titles and buttons drawn in the last frame: what an ad must
    // leave uncovered.
    const std::vector<Rect2>& keepClear() const { return keepClear_; }

private:
    struct ButtonRect {
        Handle<Button> button;
        Rect2 rect;
    };
    Handle<Button> topButtonAt(float x, float y) const;
    void drawImage(Canvas2D& c, const Image& image, const Rect2& r, const Button* button,
                   bool pressed, float scale, const Rect2& screen);

    std::vector<ButtonRect> buttons_;  // in drawing order: the last one is on top
    std::vector<DrawnText> texts_;
    std::vector<Rect2> keepClear_;
    Handle<Button> armed_;
    double seconds_ = 0;
};

}  // namespace engine::window
