// Non-owning references to scene objects and components.
//
// The scene tree is the only owner. A Handle reads as empty once its target has been destroyed,
// so a field, a delegate or a callback that outlives its target can never touch freed memory.
// A pointer obtained from a handle stays valid until the end of the current frame step, because
// destruction is always deferred to the frame's deferred-destroy phase.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace engine {

//
// A handle keeps the target's address beside the weak reference: while the reference has not
// expired the target is alive, and it stays so for the rest of the step, so reading it costs a
// load and no reference count (lock() would take one and give it back at once).
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    explicit Handle(std::weak_ptr<T> target)
        : target_(std::move(target)), address_(target_.lock().get()) {}
    Handle(const std::shared_ptr<T>& target) : target_(target), address_(target.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : target_(other.weak()), address_(other.get()) {}

    // The target, or nullptr once it has been destroyed (or was never set).
    T* get() const { return target_.expired() ? nullptr : address_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !target_.expired(); }
    bool empty() const { return target_.expired(); }
    void reset() {
        target_.reset();
        address_ = nullptr;
    }

    const std::weak_ptr<T>& weak() const { return target_; }

    // Same target (both empty counts as equal).
    friend bool operator==(const Handle& a, const Handle& b) {
        return !a.target_.owner_before(b.target_) && !b.target_.owner_before(a.target_);
    }

private:
    std::weak_ptr<T> target_;
    T* address_ = nullptr;
};

// A callback bound to a method of a component that does nothing once the component is gone.
template <class T>
std::function<void()> bindMethod(Handle<T> target, void (T::*method)()) {
    return [target, method] {
        if (T* t = target.get()) (t->*method)();
    };
}

}  // namespace engine
