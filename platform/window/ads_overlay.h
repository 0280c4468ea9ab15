// The simulated ads network on screen: a full-screen ad as a card over the game (format, tier,
// countdown, close button), banners as strips of their size at their position, and the consent
// form as a dialog.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads_sdk.h"
#include "platform/engine.h"

namespace engine::window {

class ScreenUi;
struct ScreenArea;

class AdsOverlay {
public:
    // `person`: someone at the window closes ads and answers the consent form; otherwise (a
    // script, the bot) the network closes them by itself, as in headless runs.
    void attach(World& world, bool person, std::map<std::string, std::string> unitTiers = {});
    // Before a frame: a rewarded ad whose countdown has ended is closed with its reward.
    void beforeFrame(World& world);
    // `phone`: the phone's screen in the window (banners and cards sit in it); the window is
    // width x height.
    void draw(World& world, ScreenUi& ui, ScreenArea phone, float width, float height);
    // The pointer is over the card, the dialog or a banner: the game does not get it.
    bool capturesPointer() const { return capturing_; }
    // What is on screen, one line each, for screenshot notes.
    std::vector<std::string> describe() const { return lines_; }

    // The tier the application named for the unit, else "high", "medium" or "low" when the unit
    // id holds the word; else empty.
    std::string tierOf(const std::string& unitId) const;

    // Where a banner of its size and position sits on a screen of width x height pixels: sizes
    // are density-independent units of a phone about 411 of them wide.
    struct Rect {
        float x0, y0, x1, y1;
    };
    static Rect bannerRect(const BannerInfo& banner, float width, float height);

private:
    AdNetwork* network(World& world) const;
    bool person_ = false;
    std::map<std::string, std::string> unitTiers_;
    bool capturing_ = false;
    std::vector<std::string> lines_;
};

}  // namespace engine::window
