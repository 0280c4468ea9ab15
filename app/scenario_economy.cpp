// Scenario commands for the coin economy:
//
//   expect sprite PATH "NAME"            the sprite an image shows (a button's background)
//   expect gate-numbers add|subtract LO HI
//                                        every door of that kind on the two-door gates of the
//                                        level carries a number from LO to HI, and its label
//                                        shows that number (at least one such door must exist)
//   expect colour PATH R G B             the colour an object is drawn in (within 0.001)
//   sound play NAME                      play a named sound, as a game component would
//   expect sound NAME [PITCH ...]        the pitches of every play of that sound so far, in
//                                        order (within 0.0001); no pitches: it never played
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "platform/components.h"
#include "run/operation_type.h"
#include "screens/sound_manager.h"
#include "track/operation_gates.h"

namespace {

using engine::SceneObject;

// The number a door label shows, sign and currency mark aside: "+57$" and "-31" give 57 and 31.
bool labelNumber(const std::string& label, std::int64_t& out) {
    // Reads the first run of digits and ignores everything around it: in "+57$" the run starts at
    // 1 and ends before 3, giving 57. The sign is dropped, so "-31" gives 31 and `out` is never
    // negative. `out` is left untouched when the result is false.
    const std::size_t from = label.find_first_of("0123456789");
    if (from == std::string::npos) return false;
    const std::size_t to = label.find_first_not_of("0123456789", from);
    // With no character after the digits `to` is npos, and passing npos as the count takes the
    // rest of the label, as for "-31".
    const std::string digits = label.substr(from, to == std::string::npos ? to : to - from);
    // std::stoll throws on a value outside 64 bits. Twelve digits always fit, so a longer run
    // counts as no number instead of ending in an exception.
    if (digits.size() > 12) return false;
    out = std::stoll(digits);
    return true;
}

// The path is compiled once, with the script; the object is looked up each time the action runs,
// so the check sees the world of that moment. The closure keeps its own copies of `path` and
// `want`.
ScenarioAction expectSprite(const ScenarioArgs& a) {
    const ObjectPath path = compileObjectPath(a[0]);
    const std::string want = a[1];
    return [=](ScenarioRun& run) {
        std::string why;
        SceneObject* o = resolveObjectPath(run.world(), path, why);
        if (!o)
            return run.fail("expected sprite " + inQuotes(want) + " on " + path.text + ": " + why);
        auto* image = o->getComponent<engine::Image>();
        if (!image) return run.fail(path.text + " has no image");
        if (image->sprite != want)
            run.fail("expected " + path.text + " to show sprite " + inQuotes(want) + ", found " +
                     inQuotes(image->sprite));
    };
}

// Checks each door of the asked kind on active gates, and fails with the first problem met or when
// there was no such door.
ScenarioAction expectGateNumbers(const ScenarioArgs& a) {
    const bool add = a.choice(0, {"add", "subtract"}) == 0;
    const std::int32_t lo = a.int32(1, "LO");
    const std::int32_t hi = a.int32(2, "HI");
    // LO equal to HI is allowed and demands one exact number.
    if (hi < lo) throw ScenarioSyntaxError("HI is below LO");
    return [=](ScenarioRun& run) {
        const type_operation kind = add ? type_operation::increase : type_operation::decrease;
        int doors = 0;
        std::string problem;
        // The callback returns nothing and so cannot end the walk. A non-empty `problem` makes it
        // skip the remaining objects, which keeps the first problem as the one reported.
        run.world().forEachObject([&](SceneObject& o) {
            if (!problem.empty() || !o.activeInHierarchy()) return;
            auto* gate = o.getComponent<OperationsTwoDoors>();
            if (!gate) return;
            // Pairs each door's record with its own label. Either pointer may be null: a door
            // without a record is skipped below, a missing label is a problem.
            const std::pair<OperationType*, engine::Text3D*> pair[] = {
                {gate->collider1.get(), gate->text_1.get()},
                {gate->collider2.get(), gate->text_2.get()}};
            for (auto [record, text] : pair) {
                // The two doors of a gate can differ in kind, so each is judged by its own record
                // and not by the gate.
                if (!record || record->type != kind) continue;
                ++doors;
                // The cast drops the fraction, so a gate at z 41.9 is reported at z 41.
                const std::string where = "door of " + o.name() + " at z " +
                                          std::to_string(static_cast<int>(o.position().z));
                std::int64_t shown = 0;
                // The label is tested before the range, so a door wrong in both ways is reported
                // for its label. As `shown` carries no sign, "-31" matches a stored 31 but not a
                // stored -31.
                if (!text || !labelNumber(text->text, shown) || shown != record->number)
                    problem = where + " shows " + inQuotes(text ? text->text : "") +
                              " for the number " + std::to_string(record->number);
                else if (record->number < lo || record->number > hi)
                    problem = where + " carries " + std::to_string(record->number) + ", outside " +
                              std::to_string(lo) + " ... " + std::to_string(hi);
                // Leaves before the gate's second door could overwrite the problem of the first.
                if (!problem.empty()) return;
            }
        });
        if (!problem.empty()) return run.fail(problem);
        // Without this a level with no such doors would pass, since no door had broken the rule.
        if (doors == 0) run.fail(std::string("no ") + (add ? "add" : "subtract") + " doors found");
    };
}

ScenarioAction expectColour(const ScenarioArgs& a) {
    const ObjectPath path = compileObjectPath(a[0]);
    // The alpha of 1 only completes the colour; the comparison below leaves alpha out.
    const engine::Color want{a.number(1, "R"), a.number(2, "G"), a.number(3, "B"), 1};
    return [=](ScenarioRun& run) {
        std::string why;
        SceneObject* o = resolveObjectPath(run.world(), path, why);
        if (!o) return run.fail("expected a colour on " + path.text + ": " + why);
        if (!o->visual) return run.fail(path.text + " is not drawn");
        const engine::Color c = o->visual->color;
        // Each channel is compared by itself: 0.5 against 0.5008 passes, 0.5 against 0.502 fails.
        if (std::fabs(c.r - want.r) > 1e-3f || std::fabs(c.g - want.g) > 1e-3f ||
            std::fabs(c.b - want.b) > 1e-3f) {
            char buf[160];
            // snprintf cuts the text to the buffer, so a very long path shortens the message
            // instead of overrunning it.
            std::snprintf(buf, sizeof buf,
                          "expected %s in colour %.3f %.3f %.3f, found %.3f %.3f %.3f",
                          path.text.c_str(), want.r, want.g, want.b, c.r, c.g, c.b);
            run.fail(buf);
        }
    };
}

ScenarioAction expectSound(const ScenarioArgs& a) {
    const std::string name = a[0];
    std::vector<float> want;
    // Argument 0 is the sound's name, so the pitches start at 1. With the name alone `want` stays
    // empty, and the check then demands that the sound has no plays.
    for (std::size_t i = 1; i < a.size(); ++i) want.push_back(a.number(i, "PITCH"));
    return [=](ScenarioRun& run) {
        SoundManager* sounds = SoundManager::instance.get();
        if (!sounds) return run.fail("expected sound " + inQuotes(name) + ": no sound manager");
        const engine::AudioSource* source = nullptr;
        // The first entry with the name decides; a later one with the same name is not looked at.
        for (const Sounds& s : sounds->sounds)
            if (s.name == name) {
                source = s.audio.get();
                break;
            }
        if (!source) return run.fail("expected sound " + inQuotes(name) + ": no such sound");
        std::string got;
        // Starting from equal lengths also guards `want[i]` below: once `same` is false the index
        // is not used, so more plays than expected cannot read past the end.
        bool same = source->plays.size() == want.size();
        for (std::size_t i = 0; i < source->plays.size(); ++i) {
            char buf[32];
            // The loop goes on after a mismatch so that the message lists every pitch played,
            // separated by spaces.
            std::snprintf(buf, sizeof buf, "%s%g", i ? " " : "", source->plays[i].pitch);
            got += buf;
            if (same && std::fabs(source->plays[i].pitch - want[i]) > 1e-4f) same = false;
        }
        if (!same)
            run.fail("expected " + inQuotes(name) + " to have played at " +
                     std::to_string(want.size()) + " pitches, found " +
                     std::to_string(source->plays.size()) + (got.empty() ? "" : ": " + got));
    };
}

// An object at namespace scope, so the table is handed to its constructor during static
// initialisation. The argument counts leave out the words of the command itself, and the -1 of
// "expect sound" goes with its open-ended list of pitches.
const ScenarioCommands::Registration economyCommands{{
    {.name = "sound play",
     .usage = "sound play NAME",
     .minArgs = 1,
     .maxArgs = 1,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         return [name = a[0]](ScenarioRun&) { SoundManager::PlayShared(name); };
     }},
    {.name = "expect sound",
     .usage = "expect sound NAME [PITCH ...]",
     .minArgs = 1,
     .maxArgs = -1,
     .expectation = true,
     .compile = expectSound},
    {.name = "expect sprite",
     .usage = "expect sprite PATH \"NAME\"",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = expectSprite},
    {.name = "expect gate-numbers",
     .usage = "expect gate-numbers add|subtract LO HI",
     .minArgs = 3,
     .maxArgs = 3,
     .expectation = true,
     .compile = expectGateNumbers},
    {.name = "expect colour",
     .usage = "expect colour PATH R G B",
     .minArgs = 4,
     .maxArgs = 4,
     .expectation = true,
     .compile = expectColour},
}};

}  // namespace
