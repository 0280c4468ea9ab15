/*
 * Both functions walk the objects sharing a name in the order the world returns them, passing over
 * unsuitable ones until a button qualifies.
 */
#include "app/buttons.h"

#include "platform/components.h"

engine::Button* findPressableButton(engine::World& world, const std::string& name) {
    for (engine::SceneObject* o : world.findAllByName(name)) {
        auto* b = o->getComponent<engine::Button>();
        if (b && b->interactable && b->isActiveAndEnabled()) return b;
    }
    return nullptr;
}

PressOutcome pressButton(engine::World& world, const std::string& name) {
    const auto objects = world.findAllByName(name);
    if (objects.empty()) return PressOutcome::NoObject;
    bool anyButton = false;
    for (engine::SceneObject* o : objects) {
        auto* b = o->getComponent<engine::Button>();
        if (!b) continue;
        // Tells a button that refused the press from objects that carry no button at all.
        anyButton = true;
        if (b->press()) return PressOutcome::Pressed;
    }
    return anyButton ? PressOutcome::NotPressable : PressOutcome::NoButton;
}
