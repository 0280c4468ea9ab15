// What every settings store back end promises, run against each of them; the file store and the
// page store also have to give everything back after a reopen (for the page: a reload).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/page_store.h"
#include "platform/settings_store.h"
#include "store_support.h"

namespace {

using engine::MemorySettingsStore;
using engine::SettingsStore;
using engine::SqliteSettingsStore;
using Value = SettingsStore::Value;

// Floats are compared by their bits: -0.0 and NaN payloads must survive as they are.
bool sameValue(const Value& a, const Value& b) {
    // The held type is compared first, so int 0 and float 0.0f count as different. It also keeps
    // the std::get calls below from throwing, since both sides then hold the same alternative.
    if (a.index() != b.index()) return false;
    if (const auto* i = std::get_if<std::int32_t>(&a)) return *i == std::get<std::int32_t>(b);
    return std::bit_cast<std::uint32_t>(std::get<float>(a)) ==
           std::bit_cast<std::uint32_t>(std::get<float>(b));
}

std::string describe(const Value& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return "int " + std::to_string(*i);
    float f = std::get<float>(v);
    // std::to_string prints six decimals, so the smallest denormal and 0.0f both read "0.000000";
    // the bits tell them apart in a failure message.
    return "float " + std::to_string(f) + " (bits " +
           std::to_string(std::bit_cast<std::uint32_t>(f)) + ")";
}

// Each test runs once per back end name, which GetParam() returns. Tests write through store(),
// check with expectHolds(), then call reopen() and check again, so the second check reads what a
// fresh store object finds in dir_ or pageStorage_.
class StoreContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "memory") {
            store_ = std::make_unique<MemorySettingsStore>();
        } else {
            // The first open takes the same path as later ones; store_ is still null then, and
            // resetting it does nothing.
            reopen();
        }
    }
    bool page() const { return GetParam() == "page"; }
    SettingsStore& store() { return *store_; }
    bool persistent() const { return GetParam() != "memory"; }
    // The file store is closed and opened again; the memory store has nothing to reopen.
    void reopen() {
        // For the memory store the checks after a reopen therefore look at the same, still living
        // object.
        if (!persistent()) return;
        // The old store is destroyed before the new one is made, so two never stand on the same
        // file or page storage at once.
        store_.reset();
        if (page()) {
            std::vector<std::string> notices;
            store_ = std::make_unique<engine::PageSettingsStore>(
                pageStorage_, [&notices](const std::string& line) { notices.push_back(line); });
            // The message is only evaluated when the check fails, so front() is never called on an
            // empty vector.
            EXPECT_TRUE(notices.empty()) << notices.front();
            return;
        }
        auto opened = SqliteSettingsStore::open(dir_.file("settings.db"));
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_EQ(opened.notice, "");
        store_ = std::move(opened.store);
    }
    void expectHolds(const std::map<std::string, Value>& expected, const std::string& when) {
        auto all = store().all();
        // With equal sizes, finding every expected key below also proves that the store holds no
        // extra one.
        ASSERT_EQ(all.size(), expected.size()) << when;
        for (const auto& [key, value] : expected) {
            SCOPED_TRACE(when + ", key \"" + key + "\" = " + describe(value));
            auto it = all.find(key);
            ASSERT_NE(it, all.end());
            EXPECT_TRUE(sameValue(it->second, value)) << describe(it->second);
            EXPECT_TRUE(store().hasKey(key));
            // A getter of the wrong type must return its fallback, not convert. The fallbacks
            // 12345 and 0.5f are values no test here stores, so a fallback can't pass for a stored
            // value.
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                EXPECT_EQ(store().getInt(key, 12345), *i);
                EXPECT_EQ(store().getFloat(key, 0.5f), 0.5f) << "an int read as a float";
            } else {
                float got = store().getFloat(key, 0.5f);
                // Compared as bits because a NaN is unequal to itself, and -0.0f would pass for
                // 0.0f.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got),
                          std::bit_cast<std::uint32_t>(std::get<float>(value)));
                EXPECT_EQ(store().getInt(key, 12345), 12345) << "a float read as an int";
            }
        }
    }

    // Members are destroyed in reverse order, so store_ goes first, while the folder and the page
    // storage it was built on still exist.
    store_test::TempDir dir_;
    std::shared_ptr<store_test::FakePageStorage> pageStorage_ =
        std::make_shared<store_test::FakePageStorage>();
    std::unique_ptr<SettingsStore> store_;
};

TEST_P(StoreContract, EveryKeyAndValueComesBackExactly) {
    const float nan = std::bit_cast<float>(std::uint32_t{0x7fc01234});
    // The literal picks the type: 0 is stored as an int, 0.0f as a float. The keys cover the empty
    // string, blanks, quotes, SQL text, LIKE wildcards, non-ASCII text, great length and a pair
    // differing only in case.
    const std::vector<std::pair<std::string, Value>> cases = {
        {"level_general", 0},
        {"coin", 5000},
        {"negative", -1},
        {"int max", std::numeric_limits<std::int32_t>::max()},
        {"int min", std::numeric_limits<std::int32_t>::min()},
        {"resell", 1.1f},
        {"float negative", -3.75f},
        {"float zero", 0.0f},
        {"float negative zero", -0.0f},
        {"float max", std::numeric_limits<float>::max()},
        {"float lowest", std::numeric_limits<float>::lowest()},
        {"float smallest normal", std::numeric_limits<float>::min()},
        {"float denormal", std::numeric_limits<float>::denorm_min()},
        {"float infinity", std::numeric_limits<float>::infinity()},
        {"float minus infinity", -std::numeric_limits<float>::infinity()},
        {"float nan payload", nan},
        {"", 7},
        {" ", 8},
        {"  leading and trailing  ", 9},
        {"it's", 10},
        {"say \"hi\"", 11},
        {"'; DROP TABLE settings; --", 12},
        {"\"); DELETE FROM settings; --", 13.5f},
        {"100%_like", 14},
        {"back\\slash", 15},
        {"tab\tnew\nline", 16},
        {"Schuhgröße 鞋 👟", 17},
        {"closetshoe15_12", 1},
        {std::string(2000, 'k'), 18},
        {"LEVEL_GENERAL", 19},
    };
    std::map<std::string, Value> expected;
    for (const auto& [key, value] : cases) {
        if (std::holds_alternative<std::int32_t>(value)) {
            store().setInt(key, std::get<std::int32_t>(value));
        } else {
            store().setFloat(key, std::get<float>(value));
        }
        expected[key] = value;
    }
    // A repeated key would collapse in the map and quietly drop a case.
    ASSERT_EQ(expected.size(), cases.size()) << "each case needs its own key";
    expectHolds(expected, "before reopening");
    reopen();
    expectHolds(expected, "after reopening");
}

TEST_P(StoreContract, OneValuePerKeyTheLastWriteDecidesItsType) {
    EXPECT_FALSE(store().hasKey("x"));
    EXPECT_EQ(store().getInt("x", -4), -4);
    EXPECT_EQ(store().getFloat("x", 2.5f), 2.5f);

    // Each key is written twice, with x and z changing type. For x, expectHolds() wants 0.25f and
    // the getInt() fallback, so an int 5 left behind would show.
    store().setInt("x", 5);
    store().setFloat("x", 0.25f);
    store().setInt("y", 1);
    store().setInt("y", 2);
    store().setFloat("z", 1.0f);
    store().setInt("z", 3);
    std::map<std::string, Value> expected{{"x", 0.25f}, {"y", 2}, {"z", 3}};
    expectHolds(expected, "before reopening");
    reopen();
    expectHolds(expected, "after reopening");
}

TEST_P(StoreContract, DeletingRemovesExactlyTheNamedKeys) {
    // The neighbours of "a" differ by a trailing space, case, a longer name or a wildcard, so a
    // loose match in the delete would take one of them too.
    for (const char* key : {"a", "a ", "A", "ab", "b", "a%", "c", "d"}) store().setInt(key, 1);
    store().setFloat("f", 1.5f);

    store().deleteKey("a");
    store().deleteKey("never written");
    // One call mixes present, absent and repeated keys; the absent and repeated ones must not stop
    // the rest from going. The empty list after it must delete nothing.
    store().deleteKeys({"ab", "missing", "ab", "f", "c"});
    store().deleteKeys({});
    std::map<std::string, Value> expected{{"a ", 1}, {"A", 1}, {"b", 1}, {"a%", 1}, {"d", 1}};
    expectHolds(expected, "before reopening");
    EXPECT_EQ(store().getInt("a", -1), -1);
    EXPECT_EQ(store().getFloat("f", -1.0f), -1.0f);
    reopen();
    expectHolds(expected, "after reopening");

    // A deleted key can be written again, and it survives a delete of all the others.
    store().setInt("a", 2);
    store().deleteKeys({"a ", "A", "b", "a%", "d"});
    expected = {{"a", 2}};
    expectHolds(expected, "after the wipe");
    reopen();
    expectHolds(expected, "after the wipe and reopening");
}

// A reader that keeps a copy of every key (the play recorder) looks at the change count instead
// of copying the store each frame: every write and delete must move it, and reads must not.
TEST_P(StoreContract, EveryWriteAndDeleteMovesTheChangeCount) {
    // Without a count, the check that reads leave it alone would compare two empty optionals and
    // pass.
    ASSERT_TRUE(store().changeCount().has_value());
    // These run in order on one store. Writing the same value again must move the count, and so
    // must the last entry, which deletes keys that were never there.
    const std::function<void(SettingsStore&)> writes[] = {
        [](SettingsStore& s) { s.setInt("k", 1); },
        [](SettingsStore& s) { s.setInt("k", 1); },  // the same value again
        [](SettingsStore& s) { s.setFloat("k", 2.5f); },
        [](SettingsStore& s) { s.deleteKey("k"); },
        [](SettingsStore& s) {
            s.deleteKeys({"a", "b"});
        },
    };
    for (const auto& write : writes) {
        const auto before = store().changeCount();
        write(store());
        EXPECT_NE(store().changeCount(), before);
        const auto after = store().changeCount();
        store().getInt("k", 0);
        store().getFloat("k", 0);
        store().hasKey("k");
        store().all();
        EXPECT_EQ(store().changeCount(), after);
    }
}

TEST_P(StoreContract, WritesFromManyThreadsAreAllKeptAndSeenAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    std::vector<std::thread> threads;
    // Each thread increments only its own element and the vector is never resized, so no lock is
    // needed.
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &mismatches] {
            for (int i = 0; i < kWrites; ++i) {
                std::string key = "t" + std::to_string(t) + "/" + std::to_string(i);
                // Thread 2 writes 2007 under "t2/7". As i stays below 1000, no two threads write
                // the same value, and a mixed-up write shows.
                store().setInt(key, t * 1000 + i);
                if (store().getInt(key, -1) != t * 1000 + i) ++mismatches[t];
                // All threads fight over this key, so its value mid-run is unpredictable and isn't
                // checked here.
                store().setFloat("shared", static_cast<float>(i));
                (void)store().getFloat("shared", 0.0f);
                (void)store().all();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;

    // Whichever thread writes "shared" last, that is its own final write, i = 24, so the value is
    // 24.0f under any interleaving. With 4 × 25 own keys, 101 entries are expected.
    std::map<std::string, Value> expected{{"shared", static_cast<float>(kWrites - 1)}};
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWrites; ++i) {
            expected["t" + std::to_string(t) + "/" + std::to_string(i)] = t * 1000 + i;
        }
    }
    expectHolds(expected, "after the threads");
    reopen();
    expectHolds(expected, "after reopening");
}

// The names double as test name suffixes, so they must be unique and purely alphanumeric. The
// fixture compares against "memory" and "page"; any other name opens the SQLite file.
INSTANTIATE_TEST_SUITE_P(Backends, StoreContract, ::testing::Values("memory", "sqlite", "page"),
                         [](const auto& info) { return info.param; });

}  // namespace
