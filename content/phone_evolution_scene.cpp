// "PhoneEvolution": the Evolution runner walks an authored path through pairs of time-unit gates,
// past walls, barrels, a devil and the companions, to the finish. It carries the phone racks:
// the phone of each year it reaches switches on. At the finish the year counts down while it
// walks on to `lastPos`; then the level is won.
//
// The scene is content/scenes/PhoneEvolution.toml; this file binds what it generates: the rows,
// the racks (the phones of every era), and the shared builders of the phone scenes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "content/economy_content.h"
#include "content/phone_content.h"
#include "content/scene_binder.h"
#include "content/ui_authoring.h"
#include "run/contact_tags.h"
#include "run/game_manager.h"
#include "screens/canvas_manager.h"

namespace content {

namespace {

using engine::SceneObject;
using engine::World;

std::int32_t draw(World& world, TimeGateRanges::Range r) {
    return world.random().range(r.lo, r.hi);
}

TimeGateRanges::Range rangeOf(const TimeGateRanges& g, TimeUnit unit) {
    switch (unit) {
        case TimeUnit::days:
            return g.days;
        case TimeUnit::weeks:
            return g.weeks;
        case TimeUnit::months:
            return g.months;
        case TimeUnit::years:
            return g.years;
    }
    return g.years;
}

std::int32_t wholeNumber(double d, const char* key) {
    if (!(d >= INT32_MIN && d <= INT32_MAX) || d != std::floor(d))
        throw ContentError(std::string("parameter '") + key + "': expected whole numbers");
    return static_cast<std::int32_t>(d);
}

// One year's worth in a unit, and the most that still moves nothing.
struct Teaching {
    TimeUnit unit;
    std::int32_t oneYear, notAYear;
};

// What the file says of the rows.
struct EvolutionRows {
    float firstRow = 0, doorX = 0;
    std::vector<Teaching> teaching;  // the first rows, in order
    std::vector<double> wall, barrels;
    std::string companion, arch;  // prefabs
    float companionX = 0, devilX = 0, archAt = 0;
    std::size_t devilRow = 0, archEvery = 1;

    explicit EvolutionRows(const ContentValues& p)
        : firstRow(paramNumber(p, "first_row")),
          doorX(paramNumber(p, "door_x")),
          wall(paramNumbers(p, "wall", 2)),
          barrels(paramNumbers(p, "barrels", 2)),
          companion(paramText(p, "companion")),
          arch(paramText(p, "arch")),
          companionX(paramNumber(p, "companion_x")),
          devilX(paramNumber(p, "devil_x")),
          archAt(paramNumber(p, "arch_at")),
          devilRow(paramCount(p, "devil_row")),
          archEvery(paramCount(p, "arch_every")) {
        if (archEvery == 0) throw ContentError("parameter 'arch_every': expected 1 or more");
        const std::pair<const char*, TimeUnit> units[] = {{"teach_days", TimeUnit::days},
                                                          {"teach_weeks", TimeUnit::weeks},
                                                          {"teach_months", TimeUnit::months}};
        for (const auto& [key, unit] : units) {
            const std::vector<double> n = paramNumbers(p, key, 2);
            teaching.push_back({unit, wholeNumber(n[0], key), wholeNumber(n[1], key)});
        }
    }
};

float at(const std::vector<double>& v, std::size_t i) { return static_cast<float>(v[i]); }

ContentValues at(float x, float z) {
    return {{"x", ContentValue::of(static_cast<double>(x))},
            {"z", ContentValue::of(static_cast<double>(z))}};
}

// A pair of time-unit doors, the raising one on a random side. The first rows teach the units:
// a year's worth raises the year by one, just less than that takes nothing away.
void gateRow(World& world, const PhoneEvolutionConfig& c, const EvolutionRows& layout,
             std::size_t row, float z) {
    SceneObject& pair = sceneNode(world, nullptr, indexedName("gates", row), {0, 0, z});
    TimeUnit unit = static_cast<TimeUnit>(row % 4);
    std::int32_t up = 0, down = 0;
    if (row < layout.teaching.size()) {
        unit = layout.teaching[row].unit;
        up = layout.teaching[row].oneYear;
        down = layout.teaching[row].notAYear;
    } else {
        up = draw(world, rangeOf(c.gates, unit));
        down = draw(world, rangeOf(c.gates, unit));
    }
    const float side = world.random().range(0, 2) == 0 ? -1.0f : 1.0f;
    gateDoor(pair, "up", side * layout.doorX, unitTag(unit), type_operation::increase, up);
    gateDoor(pair, "down", -side * layout.doorX, unitTag(unit), type_operation::decrease, down);
}

void buildRows(World& world, const PhoneEvolutionConfig& c, const EvolutionRows& layout,
               const SceneBinder& binder) {
    const auto rows = static_cast<std::size_t>(c.rows);
    std::size_t walls = 0, barrels = 0, companions = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const float z = layout.firstRow + static_cast<float>(row) * c.row_spacing;
        gateRow(world, c, layout, row, z);
        const float between = z + c.row_spacing / 2;
        const float side = world.random().range(0, 2) == 0 ? -1.0f : 1.0f;
        switch (row % 3) {
            case 0:
                if (row == 0) break;  // a clear first stretch
                breakableWall(binder, world, indexedName("WallObstacle", walls++),
                              side > 0 ? at(layout.wall, 0) : -at(layout.wall, 1),
                              side > 0 ? at(layout.wall, 1) : -at(layout.wall, 0), between);
                break;
            case 1:
                for (float x : {side * at(layout.barrels, 0), side * at(layout.barrels, 1)})
                    breakableBarrel(binder, world, indexedName("BarrellObstacle", barrels++), x,
                                    between);
                binder.prefab(world, layout.companion, at(-side * layout.companionX, between))
                    .setName(indexedName("FEMaleAnim", companions++));
                break;
            default:
                if (row == layout.devilRow)
                    devil(binder, world, "DevilEnemy[0]", side * layout.devilX, between);
                break;
        }
        if (row % layout.archEvery == layout.archEvery - 1)
            binder.prefab(
                world, layout.arch,
                {{"z", ContentValue::of(static_cast<double>(z + c.row_spacing * layout.archAt))}});
    }
}

// Two racks under `parent` (a path from a root), trimmed in trim0 and trim1; only the one the
// level picks shows, and the runner is told which.
void buildRacks(const SceneBinder& binder, World& world, const ContentValues& p) {
    const std::string path = paramText(p, "parent");
    SceneObject* carrier = nullptr;
    const std::string first = path.substr(0, path.find('/'));
    for (const auto& r : world.roots())
        if (r && r->name() == first) {
            carrier = r.get();
            break;
        }
    for (std::size_t from = path.find('/'); carrier && from != std::string::npos;) {
        const std::size_t next = path.find('/', from + 1);
        carrier = carrier->findChild(path.substr(from + 1, next - from - 1));
        from = next;
    }
    if (!carrier) throw ContentError("parameter 'parent': no object at '" + path + "'");
    Evolution* runner = nullptr;
    for (SceneObject* o = carrier; o && !runner; o = o->parent())
        runner = o->getComponent<Evolution>();
    if (!runner) throw ContentError("parameter 'parent': '" + path + "' is not under an Evolution");
    const std::int32_t level = GameManager::levelIn(world);
    runner->PhoneNum = static_cast<std::int32_t>(static_cast<std::uint32_t>(level) % 2u);
    const std::shared_ptr<const PhoneLooks> looks = binder.phoneLooks();
    for (std::size_t k = 0; k < 2; ++k) {
        const std::vector<double> t = paramNumbers(p, k == 0 ? "trim0" : "trim1", 4);
        const engine::Color trim{at(t, 0), at(t, 1), at(t, 2), at(t, 3)};
        SceneObject& rack = phoneRack(binder, *carrier, indexedName("TPhones", k), trim, looks);
        rack.setActive(static_cast<std::int32_t>(k) == runner->PhoneNum);
    }
}

}  // namespace

engine::SceneInfo phoneEvolutionScene(std::shared_ptr<const GameConfig> config,
                                      std::shared_ptr<const GameContent> content) {
    engine::SceneInfo scene;
    scene.name = "PhoneEvolution";
    scene.buildIndex = 3;
    scene.build = [config, content](World& world) {
        const PhoneEvolutionConfig& c = config->phone_evolution;
        SceneBinder binder(config, content);
        CanvasManager* screen = nullptr;
        binder.bind("keepers", [&](World& w, const ContentValues&) { addKeepers(w, *config); });
        binder.bind("phone_racks",
                    [&binder](World& w, const ContentValues& p) { buildRacks(binder, w, p); });
        binder.bind("phone_canvas", [&](World& w, const ContentValues& p) {
            Evolution* runner = w.findObjectOfType<Evolution>();
            if (!runner) throw ContentError("phone_canvas: no Evolution before it");
            const engine::Handle<Evolution> h = runner->handle<Evolution>();
            screen =
                &buildPhoneCanvas(binder, w, paramText(p, "hint"),
                                  engine::bindMethod(h, &Evolution::PlayGame), "lose_panel_phone");
            screen->money_anim = binder.prefabTemplate("money_anim");
        });
        binder.bind("evolution_rows", [&](World& w, const ContentValues& p) {
            buildRows(w, c, EvolutionRows(p), binder);
        });
        binder.bind("phone_run_summary", [&](World& w, const ContentValues& p) {
            if (!screen) throw ContentError("phone_run_summary: no phone_canvas before it");
            Evolution* runner = w.findObjectOfType<Evolution>();
            if (!runner) throw ContentError("phone_run_summary: no Evolution before it");
            const float finishZ = paramNumber(p, "to");
            addPhoneRunSummary(
                *screen,
                [h = runner->handle<Evolution>(), finishZ] {
                    const Evolution* e = h.get();
                    if (!e) return PhoneRunState{};
                    PhoneRunState s;
                    s.progress = e->object().position().z / finishZ;
                    // The year the run reached: the count-down at the finish and a lost run leave
                    // it.
                    if (!e->gamerun || e->is_final) return s;
                    s.year = e->counter;
                    // The newest phone its rack shows: earlier ones stay on when the year drops.
                    const auto rack = static_cast<std::size_t>(e->PhoneNum);
                    if (const SceneObject* r =
                            rack < e->TPhones.size() ? e->TPhones[rack].get() : nullptr)
                        for (std::size_t k = 0; k < std::min(r->childCount(), kPhoneEras); ++k)
                            if (r->child(k)->activeSelf()) s.era = k;
                    return s;
                },
                binder.phoneLooks());
        });
        bindPhoneScreenActions(binder);
        binder.bindAction("Revive", [](SceneObject& button) -> std::function<void()> {
            Evolution* runner = button.world().findObjectOfType<Evolution>();
            return engine::bindMethod(
                runner ? runner->handle<Evolution>() : engine::Handle<Evolution>(),
                &Evolution::Revive);
        });
        bindPhoneStaging(binder);
        binder.build("PhoneEvolution", world);
        if (SceneObject* r = world.findByName("Evolution"))
            if (SceneObject* figure = r->findChild("figure")) wearSelectedSkin(*figure);
    };
    return scene;
}

}  // namespace content
