// "GamePlay": the runner, the level builder with its track modules, the end section with the
// finish stand and the closet shelf, the game-play screen and the follow camera. Each is a content
// file (content/prefabs/gameplay/); this file puts them in the scene's order, points the runner at
// its parts, binds the screen's buttons to their actions and lays the ground.
//
// Object names follow the component fields that refer to them (`winpanel`, `Shoes[16]` ...), so
// that scripts and tests can reach every authored object by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "content/economy_content.h"
#include "content/gameplay_scene.h"
#include "content/save_notice.h"
#include "content/ui_authoring.h"
#include "platform/components.h"
#include "run/game_manager.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "track/game_controller.h"

namespace content {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Shape;
using engine::Vec3;
using engine::Visual;
using engine::World;

// The ground's colours: dark asphalt and bright grass, against which the doors stand out.
constexpr Color kAsphalt{0.27f, 0.29f, 0.35f, 1};
constexpr Color kGrass{0.30f, 0.64f, 0.27f, 1};

// The track is as wide as the runner may steer.
constexpr float kTrackHalfWidth = PlayerShoes::kTrackHalfWidth;
constexpr float kTrackWidth = 2 * kTrackHalfWidth;

SceneObject& make(SceneObject* parent, World& world, const std::string& name, Vec3 local = {}) {
    SceneObject& o = *world.createObject(name, parent);
    o.setLocalPosition(local);
    return o;
}

SceneObject& child(SceneObject& parent, const std::string& name, Vec3 local = {}) {
    return make(&parent, parent.world(), name, local);
}

void look(SceneObject& o, Shape shape, Vec3 size, Color color) {
    o.visual = Visual{shape, size, color, {}};
}

// A model built in code (content/models.h); `stand_in` is the shape drawn where there is none.
void model(SceneObject& o, const std::string& name, Shape standIn, Vec3 size, Color color) {
    o.visual = Visual{standIn, size, color, name};
}

// ---------------------------------------------------------------------------------------------
// Scene objects.

constexpr std::size_t kTiers = PlayerShoes::kTiers;

struct Runner {
    PlayerShoes* shoes;
    SceneObject* object;
};

// The runner (content/prefabs/gameplay/runner.toml) in the skin chosen in the shop, pointed at
// its shoe boxes and shoes.
Runner buildRunner(World& world, const GameContent& files, const ContentBindings& bindings) {
    SceneObject& r = files.library->instantiatePrefab("runner", world, nullptr, bindings);
    auto* shoes = r.getComponent<PlayerShoes>();
    SceneObject* figure = r.findChild("playerAnim");
    SceneObject* box = r.findChild("BoxPlayer");
    if (!shoes || !figure || !box)
        throw ContentError("runner: no PlayerShoes, playerAnim or BoxPlayer");
    wearSelectedSkin(*figure);
    for (std::size_t k = 0; k < kTiers; ++k)
        if (SceneObject* m = box->findChild(indexedName("ShoeBoxes", k)))
            shoes->ShoeBoxes.push_back(m->handle());
    for (std::size_t i = 0; i < 40; ++i)
        if (SceneObject* m = box->findChild(indexedName("Shoes", i)))
            shoes->Shoes.push_back(m->handle());
    return {shoes, &r};
}

// The end of the track (content/prefabs/gameplay/end_section.toml), with the runner pointed at
// the stand's prize shoes and the closet's boxes.
SceneObject& buildEndSection(World& world, const GameContent& files,
                             const ContentBindings& bindings, PlayerShoes& shoes) {
    SceneObject& end = files.library->instantiatePrefab("end_section", world, nullptr, bindings);
    const auto named = [](SceneObject* parent, const std::string& name) -> SceneObject& {
        SceneObject* o = parent ? parent->findChild(name) : nullptr;
        if (!o) throw ContentError("end_section: no object '" + name + "'");
        return *o;
    };
    SceneObject& stand = named(&end, "stand");
    for (std::size_t t = 0; t < 13; ++t)
        shoes.endShoes.push_back(named(&stand, indexedName("endShoes", t)).handle());
    SceneObject& closet = named(&end, "closet");
    for (std::size_t b = 0; b < 15; ++b)
        shoes.closetShoes.push_back(named(&closet, indexedName("closetShoes", b)).handle());
    return end;
}

// The game-play screen (content/prefabs/gameplay/canvas.toml), built onto the canvas the scene made
// first, with the runner pointed at its tap-to-start label.
void buildCanvas(SceneObject& canvas, PlayerShoes& shoes, const GameContent& files,
                 const ContentBindings& bindings) {
    files.library->buildPrefabOnto("canvas", canvas, bindings);
    SceneObject* tap = canvas.findChild("taptostart");
    if (!tap) throw ContentError("canvas: no object 'taptostart'");
    shoes.taptostart = tap->handle();
}

// The follow camera (content/prefabs/gameplay/camera.toml), which the runner's finish switches
// to its finish shot.
void buildCamera(World& world, const GameContent& files, const ContentBindings& bindings,
                 const Runner& runner) {
    SceneObject& cam = files.library->instantiatePrefab("camera", world, nullptr, bindings);
    runner.shoes->cameraAnim = cam.handle();
}

// The land either side of the road, out to where the haze of the horizon swallows it, and the
// scenery along the verges from behind the start to past the longest level's closet. None of it
// collides or is looked up by the game.
void buildEnvironment(World& world) {
    SceneObject& env = make(nullptr, world, "environment");
    SceneObject& road = child(env, "start_floor", {0, -0.25f, 0});
    model(road, "road", Shape::Box, {kTrackWidth, 0.5f, 40}, kAsphalt);
    constexpr float kLandWidth = 400, kLandFrom = -200, kLandTo = 1600;
    for (float side : {-1.0f, 1.0f}) {
        SceneObject& land =
            child(env, "verge",
                  {side * (kTrackHalfWidth + kLandWidth / 2), -0.3f, (kLandFrom + kLandTo) / 2});
        look(land, Shape::Box, {kLandWidth, 0.4f, kLandTo - kLandFrom}, kGrass);
    }
    constexpr float kStrip = 44, kStripWidth = 16, kSceneryFrom = -60, kSceneryTo = 620;
    for (float z = kSceneryFrom; z < kSceneryTo; z += kStrip)
        for (float side : {-1.0f, 1.0f}) {
            SceneObject& strip =
                child(env, "scenery",
                      {side * (kTrackHalfWidth + 0.6f + kStripWidth / 2), -0.1f, z + kStrip / 2});
            model(strip, "scenery", Shape::None, {kStripWidth, 1, kStrip}, kGrass);
        }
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
std::shared_ptr<const std::map<std::string, ActionMaker, std::less<>>> gamePlayActions() {
    auto actions = std::make_shared<std::map<std::string, ActionMaker, std::less<>>>();
    // The tap on the track: the run starts and the start panel gives way to the HUD.
    (*actions)["start_run"] = [](SceneObject& button) -> std::function<void()> {
        return [runner = runnerOf(button), screen = screenOf(button)] {
            engine::bindMethod(runner, &PlayerShoes::PlayGame)();
            engine::bindMethod(screen, &CanvasManager::hide_swipe_panel)();
        };
    };
    (*actions)["Revive"] = [](SceneObject& button) -> std::function<void()> {
        return engine::bindMethod(runnerOf(button), &PlayerShoes::Revive);
    };
    const std::pair<const char*, void (CanvasManager::*)()> screenButtons[] = {
        {"btn_weapons", &CanvasManager::btn_weapons}, {"BtnValue", &CanvasManager::BtnValue},
        {"BtnResell", &CanvasManager::BtnResell},     {"btn_next", &CanvasManager::btn_next},
        {"btn_retry", &CanvasManager::btn_retry},     {"RewardedAd", &CanvasManager::RewardedAd}};
    for (const auto& button : screenButtons) {
        void (CanvasManager::*method)() = button.second;
        (*actions)[button.first] = [method](SceneObject& on) -> std::function<void()> {
            return engine::bindMethod(screenOf(on), method);
        };
    }
    // Closes the weapons panel the button is on and shows the start panel, a top-level child of
    // the canvas.
    (*actions)["weapons_back"] = [](SceneObject& button) -> std::function<void()> {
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
    };
    return actions;
}

}  // namespace

engine::SceneInfo gamePlayScene(std::shared_ptr<const GameConfig> config,
                                std::shared_ptr<const GameContent> content) {
    engine::SceneInfo scene;
    scene.name = "GamePlay";
    scene.buildIndex = 1;
    ContentBindings bindings;
    bindings.values = std::make_shared<const ContentValues>(contentValues(*config));
    bindings.actions = gamePlayActions();
    scene.build = [config, content, bindings](World& world) {
        const GameConfig& c = *config;
        // Components start in the order they are added. The screen reads the level and the
        // balance before the runner's progress wipe, so a wiped level still shows the level
        // number the player reached; the runner loads the door ranges before any gate draws.
        SceneObject& gm = make(nullptr, world, "GameManager");
        gm.addComponent<GameManager>();
        // The screen's component is made here, ahead of the runner's; the canvas's file fills it
        // in once the objects it names exist (buildCanvas).
        SceneObject& canvas = make(nullptr, world, "Canvas");
        canvas.addComponent<CanvasManager>();
        const GameContent& files = content ? *content : *builtInContent();
        const Runner runner = buildRunner(world, files, bindings);

        SceneObject& builder = make(nullptr, world, "GameController");
        auto& controller = builder.addComponent<GameController>();
        const ContentSet& set = files.trackSet();
        controller.start_module = files.library->prefabTemplate(set.startModule, bindings);
        for (const std::string& name : files.pool())
            controller.modules.push_back(files.library->moduleTemplate(set, name, bindings));
        controller.distance = c.track.start_distance;
        controller.increase = c.track.increase;
        for (const SkyConfig& sky : c.skies)
            controller.mat.push_back(engine::Material{sky.name, sky.horizon, sky.zenith});
        controller.EndSection = buildEndSection(world, files, bindings, *runner.shoes).handle();

        buildCanvas(canvas, *runner.shoes, files, bindings);
        buildCamera(world, files, bindings, runner);
        buildEnvironment(world);
        addSaveNotice(world, 0);  // above the level and coin labels
    };
    return scene;
}

}  // namespace content
