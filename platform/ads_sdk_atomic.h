// A shared_ptr that may be read and replaced from several threads at once, with compare-and-swap.
//
// The standard library's atomic<shared_ptr> would do, but its lock lives in the pointer's low
// bits where ThreadSanitizer cannot see it; this one guards the pointer with an atomic_flag held
// for a few instructions only (never across a call out), which the sanitizer understands.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace engine {

template <class T>
class AtomicShared {
public:
    AtomicShared() = default;
    explicit AtomicShared(std::shared_ptr<T> value) : value_(std::move(value)) {}
    AtomicShared(const AtomicShared&) = delete;
    AtomicShared& operator=(const AtomicShared&) = delete;

    std::shared_ptr<T> load() const {
        Guard g(lock_);
        return value_;
    }
    void store(std::shared_ptr<T> value) {
        {
            Guard g(lock_);
            value_.swap(value);
        }
        // The old value is released here, outside the guard: its destructor may run anything.
    }
    std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
        Guard g(lock_);
        value_.swap(value);
        return value;
    }
    // Replaces the value with `desired` if it still is `expected` (same pointer); otherwise
    // `expected` receives the current value. True when replaced.
    bool compareExchange(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
        std::shared_ptr<T> old;
        {
            Guard g(lock_);
            if (value_ != expected) {
                old = std::move(expected);  // released after the guard, like a replaced value
                expected = value_;
                return false;
            }
            old = std::move(value_);
            value_ = std::move(desired);
        }
        return true;
    }

private:
    struct Guard {
        explicit Guard(std::atomic_flag& f) : flag(f) {
            while (flag.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        }
        ~Guard() { flag.clear(std::memory_order_release); }
        std::atomic_flag& flag;
    };
    mutable std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
    std::shared_ptr<T> value_;
};

}  // namespace engine
