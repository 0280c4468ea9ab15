// Scenario commands for playing a level without scripting every drag: a fixed random seed, and
// the autoplay bot's steering switched on and off.
#include <charconv>
#include <cstdint>

#include "app/autoplay.h"
#include "app/scenario.h"
#include "run/player_shoes.h"

namespace {

struct AutoSteer {
    bool on = false;
    bool hooked = false;
    Steering steering;
};

const ScenarioCommands::Registration playCommands{{
    {.name = "seed",
     .usage = "seed N",
     .minArgs = 1,
     .maxArgs = 1,
     .firstFrameOnly = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         // Any 64-bit seed, as --seed takes (a recording writes the one the clock gave).
         std::uint64_t n = 0;
         const std::string& w = a[0];
         const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
         if (ec != std::errc() || end != w.data() + w.size())
             throw ScenarioSyntaxError("N: " + inQuotes(w) + " is not a whole number from 0 to " +
                                       std::to_string(UINT64_MAX));
         return [n](ScenarioRun& run) { run.world().random().seed(n); };
     }},
    // While on, the bot steers the running runner through pointer input, as in --autoplay;
    // `worst` steers into the lane that lowers the value most (a sure loss at the first
    // subtract door or obstacle).
    {.name = "autosteer",
     .usage = "autosteer on|worst|off",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::size_t mode = a.choice(0, {"on", "worst", "off"});
         const bool on = mode != 2;
         return [on, mode](ScenarioRun& run) {
             auto& steer = run.local<AutoSteer>();
             steer.on = on;
             steer.steering.worst = mode == 1;
             if (!on) steer.steering.release(run.world());
             if (steer.hooked) return;
             steer.hooked = true;
             run.onEveryFrame([](ScenarioRun& r) {
                 auto& s = r.local<AutoSteer>();
                 PlayerShoes* runner = PlayerShoes::Instance.get();
                 if (s.on && runner && runner->gamerun)
                     s.steering.step(r.world());
                 else if (s.on)
                     s.steering.release(r.world());
             });
         };
     }},
}};

}  // namespace
