/*
 * Takes a non-blocking exclusive lock on a folder, first with flock on the folder's own
 * descriptor, then, where flock fails for a reason other than a rival holder, with a record lock
 * on a file inside it. On success the open descriptors pass to the FolderLock, and its destructor
 * closes them, which releases the lock. On the other paths acquire closes what it opened and
 * reports through the outcome.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

int systemFlock(int fd, int operation) { return ::flock(fd, operation); }

int systemRecordLock(int fd, struct ::flock* lock) {
    // An open-file-description lock conflicts with every other open of the file, this process's
    // included; a kernel without them gets the classic per-process lock.
    const int rc = ::fcntl(fd, F_OFD_SETLK, lock);
    // EINVAL is the answer to an unknown command; other errors, a conflict among them, go back
    // with errno intact.
    if (rc == 0 || errno != EINVAL) return rc;
    return ::fcntl(fd, F_SETLK, lock);
}

// The call must return 0 on success and set errno otherwise, since only EINTR repeats it.
template <class Call>
int retried(Call call) {
    int rc;
    do {
        rc = call();
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

const FolderLock::Calls& FolderLock::systemCalls() {
    static const Calls calls{&systemFlock, &systemRecordLock};
    return calls;
}

FolderLock::Result FolderLock::acquire(const std::string& folder, const Calls& calls) {
    Result result;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (retried([&] { return calls.wholeFile(fd, LOCK_EX | LOCK_NB); }) == 0) {
        result.outcome = Outcome::Locked;
        result.lock.reset(new FolderLock(fd, -1));
        return result;
    }
    // Kept now, because the close and open calls below may overwrite errno.
    const int flockError = errno;
    // Here flock works and someone holds it. Going on to the record lock could succeed beside that
    // holder, as the two locks are separate.
    if (flockError == EWOULDBLOCK) {
        ::close(fd);
        result.outcome = Outcome::Taken;
        return result;
    }

    // No flock here: a record lock on a file of the folder instead.
    const std::string lockPath = folder + "/" + kLockFileName;
    // A write lock needs a descriptor open for writing. The file stays in the folder after
    // release.
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        result.error = std::string("flock: ") + std::strerror(flockError) + "; cannot open " +
                       lockPath + ": " + std::strerror(errno);
        ::close(fd);
        result.outcome = Outcome::Unavailable;
        return result;
    }
    // Zero start and length cover the whole file at any size, and open-file-description locks
    // require l_pid to be 0.
    struct ::flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (retried([&] { return calls.record(lockFd, &whole); }) == 0) {
        result.outcome = Outcome::Locked;
        result.lock.reset(new FolderLock(fd, lockFd));
        return result;
    }
    const int recordError = errno;
    ::close(lockFd);
    ::close(fd);
    // POSIX lets fcntl report a conflicting lock with either code.
    if (recordError == EAGAIN || recordError == EACCES) {
        result.outcome = Outcome::Taken;
        return result;
    }
    result.outcome = Outcome::Unavailable;
    result.error = std::string("flock: ") + std::strerror(flockError) + "; fcntl lock on " +
                   lockPath + ": " + std::strerror(recordError);
    return result;
}

FolderLock::~FolderLock() {
    if (lockFileFd_ >= 0) ::close(lockFileFd_);
    ::close(folderFd_);
}

}  // namespace engine
