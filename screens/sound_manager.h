// The game's one sound player. It survives scene loads, owns one audio source per named sound and
// plays sounds by name. Runs of "collect_cube" climb in pitch while they come less than a second
// apart, so a streak of pick-ups sounds like a rising scale.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"
#include "run/game_sounds.h"

// One named sound, authored in the scene as an entry of SoundManager::sounds.
struct Sounds {
    std::string name;
    float volume = 1;
    std::shared_ptr<const engine::AudioClip> clip;
    float pitch = 1;
    engine::Handle<engine::AudioSource> audio;  // created with the manager
};

class SoundManager : public engine::Component, public GameSounds {
public:
    // The surviving sound manager; empty before the first one is created.
    static engine::Handle<SoundManager> instance;

    std::vector<Sounds> sounds;  // scene-set
    float timer = 0;             // seconds since the last "collect_cube" while the window is open
    bool still_pitch = false;    // the "collect_cube" pitch window is open

    void onCreated() override;
    void update() override;

    void Play(const std::string& name) override;

    // Play through the surviving manager; nothing happens when there is none.
    static void PlayShared(const std::string& name);

    // The pitch step of a "collect_cube" streak.
    static constexpr float pitchStep = 0.01f;
    // A streak ends once this many seconds pass without a "collect_cube".
    static constexpr float pitchWindowSeconds = 1.0f;
};
