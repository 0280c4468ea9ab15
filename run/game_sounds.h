// What the run core and the track's targets call to play a named sound. The sound player
// (SoundManager) implements it and registers itself; they reach it without depending on the
// screens room.
#pragma once

#include <string>

#include "platform/engine.h"

class GameSounds {
public:
    virtual ~GameSounds() = default;
    virtual void Play(const std::string& name) = 0;

    // The live sound player, or nullptr.
    static GameSounds* current();
    // Called by the sound player when it is created; the handle empties when it is destroyed.
    static void setCurrent(engine::Handle<engine::Component> player);
    // Play through the live sound player; nothing happens when there is none.
    static void playShared(const std::string& name) {
        if (GameSounds* s = current()) s->Play(name);
    }
};
