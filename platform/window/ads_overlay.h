// The simulated ads network on screen, as a phone's ads SDK shows it: a full-screen ad covers the
// whole screen (banners included, which hide while it is up) with its countdown and a close
// button that becomes pressable when the ad may be closed; banners are strips of their size at
// their position; the consent form is a dialog. What the player sees names no tier or eCPM.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ad_network.h"
#include "platform/engine.h"
#include "platform/window/canvas2d.h"

namespace engine::window {

struct ScreenArea;

class AdsOverlay {
public:
    // `person`: someone at the window closes ads and answers the consent form; otherwise (a
    // script, the bot) the network closes them by itself, as in headless runs.
    void attach(World& world, bool person, std::map<std::string, std::string> unitTiers = {});
    // Before a frame: a rewarded ad whose countdown has ended is closed with its reward.
    void beforeFrame(World& world);
    // `phone`: the phone's screen in the window (banners and cards sit in it). `seconds`: the
    // wall clock, for the little animations.
    void draw(World& world, Canvas2D& canvas, ScreenArea phone, double seconds = 0);

    // The pointer went down at (x, y): true when an ad or the dialog takes it (the game does not
    // get it). It comes up again: the ad's button under it acts.
    bool pointerDown(float x, float y);
    void pointerUp(World& world, float x, float y);
    // Something of the network covers the whole screen.
    bool capturesPointer() const { return covering_; }
    // A full-screen ad is up, opaque over the whole phone screen: what is under it need not be
    // drawn. Asked before draw(), for the frame about to be drawn.
    static bool hidesScreen(World& world);

    // What is on screen, one line each, for screenshot notes: what it is, then "rect X0 Y0 X1
    // Y1" in window pixels.
    std::vector<std::string> describe() const { return lines_; }
    struct Shown {
        bool fullScreen;
        Rect2 rect;
    };
    const std::vector<Shown>& shown() const { return shown_; }
    // Every text the player could read on the ads drawn in the last frame.
    const std::vector<std::string>& texts() const { return texts_; }

    // The tier the application named for the unit, else "high", "medium" or "low" when the unit
    // id holds the word; else empty. For the notes only.
    std::string tierOf(const std::string& unitId) const;

    // Where a banner of its size and position sits on a screen of width x height pixels: sizes
    // are density-independent units of a phone about 411 of them wide.
    struct Rect {
        float x0, y0, x1, y1;
    };
    static Rect bannerRect(const BannerInfo& banner, float width, float height);

private:
    AdNetwork* network(World& world) const;
    void note(const std::string& what, const Rect2& r, bool fullScreen);
    bool person_ = false;
    std::map<std::string, std::string> unitTiers_;
    bool covering_ = false;
    std::vector<std::string> lines_;
    std::vector<Shown> shown_;
    std::vector<std::string> texts_;
    void text(Canvas2D& c, const std::string& s, Color color, float px, const Rect2& box,
              float outline);
    struct Target {
        enum class Kind { Close, Consent, Banner } kind;
        Rect2 rect;
        std::string unitId;
    };
    std::vector<Target> targets_;  // pressable this frame
    std::optional<Target> armed_;
};

}  // namespace engine::window
