/*
 * Plays clips through an SDL audio device by keeping a list of voices that SDL's audio thread
 * mixes to mono and copies to every output channel. play() and setMuted() change that list from
 * the caller's thread and take the device lock to do so; SDL holds the same lock while it runs
 * callback(). open() has to succeed before play() has any effect.
 */
#include "platform/window/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine::window {

bool SdlAudio::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Rate and channel count may differ from the request, so both are read back below. A format
    // change is not allowed, which makes SDL convert, and callback() can rely on floats.
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = have.freq > 0 ? have.freq : 48000;
    channels_ = std::max<int>(have.channels, 1);
    // SDL opens devices paused. Sound starts only here, after channels_ is set, because callback()
    // divides by it.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::close() {
    if (device_ == 0) return;
    // Closing ends the callback, so the voices can be cleared afterwards without a lock.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    voices_.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudio::~SdlAudio() { close(); }

void SdlAudio::play(const AudioClip& clip, float volume, float pitch) {
    if (device_ == 0 || muted_ || clip.samples.empty() || clip.sampleRate <= 0) return;
    // Written as negations so that NaN is rejected too.
    if (!(volume > 0) || !(pitch > 0) || !std::isfinite(pitch)) return;
    // The clip is copied before the lock is taken, which keeps the audio thread from waiting on
    // it.
    Voice v = voiceFor(clip, volume, pitch, rate_);
    ++played_;
    SDL_LockAudioDevice(device_);
    // When the list is full the oldest voice is cut off to make room.
    if (voices_.size() >= maxVoices) voices_.erase(voices_.begin());
    voices_.push_back(std::move(v));
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setMuted(bool muted) {
    muted_ = muted;
    if (!muted || device_ == 0) return;
    SDL_LockAudioDevice(device_);
    voices_.clear();
    SDL_UnlockAudioDevice(device_);
}

SdlAudio::Voice SdlAudio::voiceFor(const AudioClip& clip, float volume, float pitch,
                                   int deviceRate) {
    Voice v;
    // The clip may go away with its scene while it still sounds: the voice keeps its own copy.
    v.samples = std::make_shared<const std::vector<float>>(clip.samples);
    // A 24000 Hz clip at pitch 2 on a 48000 Hz device advances 2 * 24000 / 48000 = 1 source sample
    // per output sample.
    v.increment = static_cast<double>(pitch) * clip.sampleRate / std::max(deviceRate, 1);
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    return v;
}

// Each voice needs at least one sample, since size() - 1 would wrap on an empty one; play() turns
// empty clips away.
void SdlAudio::mix(std::vector<Voice>& voices, float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices) {
        const auto& s = *v.samples;
        const double last = static_cast<double>(s.size() - 1);
        for (int i = 0; i < frames && v.position <= last; ++i) {
            // Linear interpolation between neighbouring source samples.
            const auto k = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(k));
            // Past the final sample the curve runs towards zero. Between samples 0.4 and 0.8, a
            // position a quarter of the way along gives 0.5.
            const float a = s[k], b = k + 1 < s.size() ? s[k + 1] : 0.0f;
            out[i] += (a + (b - a) * frac) * v.volume;
            v.position += v.increment;
        }
    }
    voices.erase(std::remove_if(voices.begin(), voices.end(),
                                [](const Voice& v) {
                                    return v.position > static_cast<double>(v.samples->size() - 1);
                                }),
                 voices.end());
    // Several loud voices at once are squashed rather than clipped hard.
    for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i]);
}

void SdlAudio::callback(void* self, std::uint8_t* stream, int bytes) {
    auto* a = static_cast<SdlAudio*>(self);
    // 4096 bytes in stereo are 4096 / 4 / 2 = 512 frames.
    const int frames = bytes / static_cast<int>(sizeof(float)) / a->channels_;
    a->scratch_.resize(static_cast<std::size_t>(frames));
    mix(a->voices_, a->scratch_.data(), frames);
    auto* out = reinterpret_cast<float*>(stream);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < a->channels_; ++c)
            out[i * a->channels_ + c] = a->scratch_[static_cast<std::size_t>(i)];
}

}  // namespace engine::window
