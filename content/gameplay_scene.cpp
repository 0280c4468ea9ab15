// "GamePlay": the runner, the level builder with its track modules, the end section with the
// finish stand and the closet shelf, the game-play screen, the follow camera and the ground.
//
// The scene is content/scenes/GamePlay.toml (or the file the content set plays for it); this file
// binds what it generates (the level builder's modules, the screen built onto its canvas, the
// strips of scenery along the verges), the screen's actions, and points the runner at the objects
// it finds by their names.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "content/economy_content.h"
#include "content/gameplay_scene.h"
#include "content/scene_binder.h"
#include "content/ui_authoring.h"
#include "platform/components.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "track/game_controller.h"

namespace content {

namespace {

using engine::SceneObject;
using engine::World;

constexpr std::size_t kTiers = PlayerShoes::kTiers;

// The object at a path from the top ("Canvas", "environment/x"): the first root of that name.
SceneObject* objectAt(World& world, std::string_view path) {
    const std::string_view first = path.substr(0, path.find('/'));
    SceneObject* at = nullptr;
    for (const auto& r : world.roots())
        if (r && r->name() == first) {
            at = r.get();
            break;
        }
    for (std::size_t from = path.find('/'); at && from != std::string_view::npos;) {
        const std::size_t next = path.find('/', from + 1);
        at = at->findChild(std::string(path.substr(from + 1, next - from - 1)));
        from = next;
    }
    return at;
}

SceneObject& objectParam(World& world, const ContentValues& p, std::string_view key) {
    const std::string path = paramText(p, key);
    SceneObject* o = objectAt(world, path);
    if (!o) throw ContentError("parameter '" + std::string(key) + "': no object at '" + path + "'");
    return *o;
}

template <class T>
T* rootComponent(World& world) {
    for (const auto& root : world.roots())
        if (T* t = root ? root->getComponent<T>() : nullptr) return t;
    return nullptr;
}

// The runner, pointed at the shoe boxes and shoes in its box, the stand's prize shoes and the
// closet's boxes, in the skin chosen in the shop.
void pointRunner(World& world) {
    PlayerShoes* shoes = rootComponent<PlayerShoes>(world);
    GameController* builder = rootComponent<GameController>(world);
    SceneObject* end = builder ? builder->EndSection.get() : nullptr;
    if (!shoes || !end)
        throw ContentError(
            "GamePlay: no runner (PlayerShoes) or level builder with its EndSection");
    SceneObject& r = shoes->object();
    SceneObject* figure = r.findChild("playerAnim");
    SceneObject* box = r.findChild("BoxPlayer");
    if (!figure || !box) throw ContentError("runner: no playerAnim or BoxPlayer");
    wearSelectedSkin(*figure);
    for (std::size_t k = 0; k < kTiers; ++k)
        if (SceneObject* m = box->findChild(indexedName("ShoeBoxes", k)))
            shoes->ShoeBoxes.push_back(m->handle());
    for (std::size_t i = 0; i < 40; ++i)
        if (SceneObject* m = box->findChild(indexedName("Shoes", i)))
            shoes->Shoes.push_back(m->handle());
    const auto named = [](SceneObject* parent, const std::string& name) -> SceneObject& {
        SceneObject* o = parent ? parent->findChild(name) : nullptr;
        if (!o) throw ContentError("end_section: no object '" + name + "'");
        return *o;
    };
    SceneObject& stand = named(end, "stand");
    for (std::size_t t = 0; t < 13; ++t)
        shoes->endShoes.push_back(named(&stand, indexedName("endShoes", t)).handle());
    SceneObject& closet = named(end, "closet");
    for (std::size_t b = 0; b < 15; ++b)
        shoes->closetShoes.push_back(named(&closet, indexedName("closetShoes", b)).handle());
}

// Strips of a prefab along both verges: from `from` to `to` along the track, one every `every`,
// their middles `x` either side of the road's.
void sceneryStrips(World& world, const ContentValues& p, const SceneBinder& binder) {
    SceneObject& parent = objectParam(world, p, "parent");
    const std::string prefab = paramText(p, "prefab");
    const float from = paramNumber(p, "from"), to = paramNumber(p, "to");
    const float every = paramNumber(p, "every"), x = paramNumber(p, "x");
    constexpr float kMostStrips = 4096;
    if (!(every > 0) || (to - from) / every > kMostStrips)
        throw ContentError("parameter 'every': expected a number above 0 that makes at most " +
                           std::to_string(static_cast<int>(kMostStrips)) + " strips a side");
    const ContentValue length = ContentValue::of(static_cast<double>(every));
    for (float z = from; z < to; z += every)
        for (float side : {-1.0f, 1.0f})
            binder.prefab(world, prefab,
                          {{"x", ContentValue::of(static_cast<double>(side * x))},
                           {"z", ContentValue::of(static_cast<double>(z + every / 2))},
                           {"length", length}},
                          &parent);
}

// The screen a button is on: the CanvasManager of the canvas it is under.
engine::Handle<CanvasManager> screenOf(SceneObject& button) {
    for (SceneObject* o = &button; o; o = o->parent())
        if (auto* screen = o->getComponent<CanvasManager>()) return screen->handle<CanvasManager>();
    return {};
}

// The runner of the scene the button is in: a root of its own (a look at the few roots, not a
// search of the world).
engine::Handle<PlayerShoes> runnerOf(SceneObject& button) {
    for (const auto& root : button.world().roots())
        if (PlayerShoes* runner = root ? root->getComponent<PlayerShoes>() : nullptr)
            return runner->handle<PlayerShoes>();
    return {};
}

// The actions of the game-play screen's buttons, found from the button they are bound to.
void bindGamePlayActions(SceneBinder& binder) {
    // The tap on the track: the run starts and the start panel gives way to the HUD.
    binder.bindAction("start_run", [](SceneObject& button) -> std::function<void()> {
        return [runner = runnerOf(button), screen = screenOf(button)] {
            engine::bindMethod(runner, &PlayerShoes::PlayGame)();
            engine::bindMethod(screen, &CanvasManager::hide_swipe_panel)();
        };
    });
    binder.bindAction("Revive", [](SceneObject& button) -> std::function<void()> {
        return engine::bindMethod(runnerOf(button), &PlayerShoes::Revive);
    });
    const std::pair<const char*, void (CanvasManager::*)()> screenButtons[] = {
        {"btn_weapons", &CanvasManager::btn_weapons}, {"BtnValue", &CanvasManager::BtnValue},
        {"BtnResell", &CanvasManager::BtnResell},     {"btn_next", &CanvasManager::btn_next},
        {"btn_retry", &CanvasManager::btn_retry},     {"RewardedAd", &CanvasManager::RewardedAd}};
    for (const auto& button : screenButtons) {
        void (CanvasManager::*method)() = button.second;
        binder.bindAction(button.first, [method](SceneObject& on) -> std::function<void()> {
            return engine::bindMethod(screenOf(on), method);
        });
    }
    // Closes the weapons panel the button is on and shows the start panel, a top-level child of
    // the canvas.
    binder.bindAction("weapons_back", [](SceneObject& button) -> std::function<void()> {
        SceneObject* panel = button.parent();
        SceneObject* canvas = panel ? panel->parent() : nullptr;
        SceneObject* swipe = canvas ? canvas->findChild("swipe") : nullptr;
        const engine::Handle<SceneObject> panelHandle =
            panel ? panel->handle() : engine::Handle<SceneObject>();
        const engine::Handle<SceneObject> swipeHandle =
            swipe ? swipe->handle() : engine::Handle<SceneObject>();
        return [panelHandle, swipeHandle] {
            if (SceneObject* w = panelHandle.get()) w->setActive(false);
            if (SceneObject* sw = swipeHandle.get()) sw->setActive(true);
        };
    });
}

// The scene's binder with its generators and actions, made at its first build and kept for the
// later ones: the game's values are worked out once, since the config and the content a scene is
// registered with never change (a reload registers the scenes anew).
struct GamePlayBinder {
    std::shared_ptr<const GameConfig> config;
    std::shared_ptr<const GameContent> files;
    std::unique_ptr<SceneBinder> binder;
    ContentBindings later;  // what the level builder makes later, when the generators are gone

    void make() {
        binder = std::make_unique<SceneBinder>(config, files);
        later = binder->bindings();
        later.generators = nullptr;
        binder->bind("level_modules", [this](World& w, const ContentValues& p) {
            auto* controller = objectParam(w, p, "builder").getComponent<GameController>();
            if (!controller) throw ContentError("parameter 'builder': no GameController there");
            const ContentSet& set = files->trackSet();
            controller->start_module = files->library->prefabTemplate(set.startModule, later);
            for (const std::string& name : files->pool())
                controller->modules.push_back(files->library->moduleTemplate(set, name, later));
            for (const SkyConfig& sky : config->skies)
                controller->mat.push_back(engine::Material{sky.name, sky.horizon, sky.zenith});
        });
        binder->bind("build_onto", [this](World& w, const ContentValues& p) {
            files->library->buildPrefabOnto(paramText(p, "prefab"), objectParam(w, p, "object"),
                                            binder->bindings());
        });
        binder->bind("scenery_strips",
                     [this](World& w, const ContentValues& p) { sceneryStrips(w, p, *binder); });
        bindGamePlayActions(*binder);
    }
};

}  // namespace

engine::SceneInfo gamePlayScene(std::shared_ptr<const GameConfig> config,
                                std::shared_ptr<const GameContent> content) {
    engine::SceneInfo scene;
    scene.name = "GamePlay";
    scene.buildIndex = 1;
    auto bound = std::make_shared<GamePlayBinder>();
    bound->config = std::move(config);
    bound->files = std::move(content);
    scene.build = [bound](World& world) {
        if (!bound->binder) {
            if (!bound->files) bound->files = builtInContent();
            bound->make();
        }
        bound->binder->build("GamePlay", world);
        pointRunner(world);
    };
    return scene;
}

}  // namespace content
