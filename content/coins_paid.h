// A win panel's "+N": the coins its payment added, reckoned from the balance when the panel came
// up against the balance now (the payment comes a moment after the panel shows).
#pragma once

#include <cstdint>
#include <string>

#include "platform/components.h"
#include "platform/math.h"
#include "run/game_manager.h"

namespace content {

class CoinsPaid {
public:
    // When the panel comes up.
    void begin() {
        GameManager* gm = GameManager::instance.get();
        before_ = gm ? gm->Getcoin() : 0;
    }
    // Every frame the panel shows: "+N" once something was paid, else nothing.
    void show(const engine::Handle<engine::UiText>& label) const {
        GameManager* gm = GameManager::instance.get();
        engine::UiText* t = label.get();
        if (!gm || !t) return;
        const std::int32_t paid = engine::wrapSub(gm->Getcoin(), before_);
        t->text = paid > 0 ? "+" + std::to_string(paid) : "";
    }

private:
    std::int32_t before_ = 0;
};

}  // namespace content
