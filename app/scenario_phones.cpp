// Scenario commands for the phone-evolution variants and their targets:
//
//   phonesteer on|worst|off          the variants' bot steers the running runner (worst: into
//                                    the lane that hurts most, a sure loss)
//   target number PATH N             set the hit counter of the wall, barrel, car or devil at PATH
//   expect number PATH N             that counter
//   expect car PATH driving|exploded|escaped
//                                    the car's state: still driving, shot to pieces, or gone
//   expect runner PATH running|counting|stopped
//                                    the runner's state: on its way, counting its year down
//                                    past the finish line, or stopped (won or lost)
//   expect bullets LO HI             bullets in flight now (each lives 1.2 s)
//   pistol on|off                    the pistol's `active` switch
#include <cstdint>
#include <string>

#include "app/autoplay_phones.h"
#include "app/scenario.h"
#include "platform/components.h"
#include "run/devil_enemy.h"
#include "track/phone_runners.h"
#include "track/shooting_targets.h"

namespace {

using engine::SceneObject;

// The hit counter of the target at `o`, or nullptr when it carries none.
std::int32_t* counterOf(SceneObject& o) {
    // The component types are tried in this fixed order and the first match wins, so an object
    // with both a wall and a car yields the wall's counter. The pointer aims into the component
    // itself: writing through it changes the target, and it must not outlive that component.
    if (auto* w = o.getComponent<WallObstacle>()) return &w->number;
    if (auto* b = o.getComponent<BarrellObstacle>()) return &b->number;
    if (auto* c = o.getComponent<Car>()) return &c->number;
    if (auto* d = o.getComponent<DevilEnemy>()) return &d->number;
    return nullptr;
}

// Resolves PATH to a target's counter, or fails the run naming what is missing.
std::int32_t* targetCounter(ScenarioRun& run, const ObjectPath& path, const std::string& what) {
    std::string why;
    SceneObject* o = resolveObjectPath(run.world(), path, why);
    if (!o) {
        run.fail(what + " " + path.text + ": " + why);
        return nullptr;
    }
    std::int32_t* n = counterOf(*o);
    // Both failures, a path that doesn't resolve and an object of the wrong kind, are reported
    // here and end in nullptr. Callers need only skip their work on null and add no message of
    // their own.
    if (!n) run.fail(what + " " + path.text + ": not a wall, barrel, car or devil");
    return n;
}

// Steering state kept per run through `run.local`, so the command and its frame callback share one
// instance. `on` follows the latest command, while `hooked` is set once and never cleared.
struct PhoneSteer {
    bool on = false;
    bool hooked = false;
    PhoneSteering steering;
};

// `active` is tested first, so the animator's state counts only once the car is inactive. An
// inactive car with no animator, or in another state, gives "stopped". `expect car` doesn't accept
// that word, so such a car fails whichever state was asked for.
const char* carState(const Car& car) {
    if (car.active) return "driving";
    const engine::Animator* anim = car.anim.get();
    if (anim && anim->state == "explosion") return "exploded";
    if (anim && anim->state == "lost") return "escaped";
    return "stopped";
}

// Each entry works in two stages: `compile` reads the arguments and returns a lambda holding the
// parsed values, and that lambda later acts on the run.
const ScenarioCommands::Registration phoneCommands{{
    {.name = "phonesteer",
     .usage = "phonesteer on|worst|off",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // The index follows the list: on is 0, worst is 1, off is 2. So `mode != 2` switches
         // steering on for both of the first two.
         const std::size_t mode = a.choice(0, {"on", "worst", "off"});
         return [mode](ScenarioRun& run) {
             auto& steer = run.local<PhoneSteer>();
             steer.on = mode != 2;
             steer.steering.worst = mode == 1;
             // Release has to happen here, because the frame callback returns early while `on` is
             // false and would never do it.
             if (!steer.on) steer.steering.release(run.world());
             // Later commands only change the flags above. Without this check each `phonesteer`
             // would add another callback, and the bot would step several times a frame.
             if (steer.hooked) return;
             steer.hooked = true;
             run.onEveryFrame([](ScenarioRun& r) {
                 auto& s = r.local<PhoneSteer>();
                 if (!s.on) return;
                 // Checked every frame, so `phonesteer on` may come before the runner starts:
                 // steering begins once it runs and is released when it stops.
                 if (PhoneRunnerView::of(r.world()).running)
                     s.steering.step(r.world());
                 else
                     s.steering.release(r.world());
             });
         };
     }},
    {.name = "target number",
     .usage = "target number PATH N",
     .minArgs = 2,
     .maxArgs = 2,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const ObjectPath path = compileObjectPath(a[0]);
         const std::int32_t n = a.int32(1, "N");
         return [=](ScenarioRun& run) {
             if (std::int32_t* counter = targetCounter(run, path, "target number")) *counter = n;
         };
     }},
    {.name = "expect number",
     .usage = "expect number PATH N",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const ObjectPath path = compileObjectPath(a[0]);
         const std::int32_t n = a.int32(1, "N");
         return [=](ScenarioRun& run) {
             const std::int32_t* counter = targetCounter(run, path, "expect number");
             // A null counter has already failed the run in `targetCounter`.
             if (counter && *counter != n)
                 run.fail("expected " + path.text + " to count " + std::to_string(n) + ", found " +
                          std::to_string(*counter));
         };
     }},
    {.name = "expect car",
     .usage = "expect car PATH driving|exploded|escaped",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const ObjectPath path = compileObjectPath(a[0]);
         // These words must match what `carState` returns, since the two are compared as text.
         static const std::vector<std::string> states = {"driving", "exploded", "escaped"};
         const std::string want = states[a.choice(1, states)];
         return [=](ScenarioRun& run) {
             std::string why;
             SceneObject* o = resolveObjectPath(run.world(), path, why);
             const Car* car = o ? o->getComponent<Car>() : nullptr;
             // `why` explains only a path that failed to resolve; when the object exists, the
             // missing component is the reason.
             if (!car) return run.fail("expect car " + path.text + ": " + (o ? "no car" : why));
             if (want != carState(*car))
                 run.fail("expected the car " + want + ", found it " + carState(*car));
         };
     }},
    {.name = "expect runner",
     .usage = "expect runner PATH running|counting|stopped",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const ObjectPath path = compileObjectPath(a[0]);
         static const std::vector<std::string> states = {"running", "counting", "stopped"};
         const std::string want = states[a.choice(1, states)];
         return [=](ScenarioRun& run) {
             std::string why;
             SceneObject* o = resolveObjectPath(run.world(), path, why);
             const Player* p = o ? o->getComponent<Player>() : nullptr;
             const Evolution* e = o ? o->getComponent<Evolution>() : nullptr;
             // Either component makes a runner; if both are present, `Player` decides.
             if (!p && !e)
                 return run.fail("expect runner " + path.text + ": " + (o ? "no runner" : why));
             const bool on = p ? p->gamerun : e->gamerun, final = p ? p->is_final : e->is_final;
             // `gamerun` outranks `is_final`: with it false the state is "stopped" even past the
             // finish, and "counting" needs both true.
             const std::string state = !on ? "stopped" : final ? "counting" : "running";
             if (want != state) run.fail("expected the runner " + want + ", found it " + state);
         };
     }},
    {.name = "expect bullets",
     .usage = "expect bullets LO HI",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::int32_t lo = a.int32(0, "LO"), hi = a.int32(1, "HI");
         // Rejected while compiling, before the action exists. `0 0` is valid and demands that no
         // bullet is in flight.
         if (lo < 0 || hi < lo) throw ScenarioSyntaxError("expected 0 <= LO <= HI");
         return [=](ScenarioRun& run) {
             std::int32_t n = 0;
             run.world().forEachObject([&](SceneObject& o) {
                 // Objects already marked for destruction can still be visited, so they are left
                 // out of the count.
                 if (o.getComponent<Bullet>() && !o.destroyPending()) ++n;
             });
             // Both bounds are inclusive: `2 4` accepts 2, 3 or 4 bullets.
             if (n < lo || n > hi)
                 run.fail("expected " + a[0] + " ... " + a[1] + " bullets in flight, found " +
                          std::to_string(n));
         };
     }},
    {.name = "pistol",
     .usage = "pistol on|off",
     .minArgs = 1,
     .maxArgs = 1,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const bool on = a.choice(0, {"on", "off"}) == 0;
         return [on](ScenarioRun& run) {
             Pistol* pistol = run.world().findObjectOfType<Pistol>();
             if (!pistol) return run.fail("pistol: no pistol in the scene");
             // Only the component's switch changes; the lookup yields a single pistol, so any
             // others keep their setting.
             pistol->active = on;
         };
     }},
}};

}  // namespace
