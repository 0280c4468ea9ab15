// The ads demo started on its own (`shoe-runner --scene AdsDemo`): it brings an ads manager, its
// buttons reach the facade, and going back to the menu keeps that one manager.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
};

Result run(const std::string& args) {
    const std::string cmd = std::string("'") + SHOE_RUNNER_EXE + "' " + args + " 2>&1";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(AdsDemo, StartsOnItsOwnWithAManagerAndReturnsToTheMenuWithTheSameOne) {
    const fs::path dir =
        fs::temp_directory_path() / ("shoe-runner-ads-demo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "demo.scn";
    std::ofstream(script) << R"(frames 1
expect scene AdsDemo
wait 0.5
expect log "QZ >> System Memory is greater than 1024, Showing Ads"
expect ads isAdmobInitialized true
expect log "QZ >> Admob:iad:Loaded "
press SHOWIAD
frames 1
expect ad interstitial:H
wait 2.1
expect ad none
press SHOWRAWAD
frames 1
expect ad rewarded:H
wait 5.1
expect log "QZ >> Admob:rad:LoadRequest_H_Ecpm"
press back
frames 2
expect scene Boot
expect active play
expect no-log "QZ >> System Memory is greater than 1024, Showing Ads"
expect ads isAdmobInitialized true
)";
    const Result r = run("--headless --scene AdsDemo --script '" + script.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ok " + script.string()), std::string::npos) << r.out;
    fs::remove_all(dir);
}

}  // namespace
