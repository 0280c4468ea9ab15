// The arithmetic doors on the track. Each gate draws its numbers once, when it starts, from the
// ranges the runner holds, writes them into its doors' records and shows them as labels and tints.
#pragma once

#include <cstdint>

#include "platform/components.h"
#include "run/operation_type.h"

// A single door, add or subtract, optionally sliding across the track.
class OperationsOneDoor : public engine::Component {
public:
    engine::Handle<engine::Text3D> text;
    engine::Handle<OperationType> collider;
    bool animated = false;
    engine::Vec3 direction{};
    float speed = 0;
    engine::Handle<engine::SpriteRenderer> sprite1;
    engine::Color clr1{};  // subtract
    engine::Color clr2{};  // add
    engine::Color clr3{};
    bool is_tax = false;

    void start() override;
    void update() override;

private:
    void Generate_operation();
};

// The end door: always subtract, a large number from a fixed range, optionally sliding.
class OperationsOneDoorEnd : public engine::Component {
public:
    engine::Handle<engine::Text3D> text;
    engine::Handle<OperationType> collider;
    bool animated = false;
    engine::Vec3 direction{};
    float speed = 0;
    engine::Handle<engine::SpriteRenderer> sprite1;
    engine::Color clr1{};

    void start() override;
    void update() override;

private:
    void generate_operation();
};

// Two doors side by side, one adding and one subtracting.
class OperationsTwoDoors : public engine::Component {
public:
    engine::Handle<engine::Text3D> text_1;
    engine::Handle<engine::Text3D> text_2;
    engine::Handle<OperationType> collider1;
    engine::Handle<OperationType> collider2;
    engine::Handle<engine::SpriteRenderer> sprite1;
    engine::Handle<engine::SpriteRenderer> sprite2;
    engine::Color clr1{};
    engine::Color clr2{};
    engine::Color clr3{};
    bool is_start_op = false;
    bool is_tax = false;

    void start() override;

private:
    void Start_operation();
    void Generate_operation();
};

// The number ranges the doors draw from: the live runner's, or the runner's defaults when there
// is no runner.
struct GateRanges {
    float increase1 = 30, increase2 = 120, decrease1 = 20, decrease2 = 100;
};
GateRanges currentGateRanges(engine::World& world);
