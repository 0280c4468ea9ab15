/*
 * Builds an audio source for each authored sound when the first manager is created, then plays
 * them by name through that surviving instance. Play() opens or renews the pitch window and
 * update() closes it when time runs out.
 */
#include "screens/sound_manager.h"

engine::Handle<SoundManager> SoundManager::instance;

void SoundManager::onCreated() {
    // An empty handle passes this test, so a new manager can take over once the earlier one is
    // destroyed.
    if (instance && instance.get() != this) {
        // A copy that came with a later scene: the first manager keeps playing.
        world().destroy(object());
        return;
    }
    instance = handle<SoundManager>();
    GameSounds::setCurrent(handle<engine::Component>());
    object().dontDestroyOnLoad();
    for (Sounds& s : sounds) {
        auto& source = object().addComponent<engine::AudioSource>();
        source.clip = s.clip;
        source.playOnAwake = false;
        source.volume = s.volume;
        source.pitch = s.pitch;
        s.audio = source.handle<engine::AudioSource>();
    }
}

void SoundManager::update() {
    if (still_pitch && timer <= pitchWindowSeconds) {
        timer += world().time().deltaTime();
    } else {
        timer = 0;
        still_pitch = false;
    }
}

void SoundManager::Play(const std::string& name) {
    Sounds* entry = nullptr;
    for (Sounds& s : sounds) {
        if (s.name == name) {
            entry = &s;
            break;
        }
    }
    // An unknown name is ignored; with duplicate names the first entry wins.
    if (!entry) return;
    engine::AudioSource* source = entry->audio.get();
    if (!source) return;

    if (name == "collect_cube") {
        if (still_pitch) {
            timer = 0;
            // Three pick-ups in a streak play at 1, 1.01 and 1.02; the next streak starts at 1
            // again, whatever pitch was authored.
            source->pitch += pitchStep;
        } else {
            source->pitch = 1;
            still_pitch = true;
        }
    }
    source->play();
}

void SoundManager::PlayShared(const std::string& name) {
    if (SoundManager* s = instance.get()) s->Play(name);
}
