#include "platform/wal_checkpointer.h"

#include <sqlite3.h>

namespace engine {

namespace {
constexpr int kCheckpointBusyTimeoutMs = 5000;
}  // namespace

WalCheckpointer::WalCheckpointer(std::string path, sqlite3* writer, int framesPerCheckpoint)
    : path_(std::move(path)),
      writer_(writer),
      framesPerCheckpoint_(framesPerCheckpoint),
      thread_([this] { run(); }) {
    // Replaces the connection's automatic checkpoints (which are a WAL hook themselves).
    sqlite3_wal_hook(writer, &WalCheckpointer::afterCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_wal_hook(writer_, nullptr, nullptr);
}

int WalCheckpointer::checkpoints() const {
    std::lock_guard lock(mutex_);
    return checkpoints_;
}

bool WalCheckpointer::checkpointNow() {
    std::unique_lock lock(mutex_);
    const auto ticket = ++ticketsAsked_;
    wanted_ = true;
    wake_.notify_one();
    served_.wait(lock, [&] { return ticketsServed_ >= ticket || stopping_; });
    return ticketsServed_ >= ticket && lastWasWhole_;
}

int WalCheckpointer::afterCommit(void* self, sqlite3*, const char*, int walFrames) {
    auto* c = static_cast<WalCheckpointer*>(self);
    if (walFrames >= c->framesPerCheckpoint_) {
        {
            std::lock_guard lock(c->mutex_);
            c->wanted_ = true;
        }
        c->wake_.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run() {
    sqlite3* db = nullptr;
    for (;;) {
        unsigned long long serving = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return wanted_ || stopping_; });
            if (stopping_) break;
            wanted_ = false;
            serving = ticketsAsked_;
        }
        // Whatever happens below, the tickets asked for before this pass are answered by it.
        const auto answer = [&](bool whole) {
            std::lock_guard lock(mutex_);
            ticketsServed_ = serving;
            lastWasWhole_ = whole;
            served_.notify_all();
        };
        if (!db) {
            if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK) {
                sqlite3_close(db);  // a later request tries again
                db = nullptr;
                answer(false);
                continue;
            }
            sqlite3_busy_timeout(db, kCheckpointBusyTimeoutMs);
            // A connection learns that the file is in WAL mode from its first read; until
            // then a checkpoint through it does nothing.
            if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                db = nullptr;
                answer(false);
                continue;
            }
        }
        // Passive: copies what it can without waiting for the writer; whatever it leaves is
        // copied by the next one. A failure is left for the next request as well.
        int inWal = 0, copied = 0;
        const int rc =
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &inWal, &copied);
        if (rc == SQLITE_OK && copied > 0) {
            std::lock_guard lock(mutex_);
            ++checkpoints_;
        }
        answer(rc == SQLITE_OK && copied == inWal);
    }
    {
        std::lock_guard lock(mutex_);
        served_.notify_all();  // stopping: nobody waits for an answer that will not come
    }
    sqlite3_close(db);
}

}  // namespace engine
