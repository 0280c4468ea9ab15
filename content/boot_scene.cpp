// The boot scene (build index 0): the menu with the play and shop buttons, the skin shop panel,
// and the components that live for the whole process (progress keeper, sound player).
//
// Object names follow the component fields and buttons that refer to them (`loading`, `play`,
// `players[2]`, `buy2` ...), so that scripts and tests can reach them by name.
#include "content/boot_scene.h"
#include "content/save_notice.h"

#include <string>

#include "content/ads_content.h"
#include "content/ads_placements.h"
#include "content/economy_content.h"
#include "content/ui_authoring.h"
#include "content/version.h"
#include "platform/components.h"
#include "run/game_manager.h"
#include "screens/main_scene.h"
#include "screens/manageskin.h"
#include "screens/sound_manager.h"

namespace content {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::UiRect;

constexpr Color kGold{1.0f, 0.85f, 0.2f, 1};

// Shows the coin balance on the menu from the first frame on.
class MenuCoins : public engine::Component {
public:
    engine::Handle<engine::UiText> label;
    void start() override {
        engine::UiText* t = label.get();
        GameManager* gm = GameManager::instance.get();
        if (t && gm) t->text = std::to_string(gm->Getcoin());
    }
};

// The shop panel. Each slot: child 0 the highlight, child 1 the skin's picture, child 2 the
// "owned" view (the select button), child 3 the "buy" view (the buy button, price under child 0).
SceneObject& buildShop(engine::World& world, const EconomyConfig& config) {
    SceneObject& panel = uiNode(nullptr, world, "manageskin", {0, 0, 1, 1});
    uiImage(panel, {0.10f, 0.11f, 0.18f, 0.97f}, "panel");
    auto& shop = panel.addComponent<manageskin>();
    shop.price = config.skin_prices;
    const engine::Handle<manageskin> h = shop.handle<manageskin>();

    uiText(uiNode(&panel, world, "title", {0.08f, 0.04f, 0.5f, 0.06f}), "SKINS", 80);
    SceneObject& coins = uiNode(&panel, world, "coincorner", {0.66f, 0.05f, 0.28f, 0.05f});
    shop.coincorner = uiText(coins, "0", 60, kGold).handle<engine::UiText>();

    for (std::int32_t i = 0; i < manageskin::skinCount; ++i) {
        const float x = i % 2 == 0 ? 0.06f : 0.53f;
        const float y = 0.14f + 0.25f * static_cast<float>(i / 2);
        SceneObject& slot = uiNode(&panel, world, indexedName("players", i), {x, y, 0.41f, 0.22f});
        uiImage(slot, {0.18f, 0.19f, 0.28f, 1}, "slot");

        SceneObject& highlight = uiNode(&slot, world, indexedName("activebackground", i),
                                        {x - 0.01f, y - 0.005f, 0.43f, 0.23f});
        uiImage(highlight, {1.0f, 0.85f, 0.2f, 0.45f}, "highlight");
        uiText(uiNode(&highlight, world, "equipped", {x + 0.22f, y + 0.01f, 0.18f, 0.035f}),
               "EQUIPPED", 34, kGold);
        highlight.setActive(false);
        shop.activebackground.push_back(highlight.handle());

        // The skin on the runner figure itself, turning in its slot.
        SceneObject& picture = uiNode(&slot, world, "skin", {x + 0.02f, y + 0.01f, 0.2f, 0.13f});
        picture.visual =
            engine::Visual{engine::Shape::None, {0.9f, 2.0f, 0.9f}, skinColor(i), "runner"};

        SceneObject& owned = uiNode(&slot, world, "select" + std::to_string(i),
                                    {x + 0.05f, y + 0.145f, 0.31f, 0.06f});
        uiButton(owned, "SELECT", {0.20f, 0.62f, 0.30f, 1}, [h, i] {
            if (manageskin* s = h.get()) s->selectSkin(i);
        });

        SceneObject& buy =
            uiNode(&slot, world, "buy" + std::to_string(i), {x + 0.05f, y + 0.145f, 0.31f, 0.06f});
        SceneObject& price = uiNode(&buy, world, "price", {x + 0.05f, y + 0.15f, 0.31f, 0.05f});
        uiText(price, "", 52, kGold);
        if (i > 0) {
            uiButton(buy, "BUY", {0.95f, 0.65f, 0.15f, 1}, [h, i] {
                if (manageskin* s = h.get()) s->btn_buy(i);
            });
        }
        // Skin 0 is owned from the first launch; the shop leaves its slot as it is built here.
        owned.setActive(i == 0);
        buy.setActive(i != 0);
        shop.players.push_back(slot.handle());
    }

    SceneObject& back = uiNode(&panel, world, "back", {0.3f, 0.9f, 0.4f, 0.06f});
    uiButton(back, "BACK", {0.45f, 0.45f, 0.55f, 1}, engine::bindMethod(h, &manageskin::getback));
    panel.setActive(false);
    return panel;
}

}  // namespace

engine::SceneInfo bootScene(std::shared_ptr<const GameConfig> config) {
    engine::SceneInfo scene;
    scene.name = "Boot";
    scene.buildIndex = 0;
    scene.build = [config](engine::World& world) {
        const EconomyConfig economy = config ? config->economy : EconomyConfig{};
        // Created first, so the first-launch values are in the store before anything reads them.
        world.createObject("GameManager")->addComponent<GameManager>();
        auto sound = world.createObject("SoundManager");
        sound->addComponent<SoundManager>().sounds = soundEntries(economy);

        SceneObject& canvas = uiNode(nullptr, world, "Canvas", {0, 0, 1, 1});
        SceneObject& menu = uiNode(&canvas, world, "menu", {0, 0, 1, 1});
        uiImage(menu, {0.16f, 0.22f, 0.40f, 1}, "menu_background");
        uiText(uiNode(&menu, world, "title", {0.1f, 0.12f, 0.8f, 0.1f}), "SHOE RUNNER", 120, kGold);
        // The runner in the skin the shop has on it.
        SceneObject& preview = uiNode(&menu, world, "runner", {0.25f, 0.28f, 0.5f, 0.22f});
        preview.visual = engine::Visual{engine::Shape::None, {0.9f, 2.0f, 0.9f}, {}, "runner"};
        wearSelectedSkin(preview);
        SceneObject& coinIcon = uiNode(&menu, world, "coin_icon", {0.4f, 0.235f, 0.05f, 0.03f});
        uiImage(coinIcon, kGold, "coin");
        SceneObject& coins = uiNode(&menu, world, "coins", {0.46f, 0.23f, 0.16f, 0.04f});
        addMenuBanner(menu);
        auto& menuCoins = menu.addComponent<MenuCoins>();
        menuCoins.label = uiText(coins, "0", 64, kGold).handle<engine::UiText>();

        SceneObject& mainObject = uiNode(nullptr, world, "MainScene", {0, 0, 1, 1});
        auto& mainScene = mainObject.addComponent<MainScene>();
        uiButton(uiNode(&menu, world, "play", {0.2f, 0.53f, 0.6f, 0.1f}), "PLAY",
                 {0.95f, 0.65f, 0.15f, 1},
                 engine::bindMethod(mainScene.handle<MainScene>(), &MainScene::PlayGame));

        // Under PLAY, the phone-evolution variants, through the same loading overlay and
        // interstitial; SKINS below them. The runner above stands clear of all of them.
        const engine::Handle<MainScene> mainHandle = mainScene.handle<MainScene>();
        struct Variant {
            const char* button;
            const char* label;
            const char* scene;
            float y;
            Color color;
        };
        for (const Variant& v :
             {Variant{
                  "phones", "PHONE EVOLUTION", "PhoneEvolution", 0.65f, {0.25f, 0.70f, 0.55f, 1}},
              Variant{"chase", "PHONE CHASE", "PhoneChase", 0.73f, {0.85f, 0.35f, 0.30f, 1}}}) {
            const std::string scene = v.scene;
            uiButton(uiNode(&menu, world, v.button, {0.2f, v.y, 0.6f, 0.065f}), v.label, v.color,
                     [mainHandle, scene] {
                         if (MainScene* m = mainHandle.get()) m->PlayScene(scene);
                     });
        }

        SceneObject& shop = buildShop(world, economy);
        const engine::Handle<SceneObject> menuHandle = menu.handle();
        const engine::Handle<SceneObject> shopHandle = shop.handle();
        uiButton(uiNode(&menu, world, "shop", {0.3f, 0.82f, 0.4f, 0.065f}), "SKINS",
                 {0.20f, 0.60f, 0.95f, 1}, [menuHandle, shopHandle] {
                     if (SceneObject* s = shopHandle.get()) s->setActive(true);
                     if (SceneObject* m = menuHandle.get()) m->setActive(false);
                 });

        // The ads demo, a button for every ad action, for the shipping team to try the units: a
        // small developer button in the corner.
        uiButton(uiNode(&menu, world, "demo", {0.02f, 0.955f, 0.16f, 0.035f}), "ADS DEMO",
                 {0.35f, 0.35f, 0.42f, 0.8f}, [&world] { world.loadScene("AdsDemo"); });
        // The version the player runs, for a bug report: small, in the corner under the speaker.
        uiText(uiNode(&menu, world, "version", {0.80f, 0.955f, 0.18f, 0.035f}),
               std::string("v") + kGameVersion, 30, {0.80f, 0.83f, 0.90f, 0.85f});

        // The loading overlay starts up and is hidden when MainScene starts.
        SceneObject& loading = uiNode(nullptr, world, "loading", {0, 0, 1, 1});
        uiImage(loading, {0.05f, 0.05f, 0.08f, 1}, "panel");
        uiText(uiNode(&loading, world, "text", {0.2f, 0.47f, 0.6f, 0.06f}), "LOADING...", 64);
        mainScene.loading = loading.handle();
        addAdsManager(world, config);
        addSaveNotice(world, kSaveNoticeBelowBanner);
    };
    return scene;
}

}  // namespace content
