// The game-play screen: the in-run heads-up display, the win and lose panels and the sequences
// that lead from a finished run to the next scene load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"
#include "run/result_screen.h"

class CanvasManager : public engine::Component, public ResultScreen {
public:
    // The live screen; set when its object is created, empty once it is destroyed.
    static engine::Handle<CanvasManager> instance;

    // Scene-set.
    engine::Handle<engine::SceneObject> winpanel;
    engine::Handle<engine::SceneObject> losepanel;
    engine::Handle<engine::SceneObject> loading;
    engine::Handle<engine::SceneObject> ingame;  // parent of the money animations
    engine::Handle<engine::SceneObject> select_weapons;
    engine::Handle<engine::SceneObject> swipe;
    engine::Handle<engine::UiText> level_nbr_txt;
    engine::Handle<engine::UiText> level_nbr_win_panel;
    engine::Handle<engine::UiText> txt_mmoney;
    engine::Handle<engine::RichText> counter;
    engine::Template money_anim;

    // ---- Upgrades and reward offers -------------------------------------------------------
    // start() calls loadUpgrades() and every frame calls refreshUpgrades().
    engine::Handle<engine::UiText> valueText;       // "+" and the value level
    engine::Handle<engine::UiText> resellText;      // "x" and the resell factor
    engine::Handle<engine::UiText> valuePriceText;  // next price, or "GET" when unaffordable
    engine::Handle<engine::UiText> resellPriceText;
    engine::Handle<engine::Image> valueImage;  // button backgrounds
    engine::Handle<engine::Image> resellImage;
    std::vector<std::string> imageSprite;  // [0] affordable, [1] not affordable
    std::int32_t valuePrice = 25;
    std::int32_t resellPrice = 25;
    std::int32_t value = 1;
    float resell = 1.1f;
    bool isSkip = false;
    bool isAds = false;

    void BtnValue();
    void BtnResell();
    void RewardedAd();       // offer a level skip for a rewarded ad
    void RewardedAdCoins();  // offer coins for a rewarded ad
    void RewardSkip();
    // The resell factor as the button shows it: "1.1", "1.2", "2" ...
    static std::string resellLabel(float factor);
    // An upgrade price as stored under `key` (default 25). Prices double up to the largest 32-bit
    // value and stay there; a stored price below 1 can only have wrapped past it (older builds
    // doubled without a bound), and reads as that largest value.
    static std::int32_t storedPrice(const engine::SettingsStore& store, const char* key);
    // The price after `price`: twice as much, at most the largest 32-bit value.
    static std::int32_t nextPrice(std::int32_t price);

    // ---------------------------------------------------------------------------------------

    void onCreated() override;
    void start() override;
    void update() override;

    // ResultScreen
    void counter_ui(std::int32_t cnt) override;
    void Show_win() override;
    void Show_lose() override;
    engine::SceneObject* losePanel() override { return losepanel.get(); }
    void increase_money() override;
    void instantiate_money_anim() override;

    void Show_lose_direct();

    // Buttons.
    void hide_swipe_panel();
    void btn_weapons();
    void btn_next();
    void btn_retry();

    void Ads();
    // Pays a watched rewarded ad: the balance is raised to 200, never lowered.
    void RewardCoins();

    engine::TimedSequence Show_win_panel();
    engine::TimedSequence Show_lose_panel();
    engine::TimedSequence NextWait();
    engine::TimedSequence RetryWait();

private:
    void loadUpgrades();
    void refreshUpgrades();
    // The balance and prices the upgrade buttons last showed: refreshUpgrades redoes the
    // sprites and price labels only when one of them has changed (a purchase changes a price
    // and the balance, a reward or a wipe the balance).
    struct ShownUpgrades {
        std::int32_t balance, valuePrice, resellPrice;
        bool operator==(const ShownUpgrades&) const = default;
    };
    std::optional<ShownUpgrades> shownUpgrades_;
    void showCoins(std::int32_t balance);
    void reloadScene();
    // Pays `price` for an upgrade and doubles it (label and store "priceKey" too); short of coins,
    // offers coins for a rewarded ad instead. The balance left, or nothing when nothing was bought.
    std::optional<std::int32_t> payUpgrade(std::int32_t& price,
                                           const engine::Handle<engine::UiText>& priceText,
                                           const char* priceKey);
    // Shows a rewarded video, else a rewarded interstitial, paying out through `reward`.
    void offerRewarded(void (CanvasManager::*reward)());
};
