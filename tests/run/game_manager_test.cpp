/*
 * Checks what happens to saved progress over launches, scene loads, restarts and developer keys.
 * ManagerScene gives a world whose scene 0 creates a GameManager; starting one runs the
 * first-launch check against the settings store, and the tests read the outcome through the
 * manager's accessors or straight from the store. The first manager stays as the static instance
 * across scene loads, so a scene loaded later brings a second one, which does its own first-launch
 * check and then goes away.
 */
#include "run/game_manager.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

#include "platform/page_store.h"
#include "platform/store_support.h"
#include "run/run_fixture.h"

namespace {

using runtest::makeWorld;

// With no store given, the fixture's ordinary world is used. A given store goes into the services
// before the world is built, so the first GameManager already starts on what the test saved there.
std::unique_ptr<engine::World> worldOn(std::shared_ptr<engine::SettingsStore> store) {
    if (!store) return makeWorld();
    engine::Services services;
    services.store = std::move(store);
    auto world = std::make_unique<engine::World>(std::move(services));
    world->log().toNowhere();
    return world;
}

// A scene at build index 0 holding one GameManager, counting how often it was built.
struct ManagerScene {
    std::unique_ptr<engine::World> world;
    int builds = 0;

    explicit ManagerScene(std::shared_ptr<engine::SettingsStore> store = nullptr)
        : world(worldOn(std::move(store))) {
        // The callback keeps a pointer to this ManagerScene for the count, so the object has to
        // stay where it was built: after a move the count would still go to the old one.
        world->registerScene({"Boot", 0, [this](engine::World& w) {
                                  ++builds;
                                  w.createObject("GameManager")->addComponent<GameManager>();
                              }});
    }
    engine::SettingsStore& store() { return world->store(); }
    void load() { world->loadScene(0); }
};

TEST(GameManager, FirstLaunchWritesTheSevenValuesOnce) {
    ManagerScene s;
    s.load();
    ASSERT_TRUE(GameManager::instance);
    GameManager& gm = *GameManager::instance;
    EXPECT_TRUE(s.store().hasKey("firsttime_genaral"));
    EXPECT_EQ(gm.Getlevel(), 0);
    EXPECT_EQ(gm.Getcoin(), 0);
    EXPECT_EQ(gm.Getskin(0), 1);
    EXPECT_EQ(gm.GetactivSkin(), 0);
    EXPECT_EQ(gm.GetcountActive(), 1);
    EXPECT_EQ(gm.Get_devil_count(), 0);
    EXPECT_FALSE(s.store().hasKey("module"));

    // Later launches keep what the player earned.
    gm.Setcoin(70);
    gm.SetLevel(4);
    // Stands for a later launch. The marker is there by now, so 70 coins and level 4 must stay
    // instead of going back to 0.
    gm.Onstartfirsttime();
    EXPECT_EQ(gm.Getcoin(), 70);
    EXPECT_EQ(gm.Getlevel(), 4);
}

// A player at level 5 with 228 coins whose first-launch marker no longer reads: the next start
// is not a first launch, on the file store and on the page's.
TEST(GameManager, AnUnreadableFirstLaunchMarkerKeepsTheProgress) {
    store_test::TempDir dir;
    const std::string path = dir.file("settings.db");
    auto page = std::make_shared<store_test::FakePageStorage>();
    struct Case {
        const char* name;
        // Saves the progress, damages the marker and opens the store on the result; null means
        // that this could not be set up, and ends the test.
        std::function<std::shared_ptr<engine::SettingsStore>()> open;
    };
    const Case cases[] = {
        {"file",
         [&]() -> std::shared_ptr<engine::SettingsStore> {
             {
                 // The inner block ends this store's life before the raw connection below opens
                 // the same file.
                 auto opened = engine::SqliteSettingsStore::open(path);
                 if (!opened.store) return nullptr;
                 opened.store->setInt("level_general", 5);
                 opened.store->setInt("coin", 228);
             }
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db,
                          "PRAGMA ignore_check_constraints=ON; INSERT INTO settings VALUES"
                          " ('firsttime_genaral', 0, 'damaged')",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
             auto opened = engine::SqliteSettingsStore::open(path);
             // One warning is expected, for the one damaged row. Another number means the damage
             // did not land as meant.
             if (!opened.store || opened.warnings.size() != 1) return nullptr;
             return std::shared_ptr<engine::SettingsStore>(std::move(opened.store));
         }},
        {"page",
         [&]() -> std::shared_ptr<engine::SettingsStore> {
             page->set("shoe-runner/level_general", "int:5");
             page->set("shoe-runner/coin", "int:228");
             // The text has the same prefix as the two values above but no whole number after it,
             // so the entry exists and still does not read.
             page->set("shoe-runner/firsttime_genaral", "int:0x");
             return std::make_shared<engine::PageSettingsStore>(page, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = c.open();
        ASSERT_TRUE(store);
        // The store does not report the damaged marker as a key, so the progress can only survive
        // if the first-launch check looks at more than hasKey() for it.
        ASSERT_FALSE(store->hasKey("firsttime_genaral"));
        ManagerScene s(store);
        s.load();
        ASSERT_TRUE(GameManager::instance);
        EXPECT_EQ(GameManager::instance->Getlevel(), 5);
        EXPECT_EQ(GameManager::instance->Getcoin(), 228);
        // Restart still resets: the unreadable marker goes with the delete.
        GameManager::instance->Restart();
        EXPECT_EQ(GameManager::instance->Getlevel(), 0);
        EXPECT_EQ(GameManager::instance->Getcoin(), 0);
        EXPECT_TRUE(store->hasKey("firsttime_genaral"));
    }
}

// Each game behind the menu counts its own levels: fourteen won chase levels leave the shoe
// runner's level (and with it the wipe at 12) where it was.
TEST(GameManager, EachPhoneSceneKeepsItsLevelUnderAKeyOfItsOwn) {
    struct Case {
        const char* scene;
        const char* key;
    };
    // Boot has no key of its own and falls back to the one GamePlay uses.
    const Case cases[] = {{"GamePlay", "level_general"},
                          {"PhoneEvolution", "level_phone_evolution"},
                          {"PhoneChase", "level_phone_chase"},
                          {"Boot", "level_general"}};
    ManagerScene s;
    s.load();
    // Index 0 belongs to ManagerScene's own scene, so these four take 1 to 4.
    int index = 1;
    for (const Case& c : cases) {
        s.world->registerScene({c.scene, index++, [](engine::World& w) {
                                    w.createObject("GameManager")->addComponent<GameManager>();
                                }});
    }
    s.store().setInt("level_general", 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(s.world->loadScene(c.scene));
        EXPECT_STREQ(GameManager::levelKey(*s.world), c.key);
        // Read before the wins because two scenes share a key: GamePlay takes level_general from 5
        // to 19, and Boot later goes on from 19 to 33.
        const std::int32_t before = s.store().getInt(c.key, 0);
        for (int i = 0; i < 14; ++i)
            GameManager::instance->SetLevel(GameManager::instance->Getlevel() + 1);
        EXPECT_EQ(GameManager::levelIn(*s.world), before + 14);
        EXPECT_EQ(s.store().getInt(c.key, 0), before + 14);
    }
    EXPECT_EQ(s.store().getInt("level_general", 0), 5 + 28);  // only GamePlay and Boot
    EXPECT_EQ(s.store().getInt("level_phone_evolution", 0), 14);
    EXPECT_EQ(s.store().getInt("level_phone_chase", 0), 14);
}

// The owned count is a stored value of its own and is not worked out from the skin flags: giving
// the player skin 3 leaves it at 1 until SetcountActive() changes it.
TEST(GameManager, SkinAccessorsLeaveTheOwnedCountAlone) {
    ManagerScene s;
    s.load();
    GameManager& gm = *GameManager::instance;
    EXPECT_EQ(gm.Getskin(3), 0);
    gm.Setskin(3, 1);
    EXPECT_EQ(gm.Getskin(3), 1);
    EXPECT_EQ(s.store().getInt("skin3", -1), 1);
    EXPECT_EQ(gm.GetcountActive(), 1);
    // What is set is what is stored; a balance below zero reads as none.
    gm.Setcoin(-40);
    EXPECT_EQ(s.store().getInt("coin", 0), -40);
    EXPECT_EQ(gm.Getcoin(), 0);
    // The lowest 32-bit value, written as a difference because 2147483648 does not fit an int
    // literal. Reading it back must not overflow on the way to 0.
    gm.Setcoin(-2147483647 - 1);
    EXPECT_EQ(gm.Getcoin(), 0);
}

TEST(GameManager, DuplicateRemovesItselfButStillWritesFirstLaunchValues) {
    ManagerScene s;
    s.load();
    GameManager* first = GameManager::instance.get();
    s.store().setInt("level_general", 6);
    // A marker that was deleted means a first launch even beside a saved level, unlike one that is
    // there but unreadable. Level 6 going back to 0 shows that the values were written again.
    s.store().deleteKey("firsttime_genaral");

    s.load();  // the reloaded scene brings its own copy
    // This frame lets the duplicate go before the managers are counted.
    s.world->frame(runtest::kFrame);
    EXPECT_EQ(GameManager::instance.get(), first);
    EXPECT_EQ(s.world->findAllByName("GameManager").size(), 1u);
    EXPECT_TRUE(s.store().hasKey("firsttime_genaral"));
    EXPECT_EQ(s.store().getInt("level_general", -1), 0);
}

TEST(GameManager, RestartResetsFirstLaunchValuesAndKeepsTheRest) {
    ManagerScene s;
    s.load();
    GameManager& gm = *GameManager::instance;
    gm.SetLevel(9);
    gm.Setcoin(800);
    gm.Setskin(2, 1);
    gm.SetcountActive(2);
    s.store().setInt("shoe1", 600);
    s.store().setInt("closetshoe3_2", 1);

    s.world->frame(runtest::kFrame);
    gm.Restart();
    EXPECT_EQ(s.builds, 2);  // outside a frame the reload happens at once
    EXPECT_TRUE(s.store().hasKey("firsttime_genaral"));  // written again by the scene's copy

    // gm is still valid after the reload, because the first manager stays and the scene's new copy
    // is the one that goes.
    EXPECT_EQ(gm.Getlevel(), 0);
    EXPECT_EQ(gm.Getcoin(), 0);
    EXPECT_EQ(gm.GetcountActive(), 1);
    EXPECT_EQ(gm.Getskin(2), 1);
    EXPECT_EQ(s.store().getInt("shoe1", 0), 600);
    EXPECT_EQ(s.store().getInt("closetshoe3_2", 0), 1);
}

// Keys pressed together on one frame, and the level and coins expected after it when starting from
// level 3 with 20 coins.
struct ShortcutCase {
    const char* keys;
    std::int32_t level, coin;
};

TEST(GameManager, DeveloperShortcutsRunInOrderOnTheFrameTheirKeyGoesDown) {
    const ShortcutCase cases[] = {
        {"U", 3, 5000},
        {"N", 4, 20},
        {"A", 0, 0},
        {"UN", 4, 5000},
        // U and N write first, then the reload rewrites the first-launch values that A cleared.
        {"UAN", 0, 0},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.keys);
        ManagerScene s;
        s.load();
        s.store().setInt("level_general", 3);
        s.store().setInt("coin", 20);
        s.world->frame(runtest::kFrame);
        // Counted after the first frame, so that only reloads caused by the keys are measured: the
        // three keys of "UAN" still give just one.
        const int buildsBefore = s.builds;

        for (const char* k = c.keys; *k; ++k) s.world->input().setKey(*k, true);
        s.world->frame(runtest::kFrame);
        EXPECT_EQ(s.store().getInt("level_general", -1), c.level);
        EXPECT_EQ(s.store().getInt("coin", -1), c.coin);
        EXPECT_EQ(s.builds, buildsBefore + 1);  // one reload at the end of the frame

        // Held keys do not repeat.
        s.world->frame(runtest::kFrame);
        EXPECT_EQ(s.builds, buildsBefore + 1);
        EXPECT_EQ(s.store().getInt("level_general", -1), c.level);
    }
}

TEST(GameManager, ProgressKeysCoverEveryFamilyAndNoAdsKey) {
    const auto& keys = gameProgressKeys();
    const std::set<std::string> unique(keys.begin(), keys.end());
    // The set drops repeated names, so equal sizes prove that no key is listed twice.
    EXPECT_EQ(unique.size(), keys.size());
    // 15 single keys, 6 skins, 14 thresholds, 15 x 13 closet slots.
    EXPECT_EQ(keys.size(), 15u + 6u + 14u + 195u);
    for (const char* k : {"level_general",
                          "firsttime_genaral",
                          "coin",
                          "devil",
                          "skin0",
                          "skin5",
                          "activSkin",
                          "count",
                          "module",
                          "increase1",
                          "increase2",
                          "decrease1",
                          "decrease2",
                          "shoe1",
                          "shoe14",
                          "valuePrice",
                          "value",
                          "resellPrice",
                          "resell",
                          "closetshoe1_0",
                          "closetshoe15_12",
                          "closetshoe10_7"})
        EXPECT_TRUE(unique.count(k)) << k;
    // The numbered names lie just outside their ranges; the other two are settings that wiping the
    // progress must not touch.
    for (const char* k : {"RemoveAds", "PrivacyPolicyAgreeStatus", "skin6", "shoe0", "shoe15",
                          "closetshoe0_0", "closetshoe16_0", "closetshoe1_13"})
        EXPECT_FALSE(unique.count(k)) << k;
}

}  // namespace
