// Sound through OpenAL (emscripten's, on the page's Web Audio): every played clip goes to a free
// source of a small pool at its volume (gain) and pitch. Each clip becomes one buffer the first
// time it is played. The page's audio starts on the person's first tap or key, as browsers ask.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/components.h"

namespace engine::web {

class OpenAlAudio : public AudioOutput {
public:
    // Opens the default device; false (and silence) when there is none.
    bool open(std::string& error);
    ~OpenAlAudio() override;

    void play(const AudioClip& clip, float volume, float pitch) override;
    void setMuted(bool muted) override;

    // The clip's samples as 16-bit PCM: clamped to -1 ... 1, rounded.
    static std::vector<std::int16_t> toPcm16(const std::vector<float>& samples);

    static constexpr std::size_t kVoices = 16;
    std::uint64_t clipsPlayed() const { return played_; }

private:
    void close();
    unsigned bufferFor(const AudioClip& clip);

    void* device_ = nullptr;
    void* context_ = nullptr;
    std::array<unsigned, kVoices> sources_{};
    std::size_t nextSource_ = 0;
    // Clips are the content's, alive for the whole run; known by name, rate and length.
    std::map<std::tuple<std::string, int, std::size_t>, unsigned> buffers_;
    std::uint64_t played_ = 0;
};

}  // namespace engine::web
