/*
 * Adding and removing go through update(), which edits a copy of the current snapshot and swaps it
 * in, while clear() stores an empty list outright and fire() walks the one snapshot it loaded.
 */
#include "ads/fallback_list.h"

template <class Change>
void FallbackList::update(Change change) {
    auto current = list_.load();
    for (;;) {
        auto next = std::make_shared<Snapshot>(*current);
        if (!change(*next)) return;  // nothing to change
        if (list_.compareExchange(current, std::shared_ptr<const Snapshot>(std::move(next))))
            return;
    }
}

void FallbackList::add(Entry entry) {
    update([&](Snapshot& s) {
        // Copied, not moved: a lost swap runs this change again on a fresh copy.
        s.push_back(entry);
        return true;
    });
}

void FallbackList::remove(const Entry& entry) {
    update([&](Snapshot& s) {
        for (auto it = s.rbegin(); it != s.rend(); ++it)
            if (it->sameAs(entry)) {
                // base() lies one past the reverse iterator's element, hence the std::next.
                s.erase(std::next(it).base());
                return true;
            }
        return false;
    });
}

void FallbackList::clear() { list_.store(std::make_shared<const Snapshot>()); }

void FallbackList::fire() const {
    const auto s = list_.load();
    for (const auto& e : *s)
        if (e.call) e.call();
}
