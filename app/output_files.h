// The files a run writes besides the save store: the recording (--record), the balance report and
// its rows (--report) and the design events (--analytics).
//
// Every one of them is declared while the command line is parsed and checked before anything
// runs or the store is opened: an output that is the save store (by name, by its first bytes, by
// inode, through links), a file the run reads (the script, the config), another output, a folder,
// a device, a pipe or a socket, or that lands in a folder where nothing can be made, is refused
// with the reason (exit 2). Nothing is ever opened that could block: a pipe with no reader is
// refused by its type, never opened.
//
// A file the run replaces is written to a temporary file beside it (FILE.partial-PID) and renamed
// into place once it is whole, after an fsync: the old file stays until the new one is complete,
// and a run killed midway leaves the old file and the partial one beside it. An output that fails
// while the run plays is reported on stderr and the run ends with exit status 3 (see
// kOutputFailed); SIGINT and SIGTERM end the run at the next frame with every output written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace outputs {

// The exit status of a run that played but could not write an output.
constexpr int kOutputFailed = 3;

// A file no output may take: the save store, or a file the run reads.
struct Guarded {
    std::string what;  // "the save store", "the --script file" ...
    std::string path;
};

// How an output is written: replaced whole (temporary file, renamed into place) or appended to.
enum class Mode { Replace, Append };

struct Declared {
    std::string option;  // "--record"
    std::string path;
    Mode mode = Mode::Replace;
    // Run by startDeclared() once every output has passed the check: opens what is written as
    // the run goes; returns why it could not (empty when it could).
    std::function<std::string()> start;
};

// Told by each output option as it is parsed.
void declare(std::string option, std::string path, Mode mode,
             std::function<std::string()> start = {});
const std::vector<Declared>& declared();
void clearDeclared();  // for tests that parse more than one command line

// Why `path` cannot take an output written in `mode`; empty when it can.
std::string targetProblem(const std::string& path, Mode mode, const std::vector<Guarded>& guarded);

// The first declared output that may not be written (or that another output also names), as one
// line "shoe-runner: OPTION: PATH ..."; empty when all of them may.
std::string checkDeclared(const std::vector<Guarded>& guarded);

// Runs the declared outputs' start functions in order; the first failure as one line
// "shoe-runner: OPTION: ...", else empty.
std::string startDeclared();

// Run by finish(), in order: what an output writes or closes once the run has ended.
void atEnd(std::function<void()> step);

// A file written whole: to FILE.partial-PID beside FILE (or beside the file a link at FILE names),
// renamed over FILE by commit(). Dropped without commit, the temporary file is removed.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&& other) noexcept;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False, with `error` set (the reason, with no path), when the temporary file cannot be made.
    bool open(const std::string& path, std::string& error);
    // The whole of `text`, or false with `error` set; after a failure every call fails.
    bool write(std::string_view text, std::string& error);
    // Flushes to the disk and renames into place; false with `error` set (the temporary file is
    // then removed and the old FILE kept).
    bool commit(std::string& error);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& temporaryPath() const { return temp_; }

private:
    void discard();

    int fd_ = -1;
    std::string target_;  // where it is renamed to (a link at the given path resolved)
    std::string temp_;
};

// Writes `text` whole to `path` as above; false with `error` set.
bool replaceFile(const std::string& path, std::string_view text, std::string& error);

// An output that could not be written while the run played: `line` goes to stderr and the run
// ends with kOutputFailed (unless it already fails for another reason).
void failed(const std::string& line);
bool anyFailed();

// SIGINT and SIGTERM ask the run to stop (a second one ends the process at once); SIGPIPE is
// ignored, so a closed pipe is a write error that is reported, not a silent death.
void installSignalHandlers();
// The signal that asked the run to stop; 0 while none has.
int stopSignal();
// Runs the atEnd() steps, then gives the exit status of a run whose driver ended with `status`:
// 128 + the signal that stopped it, else kOutputFailed when an output failed and the run did not
// fail otherwise, else `status`.
int finish(int status);

}  // namespace outputs
