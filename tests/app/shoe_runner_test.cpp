// The shoe-runner executable from the outside: the command line, the scenario runner's exit
// codes, the save store across two runs, and the autoplay bot's output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shoe_runner_process.h"

namespace {

namespace fs = std::filesystem;

using shoe_runner_process::Result;

fs::path scratch(const std::string& name) { return shoe_runner_process::scratch("app-test", name); }

// Standard error kept apart from standard output.
Result run(const std::string& args) {
    static const fs::path errFile = scratch("stderr") / "err.txt";
    return shoe_runner_process::run(args, errFile);
}

fs::path writeScript(const fs::path& dir, const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(CommandLine, HelpListsEveryOption) {
    const Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* opt :
         {"--headless", "--data-dir", "--fresh", "--seed", "--log", "--config", "--autoplay",
          "--levels", "--script", "--scene", "--has-window", "--version"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

// The version comes from the project's one declaration and stops the program before anything
// else runs, even with options that would play.
TEST(CommandLine, VersionIsTheProjectsAndRunsNothing) {
    for (const char* args : {"--version", "--headless --autoplay --levels 3 --version"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, "shoe-runner " SHOE_RUNNER_PROJECT_VERSION "\n") << args;
        EXPECT_TRUE(r.err.empty()) << args;
    }
}

TEST(CommandLine, BadArgumentsGetOneLineAndStatus2) {
    for (const char* args :
         {"--bogus", "--seed x", "--levels 3", "--autoplay --levels 0",
          "--script /nonexistent/file.scn", "--autoplay --script /dev/null",
          "--config /nonexistent.toml", "--headless --autoplay --scene NoSuchScene"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(lines(r.err).size(), 1u) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

TEST(CommandLine, BadConfigFileNamesFileAndLine) {
    const fs::path dir = scratch("config");
    const fs::path config = dir / "bad.toml";
    std::ofstream(config) << "[runner]\n\nspeed_player = \"fast\"\n";
    const Result r =
        run("--headless --autoplay --levels 1 --fresh --config '" + config.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(config.string() + ":3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("speed_player"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST(ScenarioExe, ExitCodesAndMessages) {
    const fs::path dir = scratch("scripts");
    const fs::path bad = writeScript(dir, "bad.scn", "store set int coin 1\nfrobnicate\n");
    Result r = run("--headless --script '" + bad.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "error: " + bad.string() + ":2: unknown command \"frobnicate\"\n");

    const fs::path fail = writeScript(dir, "fail.scn", "press play\nexpect scene NoSuchScene\n");
    r = run("--headless --script '" + fail.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("FAIL " + fail.string() + ":2: expected scene \"NoSuchScene\"", 0), 0u)
        << r.err;

    const fs::path ok = writeScript(dir, "ok.scn", "frames 2\nexpect store coin = 0\n");
    r = run("--headless --script '" + ok.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok " + ok.string() + ": 1 expectations\n");
}

// Run 1 wins a level on a data folder; run 2 on the same folder finds the coins and the closet.
TEST(SaveStore, CoinsAndClosetOutliveTheProcess) {
    const fs::path dir = scratch("persist");
    const fs::path data = dir / "data";
    std::string thresholds = "store set int shoe1 11\n";
    for (int n = 2; n <= 14; ++n)
        thresholds += "store set int shoe" + std::to_string(n) + " 1000000\n";
    const fs::path first = writeScript(dir, "first.scn",
                                       "seed 5\nstore set int RemoveAds 1\n" + thresholds +
                                           "press play\nwait 5\nautosteer on\npress start\n"
                                           "wait-for log-contains \"finish counter is \" 90\n"
                                           "wait 5\nexpect active winpanel\ndump store\n");
    Result r =
        run("--headless --data-dir '" + data.string() + "' --script '" + first.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string coinKey = R"({"key":"coin","type":"int","value":)";
    const std::size_t at = r.out.find(coinKey);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string coins =
        r.out.substr(at + coinKey.size(), r.out.find('}', at) - at - coinKey.size());
    EXPECT_GE(std::stoi(coins), 60);
    EXPECT_NE(r.out.find(R"({"key":"closetshoe1_1","type":"int","value":1})"), std::string::npos);
    EXPECT_TRUE(fs::exists(data / "settings.db"));

    const fs::path second = writeScript(dir, "second.scn",
                                        "expect store coin = " + coins +
                                            "\npress play\nwait 5\nexpect scene GamePlay\n"
                                            "expect text txt_mmoney \"" +
                                            coins +
                                            "\"\nexpect active closetShoes[0]/1\n"
                                            "expect store closetshoe1_1 = 1\n");
    r = run("--headless --data-dir '" + data.string() + "' --script '" + second.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok " + second.string() + ": 5 expectations\n");

    // Without --data-dir a script has a store of its own, empty.
    const fs::path third = writeScript(dir, "third.scn", "expect store coin absent\n");
    r = run("--headless --script '" + third.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;

    // --fresh never deletes saved progress: it refuses, and the store keeps its coins.
    r = run("--headless --fresh --data-dir '" + data.string() + "' --script '" + second.string() +
            "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--fresh"), std::string::npos) << r.err;
    EXPECT_EQ(lines(r.err).size(), 1u);
    r = run("--headless --data-dir '" + data.string() + "' --script '" + second.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;

    // --fresh on an empty folder starts there.
    const fs::path empty = dir / "empty";
    const fs::path fresh = writeScript(dir, "fresh.scn", "store set int coin 9\nframes 1\n");
    r = run("--headless --fresh --data-dir '" + empty.string() + "' --script '" + fresh.string() +
            "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(empty / "settings.db"));
}

// Bad input on the command line, in a config or in a script: one line naming what is wrong, exit
// status 2, and nothing run.
TEST(CommandLine, BadInputIsNamedInOneLineBeforeAnythingRuns) {
    const fs::path dir = scratch("bad-input");
    const fs::path longLine = writeScript(dir, "long.scn", std::string(10 << 20, 'x') + "\n");
    const fs::path controls =
        writeScript(dir, "controls.scn", std::string("frob\x01nicate\x1b[2J\0zz\n", 18));
    const fs::path forever = writeScript(dir, "frames.scn", "frames 9223372036854775807\n");
    const fs::path script = writeScript(dir, "ok.scn", "frames 2\n");
    const fs::path config = writeScript(dir, "c.toml", "[runner]\n");
    const fs::path newlineKey = writeScript(dir, "key.toml", "\"a\\nb\\u001b[2J\" = 1\n");
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string bot = "--headless --autoplay --levels 1 --fresh ";
    const std::string d = dir.string();
    struct Case {
        std::string args;
        std::string error;  // the whole line, or its start when it ends in "..."
    };
    const Case cases[] = {
        {"--autoplay --levels 0",
         "shoe-runner: --levels: expected a whole number from 1 to 1000000 (see --help)"},
        {"--autoplay --levels 5x",
         "shoe-runner: --levels: expected a whole number from 1 to 1000000 (see --help)"},
        {"--seed -1",
         "shoe-runner: --seed: expected a whole number from 0 to 18446744073709551615 (see "
         "--help)"},
        {"--seed 18446744073709551616",
         "shoe-runner: --seed: expected a whole number from 0 to 18446744073709551615 (see "
         "--help)"},
        {"--seed 1e23",
         "shoe-runner: --seed: expected a whole number from 0 to 18446744073709551615 (see "
         "--help)"},
        {"--headless --fresh --config /dev/zero",
         "/dev/zero: config file is not a regular file (a device, a pipe or a socket)"},
        {"--headless --script /dev/zero",
         "error: /dev/zero: script file is not a regular file (a device, a pipe or a socket)"},
        {"--headless --scene \"$(printf 'No\\033[2Jpe\\nx')\"",
         "shoe-runner: --scene: no scene named \"No\\x1B[2Jpe\\x0Ax\" (the scenes are Boot, "
         "GamePlay, AdsDemo..."},
        {"--headless --scene " + std::string(100000, 'S'),
         "shoe-runner: --scene: no scene named \"" + std::string(60, 'S') +
             "... (100000 bytes in all)\" (the scenes are..."},
        {"--headless --fresh --config '" + newlineKey.string() + "'",
         newlineKey.string() +
             ":1: key 'a\\x0Ab\\x1B[2J': expected one of the known sections (runner, track, "
             "gates, camera, skies, shop, sounds, ads, phone_evolution, phone_chase)"},
        {"--headless --scene Nope",
         "shoe-runner: --scene: no scene named \"Nope\" (the scenes are Boot, GamePlay, "
         "AdsDemo..."},
        {"--headless --script '" + forever.string() + "'",
         "error: " + forever.string() +
             ":1: N: \"9223372036854775807\" is more than a day of frames (5184000)"},
        {"--headless --script '" + controls.string() + "'",
         "error: " + controls.string() + ":1: unknown command \"frob\\x01nicate\\x1B[2J\\x00zz\""},
        {"--headless --script '" + longLine.string() + "'",
         "error: " + longLine.string() + ":1: unknown command \"xxx..."},
        // Outputs: checked before anything runs, none ever opened where it could block.
        {bot + "--record ''", "shoe-runner: --record: the file name is empty"},
        {bot + "--record /dev/full",
         "shoe-runner: --record: /dev/full is not a regular file (a device, a pipe or a socket)"},
        {bot + "--report '" + d + "'", "shoe-runner: --report: " + d + " is a folder"},
        {bot + "--record '" + d + "/missing/r.scn'",
         "shoe-runner: --record: no folder " + d + "/missing"},
        {bot + "--report /proc/r.html", "shoe-runner: --report: cannot make a file in /proc..."},
        {bot + "--report '" + d + "/r.csv'",
         "shoe-runner: --report: " + d +
             "/r.csv: the page would be replaced by its rows, which go to FILE.csv; name the "
             "page FILE.html (see --help)"},
        {bot + "--record '" + fifo.string() + "'",
         "shoe-runner: --record: " + fifo.string() +
             " is not a regular file (a device, a pipe or a socket)"},
        {bot + "--report '" + fifo.string() + "'",
         "shoe-runner: --report: " + fifo.string() +
             " is not a regular file (a device, a pipe or a socket)"},
        {bot + "--analytics '" + fifo.string() + "'",
         "shoe-runner: --analytics: " + fifo.string() +
             " is not a regular file (a device, a pipe or a socket)"},
        {"--headless --script '" + script.string() + "' --record '" + script.string() + "'",
         "shoe-runner: --record: " + script.string() + " is the --script file"},
        {bot + "--config '" + config.string() + "' --record '" + config.string() + "'",
         "shoe-runner: --record: " + config.string() + " is the --config file"},
        {bot + "--config '" + config.string() + "' --report '" + config.string() + "'",
         "shoe-runner: --report: " + config.string() + " is the --config file"},
        {bot + "--record '" + d + "/data/settings.db'",
         "shoe-runner: --record: " + d + "/data/settings.db is the save store"},
        {bot + "--report '" + d + "/r.html' --record '" + d + "/r.csv'",
         "shoe-runner: --record: " + d + "/r.csv is also the --report file"},
        {bot + "--record '" + d + "/r.scn' --analytics '" + d + "/r.scn'",
         "shoe-runner: --analytics: " + d + "/r.scn is also the --record file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args + " --data-dir '" + (dir / "data").string() + "'");
        EXPECT_EQ(r.status, 2);
        const std::vector<std::string> got = lines(r.err);
        ASSERT_EQ(got.size(), 1u) << r.err.substr(0, 2000);
        if (c.error.size() > 3 && c.error.ends_with("...")) {
            EXPECT_EQ(got[0].rfind(c.error.substr(0, c.error.size() - 3), 0), 0u) << got[0];
            EXPECT_LT(got[0].size(), 500u) << "the line is cut to a readable length";
        } else {
            EXPECT_EQ(got[0], c.error);
        }
        EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 2000);
        EXPECT_FALSE(fs::exists(dir / "data" / "settings.db")) << "the store was opened";
    }
    EXPECT_EQ(readFile(script), "frames 2\n");
    EXPECT_EQ(readFile(config), "[runner]\n");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();
}

TEST(CommandLine, AScreenshotWithoutADisplayFails) {
    const fs::path dir = scratch("screenshot");
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const Result r = run("--fresh --screenshot '" + (dir / "x.png").string() + "' --at-frame 3");
    if (display) ::setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(r.status, 2);
    // SDL may first say why it found no display; a build without a window knows no --screenshot.
    const std::vector<std::string> got = lines(r.err);
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got.back().find("--screenshot"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

// A second game on a data folder that one game is using is turned away before it touches a file.
TEST(SaveStore, OneProcessPerDataFolder) {
    const fs::path data = scratch("locked") / "data";
    fs::create_directories(data);
    // A damaged store: a game that got through would move it aside.
    std::ofstream(data / "settings.db") << "not a database";
    const int held = ::open(data.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    Result r = run("--headless --autoplay --levels 1 --data-dir '" + data.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "shoe-runner: another shoe-runner is using " + data.string() + "\n");
    EXPECT_TRUE(r.out.empty());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.db"});
    ::close(held);

    // A game playing on the folder (a day of frames, ended by the test): a second one started
    // meanwhile is turned away, by the game itself this time.
    const fs::path script = writeScript(data.parent_path(), "long.scn", "frames 5184000\n");
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::execl(SHOE_RUNNER_EXE, SHOE_RUNNER_EXE, "--headless", "--data-dir", data.c_str(),
                "--script", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // It holds the folder once it has moved the damaged store aside (which it does only then).
    bool holding = false;
    for (int i = 0; i < 1000 && !holding; ++i) {
        for (const auto& e : fs::directory_iterator(data))
            holding = holding || e.path().filename().string().starts_with("settings.db.damaged-");
        if (!holding) ::usleep(10000);
    }
    if (holding) r = run("--headless --autoplay --levels 1 --data-dir '" + data.string() + "'");
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ASSERT_TRUE(holding) << "the first game never took the folder";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "shoe-runner: another shoe-runner is using " + data.string() + "\n");
    r = run("--headless --autoplay --levels 1 --data-dir '" + data.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
}

// No output takes the save store, however it is reached: by name, through a link, by a hard link,
// or a copy known by its first bytes. The store keeps every byte.
TEST(SaveStore, NoOutputTakesTheStore) {
    const fs::path data = scratch("analytics") / "data";
    Result r = run("--headless --autoplay --levels 1 --seed 3 --data-dir '" + data.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string store = readFile(data / "settings.db");
    const fs::path other = data.parent_path();
    fs::copy_file(data / "settings.db", other / "copy.db");
    fs::create_symlink(data / "settings.db", other / "link.scn");
    fs::create_hard_link(data / "settings.db", other / "hard.html");
    for (const char* option : {"--record", "--report", "--analytics"})
        for (const fs::path& target :
             {data / "settings.db", data / "settings.db-wal", other / "copy.db", other / "link.scn",
              other / "hard.html"}) {
            SCOPED_TRACE(std::string(option) + " " + target.string());
            r = run("--headless --autoplay --levels 1 --data-dir '" + data.string() + "' " +
                    option + " '" + target.string() + "'");
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
            EXPECT_NE(r.err.find(std::string(option) + ": " + target.string()), std::string::npos)
                << r.err;
        }
    EXPECT_EQ(readFile(data / "settings.db"), store);
    EXPECT_FALSE(fs::exists(data / "settings.db-wal"));

    const fs::path events = data.parent_path() / "events.jsonl";
    std::ofstream(events) << "{\"earlier\":1}\n";
    r = run("--headless --autoplay --levels 1 --fresh --analytics '" + events.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string written = readFile(events);
    EXPECT_EQ(written.rfind("{\"earlier\":1}\n{", 0), 0u) << written.substr(0, 200);
}

struct LevelLine {
    int level;
    std::string result;
    int value;
    std::string tier;
    int coins;
};

// The bot's level lines; its closing summary line (the last line) goes to `summary`.
std::vector<LevelLine> parseBot(const std::string& out, std::string* summary = nullptr) {
    std::vector<LevelLine> parsed;
    std::vector<std::string> all = lines(out);
    if (all.empty() || all.back().rfind("summary ", 0) != 0) {
        ADD_FAILURE() << "no summary line at the end:\n" << out;
    } else {
        if (summary) *summary = all.back();
        all.pop_back();
    }
    for (const std::string& l : all) {
        if (l.rfind("buy ", 0) == 0) continue;
        LevelLine v{};
        char result[16] = {}, tier[16] = {};
        int end = 0;
        const int n = std::sscanf(l.c_str(), "level=%d result=%15s value=%d tier=%15s coins=%d%n",
                                  &v.level, result, &v.value, tier, &v.coins, &end);
        v.result = result;
        v.tier = tier;
        const bool tierOk =
            v.tier == "-" ||
            (!v.tier.empty() && v.tier.find_first_not_of("0123456789") == std::string::npos);
        if (n != 5 || static_cast<std::size_t>(end) != l.size() ||
            (v.result != "win" && v.result != "lose") || !tierOk) {
            ADD_FAILURE() << "unexpected line: " << l;
            continue;
        }
        parsed.push_back(v);
    }
    return parsed;
}

// The summary line with its rate (wall-clock dependent) taken out.
std::string withoutRate(std::string summary) {
    const auto at = summary.find(" levels_per_second=");
    if (at == std::string::npos) return summary;
    const auto end = summary.find(' ', at + 1);
    double rate = 0;
    EXPECT_EQ(std::sscanf(summary.c_str() + at, " levels_per_second=%lf", &rate), 1) << summary;
    EXPECT_GT(rate, 0) << summary;
    return summary.erase(at, end == std::string::npos ? end : end - at);
}

TEST(Autoplay, FifteenLevelsShowTiersCoinsAndTheWipe) {
    const Result r = run("--headless --autoplay --levels 15 --fresh --seed 7");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string summary;
    const std::vector<LevelLine> levels = parseBot(r.out, &summary);
    ASSERT_EQ(levels.size(), 15u) << r.out;

    // The summary counts what the lines show: levels, wins, levels per tier, the last balance and
    // the one wipe.
    int wins = 0;
    std::map<std::string, int> perTier;
    for (const LevelLine& l : levels) {
        wins += l.result == "win" ? 1 : 0;
        ++perTier[l.tier];
    }
    std::string histogram;
    for (const auto& [tier, n] : perTier)  // "-" sorts before the digits, as tier -1 would
        histogram += (histogram.empty() ? "" : ",") + tier + ":" + std::to_string(n);
    EXPECT_EQ(withoutRate(summary),
              "summary levels=15 wins=" + std::to_string(wins) + " tiers=" + histogram +
                  " coins=" + std::to_string(levels.back().coins) + " wipes=1");

    // Shown levels: each win moves one on, a loss repeats; after the level shown as 13 (stored
    // level 12, wiped at its start) the count starts again at 1.
    std::size_t wipe = 0;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const LevelLine& prev = levels[i - 1];
        if (prev.level == 13) {
            wipe = i;
            EXPECT_EQ(levels[i].level, 1) << "after level 13";
            continue;
        }
        EXPECT_EQ(levels[i].level, prev.level + (prev.result == "win" ? 1 : 0)) << "line " << i;
    }
    ASSERT_NE(wipe, 0u) << r.out;
    EXPECT_EQ(levels[0].level, 1);

    std::set<std::string> tiers;
    for (const LevelLine& l : levels) {
        if (l.result == "lose") {
            EXPECT_EQ(l.tier, "-");
        }
        tiers.insert(l.tier);
    }
    EXPECT_GE(tiers.size(), 2u) << r.out;

    // Coins grow with every win until the wipe takes them; after it they start again from 0.
    for (std::size_t i = 1; i < wipe - 1; ++i) {
        if (levels[i].result == "win") {
            EXPECT_GE(levels[i].coins - levels[i - 1].coins, 60) << "line " << i;
            EXPECT_LT(levels[i].coins - levels[i - 1].coins, 130) << "line " << i;
        }
    }
    EXPECT_GT(levels[wipe - 2].coins, 600);
    EXPECT_LT(levels[wipe - 1].coins, 130);  // the wiped level's own reward only
}

TEST(Autoplay, SameSeedSameOutput) {
    const Result a = run("--headless --autoplay --levels 4 --fresh --seed 42");
    const Result b = run("--headless --autoplay --levels 4 --fresh --seed 42");
    ASSERT_EQ(a.status, 0) << a.err;
    std::vector<std::string> la = lines(a.out), lb = lines(b.out);
    ASSERT_EQ(la.size(), 5u) << a.out;  // four levels and the summary
    ASSERT_EQ(lb.size(), 5u) << b.out;
    la.back() = withoutRate(la.back());
    lb.back() = withoutRate(lb.back());
    EXPECT_EQ(la, lb);
}

// The report's rows are the bot's lines, with what each level cost and earned: the purchases
// printed before it, the balance carried over from the level before (except after the wipe,
// where the first-launch values start the coins again), and the simulated ads' paid values.
TEST(Autoplay, ReportRowsMatchTheBotsLines) {
    const fs::path dir = scratch("report");
    std::ifstream shipped(SHOE_RUNNER_TEST_DIR "/../config/shoe-runner.toml");
    std::stringstream config;
    config << shipped.rdbuf();
    // Every full-screen test unit pays 2500 micros (a quarter of a cent) an impression.
    for (const char* unit : {"1110", "1120", "1130", "1410", "1420", "1430", "1510", "1520", "1530",
                             "9010", "9020", "9030"})
        config << "\n[[ads.units]]\nid = \"shoerunner-test-0000/" << unit
               << "\"\npaid_micros = 2500\n";
    std::ofstream(dir / "paid.toml") << config.str();

    const Result r =
        run("--headless --autoplay --levels 15 --fresh --seed 7 --buy --config '" +
            (dir / "paid.toml").string() + "' --report '" + (dir / "balance.html").string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<LevelLine> levels = parseBot(r.out);
    // What was bought before each level's start tap: the buy lines in front of its line.
    std::vector<std::string> bought(1);
    for (const std::string& l : lines(r.out)) {
        char name[16] = {};
        int price = 0, coins = 0;
        if (std::sscanf(l.c_str(), "buy upgrade=%15[a-z] price=%d coins=%d", name, &price,
                        &coins) == 3)
            bought.back() += (bought.back().empty() ? "" : ";") + std::string(name) + ":" +
                             std::to_string(price);
        else if (l.rfind("level=", 0) == 0)
            bought.emplace_back();
    }

    std::ifstream csv(dir / "balance.csv");
    ASSERT_TRUE(csv) << "no CSV beside the page";
    std::vector<std::string> rows;
    for (std::string l; std::getline(csv, l);) rows.push_back(l);
    ASSERT_EQ(rows.size(), levels.size() + 1) << r.out;
    EXPECT_EQ(rows[0],
              "row,level,result,value,tier,coins_before,coins_after,bought,ads_requested,"
              "ads_shown,ads_paid,revenue_usd,revives,wipe");
    int wipes = 0, previousAfter = 0;
    bool previousWipe = false;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(rows[i + 1]);
        std::vector<std::string> f;
        std::stringstream in(rows[i + 1]);
        for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
        if (rows[i + 1].back() == ',') f.emplace_back();
        ASSERT_EQ(f.size(), 14u);
        const LevelLine& l = levels[i];
        EXPECT_EQ(f[0], std::to_string(i + 1));
        EXPECT_EQ(f[1], std::to_string(l.level));
        EXPECT_EQ(f[2], l.result);
        EXPECT_EQ(f[3], std::to_string(l.value));
        EXPECT_EQ(f[4], l.tier);
        if (i > 0 && !previousWipe) {
            EXPECT_EQ(f[5], std::to_string(previousAfter));
        }
        EXPECT_EQ(f[6], std::to_string(l.coins));
        EXPECT_EQ(f[7], bought[i]);
        const int requested = std::stoi(f[8]), shown = std::stoi(f[9]), paid = std::stoi(f[10]);
        // The run ends as the last result panel comes up, before that panel's ad has opened.
        if (i + 1 < levels.size()) {
            EXPECT_GE(requested, 1);  // the reload after the ad before
            EXPECT_GE(shown, 1);      // the interstitial of the result panel
            EXPECT_EQ(paid, shown);
        }
        char revenue[32];
        std::snprintf(revenue, sizeof revenue, "%.6f", paid * 0.0025);
        EXPECT_EQ(f[11], revenue);
        EXPECT_EQ(f[12], "0");
        // The level shown as 13 is stored level 12, wiped when its runner starts.
        EXPECT_EQ(f[13], l.level == 13 ? "yes" : "no");
        wipes += f[13] == "yes" ? 1 : 0;
        previousWipe = f[13] == "yes";
        previousAfter = l.coins;
    }
    EXPECT_EQ(wipes, 1);

    // One page that needs nothing from outside: three inline charts and the rows.
    std::ifstream page(dir / "balance.html");
    std::stringstream html;
    html << page.rdbuf();
    const std::string text = html.str();
    for (const char* outside : {"<script", "<link", "src=", "@import", "url("})
        EXPECT_EQ(text.find(outside), std::string::npos) << outside;
    std::size_t charts = 0;
    for (auto at = text.find("<svg"); at != std::string::npos; at = text.find("<svg", at + 1))
        ++charts;
    EXPECT_EQ(charts, 3u);
    EXPECT_NE(text.find("<tr class=\"wipe\"><td>13</td><td>13</td>"), std::string::npos);
}

}  // namespace

namespace {

// A bot's run, recorded, replays to the end state it recorded; the same recording with another
// seed does not (the expectations it ends with are the run's own, not anyone's).
TEST(PlayRecorder, AnAutoplayRunReplaysToItsEndState) {
    const fs::path dir = scratch("record-bot");
    const fs::path rec = dir / "rec.scn";
    const Result played =
        run("--headless --autoplay --levels 2 --fresh --seed 5 --record '" + rec.string() + "'");
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<LevelLine> levels = parseBot(played.out);
    ASSERT_EQ(levels.size(), 2u);
    const std::string script = readFile(rec);
    EXPECT_NE(script.find("\nseed 5\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\npress start\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\npointer down "), std::string::npos) << script;
    EXPECT_NE(script.find("\nexpect scene GamePlay\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\nexpect store coin = " + std::to_string(levels[1].coins) + "\n"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("\nexpect text txt_mmoney " + std::to_string(levels[1].coins) + "\n"),
              std::string::npos)
        << script;

    const Result replayed = run("--headless --script '" + rec.string() + "'");
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out.rfind("ok ", 0), 0u) << replayed.out;

    std::string other = script;
    other.replace(other.find("\nseed 5\n"), 8, "\nseed 6\n");
    const fs::path changed = writeScript(dir, "other.scn", other);
    const Result differs = run("--headless --script '" + changed.string() + "'");
    EXPECT_EQ(differs.status, 1) << differs.out;
    EXPECT_NE(differs.err.find("FAIL "), std::string::npos) << differs.err;
}

// A script's run, recorded, replays with every expectation of its own end met: what the script
// did between frames comes back as input, pauses (a pause and a resume between two frames
// included), store writes, network answers and closed ads; with thread delivery, the answers in
// the order they ran. (record.* does the same for every scenario file.)
TEST(PlayRecorder, RecordedScriptsReplay) {
    const fs::path dir = scratch("record-scripts");
    const std::string scenarios = std::string(SHOE_RUNNER_TEST_DIR) + "/scenarios/";
    for (const char* name :
         {"level/revive", "level/pause_resume", "economy/unaffordable", "economy/boot_sequence",
          "ads/rewinter_lose_panel", "ads/appopen_resume", "ads/banner_thread_delivery"}) {
        SCOPED_TRACE(name);
        const fs::path rec = dir / (fs::path(name).filename().string() + ".scn");
        const Result original = run("--headless --script '" + scenarios + name +
                                    ".scn' --record '" + rec.string() + "'");
        ASSERT_EQ(original.status, 0) << original.err;
        const Result replayed = run("--headless --script '" + rec.string() + "'");
        EXPECT_EQ(replayed.status, 0) << replayed.err << readFile(rec);
    }
}

// The bot against the faulty network, whose answers come on its threads and late, some units
// slower than others: every recording replays the run exactly, each time (the same debug lines
// in the same order, the same design events at the same frames), because it says in which
// order and before which frame the threads' answers reached the game.
TEST(PlayRecorder, ThreadDeliveredAnswersReplayInTheOrderTheyRan) {
    const fs::path dir = scratch("record-threads");
    const std::string config = SHOE_RUNNER_TEST_DIR "/../config/flaky-network.toml";
    // The debug lines and the design events of a run; the bot's own lines left out.
    auto play = [&](const std::string& args, const fs::path& events) {
        fs::remove(events);
        const Result r =
            run(args + " --log --config '" + config + "' --analytics '" + events.string() + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string lines;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("level=", 0) != 0 && line.rfind("summary ", 0) != 0 &&
                line.rfind("ok ", 0) != 0)
                lines += line + "\n";
        return std::make_pair(lines, readFile(events));
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("recording " + std::to_string(r));
        const fs::path rec = dir / ("run" + std::to_string(r) + ".scn");
        const auto played = play(
            "--headless --autoplay --levels 2 --fresh --seed 5 --record '" + rec.string() + "'",
            dir / "played.events");
        const std::string script = readFile(rec);
        EXPECT_NE(script.find("\nads delivery replay\n"), std::string::npos) << script;
        EXPECT_NE(script.find("\nads deliver "), std::string::npos) << script;
        EXPECT_EQ(script.find("ads settle"), std::string::npos) << script;
        ASSERT_NE(played.second.find("\"name\""), std::string::npos) << played.second;
        for (int n = 0; n < 3; ++n) {
            const auto replayed =
                play("--headless --script '" + rec.string() + "'", dir / "replayed.events");
            EXPECT_EQ(replayed.first, played.first) << "replay " << n;
            EXPECT_EQ(replayed.second, played.second) << "replay " << n;
        }
    }
}

// A recording says which --config and --scene it was made with, and a replay with other ones
// says so before it runs anything.
TEST(PlayRecorder, AReplayNeedsTheOptionsOfItsRecording) {
    const fs::path dir = scratch("record-options");
    std::ifstream shipped(SHOE_RUNNER_TEST_DIR "/../config/shoe-runner.toml");
    std::stringstream text;
    text << shipped.rdbuf();
    // The file the game reads is what counts: a copy of the shipped one is the same as none.
    std::ofstream(dir / "a.toml") << text.str() << "\n# mine\n";
    std::ofstream(dir / "same.toml") << text.str() << "\n# mine\n";
    std::ofstream(dir / "other.toml") << text.str() << "\n# another file\n";
    const fs::path rec = dir / "rec.scn";
    const Result played =
        run("--headless --autoplay --levels 1 --fresh --seed 2 --scene GamePlay "
            "--config '" +
            (dir / "a.toml").string() + "' --record '" + rec.string() + "'");
    ASSERT_EQ(played.status, 0) << played.err;
    const std::string config = fs::absolute(dir / "a.toml").string();
    struct Case {
        std::string options;
        std::string error;  // the first line of stderr; empty: the replay passes
    };
    const std::string failAt = "FAIL " + rec.string() + ":";
    const Case cases[] = {
        {"", failAt + "2: this run was recorded with --config " + config +
                 ": replay it with the same --config (this replay has none)"},
        {"--config '" + (dir / "other.toml").string() + "' --scene GamePlay",
         failAt + "2: this run was recorded with --config " + config +
             ": replay it with the same --config (this replay has --config " +
             (dir / "other.toml").string() + ")"},
        {"--config '" + config + "'", failAt + "3: this run was recorded with --scene GamePlay: "
                                               "replay it with the same --scene (this replay "
                                               "has none)"},
        {"--config '" + config + "' --scene GamePlay", ""},
        {"--config '" + (dir / "same.toml").string() + "' --scene GamePlay", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Result r = run("--headless --script '" + rec.string() + "' " + c.options);
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(lines(r.err).empty() ? "" : lines(r.err)[0], c.error);
        }
    }
}

// Killed while it plays, the recorder leaves the file it was to replace as it was, and beside it
// the partial recording, whole up to the last frame it wrote, which replays.
TEST(PlayRecorder, ARecordingCutByAKillIsAValidScript) {
    const fs::path dir = scratch("record-kill");
    const fs::path rec = dir / "cut.scn";
    std::ofstream(rec) << "frames 1\n";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(SHOE_RUNNER_EXE, SHOE_RUNNER_EXE, "--headless", "--autoplay", "--levels", "100000",
                "--fresh", "--seed", "9", "--record", rec.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const fs::path partial = dir / ("cut.scn.partial-" + std::to_string(pid));
    // Past the boot and into the first level's steering.
    for (int i = 0; i < 400 && readFile(partial).find("pointer down") == std::string::npos; ++i)
        ::usleep(10000);
    ::usleep(200000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(readFile(rec), "frames 1\n");
    const std::string script = readFile(partial);
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.back(), '\n');
    EXPECT_EQ(script.find("# The end state."), std::string::npos);
    const Result replayed = run("--headless --script '" + partial.string() + "'");
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out.rfind("ok ", 0), 0u) << replayed.out;
}

// Runs shoe-runner with `args` in a child that `setUp` prepares after the fork; `whileRunning`
// gets its pid. Standard output and error go to files in `dir`.
Result runChild(const fs::path& dir, const std::vector<std::string>& args,
                const std::function<void()>& setUp,
                const std::function<void(pid_t)>& whileRunning) {
    const fs::path out = dir / "child.out", err = dir / "child.err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        setUp();
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(SHOE_RUNNER_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SHOE_RUNNER_EXE, argv.data());
        ::_exit(127);
    }
    Result r;
    if (pid < 0) return r;
    whileRunning(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

// SIGINT or SIGTERM in the middle of a long bot run: the run stops at a frame boundary and every
// output is written whole (the recording replays, the report has a row per level played).
TEST(Outputs, ASignalStillLeavesTheRecordingAndTheReport) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const fs::path dir = scratch("signal");
        const fs::path rec = dir / "rec.scn", page = dir / "page.html";
        const Result r = runChild(
            dir,
            {"--headless", "--autoplay", "--levels", "100000", "--fresh", "--seed", "4", "--record",
             rec.string(), "--report", page.string()},
            [] {},
            [&](pid_t pid) {
                // Once a level has been played.
                for (int i = 0; i < 1000 && readFile(dir / "child.out").empty(); ++i)
                    ::usleep(10000);
                ::kill(pid, signal);
            });
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        EXPECT_NE(r.err.find("shoe-runner: stopped by SIG"), std::string::npos) << r.err;
        const std::size_t played = parseBot(r.out).size();
        EXPECT_GE(played, 1u);
        EXPECT_EQ(lines(readFile(dir / "page.csv")).size(), played + 1);
        EXPECT_NE(readFile(page).find("</html>"), std::string::npos);
        const Result replayed = run("--headless --script '" + rec.string() + "'");
        EXPECT_EQ(replayed.status, 0) << replayed.err;
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos)
                << e.path();
    }
}

// An output that fails while the run plays is an error (exit 3), not a quiet success: a file
// that outgrows the size limit, and standard output whose reader has gone (no SIGPIPE death).
// The file it was to replace keeps its old contents.
TEST(Outputs, AWriteThatFailsMidRunIsReported) {
    const fs::path dir = scratch("write-fails");
    const fs::path rec = dir / "rec.scn";
    std::ofstream(rec) << "old\n";
    Result r = runChild(
        dir, {"--headless", "--autoplay", "--levels", "3", "--fresh", "--record", rec.string()},
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1500, 1500};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        [](pid_t) {});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("shoe-runner: --record: cannot write " + rec.string() + ": "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(rec), "old\n");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();

    // The bot's lines into a pipe that nobody reads any more; the recording is still written.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::dup2(pipeFds[1], 1);
        const int e = ::open((dir / "pipe.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(e, 2);
        ::execl(SHOE_RUNNER_EXE, SHOE_RUNNER_EXE, "--headless", "--autoplay", "--levels", "100000",
                "--fresh", "--record", rec.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(readFile(dir / "pipe.err").find("standard output cannot be written"),
              std::string::npos);
    EXPECT_NE(readFile(rec).find("# The end state."), std::string::npos);
}

}  // namespace
