// The game's screens as the front ends lay them out, without a display: scripted levels of every
// scene are played headless, and after every frame the screen and the ads on it are laid out at
// each phone shape from 3:4 to 9:21. No banner may cover a title, a button or the carried total
// of any panel, and no two of those may run into each other.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/mediation_handler.h"
#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/headless.h"
#include "platform/engine.h"
#include "platform/services.h"
#include "platform/window/ads_overlay.h"
#include "platform/window/canvas2d.h"
#include "platform/window/screen_ui.h"

namespace {

struct Size {
    int w, h;
};
// 3:4 (a tablet: the phone's column in it), 9:16 at two densities, 9:19.5 (a 390 x 844 phone,
// and its page at 3x), 9:21.
constexpr Size kSizes[] = {{720, 960}, {540, 960},   {1080, 1920},
                           {390, 844}, {1170, 2532}, {360, 840}};

// The panels of a game-play screen that a player may see, by object name.
constexpr const char* kPanels[] = {"swipe",          "ingame",  "winpanel",  "losepanel",
                                   "select_weapons", "loading", "manageskin"};

bool meets(const engine::window::Rect2& a, const engine::window::Rect2& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool holds(const engine::window::Rect2& outer, const engine::window::Rect2& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

// Plays the script and lays out every frame at every size; returns the panels that were on
// screen together with a banner, as "SCENE/PANEL".
std::set<std::string> playAndCheck(const std::string& script) {
    std::set<std::string> seen;
    // The ads layer's process-wide state starts afresh, as it does in a new process.
    Corvane_MediationHandler::resetSharedState();
    Corvane_Admob_AdsManager::resetSharedState();
    Constant::resetSharedState();
    const std::string path = std::string(SHOE_RUNNER_SCRIPTS) + "/" + script;
    const char* argv[] = {"shoe-runner", "--headless", "--script", path.c_str()};
    CommandLineResult cli = parseCommandLine(static_cast<int>(std::size(argv)), argv);
    EXPECT_FALSE(cli.exitNow);
    SetupResult setup = createGame(cli.options);
    EXPECT_TRUE(setup.game) << setup.error;
    if (!setup.game) return seen;
    setup = attachDriver(std::move(setup.game));
    EXPECT_TRUE(setup.game) << setup.error;
    if (!setup.game) return seen;
    GameSetup& game = *setup.game;
    std::string error;
    EXPECT_TRUE(game.start(error)) << error;
    engine::World& world = *game.world;

    engine::window::ScreenUi ui;
    engine::window::AdsOverlay ads;
    engine::window::Canvas2D canvas;
    ads.attach(world, false);
    int failures = 0, frame = 0;
    engine::HeadlessClock clock;
    while (stepFrame(game, clock.nextFrameDelta()) && failures < 5) {
        ++frame;
        for (const Size size : kSizes) {
            const auto area =
                engine::window::phoneArea(static_cast<float>(size.w), static_cast<float>(size.h));
            canvas.clear();
            ui.beginFrame();
            ui.drawScreen(world, area, canvas);
            ads.draw(world, canvas, area);
            // Titles and buttons do not run into each other either (a title on its own button
            // is in it).
            const auto& kept = ui.keepClear();
            for (std::size_t i = 0; i < kept.size(); ++i)
                for (std::size_t j = i + 1; j < kept.size(); ++j) {
                    const auto &a = kept[i].rect, &b = kept[j].rect;
                    if (!meets(a, b) || holds(a, b) || holds(b, a)) continue;
                    ADD_FAILURE() << script << ", scene " << world.activeSceneName() << ", frame "
                                  << frame << ", " << size.w << "x" << size.h << ": "
                                  << kept[i].object << " and " << kept[j].object << " overlap";
                    ++failures;
                }
            for (const auto& shown : ads.shown()) {
                if (shown.fullScreen) continue;
                for (const char* panel : kPanels)
                    if (const engine::SceneObject* p = world.findByName(panel);
                        p && p->activeInHierarchy())
                        seen.insert(world.activeSceneName() + "/" + panel);
                for (const auto& kept : ui.keepClear()) {
                    if (!meets(shown.rect, kept.rect)) continue;
                    ADD_FAILURE() << script << ", scene " << world.activeSceneName() << ", frame "
                                  << frame << ", " << size.w << "x" << size.h << ": a banner at "
                                  << shown.rect.x0 << " " << shown.rect.y0 << " " << shown.rect.x1
                                  << " " << shown.rect.y1 << " covers " << kept.object << " at "
                                  << kept.rect.x0 << " " << kept.rect.y0 << " " << kept.rect.x1
                                  << " " << kept.rect.y1;
                    ++failures;
                }
            }
        }
    }
    EXPECT_EQ(game.driver->exitCode(), 0) << script << " did not run to its end";
    return seen;
}

// Every panel named was on screen with a banner at least once, and none was covered.
void expectPanelsClear(const char* script, const std::vector<std::string>& panels) {
    const std::set<std::string> seen = playAndCheck(script);
    for (const std::string& panel : panels)
        EXPECT_TRUE(seen.count(panel)) << panel << " was never on screen with a banner";
}

TEST(ScreenLayout, NoBannerCoversATitleOrAButtonOfTheShoeRunnersPanels) {
    expectPanelsClear("panels_gameplay.scn",
                      {"GamePlay/ingame", "GamePlay/winpanel", "GamePlay/losepanel"});
}

TEST(ScreenLayout, NoBannerCoversATitleOrAButtonOfThePhoneEvolutionsPanels) {
    expectPanelsClear("panels_evolution.scn", {"PhoneEvolution/ingame", "PhoneEvolution/winpanel",
                                               "PhoneEvolution/losepanel"});
}

TEST(ScreenLayout, NoBannerCoversATitleOrAButtonOfTheChasesPanels) {
    expectPanelsClear("panels_chase.scn",
                      {"PhoneChase/ingame", "PhoneChase/winpanel", "PhoneChase/losepanel"});
}

}  // namespace
