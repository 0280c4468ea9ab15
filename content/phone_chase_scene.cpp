// "PhoneChase": the Player runner chases a car full of money down the track, its pistol firing
// ahead. On the way: time-unit doors and arithmetic doors (one divides by zero), walls and
// barrels to shoot apart, enemies that burst into money, devils. The level ends when the car is
// shot to pieces or gets away to its escape line; either way it is won. A wall, a barrel, an
// active devil or a year below one loses it.
//
// The scene is content/scenes/PhoneChase.toml (or the file the content set plays for it); this
// file binds what it generates: the rows, and the shared builders of the phone scenes.
#include <string>

#include "content/economy_content.h"
#include "content/phone_content.h"
#include "content/scene_binder.h"
#include "content/ui_authoring.h"
#include "run/contact_tags.h"
#include "screens/canvas_manager.h"
#include "track/shooting_targets.h"

namespace content {

namespace {

using engine::SceneObject;
using engine::World;

// hi itself is never drawn: a range is half open, as readRange describes it, and needs lo below
// hi.
std::int32_t draw(World& world, TimeGateRanges::Range r) {
    return world.random().range(r.lo, r.hi);
}

// What the file says of the rows.
struct ChaseRows {
    float firstRow = 0, doorX = 0;
    std::size_t divByZeroRow = 0;  // the row that carries the door dividing by zero
    std::string enemy;             // the enemies' prefab
    std::vector<double> wall, barrels, devil, gap;

    explicit ChaseRows(const ContentValues& p)
        : firstRow(paramNumber(p, "first_row")),
          doorX(paramNumber(p, "door_x")),
          divByZeroRow(paramCount(p, "div_by_zero_row")),
          enemy(paramText(p, "enemy")),
          wall(paramNumbers(p, "wall", 3)),
          barrels(paramNumbers(p, "barrels", 3)),
          devil(paramNumbers(p, "devil", 2)),
          gap(paramNumbers(p, "gap", 2)) {}
};

float at(const std::vector<double>& v, std::size_t i) { return static_cast<float>(v[i]); }

// Two doors side by side. Arithmetic pairs are linked, so only one of them counts; time-unit
// doors are never used up.
void doorPair(World& world, const ChaseRows& layout, std::size_t row, float z,
              const std::string& tag, type_operation a, std::int32_t na, type_operation b,
              std::int32_t nb) {
    SceneObject& pair = sceneNode(world, nullptr, indexedName("gates", row), {0, 0, z});
    const float side = world.random().range(0, 2) == 0 ? -1.0f : 1.0f;
    OperationType& first = gateDoor(pair, "collider1", side * layout.doorX, tag, a, na);
    OperationType& second = gateDoor(pair, "collider2", -side * layout.doorX, tag, b, nb);
    if (tag == tags::kOpera) {
        first.other_collider = second.handle<OperationType>();
        second.other_collider = first.handle<OperationType>();
    }
}

void gateRow(World& world, const PhoneChaseConfig& c, const ChaseRows& layout, std::size_t row,
             float z) {
    const auto up = type_operation::increase, down = type_operation::decrease;
    if (row == layout.divByZeroRow) {
        doorPair(world, layout, row, z, tags::kOpera, up, draw(world, c.add), type_operation::div,
                 0);
        return;
    }
    switch (row % 3) {
        case 0: {
            const TimeUnit unit = static_cast<TimeUnit>(world.random().range(0, 4));
            const TimeGateRanges::Range r = unit == TimeUnit::days     ? c.gates.days
                                            : unit == TimeUnit::weeks  ? c.gates.weeks
                                            : unit == TimeUnit::months ? c.gates.months
                                                                       : c.gates.years;
            doorPair(world, layout, row, z, unitTag(unit), up, draw(world, r), down,
                     draw(world, r));
            break;
        }
        case 1:
            doorPair(world, layout, row, z, tags::kOpera, up, draw(world, c.add), down,
                     draw(world, c.subtract));
            break;
        default:
            doorPair(world, layout, row, z, tags::kOpera, type_operation::multi,
                     draw(world, c.multi), type_operation::div, draw(world, c.div));
            break;
    }
}

// The rows from the start to the car: a pair of doors each, and halfway to the next one of four
// patterns in turn, on a side drawn for the row.
void buildRows(World& world, const PhoneChaseConfig& c, const ChaseRows& layout,
               const SceneBinder& binder) {
    const auto rows = static_cast<std::size_t>(c.rows);
    std::size_t walls = 0, barrels = 0, enemies = 0, devils = 0;
    const auto enemy = [&](float x, float z) {
        binder
            .prefab(world, layout.enemy,
                    {{"x", ContentValue::of(static_cast<double>(x))},
                     {"z", ContentValue::of(static_cast<double>(z))}})
            .setName(indexedName("Enemy", enemies++));
    };
    for (std::size_t row = 0; row < rows; ++row) {
        const float z = layout.firstRow + static_cast<float>(row) * c.row_spacing;
        gateRow(world, c, layout, row, z);
        const float between = z + c.row_spacing / 2;
        const float side = world.random().range(0, 2) == 0 ? -1.0f : 1.0f;
        switch (row % 4) {
            case 0: {
                const std::vector<double>& w = layout.wall;
                breakableWall(binder, world, indexedName("WallObstacle", walls++),
                              side > 0 ? at(w, 0) : -at(w, 1), side > 0 ? at(w, 1) : -at(w, 0),
                              between);
                enemy(-side * at(w, 2), between);
                break;
            }
            case 1:
                for (float x : {side * at(layout.barrels, 0), side * at(layout.barrels, 1)})
                    breakableBarrel(binder, world, indexedName("BarrellObstacle", barrels++), x,
                                    between);
                enemy(-side * at(layout.barrels, 2), between);
                break;
            case 2:
                devil(binder, world, indexedName("DevilEnemy", devils++),
                      side * at(layout.devil, 0), between);
                enemy(-side * at(layout.devil, 1), between);
                break;
            default:
                breakableWall(binder, world, indexedName("WallObstacle", walls++),
                              -at(layout.gap, 1), -at(layout.gap, 0), between);
                breakableWall(binder, world, indexedName("WallObstacle", walls++),
                              at(layout.gap, 0), at(layout.gap, 1), between);
                break;
        }
    }
}

}  // namespace

engine::SceneInfo phoneChaseScene(std::shared_ptr<const GameConfig> config,
                                  std::shared_ptr<const GameContent> content) {
    engine::SceneInfo scene;
    scene.name = "PhoneChase";
    scene.buildIndex = 4;
    scene.build = [config, content](World& world) {
        const PhoneChaseConfig& c = config->phone_chase;
        SceneBinder binder(config, content);
        CanvasManager* screen = nullptr;
        binder.bind("keepers", [&](World& w, const ContentValues&) { addKeepers(w, *config); });
        binder.bind("phone_canvas", [&](World& w, const ContentValues& p) {
            // The scene starts the runner: the start tap sets it running.
            screen = &buildPhoneCanvas(
                binder, w, paramText(p, "hint"),
                [&w] {
                    if (Player* r = w.findObjectOfType<Player>()) r->gamerun = true;
                },
                "lose_panel_chase");
            // The loot a shot target drops flies up to the coin balance.
            screen->money_anim = binder.prefabTemplate("money_anim");
        });
        binder.bind("chase_rows", [&](World& w, const ContentValues& p) {
            buildRows(w, c, ChaseRows(p), binder);
        });
        binder.bind("phone_run_summary", [&](World&, const ContentValues& p) {
            if (!screen) throw ContentError("phone_run_summary: no phone_canvas before it");
            // The bar fills as the car gets away to its escape line.
            const float from = paramNumber(p, "from"), to = paramNumber(p, "to");
            addPhoneRunSummary(
                *screen,
                [&world, from, to, runner = engine::Handle<Player>(),
                 getaway = engine::Handle<Car>(), looked = false]() mutable {
                    if (!looked) {
                        looked = true;
                        if (Player* r = world.findObjectOfType<Player>())
                            runner = r->handle<Player>();
                        if (Car* car = world.findObjectOfType<Car>()) getaway = car->handle<Car>();
                    }
                    PhoneRunState s;
                    if (const Car* car = getaway.get(); car && to > from)
                        s.progress = (car->object().position().z - from) / (to - from);
                    if (const Player* r = runner.get(); r && r->gamerun && !r->is_final) {
                        s.year = r->counter;
                        s.era = phoneEraOf(r->counter);
                    }
                    return s;
                },
                binder.phoneLooks());
        });
        bindPhoneScreenActions(binder);
        bindPhoneStaging(binder);
        binder.build("PhoneChase", world);
        if (SceneObject* r = world.findByName("Player"))
            if (SceneObject* figure = r->findChild("figure")) wearSelectedSkin(*figure);
    };
    return scene;
}

}  // namespace content
