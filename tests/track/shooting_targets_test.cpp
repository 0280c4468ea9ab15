/*
 * Drives walls, barrels, the car, enemies, bullets and the pistol through a small engine world and
 * checks what each hit leaves behind. Each test sets up its objects, runs a frame so that the
 * components start, then overwrites the randomly chosen hit counts with fixed ones before it hits
 * anything. Hits come from direct method calls, key presses or trigger callbacks, and their
 * results are read from body velocities, active flags and the calls recorded by the fake screen
 * and sound player. Handles turn false once their object is destroyed, which is how the tests see
 * that pieces, money and bullets last as long as they should.
 */
#include "track/shooting_targets.h"

#include <gtest/gtest.h>

#include "run/devil_enemy.h"
#include "run/run_fixture.h"
#include "track/phone_runners.h"

namespace {

using engine::Handle;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

// A world with the fake screen and sound player and a running Player.
struct TargetScene {
    // The world owns every object. The raw pointers here and in the tests only borrow from it, so
    // none may be used after the scene is gone.
    std::unique_ptr<engine::World> world = runtest::makeWorld();
    runtest::FakeScreen* screen = nullptr;
    runtest::FakeSounds* sounds = nullptr;
    Player* player = nullptr;

    // Nothing starts here: components added by the constructor, or by a test after it, need a
    // frame() before their start values can be read or replaced.
    explicit TargetScene(bool withPlayer = true) {
        engine::World& w = *world;
        screen = &w.createObject("CanvasManager")->addComponent<runtest::FakeScreen>();
        sounds = &w.createObject("SoundManager")->addComponent<runtest::FakeSounds>();
        if (withPlayer) {
            auto runner = w.createObject("Player");
            runner->addComponent<Rigidbody>();
            player = &runner->addComponent<Player>();
        }
    }
    engine::World& w() { return *world; }
    void frame() { world->frame(runtest::kFrame); }

    // A kinematic piece under `parent`, as the scenes author them.
    Handle<SceneObject> piece(SceneObject& parent, const std::string& name) {
        // Pieces are kinematic until a break releases them, so a test can tell a thrown piece from
        // a resting one by isKinematic() alone.
        auto p = world->createObject(name, &parent);
        p->addComponent<Rigidbody>().setKinematic(true);
        return p;
    }
    engine::Text3D& label(SceneObject& parent) {
        return world->createObject("text", &parent)->addComponent<engine::Text3D>();
    }
};

// Walls and barrels differ only in their sound, their impulses and how long the pieces last.
struct Breakable {
    // Serves both as the obstacle's tag and as the name of the sound expected when it breaks.
    const char* kind;
    SceneObject* root;
    SceneObject* obstacle;
    engine::Text3D* text;
    // Handles rather than pointers, because the tests go on asking about the pieces after their
    // time is up.
    std::vector<Handle<SceneObject>> parts;
    std::function<void()> hit;
    // Gives a reference, so a test can set the remaining hits as well as read them.
    std::function<std::int32_t&()> number;
};

// Builds either kind with the same object layout, then hides the two component types behind hit
// and number, so one test body can serve both. The start number is chosen later by the component,
// so callers run a frame before they set their own.
Breakable makeBreakable(TargetScene& s, bool wall, std::size_t pieces) {
    auto root = s.w().createObject(wall ? "WallObstacle[0]" : "BarrellObstacle[0]");
    auto body = s.w().createObject("obstacle", root.get());
    body->setTag(wall ? "wall" : "barrell");
    Breakable b{wall ? "wall" : "barrell", root.get(), body.get(), &s.label(*root), {}, {}, {}};
    for (std::size_t i = 0; i < pieces; ++i)
        b.parts.push_back(s.piece(*root, "part" + std::to_string(i)));
    if (wall) {
        auto& c = root->addComponent<WallObstacle>();
        c.obstacle = body;
        c.text = b.text->handle<engine::Text3D>();
        c.wall_parts = b.parts;
        // The capture refers to the component itself, not to the local name c, so it stays valid
        // after this function returns, for as long as the world keeps the component.
        b.hit = [&c] { c.decrease_wall(); };
        b.number = [&c]() -> std::int32_t& { return c.number; };
    } else {
        auto& c = root->addComponent<BarrellObstacle>();
        c.obstacle = body;
        c.text = b.text->handle<engine::Text3D>();
        c.barrell_parts = b.parts;
        b.hit = [&c] { c.decrease_barrell(); };
        b.number = [&c]() -> std::int32_t& { return c.number; };
    }
    return b;
}

// Runs the same countdown for both kinds. The number is set to 10, nine hits bring it to 1 with
// the obstacle still standing, and the tenth breaks it without ever showing 0.
TEST(ShootingTargets, WallsAndBarrelsCountDownAndBreakOnTheLastHit) {
    struct Case {
        bool wall;
        float pieceSeconds;
        float xLo, xHi, zLo, zHi;  // impulse bounds (x and z), y is always 10
    };
    for (const Case& c : {Case{true, 1.5f, -20, 10, 10, 40}, Case{false, 2.0f, -10, 0, -10, 0}}) {
        SCOPED_TRACE(c.wall ? "wall" : "barrel");
        TargetScene s;
        Breakable b = makeBreakable(s, c.wall, 4);
        s.frame();
        // The start value varies from run to run, so only its range of 10 to 99 can be checked,
        // along with the label already showing it.
        EXPECT_GE(b.number(), 10);
        EXPECT_LT(b.number(), 100);
        EXPECT_EQ(b.text->text, std::to_string(b.number()));

        b.number() = 10;
        std::vector<std::string> shown;
        for (int hit = 1; hit <= 9; ++hit) {
            shown.push_back(b.text->text);
            b.hit();
        }
        EXPECT_EQ(b.text->text, "1");  // never 0
        EXPECT_TRUE(b.obstacle->activeSelf());
        EXPECT_TRUE(s.sounds->played.empty());
        b.hit();  // the tenth
        EXPECT_FALSE(b.obstacle->activeSelf());
        EXPECT_FALSE(b.text->object().activeSelf());
        EXPECT_EQ(s.sounds->played, (std::vector<std::string>{b.kind}));
        // No frame runs between the breaking hit and these checks, so the velocities are just what
        // the hit gave. The sideways parts vary within the bounds of the case; the upward part is
        // fixed at 10.
        for (const auto& part : b.parts) {
            const Rigidbody& body = *part->getComponent<Rigidbody>();
            EXPECT_FALSE(body.isKinematic());
            EXPECT_EQ(body.velocity.y, 10);
            EXPECT_GE(body.velocity.x, c.xLo);
            EXPECT_LE(body.velocity.x, c.xHi);
            EXPECT_GE(body.velocity.z, c.zLo);
            EXPECT_LE(body.velocity.z, c.zHi);
        }
        // A late hit throws what is left once more; the pieces go when their time is up.
        b.parts[0]->getComponent<Rigidbody>()->velocity = {};
        // The velocity has just been zeroed, so a y of 10 below can only come from this hit and
        // not be left over from the tenth.
        b.hit();
        EXPECT_EQ(b.parts[0]->getComponent<Rigidbody>()->velocity.y, 10);
        EXPECT_EQ(b.number(), 1);
        // Brackets the lifetime from both sides: a wall's 1.5 s pieces are still there after 1.4 s
        // and gone after 1.6 s.
        runtest::runFor(s.w(), c.pieceSeconds - 0.1);
        EXPECT_TRUE(b.parts[3]);
        runtest::runFor(s.w(), 0.2);
        for (const auto& part : b.parts) EXPECT_FALSE(part);
    }
}

// Z acts on each frame it is held, A only on the frame it goes down. Three held frames take the
// walls from 50 to 47, while two separate presses take the barrels from 50 to 48.
TEST(ShootingTargets, DebugKeysHitEveryWallEachFrameAndEveryBarrelEachPress) {
    TargetScene s;
    Breakable walls[] = {makeBreakable(s, true, 1), makeBreakable(s, true, 1)};
    Breakable barrels[] = {makeBreakable(s, false, 1), makeBreakable(s, false, 1)};
    s.frame();
    for (auto* group : {&walls, &barrels})
        for (Breakable& b : *group) b.number() = 50;
    s.w().input().setKey('Z', true);
    for (int i = 0; i < 3; ++i) s.frame();
    s.w().input().setKey('Z', false);
    s.w().input().setKey('A', true);
    for (int i = 0; i < 3; ++i) s.frame();  // held: one press
    s.w().input().setKey('A', false);
    // The release needs a frame of its own: without one, the next key-down would follow the held
    // key directly and not count as a new press.
    s.frame();
    s.w().input().setKey('A', true);
    s.frame();
    for (Breakable& b : walls) EXPECT_EQ(b.number(), 47);
    for (Breakable& b : barrels) EXPECT_EQ(b.number(), 48);
}

// Adds a car with its animator, label, parts, money and escape point. Speed and escape distance
// come from the test, which decides whether the car can get away.
struct CarScene : TargetScene {
    Car* car = nullptr;
    engine::Animator* anim = nullptr;
    std::vector<Handle<Rigidbody>> parts, money;
    Handle<SceneObject> escape;

    CarScene(std::size_t partCount, float speed, float escapeZ) {
        auto root = w().createObject("Car");
        root->setTag("car");
        anim = &root->addComponent<engine::Animator>();
        car = &root->addComponent<Car>();
        car->anim = anim->handle<engine::Animator>();
        car->text = label(*root).handle<engine::Text3D>();
        car->active = true;
        car->speed = speed;
        escape = w().createObject("pos");
        escape->setPosition({0, 0, escapeZ});
        car->pos = escape;
        for (std::size_t i = 0; i < partCount; ++i)
            parts.push_back(piece(*root, "car_parts")->componentHandle<Rigidbody>());
        for (int i = 0; i < 3; ++i)
            money.push_back(piece(*root, "money")->componentHandle<Rigidbody>());
        car->car_parts = parts;
        car->money = money;
        // The first frame lets the car choose its number and the player start. The run is switched
        // on only afterwards, so the tests begin from a known running state.
        frame();
        player->gamerun = true;
    }
    // Lists the indexes of the released parts in rising order. It reads each part's body, so it
    // may be called only while the parts still exist.
    std::vector<std::size_t> partsOff() const {
        std::vector<std::size_t> off;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (!parts[i]->isKinematic()) off.push_back(i);
        return off;
    }
};

TEST(ShootingTargets, CarLosesItsPartsFromTheHighestAndExplodes) {
    struct Case {
        std::int32_t number;
        std::size_t partCount;
        std::vector<std::vector<std::size_t>> offAfterHit;  // parts off after each hit
    };
    // A hit that finds the number at n takes off part n - 1, if there is such a part. With 5 hits
    // and 3 parts, the hits at 5 and 4 take nothing, then those at 3, 2 and 1 take parts 2, 1 and
    // 0, the last one also blowing up the car.
    const Case cases[] = {
        {3, 3, {{2}, {1, 2}, {0, 1, 2}}},
        {5, 3, {{}, {}, {2}, {1, 2}, {0, 1, 2}}},  // more hits than parts: none off at first
        {2, 0, {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " hits, " + std::to_string(c.partCount) + " parts");
        // No speed and a far escape point keep the car from getting away, so only the hits can end
        // the run.
        CarScene s(c.partCount, 0, 1000);
        ASSERT_GE(s.car->number, 140);
        ASSERT_LT(s.car->number, 220);
        s.car->number = c.number;
        for (std::size_t hit = 0; hit < c.offAfterHit.size(); ++hit) {
            s.car->decrease_car();
            EXPECT_EQ(s.partsOff(), c.offAfterHit[hit]) << "hit " << hit + 1;
        }
        EXPECT_FALSE(s.car->active);
        EXPECT_EQ(s.anim->state, "explosion");
        EXPECT_EQ(s.sounds->played, (std::vector<std::string>{"car_explosion"}));
        EXPECT_FALSE(s.player->gamerun);
        EXPECT_EQ(s.screen->count("win"), 1);
        for (const auto& m : s.money) EXPECT_EQ(m->velocity.y, 15);
        s.car->decrease_car();  // a second bullet on the wreck changes nothing
        EXPECT_EQ(s.anim->playCount, 1);
        EXPECT_EQ(s.screen->count("win"), 1);
        // The last hit does not bring the number down to 0, just as with walls and barrels, and
        // the extra hit leaves it alone too.
        EXPECT_EQ(s.car->number, 1);
        runtest::runFor(s.w(), Car::kPartSeconds + 0.1);
        for (const auto& p : s.parts) EXPECT_FALSE(p);
    }
}

// At 30 units a second the car has covered about 9 of the 10 units after 0.3 s and is past the
// escape point after 0.4 s. It stops there in both cases, but calls the screen's win only if the
// run was still on.
TEST(ShootingTargets, CarThatGetsAwayEndsTheRunOnceAndNotAfterALoss) {
    for (bool lostFirst : {false, true}) {
        SCOPED_TRACE(lostFirst ? "after a loss" : "running");
        CarScene s(2, 30, 10);
        if (lostFirst) s.player->gamerun = false;
        runtest::runFor(s.w(), 0.3);
        EXPECT_LT(s.car->object().position().z, 10);
        EXPECT_TRUE(s.car->active);
        runtest::runFor(s.w(), 0.1);
        EXPECT_FALSE(s.car->active);
        EXPECT_EQ(s.anim->state, "lost");
        EXPECT_FALSE(s.player->gamerun);
        EXPECT_EQ(s.screen->count("win"), lostFirst ? 0 : 1);
        const float z = s.car->object().position().z;
        s.frame();
        EXPECT_EQ(s.car->object().position().z, z);  // parked
        // Hitting a car that has already got away must not end the run a second time.
        s.car->decrease_car();
        EXPECT_EQ(s.screen->count("win"), lostFirst ? 0 : 1);
    }
}

// Calls the death twice and expects one set of effects: one sound, one pair of screen calls and
// the standing figure swapped for the falling one.
TEST(ShootingTargets, EnemyDiesOnceWithItsMoney) {
    TargetScene s;
    auto root = s.w().createObject("Enemy[0]");
    root->setTag("enemy");
    root->addComponent<Rigidbody>().setKinematic(true);
    root->addComponent<engine::CapsuleCollider>();
    auto& enemy = root->addComponent<Enemy>();
    auto standing = s.w().createObject("enemy1", root.get());
    auto falling = s.w().createObject("enemy2", root.get());
    falling->setActive(false);
    enemy.enemy1 = standing;
    enemy.enemy2 = falling;
    std::vector<Handle<SceneObject>> notes;
    for (int i = 0; i < 4; ++i) {
        auto note = s.piece(*root, "money");
        note->setActive(false);
        enemy.money.push_back(note->componentHandle<Rigidbody>());
        notes.push_back(note);
    }
    s.frame();
    ASSERT_TRUE(enemy.active);
    // The test sets neither of these: the enemy finds its own body and collider as it starts.
    ASSERT_TRUE(enemy.rb && enemy.cl);

    enemy.enemy_death();
    enemy.enemy_death();  // a second bullet on a dead enemy changes nothing
    EXPECT_FALSE(enemy.active);
    EXPECT_FALSE(standing->activeSelf());
    EXPECT_TRUE(falling->activeSelf());
    EXPECT_EQ(root->getComponent<Rigidbody>()->velocity, (Vec3{0, 20, 30}));
    EXPECT_EQ(s.sounds->played, (std::vector<std::string>{"enemy"}));
    EXPECT_EQ(s.screen->calls, (std::vector<std::string>{"money_anim", "money"}));
    for (const auto& note : notes) {
        EXPECT_TRUE(note->activeSelf());
        EXPECT_EQ(note->parent(), nullptr);  // thrown loose of the body
        const Vec3 v = note->getComponent<Rigidbody>()->velocity;
        EXPECT_GE(v.y, 2.5f);
        EXPECT_LE(v.y, 3.75f);
        EXPECT_TRUE(v.x == 0 || v.x == -2.5f);
    }
    // The money goes first and the body stays. The second wait brings the total to kBodySeconds +
    // 0.1, just past the body's own time.
    runtest::runFor(s.w(), Enemy::kMoneySeconds + 0.1);
    for (const auto& note : notes) EXPECT_FALSE(note);
    EXPECT_TRUE(root);
    runtest::runFor(s.w(), Enemy::kBodySeconds - Enemy::kMoneySeconds);
    EXPECT_FALSE(root);
}

// Feeds trigger callbacks straight to the bullet, so no physics is needed to make it touch
// anything. The tag of the other object decides which counter drops.
TEST(ShootingTargets, BulletHitsWhatItsTagNamesOnceAndGoes) {
    TargetScene s;
    Breakable wall = makeBreakable(s, true, 1);
    Breakable barrel = makeBreakable(s, false, 1);
    auto devilObject = s.w().createObject("DevilEnemy[0]");
    devilObject->setTag("devil");
    auto& devil = devilObject->addComponent<DevilEnemy>();
    auto carObject = s.w().createObject("Car");
    carObject->setTag("car");
    auto& car = carObject->addComponent<Car>();
    car.active = true;
    auto gate = s.w().createObject("gate");
    gate->setTag("opera");
    s.frame();
    // With 50 left, one hit breaks nothing and ends no run, so the counters can be compared on
    // their own.
    wall.number() = barrel.number() = devil.number = car.number = 50;

    struct Case {
        SceneObject* other;
        std::function<std::int32_t()> count;
    };
    const Case cases[] = {
        {wall.obstacle, [&] { return wall.number(); }},
        {barrel.obstacle, [&] { return barrel.number(); }},
        {devilObject.get(), [&] { return devil.number; }},
        {carObject.get(), [&] { return car.number; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other->name());
        auto bullet = s.w().createObject("bullet");
        auto& b = bullet->addComponent<Bullet>();
        b.onTriggerEnter(*gate);  // not a target: flies on
        EXPECT_FALSE(bullet->destroyPending());
        b.onTriggerEnter(*c.other);
        b.onTriggerEnter(*c.other);  // already on its way out: no second hit
        // 49 and not 48: the second callback arrives while the bullet is only marked for
        // destruction, and must be ignored. The object itself goes during the next frame.
        EXPECT_EQ(c.count(), 49);
        s.frame();
        EXPECT_FALSE(bullet);
    }
    auto stray = s.w().createObject("bullet");
    stray->addComponent<Bullet>();
    runtest::runFor(s.w(), Bullet::kLifeSeconds - 0.05);
    EXPECT_TRUE(stray);
    runtest::runFor(s.w(), 0.1);
    EXPECT_FALSE(stray);
}

// An inactive pistol keeps drawing new waits without making bullets, whereas a stopped run halts
// both. Hence cadence and firing are separate expectations.
TEST(ShootingTargets, PistolFiresAtItsCadenceOnlyWhileActiveAndRunning) {
    struct Case {
        bool active;
        bool running;
        bool fires;
        bool keepsCadence;
    };
    for (const Case& c : {Case{true, true, true, true}, Case{false, true, false, true},
                          Case{true, false, false, false}}) {
        SCOPED_TRACE(std::string(c.active ? "active" : "inactive") +
                     (c.running ? " running" : " stopped"));
        TargetScene s;
        auto gun = s.w().createObject("Pistol", &s.player->object());
        auto muzzle = s.w().createObject("pos_bullet", gun.get());
        muzzle->setLocalPosition({0, 1, 2});
        auto& pistol = gun->addComponent<Pistol>();
        pistol.pos_bullet = muzzle;
        pistol.speed_bullet = 40;
        pistol.active = c.active;
        pistol.bullet_pref.name = "bullet";
        // Stands in for the bullet prefab, with just the body that gets the speed and the
        // component that ends the bullet's life.
        pistol.bullet_pref.build = [](SceneObject& root) {
            root.setTag("bullet");
            root.addComponent<Rigidbody>();
            root.addComponent<Bullet>();
        };
        s.frame();
        ASSERT_TRUE(pistol.pl);
        EXPECT_GE(pistol.counter, Pistol::kMinInterval);
        EXPECT_LE(pistol.counter, Pistol::kMaxInterval);
        s.player->gamerun = c.running;
        s.player->speed_player = 0;
        int shots = 0, bullets = 0;
        float lastCounter = pistol.counter;
        for (int i = 0; i < 60; ++i) {
            s.frame();
            // The counter holds the current wait and changes when a new one is drawn, so a change
            // marks a shot. Counting bullets instead would miss the cadence of an inactive pistol.
            if (pistol.counter != lastCounter) ++shots;
            lastCounter = pistol.counter;
            bullets = static_cast<int>(s.w().findAllByName("bullet").size());
        }
        // One second at 0.1 ... 0.4 s between shots (each wait ends on a frame).
        if (c.keepsCadence) {
            // The longest waits give 1 / 0.4 = 2.5 shots, hence at least 2; the shortest give 1 /
            // 0.1 = 10, hence at most 10.
            EXPECT_GE(shots, 2);
            EXPECT_LE(shots, 10);
        } else {
            EXPECT_EQ(shots, 0);
        }
        EXPECT_EQ(bullets > 0, c.fires);
        if (!c.fires) continue;
        SceneObject* b = s.w().findByName("bullet");
        EXPECT_EQ(b->getComponent<Rigidbody>()->velocity, (Vec3{0, 0, 40}));
    }
}

// A single frame is enough for the component to copy the position across.
TEST(ShootingTargets, TestHelperMovesItsCubeToLastPos) {
    auto world = runtest::makeWorld();
    auto last = world->createObject("lastPos");
    last->setPosition({3, 4, 5});
    auto cube = world->createObject("cube");
    auto& t = world->createObject("test")->addComponent<test>();
    t.lastPos = last;
    t.cube = cube;
    world->frame(runtest::kFrame);
    EXPECT_EQ(cube->position(), (Vec3{3, 4, 5}));
}

}  // namespace
