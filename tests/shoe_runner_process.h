// Running the built shoe-runner executable from a test, as a player's shell would, and a scratch
// folder per test process for its data and scripts.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shoe_runner_process {

struct Result {
    int status = -1;  // the exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;  // only when run() was given a file for standard error
};

// An empty folder <temp>/shoe-runner-<suite>-<pid>/<name>, made anew on every call. The
// <temp>/shoe-runner-<suite>-<pid> folders are removed, with all in them, when the test program
// ends.
inline std::filesystem::path scratch(const std::string& suite, const std::string& name) {
    namespace fs = std::filesystem;
    struct RemovedAtExit {
        std::vector<fs::path> roots;
        ~RemovedAtExit() {
            std::error_code ec;
            for (const fs::path& root : roots) fs::remove_all(root, ec);
        }
    };
    static RemovedAtExit made;
    const fs::path root =
        fs::temp_directory_path() / ("shoe-runner-" + suite + "-" + std::to_string(::getpid()));
    if (std::find(made.roots.begin(), made.roots.end(), root) == made.roots.end())
        made.roots.push_back(root);
    const fs::path dir = root / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs shoe-runner with `args` (shell words, quoted by the caller where needed) and waits for it.
// Standard error joins standard output in `out`, unless `errFile` is given: then it is written
// there and read back into `err`.
inline Result run(const std::string& args, const std::filesystem::path& errFile = {}) {
    const std::string redirect = errFile.empty() ? " 2>&1" : " 2>'" + errFile.string() + "'";
    const std::string cmd = std::string("'") + SHOE_RUNNER_EXE + "' " + args + redirect;
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (!errFile.empty()) {
        std::ifstream in(errFile);
        std::stringstream s;
        s << in.rdbuf();
        r.err = s.str();
    }
    return r;
}

}  // namespace shoe_runner_process
