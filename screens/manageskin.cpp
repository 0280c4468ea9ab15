/*
 * Fills the skin shop from the stored progress and writes purchases and selections back to it.
 * Coins, ownership and the active skin all live in GameManager; the panel keeps no copy, so each
 * action reads them again and then updates the views. Without a GameManager no action changes any
 * progress.
 */
#include "screens/manageskin.h"

#include <string>

#include "run/game_manager.h"
#include "screens/sound_manager.h"

namespace {

engine::SceneObject* element(const std::vector<engine::Handle<engine::SceneObject>>& list,
                             std::int32_t i) {
    // An index outside the list gives null like an empty handle does, so callers need one check,
    // and a scene with fewer slots than skins still works.
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(i)].get();
}

engine::UiText* priceLabel(engine::SceneObject& slot) {
    engine::SceneObject* buyView = slot.child(3);
    if (!buyView) return nullptr;
    engine::SceneObject* holder = buyView->child(0);
    return holder ? holder->getComponentInChildren<engine::UiText>() : nullptr;
}

}  // namespace

void manageskin::start() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (engine::UiText* t = coincorner.get()) t->text = std::to_string(gm->Getcoin());
    // Skin 0 has no price, so prices are shifted by one: skin 3 costs price[2].
    for (std::int32_t i = 1; i < skinCount; ++i) {
        engine::SceneObject* slot = element(players, i);
        if (!slot) continue;
        if (static_cast<std::size_t>(i - 1) < price.size()) {
            if (engine::UiText* label = priceLabel(*slot))
                label->text = std::to_string(price[static_cast<std::size_t>(i - 1)]);
        }
        const bool owned = gm->Getskin(i) == 1;
        if (owned) world().log().info(slot->name());
        showSlotOwned(i, owned);
    }
    setHighlight(gm->GetactivSkin(), true);
}

// Refuses skin 0 and numbers beyond the price list before indexing, then a balance below the cost;
// nothing is written until these checks pass. Buying does not select the skin, so the highlight
// stays on the active one.
void manageskin::btn_buy(std::int32_t player) {
    GameManager* gm = GameManager::instance.get();
    if (!gm || player < 1 || static_cast<std::size_t>(player - 1) >= price.size()) return;
    const std::int32_t cost = price[static_cast<std::size_t>(player - 1)];
    if (gm->Getcoin() < cost) return;

    gm->SetcountActive(engine::wrapAdd(gm->GetcountActive(), 1));
    SoundManager::PlayShared("openskin");
    gm->Setskin(player, 1);
    for (std::int32_t i = 0; i < skinCount; ++i) showSlotOwned(i, gm->Getskin(i) == 1);
    setHighlight(gm->GetactivSkin(), true);
    const std::int32_t balance = engine::wrapSub(gm->Getcoin(), cost);
    gm->Setcoin(balance);
    if (engine::UiText* t = coincorner.get()) t->text = std::to_string(balance);
}

void manageskin::selectSkin(std::int32_t i) {
    GameManager* gm = GameManager::instance.get();
    SoundManager::PlayShared("click");
    if (!gm) return;
    // The old highlight has to go off before the new skin is stored, because afterwards
    // GetactivSkin() no longer tells which one was lit.
    setHighlight(gm->GetactivSkin(), false);
    gm->SetactivSkin(i);
    setHighlight(i, true);
}

void manageskin::getback() {
    SoundManager::PlayShared("click");
    world().loadScene(world().activeSceneIndex());
}

void manageskin::showSlotOwned(std::int32_t i, bool owned) {
    engine::SceneObject* slot = element(players, i);
    if (!slot) return;
    if (engine::SceneObject* ownedView = slot->child(2)) ownedView->setActive(owned);
    if (engine::SceneObject* buyView = slot->child(3)) buyView->setActive(!owned);
}

void manageskin::setHighlight(std::int32_t i, bool on) {
    if (engine::SceneObject* h = element(activebackground, i)) h->setActive(on);
}
