// Blocks for scene objects and components. A level makes and frees thousands of them at once
// (a scene load, a world torn down, a bullet every few frames); taken from a free list of their
// size they cost a few instructions each way, and freeing them does not walk the general heap.
//
// Blocks come in sizes of 16 bytes up to 1 KiB, carved from 64 KiB chunks that are kept for the
// life of the process; each thread keeps its own free lists, and a block freed on another thread
// joins that thread's. Larger blocks, and every block in sanitizer builds (so that they keep
// seeing each use after free), come from the general heap.
#pragma once

#include <cstddef>
#include <new>

namespace engine {

namespace pool {
inline constexpr std::size_t kAlignment = 16;  // every block's
void* allocate(std::size_t bytes);
void release(void* block, std::size_t bytes) noexcept;
// How many blocks this thread has taken from chunks so far, and whether blocks are pooled at all
// (not in sanitizer builds).
std::size_t carvedOnThisThread() noexcept;
bool pooling() noexcept;
}  // namespace pool

// A stateless allocator over the pool, for std::allocate_shared: the object and its reference
// counts take one block.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        if constexpr (alignof(T) > pool::kAlignment)
            return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
        else
            return static_cast<T*>(pool::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if constexpr (alignof(T) > pool::kAlignment)
            ::operator delete (p, std::align_val_t{alignof(T)});
        else
            pool::release(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine
