// An exclusive lock on a folder, held while the object lives: two processes working on one save
// folder would each keep their own copy of the progress and the last to write would win.
//
// The lock is flock(2) on the folder itself, so nothing is written to take it, and the kernel drops
// it when the process ends however it ends: a killed game leaves no stale lock behind.
#pragma once

#include <memory>
#include <string>

namespace engine {

class FolderLock {
public:
    enum class Outcome { Locked, Taken, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        std::unique_ptr<FolderLock> lock;  // set when Locked
        std::string error;                 // set when Failed
    };
    // Never waits: a folder another process holds gives Taken at once.
    static Result acquire(const std::string& folder);

    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace engine
