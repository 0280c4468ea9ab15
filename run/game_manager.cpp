#include "run/game_manager.h"

#include <algorithm>

#include "platform/math.h"

engine::Handle<GameManager> GameManager::instance;

namespace {
const char* const kLevel = "level_general";
const char* const kFirstTime = "firsttime_genaral";
const char* const kCoin = "coin";
const char* const kDevil = "devil";
const char* const kActiveSkin = "activSkin";
const char* const kCount = "count";
// The phone scenes and the keys of their levels. They are not progress of the shoe runner: its
// wipe and the first-launch values leave them alone.
const char* const kPhoneEvolutionScene = "PhoneEvolution";
const char* const kPhoneEvolutionLevel = "level_phone_evolution";
const char* const kPhoneChaseScene = "PhoneChase";
const char* const kPhoneChaseLevel = "level_phone_chase";

std::string skinKey(std::int32_t numSkin) { return "skin" + std::to_string(numSkin); }
}  // namespace

// The underscore keeps pairs apart: box 1 slot 11 gives closetshoe1_11 and box 11 slot 1 gives
// closetshoe11_1, which would otherwise be the same key.
std::string closetKey(std::int32_t box, std::int32_t slot) {
    return "closetshoe" + std::to_string(box) + "_" + std::to_string(slot);
}

// Built once, on the first call, and 230 keys long, 195 of them closet slots. PlayerShoes::start
// deletes this list when the stored level reaches 12, so a new progress key must be added here or
// it survives the wipe.
const std::vector<std::string>& gameProgressKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = {kLevel, kFirstTime, kCoin, kDevil};
        for (int n = 0; n <= 5; ++n) k.push_back(skinKey(n));
        for (const char* key :
             {kActiveSkin, kCount, "module", "increase1", "increase2", "decrease1", "decrease2"})
            k.emplace_back(key);
        for (int n = 1; n <= 14; ++n) k.push_back("shoe" + std::to_string(n));
        for (const char* key : {"valuePrice", "value", "resellPrice", "resell"})
            k.emplace_back(key);
        for (int box = 1; box <= 15; ++box)
            for (int slot = 0; slot <= 12; ++slot) k.push_back(closetKey(box, slot));
        return k;
    }();
    return keys;
}

void GameManager::onCreated() {
    if (instance) {
        world().destroy(object());
    } else {
        instance = handle<GameManager>();
        object().dontDestroyOnLoad();
    }
    // A duplicate still writes the first-launch values: after Restart() it is the one that finds
    // the marker gone.
    Onstartfirsttime();
}

void GameManager::update() {
    // Only the survivor listens; a duplicate may still get a frame before it is removed.
    if (instance.get() != this) return;
    auto& input = world().input();
    if (input.keyDown('U')) {
        Setcoin(5000);
        reloadActiveScene();
    }
    if (input.keyDown('A')) Restart();
    if (input.keyDown('N')) {
        SetLevel(engine::wrapAdd(Getlevel(), 1));
        reloadActiveScene();
    }
}

std::int32_t GameManager::Getlevel() { return world().store().getInt(levelKey(world()), 0); }
void GameManager::SetLevel(std::int32_t lv) { world().store().setInt(levelKey(world()), lv); }
std::int32_t GameManager::Getcoin() { return std::max(world().store().getInt(kCoin, 0), 0); }
void GameManager::Setcoin(std::int32_t nbr) { world().store().setInt(kCoin, nbr); }
std::int32_t GameManager::Getskin(std::int32_t numSkin) {
    return world().store().getInt(skinKey(numSkin), 0);
}
void GameManager::Setskin(std::int32_t numSkin, std::int32_t active) {
    world().store().setInt(skinKey(numSkin), active);
}
std::int32_t GameManager::GetactivSkin() { return world().store().getInt(kActiveSkin, 0); }
void GameManager::SetactivSkin(std::int32_t activSkin) {
    world().store().setInt(kActiveSkin, activSkin);
}
std::int32_t GameManager::GetcountActive() { return world().store().getInt(kCount, 0); }
void GameManager::SetcountActive(std::int32_t nbr) { world().store().setInt(kCount, nbr); }
std::int32_t GameManager::Get_devil_count() { return world().store().getInt(kDevil, 0); }
void GameManager::Set_devil_count(std::int32_t dv) { world().store().setInt(kDevil, dv); }

void GameManager::Onstartfirsttime() {
    auto& store = world().store();
    // A marker that is there but does not read (a damaged row) was still written by a first
    // launch: the progress made since then is kept, not reset to the first-launch values.
    if (store.hasKey(kFirstTime) || store.holdsUnreadable(kFirstTime)) return;
    store.setInt(kLevel, 0);
    store.setInt(kFirstTime, 0);
    store.setInt(kDevil, 0);
    store.setInt(kCoin, 0);
    store.setInt(skinKey(0), 1);
    store.setInt(kActiveSkin, 0);
    store.setInt(kCount, 1);
}

void GameManager::Restart() {
    // Only the marker goes now; the other values are rewritten when a GameManager is next created,
    // which the reload brings about if the scene holds one.
    world().store().deleteKey(kFirstTime);
    reloadActiveScene();
}

std::int32_t GameManager::levelIn(engine::World& world) {
    if (GameManager* gm = instance.get(); gm && &gm->world() == &world) return gm->Getlevel();
    return world.store().getInt(levelKey(world), 0);
}

const char* GameManager::levelKey(const engine::World& world) {
    const std::string& scene = world.activeSceneName();
    if (scene == kPhoneEvolutionScene) return kPhoneEvolutionLevel;
    if (scene == kPhoneChaseScene) return kPhoneChaseLevel;
    return kLevel;
}

void GameManager::reloadActiveScene() { world().loadScene(world().activeSceneIndex()); }
