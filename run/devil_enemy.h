// A devil on the track: it ends a run on contact while active, and counts bullet hits down until
// it dies.
#pragma once

#include <cstdint>

#include "platform/components.h"

class DevilEnemy : public engine::Component {
public:
    engine::Handle<engine::Rigidbody> rb;
    bool active = false;
    std::int32_t number = 0;
    engine::Handle<engine::Text3D> text;
    engine::Handle<engine::Animator> anim;

    void start() override;
    // One bullet hit.
    void enemy_death();
};
