#include "platform/services.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

// ---------------------------------------------------------------------------------------------
double RealClock::nextFrameDelta() {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // A negative value means no frame has been measured yet. Later calls return the seconds since
    // the previous call, and the steady clock keeps that from going negative when the system time
    // is changed.
    if (lastNanos_ < 0) {
        lastNanos_ = now;
        return 1.0 / 60.0;  // nothing measured yet: assume a usual frame
    }
    const double delta = static_cast<double>(now - lastNanos_) * 1e-9;
    lastNanos_ = now;
    return delta;
}

// ---------------------------------------------------------------------------------------------
void Time::advance(double unscaledDelta) {
    // Written as a negated test so that NaN, which fails every comparison, is caught along with
    // negative values. Such a frame counts as 0 seconds but still as a frame.
    if (!(unscaledDelta >= 0) || !std::isfinite(unscaledDelta)) unscaledDelta = 0;
    unscaledDelta_ = unscaledDelta;
    unscaledTime_ += unscaledDelta;
    delta_ = unscaledDelta * static_cast<double>(scale_->get());
    // Kept apart from delta_ so that setFixedStepActive can restore the frame's own delta after
    // the fixed steps.
    frameDelta_ = delta_;
    time_ += delta_;
    ++frames_;
    // recent_ is a ring of the last scaled deltas. While it fills, recentStart_ stays put and new
    // values go behind the others. Once full, the oldest slot is overwritten and the start moves
    // on by one.
    if (recentCount_ < kSmoothWindow) {
        recent_[(recentStart_ + recentCount_++) % kSmoothWindow] = delta_;
    } else {
        recent_[recentStart_] = delta_;  // in place of the oldest
        recentStart_ = (recentStart_ + 1) % kSmoothWindow;
    }
    double sum = 0;  // oldest first
    for (std::size_t i = 0; i < recentCount_; ++i)
        sum += recent_[(recentStart_ + i) % kSmoothWindow];
    // The count is at least 1 by now, because this frame's delta was just stored. After two frames
    // of 0.01 and 0.03 the result is 0.02.
    smooth_ = sum / static_cast<double>(recentCount_);
}

// Changes only what delta_ holds while fixed steps run; the accumulated times and the smoothed
// delta are untouched.
void Time::setFixedStepActive(bool on, double step) { delta_ = on ? step : frameDelta_; }

// ---------------------------------------------------------------------------------------------
void Input::setPointer(bool held, Vec2 screenPos) {
    // Raw state only: the rest of Input sees it after the next beginFrame, so answers do not
    // change in mid-frame.
    rawHeld_ = held;
    rawPos_ = screenPos;
}

void Input::setKey(int key, bool held) {
    auto it = std::find(rawKeys_.begin(), rawKeys_.end(), key);
    // A key is listed once however often its press is repeated, so a single release removes it.
    if (held && it == rawKeys_.end()) rawKeys_.push_back(key);
    if (!held && it != rawKeys_.end()) rawKeys_.erase(it);
}

TouchPhase Input::phase() const {
    // Began is tested before held_, since a pointer that has just gone down is held as well and
    // would otherwise be reported as Moved or Stationary.
    if (pointerDown()) return TouchPhase::Began;
    if (pointerUp()) return TouchPhase::Ended;
    if (held_) return pointerMoved() ? TouchPhase::Moved : TouchPhase::Stationary;
    return TouchPhase::None;
}

float Input::horizontalAxis() const {
    // Only a drag moves the axis: the jump to where a touch lands is not a movement.
    if (!held_ || !wasHeld_) return 0;
    return (pos_.x - lastPos_.x) * axisScale;
}

bool Input::keyDown(int key) const {
    // True for the one frame in which the key is held but was not in the frame before.
    return keyHeld(key) && std::find(lastKeys_.begin(), lastKeys_.end(), key) == lastKeys_.end();
}

bool Input::keyHeld(int key) const {
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

void Input::beginFrame() {
    // The current state must be saved as the previous one before the raw state replaces it. In the
    // other order both would be equal, and no press, release or drag would show.
    wasHeld_ = held_;
    lastPos_ = pos_;
    held_ = rawHeld_;
    pos_ = rawPos_;
    lastKeys_ = keys_;
    keys_ = rawKeys_;
}

// ---------------------------------------------------------------------------------------------
DebugLog::DebugLog() = default;

DebugLog::~DebugLog() {
    if (file_) std::fclose(file_);
}

void DebugLog::toStderr() {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    sink_ = Sink::Stderr;
}

void DebugLog::toStdout() {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    sink_ = Sink::Stdout;
}

bool DebugLog::toFile(const std::string& path) {
    // Opened before the current file is closed, so a failure returns false and leaves the present
    // sink working. Mode "a" adds to an existing file.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = f;
    sink_ = Sink::File;
    return true;
}

void DebugLog::toNowhere() {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    sink_ = Sink::None;
}

void DebugLog::setCapture(bool on) {
    std::lock_guard lock(mutex_);
    capture_ = on;
}

void DebugLog::info(const std::string& text) { write(Level::Info, text); }
void DebugLog::error(const std::string& text) { write(Level::Error, text); }

void DebugLog::write(Level level, const std::string& text) {
    // Copies, taken under the lock, so that another thread may replace or add observers while
    // these are being called.
    std::function<void(const Line&)> observer;
    std::vector<std::function<void(const Line&)>> more;
    {
        std::lock_guard lock(mutex_);
        std::FILE* out = nullptr;
        switch (sink_) {
            case Sink::Stderr:
                out = stderr;
                break;
            case Sink::Stdout:
                out = stdout;
                break;
            case Sink::File:
                out = file_;
                break;
            case Sink::None:
                break;
        }
        if (out) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fputc('\n', out);
            // Flushed after each line, so the text has left the program's buffer even if it
            // crashes right after.
            std::fflush(out);
        }
        // Capture does not depend on the sink: with Sink::None lines are still kept and observers
        // still called.
        if (capture_) captured_.push_back({level, text});
        observer = observer_;
        more = moreObservers_;
    }
    // Called outside the lock, so an observer may log in turn.
    const Line line{level, text};
    if (observer) observer(line);
    for (const auto& o : more) o(line);
}

std::vector<DebugLog::Line> DebugLog::lines() const {
    std::lock_guard lock(mutex_);
    return captured_;
}

std::vector<DebugLog::Line> DebugLog::linesFrom(std::size_t first) const {
    std::lock_guard lock(mutex_);
    // A caller may pass a lineCount taken earlier to get just the newer lines. If clear has
    // shortened the list since, the result can be empty.
    if (first >= captured_.size()) return {};
    return {captured_.begin() + static_cast<std::ptrdiff_t>(first), captured_.end()};
}

std::size_t DebugLog::lineCount() const {
    std::lock_guard lock(mutex_);
    return captured_.size();
}

void DebugLog::clear() {
    std::lock_guard lock(mutex_);
    captured_.clear();
}

void DebugLog::addObserver(std::function<void(const Line&)> observer) {
    std::lock_guard lock(mutex_);
    if (observer) moreObservers_.push_back(std::move(observer));
}

void DebugLog::setObserver(std::function<void(const Line&)> observer) {
    std::lock_guard lock(mutex_);
    // Replaces the single main observer, and an empty function removes it. Those given to
    // addObserver are kept separately and called after it.
    observer_ = std::move(observer);
}

// ---------------------------------------------------------------------------------------------
namespace {

// The high and low halves of the 128-bit product a * b, from 32-bit pieces (the browser build
// has no 128-bit integers to lean on).
struct Wide {
    std::uint64_t high, low;
};
Wide multiplyWide(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kLow = 0xffffffffu;
    const std::uint64_t ll = (a & kLow) * (b & kLow), lh = (a & kLow) * (b >> 32),
                        hl = (a >> 32) * (b & kLow), hh = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (ll >> 32) + (lh & kLow) + (hl & kLow);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & kLow)};
}

}  // namespace

// The draws are the project's own arithmetic over the 64-bit Mersenne twister, whose output the
// C++ standard fixes bit for bit: every build, the native one and the browser's, draws the same
// numbers from the same seed. (The standard library's distributions are not fixed: libstdc++ and
// libc++ turn the same generator output into different numbers.) The arithmetic is the one the
// native build drew with before, so seeds play the levels they always played.
std::uint64_t Random::below(std::uint64_t span) {
    // Multiply and keep the high half; the low half tells the few products to draw again so that
    // every value is equally likely (Lemire, "Fast Random Integer Generation in an Interval").
    Wide product = multiplyWide(rng_(), span);
    if (product.low < span) {
        const std::uint64_t threshold = (0 - span) % span;
        while (product.low < threshold) product = multiplyWide(rng_(), span);
    }
    return product.high;
}

double Random::unit() {
    // The generator's 64 bits scaled into [0, 1); the few that round up to 1 become the double
    // just below it.
    const double u = static_cast<double>(rng_()) / 0x1p64;
    return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

std::int32_t Random::range(std::int32_t lo, std::int32_t hi) {
    if (hi <= lo) return lo;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(below(span)));
}

std::int32_t Random::rangeTruncated(float lo, float hi) {
    // The bounds become integers before the draw, so hi stays excluded, and two bounds that land
    // on the same integer give that integer.
    return range(saturatingTrunc(lo), saturatingTrunc(hi));
}

float Random::rangeFloat(float lo, float hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return std::isfinite(lo) ? lo : 0.0f;
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) return lo;
    // The upper end is included: draw over [lo, next double above hi) and clamp. The product and
    // the sum are two roundings (no fused multiply-add: neither target's base instruction set
    // has one to contract them into).
    const double top =
        std::nextafter(static_cast<double>(hi), std::numeric_limits<double>::infinity());
    const double width = top - static_cast<double>(lo);
    const double drawn = unit() * width + static_cast<double>(lo);
    return std::clamp(static_cast<float>(drawn), lo, hi);
}

// ---------------------------------------------------------------------------------------------
void MainThreadDispatcher::post(std::function<void()> action) {
    // Calling an empty std::function throws, so it is dropped here rather than failing later in
    // runPending.
    if (!action) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(action));
}

void MainThreadDispatcher::runPending() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mutex_);
        // The whole queue is taken in one swap and run unlocked, in posting order. An action may
        // therefore post again without deadlock, and what it posts waits for the next runPending.
        work.swap(queue_);
    }
    for (auto& action : work) action();
}

std::size_t MainThreadDispatcher::pendingCount() const {
    std::lock_guard lock(mutex_);
    // Actions already taken by a runPending in progress are no longer counted.
    return queue_.size();
}

}  // namespace engine
