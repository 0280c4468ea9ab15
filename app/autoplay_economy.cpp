// The bot's part in the coin economy: it leaves the boot menu through the play button, and with
// --buy it spends its coins on the cheaper upgrade before each level, as long as it can pay.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "run/game_manager.h"
#include "screens/canvas_manager.h"
#include "screens/main_scene.h"

namespace {

bool buyUpgrades = false;

const CommandLineOptions::Registration buyOption([](CLI::App& app) {
    app.add_flag("--buy", buyUpgrades,
                 "Autoplay: before each level spend coins on the cheaper upgrade while affordable");
});

// In the menu: press play once; the boot sequence then takes 4.5 s to reach the level.
const AutoplayHooks::Registration playFromMenu(AutoplayHooks::Moment::EachFrame,
                                               [](AutoplayContext& bot) {
    MainScene* menu = bot.world().findObjectOfType<MainScene>();
    if (!menu || menu->runningSequences() > 0) return false;
    return bot.tap("play");
});

const AutoplayHooks::Registration buyBeforeStart(AutoplayHooks::Moment::BeforeStart,
                                                 [](AutoplayContext& bot) {
    if (!buyUpgrades) return false;
    CanvasManager* screen = CanvasManager::instance.get();
    GameManager* gm = GameManager::instance.get();
    if (!screen || !gm) return false;
    const bool value = screen->valuePrice <= screen->resellPrice;
    const std::int32_t price = value ? screen->valuePrice : screen->resellPrice;
    const std::int32_t coins = gm->Getcoin();
    // A wrapped (negative) price would be "affordable" forever; the bot stops buying there.
    if (price <= 0 || coins < price) return false;
    if (!bot.tap(value ? "value" : "resell")) return false;
    std::printf("buy upgrade=%s price=%d coins=%d\n", value ? "value" : "resell", price,
                coins - price);
    std::fflush(stdout);
    return true;
});

}  // namespace
