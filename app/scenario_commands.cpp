// The core commands of the scenario language: frames and time, input, the device, the store,
// and the expectations on the log, the store and the scene.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/buttons.h"
#include "app/game_setup.h"
#include "app/scenario.h"
#include "platform/components.h"
#include "platform/float_chars.h"

namespace {

using engine::SceneObject;

// Builds a quoted JSON string for `dump store`. Quotes, backslashes and control characters are
// escaped, and every other byte is copied as it is, so UTF-8 text passes through unchanged.
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    // The loop variable must be unsigned: where plain char is signed, bytes from 0x80 up would be
    // negative, pass the `c < 0x20` test below and come out as wrong escapes.
    for (const unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Shortest text that reads back as the same float.
std::string floatText(float v) {
    // NaN takes this path too. The same word then shows up in the failure messages built by
    // `valueText`.
    if (!std::isfinite(v)) return "null";  // JSON has no infinities
    char buf[32];
    auto [end, ec] = engine::floatToChars(buf, buf + sizeof buf, v);
    // The conversion reports its end pointer and writes no terminator that is relied on here, so
    // the string is built from the range. If the buffer did not suffice, the fixed six-decimal
    // form of `std::to_string` stands in.
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

// Names the stored type beside the number, so a failure message tells an int key from a float key
// holding the same amount. A value that is not an int32 must hold a float, or `std::get` throws.
std::string valueText(const engine::SettingsStore::Value& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i) + " (int)";
    return floatText(std::get<float>(v)) + " (float)";
}

// ---------------------------------------------------------------------------------------------
struct LogCursor {
    std::size_t next = 0;
};

// Describes the tail of the log for a failure message. `from` is an index into the whole of
// `lines`, so the caller must pass the full log and not an already shortened list.
std::string recentLines(const std::vector<engine::DebugLog::Line>& lines, std::size_t from) {
    // Has to come first: the sizes are unsigned, and `lines.size() - from` below would wrap round
    // if the cursor were past the end.
    if (from >= lines.size()) return "no lines since the cursor";
    std::string out = std::to_string(lines.size() - from) + " lines since the cursor, the last: ";
    const std::size_t first = lines.size() - from > 3 ? lines.size() - 3 : from;
    for (std::size_t i = first; i < lines.size(); ++i)
        out += (i > first ? ", " : "") + inQuotes(lines[i].text);
    return out;
}

// Looks for the line from the cursor on; on a hit moves the cursor past it.
bool findLog(ScenarioRun& run, const std::string& text, bool contains) {
    auto& cursor = run.local<LogCursor>();
    // Only the lines after the cursor: wait-for asks again every frame.
    const auto lines = run.world().log().linesFrom(cursor.next);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool hit =
            contains ? lines[i].text.find(text) != std::string::npos : lines[i].text == text;
        if (hit) {
            cursor.next += i + 1;
            return true;
        }
    }
    return false;
}

ScenarioAction expectLog(const ScenarioArgs& a, bool contains) {
    const std::string text = a[0];
    // Captures a copy of the text, since the action runs after the compile step has returned. It
    // checks once and runs no frames; `wait-for` is the form that gives a line time to appear.
    return [text, contains](ScenarioRun& run) {
        if (findLog(run, text, contains)) return;
        // The full log is needed here because `recentLines` takes the cursor as an index into it.
        // The failed search did not move the cursor, so the message lists exactly the lines that
        // were searched.
        const auto lines = run.world().log().lines();
        auto& cursor = run.local<LogCursor>();
        run.fail(std::string("expected a log line ") + (contains ? "containing " : "") +
                 inQuotes(text) + "; " + recentLines(lines, cursor.next));
    };
}

ScenarioAction waitForLog(const ScenarioArgs& a) {
    const bool contains = a.choice(0, {"log", "log-contains"}) == 1;
    const std::string text = a[1];
    const float seconds = a.seconds(2, "MAXSECONDS");
    // Captures the arguments by value as well, because the last-frame message quotes the time as
    // it was written in the scenario.
    return [=](ScenarioRun& run) {
        // A line that is already in the log after the cursor satisfies the command at once,
        // without running a frame.
        if (findLog(run, text, contains)) return;
        const std::int64_t frames = ScenarioRun::framesFor(seconds);
        // With no frames queued the callback below would never be called, and the missing line
        // would go unreported, so the failure is raised here.
        if (frames == 0) {
            run.fail("no log line " + inQuotes(text) + " within 0 s");
            return;
        }
        // The search runs after each frame. On a hit the remaining frames are dropped; otherwise
        // the last one, index 59 of 60, reports the failure. The search comes before the
        // last-frame test, so a line logged in the final frame still counts.
        run.queueFrames(frames, {}, [=](ScenarioRun& r, std::int64_t i) {
            if (findLog(r, text, contains))
                r.endQueuedFrames();
            else if (i + 1 == frames)
                r.fail(std::string("no log line ") + (contains ? "containing " : "") +
                       inQuotes(text) + " within " + a[2] + " s");
        });
    };
}

// ---------------------------------------------------------------------------------------------
// press: on the next frame, from inside it (so that what the button does happens in the frame,
// as a tap would), the first active button on an object of that name.
ScenarioAction press(const ScenarioArgs& a) {
    const std::string name = a[0];
    return [name](ScenarioRun& run) {
        // Both flags are shared by the posted task and the after-frame callback. They live on the
        // heap because the task may still be waiting in the dispatcher when this action and its
        // frame are over.
        auto delivered = std::make_shared<bool>(false);
        auto cancelled = std::make_shared<bool>(false);
        // The task uses this pointer instead of `r`, which a by-value capture would try to copy as
        // a whole run. The run must therefore outlive the posted task.
        auto* runPtr = &run;
        // The first callback runs before the frame and posts the task; the second runs after it
        // and checks that the task was executed.
        run.queueFrames(
            1,
            [=](ScenarioRun& r, std::int64_t) {
                r.world().dispatcher().post([=] {
                    // Reached when the frame did not execute the task and the command has already
                    // failed. Without this test the button would be pressed in some later frame,
                    // in the middle of another command.
                    if (*cancelled) return;
                    *delivered = true;
                    // `delivered` is set before the press, so a press that fails reports its own
                    // reason and not the paused application as well.
                    switch (pressButton(runPtr->world(), name)) {
                        case PressOutcome::Pressed:
                            return;
                        case PressOutcome::NoObject:
                            runPtr->fail("press " + name + ": no object named " + inQuotes(name));
                            return;
                        case PressOutcome::NoButton:
                            runPtr->fail("press " + name + ": the object has no button");
                            return;
                        case PressOutcome::NotPressable:
                            runPtr->fail(
                                "press " + name +
                                ": the button is not on an active object (or is disabled)");
                            return;
                    }
                });
            },
            [=](ScenarioRun& r, std::int64_t) {
                // The task did not run during its frame. Setting `cancelled` disarms it before the
                // failure is reported.
                if (!*delivered) {
                    *cancelled = true;
                    r.fail("press " + name + ": the frame did not run (the application is paused)");
                }
            });
    };
}

// Shared by `key`, `key down` and `key up`, so they agree on the code. A bad key throws while the
// scenario is being compiled, before the action exists.
int keyCode(const ScenarioArgs& a) {
    const std::string& w = a[0];
    // The casts matter: `std::isalnum` and `std::toupper` are undefined for negative values other
    // than EOF, which a signed char can produce.
    const bool valid = w.size() == 1 && std::isalnum(static_cast<unsigned char>(w[0]));
    if (!valid) throw ScenarioSyntaxError("key: " + inQuotes(w) + " is not a letter or digit");
    // Letters are folded to upper case, so `a` and `A` both give 65 in ASCII; digits stay as they
    // are, and `7` gives 55.
    return std::toupper(static_cast<unsigned char>(w[0]));
}

ScenarioAction key(const ScenarioArgs& a) {
    const int code = keyCode(a);
    return [code](ScenarioRun& run) {
        // The key goes down before the frame and up after it, so it is held for exactly one frame.
        run.queueFrames(
            1, [code](ScenarioRun& r, std::int64_t) { r.world().input().setKey(code, true); },
            [code](ScenarioRun& r, std::int64_t) { r.world().input().setKey(code, false); });
    };
}

ScenarioAction drag(const ScenarioArgs& a) {
    const float x1 = a.number(0, "X1"), x2 = a.number(1, "X2");
    const float seconds = a.seconds(2, "S: the drag time");
    return [=](ScenarioRun& run) {
        // At least one step, because `n` is the divisor below. A time too short for a frame still
        // gives two frames, one at X1 and one at X2.
        const std::int64_t n = std::max<std::int64_t>(1, ScenarioRun::framesFor(seconds));
        // The height is read when the action runs, not when it is compiled, and is then fixed for
        // the whole drag: the movement is purely horizontal, at mid-screen.
        const float y = run.world().screenSize().y / 2;
        // Frame 0 goes down at X1; frames 1 ... n move evenly to X2; up from the next frame on.
        run.queueFrames(
            n + 1,
            [=](ScenarioRun& r, std::int64_t i) {
                // With X1 100, X2 300 and `n` 4, frames 0 to 4 place the pointer at 100, 150, 200,
                // 250 and 300. `t` reaches exactly 1 in the last frame.
                const float t = static_cast<float>(i) / static_cast<float>(n);
                r.setPointer(true, x1 + (x2 - x1) * t, y);
            },
            [=](ScenarioRun& r, std::int64_t i) {
                // Released only after the frame at X2 has run, so that frame still sees the
                // pointer down at the end point.
                if (i == n) r.setPointer(false, x2, y);
            });
    };
}

// ---------------------------------------------------------------------------------------------
constexpr const char* kExpectStoreUsage =
    "expect store KEY = VALUE | expect store KEY absent | expect store KEY between LO HI";

// The number of words and the second word choose the form: two with `absent`, four with `between`,
// three with `=`. The command table can only bound the count to 2 to 4, so any other combination
// is rejected here.
ScenarioAction expectStore(const ScenarioArgs& a) {
    const std::string keyName = a[0];
    if (a.size() == 2 && a[1] == "absent") {
        return [keyName](ScenarioRun& run) {
            // A named local is needed: `find`, `end` and the iterator used in the message must all
            // refer to the same container, and it has to live as long as they do.
            const auto all = run.world().store().all();
            auto it = all.find(keyName);
            if (it != all.end())
                run.fail("expected " + keyName + " absent, found " + valueText(it->second));
        };
    }
    if (a.size() == 4 && a[1] == "between") {
        // For values drawn at random (a coin reward): LO <= value <= HI.
        const float lo = a.number(2, "LO"), hi = a.number(3, "HI");
        // Keeps the bounds as the scenario spelled them, so the message does not show them
        // reformatted.
        const std::string range = a[2] + " ... " + a[3];
        return [=](ScenarioRun& run) {
            const auto all = run.world().store().all();
            auto it = all.find(keyName);
            if (it == all.end()) {
                run.fail("expected " + keyName + " in " + range + ", the key is absent");
                return;
            }
            // Int and float keys are both accepted. A double holds each int32 and each float
            // exactly, so the widening does not shift a value across a bound.
            const double v = std::visit([](auto x) { return static_cast<double>(x); }, it->second);
            // Written as a negated range test so that a stored NaN, for which both comparisons are
            // false, fails the expectation.
            if (!(v >= lo && v <= hi))
                run.fail("expected " + keyName + " in " + range + ", found " +
                         valueText(it->second));
        };
    }
    // The last form left. This check also guards the reads of `a[2]` below, since two words alone
    // can get this far.
    if (a.size() != 3 || a[1] != "=")
        throw ScenarioSyntaxError("usage: " + std::string(kExpectStoreUsage));
    const float expected = a.number(2, "VALUE");
    const std::string expectedText = a[2];
    // Whole numbers compare exactly with int keys, beyond a float's 24 bits.
    std::optional<std::int32_t> exactInt;
    {
        std::int32_t v = 0;
        // The whole word must be consumed. `10` sets `exactInt`, while `10.0` and `1e3` stop early
        // and a number outside int32 gives an error; in those cases it stays empty and the float
        // in `expected` is used.
        auto [end, ec] = std::from_chars(a[2].data(), a[2].data() + a[2].size(), v);
        if (ec == std::errc() && end == a[2].data() + a[2].size()) exactInt = v;
    }
    return [=](ScenarioRun& run) {
        const auto all = run.world().store().all();
        auto it = all.find(keyName);
        if (it == all.end()) {
            run.fail("expected " + keyName + " = " + expectedText + ", the key is absent");
            return;
        }
        // An int key is compared as an integer when the scenario gave one: 16777217 rounds to
        // 16777216 as a float and would match the wrong key value. A float key is allowed to
        // differ by 1e-4, so 0.30005 passes for 0.3 and 0.3002 does not. The tolerance is
        // absolute, and from 1024 up neighbouring floats are further apart than that, so there the
        // match has to be exact.
        bool same;
        if (const auto* i = std::get_if<std::int32_t>(&it->second))
            same = exactInt ? *i == *exactInt
                            : static_cast<double>(*i) == static_cast<double>(expected);
        else
            same = std::fabs(std::get<float>(it->second) - expected) <= 1e-4f;
        if (!same)
            run.fail("expected " + keyName + " = " + expectedText + ", found " +
                     valueText(it->second));
    };
}

// Serves both `expect active` and `expect inactive`. The path is compiled once, but the object is
// looked up when the action runs, because the scene may have changed by then.
ScenarioAction expectActive(const ScenarioArgs& a, bool wantActive) {
    const ObjectPath path = compileObjectPath(a[0]);
    return [=](ScenarioRun& run) {
        std::string why;
        SceneObject* o = resolveObjectPath(run.world(), path, why);
        // An object that cannot be found fails both forms: being absent does not count as
        // inactive. `why` is the reason left by the lookup.
        if (!o) {
            run.fail("expected " + path.text + (wantActive ? " active" : " inactive") + ": " + why);
            return;
        }
        // The test is on the state in the hierarchy, so an object that is switched on under an
        // inactive parent counts as inactive. The message tells that case from an object that is
        // switched off itself.
        if (o->activeInHierarchy() != wantActive) {
            std::string found = o->activeInHierarchy() ? "active"
                                : o->activeSelf()      ? "inactive (a parent is inactive)"
                                                       : "inactive";
            run.fail("expected " + path.text + (wantActive ? " active" : " inactive") + ", found " +
                     found);
        }
    };
}

// Compares the full label text exactly. Whether the object is active plays no part, so a hidden
// label can satisfy it; add `expect active` where visibility matters.
ScenarioAction expectText(const ScenarioArgs& a) {
    const ObjectPath path = compileObjectPath(a[0]);
    const std::string expected = a[1];
    return [=](ScenarioRun& run) {
        std::string why;
        SceneObject* o = resolveObjectPath(run.world(), path, why);
        if (!o) {
            run.fail("expected text " + inQuotes(expected) + " on " + path.text + ": " + why);
            return;
        }
        // Points into the component instead of copying the text, and is used only within this
        // action. If an object carries both kinds of label, the `UiText` is the one compared.
        const std::string* text = nullptr;
        if (auto* ui = o->getComponent<engine::UiText>())
            text = &ui->text;
        else if (auto* t3 = o->getComponent<engine::Text3D>())
            text = &t3->text;
        if (!text) {
            run.fail("expected text " + inQuotes(expected) + " on " + path.text +
                     ": the object has no text label");
            return;
        }
        if (*text != expected)
            run.fail("expected " + path.text + " to read " + inQuotes(expected) + ", found " +
                     inQuotes(*text));
    };
}

// Each entry's `compile` reads the arguments and returns the action to run later, so bad arguments
// surface as syntax errors and failed checks go through `run.fail`. An entry whose action queues
// frames sets `runsFrames`, and a new one should do the same. The designated initialisers have to
// follow the order in which the fields are declared.
const ScenarioCommands::Registration coreCommands{{
    {.name = "frames",
     .usage = "frames N",
     .minArgs = 1,
     .maxArgs = 1,
     .runsFrames = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::int64_t n = a.frameCount(0, "N");
         return [n](ScenarioRun& run) { run.queueFrames(n); };
     }},
    {.name = "wait",
     .usage = "wait SECONDS",
     .minArgs = 1,
     .maxArgs = 1,
     .runsFrames = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const float s = a.seconds(0, "SECONDS");
         // Uses the same conversion from seconds to frames as `wait-for` and `drag`, so equal
         // times mean equal frame counts in all three.
         return [s](ScenarioRun& run) { run.queueFrames(ScenarioRun::framesFor(s)); };
     }},
    {.name = "wait-for",
     .usage = "wait-for log|log-contains \"TEXT\" MAXSECONDS",
     .minArgs = 3,
     .maxArgs = 3,
     .runsFrames = true,
     .expectation = true,
     .compile = waitForLog},
    {.name = "press",
     .usage = "press NAME",
     .minArgs = 1,
     .maxArgs = 1,
     .runsFrames = true,
     .compile = press},
    {.name = "pointer down",
     .usage = "pointer down X Y",
     .minArgs = 2,
     .maxArgs = 2,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const float x = a.number(0, "X"), y = a.number(1, "Y");
         return [=](ScenarioRun& run) { run.setPointer(true, x, y); };
     }},
    {.name = "pointer move",
     .usage = "pointer move X Y",
     .minArgs = 2,
     .maxArgs = 2,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const float x = a.number(0, "X"), y = a.number(1, "Y");
         // The same call as `pointer down`: a move always leaves the pointer pressed, and without
         // an earlier `pointer down` it starts a press at this position.
         return [=](ScenarioRun& run) { run.setPointer(true, x, y); };
     }},
    {.name = "pointer up",
     .usage = "pointer up",
     .compile = [](const ScenarioArgs&) -> ScenarioAction {
         return [](ScenarioRun& run) {
             // Releases at the last known position, so the release does not also look like a jump
             // to somewhere else.
             run.setPointer(false, run.lastPointer().x, run.lastPointer().y);
         };
     }},
    {.name = "drag",
     .usage = "drag X1 X2 SECONDS",
     .minArgs = 3,
     .maxArgs = 3,
     .runsFrames = true,
     .compile = drag},
    {.name = "key",
     .usage = "key K",
     .minArgs = 1,
     .maxArgs = 1,
     .runsFrames = true,
     .compile = key},
    // A key held across frames: down from the next frame on, until `key up`.
    {.name = "key down",
     .usage = "key down K",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const int code = keyCode(a);
         // Runs no frame itself. The key stays down through the frames of the following commands;
         // `key down a` and `key up A` work as a pair, since both give the same code.
         return [code](ScenarioRun& run) { run.world().input().setKey(code, true); };
     }},
    {.name = "key up",
     .usage = "key up K",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const int code = keyCode(a);
         return [code](ScenarioRun& run) { run.world().input().setKey(code, false); };
     }},
    {.name = "pause",
     .usage = "pause",
     .compile = [](const ScenarioArgs&) -> ScenarioAction {
         // The state lasts until `resume`. A `press` in between fails if its frame does not
         // execute the posted task.
         return [](ScenarioRun& run) { run.world().setApplicationPaused(true); };
     }},
    {.name = "resume",
     .usage = "resume",
     .compile = [](const ScenarioArgs&) -> ScenarioAction {
         return [](ScenarioRun& run) { run.world().setApplicationPaused(false); };
     }},
    {.name = "device memory",
     .usage = "device memory MB",
     .minArgs = 1,
     .maxArgs = 1,
     .firstFrameOnly = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::int32_t mb = a.int32(0, "MB");
         // Rejected at compile time, before the scenario reaches the command. Zero is accepted.
         if (mb < 0) throw ScenarioSyntaxError("MB cannot be negative");
         return [mb](ScenarioRun& run) { run.world().device().setMemoryMB(mb); };
     }},
    {.name = "network",
     .usage = "network carrier|lan|off",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // The order must match the word list passed to `choice`, which returns the index of the
         // word: `lan` is 1 and selects `ViaLocalAreaNetwork`. Change both lists together.
         static const engine::Reachability values[] = {engine::Reachability::ViaCarrierData,
                                                       engine::Reachability::ViaLocalAreaNetwork,
                                                       engine::Reachability::NotReachable};
         const auto r = values[a.choice(0, {"carrier", "lan", "off"})];
         return [r](ScenarioRun& run) { run.world().device().setReachability(r); };
     }},
    {.name = "store set",
     .usage = "store set int|float KEY VALUE",
     .minArgs = 3,
     .maxArgs = 3,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::string k = a[1];
         // The written type decides how the key is stored, and so how `expect store` compares it:
         // exactly for an int and a whole number, within a tolerance for a float.
         if (a.choice(0, {"int", "float"}) == 0) {
             const std::int32_t v = a.int32(2, "VALUE");
             return [k, v](ScenarioRun& run) { run.world().store().setInt(k, v); };
         }
         const float v = a.number(2, "VALUE");
         return [k, v](ScenarioRun& run) { run.world().store().setFloat(k, v); };
     }},
    {.name = "store delete",
     .usage = "store delete KEY",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::string k = a[0];
         return [k](ScenarioRun& run) { run.world().store().deleteKey(k); };
     }},
    {.name = "expect log",
     .usage = "expect log \"TEXT\"",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) { return expectLog(a, false); }},
    {.name = "expect log-contains",
     .usage = "expect log-contains \"TEXT\"",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) { return expectLog(a, true); }},
    {.name = "expect no-log",
     .usage = "expect no-log \"TEXT\"",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::string text = a[0];
         return [text](ScenarioRun& run) {
             // Looks at the whole log from the cursor on and never moves the cursor, so the same
             // lines remain open to later expectations. Lines consumed by an earlier `expect log`
             // or `wait-for` are not considered, nor is anything logged after this command.
             const auto lines = run.world().log().lines();
             for (std::size_t i = run.local<LogCursor>().next; i < lines.size(); ++i)
                 if (lines[i].text == text) {
                     // Reports the first match. With 10 lines and a hit at index 7 the message
                     // says 3 lines from the end; the last line counts as 1.
                     run.fail("expected no log line " + inQuotes(text) + ", found one " +
                              std::to_string(lines.size() - i) + " lines from the end");
                     return;
                 }
         };
     }},
    {.name = "expect store",
     .usage = kExpectStoreUsage,
     .minArgs = 2,
     .maxArgs = 4,
     .expectation = true,
     .compile = expectStore},
    {.name = "expect scene",
     .usage = "expect scene NAME",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::string name = a[0];
         return [name](ScenarioRun& run) {
             const std::string& found = run.world().activeSceneName();
             // The name must match exactly. An empty name is reported as no scene, so the message
             // does not end in a pair of empty quotes.
             if (found != name)
                 run.fail("expected scene " + inQuotes(name) + ", found " +
                          (found.empty() ? std::string("no scene") : inQuotes(found)));
         };
     }},
    {.name = "expect active",
     .usage = "expect active PATH",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) { return expectActive(a, true); }},
    {.name = "expect inactive",
     .usage = "expect inactive PATH",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) { return expectActive(a, false); }},
    {.name = "expect text",
     .usage = "expect text PATH \"TEXT\"",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = expectText},
    {.name = "dump store",
     .usage = "dump store",
     .recordAsWritten = true,  // a replay prints the same where it reaches the line
     .compile = [](const ScenarioArgs&) -> ScenarioAction {
         return [](ScenarioRun& run) {
             // Prints one JSON object per key and line, for example
             // {"key":"coins","type":"int","value":5}. The type is written out because the number
             // alone need not show whether the key holds an int or a float; a float that is not
             // finite has the value null.
             for (const auto& [k, v] : run.world().store().all()) {
                 std::string line = "{\"key\":" + jsonString(k) + ",\"type\":";
                 if (const auto* i = std::get_if<std::int32_t>(&v))
                     line += "\"int\",\"value\":" + std::to_string(*i) + "}";
                 else
                     line += "\"float\",\"value\":" + floatText(std::get<float>(v)) + "}";
                 std::printf("%s\n", line.c_str());
             }
             // Output to a pipe or file is usually buffered, so the flush hands the dump over now
             // instead of at some later point or at exit.
             std::fflush(stdout);
         };
     }},
}};

}  // namespace
