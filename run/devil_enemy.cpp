/*
 * Gives a devil a random hit count at start, shows it on its label, and counts it down by one per
 * hit until the death sequence runs.
 */
#include "run/devil_enemy.h"

#include <string>

#include "platform/math.h"

void DevilEnemy::start() {
    rb = object().componentHandle<engine::Rigidbody>();
    active = true;
    number = world().random().range(100, 200);
    if (engine::Text3D* label = text.get()) label->text = std::to_string(number);
}

void DevilEnemy::enemy_death() {
    if (number != 1) {
        number = engine::wrapSub(number, 1);
        if (engine::Text3D* label = text.get()) label->text = std::to_string(number);
        return;
    }
    // Reached with number at 1, where it stays, so a devil that starts at 100 dies on the 100th
    // hit. The flag keeps later hits from repeating the death.
    if (!active) return;
    engine::Rigidbody* body = rb.get();
    if (body) body->setDynamic(true);
    if (engine::Text3D* label = text.get()) label->object().setActive(false);
    if (engine::Animator* a = anim.get()) a->play("death");
    if (body) body->addImpulse({0, 24, 36});
    world().destroy(object(), 3);
    active = false;
}
