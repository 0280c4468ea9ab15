/*
 * Plays short mono clips through OpenAL on a fixed pool of sources. Opening sets up the device,
 * the context and the sources; until that succeeds, and again after closing, play requests return
 * without effect. Each play finds or uploads the clip's 16-bit buffer, then picks a source from
 * the pool in rotation. Buffers stay cached until closing.
 */
#include "platform/web/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

namespace engine::web {

// NaN becomes silence first, since clamping would let it through to the rounding. Scaling by 32767
// keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16384.
std::vector<std::int16_t> OpenAlAudio::toPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    for (const float s : samples) {
        const float c = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        out.push_back(static_cast<std::int16_t>(std::lround(c * 32767.0f)));
    }
    return out;
}

bool OpenAlAudio::open(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no audio device";
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "cannot start the audio context";
        return false;
    }
    // Stored before the sources are made, so that close() can release both if that step fails.
    device_ = device;
    context_ = context;
    alGenSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    if (alGetError() != AL_NO_ERROR) {
        close();
        error = "cannot create audio sources";
        return false;
    }
    return true;
}

void OpenAlAudio::close() {
    if (!context_) return;
    // Sources go before buffers, because OpenAL refuses to delete a buffer still attached to a
    // source.
    alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    for (const auto& [key, buffer] : buffers_) alDeleteBuffers(1, &buffer);
    buffers_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    context_ = device_ = nullptr;
}

OpenAlAudio::~OpenAlAudio() { close(); }

void OpenAlAudio::setMuted(bool muted) {
    muted_ = muted;
    // Stopped sounds do not resume on unmuting, and clips requested while muted are dropped, not
    // queued.
    if (muted && context_) alSourceStopv(static_cast<ALsizei>(sources_.size()), sources_.data());
}

unsigned OpenAlAudio::bufferFor(const AudioClip& clip) {
    // Clips that agree in name, rate and sample count share one buffer, filled from the first one
    // played.
    const auto key = std::make_tuple(clip.name, clip.sampleRate, clip.samples.size());
    if (auto it = buffers_.find(key); it != buffers_.end()) return it->second;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const auto pcm = toPcm16(clip.samples);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    buffers_.emplace(key, buffer);  // a clip that will not load is not tried every time
    return buffer;
}

void OpenAlAudio::play(const AudioClip& clip, float volume, float pitch) {
    if (!context_ || muted_ || clip.samples.empty() || clip.sampleRate <= 0) return;
    const ALuint buffer = bufferFor(clip);
    if (buffer == 0) return;
    // The next source that is not playing; when all are, the one started longest ago.
    ALuint source = sources_[nextSource_];
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const ALuint s = sources_[(nextSource_ + i) % sources_.size()];
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            source = s;
            nextSource_ = (nextSource_ + i) % sources_.size();
            break;
        }
    }
    // The next search starts after the source just taken: with four sources, taking index 3 leads
    // to 0.
    nextSource_ = (nextSource_ + 1) % sources_.size();
    // A source must be stopped before its buffer can be changed.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_GAIN, std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f));
    // Web Audio's playback rate: 2 plays an octave up in half the time.
    alSourcef(source, AL_PITCH, std::clamp(std::isnan(pitch) ? 1.0f : pitch, 0.05f, 8.0f));
    alSourcePlay(source);
    ++played_;
}

}  // namespace engine::web
