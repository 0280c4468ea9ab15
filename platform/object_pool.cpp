#include "platform/object_pool.h"

#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SHOE_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define SHOE_POOL_BYPASS 1
#endif
#endif

namespace engine::pool {

namespace {

#ifdef SHOE_POOL_BYPASS
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
constexpr std::size_t kGrain = kAlignment;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Every chunk ever taken stays listed here, so that it is reachable until the process ends (the
// blocks in a finished thread's free lists are not lost to leak checkers, only to reuse).
void keepChunk(void* chunk) {
    static std::mutex mutex;
    static auto* chunks = new std::vector<void*>();  // never destroyed: blocks outlive statics
    const std::lock_guard<std::mutex> lock(mutex);
    chunks->push_back(chunk);
}

// Trivially destructible, so that a thread's pool needs no teardown.
struct ThreadPool {
    FreeBlock* free[kClasses];
    char* carve;  // the unused rest of the newest chunk
    std::size_t carveLeft;
    std::size_t carved;
};
thread_local ThreadPool threadPool{};

std::size_t classOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain - 1; }

}  // namespace

void* allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (!kPooling || bytes > kLargest) return ::operator new (bytes, std::align_val_t{kAlignment});
    ThreadPool& p = threadPool;
    const std::size_t k = classOf(bytes);
    if (FreeBlock* b = p.free[k]) {
        p.free[k] = b->next;
        return b;
    }
    const std::size_t size = (k + 1) * kGrain;
    if (p.carveLeft < size) {
        // The rest of the old chunk, too small for this block, is left unused.
        p.carve = static_cast<char*>(::operator new (kChunkBytes, std::align_val_t{kAlignment}));
        p.carveLeft = kChunkBytes;
        keepChunk(p.carve);
    }
    void* block = p.carve;
    p.carve += size;
    p.carveLeft -= size;
    ++p.carved;
    return block;
}

void release(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes == 0) bytes = 1;
    if (!kPooling || bytes > kLargest) {
        ::operator delete (block, std::align_val_t{kAlignment});
        return;
    }
    ThreadPool& p = threadPool;
    const std::size_t k = classOf(bytes);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.free[k];
    p.free[k] = b;
}

std::size_t carvedOnThisThread() noexcept { return threadPool.carved; }

bool pooling() noexcept { return kPooling; }

}  // namespace engine::pool
