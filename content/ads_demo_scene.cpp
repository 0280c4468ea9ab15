// The ads demo scene: one button per Demoscene operation, each named after it (`SHOWIAD` ...), and
// `back` to the menu. Started on its own (--scene AdsDemo) it brings the ads manager the boot
// scene would have made, so the buttons have a facade to talk to.
//
// The scene is content/scenes/AdsDemo.toml; this file binds its buttons' actions.
#include "content/ads_demo_scene.h"

#include <string>
#include <utility>

#include "ads/demo_scene.h"
#include "content/ads_content.h"
#include "content/scene_binder.h"

namespace content {

engine::SceneInfo adsDemoScene(std::shared_ptr<const GameConfig> config,
                               std::shared_ptr<const GameContent> content) {
    engine::SceneInfo scene;
    scene.name = "AdsDemo";
    scene.buildIndex = 2;
    scene.build = [config, content](engine::World& world) {
        SceneBinder binder(config ? config : std::make_shared<const GameConfig>(), content);
        binder.bind("ads_manager",
                    [&](engine::World& w, const ContentValues&) { addAdsManager(w, config); });
        const std::pair<const char*, void (Demoscene::*)()> operations[] = {
            {"SHOWIAD", &Demoscene::SHOWIAD},     {"LOADIAD", &Demoscene::LOADIAD},
            {"SHOWBAD", &Demoscene::SHOWBAD},     {"HIDEBAD", &Demoscene::HIDEBAD},
            {"SHOWMBAD", &Demoscene::SHOWMBAD},   {"HIDEMBAD", &Demoscene::HIDEMBAD},
            {"SHOWRAWAD", &Demoscene::SHOWRAWAD}, {"LOADRAWAD", &Demoscene::LOADRAWAD}};
        for (const auto& op : operations) {
            void (Demoscene::*operation)() = op.second;
            binder.bindAction(op.first, [operation](engine::SceneObject& button) {
                Demoscene* demo = button.world().findObjectOfType<Demoscene>();
                const engine::Handle<Demoscene> h =
                    demo ? demo->handle<Demoscene>() : engine::Handle<Demoscene>();
                return engine::bindMethod(h, operation);
            });
        }
        binder.bindAction("menu", [](engine::SceneObject& button) {
            return [&world = button.world()] { world.loadScene(0); };
        });
        binder.build("AdsDemo", world);
    };
    return scene;
}

}  // namespace content
