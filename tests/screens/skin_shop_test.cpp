/*
 * Opens the skin shop in a small scene and checks buying, selecting and leaving it against the
 * stored values, the slots on screen and the sounds played. A test usually fills the store, boots
 * the scene and only then opens the panel, since the shop takes its state from the store when it
 * opens. Buying and selecting are separate steps: a purchase changes coins and ownership, a
 * selection moves the highlight. The sound player keeps a list of plays for each sound, which the
 * tests count.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/sounds.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/game_manager.h"
#include "screens/manageskin.h"
#include "screens/sound_manager.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// A boot-like scene: the progress keeper, the sound player and a shop panel with six slots laid
// out as the shop expects (child 2 "owned", child 3 "buy" with the price label under child 0).
class SkinShopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<engine::MemorySettingsStore>();
        // Past the first launch, so that the values a test stores are not reset.
        store->setInt("firsttime_genaral", 0);
        store->setInt("skin0", 1);
        // One skin is owned from the start, so a single purchase takes this count from 1 to 2.
        store->setInt("count", 1);
        log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        // The captured lines are read back by the test that looks for the name of an owned slot.
        log->setCapture(true);
        engine::Services services;
        services.store = store;
        services.log = log;
        world = std::make_unique<engine::World>(services);
        world->registerScene(
            {"boot", 0, [](engine::World& w) {
                 w.createObject("GameManager")->addComponent<GameManager>();
                 auto sound = w.createObject("SoundManager");
                 sound->addComponent<SoundManager>().sounds = content::soundEntries(1);
                 auto panel = w.createObject("manageskin");
                 // The panel is switched off before the shop is added, so values stored between
                 // boot and opening still count when the panel comes up.
                 panel->setActive(false);
                 auto& shop = panel->addComponent<manageskin>();
                 // Five prices serve six slots: skin 0 has none, and skin i costs entry i - 1, so
                 // skin 3 costs 300.
                 shop.price = {100, 200, 300, 400, 500};
                 shop.coincorner = w.createObject("coincorner", panel.get())
                                       ->addComponent<engine::UiText>()
                                       .handle<engine::UiText>();
                 for (int i = 0; i < 6; ++i) {
                     auto slot = w.createObject("players[" + std::to_string(i) + "]", panel.get());
                     // Icon and frame fill child positions 0 and 1. The shop finds its parts by
                     // position, so the order of these four creations must not change.
                     w.createObject("icon", slot.get());
                     w.createObject("frame", slot.get());
                     w.createObject("owned", slot.get());
                     auto buy = w.createObject("buy", slot.get());
                     w.createObject("price", buy.get())->addComponent<engine::UiText>();
                     shop.players.push_back(slot);
                     auto h =
                         w.createObject("activebackground[" + std::to_string(i) + "]", panel.get());
                     h->setActive(false);
                     shop.activebackground.push_back(h);
                 }
             }});
    }

    void boot() {
        world->loadScene(0);
        world->frame(kStep);
    }
    void openShop() {
        world->findByName("manageskin")->setActive(true);
        world->frame(kStep);
    }
    manageskin& shop() { return *world->findByName("manageskin")->getComponent<manageskin>(); }
    engine::SceneObject& slot(int i) {
        return *world->findByName("players[" + std::to_string(i) + "]");
    }
    // Both children are checked here and in forSale, so a slot showing both marks, or neither,
    // counts as neither owned nor for sale.
    bool owned(int i) { return slot(i).child(2)->activeSelf() && !slot(i).child(3)->activeSelf(); }
    bool forSale(int i) {
        return !slot(i).child(2)->activeSelf() && slot(i).child(3)->activeSelf();
    }
    std::string price(int i) {
        return slot(i).child(3)->child(0)->getComponent<engine::UiText>()->text;
    }
    bool highlighted(int i) {
        return world->findByName("activebackground[" + std::to_string(i) + "]")->activeSelf();
    }
    std::string coins() {
        return world->findByName("coincorner")->getComponent<engine::UiText>()->text;
    }
    // Gives the plays of the first entry with this name. An unknown name gives 0 as well, just
    // like a sound that has not been played.
    std::size_t playsOf(const std::string& name) {
        for (Sounds& s : SoundManager::instance->sounds)
            if (s.name == name) return s.audio->plays.size();
        return 0;
    }

    std::shared_ptr<engine::MemorySettingsStore> store;
    std::shared_ptr<engine::DebugLog> log;
    std::unique_ptr<engine::World> world;
};

TEST_F(SkinShopFixture, FreshInstallOffersSkinsOneToFiveWithTheHighlightOnSkinZero) {
    boot();
    openShop();
    for (int i = 1; i < 6; ++i) {
        EXPECT_TRUE(forSale(i)) << i;
        EXPECT_EQ(price(i), std::to_string(100 * i)) << i;
        EXPECT_FALSE(highlighted(i)) << i;
    }
    EXPECT_TRUE(highlighted(0));
    EXPECT_EQ(coins(), "0");
}

TEST_F(SkinShopFixture, BuyingWithTheExactPriceLeavesZeroAndDoesNotSelect) {
    // Exactly the price of skin 3, so the purchase must be allowed when coins equal the price, and
    // 300 - 300 leaves 0.
    store->setInt("coin", 300);
    boot();
    openShop();
    shop().btn_buy(3);
    // The fallback of -1 tells a stored 0 apart from a missing key.
    EXPECT_EQ(store->getInt("coin", -1), 0);
    EXPECT_EQ(coins(), "0");
    EXPECT_EQ(store->getInt("skin3", 0), 1);
    EXPECT_EQ(store->getInt("count", 0), 2);
    EXPECT_TRUE(owned(3));
    EXPECT_TRUE(forSale(2));
    EXPECT_EQ(store->getInt("activSkin", 0), 0);
    EXPECT_TRUE(highlighted(0));
    EXPECT_FALSE(highlighted(3));
    EXPECT_EQ(playsOf("openskin"), 1u);

    shop().selectSkin(3);
    EXPECT_EQ(store->getInt("activSkin", -1), 3);
    EXPECT_TRUE(highlighted(3));
    EXPECT_FALSE(highlighted(0));
    EXPECT_EQ(playsOf("click"), 1u);
}

TEST_F(SkinShopFixture, TooFewCoinsChangesNothingAndPlaysNothing) {
    // One coin short of the 200 that skin 2 costs.
    store->setInt("coin", 199);
    boot();
    openShop();
    // A copy of the whole store, so the comparisons below would notice a change to any key and not
    // just to the coins.
    const auto before = store->all();
    shop().btn_buy(2);
    EXPECT_EQ(store->all(), before);
    EXPECT_TRUE(forSale(2));
    EXPECT_EQ(coins(), "199");
    EXPECT_EQ(playsOf("openskin"), 0u);
    // Out-of-range skin numbers are ignored as well.
    shop().btn_buy(0);
    // Skins 1 to 5 can be bought, so 0 and 6 are the nearest numbers outside the range on either
    // side.
    shop().btn_buy(6);
    EXPECT_EQ(store->all(), before);
}

TEST_F(SkinShopFixture, AStoredPurchaseShowsOwnedAndItsNameIsLoggedWhenThePanelOpens) {
    boot();
    // Written while the panel is still closed, so the shop has to read ownership and the active
    // skin at opening and not at boot.
    store->setInt("skin4", 1);
    store->setInt("activSkin", 4);
    openShop();
    EXPECT_TRUE(owned(4));
    EXPECT_TRUE(forSale(5));
    EXPECT_TRUE(highlighted(4));
    EXPECT_FALSE(highlighted(0));
    bool logged = false;
    // One matching line is enough, whatever else has been logged.
    for (auto& line : log->lines()) logged = logged || line.text == "players[4]";
    EXPECT_TRUE(logged);

    // Selecting the active skin again keeps it selected.
    shop().selectSkin(4);
    EXPECT_TRUE(highlighted(4));
    EXPECT_EQ(store->getInt("activSkin", -1), 4);
}

TEST_F(SkinShopFixture, BackReloadsTheScene) {
    boot();
    openShop();
    shop().getback();
    world->frame(kStep);
    // The scene builder leaves the panel switched off, so finding it inactive again shows that the
    // scene was rebuilt.
    EXPECT_FALSE(world->findByName("manageskin")->activeSelf());
    // The click can still be counted after the reload because the sound manager outlives its
    // scene.
    EXPECT_EQ(playsOf("click"), 1u);
}

}  // namespace
