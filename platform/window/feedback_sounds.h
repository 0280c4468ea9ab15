// The sounds a player hears for what the screen shows, as the window and the page play them: a
// door's number going up or down, a pick-up, a crash, the finish, coins counting into the balance,
// the win and the lose panel, a shoe filed into the closet. They come from what a frame showed
// (the renderer's flourishes, the screen's label changes, the objects that carry a SoundCue
// coming into view), never from the game's named sounds, and go straight to the front end's
// audio output. The player's mute is kept in the player's store, so that it outlasts the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"
#include "platform/model.h"
#include "platform/settings_store.h"

namespace engine::window {

enum class Cue { DoorUp, DoorDown, PickUp, Crash, Finish, Coin, Win, Lose, Filed };
inline constexpr Cue kAllCues[] = {Cue::DoorUp, Cue::DoorDown, Cue::PickUp, Cue::Crash, Cue::Finish,
                                   Cue::Coin,   Cue::Win,      Cue::Lose,   Cue::Filed};

// "door_up", "door_down", "pickup", "crash", "finish", "coin", "win", "lose", "filed": the
// clip's name and what a SoundCue names.
const char* cueName(Cue cue);
std::optional<Cue> cueNamed(std::string_view name);
// The cue's clip, synthesised the first time it is asked for; the same samples on every run.
const AudioClip& cueClip(Cue cue);

// What a watched label of the screen did in a frame (ScreenUi fills these in; what its scene's
// starts set it to is no change).
struct LabelChange {
    std::string effect;      // the label's UiText::effect: "pop", "coins"
    long long delta = 0;     // the number after less the number before
    int coins = 0;           // coins sent flying into the label
    double coinStagger = 0;  // seconds between their starts
    double coinFlight = 0;   // seconds each takes to land
};

class FeedbackSounds {
public:
    // The store key of the player's mute (1 muted, 0 or absent: sound on).
    static constexpr const char* kMutedKey = "sound_muted";
    static bool storedMuted(const SettingsStore& store);
    static void storeMuted(SettingsStore& store, bool muted);

    // What one drawn frame showed, turned into cues; `now` is the front end's clock in seconds
    // (any origin, never going back). Cues go to the world's audio output unless it is muted.
    void observe(World& world, const std::vector<Flourish>& flourishes,
                 const std::vector<LabelChange>& changes, double now);
    // Plays a cue now (the hook for a front end's own events). Pitch 1 is the clip as made.
    void play(World& world, Cue cue, double now, float pitch = 1);

    struct Played {
        Cue cue;
        float pitch;
        double at;
    };
    // The cues played (the last hundred or more), in order, heard or muted: what a test reads.
    const std::vector<Played>& played() const { return played_; }

    // A cue played again sooner than this after itself is dropped (two changes in one frame).
    static constexpr double kRepeatGap = 0.04;
    static constexpr float kVolume = 0.8f;
    // Doors that add, passed less than kStreakSeconds apart, rise a semitone each, up to
    // kStreakSteps.
    static constexpr double kStreakSeconds = 2.5;
    static constexpr int kStreakSteps = 7;

private:
    void watchCues(World& world, double now);
    struct Watched {
        Handle<SoundCue> cue;
        bool shown = false;
        std::uint64_t firstFrame = 0;  // the world's frame when it was first watched
    };
    struct Pending {
        Cue cue;
        float pitch;
        double at;
    };
    std::vector<Watched> watched_;
    std::uint64_t treeVersion_ = UINT64_MAX, activationVersion_ = UINT64_MAX;
    std::vector<Pending> pending_;
    int gainStreak_ = 0;
    double lastGainAt_ = -1e9;
    std::vector<Played> played_;
    double lastAt_[std::size(kAllCues)] = {};
    bool heardAny_[std::size(kAllCues)] = {};
};

}  // namespace engine::window
