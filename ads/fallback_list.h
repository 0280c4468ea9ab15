// A tier ladder's fallback list: load requests waiting to be fired when a tier fails.
//
// The list is an immutable snapshot; every change builds a new one and swaps it in with
// compare-and-swap, retried until no other change came in between. So the main thread and SDK
// threads may add, remove and fire at once without a lock around the list.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ads_sdk_atomic.h"

class FallbackList {
public:
    struct Entry {
        const void* target = nullptr;  // the object whose operation the entry calls
        int operation = 0;
        std::function<void()> call;
        bool sameAs(const Entry& o) const { return target == o.target && operation == o.operation; }
    };
    using Snapshot = std::vector<Entry>;

    FallbackList() : list_(std::make_shared<const Snapshot>()) {}

    void add(Entry entry);
    // Removes the last entry equal to `entry` (same target and operation); none: nothing.
    void remove(const Entry& entry);
    void clear();
    // Calls every entry of the list as it is now, in order, on the calling thread; an empty list
    // is not fired.
    void fire() const;
    std::shared_ptr<const Snapshot> snapshot() const { return list_.load(); }
    std::size_t size() const { return snapshot()->size(); }

private:
    template <class Change>
    void update(Change change);
    engine::AtomicShared<const Snapshot> list_;
};
