// The named motions content files give their Animators (`motion = "arch_bars"`), and the names of
// the actions and generators the scenes bind.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "content/content_files.h"
#include "content/models.h"
#include "platform/components.h"
#include "run/cam_follow.h"
#include "run/contact_tags.h"
#include "run/player_shoes.h"
#include "track/phone_runners.h"
#include "track/shooting_targets.h"

namespace content {

namespace {

using engine::SceneObject;

// An arch's bar swings up over 0.6 s once the runner has passed under it.
std::function<void(SceneObject&, float)> archBars() {
    return [](SceneObject& self, float seconds) {
        if (SceneObject* b = self.findChild("bar")) {
            const float t = std::clamp(seconds / 0.6f, 0.0f, 1.0f);
            b->setLocalPosition({0, 6.3f + 3.0f * t, 0});
        }
    };
}

using engine::Vec3;

// A devil's figure lunges forward and back from where it stands while its Animator is in
// "attack", and spins as the body falls in "death".
std::function<void(SceneObject&, float)> devilMoves() {
    return [start = 0.0f, last = std::string(), rest = std::optional<Vec3>()](
               SceneObject& self, float seconds) mutable {
        const auto* a = self.getComponent<engine::Animator>();
        SceneObject* f = self.findChild("figure");
        if (!a || !f) return;
        if (!rest) rest = f->localPosition();
        if (a->state != last) {
            last = a->state;
            start = seconds;
        }
        const float t = seconds - start;
        if (last == "attack")
            f->setLocalPosition(
                {rest->x, rest->y, rest->z - 0.8f * std::sin(std::min(t * 6.0f, 3.14159f))});
        else if (last == "death")
            f->setLocalRotation(engine::Quat::fromEuler(-t * 240, t * 120, 0));
    };
}

// The runner a part of it belongs to (its parent), found on the first frame and kept.
const PlayerShoes* runnerOf(const SceneObject& self, engine::Handle<PlayerShoes>& kept) {
    if (const PlayerShoes* p = kept.get()) return p;
    if (SceneObject* parent = self.parent())
        if (auto* p = parent->getComponent<PlayerShoes>()) {
            kept = p->handle<PlayerShoes>();
            return p;
        }
    return nullptr;
}

// A wall or a barrel right where the runner stopped: the run ended against it.
bool againstObstacle(const SceneObject& runner) {
    const Vec3 at = runner.position();
    bool hit = false;
    runner.world().forEachObject([&](SceneObject& o) {
        if (hit || (o.tag() != tags::kWall && o.tag() != tags::kBarrell) || !o.activeInHierarchy())
            return;
        const auto* box = o.getComponent<engine::BoxCollider>();
        const float half = box ? box->size().x / 2 : 1;
        const Vec3 p = o.position();
        hit = std::abs(p.z - at.z) < 2.5f && std::abs(p.x - at.x) < half + 1.5f;
    });
    return hit;
}

// The figure's pose follows the run: standing before the start, running, dancing at the finish,
// fallen after a loss. Each door passed (the "trigger" the contacts fire) makes it hop once.
std::function<void(SceneObject&, float)> runnerPose() {
    return [runner = engine::Handle<PlayerShoes>(), seen = std::size_t{0}, hopFrom = -1.0f](
               SceneObject& self, float seconds) mutable {
        auto* a = self.getComponent<engine::Animator>();
        const PlayerShoes* p = runnerOf(self, runner);
        if (!a || !p) return;
        const SceneObject* tap = p->taptostart.get();
        const bool started = !tap || !tap->activeSelf();
        const bool lost = started && !p->gamerun && !p->is_final;
        if (lost && !a->bools[kPoseLost]) a->setBool(kPoseCrashed, againstObstacle(p->object()));
        if (!lost) a->setBool(kPoseCrashed, false);
        a->setBool(kPoseRunning, p->gamerun);
        a->setBool(kPoseWon, p->is_final);
        a->setBool(kPoseLost, lost);
        if (a->triggers.size() != seen) {
            seen = a->triggers.size();
            hopFrom = seconds;
        }
        const float t = hopFrom < 0 ? 1 : (seconds - hopFrom) / 0.35f;
        const float hop = t < 1 ? 0.45f * std::sin(t * 3.14159265f) : 0;
        self.setLocalPosition({0, 1.0f + hop, 0});
    };
}

// Where the runner holds the shoe box (over his head), and how long it takes to fall.
constexpr Vec3 kBoxHeld{0, 2.95f, 0.15f};
constexpr float kBoxFallSeconds = 0.45f;

// When the run is lost the runner falls on his back and the box he held up drops behind him,
// tumbling onto its side on the road; a revive lifts it up again.
std::function<void(SceneObject&, float)> boxFall() {
    return [runner = engine::Handle<PlayerShoes>(), fellAt = -1.0f](SceneObject& self,
                                                                    float seconds) mutable {
        const PlayerShoes* p = runnerOf(self, runner);
        if (!p) return;
        const SceneObject* tap = p->taptostart.get();
        const bool started = !tap || !tap->activeSelf();
        if (!(started && !p->gamerun && !p->is_final)) {
            fellAt = -1;
            self.setLocalPosition(kBoxHeld);
            self.setLocalRotation({});
            return;
        }
        if (fellAt < 0) fellAt = seconds;
        const float t = std::clamp((seconds - fellAt) / kBoxFallSeconds, 0.0f, 1.0f);
        // Thrown back a little, then down under gravity: y falls with t squared.
        const Vec3 to{0.3f, 0.45f, -3.1f};
        const float drop = t * t;
        self.setLocalPosition(
            {kBoxHeld.x + (to.x - kBoxHeld.x) * t,
             kBoxHeld.y + 0.5f * std::sin(t * 3.14159265f) * (1 - t) + (to.y - kBoxHeld.y) * drop,
             kBoxHeld.z + (to.z - kBoxHeld.z) * t});
        self.setLocalRotation(engine::Quat::fromEuler(-100 * t, 0, 25 * t));
    };
}

// The follow camera's pitch (camera.toml's rotation); the finish shot closes in on the stand from
// behind and above, tilting down, as far as keeps the runner beside it in the picture.
constexpr float kCameraPitch = 21;
constexpr Vec3 kFinishOffset{0, 12, -11};
constexpr float kFinishPitch = 30, kFinishSeconds = 1.5f;
constexpr float kRunnerHalfWidth = 1.3f;  // the widest box held over the head, and a margin

// How far along the way from `from` to the close-in the finish shot may go, 0 to 1, with the
// runner at `x`: the camera on the track's centre line must still see x and the body beside it.
float finishCloseIn(const engine::Camera& camera, Vec3 from, float x) {
    const auto depth = [](Vec3 offset, float pitch) {
        const float p = pitch * 3.14159265f / 180;
        return offset.y * std::sin(p) - offset.z * std::cos(p);
    };
    const float need = std::fabs(x) + kRunnerHalfWidth;
    for (float k = 1; k > 0; k -= 0.05f) {
        const Vec3 o = from + (kFinishOffset - from) * k;
        if (camera.leastHalfWidthAt(depth(o, kCameraPitch + (kFinishPitch - kCameraPitch) * k)) >=
            need)
            return k;
    }
    return 0;
}

// The finish shot: the camera closes in over the stand and tilts down onto it.
std::function<void(SceneObject&, float)> finishShot() {
    return [from = std::optional<Vec3>(), reach = 1.0f](SceneObject& self, float seconds) mutable {
        auto* f = self.getComponent<CamFollow>();
        const auto* lens = self.getComponent<engine::Camera>();
        if (!f || !lens) return;
        if (!from) {
            from = f->ofsset;
            const SceneObject* t = f->target.get();
            reach = finishCloseIn(*lens, *from, t ? t->position().x : 0);
        }
        const float t = std::clamp(seconds / kFinishSeconds, 0.0f, 1.0f);
        const float ease = t * t * (3 - 2 * t) * reach;
        f->ofsset = *from + (kFinishOffset - *from) * ease;
        self.setRotation(
            engine::Quat::fromEuler(kCameraPitch + (kFinishPitch - kCameraPitch) * ease, 0, 0));
    };
}

// How long a closet box glows once a shoe is filed into it.
constexpr float kFilingGlowSeconds = 1.6f;

// A closet box glows for a moment when a shoe is put in while it is on screen: the slots shown
// when the level began are already in. The slots are looked at again only once something in the
// world was switched on or off or the tree changed, and the flag is set only when it changes.
std::function<void(engine::SceneObject&, float)> closetGlow() {
    return [shown = std::optional<std::uint32_t>(), since = -1.0f,
            seen = std::pair<std::uint64_t, std::uint64_t>(),
            lit = std::optional<bool>()](engine::SceneObject& self, float seconds) mutable {
        const engine::World& w = self.world();
        const std::pair versions{w.activationVersion(), w.treeVersion()};
        if (!shown || versions != seen) {
            seen = versions;
            std::uint32_t now = 0;  // a bit per slot shown
            for (std::size_t i = 0; i < self.childCount() && i < 32; ++i)
                if (self.child(i)->activeSelf()) now |= 1u << i;
            if (shown && (now & ~*shown) != 0) since = seconds;
            shown = now;
        }
        const bool on = since >= 0 && seconds - since < kFilingGlowSeconds;
        if (lit == on) return;
        auto* a = self.getComponent<engine::Animator>();
        if (!a) return;
        a->setBool(kFiling, on);
        lit = on;
    };
}

// The getaway car: in "explosion" a fireball (child "fireball") swells and fades and the paint
// (child "body") chars; in "lost" the car has gone and nothing shows it.
std::function<void(SceneObject&, float)> carExplosion() {
    return [start = -1.0f](SceneObject& self, float seconds) mutable {
        auto* a = self.getComponent<engine::Animator>();
        SceneObject* ball = self.findChild("fireball");
        if (!a || !ball || a->state != "explosion") return;
        if (start < 0) start = seconds;
        const float t = (seconds - start) / 0.8f;
        ball->setActive(t < 1);
        if (ball->visual) ball->visual->size = engine::Vec3{1, 1, 1} * (1 + 9 * std::min(t, 1.0f));
        if (SceneObject* b = self.findChild("body"); b && b->visual)
            b->visual->color = {0.15f, 0.12f, 0.10f, 1};
    };
}

// The chase runner's figure (a child of the Player): running while the run is on; once it ends,
// dancing when the car is done for or gone, fallen when it still drives on.
std::function<void(SceneObject&, float)> chasePose() {
    return [runner = engine::Handle<Player>(), getaway = engine::Handle<Car>(), looked = false,
            started = false](SceneObject& self, float) mutable {
        auto* a = self.getComponent<engine::Animator>();
        if (!a) return;
        if (!looked) {
            // Once: both stand in the scene from its build on.
            looked = true;
            if (SceneObject* p = self.parent())
                if (Player* found = p->getComponent<Player>()) runner = found->handle<Player>();
            if (Car* car = self.world().findObjectOfType<Car>()) getaway = car->handle<Car>();
        }
        bool running = false, won = false, lost = false;
        if (const Player* p = runner.get()) {
            started = started || p->gamerun;
            const Car* c = getaway.get();
            running = p->gamerun;
            won = started && !p->gamerun && c && !c->active;
            lost = started && !p->gamerun && !won;
        }
        a->setBool(kPoseRunning, running);
        a->setBool(kPoseWon, won);
        a->setBool(kPoseLost, lost);
    };
}

// The evolution runner's figure (a child of the Evolution): running while it walks its path;
// once it stops, dancing at the finish or when the year ran out there, fallen after a loss.
std::function<void(SceneObject&, float)> evolutionPose() {
    return
        [runner = engine::Handle<Evolution>(), looked = false](SceneObject& self, float) mutable {
            auto* a = self.getComponent<engine::Animator>();
            if (!a) return;
            if (!looked) {
                looked = true;
                if (SceneObject* p = self.parent())
                    if (Evolution* found = p->getComponent<Evolution>())
                        runner = found->handle<Evolution>();
            }
            bool running = false, won = false, lost = false;
            if (const Evolution* e = runner.get()) {
                const engine::PathFollower* path = e->spline.get();
                const SceneObject* tap = e->taptostart.get();
                const bool started = !tap || !tap->activeSelf();
                running = e->gamerun && path && path->speed > 0;
                won = e->is_final || (started && !e->gamerun && e->counter == 0);
                lost = started && !e->gamerun && !won;
            }
            a->setBool(kPoseRunning, running);
            a->setBool(kPoseWon, won);
            a->setBool(kPoseLost, lost);
        };
}

// A money label flies up from where it is made towards the coin balance, fading out over its
// two seconds: it rises from under the top row's pills (0.30 of the screen) to just under the
// balance (0.17).
std::function<void(SceneObject&, float)> moneyFly() {
    constexpr float kRise = 0.17f - 0.30f;
    return [from = std::optional<float>()](SceneObject& self, float seconds) mutable {
        const float t = std::clamp(seconds / 2.0f, 0.0f, 1.0f);
        if (self.uiRect) {
            if (!from) from = self.uiRect->y;
            self.uiRect->y = *from + kRise * t;
        }
        if (auto* text = self.getComponent<engine::UiText>()) text->color.a = 1 - t;
    };
}

}  // namespace

const std::map<std::string, MotionMaker, std::less<>>& contentMotions() {
    static const std::map<std::string, MotionMaker, std::less<>> motions = {
        {"arch_bars", archBars},           {"box_fall", boxFall},       {"closet_glow", closetGlow},
        {"car_explosion", carExplosion},   {"chase_pose", chasePose},   {"devil_moves", devilMoves},
        {"evolution_pose", evolutionPose}, {"finish_shot", finishShot}, {"money_fly", moneyFly},
        {"runner_pose", runnerPose},
    };
    return motions;
}

const std::vector<std::string>& contentActionNames() {
    static const std::vector<std::string> names = {
        // The ads demo's operations, and the way back to the menu.
        "SHOWIAD", "LOADIAD", "SHOWBAD", "HIDEBAD", "SHOWMBAD", "HIDEMBAD", "SHOWRAWAD",
        "LOADRAWAD", "menu",
        // The game-play screen's buttons: start the run, the weapons panel and its way back, the
        // upgrades, the win panel's next level, the lose panel's revive, retry and skip.
        "start_run", "btn_weapons", "weapons_back", "BtnValue", "BtnResell", "btn_next", "Revive",
        "btn_retry", "RewardedAd",
        // The menu's: the ways into the games, the skin shop and its slots, the ads demo.
        "play", "play_PhoneEvolution", "play_PhoneChase", "shop", "skin_select", "skin_buy",
        "shop_back", "ads_demo"};
    return names;
}

const std::vector<std::string>& contentGeneratorNames() {
    static const std::vector<std::string> names = {
        "keepers",        "phone_canvas", "phone_run_summary", "chase_rows",
        "evolution_rows", "phone_racks",  "phone_ground",      "ads_manager",
        "level_modules",  "build_onto",   "scenery_strips",
    };
    return names;
}

}  // namespace content
