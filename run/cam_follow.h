// The follow camera: keeps its start-up height and distance behind the target while staying on
// the track's centre line, and can ease onto a fixed finish viewpoint while tilting down.
#pragma once

#include "platform/engine.h"

class CamFollow : public engine::Component {
public:
    engine::Handle<engine::SceneObject> target;
    engine::Vec3 ofsset{};
    float speed = 0;
    bool is_active = true;
    bool is_final = false;
    engine::Handle<engine::SceneObject> final_pos;

    void start() override;
    void lateUpdate() override;
};
