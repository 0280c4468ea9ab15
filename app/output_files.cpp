/*
 * Collects the outputs the command line asks for, tests whether each can be written, and gives the
 * run a way to write, finish and report on them. Declarations and end steps sit in two
 * process-wide lists: the expected order is declare(), checkDeclared(), startDeclared(), the run
 * itself, then finish(). ReplacingFile carries the data of a replaced output from temporary file
 * to final name. Two flags, one set by the signal handler and one by failed(), decide in finish()
 * how the status passed to it is changed.
 */
#include "app/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/settings_store.h"

namespace outputs {

namespace fs = std::filesystem;

namespace {

// Built on the first call, so declare() works however early it is called. The list is handed out
// by reference, so a push_back can invalidate any loop still running over it.
std::vector<Declared>& declaredList() {
    static std::vector<Declared> list;
    return list;
}

std::string reason(int error) { return std::strerror(error); }

// The path as the kernel will resolve it: absolute, links followed as far as they lead.
fs::path resolved(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // When links cannot be followed (a loop, a folder that may not be searched), the path is only
    // made absolute and its "." and ".." folded as text, so there is still something to compare.
    if (ec) p = fs::absolute(path, ec).lexically_normal();
    return p;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool startsLikeSqlite(const std::string& path) {
    // A regular file (checked by the caller): opening it cannot block.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char head[16] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // The literal has 15 characters and its closing zero makes 16, the full magic string at the
    // head of an SQLite 3 database. A shorter file gives n below 16 and does not match.
    return n == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head, "SQLite format 3", sizeof head) == 0;
}

std::string temporaryName(const fs::path& target, int attempt) {
    std::string name = target.string() + ".partial-" + std::to_string(::getpid());
    if (attempt > 0) name += "-" + std::to_string(attempt);
    return name;
}

// Makes (and keeps open) a new temporary file beside `target`; -1 with errno set when none can
// be made.
int makeTemporary(const fs::path& target, std::string& temp) {
    // O_EXCL makes the open fail with EEXIST when the name is taken, even by a dangling link, so a
    // leftover is never overwritten. Process 812 writing out.csv tries out.csv.partial-812, then
    // out.csv.partial-812-1, up to -99. Any other error ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporaryName(target, attempt);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Where a file written at `path` ends up: the file a link there names, else `path` itself.
fs::path renameTarget(const std::string& path) {
    // rename() onto a link would replace the link itself, so the file it leads to becomes the
    // target and the link stays.
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path real = fs::canonical(path, ec);
        if (!ec) return real;
    }
    return fs::path(path);
}

std::vector<std::function<void()>>& endSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

// The handler does nothing but store the signal number here, as little else is allowed inside a
// signal handler; the frame loop and finish() read it later.
volatile std::sig_atomic_t stopRequest = 0;
std::atomic<bool> someOutputFailed{false};

extern "C" void onStopSignal(int signal) { stopRequest = signal; }

}  // namespace

void declare(std::string option, std::string path, Mode mode, std::function<std::string()> start) {
    declaredList().push_back({std::move(option), std::move(path), mode, std::move(start)});
}

std::string startDeclared() {
    // Stops at the first failure, leaving earlier outputs started. A start function must not call
    // declare(), since growing the list would break this loop.
    for (const Declared& d : declared()) {
        if (!d.start) continue;
        if (const std::string error = d.start(); !error.empty())
            return "shoe-runner: " + d.option + ": " + error;
    }
    return {};
}

void atEnd(std::function<void()> step) { endSteps().push_back(std::move(step)); }

const std::vector<Declared>& declared() { return declaredList(); }

void clearDeclared() {
    declaredList().clear();
    endSteps().clear();
}

// The tests run in an order that matters: the file type is settled before anything opens the path,
// because opening a pipe could block.
std::string targetProblem(const std::string& path, Mode mode, const std::vector<Guarded>& guarded) {
    if (path.empty()) return "the file name is empty";
    const fs::path given(path);
    const fs::path leaf = given.filename();
    if (leaf.empty() || leaf == "." || leaf == "..") return path + " names a folder, not a file";

    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists) {
        // Saved at once, because the lstat() below overwrites errno.
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(path.c_str(), &link) == 0)
            return path + " is a link to a file that does not exist";
        if (error != ENOENT) return path + ": " + reason(error);
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) return path + " is a folder";
        if (!S_ISREG(st.st_mode))
            return path + " is not a regular file (a device, a pipe or a socket)";
    }
    const fs::path real = resolved(path);
    for (const Guarded& g : guarded) {
        if (g.path.empty()) continue;
        struct stat gs {};
        // Two existing files are compared by device and inode, which also catches hard links. If
        // either is absent there is no inode, so the resolved paths are compared instead.
        const bool same = exists && ::stat(g.path.c_str(), &gs) == 0 ? sameFile(st, gs)
                                                                     : real == resolved(g.path);
        if (same) return path + " is " + g.what;
    }
    // The store's own files (its journals, the copies of a damaged one) by name, wherever they
    // are, and any SQLite database by its first bytes.
    const std::string storeName = engine::SqliteSettingsStore::fileName;
    // rfind(name, 0) == 0 means "starts with", so names with a suffix after the store's name match
    // too. Both the given name and the name behind a link are tested.
    if (real.filename().string().rfind(storeName, 0) == 0 || leaf.string().rfind(storeName, 0) == 0)
        return path + " is a file of the save store";
    if (exists && startsLikeSqlite(path)) return path + " is an SQLite database";

    const fs::path folder = real.parent_path();
    struct stat fs_ {};
    if (::stat(folder.c_str(), &fs_) != 0) return "no folder " + folder.string();
    if (!S_ISDIR(fs_.st_mode)) return folder.string() + " is not a folder";
    // An existing file is opened without O_TRUNC or O_CREAT, so the test leaves its contents as
    // they were.
    if (mode == Mode::Append && exists) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return "cannot write " + path + ": " + reason(errno);
        ::close(fd);
        return {};
    }
    // What will be made there: a temporary file beside it (or the file itself, when appended).
    std::string probe;
    // Replace mode needs this even when the file exists, since its temporary file must be created
    // in the same folder. Creating one for real also finds a read-only file system.
    const int fd = makeTemporary(real, probe);
    if (fd < 0) return "cannot make a file in " + folder.string() + ": " + reason(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

std::string checkDeclared(const std::vector<Guarded>& guarded) {
    const std::vector<Declared>& list = declared();
    std::vector<Guarded> taken;
    for (const Declared& d : list) {
        std::vector<Guarded> all = guarded;
        all.insert(all.end(), taken.begin(), taken.end());
        if (const std::string problem = targetProblem(d.path, d.mode, all); !problem.empty())
            return "shoe-runner: " + d.option + ": " + problem;
        // Outputs are compared with those before them, so of two naming the same file the later
        // one is reported.
        taken.push_back({"also the " + d.option + " file", d.path});
    }
    return {};
}

ReplacingFile::~ReplacingFile() { discard(); }

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : fd_(other.fd_), target_(std::move(other.target_)), temp_(std::move(other.temp_)) {
    // Without this reset both objects would own the descriptor and the temporary file, and the
    // other's destructor would close and delete them. A moved-from string has no promised value,
    // hence the clear().
    other.fd_ = -1;
    other.temp_.clear();
}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = other.fd_;
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        other.fd_ = -1;
        other.temp_.clear();
    }
    return *this;
}

// Can be called in any state and more than once: fd_ and temp_ are each reset after release, so
// nothing is closed or unlinked twice.
void ReplacingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool ReplacingFile::open(const std::string& path, std::string& error) {
    discard();
    const fs::path target = renameTarget(path);
    fd_ = makeTemporary(target, temp_);
    if (fd_ < 0) {
        error = "cannot make " + temp_ + ": " + reason(errno);
        temp_.clear();
        return false;
    }
    target_ = target.string();
    // A replaced file keeps its permissions.
    struct stat st {};
    // The temporary file was created with 0666 less the umask; fchmod() is not subject to the
    // umask, so the old mode bits are asked for exactly. A failure here does not stop the write.
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd_, st.st_mode & 07777);
    return true;
}

bool ReplacingFile::write(std::string_view text, std::string& error) {
    if (fd_ < 0) {
        error = "the file is not open";
        return false;
    }
    std::size_t done = 0;
    // write() may take only part: of 10 bytes it may accept 4, and the next turn offers the
    // remaining 6. EINTR means a signal came before any byte was written, so the same piece is
    // tried again.
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The reason is taken before discard(), whose close() and unlink() can change errno.
            error = n < 0 ? reason(errno) : "nothing was written";
            discard();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReplacingFile::commit(std::string& error) {
    if (fd_ < 0) {
        error = "the file is not open";
        return false;
    }
    // EINVAL means this kind of file cannot be synced at all, which is not treated as a lost
    // write.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
        error = reason(errno);
        discard();
        return false;
    }
    const int closed = ::close(fd_);
    // Cleared before the result is looked at: the descriptor must not be closed a second time by
    // discard(), as its number may already belong to another file.
    fd_ = -1;
    if (closed != 0) {
        error = reason(errno);
        discard();
        return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = "cannot rename " + temp_ + " to " + target_ + ": " + reason(errno);
        discard();
        return false;
    }
    // The temporary name no longer exists; forgetting it keeps the destructor from unlinking it.
    temp_.clear();
    // The rename itself reaches the disk with the folder.
    const std::string folder = fs::path(target_).parent_path().string();
    // A bare name such as out.csv has an empty parent, meaning the current folder. The new file is
    // already in place, so a folder that cannot be opened or synced is not reported as a failure.
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool replaceFile(const std::string& path, std::string_view text, std::string& error) {
    ReplacingFile file;
    return file.open(path, error) && file.write(text, error) && file.commit(error);
}

void failed(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    someOutputFailed.store(true);
}

bool anyFailed() { return someOutputFailed.load(); }

void installSignalHandlers() {
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    // A second signal ends the process at once, for a run that does not stop by itself.
    stop.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int stopSignal() { return stopRequest; }

int finish(int status) {
    std::vector<std::function<void()>> steps;
    // Taking the list first lets a step call atEnd() without disturbing the loop, and a second
    // finish() does not repeat these steps. They run before the checks below, so a failure they
    // report still counts.
    steps.swap(endSteps());
    for (const auto& step : steps) step();
    if (const int signal = stopSignal()) {
        const bool whole = !declared().empty() && !anyFailed();
        std::fprintf(stderr, "shoe-runner: stopped by %s%s\n",
                     signal == SIGINT    ? "SIGINT"
                     : signal == SIGTERM ? "SIGTERM"
                                         : "a signal",
                     whole ? "; what it writes is complete" : "");
        // The shell's convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143. This outranks
        // both a failed output and the driver's status.
        return 128 + signal;
    }
    // Only a status of 0 is replaced; a run that ended with 2 keeps 2.
    if (anyFailed() && status == 0) return kOutputFailed;
    return status;
}

}  // namespace outputs
