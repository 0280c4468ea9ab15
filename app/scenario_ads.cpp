// Scenario commands of the ad network and the consent component, the design-event and ad
// checks, and the --analytics option.
//
// FORMAT:TIER names the ad unit of the active identifier record (FORMAT interstitial, rewarded,
// rewardedinterstitial, banner, adaptivebanner, smartbanner, mediumbanner or appopen; TIER H, M or
// L). Lines before the first frame configure the network before the boot scene exists.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ads/ad_formats.h"
#include "ads/ads_inspection.h"
#include "ads/ads_manager.h"
#include "ads/app_open.h"
#include "ads/event_log.h"
#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/output_files.h"
#include "app/scenario.h"
#include "content/ads_content.h"
#include "platform/ad_network.h"
#include "platform/settings_store.h"

namespace {

// A parsed FORMAT:TIER. It holds no unit id, since that depends on the configuration in force when
// the line runs; unitOf looks it up then. format is null only in a default-made value, as
// parseUnit throws on an unknown word.
struct AdUnitRef {
    const AdFormatWord* format = nullptr;
    AdTier tier = AdTier::High;
    std::string written;  // FORMAT:TIER as the script wrote it
    const std::string& text() const { return written; }
};

// Cuts at the first colon: rewarded:H gives the format rewarded and the tier H, while rewarded:H:x
// fails on the tier H:x. Both halves are checked when the script is read, so a typing error stops
// it before the game starts.
AdUnitRef parseUnit(const ScenarioArgs& a, std::size_t i) {
    const std::string& w = a[i];
    const auto colon = w.find(':');
    if (colon == std::string::npos)
        throw ScenarioSyntaxError("expected FORMAT:TIER, found " + inQuotes(w));
    const std::string format = w.substr(0, colon), tier = w.substr(colon + 1);
    AdUnitRef ref{findAdFormat(format), AdTier::High, w};
    if (!ref.format)
        throw ScenarioSyntaxError("unknown ad format " + inQuotes(format) + " (" +
                                  adFormatWordList() + ")");
    const auto t = tierOfLetter(tier);
    if (!t) throw ScenarioSyntaxError("unknown tier " + inQuotes(tier) + " (H, M or L)");
    ref.tier = *t;
    return ref;
}

// Lines may run while the game has no configuration yet, in which case the defaults stand in.
// unitOf falls back the same way, so the unit id and the network come from the same settings.
engine::AdNetwork& network(ScenarioRun& run) {
    static const content::GameConfig defaults;
    const auto& config = run.game().config;
    return content::adNetwork(run.world(), config ? *config : defaults);
}

// The unit id of FORMAT:TIER, or empty after failing the run.
std::string unitOf(ScenarioRun& run, const AdUnitRef& ref) {
    static const content::GameConfig defaults;
    const auto& config = run.game().config;
    // A local copy that lives until the function returns, so id may refer into it; the caller gets
    // a string of its own.
    const auto settings = (config ? *config : defaults).ads.manager;
    const std::string& id = adUnitOf(settings, *ref.format, ref.tier);
    // fail() does not throw, so the empty id is the signal to callers: they return without
    // touching the network, and the message has already been printed.
    if (id.empty()) run.fail(ref.text() + " has no ad unit in the active identifier record");
    return id;
}

// A word and, for the choices that need one, the message after it.
struct Outcome {
    // Index into the list of choices given to outcome(), which the commands map to enum values by
    // position.
    std::size_t choice;
    std::string message;
};
// Checks what minArgs and maxArgs cannot express, that the message is there exactly when the
// choice needs one. In ads fill rewarded:H error "no fill" the choice is at i = 1, so error
// requires 3 words, while ok requires 2.
Outcome outcome(const ScenarioArgs& a, std::size_t i, const std::vector<std::string>& choices,
                std::size_t withMessage) {
    Outcome o{a.choice(i, choices), {}};
    if (o.choice == withMessage) {
        if (a.size() != i + 2)
            throw ScenarioSyntaxError(inQuotes(choices[withMessage]) + " needs a \"MESSAGE\"");
        o.message = a[i + 1];
    } else if (a.size() != i + 1) {
        throw ScenarioSyntaxError(inQuotes(choices[o.choice]) + " takes no message");
    }
    return o;
}

bool yesNo(const ScenarioArgs& a, std::size_t i) { return a.choice(i, {"yes", "no"}) == 0; }

// Builds an action that reads the consent settings, changes a part and writes them back. Each
// consent line thus leaves alone what earlier lines set in the other fields.
template <class Change>
ScenarioAction consentChange(Change change) {
    return [change](ScenarioRun& run) {
        auto& n = network(run);
        auto c = n.consent();
        change(c);
        n.setConsent(c);
    };
}

// Remembers for one run whether an ads adapter line has already replaced the network's adapter
// list.
struct AdapterLines {
    bool replaced = false;
};

// Position in the design-event log from which the next check looks. Both event checks get the same
// one through run.local, so it lasts for the run and begins at 0.
struct EventCursor {
    std::size_t next = 0;
};

std::string recentEvents(const std::vector<DesignEventLog::Event>& events, std::size_t from) {
    // Also keeps the unsigned subtraction below from wrapping round when from lies past the end.
    if (from >= events.size()) return "no design events since the cursor";
    std::string out =
        std::to_string(events.size() - from) + " design events since the cursor, the last: ";
    // Names at most three events. With five events and from 0, first is 2 and the message gives
    // the count 5 and the last three names.
    const std::size_t first = events.size() - from > 3 ? events.size() - 3 : from;
    for (std::size_t i = first; i < events.size(); ++i)
        out += (i > first ? ", " : "") + inQuotes(events[i].name);
    return out;
}

// Replay delivery: answers named for a boundary that found none.
struct UnmatchedCheck {
    // Set once failOnUnmatched runs every frame, so that a second ads delivery replay line does
    // not hook it again.
    bool hooked = false;
};
// Runs before each later frame once replay delivery is chosen, and ahead of each ads deliver line.
// Only the first missed answer is reported, which is enough because the run keeps just its first
// failure.
void failOnUnmatched(ScenarioRun& run) {
    const auto missed = network(run).takeUnmatchedDeliveries();
    if (!missed.empty())
        run.fail("ads deliver: " + missed.front() +
                 " (the replay went another way than the run it was recorded from)");
}

// Keeps the order of deliveryEvents(), because ads deliver uses the index of the chosen name to
// pick the row.
std::vector<std::string> deliveryEventNames() {
    std::vector<std::string> names;
    for (const auto& e : engine::AdNetwork::deliveryEvents()) names.push_back(e.name);
    return names;
}

// Number of ads call lines that got as far as the manager in this run; it numbers the reward
// messages in the log.
struct RewardCount {
    int calls = 0;
};

std::vector<std::string> readingNames() {
    std::vector<std::string> names;
    for (const auto& row : adsInspectionTable()) names.push_back(row.name);
    return names;
}

// Same order as adsActionTable(), since ads call turns the position of the name back into the row.
std::vector<std::string> actionNames() {
    std::vector<std::string> names;
    for (const auto& action : adsActionTable()) names.push_back(action.name);
    return names;
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : separator) + w;
    return out;
}

// In each entry the outer lambda checks the words when the script is read, and the lambda it
// returns does the work when the line is reached. The inner one captures by value because it
// outlives the call to compile. Some usage strings are put together from tables while this object
// is constructed, so those tables have to be usable during static initialisation.
const ScenarioCommands::Registration registration{{
    {.name = "ads fill",
     .usage = "ads fill FORMAT:TIER ok|empty|error \"MESSAGE\"",
     .minArgs = 2,
     .maxArgs = 3,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto ref = parseUnit(a, 0);
         const auto o = outcome(a, 1, {"ok", "empty", "error"}, 2);
         // In the order of the words given to outcome() above; a new choice has to go into both at
         // the same place. Being static, the array needs no capture.
         static const engine::UnitBehaviour::Fill fills[] = {engine::UnitBehaviour::Fill::Ok,
                                                             engine::UnitBehaviour::Fill::Empty,
                                                             engine::UnitBehaviour::Fill::Error};
         return [ref, o](ScenarioRun& run) {
             const auto id = unitOf(run, ref);
             // For ok and empty the message is an empty string, as outcome() allows one only after
             // error.
             if (!id.empty()) network(run).setFill(id, fills[o.choice], o.message);
         };
     }},
    {.name = "ads show",
     .usage = "ads show FORMAT:TIER ok|fail \"MESSAGE\"",
     .minArgs = 2,
     .maxArgs = 3,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto ref = parseUnit(a, 0);
         // The message belongs to choice 1, fail; ok with a message is a syntax error.
         const auto o = outcome(a, 1, {"ok", "fail"}, 1);
         return [ref, o](ScenarioRun& run) {
             const auto id = unitOf(run, ref);
             if (!id.empty()) network(run).setShow(id, o.choice == 0, o.message);
         };
     }},
    {.name = "ads reward",
     .usage = "ads reward FORMAT:TIER earn|none",
     .minArgs = 2,
     .maxArgs = 2,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto ref = parseUnit(a, 0);
         const bool earn = a.choice(1, {"earn", "none"}) == 0;
         return [ref, earn](ScenarioRun& run) {
             const auto id = unitOf(run, ref);
             if (!id.empty()) network(run).setReward(id, earn);
         };
     }},
    {.name = "ads paid",
     .usage = "ads paid FORMAT:TIER MICROS",
     .minArgs = 2,
     .maxArgs = 2,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto ref = parseUnit(a, 0);
         const std::int64_t micros = a.nonNegative(1, "MICROS");
         return [ref, micros](ScenarioRun& run) {
             const auto id = unitOf(run, ref);
             if (!id.empty()) network(run).setPaid(id, micros);
         };
     }},
    // `ads latency FRAMES`: every answer without a latency of its own; with FORMAT:TIER, that
    // unit's own (`network`: it follows the network's again).
    {.name = "ads latency",
     .usage = "ads latency [FORMAT:TIER] FRAMES|network",
     .minArgs = 1,
     .maxArgs = 2,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // The frame count is the last word in both forms, so its place follows from the number of
         // words.
         const std::size_t at = a.size() - 1;
         std::optional<int> frames;
         // The word network has a meaning only after a unit. On its own it goes to nonNegative and
         // is refused as not a number.
         if (a.size() == 1 || a[at] != "network") {
             const auto n = a.nonNegative(at, "FRAMES");
             // Also keeps the value within int for the cast that follows.
             if (n > 100000) throw ScenarioSyntaxError("FRAMES is more than 100000");
             frames = static_cast<int>(n);
         }
         // Without a unit, frames has been filled above, so it can be dereferenced here.
         if (a.size() == 1) return [frames](ScenarioRun& run) { network(run).setLatency(*frames); };
         const auto ref = parseUnit(a, 0);
         return [ref, frames](ScenarioRun& run) {
             const auto id = unitOf(run, ref);
             if (id.empty()) return;
             auto& n = network(run);
             // The unit's settings are read, changed in one field and written back, so its other
             // behaviour stays. An empty frames takes away the unit's own latency.
             auto b = n.unit(id);
             b.latencyFrames = frames;
             n.setUnit(id, b);
         };
     }},
    // `replay`: answers run only as `ads deliver` lines name them (a recording of a run with
    // thread delivery says in which order the threads ran them).
    {.name = "ads delivery",
     .usage = "ads delivery inline|thread|replay",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // Listed in the order of the words in the choice below, which supplies the index.
         static const engine::AdNetwork::Delivery modes[] = {engine::AdNetwork::Delivery::Inline,
                                                             engine::AdNetwork::Delivery::Thread,
                                                             engine::AdNetwork::Delivery::Replay};
         const auto d = modes[a.choice(0, {"inline", "thread", "replay"})];
         return [d](ScenarioRun& run) {
             // Whether threads exist depends on the build and not on the script, so this is a
             // failed run (exit 1) and not a malformed line.
             if (d == engine::AdNetwork::Delivery::Thread &&
                 !engine::AdNetwork::threadsAvailable()) {
                 run.fail(
                     "ads delivery thread: this build has no threads (the browser's), so no "
                     "answer can come from the network's threads");
                 return;
             }
             network(run).setDelivery(d);
             auto& check = run.local<UnmatchedCheck>();
             // The hook is added on the first replay line only. It stays for the rest of the run,
             // even if a later line picks another delivery.
             if (d != engine::AdNetwork::Delivery::Replay || check.hooked) return;
             check.hooked = true;
             run.onEveryFrame(failOnUnmatched);
         };
     }},
    // `ads deliver N EVENT [UNIT] [now]`: with replay delivery, the network's answer number N,
    // which is EVENT of UNIT (FORMAT:TIER, or the unit id itself), runs at the next frame
    // boundary after those named before it; with `now`, at once.
    {.name = "ads deliver",
     .usage = "ads deliver N " + joined(deliveryEventNames(), "|") + " [FORMAT:TIER|UNIT] [now]",
     .minArgs = 2,
     .maxArgs = 4,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::int64_t number = a.nonNegative(0, "N");
         // nonNegative lets 0 through, but no answer has that number.
         if (number == 0) throw ScenarioSyntaxError("N: answers are numbered from 1");
         const auto& event = engine::AdNetwork::deliveryEvents()[a.choice(1, deliveryEventNames())];
         // Index of the first word after the event and, where the event has one, its unit: 2 or 3.
         std::size_t next = 2;
         std::optional<AdUnitRef> ref;
         std::string unitId;
         if (event.ofUnit) {
             // The word now is reserved for the ending, so it is not taken for a unit id.
             if (a.size() < 3 || a[2] == "now")
                 throw ScenarioSyntaxError(std::string(event.name) + " needs the unit it is of");
             // A colon decides how the unit is read: with one it must be a valid FORMAT:TIER,
             // without one the word is passed on as the id.
             if (a[2].find(':') != std::string::npos)
                 ref = parseUnit(a, 2);
             else
                 unitId = a[2];
             next = 3;
         }
         // With a unit next is 3, so now counts only as the fourth and last word.
         const bool now = a.size() == next + 1 && a[next] == "now";
         // Catches what is left over. Four words with next at 3 pass if the last is now; otherwise
         // 4 > 3 and the line is refused.
         if (a.size() > next + (now ? 1 : 0))
             throw ScenarioSyntaxError(event.ofUnit ? "after the unit only \"now\" may follow"
                                                    : std::string(event.name) + " is of no unit");
         return [number, name = std::string(event.name), ref, unitId, now](ScenarioRun& run) {
             // Answers missed earlier are reported before this line adds its own. As the first
             // failure is the one kept, the message then points to where the replay began to
             // differ.
             failOnUnmatched(run);
             const std::string id = ref ? unitOf(run, *ref) : unitId;
             // Only a FORMAT:TIER that found no unit stops here, and unitOf has already failed the
             // run. An event of no unit goes on with an empty id.
             if (ref && id.empty()) return;
             auto& n = network(run);
             if (n.delivery() != engine::AdNetwork::Delivery::Replay)
                 return run.fail("ads deliver: the network is not in replay delivery");
             // The network answers with a reason when it refuses the delivery, and with an empty
             // string when it accepts it.
             const std::string why =
                 n.deliver({static_cast<std::uint64_t>(number), name, id, now}, now);
             if (!why.empty())
                 run.fail("ads deliver: " + why +
                          " (the replay went another way than the run it was recorded from)");
         };
     }},
    {.name = "ads close",
     .usage = "ads close",
     .compile = [](const ScenarioArgs&) -> ScenarioAction {
         return [](ScenarioRun& run) {
             if (!network(run).closeAdOnScreen()) run.fail("ads close: no ad is on screen");
         };
     }},
    // `ads settle`: the network's threads finish what is due before the script goes on;
    // `ads settle each-frame`: the same before every later frame, so a chain of answers keeps
    // pace with the frames however busy the machine is (each answer still runs on its worker,
    // alongside the frame that follows its boundary).
    {.name = "ads settle",
     .usage = "ads settle [each-frame]",
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // choice() returns 0 or throws, so a word other than each-frame is a syntax error and is
         // not ignored.
         const bool eachFrame = a.size() == 1 && a.choice(0, {"each-frame"}) == 0;
         // Captures nothing, so the same lambda serves for the single call and as the hook for
         // every frame.
         auto settle = [](ScenarioRun& run) {
             // A recorder writes what came before the settle ahead of what it delivers.
             if (run.game().beforeScriptLine) run.game().beforeScriptLine({});
             // Waits in real time, not in frames. The limit turns an answer that does not come
             // into a failed line instead of a script that hangs.
             if (!network(run).awaitDueDeliveries(std::chrono::seconds(20)))
                 run.fail("ads settle: the network's threads did not deliver within 20 s");
         };
         return [eachFrame, settle](ScenarioRun& run) {
             // Settles once at the line itself even with each-frame, since the hook runs only
             // before later frames.
             settle(run);
             if (eachFrame) run.onEveryFrame(settle);
         };
     }},
    {.name = "ads adapter",
     .usage = "ads adapter \"CLASS\" ready|notready \"DESCRIPTION\"",
     .minArgs = 3,
     .maxArgs = 3,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::string cls = a[0];
         const bool ready = a.choice(1, {"ready", "notready"}) == 0;
         const std::string description = a[2];
         return [cls, ready, description](ScenarioRun& run) {
             auto& n = network(run);
             auto& lines = run.local<AdapterLines>();
             // The first such line of a run starts from an empty list and so drops what the
             // network had; later lines add to what the earlier ones built. Two lines therefore
             // leave exactly two entries, in script order.
             auto map = lines.replaced ? n.adapters() : engine::AdapterStatusMap{};
             lines.replaced = true;
             map.push_back({cls,
                            {ready ? engine::AdapterState::Ready : engine::AdapterState::NotReady,
                             description}});
             n.setAdapters(std::move(map));
         };
     }},
    {.name = "consent update",
     .usage = "consent update ok|error \"MESSAGE\"",
     .minArgs = 1,
     .maxArgs = 2,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto o = outcome(a, 0, {"ok", "error"}, 1);
         return consentChange([o](engine::ConsentBehaviour& c) {
             // ok clears an error that an earlier line set; error stores the message, even an
             // empty one, as a present value.
             c.updateError = o.choice == 1 ? std::optional<std::string>(o.message) : std::nullopt;
         });
     }},
    {.name = "consent form",
     .usage = "consent form required|notrequired|error \"MESSAGE\"",
     .minArgs = 1,
     .maxArgs = 2,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto o = outcome(a, 0, {"required", "notrequired", "error"}, 2);
         // Matches the order of required, notrequired, error in the line above.
         static const engine::ConsentBehaviour::Form forms[] = {
             engine::ConsentBehaviour::Form::Required, engine::ConsentBehaviour::Form::NotRequired,
             engine::ConsentBehaviour::Form::Error};
         return consentChange([o](engine::ConsentBehaviour& c) {
             c.form = forms[o.choice];
             // Written for each choice: after required or notrequired the message is empty, which
             // removes the text of an earlier error.
             c.formError = o.message;
         });
     }},
    {.name = "consent canrequest",
     .usage = "consent canrequest yes|no",
     .minArgs = 1,
     .maxArgs = 1,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const bool yes = yesNo(a, 0);
         return consentChange([yes](engine::ConsentBehaviour& c) { c.canRequestAds = yes; });
     }},
    {.name = "consent available",
     .usage = "consent available yes|no",
     .minArgs = 1,
     .maxArgs = 1,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const bool yes = yesNo(a, 0);
         return consentChange([yes](engine::ConsentBehaviour& c) { c.formAvailable = yes; });
     }},
    {.name = "consent status",
     .usage = "consent status notdetermined|notrequired|required|obtained",
     .minArgs = 1,
     .maxArgs = 1,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // Same order as the words in the choice below, whose index picks the value.
         static const engine::ConsentStatus values[] = {
             engine::ConsentStatus::NotDetermined, engine::ConsentStatus::NotRequired,
             engine::ConsentStatus::Required, engine::ConsentStatus::Obtained};
         const auto s =
             values[a.choice(0, {"notdetermined", "notrequired", "required", "obtained"})];
         return consentChange([s](engine::ConsentBehaviour& c) { c.status = s; });
     }},
    {.name = "expect event",
     .usage = "expect event \"NAME\"",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::string name = a[0];
         return [name](ScenarioRun& run) {
             // A reference, so moving it below is seen by the next event check of the run.
             auto& cursor = run.local<EventCursor>();
             // Takes only the events from the cursor on; indices into since.events count from
             // since.first.
             const auto since = DesignEventLog::instance().since(cursor.next);
             for (std::size_t i = 0; i < since.events.size(); ++i)
                 if (since.events[i].name == name) {
                     // Moves just past the match: with first at 10 and the match at i = 2, next
                     // becomes 13. Events passed over on the way are out of reach for later
                     // checks, so a script has to expect events in the order they happen. Without
                     // a match the cursor stays.
                     cursor.next = since.first + i + 1;
                     return;
                 }
             run.fail("expected design event " + inQuotes(name) + "; " +
                      recentEvents(since.events, 0));
         };
     }},
    {.name = "expect no-event",
     .usage = "expect no-event \"NAME\"",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::string name = a[0];
         return [name](ScenarioRun& run) {
             // Looks from the cursor to the end of the log and does not move it. An event that an
             // earlier expect event has already passed does not count, and a later expect event
             // still sees all that this check looked at.
             const auto since = DesignEventLog::instance().since(run.local<EventCursor>().next);
             for (const DesignEventLog::Event& e : since.events)
                 if (e.name == name) {
                     run.fail("expected no design event " + inQuotes(name) + ", found one");
                     return;
                 }
         };
     }},
    {.name = "expect ad",
     .usage = "expect ad FORMAT:TIER|none",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // Tested before parseUnit, which would refuse none for its lack of a colon.
         const bool none = a[0] == "none";
         const AdUnitRef ref = none ? AdUnitRef{} : parseUnit(a, 0);
         return [none, ref](ScenarioRun& run) {
             const auto shown = network(run).adOnScreen();
             const std::string found = shown ? std::string(engine::adFormatName(shown->format)) +
                                                   " ad of unit " + inQuotes(shown->unitId)
                                             : std::string("no ad on screen");
             // Returns before ref is used, whose format is null in this case.
             if (none) {
                 if (shown) run.fail("expected no ad on screen, found the " + found);
                 return;
             }
             const auto id = unitOf(run, ref);
             if (id.empty()) return;
             // Compares the format as well as the id, so an ad of another format does not pass
             // merely because it has the same unit id.
             if (!shown || shown->format != ref.format->format || shown->unitId != id)
                 run.fail("expected the " + ref.text() + " ad (unit " + inQuotes(id) +
                          ") on screen, found " + (shown ? "the " + found : found));
         };
     }},
    {.name = "ads call",
     .usage = "ads call " + joined(actionNames(), "|"),
     .minArgs = 1,
     .maxArgs = 1,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // A pointer to the row is kept until the line runs, so the action table has to be one
         // lasting object and not a copy made per call.
         const AdsAction* action = &adsActionTable()[a.choice(0, actionNames())];
         return [action](ScenarioRun& run) {
             // As the game calls it, failures swallowed; the rewarded formats' delegate writes
             // "scenario reward N", N counting the script's "ads call" lines.
             auto* m = run.world().findObjectOfType<Corvane_Admob_AdsManager>();
             // The manager is an object of the scene, so the line fails when it runs before one
             // exists.
             if (!m) {
                 run.fail("ads call: no ads manager in the scene");
                 return;
             }
             // Counts every ads call line that finds the manager, whether or not its action gives
             // a reward. The N in the log is therefore the position of the line among them, not
             // the number of rewards.
             const int n = ++run.local<RewardCount>().calls;
             // The reward may come frames after this action has returned, so the delegate captures
             // the log's address and the number by value and does not refer to locals.
             engine::DebugLog* log = &run.world().log();
             const Corvane_MediationHandler::RewardUserDelegate reward = [log, n] {
                 log->info("scenario reward " + std::to_string(n));
             };
             // The facade argument goes unused: the action works on the manager, and callFacade
             // supplies the way of calling.
             callFacade(run.world(), [&](Corvane_MediationHandler&) { action->run(*m, reward); });
         };
     }},
    {.name = "expect ads",
     .usage = "expect ads NAME VALUE",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // The name is checked against the inspection table when the script is read, so a misspelt
         // one does not wait until the line is reached.
         const std::string name = readingNames()[a.choice(0, readingNames())];
         const std::string value = a[1];
         return [name, value](ScenarioRun& run) {
             const auto found = readAdsValue(run.world(), name);
             // Compared as text: VALUE has to be spelt just as readAdsValue writes it, so 1 and 01
             // differ.
             if (found != value)
                 run.fail("expected ads " + name + " " + value + ", found " + found);
         };
     }},
    {.name = "expect quality",
     .usage = "expect quality LEVEL",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::int32_t level = a.int32(0, "LEVEL");
         return [level](ScenarioRun& run) {
             // Read when the line runs, so it shows the level in force at that point of the
             // script.
             const int found = run.world().device().qualityLevel();
             if (found != level)
                 run.fail("expected quality level " + std::to_string(level) + ", found " +
                          std::to_string(found));
         };
     }},
    {.name = "expect timescale",
     .usage = "expect timescale VALUE",
     .minArgs = 1,
     .maxArgs = 1,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const float value = a.number(0, "VALUE");
         return [value](ScenarioRun& run) {
             const float found = run.world().time().timeScale();
             // Allows for float rounding: against 0.3 a scale of 0.30005 passes and 0.301 fails.
             if (std::fabs(found - value) > 1e-4f)
                 run.fail("expected time scale " + std::to_string(value) + ", found " +
                          std::to_string(found));
         };
     }},
}};

// Each design event as one JSON line (name, frame, time), appended; off by default. The file is
// checked with the run's other outputs and opened only then.
const CommandLineOptions::Registration analyticsOption([](CLI::App& app) {
    // Parsing the option only declares the output. The inner function does the opening when the
    // outputs are checked, and reports failure through its text, with an empty string for success.
    app.add_option_function<std::string>(
           "--analytics",
           [](const std::string& path) {
               outputs::declare("--analytics", path, outputs::Mode::Append, [path] {
                   // Installed only when the option is given, and before writeTo, which works on
                   // the instance.
                   DesignEventLog::install();
                   std::string error;
                   if (!DesignEventLog::instance().writeTo(path, error))
                       return "cannot write " + path + ": " + error;
                   // Registered only once the file is open, so a run that could not open it does
                   // not try to close it.
                   outputs::atEnd([path] {
                       std::string error;
                       // Closing is where a write that failed during the run comes to light. By
                       // then the run is over, so it is reported as a failed output and not as a
                       // failed script line.
                       if (!DesignEventLog::instance().closeFile(error))
                           outputs::failed("shoe-runner: --analytics: cannot write " + path + ": " +
                                           error + "; events from then on were lost");
                   });
                   return std::string();
               });
           },
           "Append every analytics design event to FILE, one JSON line each (name, frame, time); "
           "never the save store or a file the run reads")
        ->type_name("FILE");
});

}  // namespace

// ---------------------------------------------------------------------------------------------
// Banner views: what is on screen, clicks, the network's refresh, the facade's banner operations
// and the slots' state.
namespace {

// Words of the formats that have a banner kind, in table order. Since these are taken from the
// table itself, findAdFormat finds each of them again.
std::vector<std::string> bannerWords() {
    std::vector<std::string> words;
    for (const auto& f : adFormatWords())
        if (f.banner) words.push_back(f.word);
    return words;
}

// The index of a word is cast to BannerPosition and compared with the position of a view, so the
// order here must stay that of the enum.
const std::vector<std::string> kPositions = {"top",         "bottom",       "top-left", "top-right",
                                             "bottom-left", "bottom-right", "centre"};

// After this check ref.format->banner holds a value, and the banner commands dereference it
// without testing again.
AdUnitRef parseBannerUnit(const ScenarioArgs& a, std::size_t i) {
    const AdUnitRef ref = parseUnit(a, i);
    if (!ref.format->banner)
        throw ScenarioSyntaxError(inQuotes(ref.format->word) + " is no banner (" +
                                  adFormatWordList(true) + ")");
    return ref;
}

// The newest live view of FORMAT:TIER.
std::optional<engine::BannerInfo> bannerOf(ScenarioRun& run, const AdUnitRef& ref,
                                           const std::string& unit) {
    const auto views = network(run).banners();
    // Walks from the back because newer views come later in the list. The unit id alone does not
    // decide: the size has to fit the banner kind too, so that views of different kinds under one
    // id are told apart.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (it->unitId == unit && bannerViewFits(*ref.format->banner, it->size)) return *it;
    return std::nullopt;
}

// Gives the state for failure messages, including whether the view is loaded, which expect banner
// itself does not check.
std::string describe(const engine::BannerInfo& b) {
    return std::string(b.visible ? "visible" : "hidden") + " at " +
           engine::adPositionName(b.position) + (b.loaded ? ", loaded" : ", not loaded");
}

std::vector<std::string> slotFields() {
    const auto fields = bannerSlotFields();
    return {fields.begin(), fields.end()};
}

// A second registration into the same table, so these commands are found exactly like the ones
// above.
const ScenarioCommands::Registration bannerRegistration{{
    {.name = "expect banner",
     .usage = "expect banner FORMAT:TIER visible|hidden|absent [POSITION]",
     .minArgs = 2,
     .maxArgs = 3,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto ref = parseBannerUnit(a, 0);
         const std::size_t state = a.choice(1, {"visible", "hidden", "absent"});
         std::optional<std::size_t> pos;
         if (a.size() == 3) {
             // maxArgs allows a third word for every state, so the one pairing that makes no sense
             // is refused here.
             if (state == 2) throw ScenarioSyntaxError("an absent banner has no POSITION");
             pos = a.choice(2, kPositions);
         }
         return [ref, state, pos](ScenarioRun& run) {
             const auto unit = unitOf(run, ref);
             if (unit.empty()) return;
             const auto b = bannerOf(run, ref, unit);
             const std::string what = "the " + ref.text() + " banner (unit " + inQuotes(unit) + ")";
             // Absent means no view at all: a hidden view still exists and fails the check.
             if (state == 2) {
                 if (b) run.fail("expected no view of " + what + ", found one " + describe(*b));
                 return;
             }
             if (!b) {
                 run.fail("expected " + what + " " + (state == 0 ? "visible" : "hidden") +
                          ", but it has no view");
                 return;
             }
             // Without a POSITION in the script, any place will do.
             const bool posOk = !pos || static_cast<std::size_t>(b->position) == *pos;
             // State 0 wants the view visible and state 1 wants it hidden, so one comparison
             // serves both.
             if (b->visible != (state == 0) || !posOk)
                 run.fail("expected " + what + " " + (state == 0 ? "visible" : "hidden") +
                          (pos ? " at " + kPositions[*pos] : std::string()) + ", found it " +
                          describe(*b));
         };
     }},
    {.name = "expect banner-views",
     .usage = "expect banner-views FORMAT:TIER COUNT",
     .minArgs = 2,
     .maxArgs = 2,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto ref = parseBannerUnit(a, 0);
         const auto count = a.nonNegative(1, "COUNT");
         return [ref, count](ScenarioRun& run) {
             const auto unit = unitOf(run, ref);
             if (unit.empty()) return;
             std::int64_t found = 0;
             // Each comparison adds 1 or 0. Hidden views and views not yet loaded count too, since
             // only the unit and the size are looked at.
             for (const auto& b : network(run).banners())
                 found += b.unitId == unit && bannerViewFits(*ref.format->banner, b.size);
             if (found != count)
                 run.fail("expected " + std::to_string(count) + " live views of the " + ref.text() +
                          " banner, found " + std::to_string(found));
         };
     }},
    {.name = "ads click",
     .usage = "ads click FORMAT:TIER",
     .minArgs = 1,
     .maxArgs = 1,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const auto ref = parseBannerUnit(a, 0);
         return [ref](ScenarioRun& run) {
             const auto unit = unitOf(run, ref);
             if (unit.empty()) return;
             const auto b = bannerOf(run, ref, unit);
             // A click needs a view that is both visible and loaded. The message adds the state
             // found, so that a hidden banner can be told from one that has no view.
             if (!b || !b->visible || !b->loaded) {
                 run.fail("ads click: the " + ref.text() + " banner is not on screen" +
                          (b ? " (" + describe(*b) + ")" : std::string(" (no view)")));
                 return;
             }
             // Only the unit id is passed on; the view found above serves for the check.
             network(run).clickBanner(unit);
         };
     }},
    {.name = "ads refresh",
     .usage = "ads refresh",
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs&) -> ScenarioAction {
         // Every loaded view asks for a fresh ad, as the network does on its own timer.
         return [](ScenarioRun& run) { network(run).refreshBanners(); };
     }},
    {.name = "ads banner",
     .usage = "ads banner load|show|hide banner|adaptivebanner|smartbanner|mediumbanner "
              "[POSITION]",
     .minArgs = 2,
     .maxArgs = 3,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::size_t op = a.choice(0, {"load", "show", "hide"});
         // The word comes from bannerWords(), so neither the format nor its banner kind can be
         // empty here.
         const BannerKind kind = *findAdFormat(bannerWords()[a.choice(1, bannerWords())])->banner;
         // Both sides have to agree: show with a POSITION and load or hide without one pass, while
         // the other two pairings are errors.
         if ((op == 1) != (a.size() == 3))
             throw ScenarioSyntaxError(op == 1 ? "show needs a POSITION"
                                               : "only show takes a POSITION");
         // For load and hide the position is only a filler, as the calls below read it for show
         // alone.
         const auto pos =
             op == 1 ? static_cast<BannerPosition>(a.choice(2, kPositions)) : BannerPosition::Top;
         return [op, kind, pos](ScenarioRun& run) {
             auto* m = run.world().findObjectOfType<Corvane_Admob_AdsManager>();
             // Looked up for every kind, although only the smart banner's load uses it, so each
             // ads banner line fails alike when the scene has no manager.
             if (!m) {
                 run.fail("ads banner: no ads manager in the scene");
                 return;
             }
             // Through the facade, as the game calls it; the smart banner's load is the manager's.
             callFacade(run.world(), [&](Corvane_MediationHandler& f) {
                 // The kind picks the group of calls and op picks one of the three in it, so
                 // exactly one call is made per line.
                 switch (kind) {
                     case BannerKind::Small:
                         if (op == 0) f.LoadSmallBanner();
                         if (op == 1) f.ShowSmallBanner(pos);
                         if (op == 2) f.hideSmallBanner();
                         break;
                     case BannerKind::SmallAdaptive:
                         if (op == 0) f.LoadSmallAdaptiveBanner();
                         if (op == 1) f.ShowSmallAdaptiveBanner(pos);
                         if (op == 2) f.HideSmallAdaptiveBanner();
                         break;
                     case BannerKind::SmallSmart:
                         if (op == 0) m->LoadSmallSmartBanner();
                         if (op == 1) f.ShowSmallSmartBanner(pos);
                         if (op == 2) f.HideSmallSmartBannerEvent();
                         break;
                     case BannerKind::Medium:
                         if (op == 0) f.LoadMediumBanner();
                         if (op == 1) f.ShowMediumBanner(pos);
                         if (op == 2) f.hideMediumBanner();
                         break;
                 }
             });
         };
     }},
    {.name = "expect banner-slot",
     .usage = "expect banner-slot " + joined(bannerWords(), "|") + " " + joined(slotFields(), "|") +
              " VALUE",
     .minArgs = 3,
     .maxArgs = 3,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // Both words are checked while the script is read and then kept as strings, because the
         // reading is looked up by name.
         const std::string format = bannerWords()[a.choice(0, bannerWords())];
         const std::string field = slotFields()[a.choice(1, slotFields())];
         const std::string value = a[2];
         return [format, field, value](ScenarioRun& run) {
             // The reading's name is the format word and the field joined by a dot, and its value
             // is compared as text, as in expect ads.
             const std::string found = readAdsValue(run.world(), format + "." + field);
             if (found != value)
                 run.fail("expected " + format + " " + field + " " + value + ", found " + found);
         };
     }},
}};

}  // namespace
