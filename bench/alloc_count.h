// Counts heap allocations of the whole program while a scope is open, so that a benchmark can
// report how many a measured step makes. Include it in one benchmark file only: it replaces the
// global operator new.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {
inline bool counting = false;
inline std::size_t allocations = 0;

class CountAllocations {
public:
    CountAllocations() : before_(allocations) { counting = true; }
    ~CountAllocations() { counting = false; }
    std::size_t made() const { return allocations - before_; }

private:
    std::size_t before_;
};
}  // namespace bench

inline void* countedAlloc(std::size_t n) {
    if (bench::counting) ++bench::allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (bench::counting) ++bench::allocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    if (bench::counting) ++bench::allocations;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
