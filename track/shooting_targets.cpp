/*
 * Runs the shooting on the track: a timed gun spawns projectiles while the runner is running, and
 * a projectile that overlaps a tagged target destroys itself and calls that target's hit method
 * directly. Walls, barrels and the car draw a random counter when they start, and the hit that
 * finds it at 1 breaks them up, while an enemy falls at the first hit. The runner's gamerun flag
 * is shared: the gun reads it before firing, and the car clears it when it is shot down or crosses
 * its line.
 */
#include "track/shooting_targets.h"

#include <string>

#include "platform/math.h"
#include "run/contact_tags.h"
#include "run/devil_enemy.h"
#include "run/game_sounds.h"
#include "run/result_screen.h"
#include "track/phone_runners.h"

namespace {

void setLabel(const engine::Handle<engine::Text3D>& label, std::int32_t n) {
    if (engine::Text3D* t = label.get()) t->text = std::to_string(n);
}

void hideLabel(const engine::Handle<engine::Text3D>& label) {
    if (engine::Text3D* t = label.get()) t->object().setActive(false);
}

void hide(const engine::Handle<engine::SceneObject>& object) {
    if (engine::SceneObject* o = object.get()) o->setActive(false);
}

float f(std::int32_t n) { return static_cast<float>(n); }

// The last hit on a wall or a barrel: the intact body and its label go, the pieces fly off with
// `impulse` and vanish `seconds` later. A hit after the break throws what is left once more.
template <class Impulse>
void breakApart(engine::World& world, const engine::Handle<engine::SceneObject>& obstacle,
                const engine::Handle<engine::Text3D>& text,
                const std::vector<engine::Handle<engine::SceneObject>>& parts, const char* sound,
                float seconds, Impulse impulse) {
    hideLabel(text);
    hide(obstacle);
    GameSounds::playShared(sound);
    for (const auto& part : parts) {
        engine::SceneObject* piece = part.get();
        // A piece thrown by an earlier break may be destroyed by now, and its handle then yields
        // null.
        if (!piece) continue;
        if (auto* body = piece->getComponent<engine::Rigidbody>()) {
            // The body has to be dynamic before the impulse, because a kinematic body does not
            // react to one.
            body->setDynamic(true);
            body->addImpulse(impulse(world.random()));
        }
        world.destroy(*piece, seconds);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Walls and barrels

void WallObstacle::start() {
    // The upper bound is excluded, as the index draw in BarrellObstacle::start relies on, so a
    // wall starts at 10 to 99.
    number = world().random().range(10, 100);
    setLabel(text, number);
}

void WallObstacle::update() {
    // Takes one off in every frame while Z is held; the barrel's A key takes one off per press.
    if (world().input().keyHeld('Z')) decrease_wall();
}

// The contact is only logged here. The count drops because Bullet::onTriggerEnter looks up this
// component on the parent of the object it hit and calls decrease_wall.
void WallObstacle::onTriggerEnter(engine::SceneObject& other) {
    if (other.tag() == tags::kBullet) world().log().info("azz");
}

void WallObstacle::decrease_wall() {
    // The counter stops at 1, not 0: a wall that starts at 10 shows 1 after nine hits and breaks
    // on the tenth. The test is for exactly 1, so a counter that began at 0 or below would count
    // on downwards instead of breaking.
    if (number != 1) {
        number = engine::wrapSub(number, 1);
        setLabel(text, number);
        return;
    }
    breakApart(world(), obstacle, text, wall_parts, "wall", kPieceSeconds,
               [](engine::Random& r) -> engine::Vec3 {
                   // With upper bounds excluded, x is -2 to 1, y is 1 and z is 1 to 4. Draws of
                   // -2, 1 and 4 give an impulse of (-20, 10, 40), so wall pieces fly up and
                   // towards positive z.
                   const float x = f(r.range(-2, 2)), y = f(r.range(1, 2)), z = f(r.range(1, 5));
                   return {10 * x, 10 * y, 10 * z};
               });
}

void BarrellObstacle::start() {
    // Without materials the barrel keeps the one it has, since an empty list offers no valid
    // index.
    if (!mats.empty()) {
        const auto pick = world().random().range(0, static_cast<std::int32_t>(mats.size()));
        if (engine::SceneObject* body = obstacle.get())
            if (auto* renderer = body->getComponent<engine::MeshRenderer>())
                renderer->material = mats[static_cast<std::size_t>(pick)];
    }
    number = world().random().range(10, 100);
    setLabel(text, number);
}

void BarrellObstacle::update() {
    if (world().input().keyDown('A')) decrease_barrell();
}

void BarrellObstacle::onTriggerEnter(engine::SceneObject& other) {
    if (other.tag() == tags::kBullet) decrease_barrell();
}

void BarrellObstacle::decrease_barrell() {
    if (number != 1) {
        number = engine::wrapSub(number, 1);
        setLabel(text, number);
        return;
    }
    breakApart(world(), obstacle, text, barrell_parts, "barrell", kPieceSeconds,
               [](engine::Random& r) -> engine::Vec3 {
                   // Here x and z are each -1 or 0 and y is 1, so barrel pieces go up by 10 and
                   // sideways by 10 at most on each axis.
                   const float x = f(r.range(-1, 1)), y = f(r.range(1, 2)), z = f(r.range(-1, 1));
                   return {10 * x, 10 * y, 10 * z};
               });
}

// ---------------------------------------------------------------------------------------------
// Car

void Car::start() {
    number = world().random().range(140, 220);
    setLabel(text, number);
}

// With no Player in the scene the win panel is shown all the same. Clearing gamerun also silences
// the pistol, which checks it in each update.
bool Car::endRun() {
    // A car that is destroyed or gets away after the run has ended (lost on a wall, or won
    // already) ends nothing more: no second result panel, no second reward.
    if (Player* runner = world().findObjectOfType<Player>()) {
        if (!runner->gamerun) return false;
        runner->gamerun = false;
        if (engine::Rigidbody* body = runner->rb.get()) body->velocity = {};
    }
    if (ResultScreen* screen = ResultScreen::current()) screen->Show_win();
    return true;
}

void Car::decrease_car() {
    if (!active) return;
    // With 5 parts, the hits that find the counter at 5, 4, 3, 2 and 1 release indices 4 down to
    // 0; earlier hits only lower the number. The lower bound keeps number - 1 from going below
    // index 0.
    if (number >= 1 && static_cast<std::size_t>(number) <= car_parts.size()) {
        // The last hits take the car apart, the highest-numbered piece first.
        if (engine::Rigidbody* part = car_parts[static_cast<std::size_t>(number) - 1].get()) {
            engine::Random& r = world().random();
            const float x = f(r.range(-2, 2)), y = f(r.range(1, 3)), z = f(r.range(-5, 5));
            part->setDynamic(true);
            part->addImpulse({40 * x, 40 * y, 40 * z});
            world().destroy(part->object(), kPartSeconds);
        }
    }
    if (number != 1) {
        number = engine::wrapSub(number, 1);
        setLabel(text, number);
        return;
    }
    // Cleared first, so later hits return at the top and update() stops driving the wreck towards
    // the line.
    active = false;
    hideLabel(text);
    if (engine::Animator* a = anim.get()) a->play("explosion");
    GameSounds::playShared("car_explosion");
    for (const auto& m : money) {
        engine::Rigidbody* body = m.get();
        if (!body) continue;
        engine::Random& r = world().random();
        const float x = f(r.range(-2, 2)), z = f(r.range(-5, 5));
        body->setDynamic(true);
        body->addImpulse({15 * x, 15, 15 * z});
    }
    endRun();
}

void Car::update() {
    if (!active) return;
    object().translateSelf(engine::Vec3{0, 0, 1} * (speed * world().time().deltaTime()));
    const engine::SceneObject* line = pos.get();
    // Only z is compared, and reaching the line exactly counts as crossing it. Without a line the
    // car drives on until it is shot down. An escape leads to the same win panel as a kill.
    if (!line || object().position().z < line->position().z) return;
    active = false;
    if (engine::Animator* a = anim.get()) a->play("lost");
    endRun();
}

// ---------------------------------------------------------------------------------------------
// Enemy

void Enemy::start() {
    active = true;
    rb = object().componentHandle<engine::Rigidbody>();
    cl = object().componentHandle<engine::CapsuleCollider>();
}

// The object stays in the scene for kBodySeconds after the hit, so active is what keeps further
// bullets from paying out the money again.
void Enemy::enemy_death() {
    if (!active) return;
    GameSounds::playShared("enemy");
    hide(enemy1);
    if (engine::SceneObject* falling = enemy2.get()) falling->setActive(true);
    if (engine::Rigidbody* body = rb.get()) {
        body->setDynamic(true);
        body->addImpulse({0, 20, 30});
    }
    world().destroy(object(), kBodySeconds);
    money_explosion();
    if (ResultScreen* screen = ResultScreen::current()) {
        screen->instantiate_money_anim();
        screen->increase_money();
    }
    active = false;
}

void Enemy::money_explosion() {
    for (const auto& m : money) {
        engine::Rigidbody* body = m.get();
        if (!body) continue;
        engine::SceneObject& note = body->object();
        note.setActive(true);
        // Detached so that a note parented to the enemy flies on its own path instead of moving
        // with the thrown body.
        note.setParent(nullptr);
        body->setDynamic(true);
        engine::Random& r = world().random();
        const float x = f(r.range(-1, 1));
        const float y = r.rangeFloat(1, 1.5f);
        const float z = f(r.range(-1, 1));
        // Draws of x = -1, y = 1.2 and z = 0 give (-2.5, 3, 0); y is at least 1, so notes always
        // start upwards.
        body->addImpulse(engine::Vec3{x, y, z} * 2.5f);
        world().destroy(note, kMoneySeconds);
    }
}

// ---------------------------------------------------------------------------------------------
// Bullets and the pistol

void Bullet::onCreated() { world().destroy(object(), kLifeSeconds); }

void Bullet::onTriggerEnter(engine::SceneObject& other) {
    // A bullet hits once: a second overlap in the same step finds it already on its way out.
    if (object().destroyPending()) return;
    const std::string& tag = other.tag();
    const bool target = tag == tags::kWall || tag == tags::kBarrell || tag == tags::kEnemy ||
                        tag == tags::kDevil || tag == tags::kCar;
    if (!target) return;
    // The bullet is used up by the tag alone, even if no matching component is found below.
    world().destroy(object());
    // Walls and barrels keep their component on the parent of the object that was hit; enemies,
    // the devil and the car keep it on that object itself.
    engine::SceneObject* parent = other.parent();
    if (tag == tags::kWall) {
        if (WallObstacle* w = parent ? parent->getComponent<WallObstacle>() : nullptr)
            w->decrease_wall();
    } else if (tag == tags::kBarrell) {
        if (BarrellObstacle* b = parent ? parent->getComponent<BarrellObstacle>() : nullptr)
            b->decrease_barrell();
    } else if (tag == tags::kEnemy) {
        if (Enemy* e = other.getComponent<Enemy>()) e->enemy_death();
    } else if (tag == tags::kDevil) {
        if (DevilEnemy* d = other.getComponent<DevilEnemy>()) d->enemy_death();
    } else if (Car* c = other.getComponent<Car>()) {
        c->decrease_car();
    }
}

void Pistol::start() {
    counter = world().random().rangeFloat(kMinInterval, kMaxInterval);
    if (Player* runner = world().findObjectOfType<Player>()) pl = runner->handle<Player>();
}

void Pistol::update() {
    Player* runner = pl.get();
    // While the run is stopped the timer stands still as well, and it resumes from the same value.
    if (!runner || !runner->gamerun) return;
    // The shot falls in the update after the interval is filled: with counter 0.25 and frames of
    // 0.1 s, cnt reaches 0.3 in the third update and the fourth one fires. The excess is dropped.
    if (cnt < counter) {
        cnt += world().time().deltaTime();
        return;
    }
    cnt = 0;
    counter = world().random().rangeFloat(kMinInterval, kMaxInterval);
    // Checked after the timer is reset, so an inactive pistol keeps cycling through intervals
    // without firing.
    if (!active || !bullet_pref) return;
    const engine::SceneObject* muzzle = pos_bullet.get();
    const engine::Vec3 at = muzzle ? muzzle->position() : object().position();
    engine::Handle<engine::SceneObject> shot =
        world().instantiate(bullet_pref, at, object().rotation());
    if (engine::SceneObject* b = shot.get())
        if (auto* body = b->getComponent<engine::Rigidbody>())
            body->addImpulse({0, 0, speed_bullet});
}

// The position is copied once, so later movement of lastPos is not followed.
void test::start() {
    engine::SceneObject* target = lastPos.get();
    engine::SceneObject* moved = cube.get();
    if (target && moved) moved->setPosition(target->position());
}
