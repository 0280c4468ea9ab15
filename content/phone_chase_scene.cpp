// "PhoneChase": the Player runner chases a car full of money down the track, its pistol firing
// ahead. On the way: time-unit doors and arithmetic doors (one divides by zero), walls and
// barrels to shoot apart, enemies that burst into money, devils. The level ends when the car is
// shot to pieces or gets away to its escape line; either way it is won. A wall, a barrel, an
// active devil or a year below one loses it.
#include <cmath>
#include <string>

#include "content/phone_content.h"
#include "content/save_notice.h"
#include "content/ui_authoring.h"
#include "run/contact_tags.h"
#include "screens/canvas_manager.h"
#include "track/shooting_targets.h"

namespace content {

namespace {

using engine::Color;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Shape;
using engine::Vec3;
using engine::World;

constexpr float kFirstRow = kChaseFirstRow;
constexpr float kDoorX = 5;
// The row that carries the door dividing by zero.
constexpr std::size_t kDivByZeroRow = 10;

std::int32_t draw(World& world, TimeGateRanges::Range r) {
    return world.random().range(r.lo, r.hi);
}

engine::Rigidbody& looseBody(SceneObject& o) {
    auto& body = o.addComponent<Rigidbody>();
    body.setKinematic(true);
    body.useGravity = true;
    return body;
}

// Two doors side by side. Arithmetic pairs are linked, so only one of them counts; time-unit
// doors are never used up.
void doorPair(World& world, std::size_t row, float z, const std::string& tag, type_operation a,
              std::int32_t na, type_operation b, std::int32_t nb) {
    SceneObject& pair = sceneNode(world, nullptr, indexedName("gates", row), {0, 0, z});
    const float side = world.random().range(0, 2) == 0 ? -1.0f : 1.0f;
    OperationType& first = gateDoor(pair, "collider1", side * kDoorX, tag, a, na);
    OperationType& second = gateDoor(pair, "collider2", -side * kDoorX, tag, b, nb);
    if (tag == tags::kOpera) {
        first.other_collider = second.handle<OperationType>();
        second.other_collider = first.handle<OperationType>();
    }
}

void gateRow(World& world, const PhoneChaseConfig& c, std::size_t row, float z) {
    const auto up = type_operation::increase, down = type_operation::decrease;
    if (row == kDivByZeroRow) {
        doorPair(world, row, z, tags::kOpera, up, draw(world, c.add), type_operation::div, 0);
        return;
    }
    switch (row % 3) {
        case 0: {
            const TimeUnit unit = static_cast<TimeUnit>(world.random().range(0, 4));
            const TimeGateRanges::Range r = unit == TimeUnit::days     ? c.gates.days
                                            : unit == TimeUnit::weeks  ? c.gates.weeks
                                            : unit == TimeUnit::months ? c.gates.months
                                                                       : c.gates.years;
            doorPair(world, row, z, unitTag(unit), up, draw(world, r), down, draw(world, r));
            break;
        }
        case 1:
            doorPair(world, row, z, tags::kOpera, up, draw(world, c.add), down,
                     draw(world, c.subtract));
            break;
        default:
            doorPair(world, row, z, tags::kOpera, type_operation::multi, draw(world, c.multi),
                     type_operation::div, draw(world, c.div));
            break;
    }
}

SceneObject& enemy(World& world, const std::string& name, float x, float z) {
    SceneObject& root = sceneNode(world, nullptr, name, {x, 0, z});
    root.setTag(tags::kEnemy);
    looseBody(root);
    auto& capsule = root.addComponent<engine::CapsuleCollider>();
    capsule.setRadius(0.8f);
    capsule.setHeight(3);
    capsule.setCenter({0, 1.5f, 0});
    auto& e = root.addComponent<Enemy>();
    const Color suit{0.18f, 0.22f, 0.20f, 1}, skin{0.90f, 0.70f, 0.55f, 1};
    SceneObject& standing = sceneNode(world, &root, "enemy1");
    look(sceneNode(world, &standing, "body", {0, 1.1f, 0}), Shape::Capsule, {0.9f, 2.0f, 0.9f},
         suit);
    look(sceneNode(world, &standing, "head", {0, 2.4f, 0}), Shape::Sphere, {0.6f, 0.6f, 0.6f},
         skin);
    look(sceneNode(world, &standing, "mask", {0, 2.45f, -0.25f}), Shape::Box, {0.6f, 0.18f, 0.1f},
         {0.05f, 0.05f, 0.05f, 1});
    look(sceneNode(world, &standing, "bag", {0.6f, 1.0f, 0}), Shape::Box, {0.5f, 0.6f, 0.4f},
         {0.30f, 0.60f, 0.25f, 1});
    SceneObject& falling = sceneNode(world, &root, "enemy2", {0, 0.5f, 0});
    falling.setLocalRotation(engine::Quat::fromEuler(-80, 0, 0));
    look(sceneNode(world, &falling, "body", {0, 1.1f, 0}), Shape::Capsule, {0.9f, 2.0f, 0.9f},
         suit);
    look(sceneNode(world, &falling, "head", {0, 2.4f, 0}), Shape::Sphere, {0.6f, 0.6f, 0.6f}, skin);
    falling.setActive(false);
    e.enemy1 = standing.handle();
    e.enemy2 = falling.handle();
    for (std::size_t i = 0; i < 5; ++i) {
        SceneObject& note = sceneNode(world, &root, indexedName("money", i), {0.6f, 1.2f, 0});
        model(note, "money", Shape::Box, {0.6f, 0.05f, 0.3f}, {0.35f, 0.75f, 0.35f, 1});
        e.money.push_back(looseBody(note).handle<Rigidbody>());
        note.setActive(false);
    }
    return root;
}

SceneObject& car(World& world, const PhoneChaseConfig& c, float z, float escapeZ) {
    SceneObject& root = sceneNode(world, nullptr, "Car", {0, 0, z});
    root.setTag(tags::kCar);
    triggerBox(root, {5, 3, 7}, {0, 1.5f, 0});
    SceneObject& body = sceneNode(world, &root, "body", {0, 1.1f, 0});
    model(body, "car", Shape::Box, {4.2f, 1.2f, 6.5f}, {0.85f, 0.10f, 0.12f, 1});
    SceneObject& fire = sceneNode(world, &root, "fireball", {0, 2, 0});
    look(fire, Shape::Sphere, {1, 1, 1}, {1.0f, 0.55f, 0.10f, 0.85f});
    fire.setActive(false);

    auto& anim = root.addComponent<engine::Animator>();
    // "explosion": a fireball swells and fades and the paint chars; "lost": the car has gone.
    anim.motion = [start = -1.0f](SceneObject& self, float seconds) mutable {
        auto* a = self.getComponent<engine::Animator>();
        SceneObject* ball = self.findChild("fireball");
        if (!a || !ball || a->state != "explosion") return;
        if (start < 0) start = seconds;
        const float t = (seconds - start) / 0.8f;
        ball->setActive(t < 1);
        if (ball->visual) ball->visual->size = Vec3{1, 1, 1} * (1 + 9 * std::min(t, 1.0f));
        if (SceneObject* b = self.findChild("body"); b && b->visual)
            b->visual->color = {0.15f, 0.12f, 0.10f, 1};
    };
    auto& target = root.addComponent<Car>();
    target.anim = anim.handle<engine::Animator>();
    target.speed = c.car_speed;
    target.active = true;
    auto& label = sceneNode(world, &root, "text", {0, 4.6f, 0}).addComponent<engine::Text3D>();
    label.fontSize = 1.8f;
    target.text = label.handle<engine::Text3D>();

    // The pieces the last hits knock off: bumpers, doors, the boot lid.
    struct Part {
        const char* what;
        Vec3 at, size;
    };
    const Part parts[] = {{"bumper", {0, 0.7f, -3.4f}, {4.2f, 0.5f, 0.3f}},
                          {"door", {-2.15f, 1.2f, 0.2f}, {0.15f, 1.0f, 2.0f}},
                          {"door", {2.15f, 1.2f, 0.2f}, {0.15f, 1.0f, 2.0f}},
                          {"lid", {0, 1.75f, -2.5f}, {3.8f, 0.15f, 1.4f}}};
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        SceneObject& p = sceneNode(world, &root, indexedName("car_parts", i), parts[i].at);
        look(p, Shape::Box, parts[i].size, {0.70f, 0.08f, 0.10f, 1});
        target.car_parts.push_back(looseBody(p).handle<Rigidbody>());
    }
    // The loot, strapped on the roof.
    for (std::size_t i = 0; i < 6; ++i) {
        const float x = -1.2f + 0.5f * static_cast<float>(i);
        SceneObject& m = sceneNode(world, &root, indexedName("money", i), {x, 2.75f, 0.4f});
        model(m, "money", Shape::Box, {0.45f, 0.3f, 0.7f}, {0.35f, 0.75f, 0.35f, 1});
        target.money.push_back(looseBody(m).handle<Rigidbody>());
    }

    SceneObject& line = sceneNode(world, nullptr, "pos", {0, 0, escapeZ});
    for (float side : {-1.0f, 1.0f})
        look(sceneNode(world, &line, "flag", {side * 13, 2, 0}), Shape::Box, {0.4f, 4, 0.4f},
             {0.95f, 0.95f, 0.95f, 1});
    target.pos = line.handle();
    return root;
}

// `getaway` is the scene's car, set once it is built.
SceneObject& buildRunner(World& world, const PhoneChaseConfig& c,
                         std::shared_ptr<engine::Handle<Car>> getaway) {
    SceneObject& r = sceneNode(world, nullptr, "Player");
    r.setTag(tags::kPlayer);
    auto& body = r.addComponent<Rigidbody>();
    body.useGravity = false;
    body.setDynamic(true);
    triggerBox(r, {1.4f, 3.0f, 1.2f}, {0, 1.5f, 0});
    auto& runner = r.addComponent<Player>();
    runner.speed_player = c.speed_player;
    runner.horizontal_speed = c.horizontal_speed;

    runnerFigure(r, [h = runner.handle<Player>(), getaway, started = false]() mutable {
        const Player* p = h.get();
        if (!p) return RunnerPose{};
        started = started || p->gamerun;
        // The run ends won when the car is done for or gone, lost when it still drives on.
        const Car* c = getaway->get();
        const bool won = started && !p->gamerun && c && !c->active;
        return RunnerPose{p->gamerun, won, started && !p->gamerun && !won};
    });

    SceneObject& gun = sceneNode(world, &r, "Pistol", {0.55f, 1.7f, 0.7f});
    model(gun, "pistol", Shape::Box, {0.2f, 0.3f, 0.8f}, {0.15f, 0.15f, 0.18f, 1});
    auto& pistol = gun.addComponent<Pistol>();
    SceneObject& muzzle = sceneNode(world, &gun, "pos_bullet", {0, 0.05f, 1.2f});
    pistol.pos_bullet = muzzle.handle();
    pistol.speed_bullet = c.speed_bullet;
    pistol.active = true;
    pistol.bullet_pref.name = "bullet";
    pistol.bullet_pref.build = [](SceneObject& root) {
        root.setTag(tags::kBullet);
        auto& b = root.addComponent<Rigidbody>();
        b.useGravity = false;
        auto& sphere = root.addComponent<engine::SphereCollider>();
        sphere.setRadius(0.3f);
        model(root, "bullet", Shape::Capsule, {0.18f, 0.18f, 0.6f}, {1.0f, 0.85f, 0.2f, 1});
        root.addComponent<Bullet>();
    };
    return r;
}

}  // namespace

engine::SceneInfo phoneChaseScene(std::shared_ptr<const GameConfig> config) {
    engine::SceneInfo scene;
    scene.name = "PhoneChase";
    scene.buildIndex = 4;
    scene.build = [config](World& world) {
        const PhoneChaseConfig& c = config->phone_chase;
        addKeepers(world, *config);
        auto getaway = std::make_shared<engine::Handle<Car>>();
        SceneObject& r = buildRunner(world, c, getaway);
        const engine::Handle<Player> runner = r.getComponent<Player>()->handle<Player>();
        // The scene starts the runner: the start tap sets it running.
        CanvasManager& screen = buildPhoneCanvas(world, "DRAG TO AIM, SHOOT THE CAR",
                                                 [runner] {
                                                     if (Player* p = runner.get())
                                                         p->gamerun = true;
                                                 },
                                                 {});
        // The prompt goes with the start panel when the tap starts the run.
        if (SceneObject* swipe = screen.swipe.get())
            uiText(uiNode(*swipe, "tap", {0.2f, 0.47f, 0.6f, 0.06f}), "TAP TO START", 64,
                   {1, 1, 1, 1});

        const auto rows = static_cast<std::size_t>(c.rows);
        std::size_t walls = 0, barrels = 0, enemies = 0, devils = 0;
        for (std::size_t row = 0; row < rows; ++row) {
            const float z = kFirstRow + static_cast<float>(row) * c.row_spacing;
            gateRow(world, c, row, z);
            const float between = z + c.row_spacing / 2;
            const float side = world.random().range(0, 2) == 0 ? -1.0f : 1.0f;
            switch (row % 4) {
                case 0:
                    breakableWall(world, indexedName("WallObstacle", walls++), side > 0 ? 2 : -14,
                                  side > 0 ? 14 : -2, between);
                    enemy(world, indexedName("Enemy", enemies++), -side * 6, between);
                    break;
                case 1:
                    for (float x : {side * 9.0f, side * 3.0f})
                        breakableBarrel(world, indexedName("BarrellObstacle", barrels++), x,
                                        between);
                    enemy(world, indexedName("Enemy", enemies++), -side * 8, between);
                    break;
                case 2:
                    devil(world, indexedName("DevilEnemy", devils++), side * 7, between);
                    enemy(world, indexedName("Enemy", enemies++), -side * 3, between);
                    break;
                default:
                    // Walls either side of a gap in the middle.
                    breakableWall(world, indexedName("WallObstacle", walls++), -14, -3, between);
                    breakableWall(world, indexedName("WallObstacle", walls++), 3, 14, between);
                    break;
            }
        }
        const float rowsEnd = kFirstRow + static_cast<float>(rows) * c.row_spacing;
        const float escapeZ = rowsEnd + kChaseEscapeBeyondRows;
        *getaway = car(world, c, c.car_lead, escapeZ).getComponent<Car>()->handle<Car>();
        // The bar fills as the car gets away to its escape line.
        addPhoneRunSummary(screen, [runner, getaway, from = c.car_lead, to = escapeZ] {
            PhoneRunState s;
            if (const Car* car = getaway->get(); car && to > from)
                s.progress = (car->object().position().z - from) / (to - from);
            if (const Player* p = runner.get(); p && p->gamerun && !p->is_final) {
                s.year = p->counter;
                s.era = phoneEraOf(p->counter);
            }
            return s;
        });
        buildPhoneGround(world, -30, escapeZ + 60, PhoneTheme::Desert);
        buildPhoneCamera(world, r, c.row_spacing);
        addSaveNotice(world, 0);
    };
    return scene;
}

}  // namespace content
