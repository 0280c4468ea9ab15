// Scenario commands that read the world as the game left it:
//
//   expect position PATH X Y Z [WITHIN D]   the object's world position, each axis within D
//                                           (default 0.001)
//   expect rotation PATH X Y Z [WITHIN DEG] its world orientation against the one of these Euler
//                                           angles in degrees (the engine's z, x, y order): the
//                                           angle between the two within DEG (default 0.01)
//   expect enabled|disabled PATH TYPE       the object's first component of TYPE is switched on
//                                           (or off); TYPE is one of the names in kComponentTypes
//   expect tint PATH R G B [A]              the tint the game set on the object's sprite (a
//                                           sprite renderer, else a UI image), within 0.001
//   expect sky NAME                         the name of the scene's sky material
//   expect sound-volume NAME V              the volume of the named sound's audio source
//   expect sound-muted NAME yes|no          whether a play of that sound is silent: its source
//                                           is switched off or at volume 0
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "platform/components.h"
#include "run/cam_follow.h"
#include "run/player_shoes.h"
#include "screens/sound_manager.h"

namespace {

using engine::SceneObject;

std::string vecText(engine::Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4g %.4g %.4g", v.x, v.y, v.z);
    return buf;
}

// The optional trailing "WITHIN D" of a check; `fallback` without it.
float tolerance(const ScenarioArgs& a, std::size_t at, float fallback) {
    if (a.size() == at) return fallback;
    if (a.size() != at + 2 || a[at] != "within")
        throw ScenarioSyntaxError("expected \"within D\" after the three numbers");
    const float d = a.number(at + 1, "D");
    if (d < 0) throw ScenarioSyntaxError("D cannot be negative");
    return d;
}

SceneObject* resolveOrFail(ScenarioRun& run, const ObjectPath& path, const std::string& what) {
    std::string why;
    SceneObject* o = resolveObjectPath(run.world(), path, why);
    if (!o) run.fail("expected " + what + " of " + path.text + ": " + why);
    return o;
}

ScenarioAction expectPosition(const ScenarioArgs& a) {
    const ObjectPath path = compileObjectPath(a[0]);
    const engine::Vec3 want{a.number(1, "X"), a.number(2, "Y"), a.number(3, "Z")};
    const float within = tolerance(a, 4, 1e-3f);
    return [=](ScenarioRun& run) {
        SceneObject* o = resolveOrFail(run, path, "the position");
        if (!o) return;
        const engine::Vec3 p = o->position();
        if (std::fabs(p.x - want.x) > within || std::fabs(p.y - want.y) > within ||
            std::fabs(p.z - want.z) > within)
            run.fail("expected " + path.text + " at " + vecText(want) + ", found " + vecText(p));
    };
}

ScenarioAction expectRotation(const ScenarioArgs& a) {
    const ObjectPath path = compileObjectPath(a[0]);
    const engine::Vec3 euler{a.number(1, "X"), a.number(2, "Y"), a.number(3, "Z")};
    const engine::Quat want = engine::Quat::fromEuler(euler);
    const float within = tolerance(a, 4, 0.01f);
    return [=](ScenarioRun& run) {
        SceneObject* o = resolveOrFail(run, path, "the rotation");
        if (!o) return;
        const engine::Quat q = o->rotation();
        const float off = engine::angleDegrees(q, want);
        if (!(off <= within)) {
            char buf[160];
            std::snprintf(buf, sizeof buf, " %.4g degrees away (quaternion %.4g %.4g %.4g %.4g)",
                          off, q.x, q.y, q.z, q.w);
            run.fail("expected " + path.text + " turned to " + vecText(euler) + ", found it" + buf);
        }
    };
}

// The component types a script can name, each with a look-up of the first one on an object.
struct ComponentType {
    const char* name;
    std::function<engine::Component*(SceneObject&)> find;
};
template <class T>
ComponentType componentType(const char* name) {
    return {name, [](SceneObject& o) -> engine::Component* { return o.getComponent<T>(); }};
}
const std::vector<ComponentType>& kComponentTypes() {
    static const std::vector<ComponentType> types = {
        componentType<engine::Animator>("Animator"),
        componentType<engine::AudioSource>("AudioSource"),
        componentType<engine::Button>("Button"),
        componentType<engine::Camera>("Camera"),
        componentType<engine::Image>("Image"),
        componentType<engine::PathFollower>("PathFollower"),
        componentType<engine::Rigidbody>("Rigidbody"),
        componentType<engine::SpriteRenderer>("SpriteRenderer"),
        componentType<engine::Text3D>("Text3D"),
        componentType<engine::UiText>("UiText"),
        componentType<CamFollow>("CamFollow"),
        componentType<PlayerShoes>("PlayerShoes"),
    };
    return types;
}

ScenarioAction expectEnabled(const ScenarioArgs& a, bool wantOn) {
    const ObjectPath path = compileObjectPath(a[0]);
    std::vector<std::string> names;
    for (const ComponentType& t : kComponentTypes()) names.push_back(t.name);
    const ComponentType type = kComponentTypes()[a.choice(1, names)];
    const std::string want = wantOn ? "enabled" : "disabled";
    return [=](ScenarioRun& run) {
        SceneObject* o = resolveOrFail(run, path, std::string("the ") + type.name);
        if (!o) return;
        engine::Component* c = type.find(*o);
        if (!c) return run.fail(path.text + " has no " + type.name);
        if (c->enabled() != wantOn)
            run.fail("expected the " + std::string(type.name) + " of " + path.text + " " + want +
                     ", found it " + (c->enabled() ? "enabled" : "disabled"));
    };
}

ScenarioAction expectTint(const ScenarioArgs& a) {
    const ObjectPath path = compileObjectPath(a[0]);
    const engine::Color want{a.number(1, "R"), a.number(2, "G"), a.number(3, "B"),
                             a.size() > 4 ? a.number(4, "A") : 1.0f};
    return [=](ScenarioRun& run) {
        SceneObject* o = resolveOrFail(run, path, "the tint");
        if (!o) return;
        engine::Color c;
        if (auto* s = o->getComponent<engine::SpriteRenderer>())
            c = s->color;
        else if (auto* i = o->getComponent<engine::Image>())
            c = i->color;
        else
            return run.fail(path.text + " has no sprite renderer or image");
        if (std::fabs(c.r - want.r) > 1e-3f || std::fabs(c.g - want.g) > 1e-3f ||
            std::fabs(c.b - want.b) > 1e-3f || std::fabs(c.a - want.a) > 1e-3f) {
            char buf[200];
            std::snprintf(buf, sizeof buf,
                          "expected %s tinted %.3f %.3f %.3f %.3f, found %.3f %.3f %.3f %.3f",
                          path.text.c_str(), want.r, want.g, want.b, want.a, c.r, c.g, c.b, c.a);
            run.fail(buf);
        }
    };
}

// The audio source of the named sound, or nullptr after failing the run.
engine::AudioSource* soundSource(ScenarioRun& run, const std::string& name) {
    SoundManager* sounds = SoundManager::instance.get();
    if (!sounds) {
        run.fail("expected sound " + inQuotes(name) + ": no sound manager");
        return nullptr;
    }
    for (const Sounds& s : sounds->sounds)
        if (s.name == name) {
            if (engine::AudioSource* src = s.audio.get()) return src;
            run.fail("expected sound " + inQuotes(name) + ": it has no audio source");
            return nullptr;
        }
    run.fail("expected sound " + inQuotes(name) + ": no such sound");
    return nullptr;
}

const ScenarioCommands::Registration worldCommands{{
    {.name = "expect position",
     .usage = "expect position PATH X Y Z [within D]",
     .minArgs = 4,
     .maxArgs = 6,
     .expectation = true,
     .compile = expectPosition},
    {.name = "expect rotation",
     .usage = "expect rotation PATH X Y Z [within DEGREES]",
     .minArgs = 4,
     .maxArgs = 6,
     .expectation = true,
     .compile = expectRotation},
    {.name = "expect enabled",
     .usage = "expect enabled PATH TYPE",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) { return expectEnabled(a, true); }},
    {.name = "expect disabled",
     .usage = "expect disabled PATH TYPE",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) { return expectEnabled(a, false); }},
    {.name = "expect tint",
     .usage = "expect tint PATH R G B [A]",
     .minArgs = 4,
     .maxArgs = 5,
     .expectation = true,
     .compile = expectTint},
    {.name = "expect sky",
     .usage = "expect sky NAME",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         return [want = a[0]](ScenarioRun& run) {
             const std::string& found = run.world().sky().material().name;
             if (found != want)
                 run.fail("expected the sky " + inQuotes(want) + ", found " + inQuotes(found));
         };
     }},
    {.name = "expect sound-volume",
     .usage = "expect sound-volume NAME V",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const float want = a.number(1, "V");
         return [want, name = a[0]](ScenarioRun& run) {
             engine::AudioSource* src = soundSource(run, name);
             if (!src) return;
             if (std::fabs(src->volume - want) > 1e-4f)
                 run.fail("expected " + inQuotes(name) + " at volume " + std::to_string(want) +
                          ", found " + std::to_string(src->volume));
         };
     }},
    {.name = "expect sound-muted",
     .usage = "expect sound-muted NAME yes|no",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const bool want = a.choice(1, {"yes", "no"}) == 0;
         return [want, name = a[0]](ScenarioRun& run) {
             engine::AudioSource* src = soundSource(run, name);
             if (!src) return;
             const bool muted = !src->enabled() || src->volume <= 0;
             if (muted != want)
                 run.fail("expected " + inQuotes(name) + (want ? " muted" : " audible") +
                          ", found it " +
                          (muted ? (src->enabled() ? "at volume 0" : "switched off")
                                 : "at volume " + std::to_string(src->volume)));
         };
     }},
}};

}  // namespace
