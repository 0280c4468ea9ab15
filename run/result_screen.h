// What the runners and the track's targets call on the game-play screen. The screen
// (CanvasManager) implements it and registers itself; they reach it without depending on the
// screens room.
#pragma once

#include <cstdint>

#include "platform/engine.h"

class ResultScreen {
public:
    virtual ~ResultScreen() = default;
    virtual void counter_ui(std::int32_t cnt) = 0;
    virtual void Show_win() = 0;
    virtual void Show_lose() = 0;
    virtual engine::SceneObject* losePanel() = 0;
    // A shot target's reward: one money animation on the display, then the coins.
    virtual void instantiate_money_anim() = 0;
    virtual void increase_money() = 0;

    // The live screen of the loaded game-play scene, or nullptr.
    static ResultScreen* current();
    // Called by the screen when it is created; the handle empties when the screen is destroyed.
    static void setCurrent(engine::Handle<engine::Component> screen);
};
