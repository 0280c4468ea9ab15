// Scenario text -> the scenario runner: a script is compiled (or refused with exit status 2) and
// then played for at most a few hundred frames on a fresh game with its store in memory. Every
// run ends with one of the runner's exit statuses, whatever the script does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_setup.h"
#include "app/headless.h"
#include "platform/services.h"

namespace {

constexpr int kMaxFrames = 300;

std::string scriptFile() {
    static const std::string path = [] {
        char dir[] = "/tmp/fuzz-scenario-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        static const std::string made = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return std::string(dir) + "/fuzz.scn";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The runner's "ok", dump and bot lines are not what is checked here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = scriptFile();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    }
    AppOptions options;
    options.headless = true;
    options.scriptPath = path;
    options.seed = 1;
    SetupResult setup = createGame(options);
    if (setup.game) setup = attachDriver(std::move(setup.game));
    if (!setup.game) {
        // A malformed script: one line, exit status 2.
        if (setup.exitCode != 2 || setup.error.empty() ||
            setup.error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    GameSetup& game = *setup.game;
    std::string error;
    if (!game.start(error)) return 0;
    engine::HeadlessClock clock;
    for (int frame = 0; frame < kMaxFrames && stepFrame(game, clock.nextFrameDelta()); ++frame) {
    }
    const int status = game.driver->exitCode();
    if (status < 0 || status > 2) std::abort();
    return 0;
}
