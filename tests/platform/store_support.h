// Helpers shared by the settings store tests: a scratch folder and whole-file reads.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/page_store.h"

namespace store_test {

// A fresh folder under the temp directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/store-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            out.push_back(entry.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `check` as the user nobody and returns what it returns (empty: passed), so that file modes
// bind even when the tests run as root. Without root it runs in this process. As root the caller
// gives the files to nobody (uid 65534) first.
inline std::string asNobody(const std::function<std::string()>& check) {
    if (geteuid() != 0) return check();
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(fds[0]);
        const std::string f = setgid(65534) == 0 && setuid(65534) == 0
                                  ? check()
                                  : std::string("cannot become the user nobody");
        const ssize_t written = write(fds[1], f.data(), f.size());
        _exit(written == static_cast<ssize_t>(f.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return out.empty() ? "the check as nobody did not finish" : out;
    return out;
}

// The page's string storage as localStorage behaves: synchronous, kept across a "reload" (a new
// store on the same object); `full` makes it refuse writes as a full storage does.
class FakePageStorage : public engine::PageStorage {
public:
    std::vector<std::pair<std::string, std::string>> entries() const override {
        std::lock_guard lock(mutex_);
        return {entries_.begin(), entries_.end()};
    }
    bool set(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex_);
        if (full) return false;
        entries_[key] = value;
        return true;
    }
    bool remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        entries_.erase(key);
        return true;
    }
    std::map<std::string, std::string> snapshot() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    bool full = false;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> entries_;
};

}  // namespace store_test
