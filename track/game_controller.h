// The level builder: picks a sky and lays the track out of a start module and a random choice of
// modules, their pieces spread along z at a fixed spacing, with the end section moved behind them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"

class GameController : public engine::Component {
public:
    static engine::Handle<GameController> instance;

    engine::Template start_module;
    std::vector<engine::Template> modules;
    std::int32_t distance = 0;
    std::int32_t increase = 0;
    std::int32_t moduleNum = 0;
    std::vector<engine::Material> mat;
    engine::Handle<engine::SceneObject> EndSection;

    void onCreated() override;
    void start() override;
    void generate_level();
};
