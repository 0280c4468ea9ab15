// Checkpoints of a WAL-journalled SQLite file, run on a thread of their own.
//
// SQLite on its own checkpoints inside the commit that makes the WAL long enough (every 1,000
// pages or so): that commit copies the WAL into the file and syncs both, taking milliseconds on
// a slow disk, on whatever thread wrote. The game writes on its main thread, so such a write
// would stall a frame. With a WalCheckpointer on the connection, commits only append to the WAL
// (and return once committed, as before); a commit that leaves the WAL long asks the
// checkpointer's thread, which checkpoints through a connection of its own without blocking the
// writer. A checkpoint is crash-safe on any thread: a process killed during one loses no commit.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace engine {

class WalCheckpointer {
public:
    // Takes over checkpointing for `writer` (the connection the game writes through) on the file
    // at `path`: from now on `writer` never checkpoints while committing.
    WalCheckpointer(std::string path, sqlite3* writer, int framesPerCheckpoint = 1000);
    // Stops the thread and takes the hook off the writer, which from then on checkpoints only
    // when it closes (as the last connection), as it does in any case.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Checkpoints so far that copied something into the file (for tests and benchmarks).
    int checkpoints() const;
    // Asks for a checkpoint now and waits until one that began after the call has ended. True
    // when it copied the whole WAL into the file (it cannot while another connection reads or
    // writes); then the file alone holds every commit made before the call.
    bool checkpointNow();

private:
    static int afterCommit(void* self, sqlite3* db, const char* schema, int walFrames);
    void run();

    const std::string path_;
    sqlite3* const writer_;
    const int framesPerCheckpoint_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable served_;
    bool wanted_ = false;
    bool stopping_ = false;
    int checkpoints_ = 0;
    // checkpointNow's tickets: the last one asked for, and the last whose checkpoint has ended.
    unsigned long long ticketsAsked_ = 0;
    unsigned long long ticketsServed_ = 0;
    bool lastWasWhole_ = false;
    std::thread thread_;  // last: it starts once everything above is set
};

}  // namespace engine
