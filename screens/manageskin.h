// The skin shop panel: six skins, each slot showing either its "owned" view (select) or its "buy"
// view (price). Skin 0 is owned from the first launch; skins 1 to 5 are bought with coins.
//
// Slot layout the shop relies on: child 2 of a slot is the "owned" view, child 3 the "buy" view,
// whose child 0 carries the price label.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

class manageskin : public engine::Component {
public:
    static constexpr std::int32_t skinCount = 6;

    // Scene-set.
    std::vector<engine::Handle<engine::SceneObject>> players;           // slot of skin i
    std::vector<engine::Handle<engine::SceneObject>> activebackground;  // highlight of skin i
    engine::Handle<engine::UiText> coincorner;
    engine::Handle<engine::UiText> coinsBuy;  // kept for the layout; nothing writes it
    std::int32_t saveSkin = 0;                // kept for the layout; nothing reads it
    std::vector<std::int32_t> price;          // element k: price of skin k + 1

    void start() override;

    // Buttons.
    void btn_buy(std::int32_t player);
    void selectSkin(std::int32_t i);
    void getback();

private:
    void showSlotOwned(std::int32_t i, bool owned);
    void setHighlight(std::int32_t i, bool on);
};
