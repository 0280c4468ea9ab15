// "GamePlay": the runner, the level builder with its track modules, the end section with the
// finish stand and the closet shelf, the game-play screen and the follow camera.
//
// Object names follow the component fields that refer to them (`winpanel`, `Shoes[16]` ...), so
// that scripts and tests can reach every authored object by name.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "content/ads_placements.h"
#include "content/coins_paid.h"
#include "content/economy_content.h"
#include "content/gameplay_scene.h"
#include "content/models.h"
#include "content/save_notice.h"
#include "content/ui_authoring.h"
#include "platform/components.h"
#include "run/cam_follow.h"
#include "run/contact_tags.h"
#include "run/game_manager.h"
#include "run/operation_type.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "track/game_controller.h"
#include "track/operation_gates.h"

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
// Shoe models. Tier k has its own colour and a size that grows with the tier (the win panel's
// prize; the runner's, the stand's and the closet's shoes are written out in their files).

constexpr std::size_t kTiers = PlayerShoes::kTiers;

Color tierColor(std::size_t tier) {
    // Cheap to precious: white, sky, green, blue, orange, violet, teal, crimson, black, lime,
    // lavender, bronze, silver, gold.
    static const std::array<Color, kTiers> colors = {{
        {0.95f, 0.95f, 0.95f, 1},
        {0.45f, 0.75f, 1.00f, 1},
        {0.25f, 0.80f, 0.35f, 1},
        {0.15f, 0.35f, 0.90f, 1},
        {1.00f, 0.55f, 0.10f, 1},
        {0.60f, 0.25f, 0.85f, 1},
        {0.10f, 0.70f, 0.70f, 1},
        {0.75f, 0.10f, 0.30f, 1},
        {0.12f, 0.12f, 0.14f, 1},
        {0.70f, 0.95f, 0.20f, 1},
        {0.78f, 0.70f, 1.00f, 1},
        {0.70f, 0.45f, 0.20f, 1},
        {0.80f, 0.82f, 0.88f, 1},
        {1.00f, 0.80f, 0.15f, 1},
    }};
    return colors[std::min(tier, kTiers - 1)];
}

// A shoe's proportions (width, height at the collar, length), growing with the tier.
Vec3 shoeSize(std::size_t tier, float scale) {
    const float t = static_cast<float>(tier);
    return Vec3{0.38f + 0.02f * t, 0.36f + 0.03f * t, 0.9f + 0.05f * t} * scale;
}

// ---------------------------------------------------------------------------------------------
// Scene objects.

void addUi(SceneObject& o, engine::UiRect r) { o.uiRect = r; }

// Panels are tinted "panel" images unless told otherwise.
engine::Image& panelImage(SceneObject& o, Color color, const std::string& sprite = "panel") {
    return uiImage(o, color, sprite);
}

engine::Button& button(SceneObject& parent, const std::string& name, const std::string& label,
                       engine::UiRect rect, Color color, std::function<void()> onClick) {
    return uiButton(uiNode(parent, name, rect), label, color, std::move(onClick));
}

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

engine::Template moneyAnim() {
    engine::Template t;
    t.name = "money_anim";
    t.build = [](SceneObject& root) {
        root.setName("money_anim");
        root.uiRect = engine::UiRect{kMoneyAnimX, kMoneyAnimFrom, 0.2f, 0.05f};
        uiText(root, "+$", 56, {1.0f, 0.85f, 0.2f, 1});
        auto& anim = root.addComponent<engine::Animator>();
        // Drifts up towards the coin balance and fades over its two seconds, beside the carried
        // total rather than over it.
        anim.motion = [](SceneObject& self, float seconds) {
            const float t = std::clamp(seconds / 2.0f, 0.0f, 1.0f);
            if (self.uiRect) self.uiRect->y = kMoneyAnimFrom + (kMoneyAnimTo - kMoneyAnimFrom) * t;
            if (auto* text = self.getComponent<engine::UiText>()) text->color.a = 1 - t;
        };
    };
    return t;
}

// The bar across the top of a running level: how far the runner is from the start to the finish.
class RunProgress : public engine::Component {
public:
    engine::Handle<PlayerShoes> runner;
    engine::Handle<SceneObject> finish;
    engine::Handle<engine::Image> bar;
    void update() override {
        const PlayerShoes* p = runner.get();
        const SceneObject* f = finish.get();
        engine::Image* b = bar.get();
        if (!p || !f || !b) return;
        if (!from_) from_ = p->object().position().z;
        const float span = f->position().z - *from_;
        if (span > 0) b->fill = std::clamp((p->object().position().z - *from_) / span, 0.0f, 1.0f);
    }

private:
    std::optional<float> from_;
};

// The win panel's summary: the coins the win paid and the shoe the run reached. Both are read
// from what the game did: the balance before and after the panel's reward, the runner's value.
class WinSummary : public engine::Component {
public:
    engine::Handle<PlayerShoes> runner;
    engine::Handle<engine::UiText> earned;
    engine::Handle<SceneObject> shoe;
    void onEnable() override {
        paid_.begin();
        if (SceneObject* s = shoe.get()) {
            const PlayerShoes* p = runner.get();
            const std::optional<std::size_t> tier = p ? p->finishTier(p->counter) : std::nullopt;
            s->setActive(tier.has_value());
            if (tier)
                s->visual =
                    Visual{Shape::None, shoeSize(*tier, 1), tierColor(*tier), shoeModel(*tier)};
        }
    }
    void update() override { paid_.show(earned); }

private:
    CoinsPaid paid_;
};

// A dark rounded pill behind a HUD label.
void pill(SceneObject& parent, const std::string& name, engine::UiRect rect) {
    SceneObject& p = child(parent, name);
    addUi(p, rect);
    panelImage(p, {0.05f, 0.07f, 0.15f, 0.45f}, "pill");
}

void buildCanvas(SceneObject& canvas, CanvasManager& screen, PlayerShoes& shoes,
                 SceneObject& finishLine, const GameContent& files,
                 const ContentBindings& bindings) {
    addUi(canvas, {0, 0, 1, 1});
    const engine::Handle<CanvasManager> screenHandle = screen.handle<CanvasManager>();
    const engine::Handle<PlayerShoes> runner = shoes.handle<PlayerShoes>();
    const Color white{1, 1, 1, 1};
    const Color gold{1.0f, 0.85f, 0.2f, 1};

    // Always on top: the level and the coin balance, just below the strip the top banner takes
    // during a run, so the banner never covers them. The carried total takes the middle of the
    // row during a run (below).
    SceneObject& top = child(canvas, "topbar");
    addUi(top, {0, 0.08f, 1, 0.09f});
    pill(top, "level_pill", {0.03f, 0.1f, 0.28f, 0.06f});
    pill(top, "coins_pill", {0.69f, 0.1f, 0.28f, 0.06f});
    SceneObject& level = child(top, "level_nbr_txt");
    addUi(level, {0.045f, 0.105f, 0.25f, 0.05f});
    screen.level_nbr_txt = uiText(level, "LEVEL 1", 64, white).handle<engine::UiText>();
    SceneObject& coinIcon = child(top, "coin_icon");
    addUi(coinIcon, {0.705f, 0.105f, 0.05f, 0.05f});
    panelImage(coinIcon, gold, "coin");
    SceneObject& coins = child(top, "txt_mmoney");
    addUi(coins, {0.76f, 0.105f, 0.195f, 0.05f});
    auto& coinText = uiText(coins, "0", 60, gold);
    coinText.effect = "coins";
    screen.txt_mmoney = coinText.handle<engine::UiText>();

    // The start panel: tap to run, swipe to steer.
    SceneObject& swipe = child(canvas, "swipe");
    addUi(swipe, {0, 0.09f, 1, 0.91f});
    screen.swipe = swipe.handle();
    SceneObject& hint = child(swipe, "hint");
    addUi(hint, {0.15f, 0.40f, 0.7f, 0.05f});
    uiText(hint, "SWIPE TO STEER", 56, white);
    button(swipe, "start", "", {0.05f, 0.25f, 0.9f, 0.3f}, {1, 1, 1, 0.0f}, [runner, screenHandle] {
        engine::bindMethod(runner, &PlayerShoes::PlayGame)();
        engine::bindMethod(screenHandle, &CanvasManager::hide_swipe_panel)();
    });
    button(swipe, "weapons", "WEAPONS", {0.70f, 0.18f, 0.26f, 0.05f}, {0.30f, 0.30f, 0.40f, 0.9f},
           engine::bindMethod(screenHandle, &CanvasManager::btn_weapons));
    addUpgradeButtons(swipe, screen);

    SceneObject& tap = child(canvas, "taptostart");
    addUi(tap, {0.2f, 0.47f, 0.6f, 0.06f});
    uiText(tap, "TAP TO START", 64, white);
    shoes.taptostart = tap.handle();

    // The weapons panel (content/prefabs/gameplay/select_weapons.toml); its BACK button's
    // "weapons_back" closes it and shows the start panel again.
    SceneObject& weapons =
        files.library->instantiatePrefab("select_weapons", canvas.world(), &canvas, bindings);
    screen.select_weapons = weapons.handle();

    // The heads-up display of a running level.
    SceneObject& ingame = child(canvas, "ingame");
    addUi(ingame, {0, 0.09f, 1, 0.91f});
    SceneObject& progress = child(ingame, "progress");
    addUi(progress, {0.2f, 0.18f, 0.6f, 0.02f});
    auto& bar = panelImage(progress, {0.35f, 0.85f, 0.45f, 1}, "progress_fill");
    bar.fill = 0;
    auto& tracker = progress.addComponent<RunProgress>();
    tracker.runner = runner;
    tracker.finish = finishLine.handle();
    tracker.bar = bar.handle<engine::Image>();
    SceneObject& counter = child(ingame, "counter");
    // The carried total on its pill between the level and the coins, above the road where the
    // doors' labels come down the screen.
    addUi(counter, {0.33f, 0.095f, 0.34f, 0.07f});
    auto& counterText = keyNumber(counter, "10$", gold);
    counterText.effect = "pop";
    screen.counter = counterText.handle<engine::RichText>();
    addRunBanner(ingame);
    ingame.setActive(false);
    screen.ingame = ingame.handle();

    // The result panels keep to the top two thirds of the screen: the medium banner they show
    // takes the bottom third.
    SceneObject& win = child(canvas, "winpanel");
    addUi(win, {0.06f, 0.185f, 0.88f, 0.455f});
    panelImage(win, {0.12f, 0.45f, 0.25f, 0.95f});
    SceneObject& winTitle = child(win, "title");
    addUi(winTitle, {0.1f, 0.205f, 0.8f, 0.065f});
    uiText(winTitle, "LEVEL COMPLETE!", 80, white);
    SceneObject& winLevel = child(win, "level_nbr_win_panel");
    addUi(winLevel, {0.25f, 0.27f, 0.5f, 0.04f});
    screen.level_nbr_win_panel =
        uiText(winLevel, "LEVEL 1", 56, {1, 1, 1, 0.85f}).handle<engine::UiText>();
    // The shoe the run reached, large, turning in a glow.
    SceneObject& halo = child(win, "prize_glow");
    addUi(halo, {0.2f, 0.3f, 0.6f, 0.16f});
    panelImage(halo, {1.0f, 0.95f, 0.6f, 1.0f}, "glow");
    SceneObject& prize = child(win, "prize");
    addUi(prize, {0.14f, 0.3f, 0.72f, 0.16f});
    SceneObject& earnedIcon = child(win, "earned_icon");
    addUi(earnedIcon, {0.34f, 0.468f, 0.07f, 0.04f});
    panelImage(earnedIcon, gold, "coin");
    SceneObject& earned = child(win, "earned");
    addUi(earned, {0.42f, 0.463f, 0.26f, 0.05f});
    auto& earnedText = uiText(earned, "", 72, gold);
    auto& summary = win.addComponent<WinSummary>();
    summary.runner = runner;
    summary.earned = earnedText.handle<engine::UiText>();
    summary.shoe = prize.handle();
    button(win, "next", "NEXT", {0.25f, 0.535f, 0.5f, 0.075f}, {0.95f, 0.65f, 0.15f, 1},
           engine::bindMethod(screenHandle, &CanvasManager::btn_next));
    addResultBanner(win);
    win.addComponent<engine::SoundCue>().cue = "win";
    win.setActive(false);
    screen.winpanel = win.handle();

    SceneObject& lose = child(canvas, "losepanel");
    addUi(lose, {0.06f, 0.185f, 0.88f, 0.455f});
    panelImage(lose, {0.50f, 0.14f, 0.14f, 0.95f});
    SceneObject& loseTitle = child(lose, "title");
    addUi(loseTitle, {0.1f, 0.21f, 0.8f, 0.07f});
    uiText(loseTitle, "YOU LOST", 80, white);
    button(lose, "revive", "REVIVE", {0.22f, 0.315f, 0.56f, 0.07f}, {0.20f, 0.60f, 0.95f, 1},
           engine::bindMethod(runner, &PlayerShoes::Revive));
    button(lose, "retry", "RETRY", {0.22f, 0.41f, 0.56f, 0.07f}, {0.95f, 0.65f, 0.15f, 1},
           engine::bindMethod(screenHandle, &CanvasManager::btn_retry));
    addSkipButton(lose, screen);
    addResultBanner(lose);
    lose.addComponent<engine::SoundCue>().cue = "lose";
    lose.setActive(false);
    screen.losepanel = lose.handle();

    SceneObject& loading = child(canvas, "loading");
    addUi(loading, {0, 0, 1, 1});
    panelImage(loading, {0.05f, 0.05f, 0.08f, 1});
    SceneObject& loadingText = child(loading, "text");
    addUi(loadingText, {0.2f, 0.47f, 0.6f, 0.06f});
    uiText(loadingText, "LOADING...", 64, white);
    loading.setActive(false);
    screen.loading = loading.handle();

    screen.money_anim = moneyAnim();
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

// The actions of the game-play screen's buttons, found from the button they are bound to.
std::shared_ptr<const std::map<std::string, ActionMaker, std::less<>>> gamePlayActions() {
    auto actions = std::make_shared<std::map<std::string, ActionMaker, std::less<>>>();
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
        SceneObject& canvas = make(nullptr, world, "Canvas");
        auto& screen = canvas.addComponent<CanvasManager>();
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

        SceneObject& end = *controller.EndSection.get();
        buildCanvas(canvas, screen, *runner.shoes, *end.findChild("finish"), files, bindings);
        buildCamera(world, files, bindings, runner);
        buildEnvironment(world);
        addSaveNotice(world, 0);  // above the level and coin labels
    };
    return scene;
}

}  // namespace content
