// An exclusive lock on a folder, held while the object lives: two processes working on one save
// folder would each keep their own copy of the progress and the last to write would win.
//
// The lock is flock(2) on the folder itself, so nothing is written to take it, and the kernel drops
// it when the process ends however it ends: a killed game leaves no stale lock behind. Where the
// file system has no flock (ENOLCK, as on some network file systems), a record lock (fcntl) on a
// file "shoe-runner.lock" in the folder stands in; the kernel drops that one at the end too. Where
// neither can be taken the folder is not locked, and the caller is told why.
#pragma once

#include <memory>
#include <string>

struct flock;

namespace engine {

class FolderLock {
public:
    enum class Outcome {
        Locked,
        Taken,        // another process holds it
        Failed,       // the folder cannot be opened
        Unavailable,  // the folder is there, but no lock of either kind works on it
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        std::unique_ptr<FolderLock> lock;  // set when Locked
        std::string error;                 // set when Failed or Unavailable
    };
    // The two lock calls, as the system makes them; a test stands in for a file system that
    // refuses them.
    struct Calls {
        int (*wholeFile)(int fd, int operation);      // flock(2)
        int (*record)(int fd, struct ::flock* lock);  // fcntl(2) F_OFD_SETLK, else F_SETLK
    };
    static const Calls& systemCalls();
    static constexpr const char* kLockFileName = "shoe-runner.lock";

    // Never waits: a folder another process holds gives Taken at once.
    static Result acquire(const std::string& folder, const Calls& calls = systemCalls());

    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    FolderLock(int folderFd, int lockFileFd) : folderFd_(folderFd), lockFileFd_(lockFileFd) {}
    int folderFd_;
    int lockFileFd_;  // -1 unless the record lock stands in
};

}  // namespace engine
