// Small builders the scenes share for their canvas objects: a placed UI object, a label, an image,
// a button, and the names of array elements.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "platform/components.h"
#include "platform/engine.h"

namespace content {

// A new object under `parent` (none: a root) at `rect` of the screen.
inline engine::SceneObject& uiNode(engine::SceneObject* parent, engine::World& world,
                                   const std::string& name, engine::UiRect rect) {
    engine::SceneObject& o = *world.createObject(name, parent);
    o.uiRect = rect;
    return o;
}
inline engine::SceneObject& uiNode(engine::SceneObject& parent, const std::string& name,
                                   engine::UiRect rect) {
    return uiNode(&parent, parent.world(), name, rect);
}

inline engine::UiText& uiText(engine::SceneObject& o, const std::string& text, float size,
                              engine::Color color = {}) {
    auto& t = o.addComponent<engine::UiText>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    return t;
}

inline engine::Image& uiImage(engine::SceneObject& o, engine::Color color,
                              const std::string& sprite) {
    auto& i = o.addComponent<engine::Image>();
    i.sprite = sprite;
    i.color = color;
    return i;
}

// A button drawn as a tinted "button" image with `label` on it.
inline engine::Button& uiButton(engine::SceneObject& o, const std::string& label,
                                engine::Color color, std::function<void()> onClick) {
    uiImage(o, color, "button");
    auto& b = o.addComponent<engine::Button>();
    b.label = label;
    b.onClick = std::move(onClick);
    return b;
}

// The number the player reads all the time (the carried total): a label on a dark pill of its
// own, which nothing is drawn over (UiText::keepClear).
inline engine::RichText& keyNumber(engine::SceneObject& o, const std::string& text,
                                   engine::Color color) {
    uiImage(o, {0.05f, 0.07f, 0.15f, 0.6f}, "pill");
    auto& t = o.addComponent<engine::RichText>();
    t.text = text;
    t.fontSize = 80;
    t.color = color;
    t.keepClear = true;
    return t;
}

// Element i of an array field F is named "F[i]".
inline std::string indexedName(const std::string& field, std::size_t i) {
    return field + "[" + std::to_string(i) + "]";
}

}  // namespace content
