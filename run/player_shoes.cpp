#include "run/player_shoes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "run/game_manager.h"
#include "run/result_screen.h"

engine::Handle<PlayerShoes> PlayerShoes::Instance;

namespace {

// Upper bound of each tier, used where the store has no shoe1 to shoe14 value.
const std::array<std::int32_t, PlayerShoes::kTiers> kDefaultThresholds = {
    200, 400, 600, 800, 1000, 1200, 1500, 1700, 1800, 2000, 2200, 2500, 3000, 3500};

// How each carried-shoe tier is bounded. The bounds differ from row to row (strict up to tier 2,
// tier 5 closed at both ends); the finish has its own, all-strict table.
enum class Lower { Above10, AbovePrev, FromPrev };
enum class Upper { Below, UpTo };
struct DisplayRow {
    Lower lower;
    Upper upper;
    int red, yellow, pink;  // Shoes entries of the coloured variants; -1: none
};
// Row k lies between threshold k-1 and threshold k. By default row 5 covers 1000 to 1200
// inclusive; row 6 would also accept 1200, but displayTier takes the first match.
const std::array<DisplayRow, PlayerShoes::kTiers> kDisplayRows = {{
    {Lower::Above10, Upper::Below, -1, -1, -1},
    {Lower::AbovePrev, Upper::Below, 15, 14, 16},
    {Lower::AbovePrev, Upper::Below, -1, -1, -1},
    {Lower::FromPrev, Upper::Below, 21, 19, 20},
    {Lower::FromPrev, Upper::Below, 23, 24, 22},
    {Lower::FromPrev, Upper::UpTo, -1, -1, -1},
    {Lower::FromPrev, Upper::Below, -1, -1, -1},
    {Lower::FromPrev, Upper::Below, 26, 27, 25},
    {Lower::FromPrev, Upper::Below, 29, 30, 28},
    {Lower::FromPrev, Upper::Below, 32, 31, 33},
    {Lower::FromPrev, Upper::Below, 35, 36, 34},
    {Lower::FromPrev, Upper::Below, 21, 19, 20},
    {Lower::FromPrev, Upper::Below, -1, -1, -1},
    {Lower::FromPrev, Upper::Below, 38, 39, 37},
}};

// Switch entry `index` on and every other entry off; an index outside the array leaves all off.
void showOnly(const std::vector<engine::Handle<engine::SceneObject>>& models, std::size_t index) {
    for (std::size_t i = 0; i < models.size(); ++i)
        if (engine::SceneObject* m = models[i].get()) m->setActive(i == index);
}

}  // namespace

void PlayerShoes::onCreated() {
    // The first live runner keeps the handle; a later one takes it only once it has emptied.
    if (!Instance) Instance = handle<PlayerShoes>();
}

void PlayerShoes::AllPlayerPref() {
    auto& store = world().store();
    increase1 = store.getFloat("increase1", 30);
    increase2 = store.getFloat("increase2", 120);
    decrease1 = store.getFloat("decrease1", 20);
    decrease2 = store.getFloat("decrease2", 100);
    // Both tier tables index P0 ... P13; a scene that authored a shorter array gets it grown
    // rather than read past its end.
    if (shoesPrice.size() < kTiers) shoesPrice.resize(kTiers, 0);
    for (std::size_t i = 0; i < kTiers; ++i)
        shoesPrice[i] = store.getInt("shoe" + std::to_string(i + 1), kDefaultThresholds[i]);
}

void PlayerShoes::start() {
    // Comes first because shoesPrice[0] is read below, and this call guarantees that the array has
    // at least 14 entries.
    AllPlayerPref();
    isColor = false;
    counter = 10;
    showCounter(10);
    world().log().info("shoe value is " + std::to_string(shoesPrice[0]));
    showOnly(ShoeBoxes, 0);
    rb = object().componentHandle<engine::Rigidbody>();
    ShowClosetShoes();
    // The closet is shown and the thresholds are loaded before the wipe, so this run still uses
    // the old progress. The level logged next is already the default 0.
    if (GameManager::levelIn(world()) >= 12) world().store().deleteKeys(gameProgressKeys());
    world().log().info("level numebr " + std::to_string(GameManager::levelIn(world())));
}

void PlayerShoes::PlayGame() {
    if (engine::SceneObject* prompt = taptostart.get()) prompt->setActive(false);
    gamerun = true;
}

void PlayerShoes::Revive() {
    gamerun = true;
    // A counter of 5 lies below every display tier, so the shoe shown before stays until the
    // counter climbs above 10.
    counter = 5;
    showCounter(5);
    if (ResultScreen* screen = ResultScreen::current())
        if (engine::SceneObject* panel = screen->losePanel()) panel->setActive(false);
}

void PlayerShoes::fixedUpdate() {
    if (!gamerun) return;
    // Sideways speed is kept, vertical speed is cancelled and forward speed is set anew in each
    // physics step.
    if (engine::Rigidbody* body = rb.get()) body->velocity = {body->velocity.x, 0, speed_player};
}

void PlayerShoes::update() {
    if (!gamerun) return;
    Player_movements();
    if (is_final) {
        // Cleared before the sequence starts, so that the next update returns early and cannot
        // start a second finish.
        gamerun = false;
        stopBody();
        showCounter(counter);
        startSequence(GameFinishWait());
        return;
    }
    if (counter < 0) {
        // Raising the counter to 0 also makes this test fail on the next frame, so one drop below
        // zero starts one fail sequence.
        counter = 0;
        showCounter(0);
        startSequence(GameFailWait());
    }
    showCarriedShoe();
}

void PlayerShoes::Player_movements() {
    auto& input = world().input();
    if (input.pointerDown()) presspos = input.pointerPosition();
    if (!input.pointerHeld()) return;
    actualpos = input.pointerPosition();
    engine::Vec3 p = object().position();
    // While game time stands still (a zero time scale) the finger moves nothing.
    const float step = world().time().deltaTime() > 0
                           ? engine::dragSteering(actualpos.x - presspos.x, world().screenSize().x,
                                                  horizontal_speed)
                           : 0.0f;
    // NaN from a degenerate gain would otherwise escape the clamp and stick.
    float x = p.x + step;
    x = std::isnan(x) ? p.x : std::clamp(x, -kTrackHalfWidth, kTrackHalfWidth);
    object().setPosition({x, p.y, p.z});
    presspos = actualpos;
}

// Returns the first row that accepts the counter, or nothing. With the default thresholds 600
// gives tier 3, whose lower bound is inclusive, but 400 gives none, because tier 1 ends below it
// and tier 2 begins above it. Reading entry k - 1 is in range because row 0 compares with 10
// instead.
std::optional<std::size_t> PlayerShoes::displayTier(std::int32_t c) const {
    if (shoesPrice.size() < kTiers) return std::nullopt;
    for (std::size_t k = 0; k < kTiers; ++k) {
        const DisplayRow& row = kDisplayRows[k];
        const std::int32_t hi = shoesPrice[k];
        bool above = false;
        switch (row.lower) {
            case Lower::Above10:
                above = c > 10;
                break;
            case Lower::AbovePrev:
                above = c > shoesPrice[k - 1];
                break;
            case Lower::FromPrev:
                above = c >= shoesPrice[k - 1];
                break;
        }
        const bool below = row.upper == Upper::Below ? c < hi : c <= hi;
        if (above && below) return k;
    }
    return std::nullopt;
}

void PlayerShoes::showCarriedShoe() {
    const std::optional<std::size_t> tier = displayTier(counter);
    // Outside every tier the models stay as they were last set.
    if (!tier) return;
    // Called every frame, while the shown shoe changes a few times a run.
    const ShownShoe now{
        *tier,        isColor,     isRed, isYellow, isPink, ShoeBoxes.data(), ShoeBoxes.size(),
        Shoes.data(), Shoes.size()};
    engine::World& w = world();
    // The work is skipped only if the same choice was already in place and no activation has
    // changed since. The array addresses and sizes are part of the comparison, so a replaced or
    // resized array is applied again.
    if (steadyShoe_ == now && steadySince_ == w.activationVersion()) return;
    const std::uint64_t before = w.activationVersion();
    applyCarriedShoe(*tier);
    steadySince_ = w.activationVersion();
    // A choice counts as steady only after a pass that changed nothing. A new shoe therefore takes
    // one pass to switch the models and another to confirm them, and later frames return early.
    if (steadySince_ == before)
        steadyShoe_ = now;
    else
        steadyShoe_.reset();
}

void PlayerShoes::applyCarriedShoe(std::size_t tier) {
    showOnly(ShoeBoxes, tier);
    if (!isColor) {
        showOnly(Shoes, tier);
        return;
    }
    const DisplayRow& row = kDisplayRows[tier];
    // Tiers without coloured variants switch only the box; the Shoes models keep their current
    // state.
    if (row.red < 0) return;
    // Applied in this order so that pink wins over yellow over red when several flags are set.
    if (isRed) showOnly(Shoes, static_cast<std::size_t>(row.red));
    if (isYellow) showOnly(Shoes, static_cast<std::size_t>(row.yellow));
    if (isPink) showOnly(Shoes, static_cast<std::size_t>(row.pink));
}

void PlayerShoes::stopBody() {
    if (engine::Rigidbody* body = rb.get()) body->velocity = {};
}

void PlayerShoes::showCounter(std::int32_t value) {
    if (ResultScreen* screen = ResultScreen::current()) screen->counter_ui(value);
}
