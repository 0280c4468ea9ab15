// What the run core calls on the game-play screen. The screen (CanvasManager) implements it and
// registers itself; the runner reaches it without depending on the screens room.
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

    // The live screen of the loaded game-play scene, or nullptr.
    static ResultScreen* current();
    // Called by the screen when it is created; the handle empties when the screen is destroyed.
    static void setCurrent(engine::Handle<engine::Component> screen);
};
