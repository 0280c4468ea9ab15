/*
 * Keeps one process-wide handle to the sound player and casts it to GameSounds on request, giving
 * nullptr once it empties.
 */
#include "run/game_sounds.h"

namespace {
engine::Handle<engine::Component> currentPlayer;
}

GameSounds* GameSounds::current() { return dynamic_cast<GameSounds*>(currentPlayer.get()); }

void GameSounds::setCurrent(engine::Handle<engine::Component> player) {
    currentPlayer = std::move(player);
}
