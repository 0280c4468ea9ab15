/*
 * Draws the numbers for the track's doors and writes each one both to the label the player reads
 * and to the OperationType record, so that the two agree. Every door goes through setDoor, and all
 * but the end door take their limits from currentGateRanges. Drawing happens once, in start; after
 * that, update only slides single doors marked animated. Empty handles are skipped, so a gate may
 * lack a label, record or sprite.
 */
#include "track/operation_gates.h"

#include <string>

#include "run/player_shoes.h"

namespace {

// Changes only type and number in the record; its active flag and its other_collider link stay as
// they are.
void setDoor(const engine::Handle<engine::Text3D>& text,
             const engine::Handle<OperationType>& record, const std::string& label,
             type_operation type, std::int32_t number) {
    if (engine::Text3D* t = text.get()) t->text = label;
    if (OperationType* r = record.get()) {
        r->type = type;
        r->number = number;
    }
}

void tint(const engine::Handle<engine::SpriteRenderer>& sprite, engine::Color color) {
    if (engine::SpriteRenderer* s = sprite.get()) s->color = color;
}

void autoSize(const engine::Handle<engine::Text3D>& text) {
    if (engine::Text3D* t = text.get()) t->autoSize = true;
}

std::string addLabel(std::int32_t n) { return "+" + std::to_string(n) + "$"; }

// Slide along the gate's own axes and turn at the bounds of the track's sliding lane.
void slide(engine::SceneObject& gate, engine::Vec3& direction, float speed, float dt) {
    gate.translateSelf(direction * (speed * dt));
    const float x = gate.position().x;
    // The direction is set outright rather than flipped, so a gate that overshoots to 15.4 and is
    // still at 15.1 a frame later keeps heading back instead of turning round again.
    if (x >= 15)
        direction = {-1, 0, 0};
    else if (x <= 0)
        direction = {1, 0, 0};
}

}  // namespace

// The runner counts only when it lives in the gate's own world, since Instance is shared by all
// worlds. Otherwise the GateRanges defaults apply: 30 to 120 for adding, 20 to 100 for
// subtracting.
GateRanges currentGateRanges(engine::World& world) {
    // Read at the moment of drawing, so that a gate reflects the upgrades bought before its level.
    if (PlayerShoes* runner = PlayerShoes::Instance.get(); runner && &runner->world() == &world)
        return {runner->increase1, runner->increase2, runner->decrease1, runner->decrease2};
    return {};
}

void OperationsOneDoor::start() {
    autoSize(text);
    // Needed before the first update, because a zero direction would leave a gate between the two
    // bounds standing still.
    direction = {1, 0, 0};
    Generate_operation();
}

void OperationsOneDoor::update() {
    if (animated) slide(object(), direction, speed, world().time().deltaTime());
}

void OperationsOneDoor::Generate_operation() {
    auto& random = world().random();
    const bool add = random.range(0, 2) == 0;
    const GateRanges r = currentGateRanges(world());
    // A subtract single door draws from the add range too, not from the subtract range.
    const std::int32_t n = random.rangeTruncated(r.increase1, r.increase2);
    if (add) {
        setDoor(text, collider, addLabel(n), type_operation::increase, n);
        tint(sprite1, clr2);
    } else {
        setDoor(text, collider, "-" + std::to_string(n) + "$", type_operation::decrease, n);
        tint(sprite1, clr1);
    }
}

// direction isn't set here, so a sliding end door needs one set beforehand.
void OperationsOneDoorEnd::start() { generate_operation(); }

void OperationsOneDoorEnd::update() {
    if (animated) slide(object(), direction, speed, world().time().deltaTime());
}

void OperationsOneDoorEnd::generate_operation() {
    // Gives 80 to 299, as range leaves out its upper bound.
    const std::int32_t n = world().random().range(80, 300);
    setDoor(text, collider, "-" + std::to_string(n), type_operation::decrease, n);
    tint(sprite1, clr1);
}

void OperationsTwoDoors::start() {
    autoSize(text_1);
    autoSize(text_2);
    if (is_start_op)
        Start_operation();
    else
        Generate_operation();
}

void OperationsTwoDoors::Start_operation() {
    auto& random = world().random();
    const bool addFirst = random.range(0, 2) == 0;
    const GateRanges r = currentGateRanges(world());
    const std::int32_t n = random.rangeTruncated(r.increase1, r.increase2);
    const std::int32_t m = random.rangeTruncated(r.decrease1, r.decrease2);
    // One flag picks both label and record, or a door would show one number and apply the other.
    const auto& addText = addFirst ? text_1 : text_2;
    const auto& addRecord = addFirst ? collider1 : collider2;
    const auto& subText = addFirst ? text_2 : text_1;
    const auto& subRecord = addFirst ? collider2 : collider1;
    setDoor(addText, addRecord, addLabel(n), type_operation::increase, n);
    setDoor(subText, subRecord, "-" + std::to_string(m), type_operation::decrease, m);
    // The first pair of a level looks alike on both sides.
    tint(sprite1, clr2);
    tint(sprite2, clr2);
}

void OperationsTwoDoors::Generate_operation() {
    auto& random = world().random();
    const bool addFirst = random.range(0, 2) == 0;
    const GateRanges r = currentGateRanges(world());
    const std::int32_t n = random.rangeTruncated(r.increase1, r.increase2);
    // With addFirst true, n 45 and m 30, door 1 reads +45$ and door 2 reads -30$; with it false,
    // labels, records and tints all change sides.
    setDoor(addFirst ? text_1 : text_2, addFirst ? collider1 : collider2, addLabel(n),
            type_operation::increase, n);
    tint(addFirst ? sprite1 : sprite2, clr2);
    const std::int32_t m = random.rangeTruncated(r.decrease1, r.decrease2);
    setDoor(addFirst ? text_2 : text_1, addFirst ? collider2 : collider1,
            "-" + std::to_string(m) + "$", type_operation::decrease, m);
    // Half of the subtract doors are disguised in the add colour.
    tint(addFirst ? sprite2 : sprite1, random.range(0, 2) == 0 ? clr1 : clr2);
}
