/*
 * Opens the path once and makes every check and read on that one descriptor, so renaming the path
 * midway cannot swap the file. The type and reported size are checked first, then the bytes are
 * counted as they arrive. Each failure returns with ok false, a reason and empty text.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Picks the largest unit that divides exactly, so the limit is never rounded: 2097152 gives "2
// MB", 1536 gives "1536 bytes".
std::string sizeText(std::size_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " kB";
    return std::to_string(bytes) + " bytes";
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

TextFile readTextFile(const std::string& path, std::size_t maxBytes) {
    TextFile out;
    // Opened without blocking, so that a FIFO with no writer does not hang the open itself; the
    // type is then checked on what was opened, not on the name.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        out.error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return out;
    }
    struct stat st;
    if (::fstat(f.fd, &st) != 0) {
        out.error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return out;
    }
    if (S_ISDIR(st.st_mode)) {
        out.error = "is a folder";
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.error = "is not a regular file (a device, a pipe or a socket)";
        return out;
    }
    const std::string tooLarge = "is larger than " + sizeText(maxBytes);
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        out.error = tooLarge;
        return out;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure; the loop just reads again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.error = std::string("cannot be read (") + std::strerror(errno) + ")";
            out.text.clear();
            return out;
        }
        if (n == 0) break;
        // Tested before appending, so the text never outgrows the limit: with maxBytes 100000,
        // 65536 + 34464 still passes and one more byte is refused.
        if (out.text.size() + static_cast<std::size_t>(n) > maxBytes) {
            out.error = tooLarge;
            out.text.clear();
            return out;
        }
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    out.ok = true;
    return out;
}

}  // namespace engine
