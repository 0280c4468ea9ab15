// The record every arithmetic door carries: what it does to the runner's value, by how much, and
// whether it can still act. It lives with the run core because the runners read it on contact.
#pragma once

#include <cstdint>

#include "platform/engine.h"

enum class type_operation : std::int32_t {
    increase = 0,
    decrease = 1,
    multi = 2,
    div = 3,
    random = 4,
    rdm_taxes = 5,
};

class OperationType : public engine::Component {
public:
    type_operation type = type_operation::increase;
    std::int32_t number = 0;
    bool active = false;
    // The other door of a pair, linked in the scene; passing either door silences both.
    engine::Handle<OperationType> other_collider;

    void start() override { active = true; }
};
