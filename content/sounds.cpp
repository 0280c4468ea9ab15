#include "content/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>

namespace content {
namespace {

constexpr int sampleRate = 22050;

// A private noise source: the game's own random stream must not be disturbed by building sounds,
// or a seeded run would depend on which scenes carry a sound manager.
class Noise {
public:
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    std::uint32_t state_ = 0x1234567u;
};

// Fill `seconds` of samples from f(t, i); a 4 ms fade at both ends keeps the clip click-free.
std::shared_ptr<engine::AudioClip> render(const std::string& name, float seconds,
                                          const std::function<float(float t)>& f) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->sampleRate = sampleRate;
    const int n = static_cast<int>(seconds * sampleRate);
    const int fade = sampleRate / 250;
    clip->samples.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / sampleRate;
        float gain = 1;
        if (i < fade) gain = static_cast<float>(i) / fade;
        if (n - i < fade) gain = std::min(gain, static_cast<float>(n - i) / fade);
        clip->samples[static_cast<std::size_t>(i)] = std::clamp(f(t) * gain, -1.0f, 1.0f);
    }
    return clip;
}

float sine(float hz, float t) { return std::sin(2 * std::numbers::pi_v<float> * hz * t); }
float square(float hz, float t) { return sine(hz, t) >= 0 ? 1.0f : -1.0f; }

// A low thud with a little rattle: barrels tipping over.
std::shared_ptr<engine::AudioClip> barrell() {
    Noise noise;
    return render("barrell", 0.35f, [noise](float t) mutable {
        const float body = sine(70 + 40 * std::exp(-t * 20), t) * std::exp(-t * 9);
        return 0.8f * body + 0.25f * noise.next() * std::exp(-t * 25);
    });
}

// A short, dry knock: running into a wall.
std::shared_ptr<engine::AudioClip> wall() {
    Noise noise;
    float low = 0;
    return render("wall", 0.2f, [noise, low](float t) mutable {
        low += 0.25f * (noise.next() - low);
        return 0.9f * low * std::exp(-t * 30) + 0.5f * sine(110, t) * std::exp(-t * 40);
    });
}

// A falling buzz: an enemy going down.
std::shared_ptr<engine::AudioClip> enemy() {
    return render("enemy", 0.3f, [](float t) {
        const float hz = 420 - 800 * t;
        return 0.35f * square(hz, t) * std::exp(-t * 6);
    });
}

// A long, rumbling burst of filtered noise.
std::shared_ptr<engine::AudioClip> carExplosion() {
    Noise noise;
    float low = 0;
    return render("car_explosion", 0.9f, [noise, low](float t) mutable {
        low += 0.08f * (noise.next() - low);
        const float crack = noise.next() * std::exp(-t * 40);
        return 2.5f * low * std::exp(-t * 3.5f) + 0.4f * crack;
    });
}

// A rising three-note chime: a skin unlocked.
std::shared_ptr<engine::AudioClip> openskin() {
    return render("openskin", 0.45f, [](float t) {
        const float notes[] = {523.25f, 659.25f, 783.99f};
        const int k = std::min(2, static_cast<int>(t / 0.15f));
        const float local = t - 0.15f * static_cast<float>(k);
        const float hz = notes[k];
        return 0.4f * (sine(hz, t) + 0.3f * sine(2 * hz, t)) * std::exp(-local * 10);
    });
}

// A very short tick for buttons.
std::shared_ptr<engine::AudioClip> click() {
    return render("click", 0.04f,
                  [](float t) { return 0.6f * sine(1800, t) * std::exp(-t * 120); });
}

// A bright blip; its pitch rises along a streak of pick-ups.
std::shared_ptr<engine::AudioClip> collectCube() {
    return render("collect_cube", 0.12f, [](float t) {
        return 0.45f * (sine(880, t) + 0.4f * sine(1760, t)) * std::exp(-t * 25);
    });
}

}  // namespace

const std::vector<std::string>& soundNames() {
    static const std::vector<std::string> names = {
        "barrell", "wall", "enemy", "car_explosion", "openskin", "click", "collect_cube"};
    return names;
}

std::shared_ptr<const engine::AudioClip> makeSoundClip(const std::string& name) {
    static const std::map<std::string, std::shared_ptr<const engine::AudioClip>> clips = {
        {"barrell", barrell()},
        {"wall", wall()},
        {"enemy", enemy()},
        {"car_explosion", carExplosion()},
        {"openskin", openskin()},
        {"click", click()},
        {"collect_cube", collectCube()},
    };
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second;
}

std::vector<Sounds> soundEntries(float volume) {
    std::vector<Sounds> out;
    for (const std::string& name : soundNames()) {
        Sounds s;
        s.name = name;
        s.volume = std::clamp(volume, 0.0f, 1.0f);
        s.clip = makeSoundClip(name);
        s.pitch = 1;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace content
