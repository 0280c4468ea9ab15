// The bot's part in the coin economy: it leaves the boot menu through the play button, and with
// --buy it spends its coins on the cheaper upgrade before each level, as long as it can pay.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "run/game_manager.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "screens/main_scene.h"

namespace {

bool buyUpgrades = false;

const CommandLineOptions::Registration buyOption([](CLI::App& app) {
    app.add_flag("--buy", buyUpgrades,
                 "Autoplay: before each level spend coins on the cheaper upgrade while affordable");
});

// In the menu: press play once; the boot sequence then takes 4.5 s to reach the level. The menu
// is the boot scene's; once a level is loaded (a runner is there) it is not looked for.
const AutoplayHooks::Registration playFromMenu(AutoplayHooks::Moment::EachFrame,
                                               [](AutoplayContext& bot) {
                                                   if (PlayerShoes::Instance) return false;
                                                   MainScene* menu =
                                                       bot.world().findObjectOfType<MainScene>();
                                                   if (!menu || menu->runningSequences() > 0)
                                                       return false;
                                                   return bot.tap("play");
                                               });

const AutoplayHooks::Registration buyBeforeStart(
    AutoplayHooks::Moment::BeforeStart, [](AutoplayContext& bot) {
        if (!buyUpgrades) return false;
        GameManager* gm = GameManager::instance.get();
        if (!CanvasManager::instance || !gm) return false;
        // A tap reaches the game before the frame's pending starts: on a level's first frame the
        // runner has not loaded its thresholds yet. Let one frame pass first.
        static engine::Handle<CanvasManager> seen;
        if (!(seen == CanvasManager::instance)) {
            seen = CanvasManager::instance;
            return true;
        }
        // The stored prices, not the screen's fields: on a level's first frame the screen may not
        // have started yet and still holds its defaults.
        engine::SettingsStore& store = bot.world().store();
        const std::int32_t valuePrice = CanvasManager::storedPrice(store, "valuePrice");
        const std::int32_t resellPrice = CanvasManager::storedPrice(store, "resellPrice");
        const bool value = valuePrice <= resellPrice;
        const std::int32_t price = value ? valuePrice : resellPrice;
        const std::int32_t coins = gm->Getcoin();
        if (coins < price) return false;
        if (!bot.tap(value ? "value" : "resell")) return false;
        std::printf("buy upgrade=%s price=%d coins=%d\n", value ? "value" : "resell", price,
                    coins - price);
        std::fflush(stdout);
        AutoplayWatch::emit({.kind = AutoplayEvent::Kind::Bought,
                             .world = bot.world(),
                             .upgrade = value ? "value" : "resell",
                             .price = price});
        return true;
    });

}  // namespace
