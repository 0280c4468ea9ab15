// Sound through SDL2: every played clip becomes a voice, mixed at its volume and resampled by its
// pitch on the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"

namespace engine::window {

class SdlAudio : public AudioOutput {
public:
    // Opens the default output device; false (and silence) when there is none.
    bool open(std::string& error);
    void close();
    ~SdlAudio() override;

    void play(const AudioClip& clip, float volume, float pitch) override;
    void setMuted(bool muted) override;

    struct Voice {
        std::shared_ptr<const std::vector<float>> samples;
        double position = 0;   // in source samples
        double increment = 1;  // source samples per output sample
        float volume = 1;
    };
    // A voice for a clip played at `volume` and `pitch` on a device of `deviceRate` samples a
    // second: the pitch resamples (2 plays an octave up, in half the time).
    static Voice voiceFor(const AudioClip& clip, float volume, float pitch, int deviceRate);
    // Mixes the voices into `out` (mono) and drops the finished ones; the audio thread's work,
    // public for tests.
    static void mix(std::vector<Voice>& voices, float* out, int frames);

    static constexpr std::size_t maxVoices = 24;
    std::uint64_t clipsPlayed() const { return played_; }  // main thread

private:
    static void callback(void* self, std::uint8_t* stream, int bytes);
    std::uint32_t device_ = 0;
    int rate_ = 48000;
    int channels_ = 1;
    std::vector<Voice> voices_;   // guarded by the device lock
    std::vector<float> scratch_;  // audio thread only
    std::uint64_t played_ = 0;
};

}  // namespace engine::window
