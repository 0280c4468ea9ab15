// TimedSequence: a C++20 coroutine that waits in scaled game seconds.
//
//   engine::TimedSequence CanvasManager::RetryWait() {
//       loading->setActive(true);
//       co_await engine::waitSeconds(1.5f);
//       ...
//   }
//   startSequence(RetryWait());
//
// A sequence runs synchronously up to its first wait when started. It is resumed by the world in
// the "waiting sequences" phase of the first frame whose scaled time has reached the wait's end,
// and it is destroyed, wherever it stands, with the component that started it.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>
#include "platform/coroutine.h"

namespace engine {

class TimedSequence {
public:
    struct promise_type {
        double resumeAt = 0;  // scaled game time at which the current wait ends
        bool waiting = false;
        // First waiting-sequence phase that may resume it: a sequence started during that phase
        // waits for the next frame.
        std::uint64_t minPass = 0;
        TimedSequence get_return_object() {
            return TimedSequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // No failure reaches the player: an exception ends the sequence, and the world that
        // resumed it writes it to the debug log.
        void unhandled_exception() noexcept { failure = std::current_exception(); }
        std::exception_ptr failure;
    };
    using Handle = std::coroutine_handle<promise_type>;

    TimedSequence() = default;
    explicit TimedSequence(Handle h) : handle_(h) {}
    TimedSequence(TimedSequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    TimedSequence& operator=(TimedSequence&& o) noexcept {
        if (this != &o) {
            destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    TimedSequence(const TimedSequence&) = delete;
    TimedSequence& operator=(const TimedSequence&) = delete;
    ~TimedSequence() { destroy(); }

    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The current scaled game time, read by waits: the time of the world that is running a frame or
// starting a sequence on this thread (a thread-local set by World::frame and startSequence);
// 0 when none is.
double sequenceClockNow();

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedSequence::Handle h) const noexcept {
        h.promise().resumeAt = sequenceClockNow() + static_cast<double>(seconds);
        h.promise().waiting = true;
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float seconds) { return WaitSeconds{seconds}; }

}  // namespace engine
