/*
 * Opens the folder and locks that descriptor, which the returned object owns until its destructor
 * closes it.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FolderLock::Result FolderLock::acquire(const std::string& folder) {
    Result result;
    // Without O_CLOEXEC, a program started by exec could inherit the descriptor and keep the lock
    // held.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            result.outcome = Outcome::Taken;
        } else {
            result.error = std::strerror(error);
        }
        return result;
    }
    result.outcome = Outcome::Locked;
    // std::make_unique cannot reach the private constructor.
    result.lock.reset(new FolderLock(fd));
    return result;
}

FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace engine
