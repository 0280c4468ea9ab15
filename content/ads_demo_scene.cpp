// The ads demo scene: one button per Demoscene operation, each named after it (`SHOWIAD` ...), and
// `back` to the menu. Started on its own (--scene AdsDemo) it brings the ads manager the boot
// scene would have made, so the buttons have a facade to talk to.
#include "content/ads_demo_scene.h"
#include "content/save_notice.h"

#include <string>
#include <utility>

#include "ads/demo_scene.h"
#include "content/ads_content.h"
#include "content/ui_authoring.h"
#include "platform/components.h"

namespace content {

namespace {

using engine::Color;
using engine::SceneObject;

struct DemoButton {
    const char* name;
    const char* label;
    void (Demoscene::*operation)();
    Color color;
};

}  // namespace

engine::SceneInfo adsDemoScene(std::shared_ptr<const GameConfig> config) {
    engine::SceneInfo scene;
    scene.name = "AdsDemo";
    scene.buildIndex = 2;
    scene.build = [config](engine::World& world) {
        // Reached from the menu, the boot scene's manager is still there; started directly, the
        // demo makes its own.
        addAdsManager(world, config);

        SceneObject& canvas = uiNode(nullptr, world, "Canvas", {0, 0, 1, 1});
        uiImage(canvas, {0.12f, 0.13f, 0.20f, 1}, "menu_background");
        auto& demo = canvas.addComponent<Demoscene>();
        const engine::Handle<Demoscene> h = demo.handle<Demoscene>();

        SceneObject& title = uiNode(&canvas, world, "title", {0.1f, 0.09f, 0.8f, 0.06f});
        uiText(title, "ADS DEMO", 96);

        constexpr Color kFullScreen{0.95f, 0.65f, 0.15f, 1};
        constexpr Color kBanner{0.20f, 0.60f, 0.95f, 1};
        constexpr Color kRewarded{0.20f, 0.62f, 0.30f, 1};
        const DemoButton buttons[] = {
            {"SHOWIAD", "SHOW INTERSTITIAL", &Demoscene::SHOWIAD, kFullScreen},
            {"LOADIAD", "LOAD INTERSTITIAL", &Demoscene::LOADIAD, kFullScreen},
            {"SHOWBAD", "SHOW BANNER", &Demoscene::SHOWBAD, kBanner},
            {"HIDEBAD", "HIDE BANNER", &Demoscene::HIDEBAD, kBanner},
            {"SHOWMBAD", "SHOW MEDIUM BANNER", &Demoscene::SHOWMBAD, kBanner},
            {"HIDEMBAD", "HIDE MEDIUM BANNER", &Demoscene::HIDEMBAD, kBanner},
            {"SHOWRAWAD", "SHOW REWARDED", &Demoscene::SHOWRAWAD, kRewarded},
            {"LOADRAWAD", "LOAD REWARDED", &Demoscene::LOADRAWAD, kRewarded},
        };
        // Two columns between the small banner at the top and the medium one at the bottom left.
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            const float x = i % 2 == 0 ? 0.06f : 0.53f;
            const float y = 0.18f + 0.085f * static_cast<float>(i / 2);
            const auto& b = buttons[i];
            uiButton(uiNode(&canvas, world, b.name, {x, y, 0.41f, 0.065f}), b.label, b.color,
                     engine::bindMethod(h, b.operation));
        }
        uiButton(uiNode(&canvas, world, "back", {0.3f, 0.54f, 0.4f, 0.06f}), "BACK",
                 {0.45f, 0.45f, 0.55f, 1}, [&world] { world.loadScene(0); });
        addSaveNotice(world, kSaveNoticeBelowBanner);
    };
    return scene;
}

}  // namespace content
