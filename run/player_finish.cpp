// The two ends of a run (the finish with its closet filing, and the fail hand-over) and the
// closet display at start-up.
#include <string>

#include "run/game_manager.h"
#include "run/player_shoes.h"
#include "run/result_screen.h"

namespace {
constexpr std::int32_t kClosetBoxes = 15;

// The closet display reads only the first slots of each box.
std::int32_t lastSlotShown(std::int32_t box) {
    // Boxes 1 to 4 show slots 0 to 3, boxes 5 to 10 slots 0 to 6, and the rest slots 0 to 9.
    if (box <= 4) return 3;
    if (box <= 10) return 6;
    return 9;
}

void setActive(const engine::Handle<engine::SceneObject>& h, bool active) {
    if (engine::SceneObject* o = h.get()) o->setActive(active);
}
}  // namespace

// Finds the tier whose bounds lie strictly on either side of the counter. With thresholds 200 and
// 400, a counter of 250 gives tier 1, while exactly 200 gives none, as does anything up to 10 or
// from the 13th threshold up.
std::optional<std::size_t> PlayerShoes::finishTier(std::int32_t c) const {
    constexpr std::size_t kFinishTiers = 13;
    if (shoesPrice.size() < kFinishTiers) return std::nullopt;
    std::int32_t lower = 10;
    for (std::size_t t = 0; t < kFinishTiers; ++t) {
        if (lower < c && c < shoesPrice[t]) return t;
        lower = shoesPrice[t];
    }
    return std::nullopt;
}

void PlayerShoes::switchOnCameraAnimation() {
    if (engine::SceneObject* cam = cameraAnim.get())
        if (auto* anim = cam->getComponent<engine::Animator>()) anim->setEnabled(true);
}

// Runs as a timed sequence: the won shoe shows for a second and is filed in the closet, the camera
// animation plays, and the win screen follows. Without a tier nothing is shown or filed, but the
// win screen still comes.
engine::TimedSequence PlayerShoes::GameFinishWait() {
    gamerun = false;
    setActive(BoxPlayer, false);
    world().log().info("level number " + std::to_string(GameManager::levelIn(world())) +
                       "Run Again");

    if (const std::optional<std::size_t> tier = finishTier(counter)) {
        const std::size_t t = *tier;
        if (t < endShoes.size()) setActive(endShoes[t], true);
        co_await engine::waitSeconds(1);

        if (t < endShoes.size()) setActive(endShoes[t], false);
        const std::int32_t level = GameManager::levelIn(world());
        // The level is zero-based like closetShoes, while the keys count boxes from 1: level 0
        // with tier 3 is stored as closetshoe1_3. Levels from 15 up file nothing.
        if (level >= 0 && level < kClosetBoxes) {
            const auto box = static_cast<std::size_t>(level);
            if (box < closetShoes.size())
                if (engine::SceneObject* shelf = closetShoes[box].get())
                    if (engine::SceneObject* slot = shelf->child(t)) slot->setActive(true);
            world().store().setInt(closetKey(level + 1, static_cast<std::int32_t>(t)), 1);
        }
        switchOnCameraAnimation();
        co_await engine::waitSeconds(1);
    } else {
        switchOnCameraAnimation();
        co_await engine::waitSeconds(1);
    }

    // Written as i + 1 < size because size() - 1 would wrap on an empty array. The last entry is
    // left as it is.
    for (std::size_t i = 0; i + 1 < endShoes.size(); ++i) setActive(endShoes[i], false);
    co_await engine::waitSeconds(1);

    if (ResultScreen* screen = ResultScreen::current()) screen->Show_win();
}

engine::TimedSequence PlayerShoes::GameFailWait() {
    gamerun = false;
    co_await engine::waitSeconds(0.2f);
    if (ResultScreen* screen = ResultScreen::current()) screen->Show_lose();
}

// Shows one model per box, the lowest filed slot: with slots 1 and 3 stored, slot 1 appears and
// the break skips the rest.
void PlayerShoes::ShowClosetShoes() {
    auto& store = world().store();
    for (std::int32_t box = 1; box <= kClosetBoxes; ++box) {
        for (std::int32_t slot = 0; slot <= lastSlotShown(box); ++slot) {
            if (store.getInt(closetKey(box, slot), 0) != 1) continue;
            const auto index = static_cast<std::size_t>(box - 1);
            if (index < closetShoes.size())
                if (engine::SceneObject* shelf = closetShoes[index].get())
                    if (engine::SceneObject* model = shelf->child(static_cast<std::size_t>(slot)))
                        model->setActive(true);
            break;
        }
    }
}
