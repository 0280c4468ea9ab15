// The named motions content files give their Animators (`motion = "arch_bars"`), and the names of
// the actions and generators the scenes bind.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "content/content_files.h"
#include "content/models.h"
#include "platform/components.h"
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

}  // namespace

const std::map<std::string, MotionMaker, std::less<>>& contentMotions() {
    static const std::map<std::string, MotionMaker, std::less<>> motions = {
        {"arch_bars", archBars},           {"closet_glow", closetGlow},
        {"car_explosion", carExplosion},   {"chase_pose", chasePose},
        {"evolution_pose", evolutionPose},
    };
    return motions;
}

const std::vector<std::string>& contentActionNames() {
    static const std::vector<std::string> names = {
        // The ads demo's operations, and the way back to the menu.
        "SHOWIAD",  "LOADIAD",   "SHOWBAD",   "HIDEBAD", "SHOWMBAD",
        "HIDEMBAD", "SHOWRAWAD", "LOADRAWAD", "menu"};
    return names;
}

const std::vector<std::string>& contentGeneratorNames() {
    static const std::vector<std::string> names = {
        "keepers",     "phone_canvas", "phone_run_summary", "chase_rows",  "evolution_rows",
        "phone_racks", "phone_ground", "phone_camera",      "save_notice", "ads_manager",
    };
    return names;
}

}  // namespace content
