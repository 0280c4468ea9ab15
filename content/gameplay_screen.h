// The game-play screen's components that compute what it shows (its panels and buttons are
// content/prefabs/gameplay/): the run's progress bar, the win panel's summary and the upgrade
// buttons' tints; and the shoe tiers' looks (content/tables/shoe_tiers.toml) that the runner's
// shoes, the closet's slots and the win panel's prize are drawn in.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/coins_paid.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/player_shoes.h"

namespace content {

struct ContentValue;

// How a shoe of each tier looks, cheap to precious: its colour, and its proportions (width,
// height at the collar, length) growing by a step a tier; in a closet slot it is drawn
// `closetScale` times that, or smaller where its length would pass `closetLongest`.
struct ShoeTiers {
    std::array<engine::Color, PlayerShoes::kTiers> colors{};
    engine::Vec3 base{1, 1, 1}, step{};
    float closetScale = 1, closetLongest = 1;

    engine::Color color(std::size_t tier) const;
    engine::Vec3 size(std::size_t tier) const;
    float closetFit(std::size_t tier) const;
};
// Reads the table from text: a fault throws ContentError "FILE:LINE: key 'colors[3]': expected
// ...". `file` names it in errors.
ShoeTiers readShoeTiers(std::string_view text, const std::string& file);
// The names content files use for the table's looks, with their values: shoe_tiers.color_K,
// shoe_tiers.width_K, shoe_tiers.height_K, shoe_tiers.length_K, shoe_tiers.closet_fit_K (K
// from 0 to 13), and shoe_tiers.colors and shoe_tiers.sizes (every tier's, in a list).
std::map<std::string, ContentValue, std::less<>> shoeTierValues(const ShoeTiers& tiers);
const std::vector<std::string>& shoeTierValueNames();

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
    // The prize's look by tier (shoe_tiers.colors and shoe_tiers.sizes).
    std::vector<engine::Color> colors;
    std::vector<engine::Vec3> sizes;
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
