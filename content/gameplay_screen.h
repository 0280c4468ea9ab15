// The game-play screen's components that compute what it shows (its panels and buttons are
// content/prefabs/gameplay/): the run's progress bar, the win panel's summary and the upgrade
// buttons' tints.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/coins_paid.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/player_shoes.h"

namespace content {

// The bar across the top of a running level: how far the runner is from the start to the finish.
class RunProgress : public engine::Component {
public:
    engine::Handle<PlayerShoes> runner;
    engine::Handle<engine::SceneObject> finish;
    engine::Handle<engine::Image> bar;
    void update() override;

private:
    std::optional<float> from_;
};

// The win panel's summary: the coins the win paid and the shoe the run reached. Both are read
// from what the game did: the balance before and after the panel's reward, the runner's value.
class WinSummary : public engine::Component {
public:
    engine::Handle<PlayerShoes> runner;
    engine::Handle<engine::UiText> earned;
    engine::Handle<engine::SceneObject> shoe;
    void onEnable() override;
    void update() override { paid_.show(earned); }

private:
    CoinsPaid paid_;
};

// The window draws an image in its tint, not by its sprite name: gives each background sprite of
// an upgrade button its own tint (`tints[i]` for `sprites[i]`), so that "affordable" and "GET"
// look different.
class SpriteTints : public engine::Component {
public:
    std::vector<std::string> sprites;
    std::vector<engine::Color> tints;
    void start() override { apply(); }
    void lateUpdate() override { apply(); }

private:
    void apply();
};

}  // namespace content
