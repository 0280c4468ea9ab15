// The progress keeper: first-launch values, typed accessors over the settings store, the progress
// reset and the developer shortcuts. One GameManager survives for the whole process; copies that
// arrive with later scenes remove themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"

class GameManager : public engine::Component {
public:
    // The surviving GameManager; empty before the first one is created.
    static engine::Handle<GameManager> instance;

    void onCreated() override;
    void update() override;

    // The level of the game being played: the shoe runner's "level_general", or the phone
    // scene's own key (levelKey).
    std::int32_t Getlevel();
    void SetLevel(std::int32_t lv);
    // A balance below zero in the store (written by an older build or by hand) reads as 0, so
    // that no purchase or offer ever works from a negative balance.
    std::int32_t Getcoin();
    void Setcoin(std::int32_t nbr);
    std::int32_t Getskin(std::int32_t numSkin);
    void Setskin(std::int32_t numSkin, std::int32_t active);
    std::int32_t GetactivSkin();
    void SetactivSkin(std::int32_t activSkin);
    std::int32_t GetcountActive();
    void SetcountActive(std::int32_t nbr);
    std::int32_t Get_devil_count();
    void Set_devil_count(std::int32_t dv);

    void Onstartfirsttime();
    void Restart();

    // The stored level as the game sees it: through the surviving GameManager of `world` when
    // there is one, else straight from the store (the same key and default).
    static std::int32_t levelIn(engine::World& world);
    // The key that holds the level of the active scene's game. The two phone scenes are games of
    // their own behind the same menu, each with its own level: sharing the shoe runner's key, their
    // levels would push it to the wipe at level 12 and take the shoe runner's progress with them.
    static const char* levelKey(const engine::World& world);

private:
    void reloadActiveScene();
};

// Every key the game itself writes, each family expanded (skin0..5, shoe1..14, closetshoe1_0 ..
// closetshoe15_12). The ads layer's keys are not among them: the progress wipe must keep them.
const std::vector<std::string>& gameProgressKeys();

// The closet key of slot `slot` in box `box` (box 1 ... 15, slot 0 ... 12).
std::string closetKey(std::int32_t box, std::int32_t slot);
