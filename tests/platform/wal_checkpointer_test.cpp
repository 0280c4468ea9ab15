// Checkpoints on their own thread: commits that leave the WAL long get the file checkpointed
// without the writer doing it, and the rows reach the database file itself.
#include "platform/wal_checkpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store_support.h"

namespace {

struct Db {
    sqlite3* db = nullptr;
    // The checkpointer's connection may hold the file for a moment: wait for it as the store does.
    explicit Db(const std::string& path) {
        sqlite3_open(path.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
    }
    ~Db() { sqlite3_close(db); }
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == 0; }
    int rows() {
        sqlite3_stmt* s = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return n;
    }
};

// A WAL-journalled file with a table, and the connection that writes it.
struct WalFile {
    store_test::TempDir dir;
    const std::string path = dir.file("w.db");
    Db writer{path};
    bool ready = writer.exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t(x INTEGER)");
};

// The thread answers in its own time; the bound only keeps a broken build from hanging.
void waitForACheckpoint(const engine::WalCheckpointer& checkpointer) {
    for (int i = 0; i < 10000 && checkpointer.checkpoints() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(WalCheckpointer, LongWalsAreCheckpointedIntoTheFileOffTheWritersThread) {
    WalFile file;
    ASSERT_TRUE(file.ready);
    const std::string& path = file.path;
    Db& writer = file.writer;
    store_test::TempDir& dir = file.dir;
    auto checkpointer = std::make_unique<engine::WalCheckpointer>(path, writer.db, 16);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(writer.exec("INSERT INTO t VALUES(1)"));
    waitForACheckpoint(*checkpointer);
    ASSERT_GT(checkpointer->checkpoints(), 0);
    // With the writer idle, a checkpoint copies the whole WAL: the database file alone, without
    // it, then holds every row. (A checkpoint that ran beside the writer may have left the file
    // between two commits, fit to be read only with its WAL.)
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(writer.exec("INSERT INTO t VALUES(2)"));
    ASSERT_TRUE(checkpointer->checkpointNow());
    std::filesystem::copy_file(path, dir.file("alone.db"));
    EXPECT_EQ(Db(dir.file("alone.db")).rows(), 250);
    // Stopping, and writing on afterwards, loses nothing.
    checkpointer.reset();
    ASSERT_TRUE(writer.exec("INSERT INTO t VALUES(3)"));
    EXPECT_EQ(Db(path).rows(), 251);
}

// The store writes from whichever thread the game calls it on, one connection behind a lock; the
// checkpointer answers those commits on its thread while others ask how far it got.
TEST(WalCheckpointer, WritersOnSeveralThreadsAndCheckpointsLoseNothing) {
    WalFile file;
    ASSERT_TRUE(file.ready);
    Db& writer = file.writer;
    constexpr int kThreads = 4;
    constexpr int kWrites = 100;
    auto checkpointer = std::make_unique<engine::WalCheckpointer>(file.path, writer.db, 8);
    std::mutex connection;
    std::atomic<int> failed{0};
    std::atomic<bool> writing{true};
    int seenCheckpoints = 0;
    std::thread watcher([&] {
        while (writing) {
            const int n = checkpointer->checkpoints();
            if (n < seenCheckpoints) ++failed;  // it only ever counts up
            seenCheckpoints = n;
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < kWrites; ++i) {
                std::lock_guard lock(connection);
                if (!writer.exec("INSERT INTO t VALUES(1)")) ++failed;
            }
        });
    }
    for (auto& w : writers) w.join();
    waitForACheckpoint(*checkpointer);
    writing = false;
    watcher.join();
    EXPECT_EQ(failed, 0);
    EXPECT_GT(checkpointer->checkpoints(), 0);
    checkpointer.reset();
    EXPECT_EQ(Db(file.path).rows(), kThreads * kWrites);
}

}  // namespace
