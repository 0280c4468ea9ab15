// The screen over the 3D view, drawn with the game's own 2D layer: the UI objects of the scene
// (panels, labels, images, buttons) at their screen rectangles, each image by the look its sprite
// names ("panel", "button", "coin" ...), and the presses of its buttons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"
#include "platform/window/canvas2d.h"
#include "platform/window/feedback_sounds.h"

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
    void beginFrame() {
        texts_.clear();
        changes_.clear();
    }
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
        // Where its glyphs were drawn (empty for a 3D label, or text with nothing visible).
        Rect2 ink{};
    };
    const std::vector<DrawnText>& drawnTexts() const { return texts_; }
    void noteText(DrawnText t) { texts_.push_back(std::move(t)); }

    // The titles and buttons drawn in the last frame, by object name: what an ad must leave
    // uncovered.
    struct Kept {
        std::string object;
        Rect2 rect;
    };
    const std::vector<Kept>& keepClear() const { return keepClear_; }
    // The texts drawn in the last frame that nothing may be drawn over (UiText::keepClear).
    const std::vector<Rect2>& clearTexts() const { return clearTexts_; }

    // Flourishes over the screen: sparkles and a burst of confetti at a point, coins flying from
    // a point into a label. Drawn by drawEffects, over everything else of the screen.
    void sparkle(float x, float y, Color color, float scale);
    void confetti(float x, float y, float scale);
    void drawEffects(Canvas2D& canvas, double seconds, float scale);
    std::size_t effectsRunning() const { return particles_.size() + floats_.size(); }
    // The number changes of watched labels noticed in the last drawScreen, for the feedback
    // sounds.
    const std::vector<LabelChange>& labelChanges() const { return changes_; }
    // Coins flying into a label: one starts every kCoinStagger seconds, each lands kCoinFlight
    // seconds after its start.
    static constexpr double kCoinStagger = 0.06, kCoinFlight = 0.75;

private:
    struct ButtonRect {
        Handle<Button> button;
        Rect2 rect;
    };
    Handle<Button> topButtonAt(float x, float y) const;
    void drawImage(Canvas2D& c, const Image& image, const Rect2& r, const Button* button,
                   bool pressed, float scale, const Rect2& screen);

    // Labels that show their changes ("pop", "coins"): what they said, when they last changed.
    // A label is often drawn once with its authored text before the starts of its scene have
    // run (a scene loads at the end of a frame) and set it: what it says once the world has run
    // a frame after it first appeared is where it starts, not a change.
    struct Watched {
        Handle<UiText> text;
        std::string last;
        double changed = -10;
        bool seen = false;
        std::uint64_t firstFrame = 0;  // the world's frame count when it was first drawn
    };
    float popOf(const UiText& t, const std::string& effect, const Rect2& r, float scale,
                std::uint64_t frame);
    struct Particle {
        enum class Kind { Spark, Confetti, Coin } kind;
        float x, y, vx, vy;
        double born, life;
        Color color;
        float size, spin;
        float tx = 0, ty = 0;  // a coin's goal
    };
    // A difference floating down and away from the label it came off, under it.
    struct Floating {
        std::string text, from;  // from: the label's object
        Color color;
        float x, y, px;
        double born;
    };

    std::vector<ButtonRect> buttons_;  // in drawing order: the last one is on top
    std::vector<DrawnText> texts_;
    std::vector<Kept> keepClear_;
    std::vector<Rect2> clearTexts_;
    std::vector<Watched> watched_;
    std::vector<LabelChange> changes_;
    std::vector<Particle> particles_;
    std::vector<Floating> floats_;
    std::uint32_t seed_ = 12345;
    float random();  // 0 ... 1
    Handle<Button> armed_;
    double seconds_ = 0;
};

}  // namespace engine::window
