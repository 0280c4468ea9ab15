// A process killed at any instant keeps every write that returned before the kill, and nothing
// half-done: a child writes a known sequence and reports each write once it has returned; the
// test kills it at random moments and checks the reopened store against the reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/settings_store.h"
#include "store_support.h"

namespace {

using engine::SettingsStore;
using engine::SqliteSettingsStore;
using State = std::map<std::string, SettingsStore::Value>;

// Step `step` of round `round`: new keys, overwrites of a small family of ints and floats, and
// now and then a wipe of the int family in one call. Values are unique per (round, step), so a
// value from the wrong step or a half-applied wipe shows.
void applyStep(int round, int step, State* model, SettingsStore* store) {
    const std::int32_t tag = round * 100000 + step;
    if (step % 13 == 12) {
        std::vector<std::string> family;
        for (int i = 0; i < 10; ++i) family.push_back("a" + std::to_string(i));
        if (store) store->deleteKeys(family);
        if (model) {
            for (const auto& key : family) model->erase(key);
        }
        return;
    }
    std::string key;
    SettingsStore::Value value;
    switch (step % 4) {
        case 0:
            key = "s" + std::to_string(round) + "_" + std::to_string(step);
            value = tag;
            break;
        case 1:
        case 2:
            key = "a" + std::to_string(step % 10);
            value = -tag;
            break;
        default:
            key = "f" + std::to_string(step % 5);
            value = static_cast<float>(tag) + 0.5f;  // exact: tag stays below 2^23
            break;
    }
    if (store) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            store->setInt(key, *i);
        } else {
            store->setFloat(key, std::get<float>(value));
        }
    }
    if (model) (*model)[key] = value;
}

bool sameState(const State& a, const State& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
        if (const auto* i = std::get_if<std::int32_t>(&ia->second)) {
            if (*i != std::get<std::int32_t>(ib->second)) return false;
        } else if (std::bit_cast<std::uint32_t>(std::get<float>(ia->second)) !=
                   std::bit_cast<std::uint32_t>(std::get<float>(ib->second))) {
            return false;
        }
    }
    return true;
}

// Runs in the forked child: its own connection, reports through `report`, never returns.
[[noreturn]] void writeUntilKilled(const std::string& path, int round, int report) {
    auto opened = SqliteSettingsStore::open(path);
    if (!opened.store || !opened.notice.empty()) _exit(3);
    for (int step = 0; step < 1000000; ++step) {
        applyStep(round, step, nullptr, opened.store.get());
        std::int32_t done = step;
        if (write(report, &done, sizeof done) != sizeof done) _exit(4);
    }
    _exit(0);
}

struct RoundResult {
    int reported = 0;       // writes the child reported as returned
    bool inFlight = false;  // the write after them had committed too
};

// Forks a writer on `path`, kills it after `delay`, reopens the store and checks it against
// `model` (the state before the round), which it then moves on to the state found.
void killRound(const std::string& path, int round, std::chrono::microseconds delay, State& model,
               RoundResult& result) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        writeUntilKilled(path, round, fds[1]);
    }
    close(fds[1]);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the child failed on its own, exit status " << WEXITSTATUS(status);

    std::int32_t done = 0;
    ssize_t got;
    while ((got = read(fds[0], &done, sizeof done)) == sizeof done) {
        ASSERT_EQ(done, result.reported) << "reports out of order";
        ++result.reported;
    }
    ASSERT_EQ(got, 0) << "a torn report";
    close(fds[0]);

    // The reopened store holds every reported write, plus at most the one that was committing
    // when the kill came.
    State committed = model;
    for (int step = 0; step < result.reported; ++step) {
        applyStep(round, step, &committed, nullptr);
    }
    State withNext = committed;
    applyStep(round, result.reported, &withNext, nullptr);

    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    ASSERT_EQ(opened.notice, "") << "a killed writer left a file taken for damaged";
    State actual = opened.store->all();
    if (sameState(actual, committed)) {
        model = committed;
    } else if (sameState(actual, withNext)) {
        model = withNext;
        result.inFlight = true;
    } else {
        FAIL() << "after " << result.reported << " reported writes the store holds "
               << actual.size() << " keys; expected " << committed.size() << " or "
               << withNext.size();
    }
}

constexpr std::uint32_t kSeed = 20261223;

TEST(StoreDurability, KilledWriterLosesNoReturnedWriteAndTearsNothing) {
    constexpr int kRounds = 40;
    std::mt19937 rng(kSeed);
    // Up to a few hundred writes per round, and some kills while the child is still opening.
    std::uniform_int_distribution<int> delayMicros(0, 25000);
    store_test::TempDir dir;
    const std::string path = dir.file("settings.db");

    State model;
    int totalReported = 0;
    int inFlight = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round));
        RoundResult result;
        killRound(path, round, std::chrono::microseconds(delayMicros(rng)), model, result);
        if (HasFatalFailure() || HasNonfatalFailure()) return;
        totalReported += result.reported;
        inFlight += result.inFlight;
    }
    // The test means nothing if the child never got to write.
    EXPECT_GT(totalReported, kRounds);
    std::printf(
        "%d writes reported over %d kills; %d kills came after a commit and before its "
        "report\n",
        totalReported, kRounds, inFlight);
}

// The moments while a new file is laid down: a kill then must leave nothing that the next
// start takes for damage, nor any stray file.
TEST(StoreDurability, KilledWhileCreatingTheFileLeavesNoFalseDamage) {
    constexpr int kRounds = 40;
    std::mt19937 rng(kSeed + 1);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    store_test::TempDir dir;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(kSeed + 1) + ", round " + std::to_string(round));
        State model;
        RoundResult result;
        killRound(dir.file("settings" + std::to_string(round) + ".db"), round,
                  std::chrono::microseconds(delayMicros(rng)), model, result);
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
    for (const auto& name : dir.names()) {
        EXPECT_EQ(name.find(".damaged-"), std::string::npos) << name;
        EXPECT_EQ(name.find("-journal"), std::string::npos) << name;
    }
}

}  // namespace
