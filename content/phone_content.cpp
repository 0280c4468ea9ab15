/*
 * Builds the objects the phone scenes share: the screen, the ground with its scenery, the doors,
 * the things to break and the phone rack. The builders are called while a scene is set up, create
 * objects or prefabs in the World and hand back a reference for the caller to finish; a prefab
 * that lacks an expected part raises a ContentError. After that, components carry on frame by
 * frame: one polls the run's state, the win panel reads the result from it through a handle, and
 * others fade labels and arrange the rack. buildPhoneCanvas has to come before addPhoneRunSummary,
 * which looks up its parts under the panels the first one made.
 */
#include "content/phone_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "content/ads_placements.h"
#include "content/coins_paid.h"
#include "content/economy_content.h"
#include "content/models.h"
#include "content/ui_authoring.h"
#include "run/cam_follow.h"
#include "run/contact_tags.h"
#include "run/devil_enemy.h"
#include "run/game_manager.h"
#include "screens/canvas_manager.h"
#include "screens/sound_manager.h"
#include "track/shooting_targets.h"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::Shape;
using engine::Vec3;
using engine::World;

SceneObject& sceneNode(World& world, SceneObject* parent, const std::string& name, Vec3 local) {
    SceneObject& o = *world.createObject(name, parent);
    o.setLocalPosition(local);
    return o;
}

namespace {
SceneObject& child(SceneObject& parent, const std::string& name, Vec3 local = {}) {
    return sceneNode(parent.world(), &parent, name, local);
}

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGold{1.0f, 0.85f, 0.2f, 1};
// Blue goes on doors that add or multiply, red on the others; the alpha of 0.45 leaves the track
// behind a door visible.
constexpr Color kUp{0.20f, 0.55f, 0.95f, 0.45f};
constexpr Color kDown{0.90f, 0.22f, 0.20f, 0.45f};
constexpr float kDoorWidth = 9.0f;
constexpr float kDoorHeight = 4.5f;

engine::Text3D& label(SceneObject& parent, const std::string& name, Vec3 local, float size) {
    auto& t = child(parent, name, local).addComponent<engine::Text3D>();
    t.fontSize = size;
    t.autoSize = true;
    return t;
}
}  // namespace

// Replaces the whole visual, so a model named on the object earlier is dropped.
void look(SceneObject& o, Shape shape, Vec3 size, Color color) {
    o.visual = engine::Visual{shape, size, color, {}};
}

void model(SceneObject& o, const std::string& name, Shape standIn, Vec3 size, Color color) {
    o.visual = engine::Visual{standIn, size, color, name};
}

// The centre is an offset from the object, not a world position. A door sits at ground level and
// passes half its height: 4.5 high and centred at 2.25, its box reaches from 0 to 4.5.
engine::BoxCollider& triggerBox(SceneObject& o, Vec3 size, Vec3 center) {
    auto& c = o.addComponent<engine::BoxCollider>();
    c.isTrigger = true;
    c.setSize(size);
    c.setCenter(center);
    return c;
}

void addKeepers(World& world, const GameConfig& config) {
    world.createObject("GameManager")->addComponent<GameManager>();
    world.createObject("SoundManager")->addComponent<SoundManager>().sounds =
        soundEntries(config.economy);
}

// ---------------------------------------------------------------------------------------------
// The screen

namespace {
// The CanvasManager of the canvas the button is under.
engine::Handle<CanvasManager> screenOf(SceneObject& button) {
    // The climb begins at the button itself and stops at the nearest CanvasManager above it; a
    // button under none gets an empty handle.
    for (SceneObject* o = &button; o; o = o->parent())
        if (auto* screen = o->getComponent<CanvasManager>()) return screen->handle<CanvasManager>();
    return {};
}
}  // namespace

// Only registers the actions, so it can run before the canvas exists. The screen is looked up when
// an action is made for a button, and by then the button must already hang under its canvas.
void bindPhoneScreenActions(SceneBinder& binder) {
    const std::pair<const char*, void (CanvasManager::*)()> screenButtons[] = {
        {"btn_next", &CanvasManager::btn_next},
        {"btn_retry", &CanvasManager::btn_retry},
        {"RewardedAd", &CanvasManager::RewardedAd}};
    for (const auto& button : screenButtons) {
        // Copied out of the table so that the lambda holds the pointer itself and no reference to
        // an array that ends with this function.
        void (CanvasManager::*method)() = button.second;
        binder.bindAction(button.first, [method](SceneObject& on) -> std::function<void()> {
            return engine::bindMethod(screenOf(on), method);
        });
    }
}

namespace {
// A part of the screen that a file places under a panel (`path`).
SceneObject& summaryPart(SceneObject* panel, const std::string& path, const std::string& name) {
    // A missing panel and a missing child end in the same error; `path` serves only its text and
    // plays no part in the search.
    SceneObject* o = panel ? panel->findChild(name) : nullptr;
    if (!o) throw ContentError("no '" + path + "/" + name + "' before it");
    return *o;
}

// Gives a handle and not a reference, so what keeps it can ask later whether the component is
// still there. `type` is only the name the error shows.
template <class C>
engine::Handle<C> summaryComponent(SceneObject* panel, const std::string& path,
                                   const std::string& name, const char* type) {
    C* c = summaryPart(panel, path, name).getComponent<C>();
    if (!c) throw ContentError("'" + path + "/" + name + "' has no " + type);
    return c->template handle<C>();
}
}  // namespace

CanvasManager& buildPhoneCanvas(const SceneBinder& binder, World& world, const std::string& hint,
                                std::function<void()> onStart, std::string_view losePanel) {
    SceneObject& canvas = uiNode(nullptr, world, "Canvas", {0, 0, 1, 1});
    // The manager goes on before the panels are built, because the actions of their buttons search
    // upwards for it.
    auto& screen = canvas.addComponent<CanvasManager>();
    const engine::Handle<CanvasManager> h = screen.handle<CanvasManager>();

    // The level and the coin balance on their pills, as in the shoe runner, just below the strip
    // the top banner takes during a run; the carried total between them during a run.
    SceneObject& top = binder.prefab(world, "top_bar", {}, &canvas);
    screen.level_nbr_txt =
        summaryComponent<engine::UiText>(&top, "Canvas/topbar", "level_nbr_txt", "UiText");
    screen.txt_mmoney =
        summaryComponent<engine::UiText>(&top, "Canvas/topbar", "txt_mmoney", "UiText");

    SceneObject& swipe = uiNode(canvas, "swipe", {0, 0.09f, 1, 0.91f});
    screen.swipe = swipe.handle();
    uiText(uiNode(swipe, "hint", {0.1f, 0.40f, 0.8f, 0.05f}), hint, 56, kWhite);
    // An invisible button over the middle half of the swipe panel takes the start tap. The scene's
    // own start runs first, then the panel is hidden; a scene without one passes an empty
    // function, which is skipped.
    uiButton(uiNode(swipe, "start", {0.05f, 0.25f, 0.9f, 0.5f}), "", {1, 1, 1, 0},
             [onStart = std::move(onStart), h] {
                 if (onStart) onStart();
                 engine::bindMethod(h, &CanvasManager::hide_swipe_panel)();
             });

    SceneObject& ingame = uiNode(canvas, "ingame", {0, 0.09f, 1, 0.91f});
    auto& counter =
        keyNumber(uiNode(ingame, "counter", {0.33f, 0.095f, 0.34f, 0.07f}), "1980$", kGold);
    screen.counter = counter.handle<engine::RichText>();
    addRunBanner(ingame);
    ingame.setActive(false);
    screen.ingame = ingame.handle();

    // The result panels (win_panel_phone and the scene's lose panel) keep to the top two thirds
    // of the screen, laid out as the shoe runner's: the medium banner they show takes the bottom
    // third, the small one the top strip.
    SceneObject& win = binder.prefab(world, "win_panel_phone", {}, &canvas);
    screen.level_nbr_win_panel =
        summaryComponent<engine::UiText>(&win, "Canvas/winpanel", "level_nbr_win_panel", "UiText");
    screen.winpanel = win.handle();
    screen.losepanel = binder.prefab(world, losePanel, {}, &canvas).handle();

    // What covers the screen while the next scene loads, as in "GamePlay".
    screen.loading = binder.prefab(world, "loading_screen", {}, &canvas).handle();

    return screen;
}

namespace {
// Follows the run for the display's progress bar and remembers the year it reached.
class PhoneRunTracker : public engine::Component {
public:
    std::function<PhoneRunState()> state;
    engine::Handle<engine::Image> bar;
    // The values shown if the run never reports a year.
    std::int32_t year = 1980;
    std::size_t era = 0;

    void update() override {
        if (!state) return;
        const PhoneRunState s = state();
        // The state leaves the year empty while there is no run to read, in the chase before the
        // start tap and once the run is final. Keeping the last year and its era then is what lets
        // the win panel show where the run ended.
        if (s.year) {
            year = *s.year;
            era = s.era;
        }
        // The state may report a share outside 0 to 1: a car at 120 on a stretch from 10 to 110
        // gives 1.1, which fills the bar to 1.
        if (engine::Image* b = bar.get()) b->fill = std::clamp(s.progress, 0.0f, 1.0f);
    }
};

// The win panel's reward: the coins the win paid, read from the balance before and after the
// panel's payment, and the phone and year the run reached.
class PhoneWinSummary : public engine::Component {
public:
    engine::Handle<PhoneRunTracker> run;
    engine::Handle<engine::UiText> earned, year;
    engine::Handle<SceneObject> phone;
    std::shared_ptr<const PhoneLooks> looks;

    // The coin count opens here, each time the panel is enabled, and update() shows it from then
    // on. Without a tracker the year stays blank and the phone is that of era 0.
    void onEnable() override {
        paid_.begin();
        const PhoneRunTracker* r = run.get();
        if (engine::UiText* t = year.get()) t->text = r ? std::to_string(r->year) : "";
        if (SceneObject* p = phone.get(); p && looks) {
            const std::size_t era = r ? r->era : 0;
            p->visual = engine::Visual{Shape::None, looks->era(era).body, looks->era(era).color,
                                       phoneShowcaseModelName(era)};
        }
    }
    void update() override { paid_.show(earned); }

private:
    CoinsPaid paid_;
};
}  // namespace

std::size_t phoneEraOf(std::int32_t year) {
    // 1995 brought no phone of its own: the one of the years before it stays the newest.
    const std::optional<std::size_t> child = Evolution::phoneChild(year == 1995 ? 1994 : year);
    // A year for which phoneChild names no phone counts as era 0, so the result can be used as an
    // era index.
    return child.value_or(0);
}

// Call it after buildPhoneCanvas and once the scene's file has placed "progress" under the ingame
// panel and "prize", "year" and "earned" under the win panel. All four are looked up before a
// component is added, so a missing one throws with nothing half wired.
void addPhoneRunSummary(CanvasManager& screen, std::function<PhoneRunState()> state,
                        std::shared_ptr<const PhoneLooks> looks) {
    SceneObject* ingame = screen.ingame.get();
    SceneObject* win = screen.winpanel.get();
    const auto bar = summaryComponent<engine::Image>(ingame, "Canvas/ingame", "progress", "Image");
    SceneObject& phone = summaryPart(win, "Canvas/winpanel", "prize");
    const auto year = summaryComponent<engine::UiText>(win, "Canvas/winpanel", "year", "UiText");
    const auto earned =
        summaryComponent<engine::UiText>(win, "Canvas/winpanel", "earned", "UiText");
    // The tracker sits on the canvas and not on the ingame panel, which starts switched off, so it
    // does not depend on that panel being active.
    auto& run = screen.object().addComponent<PhoneRunTracker>();
    run.state = std::move(state);
    run.bar = bar;
    auto& summary = win->addComponent<PhoneWinSummary>();
    summary.run = run.handle<PhoneRunTracker>();
    summary.earned = earned;
    summary.year = year;
    summary.phone = phone.handle();
    summary.looks = std::move(looks);
}

// Labels are gathered once, so a text made later is not faded. Each keeps its first alpha, which
// the fade scales. Texts directly under the Car are left out, and a text directly under an
// OperationType is marked as a door's.
void RowLabels::start() {
    world().forEachObject([this](SceneObject& o) {
        auto* t = o.getComponent<engine::Text3D>();
        const SceneObject* owner = o.parent();
        if (!t || (owner && owner->getComponent<Car>())) return;
        const bool door = owner && owner->getComponent<OperationType>();
        labels_.push_back({t->handle<engine::Text3D>(), t->color.a, door});
    });
}

// The object this sits on must move with the camera, since distances are measured from its z. With
// runnerAhead 10 and rowSpacing 20, a label 7.5 ahead is halfway between 6 (gone) and 9 (full) and
// shows at half strength. With the next doors 15 ahead, labels are full up to 29 and gone from 33,
// so the obstacle between two rows is labelled while the following doors stay blank.
void RowLabels::lateUpdate() {
    const float cameraZ = object().position().z;
    const auto ahead = [cameraZ](const engine::Text3D& t) {
        return t.object().position().z - cameraZ;
    };
    const float passedAt = runnerAhead - 4, fullFrom = runnerAhead - 1;
    // The next pair of doors: the nearest door label the runner has not passed yet.
    float nextRow = 1e9f;
    // With no door left ahead the distance stays at 1e9, so distant labels are not hidden and only
    // the fade of passed ones still acts.
    for (const Label& l : labels_)
        if (const engine::Text3D* t = l.text.get(); t && l.door && ahead(*t) > fullFrom)
            nextRow = std::min(nextRow, ahead(*t));
    const float fullUpTo = nextRow + rowSpacing * 0.7f, goneFrom = nextRow + rowSpacing * 0.9f;
    for (const Label& l : labels_) {
        engine::Text3D* t = l.text.get();
        if (!t) continue;
        const float a = ahead(*t);
        const float far = (goneFrom - a) / (goneFrom - fullUpTo);
        const float passed = (a - passedAt) / (fullFrom - passedAt);
        // The stricter of the two fades counts. It multiplies the stored alpha and not the current
        // one, which would shrink further every frame.
        t->color.a = l.alpha * std::clamp(std::min(far, passed), 0.0f, 1.0f);
    }
}

namespace {
// Scenery is placed by its own sequence, so that the game's draws are the same with or without
// it.
struct Scatter {
    std::uint32_t state;
    float next(float lo, float hi) {
        // The unsigned product wraps at 32 bits, which the sequence relies on. The top 24 bits
        // become a fraction from 0 to just below 1, and a float holds that many bits exactly:
        // 8388608 is 0.5, so next(2, 6) gives 4.
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float next(PhoneSpan s) { return next(s.lo, s.hi); }
};
}  // namespace

void buildPhoneGround(World& world, float z0, float z1, const PhoneLooks& looks,
                      std::string_view themeName) {
    const PhoneGroundTheme& p = looks.theme(themeName);
    const PhoneGroundLayout& l = looks.ground;
    world.sky().setMaterial(p.sky);
    SceneObject& ground = sceneNode(world, nullptr, "environment");
    const float piece = l.piece;
    // At least one piece and at most 10000, limited before the cast because a float too large for
    // an int has no defined conversion. From -20 to 180 with pieces of 50 this makes 4; a length
    // that does not divide evenly lets the last piece run past z1.
    const int pieces = std::max(1, static_cast<int>(std::min(1e4f, std::ceil((z1 - z0) / piece))));
    for (int i = 0; i < pieces; ++i) {
        // A box is placed by its middle, hence the half piece.
        const float z = z0 + piece * (static_cast<float>(i) + 0.5f);
        model(child(ground, "floor", {0, l.road.y, z}), "road", Shape::Box,
              {2 * l.halfWidth + 2 * l.road.margin, l.road.height, piece}, p.road);
        for (float side : {-1.0f, 1.0f})
            look(child(ground, "verge",
                       {side * (l.halfWidth + l.verge.gap + l.verge.width / 2), l.verge.y, z}),
                 Shape::Box, {l.verge.width, l.verge.height, piece}, p.verge);
    }
    for (float side : {-1.0f, 1.0f}) {
        // Lane markings show the speed.
        for (float z = z0; z < z1; z += l.marks.every)
            look(child(ground, "mark", {side * l.marks.x, l.marks.y, z}), Shape::Box, l.marks.size,
                 p.marks);
    }
    // No collider and no tag: the scenery is only seen.
    SceneObject& scenery = child(ground, "scenery");
    // Seeded from the theme, so the sequence starts the same at each build. Every draw moves those
    // after it: adding or removing one rearranges the scenery that follows.
    Scatter r{p.seed};
    // Counts every placed object, posts included and across both sides, and picks the tints in
    // turn; the tint lists must therefore not be empty.
    std::size_t n = 0;
    const auto place = [&](const std::string& what, float x, float z, Vec3 size, Color tint) {
        SceneObject& o = child(scenery, what, {x, 0, z});
        o.setLocalRotation(engine::Quat::fromEuler(0, r.next(l.turn), 0));
        model(o, what, Shape::Box, size, tint);
        ++n;
    };
    const auto& posts = l.posts;
    const auto& near = l.nearRow;
    const auto& far = l.farRow;
    for (float side : {-1.0f, 1.0f}) {
        const float edge = l.halfWidth + l.verge.gap;
        // The steps of this loop and of the two below must be above zero, or z never reaches the
        // end. The stagger shifts only the posts on the positive side, so that pairs do not stand
        // exactly opposite.
        for (float z = z0; z < z1 + posts.beyond; z += posts.every)
            place(p.postModel, side * (edge + posts.out), z + (side > 0 ? posts.stagger : 0),
                  posts.size, p.post);
        for (float z = z0 + r.next(near.start); z < z1 + near.beyond; z += r.next(near.every)) {
            const float h = r.next(near.height);
            place(p.nearModel, side * (edge + r.next(near.out)), z,
                  {h * near.width, h, h * near.width}, p.nearTints[n % p.nearTints.size()]);
        }
        for (float z = z0 + r.next(far.start); z < z1 + far.beyond; z += r.next(far.every)) {
            // The width is drawn before the place because half of it goes into x: the inner side
            // then keeps its distance from the road however wide the model is, before its turn.
            const float w = r.next(far.width), h = r.next(far.height);
            place(p.farModel, side * (edge + far.edge + w / 2 + r.next(far.out)), z,
                  {w, h, r.next(far.depth)}, p.farTints[n % p.farTints.size()]);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Doors

const char* unitTag(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::days:
            return tags::kDays;
        case TimeUnit::weeks:
            return tags::kWeeks;
        case TimeUnit::months:
            return tags::kMonths;
        case TimeUnit::years:
            return tags::kYears;
    }
    // Reached only by a value outside the four units, which is treated as years.
    return tags::kYears;
}

// The tag doubles as the unit's word, in capitals, so its spelling is what the player reads. An
// arithmetic door shows no unit: adding 5 gives "+5", dividing by 0 gives "/0".
std::string doorLabel(const std::string& tag, type_operation type, std::int32_t number) {
    const std::string n = std::to_string(number);
    switch (type) {
        case type_operation::increase:
        case type_operation::decrease: {
            std::string unit;
            if (tag != tags::kOpera)
                for (char c : tag) unit += static_cast<char>(std::toupper(c));
            return (type == type_operation::increase ? "+" : "-") + n +
                   (unit.empty() ? "" : " " + unit);
        }
        case type_operation::multi:
            return "x" + n;
        case type_operation::div:
            return "/" + n;
        default:
            return "?";
    }
}

// The x is relative to the parent, which holds the row's z. The tag tells what the number counts,
// while the OperationType holds the operation and the number. The caller links the two doors of a
// pair where only one may count.
OperationType& gateDoor(SceneObject& parent, const std::string& name, float x,
                        const std::string& tag, type_operation type, std::int32_t number) {
    SceneObject& d = child(parent, name, {x, 0, 0});
    d.setTag(tag);
    triggerBox(d, {kDoorWidth, kDoorHeight, 0.8f}, {0, kDoorHeight / 2, 0});
    auto& record = d.addComponent<OperationType>();
    record.type = type;
    record.number = number;
    // The colour follows the operation alone, whatever the number.
    const bool good = type == type_operation::increase || type == type_operation::multi;
    SceneObject& panel = child(d, "sprite", {0, kDoorHeight / 2, 0});
    model(panel, "door", Shape::Box, {kDoorWidth, kDoorHeight, 0.2f}, good ? kUp : kDown);
    // On the door's face, towards the runner, as big as the shoe runner's door labels where it
    // fits across the door, smaller where the text is long ("+336 DAYS").
    const std::string text = doorLabel(tag, type, number);
    // Takes a character as 0.85 of the font size and lets the text fill 80% of the door. "+336
    // DAYS" has 9 characters: 7.2 / 7.65 gives about 0.94. Up to 5 characters the cap of 1.5
    // holds. Counting at least one character avoids dividing by zero.
    const float fits =
        kDoorWidth * 0.8f / (0.85f * static_cast<float>(std::max<std::size_t>(text.size(), 1)));
    label(d, "text", {0, kDoorHeight * 0.55f, -0.3f}, std::min(1.5f, fits)).text = text;
    return record;
}

// ---------------------------------------------------------------------------------------------
// Walls, barrels, devils

namespace {
ContentValues numbers(std::initializer_list<std::pair<const char*, float>> values) {
    ContentValues out;
    for (const auto& [key, v] : values) out[key] = ContentValue::of(static_cast<double>(v));
    return out;
}

template <class C>
C& rootComponent(SceneObject& root, const char* prefab) {
    C* c = root.getComponent<C>();
    if (!c)
        throw ContentError(std::string("prefab '") + prefab + "': its root lacks the component");
    return *c;
}

// A wall's bricks: rows of a unit's height, as many across as the width takes at about this wide.
constexpr float kBrickWidth = 1.5f;
// Three rows of height 1 have their middles at 0.5, 1.5 and 2.5; breakableWall relies on the unit
// height when it places them.
constexpr int kBrickRows = 3;

// A brick made like `model` (its look and its still body): a wall's bricks are all as wide, so the
// prefab is built for its first brick of either shade and the rest are made like those, which
// costs a fraction of a prefab's build.
SceneObject& brickLike(const SceneObject& model, SceneObject& wall, const std::string& name) {
    // Only the visual and these settings of the Rigidbody are carried over. Anything else added to
    // the brick prefab has to be copied here too, or only the first brick of each shade will have
    // it.
    SceneObject& o = child(wall, name);
    o.visual = model.visual;
    if (const auto* b = model.getComponent<engine::Rigidbody>()) {
        auto& body = o.addComponent<engine::Rigidbody>();
        body.setKinematic(b->isKinematic());
        body.useGravity = b->useGravity;
        body.mass = b->mass;
    }
    return o;
}
}  // namespace

// x0 must be the lower edge and x1 the higher one, since the width is their difference; a wall on
// the negative side is passed with its edges swapped and negated.
SceneObject& breakableWall(const SceneBinder& binder, World& world, const std::string& name,
                           float x0, float x1, float z) {
    SceneObject& root =
        binder.prefab(world, "phone_wall", numbers({{"x0", x0}, {"x1", x1}, {"z", z}}));
    root.setName(name);
    auto& wall = rootComponent<WallObstacle>(root, "phone_wall");
    // The bricks it breaks into, tiled just inside the intact wall, light and dark in turn.
    const float width = x1 - x0;
    // Rounds down and stretches the bricks to fill the width: 8 / 1.5 gives 5 columns of 1.6. At
    // least two columns means both shades appear in the first row.
    const int columns = std::max(2, static_cast<int>(width / kBrickWidth));
    const float brick = width / static_cast<float>(columns);
    std::array<SceneObject*, 2> shades{};
    for (int row = 0; row < kBrickRows; ++row) {
        for (int c = 0; c < columns; ++c) {
            const std::string part =
                indexedName("wall_parts", static_cast<std::size_t>(row * columns + c));
            // A reference to the slot, so that storing the first brick below is seen by the later
            // ones of its shade. Row plus column, odd or even, gives the chequered pattern.
            SceneObject*& model = shades[static_cast<std::size_t>((row + c) % 2)];
            SceneObject& piece =
                model
                    ? brickLike(*model, root, part)
                    : binder.prefab(
                          world, "phone_wall_brick",
                          numbers({{"width", brick}, {"shade", static_cast<float>((row + c) % 2)}}),
                          &root);
            if (!model) {
                piece.setName(part);
                model = &piece;
            }
            // Measured from the middle of the wall: for a width of 8 and bricks of 1.6 the first
            // stands at -3.2 and the last at 3.2.
            piece.setLocalPosition({-width / 2 + brick * (static_cast<float>(c) + 0.5f),
                                    0.5f + 1.0f * static_cast<float>(row), 0});
            wall.wall_parts.push_back(piece.handle());
        }
    }
    return root;
}

SceneObject& breakableBarrel(const SceneBinder& binder, World& world, const std::string& name,
                             float x, float z) {
    SceneObject& root = binder.prefab(world, "phone_barrel", numbers({{"x", x}, {"z", z}}));
    root.setName(name);
    return root;
}

SceneObject& devil(const SceneBinder& binder, World& world, const std::string& name, float x,
                   float z) {
    SceneObject& root = binder.prefab(world, "phone_devil", numbers({{"x", x}, {"z", z}}));
    root.setName(name);
    return root;
}

// ---------------------------------------------------------------------------------------------
// Phones

namespace {
RackShowcase& rackShowcaseOf(SceneObject& rack) {
    auto* showcase = rack.getComponent<RackShowcase>();
    if (!showcase) throw ContentError("prefab 'phone_rack': its root lacks a RackShowcase");
    return *showcase;
}
}  // namespace

// Arranges the active phones around the newest one, the active child with the highest index.
// Children past the last era are not phones and are ignored.
void RackShowcase::lateUpdate() {
    SceneObject& rack = object();
    const std::size_t n = std::min(rack.childCount(), kPhoneEras);
    std::optional<std::size_t> newest;
    for (std::size_t k = 0; k < n; ++k)
        if (rack.child(k)->activeSelf()) newest = k;
    // Works only when the newest phone has changed, so the places are not computed again each
    // frame. It also waits until phoneRack has set the looks.
    if (!newest || newest == laidOutFor_ || !looks) return;
    laidOutFor_ = newest;
    std::size_t slot = 0;
    // Counts down from the newest to 0, testing before the decrement because an unsigned index
    // cannot go below zero. Newer phones thus get the places nearest the middle.
    for (std::size_t k = *newest + 1; k-- > 0;) {
        SceneObject& phone = *rack.child(k);
        if (!phone.activeSelf() || !phone.visual) continue;
        const Vec3 body = looks->era(k).body;
        // Fitted to its place: as tall as it may be, the wide car phone as wide.
        const bool hero = k == *newest;
        // The smaller of the two ratios keeps the proportions and respects both limits: a body 1
        // wide and 2 high, with 2 by 3 allowed, is scaled by 1.5 and not by 2.
        const float fit = hero ? std::min(heroHeight / body.y, heroWidth / body.x)
                               : std::min(smallHeight / body.y, smallWidth / body.x);
        const Vec3 size = body * fit;
        phone.visual->size = size;
        if (hero) {
            phone.setLocalPosition({0, plinth + size.y / 2, 0});
            continue;
        }
        // Left, right, left ... four to a tier, the lower tier first.
        const float side = slot % 2 == 0 ? -1.0f : 1.0f;
        // Two neighbouring slots share a column, one on each side, and eight fill a tier. Slot 5
        // is on the right in column 2 of tier 0, slot 9 on the right in column 0 of tier 1.
        const std::size_t column = (slot / 2) % 4, row = slot / 8;
        phone.setLocalPosition({side * (firstSlot + slotSpacing * static_cast<float>(column)),
                                tier * static_cast<float>(row) + standTop + size.y / 2,
                                tierDepth * static_cast<float>(row)});
        // Advanced only for a phone that was placed, so inactive ones leave no gap.
        ++slot;
    }
}

// `looks` must not be null, as the loop reads it for each era.
SceneObject& phoneRack(const SceneBinder& binder, SceneObject& parent, const std::string& name,
                       Color trim, std::shared_ptr<const PhoneLooks> looks) {
    SceneObject& rack = binder.prefab(
        parent.world(), "phone_rack",
        {{"trim", ContentValue::of(std::vector<double>{trim.r, trim.g, trim.b, trim.a})}}, &parent);
    rack.setName(name);
    // Child k is the phone of era k: drawn at its era's size and colour.
    for (std::size_t k = 0; k < kPhoneEras; ++k) {
        SceneObject* phone = k < rack.childCount() ? rack.child(k) : nullptr;
        // Position and name must both match, because the showcase takes a child's index as its
        // era; a prefab with its phones in another order would show the wrong sizes.
        if (!phone || phone->name() != std::to_string(k) || !phone->visual)
            throw ContentError("prefab 'phone_rack': its child " + std::to_string(k) +
                               " is not the phone \"" + std::to_string(k) + "\" with a visual");
        phone->visual->size = looks->era(k).body;
        phone->visual->color = looks->era(k).color;
    }
    // Handed over last, since the loop above still reads it and the move empties it.
    rackShowcaseOf(rack).looks = std::move(looks);
    return rack;
}

}  // namespace content
