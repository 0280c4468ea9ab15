#include "platform/window/feedback_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>

namespace engine::window {

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 2 * std::numbers::pi_v<float>;

std::size_t indexOf(Cue cue) { return static_cast<std::size_t>(cue); }

// Its own noise, so that making a clip never touches the game's random stream.
struct Noise {
    std::uint32_t state = 0x2545F491u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

// `seconds` of samples from f(t); 5 ms fades at both ends keep a clip from clicking, and the
// peak is brought to `peak`, so that every cue sits at a known loudness under the mixer's squash.
AudioClip render(const char* name, float seconds, float peak,
                 const std::function<float(float)>& f) {
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = kRate;
    const int n = static_cast<int>(seconds * kRate);
    const int fade = kRate / 200;
    clip.samples.resize(static_cast<std::size_t>(n));
    float loudest = 0;
    for (int i = 0; i < n; ++i) {
        float gain = 1;
        if (i < fade) gain = static_cast<float>(i) / fade;
        if (n - i < fade) gain = std::min(gain, static_cast<float>(n - i) / fade);
        const float s = f(static_cast<float>(i) / kRate) * gain;
        clip.samples[static_cast<std::size_t>(i)] = s;
        loudest = std::max(loudest, std::fabs(s));
    }
    if (loudest > 0)
        for (float& s : clip.samples) s *= peak / loudest;
    return clip;
}

// A struck note from `start`: a quick 6 ms rise, then an exponential fall of `decay` a second;
// `bright` adds the octave above, which makes it ring like a small bell rather than a beep.
float note(float t, float start, float hz, float decay, float bright = 0.3f) {
    const float u = t - start;
    if (u < 0) return 0;
    const float rise = std::min(1.0f, u / 0.006f);
    return rise * std::exp(-u * decay) *
           (std::sin(kTau * hz * u) + bright * std::sin(2 * kTau * hz * u));
}

// Equal-tempered pitches used below.
constexpr float kC4 = 261.63f, kD4 = 293.66f, kE4 = 329.63f, kF4 = 349.23f, kG4 = 392.00f,
                kA4 = 440.00f, kB4 = 493.88f, kC5 = 523.25f, kE5 = 659.25f, kG5 = 783.99f,
                kB5 = 987.77f, kC6 = 1046.50f, kD6 = 1174.66f, kE6 = 1318.51f, kG6 = 1567.98f;

AudioClip make(Cue cue) {
    switch (cue) {
        case Cue::DoorUp:  // two bright notes stepping up a fifth
            return render("door_up", 0.24f, 0.5f,
                          [](float t) { return note(t, 0, kE5, 22) + note(t, 0.065f, kB5, 14); });
        case Cue::DoorDown:  // two darker notes falling, the second sliding a little lower
            return render("door_down", 0.30f, 0.5f, [](float t) {
                const float glide =
                    t > 0.09f ? 1.0f - 0.06f * std::min(1.0f, (t - 0.09f) / 0.2f) : 1;
                return note(t, 0, kA4, 16, 0.15f) + note(t, 0.09f, kE4 * glide, 10, 0.1f);
            });
        case Cue::PickUp:  // a quick rising sparkle
            return render("pickup", 0.28f, 0.4f, [](float t) {
                return note(t, 0, kC6, 26, 0.15f) + note(t, 0.045f, kE6, 24, 0.15f) +
                       note(t, 0.09f, kG6, 18, 0.15f);
            });
        case Cue::Crash: {  // a soft, low thump with a brush of filtered noise; no hard crack
            Noise noise;
            float low = 0, phase = 0;
            return render("crash", 0.42f, 0.7f, [noise, low, phase](float t) mutable {
                const float hz = 45 + 90 * std::exp(-t * 18);
                phase += kTau * hz / kRate;
                low += 0.12f * (noise.next() - low);
                const float rise = std::min(1.0f, t / 0.004f);
                return rise * (std::sin(phase) * std::exp(-t * 9) + 1.6f * low * std::exp(-t * 14));
            });
        }
        case Cue::Finish:  // a rising arpeggio ending on a held octave
            return render("finish", 0.75f, 0.55f, [](float t) {
                return note(t, 0, kC5, 9) + note(t, 0.09f, kE5, 9) + note(t, 0.18f, kG5, 8) +
                       note(t, 0.27f, kC6, 4.5f);
            });
        case Cue::Coin:  // a short, high ting; a count of them climbs in pitch
            return render("coin", 0.11f, 0.32f, [](float t) {
                return note(t, 0, kB5, 32, 0) + 0.7f * note(t, 0.012f, kE6, 30, 0);
            });
        case Cue::Win:  // a little tune up to a major chord
            return render("win", 1.1f, 0.55f, [](float t) {
                float s = note(t, 0, kG4, 10) + note(t, 0.11f, kC5, 10) + note(t, 0.22f, kE5, 10);
                for (const float hz : {kC5, kE5, kG5, kC6})
                    s += 0.6f * note(t, 0.36f, hz, 3.2f, 0.2f);
                return s;
            });
        case Cue::Lose:  // three soft steps down and a last low note that wavers
            return render("lose", 1.0f, 0.45f, [](float t) {
                const float waver = 1 + 0.012f * std::sin(kTau * 6 * std::max(0.0f, t - 0.5f));
                return note(t, 0, kB4, 7, 0.1f) + note(t, 0.16f, kA4, 7, 0.1f) +
                       note(t, 0.32f, kG4, 7, 0.1f) +
                       1.2f * note(t, 0.5f, kD4 * waver, 2.8f, 0.1f) +
                       0.3f * note(t, 0.5f, kF4 * waver, 3.5f, 0);
            });
        case Cue::Filed:  // a wooden knock as the box takes the shoe, then a soft chime
            return render("filed", 0.55f, 0.5f, [](float t) {
                const float knock = std::min(1.0f, t / 0.003f) * std::exp(-t * 45) *
                                    std::sin(kTau * (kC4 * 0.7f) * t);
                return 0.9f * knock + note(t, 0.05f, kG5, 6, 0.2f) +
                       0.7f * note(t, 0.05f, kD6, 7, 0.1f);
            });
    }
    return {};
}

}  // namespace

const char* cueName(Cue cue) {
    switch (cue) {
        case Cue::DoorUp:
            return "door_up";
        case Cue::DoorDown:
            return "door_down";
        case Cue::PickUp:
            return "pickup";
        case Cue::Crash:
            return "crash";
        case Cue::Finish:
            return "finish";
        case Cue::Coin:
            return "coin";
        case Cue::Win:
            return "win";
        case Cue::Lose:
            return "lose";
        case Cue::Filed:
            return "filed";
    }
    return "";
}

std::optional<Cue> cueNamed(std::string_view name) {
    for (const Cue c : kAllCues)
        if (name == cueName(c)) return c;
    return std::nullopt;
}

const AudioClip& cueClip(Cue cue) {
    // Made once, on first use (the main thread's), and kept for the process.
    static const std::vector<AudioClip> clips = [] {
        std::vector<AudioClip> all;
        for (const Cue c : kAllCues) all.push_back(make(c));
        return all;
    }();
    return clips[indexOf(cue)];
}

bool FeedbackSounds::storedMuted(const SettingsStore& store) {
    return store.getInt(kMutedKey, 0) != 0;
}

void FeedbackSounds::storeMuted(SettingsStore& store, bool muted) {
    store.setInt(kMutedKey, muted ? 1 : 0);
}

void FeedbackSounds::play(World& world, Cue cue, double now, float pitch) {
    const std::size_t i = indexOf(cue);
    if (heardAny_[i] && now - lastAt_[i] < kRepeatGap) return;
    heardAny_[i] = true;
    lastAt_[i] = now;
    // The log is for tests and the frame's notes; a long session keeps only its recent part.
    if (played_.size() >= 256) played_.erase(played_.begin(), played_.begin() + 128);
    played_.push_back({cue, pitch, now});
    AudioOutput* out = world.services().find<AudioOutput>();
    if (out && !out->muted()) out->play(cueClip(cue), kVolume, pitch);
}

void FeedbackSounds::watchCues(World& world, double now) {
    const std::uint64_t frame = world.time().frameCount();
    if (world.treeVersion() != treeVersion_) {
        treeVersion_ = world.treeVersion();
        activationVersion_ = UINT64_MAX;
        std::vector<Watched> now;
        world.forEachObject([&](SceneObject& o) {
            SoundCue* cue = o.getComponent<SoundCue>();
            if (!cue) return;
            const auto known = std::find_if(watched_.begin(), watched_.end(),
                                            [&](const Watched& w) { return w.cue.get() == cue; });
            if (known != watched_.end())
                now.push_back(*known);
            else
                now.push_back({cue->handle<SoundCue>(), o.activeInHierarchy(), frame});
        });
        watched_ = std::move(now);
    }
    if (world.activationVersion() == activationVersion_) return;
    activationVersion_ = world.activationVersion();
    for (Watched& w : watched_) {
        const SoundCue* cue = w.cue.get();
        if (!cue) continue;
        const bool shown = cue->object().activeInHierarchy();
        // What the scene shows as it starts (the closet's filed shoes, put up by the runner's
        // start) is its first look, not something that happened.
        if (shown && !w.shown && frame > w.firstFrame + 1)
            if (const auto c = cueNamed(cue->cue)) play(world, *c, now);
        w.shown = shown;
    }
}

void FeedbackSounds::observe(World& world, const std::vector<Flourish>& flourishes,
                             const std::vector<LabelChange>& changes, double now) {
    for (const Flourish f : flourishes) {
        switch (f) {
            case Flourish::Sparkle:
                play(world, Cue::PickUp, now);
                break;
            case Flourish::Crash:
                play(world, Cue::Crash, now);
                break;
            case Flourish::Finish:
                play(world, Cue::Finish, now);
                break;
            case Flourish::Confetti:  // the prize on the stand: the finish already sounded
            case Flourish::Filed:     // the filed shoe's own cue sounds it as it comes into view
            case Flourish::None:
                break;
        }
    }
    for (const LabelChange& c : changes) {
        if (c.delta == 0) continue;
        if (c.effect == "pop") {
            // Gains in quick succession climb a semitone each, as a streak should; a loss or a
            // pause starts the climb again.
            if (c.delta > 0) {
                gainStreak_ = now - lastGainAt_ <= kStreakSeconds ? gainStreak_ + 1 : 0;
                lastGainAt_ = now;
                const int steps = std::min(gainStreak_, kStreakSteps);
                play(world, Cue::DoorUp, now, std::exp2(static_cast<float>(steps) / 12.0f));
            } else {
                gainStreak_ = 0;
                lastGainAt_ = -1e9;
                play(world, Cue::DoorDown, now);
            }
        } else if (c.effect == "coins" && c.delta > 0) {
            // One ting as each flying coin lands, a little higher each time.
            for (int k = 0; k < c.coins; ++k)
                pending_.push_back({Cue::Coin, 1.0f + 0.03f * static_cast<float>(std::min(k, 12)),
                                    now + c.coinFlight + c.coinStagger * k});
        }
    }
    watchCues(world, now);
    // Due ticks, in order; they are further apart than kRepeatGap, so none is dropped.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return a.at < b.at; });
    std::size_t due = 0;
    while (due < pending_.size() && pending_[due].at <= now) {
        play(world, pending_[due].cue, pending_[due].at, pending_[due].pitch);
        ++due;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(due));
}

}  // namespace engine::window
