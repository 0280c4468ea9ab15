// Scenario commands of the browser: `screenshot NAME` keeps the next frame's picture for the
// browser tests, and `wait-for page hidden|shown MAXSECONDS` waits for the page to be sent out of
// sight (or brought back) by whoever drives the browser, as a phone sends an app away. While it
// waits, the page's `shoeRunner.waitingFor` says for what ("hidden" or "shown"), for the driver,
// and `shoeRunner.waits` counts the waits begun, so that the driver serves each one once.
#include <emscripten.h>

#include "app/scenario.h"
#include "platform/web/page.h"

engine::web::Page* webPage();

namespace {

// clang-format off
EM_JS(void, shoe_page_waiting_for, (const char* what), {
    const shoeRunner = globalThis.shoeRunner = globalThis.shoeRunner || {};
    shoeRunner.waitingFor = UTF8ToString(what);
    if (shoeRunner.waitingFor) shoeRunner.waits = (shoeRunner.waits || 0) + 1;
});
// clang-format on

const ScenarioCommands::Registration commands{{
    {.name = "screenshot",
     .usage = "screenshot NAME",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         return [name = a[0]](ScenarioRun&) {
             if (auto* page = webPage()) page->requestScreenshot(name);
         };
     }},
    {.name = "wait-for page",
     .usage = "wait-for page hidden|shown MAXSECONDS",
     .minArgs = 2,
     .maxArgs = 2,
     .runsFrames = true,
     .expectation = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const bool shown = a.choice(0, {"hidden", "shown"}) == 1;
         const std::int64_t frames = ScenarioRun::framesFor(a.seconds(1, "MAXSECONDS"));
         const std::string within = " within " + a[1] + " s";
         return [shown, frames, within](ScenarioRun& run) {
             auto* page = webPage();
             if (!page) return run.fail("no page to wait for");
             const int atStart = page ? page->timesHidden() : 0;
             const auto reached = [shown, atStart, page] {
                 // Hidden: it has gone out of sight since the wait began (the frames stop while
                 // it is away, so the next frame may already see it back).
                 return shown ? !page->hidden() && page->timesHidden() > 0
                              : page->timesHidden() > atStart;
             };
             const std::string missed =
                 std::string("the page was not ") + (shown ? "shown again" : "hidden") + within;
             if (reached()) return;
             if (frames == 0) return run.fail(missed);
             shoe_page_waiting_for(shown ? "shown" : "hidden");
             page->pace(true);
             run.queueFrames(frames, {},
                             [reached, frames, missed, page](ScenarioRun& r, std::int64_t index) {
                                 const bool done = reached();
                                 if (!done && index + 1 < frames) return;
                                 shoe_page_waiting_for("");
                                 page->pace(false);
                                 if (done)
                                     r.endQueuedFrames();
                                 else
                                     r.fail(missed);
                             });
         };
     }},
}};

}  // namespace
