// The blocks scene objects and components are made in.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/components.h"
#include "platform/object_pool.h"

namespace {

using namespace engine;

bool aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % pool::kAlignment == 0; }

// Every block is aligned; a freed one is the next of its size class to be handed out, and one of
// another class or beyond the largest is not.
TEST(ObjectPool, AFreedBlockIsReusedForItsSize) {
    struct Case {
        std::size_t bytes, sameClass, otherClass;
    };
    const Case cases[] = {{1, 16, 17}, {17, 32, 33}, {100, 112, 113}, {1024, 1009, 1008}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        void* a = pool::allocate(c.bytes);
        ASSERT_TRUE(aligned(a));
        pool::release(a, c.bytes);
        void* other = pool::allocate(c.otherClass);
        EXPECT_TRUE(aligned(other));
        void* b = pool::allocate(c.sameClass);
        EXPECT_TRUE(aligned(b));
        if (pool::pooling()) {
            EXPECT_EQ(b, a);
            EXPECT_NE(other, a);
        }
        pool::release(other, c.otherClass);
        pool::release(b, c.sameClass);
    }
    void* big = pool::allocate(4096);  // from the general heap
    EXPECT_TRUE(aligned(big));
    pool::release(big, 4096);
}

// A world made and torn down again and again takes no new blocks after the first time.
TEST(ObjectPool, WorldsMadeAgainReuseTheirBlocks) {
    if (!pool::pooling()) GTEST_SKIP() << "blocks come from the general heap in this build";
    const auto build = [] {
        World w;
        for (int i = 0; i < 500; ++i) {
            SceneObject& o = *w.createObject("O");
            o.addComponent<BoxCollider>();
            w.createObject("Child", &o)->addComponent<Rigidbody>();
        }
    };
    build();
    const std::size_t carved = pool::carvedOnThisThread();
    for (int i = 0; i < 3; ++i) build();
    EXPECT_EQ(pool::carvedOnThisThread(), carved);
}

// A block freed on another thread than the one that took it is good there, and for its own.
TEST(ObjectPool, BlocksMayBeFreedOnAnotherThread) {
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) blocks.push_back(pool::allocate(48));
    std::thread other([&] {
        for (void* b : blocks) pool::release(b, 48);
        void* again = pool::allocate(48);
        EXPECT_TRUE(aligned(again));
        pool::release(again, 48);
    });
    other.join();
}

}  // namespace
