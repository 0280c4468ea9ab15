// The boot scene's actions: PLAY and the variants' buttons go through MainScene's loading overlay
// and interstitial, SKINS opens the shop panel, the shop's slots select and buy their skin, and
// the developer's ADS DEMO button opens the ads demo. The objects are content/scenes/Boot.toml.
#include "content/boot_scene.h"

#include <string>

#include "content/ads_content.h"
#include "content/phone_content.h"
#include "content/scene_binder.h"
#include "content/version.h"
#include "run/game_manager.h"
#include "screens/main_scene.h"
#include "screens/manageskin.h"

namespace content {

namespace {

using engine::SceneObject;

// The skin shop a slot's button belongs to, and the slot's skin number (its place in the shop's
// `players`): -1 when the button sits in no slot of a shop.
struct SlotOf {
    engine::Handle<manageskin> shop;
    std::int32_t skin = -1;
};
SlotOf slotOf(SceneObject& button) {
    for (SceneObject* slot = button.parent(); slot && slot->parent(); slot = slot->parent()) {
        manageskin* shop = slot->parent()->getComponent<manageskin>();
        if (!shop) continue;
        for (std::size_t i = 0; i < shop->players.size(); ++i)
            if (shop->players[i].get() == slot)
                return {shop->handle<manageskin>(), static_cast<std::int32_t>(i)};
        return {};
    }
    return {};
}

// MainScene of the scene the button was built in (a root of its own).
engine::Handle<MainScene> mainSceneOf(SceneObject& button) {
    for (const auto& root : button.world().roots())
        if (root)
            if (MainScene* m = root->getComponent<MainScene>()) return m->handle<MainScene>();
    return {};
}

SceneObject* rootNamed(engine::World& world, const std::string& name) {
    for (const auto& root : world.roots())
        if (root && root->name() == name) return root.get();
    return nullptr;
}

void bindBootActions(SceneBinder& binder) {
    binder.bindAction("play", [](SceneObject& button) {
        return engine::bindMethod(mainSceneOf(button), &MainScene::PlayGame);
    });
    for (const char* scene : {"PhoneEvolution", "PhoneChase"}) {
        binder.bindAction(std::string("play_") + scene, [scene](SceneObject& button) {
            return [main = mainSceneOf(button), name = std::string(scene)] {
                if (MainScene* m = main.get()) m->PlayScene(name);
            };
        });
    }
    // The shop panel is the root "manageskin"; the menu is the panel the button is on.
    binder.bindAction("shop", [](SceneObject& button) {
        SceneObject* shop = rootNamed(button.world(), "manageskin");
        const engine::Handle<SceneObject> shopHandle = shop ? shop->handle() : nullptr;
        const engine::Handle<SceneObject> menuHandle =
            button.parent() ? button.parent()->handle() : nullptr;
        return [menuHandle, shopHandle] {
            if (SceneObject* s = shopHandle.get()) s->setActive(true);
            if (SceneObject* m = menuHandle.get()) m->setActive(false);
        };
    });
    binder.bindAction("skin_select", [](SceneObject& button) {
        return [slot = slotOf(button)] {
            if (manageskin* s = slot.shop.get()) s->selectSkin(slot.skin);
        };
    });
    binder.bindAction("skin_buy", [](SceneObject& button) {
        return [slot = slotOf(button)] {
            if (manageskin* s = slot.shop.get()) s->btn_buy(slot.skin);
        };
    });
    binder.bindAction("shop_back", [](SceneObject& button) {
        for (SceneObject* o = &button; o; o = o->parent())
            if (manageskin* shop = o->getComponent<manageskin>())
                return engine::bindMethod(shop->handle<manageskin>(), &manageskin::getback);
        return std::function<void()>();
    });
    binder.bindAction("ads_demo", [](SceneObject& button) {
        return [&world = button.world()] { world.loadScene("AdsDemo"); };
    });
}

}  // namespace

void MenuCoins::start() {
    engine::UiText* t = label.get();
    GameManager* gm = GameManager::instance.get();
    if (t && gm) t->text = std::to_string(gm->Getcoin());
}

void VersionLabel::onCreated() {
    if (auto* t = object().getComponent<engine::UiText>())
        t->text = std::string("v") + kGameVersion;
}

engine::SceneInfo bootScene(std::shared_ptr<const GameConfig> config,
                            std::shared_ptr<const GameContent> content) {
    engine::SceneInfo scene;
    scene.name = "Boot";
    scene.buildIndex = 0;
    scene.build = [config, content](engine::World& world) {
        SceneBinder binder(config ? config : std::make_shared<const GameConfig>(), content);
        // Made first, so the first-launch values are in the store before anything reads them.
        binder.bind("keepers", [&binder](engine::World& w, const ContentValues&) {
            addKeepers(w, binder.config());
        });
        binder.bind("ads_manager",
                    [&](engine::World& w, const ContentValues&) { addAdsManager(w, config); });
        bindBootActions(binder);
        binder.build("Boot", world);
    };
    return scene;
}

}  // namespace content
