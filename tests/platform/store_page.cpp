// The page store's own promises beyond the contract: what it does with entries it cannot read,
// with other pages' entries, and with a storage that refuses writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/page_store.h"
#include "store_support.h"

namespace {

using engine::PageSettingsStore;
using store_test::FakePageStorage;

// Runs PageSettingsStore on a FakePageStorage and checks both sides: what the store answers and
// what text the storage holds. Entries are planted before the store is opened, because it reads
// them at that point. Its notices are collected through a callback, so tests can count them as
// well as read them. Setting full on the storage makes writes fail while reads go on. Opening a
// second store on the same storage plays the part of a page reload.
struct Opened {
    std::unique_ptr<PageSettingsStore> store;
    std::vector<std::string> notices;
};

// The storage is shared with the caller, who can still inspect it, fill it or open another store
// on it.
Opened openOn(const std::shared_ptr<FakePageStorage>& storage) {
    Opened o;
    auto* notices = &o.notices;
    o.store = std::make_unique<PageSettingsStore>(
        storage, [notices](const std::string& line) { notices->push_back(line); });
    return o;
}

TEST(PageStore, UnreadableEntriesGiveDefaultsOneNoticeAndStayAsTheyAre) {
    // Reading is strict: a known kind, a colon, then nothing but the number. 2147483648 is one
    // above the largest int, 3f8ccc has six hex digits where a float's bits take eight, and signs
    // or spaces that a lenient parser would accept are refused.
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"shoe-runner/coin", "lots"},
        {"shoe-runner/level_general", "int:"},
        {"shoe-runner/skin", "int:12abc"},
        {"shoe-runner/big", "int:2147483648"},
        {"shoe-runner/spaced", "int: 5"},
        {"shoe-runner/plus", "int:+5"},
        {"shoe-runner/value", "float:3f8ccc"},
        {"shoe-runner/resell", "float:-3f8ccccd"},
        {"shoe-runner/hexint", "float:zzzzzzzz"},
        {"shoe-runner/json", "{\"level\":3}"},
        {"shoe-runner/empty", ""},
    };
    auto storage = std::make_shared<FakePageStorage>();
    for (const auto& [key, text] : unreadable) storage->set(key, text);
    storage->set("shoe-runner/firsttime_genaral", "int:1");
    // The bits of 1.1f in hex, which is why the check below can compare exactly.
    storage->set("shoe-runner/shoe1", "float:3f8ccccd");
    storage->set("another-game/coin", "int:99");  // another page of the same site
    const auto before = storage->snapshot();

    Opened o = openOn(storage);
    ASSERT_EQ(o.notices.size(), 1u);
    // The number of rows in the table above, so it changes when a row is added. They share one
    // notice instead of getting one each.
    EXPECT_NE(o.notices[0].find("11 saved entries"), std::string::npos) << o.notices[0];
    EXPECT_NE(o.notices[0].find("\"shoe-runner/coin\" = \"lots\""), std::string::npos)
        << o.notices[0];
    for (const auto& [key, text] : unreadable) {
        SCOPED_TRACE(key + " = " + text);
        // The store's callers use names without the prefix: "shoe-runner/coin" is asked for as
        // "coin".
        const std::string name = key.substr(std::string(PageSettingsStore::kPrefix).size());
        EXPECT_FALSE(o.store->hasKey(name));
        EXPECT_TRUE(o.store->holdsUnreadable(name));
        // No entry holds -7 or -0.5, so getting them back proves that the default was used and not
        // a half-parsed number.
        EXPECT_EQ(o.store->getInt(name, -7), -7);
        EXPECT_EQ(o.store->getFloat(name, -0.5f), -0.5f);
    }
    EXPECT_EQ(o.store->getInt("firsttime_genaral", 0), 1);
    EXPECT_EQ(o.store->getFloat("shoe1", 0), 1.1f);
    // Only firsttime_genaral and shoe1. The unreadable entries are left out too.
    EXPECT_EQ(o.store->all().size(), 2u) << "other pages' entries are not ours";
    EXPECT_EQ(storage->snapshot(), before) << "opening changes nothing";

    // The game writing one of them replaces it; the others stay untouched.
    o.store->setInt("coin", 60);
    auto after = storage->snapshot();
    EXPECT_EQ(after["shoe-runner/coin"], "int:60");
    EXPECT_FALSE(o.store->holdsUnreadable("coin"));
    EXPECT_FALSE(o.store->holdsUnreadable("firsttime_genaral")) << "it reads";
    // Undoes the one expected change in the copy, so the comparison proves that no other entry was
    // touched.
    after["shoe-runner/coin"] = "lots";
    EXPECT_EQ(after, before);
    EXPECT_EQ(openOn(storage).notices.size(), 1u) << "the rest are still named on the next load";
}

// The storage is looked at straight after each call, with no flush or close in between, as a page
// may go away at any moment.
TEST(PageStore, EveryWriteIsInTheStorageWhenItReturns) {
    auto storage = std::make_shared<FakePageStorage>();
    Opened o = openOn(storage);
    o.store->setInt("level_general", 3);
    EXPECT_EQ(o.store->saveProblem(), "");
    EXPECT_EQ(storage->snapshot().at("shoe-runner/level_general"), "int:3");
    // Negative zero equals 0 in a comparison, so only storing the bits keeps its sign: 80000000 is
    // the sign bit alone.
    o.store->setFloat("resell", -0.0f);
    EXPECT_EQ(storage->snapshot().at("shoe-runner/resell"), "float:80000000");
    o.store->deleteKeys({"level_general", "resell"});
    EXPECT_TRUE(storage->snapshot().empty());
}

TEST(PageStore, ARefusedWriteKeepsTheValueForTheSessionAndSaysSoOnce) {
    auto storage = std::make_shared<FakePageStorage>();
    Opened o = openOn(storage);
    // Set after opening, so the store starts without a problem and meets the refusal on its first
    // write.
    storage->full = true;
    o.store->setInt("coin", 100);
    o.store->setInt("level_general", 2);
    EXPECT_EQ(o.store->getInt("coin", 0), 100);
    EXPECT_EQ(o.store->getInt("level_general", 0), 2);
    // Two writes were refused, but only the first one, for coin, is announced. saveProblem goes on
    // reporting the state after that.
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_NE(o.notices[0].find("refused to keep \"coin\""), std::string::npos) << o.notices[0];
    EXPECT_NE(o.store->saveProblem().find("refused"), std::string::npos);
    EXPECT_TRUE(storage->snapshot().empty());
}

// A storage filled to its quota (by this page or another of the site) still holds the progress
// and the remove-ads purchase: they are read, and only the saving is said to fail.
TEST(PageStore, AFullStorageIsReadAndOnlyItsWritesFail) {
    auto storage = std::make_shared<FakePageStorage>();
    storage->set("shoe-runner/coin", "int:1450");
    storage->set("shoe-runner/RemoveAds", "int:1");
    // Comes after the entries are planted, as set refuses everything from here on.
    storage->full = true;
    const auto before = storage->snapshot();

    Opened o = openOn(storage);
    EXPECT_EQ(o.store->getInt("coin", 0), 1450);
    EXPECT_EQ(o.store->getInt("RemoveAds", 0), 1);
    // Already known before the game writes anything, so the player can be told at the start and
    // not after progress is lost.
    EXPECT_NE(o.store->saveProblem(), "");
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_NE(o.notices[0].find("refuses"), std::string::npos) << o.notices[0];
    o.store->setInt("coin", 1500);
    EXPECT_EQ(o.store->getInt("coin", 0), 1500);
    // The refused write of coin adds no second notice to the one given at opening.
    EXPECT_EQ(o.notices.size(), 1u) << "said once";
    EXPECT_EQ(storage->snapshot(), before);
}

}  // namespace
