// What the runner does when it touches something on the track, recognised by the other object's
// tag.
#include <string>

#include "platform/math.h"
#include "run/contact_tags.h"
#include "run/devil_enemy.h"
#include "run/operation_type.h"
#include "run/player_shoes.h"
#include "run/result_screen.h"

namespace {
void showLose() {
    if (ResultScreen* screen = ResultScreen::current()) screen->Show_lose();
}
}  // namespace

void PlayerShoes::lose() {
    stopBody();
    gamerun = false;
    showLose();
}

void PlayerShoes::wearColour(bool red, bool yellow, bool pink) {
    isRed = red;
    isYellow = yellow;
    isPink = pink;
    isColor = red || yellow || pink;
}

void PlayerShoes::onTriggerEnter(engine::SceneObject& other) {
    // An object carries one tag, so at most one of these acts; none returns early on purpose, so
    // that the order stays the order of the list.
    const std::string& tag = other.tag();
    if (tag == tags::kBarrell || tag == tags::kWall) lose();
    if (tag == tags::kDevil) {
        DevilEnemy* devil = other.getComponent<DevilEnemy>();
        if (devil && devil->active) {
            if (engine::Animator* anim = devil->anim.get()) anim->play("attack");
            lose();
        }
    }
    if (tag == tags::kEndGate) startSequence(GameFinishWait());
    if (tag == tags::kGateAnim) {
        if (auto* anim = other.getComponentInChildren<engine::Animator>()) anim->setEnabled(true);
    }
    if (tag == tags::kFinish) {
        world().log().info("finish counter is " + std::to_string(counter));
        is_final = true;
    }
    if (tag == tags::kRed) {
        wearColour(true, false, false);
        world().log().info("red shoes");
    }
    if (tag == tags::kYellow) {
        wearColour(false, true, false);
        world().log().info("yellow shoes");
    }
    if (tag == tags::kPink) {
        wearColour(false, false, true);
        world().log().info("pnik shoes");
    }
    if (tag == tags::kOpera) doorContact(other);
}

void PlayerShoes::doorContact(engine::SceneObject& door) {
    // The colour is lost at every door, whether the door still acts or not.
    wearColour(false, false, false);
    if (engine::Animator* anim = playerAnim.get()) anim->setTrigger("trigger");

    OperationType* record = door.getComponent<OperationType>();
    if (!record || !record->active) return;
    switch (record->type) {
        case type_operation::decrease:
            counter = engine::wrapSub(counter, record->number);
            world().log().info("dcounter " + std::to_string(counter));
            if (counter <= 0) lose();
            showCounter(counter);
            break;
        case type_operation::increase:
            // Removal is deferred to the end of the frame, so the record stays usable below.
            world().destroy(door);
            world().log().info("operation ");
            counter = engine::wrapAdd(counter, record->number);
            world().log().info("icounter " + std::to_string(counter));
            showCounter(counter);
            break;
        default:
            break;
    }
    record->active = false;
    if (OperationType* partner = record->other_collider.get()) partner->active = false;
}
