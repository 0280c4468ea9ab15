// Engine services the game reads: time, input, device, debug log, random numbers, the main-thread
// dispatcher and the sky. Each is small and settable, so headless runs and tests can drive it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/math.h"
#include "platform/settings_store.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Frame clocks: the headless clock steps a fixed amount, the real clock reads the wall clock.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the previous call (the first call gives the fixed step or 0).
    virtual double nextFrameDelta() = 0;
};

class HeadlessClock : public Clock {
public:
    explicit HeadlessClock(double step = 1.0 / 60.0) : step_(step) {}
    double nextFrameDelta() override { return step_; }
    double step() const { return step_; }

private:
    double step_;
};

class RealClock : public Clock {
public:
    double nextFrameDelta() override;

private:
    std::int64_t lastNanos_ = -1;
};

// The scale of game time as a value of its own: code that sets it from another thread (an SDK
// completion) holds it by shared ownership and so never reaches into a world that has gone.
class TimeScale {
public:
    float get() const { return scale_.load(); }
    void set(float s) { scale_.store(s < 0 ? 0 : s); }

private:
    std::atomic<float> scale_{1.0f};
};

// Game time as the components read it. Written by the world once per frame.
class Time {
public:
    float deltaTime() const { return static_cast<float>(delta_); }         // scaled
    float smoothDeltaTime() const { return static_cast<float>(smooth_); }  // scaled, averaged
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    double time() const { return time_; }  // scaled, since start
    double unscaledTime() const { return unscaledTime_; }
    std::uint64_t frameCount() const { return frames_; }
    // Scale of game time; 0 stops scaled time, physics and waiting sequences. Any thread.
    float timeScale() const { return scale_->get(); }
    void setTimeScale(float s) { scale_->set(s); }
    const std::shared_ptr<TimeScale>& sharedTimeScale() const { return scale_; }

    // Called by the world at the start of a frame.
    void advance(double unscaledDelta);
    // Inside a fixed step, deltaTime reads the fixed step.
    void setFixedStepActive(bool on, double step);

private:
    double delta_ = 0, unscaledDelta_ = 0, smooth_ = 0, time_ = 0, unscaledTime_ = 0;
    double frameDelta_ = 0;
    // The last frames' scaled deltas that the smoothed frame time averages, oldest first from
    // recentStart_: a ring, so that a frame allocates nothing.
    static constexpr std::size_t kSmoothWindow = 20;
    std::array<double, kSmoothWindow> recent_{};
    std::size_t recentStart_ = 0, recentCount_ = 0;
    std::uint64_t frames_ = 0;
    std::shared_ptr<TimeScale> scale_ = std::make_shared<TimeScale>();
};

// ---------------------------------------------------------------------------------------------
enum class TouchPhase { None, Began, Moved, Stationary, Ended };

// Input state of the current frame. A driver (headless script, bot, window) sets the raw state
// between frames; the world turns it into per-frame transitions at frame start.
class Input {
public:
    // Raw state, set by a driver.
    void setPointer(bool held, Vec2 screenPos);  // screen pixels, origin bottom-left
    void setKey(int key, bool held);             // key: upper-case ASCII letter or digit code

    // The raw state as the driver left it, which the next frame will see (tools that record it).
    bool rawPointerHeld() const { return rawHeld_; }
    Vec2 rawPointerPosition() const { return rawPos_; }
    const std::vector<int>& rawKeys() const { return rawKeys_; }

    // Per-frame view, read by the game.
    bool pointerDown() const { return held_ && !wasHeld_; }  // went down this frame
    bool pointerHeld() const { return held_; }
    bool pointerUp() const { return !held_ && wasHeld_; }
    Vec2 pointerPosition() const { return pos_; }
    TouchPhase phase() const;
    bool pointerMoved() const { return held_ && wasHeld_ && !(pos_ == lastPos_); }
    // Horizontal pointer movement of this frame, in pixels scaled by axisScale.
    float horizontalAxis() const;
    bool keyDown(int key) const;
    bool keyHeld(int key) const;

    // Called by the world at frame start.
    void beginFrame();

    float axisScale = 0.1f;

private:
    bool rawHeld_ = false;
    Vec2 rawPos_{};
    std::vector<int> rawKeys_;
    bool held_ = false, wasHeld_ = false;
    Vec2 pos_{}, lastPos_{};
    std::vector<int> keys_, lastKeys_;
};

// Steering by a sideways drag. The drag is read as a share of the screen's width, so that a swipe
// steers alike on every screen size and pixel density, and it is not scaled by the frame's time,
// so that it steers alike at every frame rate: the runner moves with the finger. A runner's gain
// keeps the meaning it had when steering was reckoned in pixels and frame time on the reference
// phone, units per pixel of a 1080-pixel-wide screen and second of a frame at 60 frames a second;
// on that screen at that rate every step comes out bit for bit as it did then.
inline constexpr float kDragReferenceWidth = 1080;
inline constexpr float kDragReferenceFrame = 1.0f / 60.0f;

// Pixels of a screen `screenWidth` pixels wide as pixels of the reference screen's width.
inline float dragPixelScale(float screenWidth) {
    return screenWidth > 0 ? kDragReferenceWidth / screenWidth : 1.0f;
}
// World units that a drag of `pixels` moves a runner of steering gain `gain`.
inline float dragSteering(float pixels, float screenWidth, float gain) {
    return pixels * dragPixelScale(screenWidth) * kDragReferenceFrame * gain;
}
// World units per pixel of drag: what a bot or a person's test aims by.
inline float dragUnitsPerPixel(float screenWidth, float gain) {
    return dragSteering(1, screenWidth, gain);
}

// ---------------------------------------------------------------------------------------------
enum class Reachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

// The phone the game runs on. Settable for headless runs. Values may be read from any thread.
class Device {
public:
    int memoryMB() const { return memoryMB_.load(); }
    void setMemoryMB(int mb) { memoryMB_.store(mb); }
    int qualityLevel() const { return quality_.load(); }
    void setQualityLevel(int level) { quality_.store(level); }
    bool screenNeverSleeps() const { return neverSleep_.load(); }
    void setScreenNeverSleeps(bool on) { neverSleep_.store(on); }
    Reachability reachability() const { return reach_.load(); }
    void setReachability(Reachability r) { reach_.store(r); }

private:
    std::atomic<int> memoryMB_{4096};
    std::atomic<int> quality_{2};
    std::atomic<bool> neverSleep_{false};
    std::atomic<Reachability> reach_{Reachability::ViaLocalAreaNetwork};
};

// ---------------------------------------------------------------------------------------------
// The debug log: information and error lines to one sink. Thread-safe.
class DebugLog {
public:
    enum class Level { Info, Error };
    struct Line {
        Level level;
        std::string text;
    };
    enum class Sink { Stderr, Stdout, File, None };

    DebugLog();  // stderr
    ~DebugLog();
    void toStderr();
    void toStdout();
    bool toFile(const std::string& path);  // false when the file cannot be opened
    void toNowhere();
    // Every line is also kept in memory (for tests and the scenario runner).
    void setCapture(bool on);

    void info(const std::string& text);
    void error(const std::string& text);

    std::vector<Line> lines() const;                       // captured so far
    std::vector<Line> linesFrom(std::size_t first) const;  // captured lines first, first+1 ...
    std::size_t lineCount() const;
    void clear();
    // Called for every line (after the sink), on the thread that logged it.
    void setObserver(std::function<void(const Line&)> observer);
    // One more observer beside that one (a developer overlay keeping the recent lines); called
    // after it, on the same thread.
    void addObserver(std::function<void(const Line&)> observer);

private:
    void write(Level level, const std::string& text);
    mutable std::mutex mutex_;
    Sink sink_ = Sink::Stderr;
    std::FILE* file_ = nullptr;
    bool capture_ = false;
    std::vector<Line> captured_;
    std::function<void(const Line&)> observer_;
    std::vector<std::function<void(const Line&)>> moreObservers_;
};

// ---------------------------------------------------------------------------------------------
// One seedable source of random numbers for the whole game. Main thread only.
class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) : rng_(seed), seed_(seed) {}
    void seed(std::uint64_t s) {
        rng_.seed(s);
        seed_ = s;
    }
    // The seed last given: with no draw since, seeding a fresh source with it gives the same
    // draws.
    std::uint64_t lastSeed() const { return seed_; }
    // Uniform integer lo <= n < hi; lo when hi <= lo.
    std::int32_t range(std::int32_t lo, std::int32_t hi);
    // The same after truncating the float bounds toward zero (saturating).
    std::int32_t rangeTruncated(float lo, float hi);
    // Uniform float with both ends included.
    float rangeFloat(float lo, float hi);

private:
    std::uint64_t below(std::uint64_t span);  // uniform 0 <= n < span, span >= 1
    double unit();                            // uniform in [0, 1)

    std::mt19937_64 rng_;
    std::uint64_t seed_;
};

// ---------------------------------------------------------------------------------------------
// Any thread may post work; it runs on the main thread during the next frame.
class MainThreadDispatcher {
public:
    void post(std::function<void()> action);
    // Run everything posted so far (work posted while running waits for the next call).
    void runPending();
    std::size_t pendingCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

// ---------------------------------------------------------------------------------------------
struct Material {
    std::string name;
    Color color{};   // main colour (for a sky: the horizon)
    Color color2{};  // second colour (for a sky: the zenith)
};

class Sky {
public:
    const Material& material() const { return material_; }
    void setMaterial(Material m) { material_ = std::move(m); }

private:
    Material material_{"default", {0.6f, 0.8f, 1.0f, 1}, {0.2f, 0.4f, 0.9f, 1}};
};

// ---------------------------------------------------------------------------------------------
// What a world is given. Empty members are filled with defaults (memory store, stderr log ...).
struct Services {
    std::shared_ptr<SettingsStore> store;
    std::shared_ptr<DebugLog> log;
    std::shared_ptr<Random> random;
    std::shared_ptr<Device> device;
    std::shared_ptr<MainThreadDispatcher> dispatcher;
    // Further platform services by type (the ads network, the audio output ...).
    std::map<std::type_index, std::shared_ptr<void>> extra;
    template <class T>
    void provide(std::shared_ptr<T> service) {
        extra[std::type_index(typeid(T))] = std::move(service);
    }
    template <class T>
    T* find() const {
        auto it = extra.find(std::type_index(typeid(T)));
        return it == extra.end() ? nullptr : static_cast<T*>(it->second.get());
    }
};

}  // namespace engine
