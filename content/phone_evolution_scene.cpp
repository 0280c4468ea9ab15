// "PhoneEvolution": the Evolution runner walks an authored path through pairs of time-unit gates,
// past walls, barrels, a devil and the companions, to the finish. It carries the phone racks:
// the phone of each year it reaches switches on. At the finish the year counts down while it
// walks on to `lastPos`; then the level is won.
#include <algorithm>
#include <cmath>
#include <string>

#include "content/phone_content.h"
#include "content/save_notice.h"
#include "content/ui_authoring.h"
#include "run/contact_tags.h"
#include "run/game_manager.h"
#include "screens/canvas_manager.h"

namespace content {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Shape;
using engine::Vec3;
using engine::World;

constexpr float kFirstRow = 40;
constexpr float kDoorX = 5;

// One year's worth in each unit, and the most that still moves nothing.
struct Teaching {
    TimeUnit unit;
    std::int32_t oneYear, notAYear;
};
constexpr Teaching kTeaching[] = {
    {TimeUnit::days, 336, 30}, {TimeUnit::weeks, 48, 47}, {TimeUnit::months, 12, 11}};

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

// A pair of time-unit doors, the raising one on a random side. The first rows teach the units:
// a year's worth raises the year by one, just less than that takes nothing away.
void gateRow(World& world, const PhoneEvolutionConfig& c, std::size_t row, float z) {
    SceneObject& pair = sceneNode(world, nullptr, indexedName("gates", row), {0, 0, z});
    TimeUnit unit = static_cast<TimeUnit>(row % 4);
    std::int32_t up = 0, down = 0;
    if (row < std::size(kTeaching)) {
        unit = kTeaching[row].unit;
        up = kTeaching[row].oneYear;
        down = kTeaching[row].notAYear;
    } else {
        up = draw(world, rangeOf(c.gates, unit));
        down = draw(world, rangeOf(c.gates, unit));
    }
    const float side = world.random().range(0, 2) == 0 ? -1.0f : 1.0f;
    gateDoor(pair, "up", side * kDoorX, unitTag(unit), type_operation::increase, up);
    gateDoor(pair, "down", -side * kDoorX, unitTag(unit), type_operation::decrease, down);
}

// An arch whose bars swing up once the runner is under it.
void gateArch(World& world, float z) {
    SceneObject& g = sceneNode(world, nullptr, "gateAnim", {0, 0, z});
    g.setTag(tags::kGateAnim);
    triggerBox(g, {2 * kPhoneTrackHalfWidth, 6, 1}, {0, 3, 0});
    for (float side : {-1.0f, 1.0f})
        look(sceneNode(world, &g, "pillar", {side * 12, 3, 0}), Shape::Box, {1, 6, 1},
             {0.95f, 0.75f, 0.20f, 1});
    look(sceneNode(world, &g, "bar", {0, 6.3f, 0}), Shape::Box, {25, 0.6f, 0.8f},
         {0.95f, 0.75f, 0.20f, 1});
    auto& anim = g.addComponent<engine::Animator>();
    anim.motion = [](SceneObject& self, float seconds) {
        if (SceneObject* b = self.findChild("bar"))
            b->setLocalPosition({0, 6.3f + 3.0f * std::min(seconds / 0.6f, 1.0f), 0});
    };
    anim.setEnabled(false);
}

SceneObject& buildRunner(World& world, float pathEnd) {
    SceneObject& r = sceneNode(world, nullptr, "Evolution");
    r.setTag(tags::kPlayer);
    // A kinematic body: the path moves it, the body only makes its contacts count.
    r.addComponent<engine::Rigidbody>().setKinematic(true);
    triggerBox(r, {1.4f, 3.0f, 1.2f}, {0, 1.5f, 0});
    auto& path = r.addComponent<engine::PathFollower>();
    path.path = {{0, 0, 0}, {0, 0, pathEnd}};
    path.speed = 0;
    path.setEnabled(false);  // PlayGame switches it on
    auto& runner = r.addComponent<Evolution>();
    runner.spline = path.handle<engine::PathFollower>();
    runner.gamerun = true;

    runnerFigure(r, [h = runner.handle<Evolution>()] {
        const Evolution* e = h.get();
        if (!e) return RunnerPose{};
        const engine::PathFollower* path = e->spline.get();
        const engine::SceneObject* tap = e->taptostart.get();
        const bool started = !tap || !tap->activeSelf();
        const bool won = e->is_final || (started && !e->gamerun && e->counter == 0);
        return RunnerPose{e->gamerun && path && path->speed > 0, won,
                          started && !e->gamerun && !won};
    });

    // The racks follow just behind it, low and tilted up to the camera: on the screen they stand
    // under the runner, over road already run, so they hide neither the runner nor a lane ahead.
    // Which one fills is the level's.
    SceneObject& carrier = sceneNode(world, &r, "racks", {0, 0.1f, -6.2f});
    carrier.setLocalRotation(engine::Quat::fromEuler(35, 0, 0));
    const Color boards[] = {{0.10f, 0.70f, 0.95f, 1}, {1.0f, 0.45f, 0.25f, 1}};
    const std::int32_t level = GameManager::levelIn(world);
    runner.PhoneNum = static_cast<std::int32_t>(static_cast<std::uint32_t>(level) % 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SceneObject& rack = phoneRack(carrier, indexedName("TPhones", k), {}, boards[k]);
        rack.setActive(static_cast<std::int32_t>(k) == runner.PhoneNum);
        runner.TPhones.push_back(rack.handle());
    }
    return r;
}

void buildEnd(World& world, Evolution& runner, float z) {
    SceneObject& finish = sceneNode(world, nullptr, "finish", {0, 0, z});
    finish.setTag(tags::kFinish);
    triggerBox(finish, {2 * kPhoneTrackHalfWidth + 4, 4, 1}, {0, 2, 0});
    for (int i = 0; i < 15; ++i)
        look(sceneNode(world, &finish, "check", {-14.0f + 2.0f * static_cast<float>(i), 0.03f, 0}),
             Shape::Box, {1.0f, 0.05f, 1.5f},
             i % 2 ? Color{0.1f, 0.1f, 0.1f, 1} : Color{1, 1, 1, 1});
    // Where the runner walks while the year counts down, and behind it the end gate.
    SceneObject& last = sceneNode(world, nullptr, "lastPos", {0, 0, z + 12});
    look(last, Shape::Cylinder, {5, 0.3f, 5}, {0.85f, 0.70f, 0.30f, 1});
    runner.lastPos = last.handle();
    SceneObject& end = sceneNode(world, nullptr, "endgate", {0, 0, z + 20});
    end.setTag(tags::kEndGate);
    triggerBox(end, {2 * kPhoneTrackHalfWidth + 4, 6, 1}, {0, 3, 0});
    for (float side : {-1.0f, 1.0f})
        look(sceneNode(world, &end, "pillar", {side * 13, 3, 0}), Shape::Box, {1, 6, 1},
             {0.30f, 0.75f, 0.35f, 1});
}

}  // namespace

engine::SceneInfo phoneEvolutionScene(std::shared_ptr<const GameConfig> config) {
    engine::SceneInfo scene;
    scene.name = "PhoneEvolution";
    scene.buildIndex = 3;
    scene.build = [config](World& world) {
        const PhoneEvolutionConfig& c = config->phone_evolution;
        addKeepers(world, *config);
        const auto rows = static_cast<std::size_t>(c.rows);
        const float finishZ = kFirstRow + static_cast<float>(rows) * c.row_spacing;
        SceneObject& r = buildRunner(world, finishZ + 80);
        Evolution& runner = *r.getComponent<Evolution>();
        const engine::Handle<Evolution> h = runner.handle<Evolution>();

        CanvasManager& screen =
            buildPhoneCanvas(world, "DRAG TO STEER", engine::bindMethod(h, &Evolution::PlayGame),
                             engine::bindMethod(h, &Evolution::Revive));
        SceneObject& tap = uiNode(screen.object(), "taptostart", {0.2f, 0.47f, 0.6f, 0.06f});
        uiText(tap, "TAP TO START", 64, {1, 1, 1, 1});
        runner.taptostart = tap.handle();

        std::size_t walls = 0, barrels = 0, companions = 0;
        for (std::size_t row = 0; row < rows; ++row) {
            const float z = kFirstRow + static_cast<float>(row) * c.row_spacing;
            gateRow(world, c, row, z);
            const float between = z + c.row_spacing / 2;
            const float side = world.random().range(0, 2) == 0 ? -1.0f : 1.0f;
            switch (row % 3) {
                case 0:
                    if (row == 0) break;  // a clear first stretch
                    breakableWall(world, indexedName("WallObstacle", walls++),
                                  side > 0 ? 1.5f : -11, side > 0 ? 11 : -1.5f, between);
                    break;
                case 1:
                    for (float x : {side * 7.0f, side * 2.5f})
                        breakableBarrel(world, indexedName("BarrellObstacle", barrels++), x,
                                        between);
                    companion(world, indexedName("FEMaleAnim", companions++), -side * 14, between);
                    break;
                default:
                    if (row == 5) devil(world, "DevilEnemy[0]", side * 6, between);
                    break;
            }
            if (row % 5 == 4) gateArch(world, z + c.row_spacing * 0.8f);
        }
        addPhoneRunSummary(screen, [h, finishZ] {
            const Evolution* e = h.get();
            if (!e) return PhoneRunState{};
            PhoneRunState s;
            s.progress = e->object().position().z / finishZ;
            // The year the run reached: the count-down at the finish and a lost run leave it.
            if (!e->gamerun || e->is_final) return s;
            s.year = e->counter;
            // The newest phone its rack shows: earlier ones stay on when the year drops.
            const auto rack = static_cast<std::size_t>(e->PhoneNum);
            if (const SceneObject* r = rack < e->TPhones.size() ? e->TPhones[rack].get() : nullptr)
                for (std::size_t k = 0; k < std::min(r->childCount(), kPhoneEras); ++k)
                    if (r->child(k)->activeSelf()) s.era = k;
            return s;
        });
        buildEnd(world, runner, finishZ);
        buildPhoneGround(world, -30, finishZ + 60, PhoneTheme::Town);
        buildPhoneCamera(world, r, c.row_spacing);
        addSaveNotice(world, 0);
    };
    return scene;
}

}  // namespace content
