// The components a content file may add, with their fields by the game's own names: one table,
// read when a file is checked and when it is built (content_components.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_files.h"
#include "platform/engine.h"

namespace content {

enum class FieldKind {
    Float,
    Int,
    Bool,
    Text,
    Ints,
    Vec3,
    Points,
    Color,
    Colors,
    Ref,
    RefList,
    Choice,
    Motion,
    Action,
    Prefab,
    TextList
};

struct FieldSchema {
    std::string name;
    FieldKind kind = FieldKind::Float;
    std::string target;                // Ref: the component (or "object") the path must reach
    std::vector<std::string> choices;  // Choice
    // Sets the field (every kind but Ref and Action); throws ContentError (without a place).
    std::function<void(engine::Component&, const ContentValue&)> set;
    // Ref: points the field at `target`; false when it lacks the component.
    std::function<bool(engine::Component&, engine::SceneObject& target)> bind;
    // RefList: points the list at `targets`, in order; the index of the first that lacks the
    // component, or -1.
    std::function<int(engine::Component&, const std::vector<engine::SceneObject*>& targets)>
        bindList;
    // Prefab: gives the field the template that builds the prefab.
    std::function<void(engine::Component&, engine::Template)> setTemplate;
    // TextList: sets the list, in order.
    std::function<void(engine::Component&, std::vector<std::string>)> setTexts;
};

struct ComponentSchema {
    std::string name;
    std::vector<FieldSchema> fields;
    std::function<engine::Component&(engine::SceneObject&)> add;
    std::function<engine::Component*(engine::SceneObject&)> find;  // of exactly this type

    const FieldSchema* field(std::string_view n) const;
    std::string fieldNames() const;
};

const ComponentSchema* findComponentSchema(std::string_view name);
std::string componentTypeNames();

// The conversions of a value to a field's type; each throws ContentError saying what it expected.
std::string toText(const ContentValue& v);
bool toBool(const ContentValue& v);
float toFloat(const ContentValue& v);
std::vector<std::int32_t> toInts(const ContentValue& v);  // a list of whole numbers
engine::Vec3 toVec3(const ContentValue& v);
std::vector<engine::Vec3> toPoints(const ContentValue& v);  // a path: x, y, z of each point
engine::Color toColor(const ContentValue& v);
std::vector<engine::Color> toColors(const ContentValue& v);  // r, g, b, a of each colour
engine::UiRect toRect(const ContentValue& v);
// Throws ContentError when a literal cannot be the field's value.
void checkFieldValue(const FieldSchema& f, const ContentValue& v);

}  // namespace content
