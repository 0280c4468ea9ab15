#include "screens/canvas_manager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ads/mediation_handler.h"
#include "platform/math.h"
#include "run/game_manager.h"
#include "run/player_shoes.h"

engine::Handle<CanvasManager> CanvasManager::instance;

namespace {

// The progress accessors live on the surviving GameManager; without one the step is skipped.
GameManager* progress() { return GameManager::instance.get(); }

// An unset or emptied handle is skipped, so a panel that the scene does not provide does not stop
// the rest of a sequence.
void setActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.get()) o->setActive(active);
}

std::string levelLabel(std::int32_t storedLevel) {
    // Stored from 0, shown from 1; the level is a wrapping 32-bit value like every game number.
    return "LEVEL " + std::to_string(engine::wrapAdd(storedLevel, 1));
}

}  // namespace

void CanvasManager::onCreated() {
    // The played scene's screen stays in charge while it lives: one made meanwhile belongs to a
    // scratch world (the content check of a reload builds the files there). A scene load frees
    // the old scene's screen before it builds the new one.
    if (instance) return;
    instance = handle<CanvasManager>();
    ResultScreen::setCurrent(handle<engine::Component>());
}

void CanvasManager::start() {
    const std::string label = levelLabel(GameManager::levelIn(world()));
    if (engine::UiText* t = level_nbr_txt.get()) t->text = label;
    if (engine::UiText* t = level_nbr_win_panel.get()) t->text = label;
    if (GameManager* gm = progress()) showCoins(gm->Getcoin());
    loadUpgrades();
}

void CanvasManager::update() { refreshUpgrades(); }

void CanvasManager::counter_ui(std::int32_t cnt) {
    if (engine::RichText* t = counter.get()) t->text = std::to_string(cnt) + "$";
}

void CanvasManager::Show_win() { startSequence(Show_win_panel()); }

void CanvasManager::Show_lose() { startSequence(Show_lose_panel()); }

// Makes the same panel switch as Show_lose_panel, but without the two-second wait and without
// asking for an ad.
void CanvasManager::Show_lose_direct() {
    setActive(losepanel, true);
    setActive(ingame, false);
}

void CanvasManager::increase_money() {
    GameManager* gm = progress();
    if (!gm) return;
    const std::int32_t reward = world().random().range(60, 130);
    const std::int32_t balance = engine::wrapAdd(gm->Getcoin(), reward);
    gm->Setcoin(balance);
    showCoins(balance);
}

void CanvasManager::instantiate_money_anim() {
    engine::SceneObject* parent = ingame.get();
    if (!money_anim || !parent) return;
    engine::Handle<engine::SceneObject> copy =
        world().instantiate(money_anim, parent->position() + money_anim.position, {}, parent);
    // The spawn position is a world-space sum; setting the offset again as a local position makes
    // it hold relative to the parent, also when that parent is scaled or rotated.
    if (engine::SceneObject* c = copy.get()) c->setLocalPosition(money_anim.position);
    world().destroy(copy, 2.0f);
}

void CanvasManager::hide_swipe_panel() {
    // The panels below switch even when the scene holds no runner.
    if (PlayerShoes* runner = world().findObjectOfType<PlayerShoes>()) runner->gamerun = true;
    setActive(ingame, true);
    setActive(swipe, false);
}

void CanvasManager::btn_weapons() {
    setActive(select_weapons, true);
    setActive(swipe, false);
}

void CanvasManager::btn_next() { startSequence(NextWait()); }

void CanvasManager::btn_retry() { startSequence(RetryWait()); }

void CanvasManager::Ads() {
    // The delegate holds a handle, not the screen: a reward that arrives after the scene has been
    // reloaded finds the handle empty and does nothing.
    auto reward = engine::bindMethod(handle<CanvasManager>(), &CanvasManager::RewardCoins);
    // No ad flags of its own: whether ads are on is the facade's business. The rewarded formats
    // do not ask the remove-ads switch, so the rewarded interstitial still stands in here.
    callFacade(world(), [&reward](Corvane_MediationHandler& ads) {
        // A plain interstitial comes first and pays nothing; `reward` is handed over only with the
        // fallback. With neither ready, no ad is shown and the caller carries on.
        if (ads.IsInterstitialAdReady())
            ads.ShowInterstitial();
        else if (ads.IsRewardedInterstitialAdReady())
            ads.ShowRewardedInterstitialAd(reward);
    });
}

// A balance of 150 becomes 200, while one of 350 stays 350.
void CanvasManager::RewardCoins() {
    GameManager* gm = progress();
    if (!gm) return;
    // Raised to 200, never lowered: a rich player who watches the ad must not lose coins.
    const std::int32_t balance = std::max<std::int32_t>(gm->Getcoin(), 200);
    gm->Setcoin(balance);
    showCoins(balance);
}

// The win reward and a possible ad payout work on the same balance. With 50 coins, a win of 100
// gives 150, and a payout arriving after that lifts it to 200, not to 350, because RewardCoins
// sets a floor instead of adding.
engine::TimedSequence CanvasManager::Show_win_panel() {
    co_await engine::waitSeconds(1.0f);
    setActive(winpanel, true);
    setActive(ingame, false);
    Ads();
    increase_money();
}

engine::TimedSequence CanvasManager::Show_lose_panel() {
    co_await engine::waitSeconds(2.0f);
    setActive(losepanel, true);
    setActive(ingame, false);
    Ads();
}

// The level is raised only after both waits, 3.5 seconds in all, and right before the reload, so
// the new scene's start() reads the new number. Without a GameManager the scene reloads at the old
// level.
engine::TimedSequence CanvasManager::NextWait() {
    setActive(loading, true);
    co_await engine::waitSeconds(0.5f);
    co_await engine::waitSeconds(3.0f);
    if (GameManager* gm = progress()) gm->SetLevel(engine::wrapAdd(gm->Getlevel(), 1));
    reloadScene();
}

// Waits 4.5 seconds in all and leaves the stored level alone, so the same level comes up again.
engine::TimedSequence CanvasManager::RetryWait() {
    setActive(loading, true);
    co_await engine::waitSeconds(1.5f);
    co_await engine::waitSeconds(3.0f);
    reloadScene();
}

void CanvasManager::showCoins(std::int32_t balance) {
    if (engine::UiText* t = txt_mmoney.get()) t->text = std::to_string(balance);
}

// Next and retry load the same scene index; only the stored level tells them apart.
void CanvasManager::reloadScene() { world().loadScene(world().activeSceneIndex()); }

// ---- Upgrades and reward offers ------------------------------------------------------------

namespace {

void setText(const engine::Handle<engine::UiText>& label, const std::string& text) {
    if (engine::UiText* t = label.get()) t->text = text;
}

std::string shoeKey(std::size_t i) { return "shoe" + std::to_string(i + 1); }

}  // namespace

std::string CanvasManager::resellLabel(float factor) {
    // Two decimals absorb the float drift of repeated +0.1 steps; trailing zeros go.
    char buf[64];
    // The longest finite float needs a sign, 39 digits, the point, two decimals and the
    // terminator, 44 characters, so the buffer never cuts it.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(factor));
    std::string s = buf;
    // 1.1 prints as "1.10" and becomes "1.1"; 2 prints as "2.00", loses both zeros and then the
    // bare point. The test for a point keeps zeros from being stripped off text that has none.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// The result is at least 1, which payUpgrade needs: a negative price would add coins on purchase.
std::int32_t CanvasManager::storedPrice(const engine::SettingsStore& store, const char* key) {
    const std::int32_t price = store.getInt(key, 25);
    return price < 1 ? INT32_MAX : price;
}

// The comparison comes before the doubling because signed overflow is undefined. From 25 the
// prices run 50, 100 and so on up to 1677721600; that is above half the maximum, so the next price
// is INT32_MAX.
std::int32_t CanvasManager::nextPrice(std::int32_t price) {
    return price > INT32_MAX / 2 ? INT32_MAX : price * 2;
}

void CanvasManager::loadUpgrades() {
    isSkip = false;
    isAds = false;
    engine::SettingsStore& store = world().store();
    valuePrice = storedPrice(store, "valuePrice");
    resellPrice = storedPrice(store, "resellPrice");
    value = store.getInt("value", 1);
    resell = store.getFloat("resell", 1.1f);
    setText(valueText, "+" + std::to_string(value));
    setText(resellText, "x" + resellLabel(resell));
}

void CanvasManager::refreshUpgrades() {
    GameManager* gm = progress();
    if (!gm) return;
    const std::int32_t balance = gm->Getcoin();
    const ShownUpgrades now{balance, valuePrice, resellPrice};
    if (shownUpgrades_ == now) return;
    shownUpgrades_ = now;
    const auto show = [&](const engine::Handle<engine::Image>& background,
                          const engine::Handle<engine::UiText>& priceLabel, std::int32_t price) {
        const bool affordable = balance >= price;
        const std::size_t sprite = affordable ? 0 : 1;
        if (engine::Image* image = background.get(); image && sprite < imageSprite.size())
            image->sprite = imageSprite[sprite];
        setText(priceLabel, affordable ? std::to_string(price) : "GET");
    };
    show(valueImage, valuePriceText, valuePrice);
    show(resellImage, resellPriceText, resellPrice);
}

// `price` refers to the caller's member and changes only once the coins are taken. An empty result
// tells the button handler to stop before it raises its upgrade.
std::optional<std::int32_t> CanvasManager::payUpgrade(
    std::int32_t& price, const engine::Handle<engine::UiText>& priceText, const char* priceKey) {
    GameManager* gm = progress();
    if (!gm) return std::nullopt;
    if (gm->Getcoin() < price) {
        RewardedAdCoins();
        return std::nullopt;
    }
    // 0 <= price <= balance: the new balance never wraps.
    const std::int32_t balance = gm->Getcoin() - price;
    gm->Setcoin(balance);
    // Doubling has to follow the subtraction above, or the player would be charged the next price
    // instead of the one shown.
    price = nextPrice(price);
    setText(priceText, std::to_string(price));
    world().store().setInt(priceKey, price);
    return balance;
}

void CanvasManager::BtnValue() {
    const auto balance = payUpgrade(valuePrice, valuePriceText, "valuePrice");
    if (!balance) return;
    value = engine::wrapAdd(value, 1);
    setText(valueText, "+" + std::to_string(value));
    engine::SettingsStore& store = world().store();
    store.setInt("value", value);
    showCoins(*balance);

    // The level is paid for and stored by now; without a runner only the threshold update is left
    // out.
    PlayerShoes* runner = PlayerShoes::Instance.get();
    if (!runner) return;
    // Thresholds of 300, 500 and 900 would become 500, 700 and 900. Writing the loop bound as i +
    // 1 < size() also covers an empty list, where size() - 1 would wrap to a huge number.
    std::vector<std::int32_t>& thresholds = runner->shoesPrice;
    // The last threshold stays: it caps the top tier.
    for (std::size_t i = 0; i + 1 < thresholds.size(); ++i)
        thresholds[i] = engine::wrapAdd(thresholds[i], 200);
    // Writes the keys "shoe1" to at most "shoe14", including the last threshold, which did not
    // change.
    for (std::size_t i = 0; i < thresholds.size() && i < PlayerShoes::kTiers; ++i)
        store.setInt(shoeKey(i), thresholds[i]);
}

void CanvasManager::BtnResell() {
    const auto balance = payUpgrade(resellPrice, resellPriceText, "resellPrice");
    if (!balance) return;
    // The factor rises before it is applied. From the defaults, the first purchase makes it 1.2
    // and takes increase1 from 30 to 36; the second makes it 1.3 and takes 36 to 46.8. The
    // decrease ranges grow by the same factors.
    resell = resell + 0.1f;
    setText(resellText, "x" + resellLabel(resell));
    engine::SettingsStore& store = world().store();
    store.setFloat("resell", resell);
    showCoins(*balance);

    PlayerShoes* runner = PlayerShoes::Instance.get();
    if (!runner) return;
    // Each purchase multiplies the current ranges, so the factors compound.
    runner->increase1 *= resell;
    runner->increase2 *= resell;
    runner->decrease1 *= resell;
    runner->decrease2 *= resell;
    store.setFloat("increase1", runner->increase1);
    store.setFloat("increase2", runner->increase2);
    store.setFloat("decrease1", runner->decrease1);
    store.setFloat("decrease2", runner->decrease2);
}

// Unlike Ads(), this never falls back to a plain interstitial, which would have no payout. The
// member pointer chooses what is paid, and the bound handle makes a late payout do nothing once
// the screen is gone.
void CanvasManager::offerRewarded(void (CanvasManager::*reward)()) {
    auto paid = engine::bindMethod(handle<CanvasManager>(), reward);
    callFacade(world(), [&paid](Corvane_MediationHandler& ads) {
        if (ads.IsRewardedAdReady())
            ads.ShowRewardedVideo(paid);
        else if (ads.IsRewardedInterstitialAdReady())
            ads.ShowRewardedInterstitialAd(paid);
    });
}

void CanvasManager::RewardedAdCoins() { offerRewarded(&CanvasManager::RewardCoins); }

void CanvasManager::RewardedAd() { offerRewarded(&CanvasManager::RewardSkip); }

// Takes the same way as the next button: loading overlay, level plus one, reload.
void CanvasManager::RewardSkip() { startSequence(NextWait()); }
