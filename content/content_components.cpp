/*
 * Ties the component and field names used in content to C++ code that adds a component and writes
 * its members. `SchemaBuilder` derives a field's kind and writer from the member's type,
 * `makeSchemas` lists the components with it, and `schemas` keeps the one list that the lookups by
 * name search. Values pass through the `to...` converters, which throw ContentError on a wrong
 * type, count or range. `checkFieldValue` runs those converters without a component, so a value
 * can be tested before an object exists. References, templates, text lists and actions can't be
 * written from a ContentValue alone: the caller resolves them and uses the field's other writers.
 */
#include "content/content_components.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <type_traits>

#include "ads/demo_scene.h"
#include "ads/placement.h"
#include "content/boot_scene.h"
#include "content/economy_content.h"
#include "content/gameplay_screen.h"
#include "content/phone_content.h"
#include "content/save_notice.h"
#include "platform/components.h"
#include "run/cam_follow.h"
#include "run/devil_enemy.h"
#include "run/game_manager.h"
#include "run/operation_type.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "screens/main_scene.h"
#include "screens/manageskin.h"
#include "track/game_controller.h"
#include "track/operation_gates.h"
#include "track/phone_runners.h"
#include "track/shooting_targets.h"

namespace content {

namespace {

// The separator depends on whether `out` is still empty, so {"a", "b"} gives "a, b" and an empty
// list gives an empty string.
std::string joinedNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The shared check behind the list converters. Both count limits are inclusive, and `what`
// completes the sentence "expected ..." in the error. The result refers into `v`, so `v` has to
// outlive it.
const std::vector<double>& numbers(const ContentValue& v, std::size_t min, std::size_t max,
                                   const char* what) {
    if (v.type != ContentValue::Type::List || v.list.size() < min || v.list.size() > max)
        throw ContentError(std::string("expected ") + what);
    // 3.4e38 lies just under the largest float (about 3.4028e38). The callers cast these doubles
    // to float, and a cast from a double beyond float's range is undefined, so 1e39 has to be
    // refused here.
    for (double d : v.list)
        if (!std::isfinite(d) || std::fabs(d) > 3.4e38) throw ContentError("a number out of range");
    return v.list;
}

// Whole numbers arrive as doubles, so 3.0 is taken and 3.5 is refused.
std::int32_t toInt(const ContentValue& v) {
    // NaN fails the floor comparison because it is unequal to itself; infinity equals its own
    // floor and is caught by the range test instead. Both int32 limits are exact in a double, so
    // the cast below never sees a value it can't hold.
    if (v.type != ContentValue::Type::Number || v.number != std::floor(v.number) ||
        v.number < INT32_MIN || v.number > INT32_MAX)
        throw ContentError("expected a whole number");
    return static_cast<std::int32_t>(v.number);
}

// Pairs a member type with its FieldKind and its converter. `field` and `setter` take both from
// here, so the kind that `checkFieldValue` tests and the converter that writes stay in step. The
// general template has no definition: a member of an unlisted type stops the build instead of
// failing when content is read. A new plain type needs a specialization here, and a new kind also
// needs a case in `checkFieldValue`.
template <class T>
struct FieldTraits;

template <>
struct FieldTraits<float> {
    static constexpr FieldKind kind = FieldKind::Float;
    static float read(const ContentValue& v) { return toFloat(v); }
};
template <>
struct FieldTraits<std::int32_t> {
    static constexpr FieldKind kind = FieldKind::Int;
    static std::int32_t read(const ContentValue& v) { return toInt(v); }
};
template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static bool read(const ContentValue& v) { return toBool(v); }
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kind = FieldKind::Text;
    static std::string read(const ContentValue& v) { return toText(v); }
};
// Only a list of std::int32_t lands here. Lists of texts, colours and handles are picked out in
// `SchemaBuilder::field` before the traits are consulted.
template <>
struct FieldTraits<std::vector<std::int32_t>> {
    static constexpr FieldKind kind = FieldKind::Ints;
    static std::vector<std::int32_t> read(const ContentValue& v) { return toInts(v); }
};
template <>
struct FieldTraits<engine::Vec3> {
    static constexpr FieldKind kind = FieldKind::Vec3;
    static engine::Vec3 read(const ContentValue& v) { return toVec3(v); }
};
template <>
struct FieldTraits<engine::Color> {
    static constexpr FieldKind kind = FieldKind::Color;
    static engine::Color read(const ContentValue& v) { return toColor(v); }
};

// Recognizes a handle member and exposes what it points at as `Target`, which `field` needs to
// look up the right component on the referenced object.
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<engine::Handle<T>> : std::true_type {
    using Target = T;
};

// The same for a list of handles; `Target` is the type of one element.
template <class T>
struct IsHandleList : std::false_type {};
template <class T>
struct IsHandleList<std::vector<engine::Handle<T>>> : std::true_type {
    using Target = T;
};

// Builds the ComponentSchema of one component type C by chained calls that end in `done`. The
// stored writers receive an engine::Component& and static_cast it to C without a check, so a
// schema's writers may only be given a component that came from the same schema's `add` or `find`.
template <class C>
class SchemaBuilder {
public:
    explicit SchemaBuilder(std::string name) {
        schema_.name = std::move(name);
        // The component's type is fixed in the lambda, so code that knows only a name from content
        // can create it through the base reference.
        schema_.add = [](engine::SceneObject& o) -> engine::Component& {
            return o.addComponent<C>();
        };
        schema_.find = [](engine::SceneObject& o) -> engine::Component* {
            return o.getComponent<C>();
        };
    }

    // `Base` is deduced apart from C because a pointer to an inherited member has the type of the
    // class that declares it: with C = BoxCollider and a member declared in a parent class, the
    // pointer is `V Parent::*`. The branches below go from the special types to the general one,
    // and what none of them claims falls to FieldTraits.
    template <class V, class Base>
    SchemaBuilder& field(std::string name, V Base::*member) {
        static_assert(std::is_base_of_v<Base, C>);
        FieldSchema f;
        f.name = std::move(name);
        if constexpr (std::is_same_v<V, std::vector<std::string>>) {
            // A ContentValue's list holds doubles, so texts can't come through `set`. The caller
            // collects the strings and hands them over whole, replacing what the member held.
            f.kind = FieldKind::TextList;
            f.setTexts = [member](engine::Component& c, std::vector<std::string> texts) {
                static_cast<C&>(c).*member = std::move(texts);
            };
        } else if constexpr (std::is_same_v<V, std::vector<engine::Color>>) {
            // The colours come as one flat list of numbers, four to a colour: eight numbers fill
            // the member with two colours.
            f.kind = FieldKind::Colors;
            f.set = [member](engine::Component& c, const ContentValue& v) {
                static_cast<C&>(c).*member = toColors(v);
            };
        } else if constexpr (std::is_same_v<V, engine::Template>) {
            // The content holds only a text for this field. Turning it into an engine::Template is
            // up to the caller, which then uses `setTemplate`; `set` is not assigned.
            f.kind = FieldKind::Prefab;
            f.setTemplate = [member](engine::Component& c, engine::Template t) {
                static_cast<C&>(c).*member = std::move(t);
            };
        } else if constexpr (IsHandleList<V>::value) {
            using T = typename IsHandleList<V>::Target;
            f.kind = FieldKind::RefList;
            f.target = componentName<T>();
            // Returns -1 when every target was bound, else the index of the first target that
            // lacks the component, so the caller can tell which path is wrong. With three targets
            // of which the second has no T, the result is 1. The pointers are used without a null
            // test, so the caller must have resolved each path first.
            f.bindList = [member](engine::Component& c,
                                  const std::vector<engine::SceneObject*>& targets) {
                V list;
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    if constexpr (std::is_same_v<T, engine::SceneObject>) {
                        // An object reference needs no component lookup, so a target can't be
                        // refused here.
                        list.push_back(targets[i]->handle());
                    } else {
                        T* t = targets[i]->getComponent<T>();
                        if (!t) return static_cast<int>(i);
                        list.push_back(t->template handle<T>());
                    }
                }
                // The list is built aside and assigned only after the last target passed, so a
                // failed bind leaves the member as it was. The order of the targets is kept.
                static_cast<C&>(c).*member = std::move(list);
                return -1;
            };
        } else if constexpr (IsHandle<V>::value) {
            using T = typename IsHandle<V>::Target;
            // A single reference. `target` names what the referenced object must carry, and `bind`
            // answers whether it did.
            f.kind = FieldKind::Ref;
            if constexpr (std::is_same_v<T, engine::SceneObject>) {
                f.target = "object";
                f.bind = [member](engine::Component& c, engine::SceneObject& target) {
                    // A reference to the object itself takes what it is given, so this form of
                    // `bind` has no failing case.
                    static_cast<C&>(c).*member = target.handle();
                    return true;
                };
            } else {
                f.target = componentName<T>();
                f.bind = [member](engine::Component& c, engine::SceneObject& target) {
                    T* t = target.getComponent<T>();
                    // False leaves the member untouched. The error belongs to the caller, which
                    // knows the path that was written.
                    if (!t) return false;
                    static_cast<C&>(c).*member = t->template handle<T>();
                    return true;
                };
            }
        } else {
            // For a type without a FieldTraits specialization this line does not compile, which
            // shows a forgotten type at build time.
            f.kind = FieldTraits<V>::kind;
            f.set = [member](engine::Component& c, const ContentValue& v) {
                static_cast<C&>(c).*member = FieldTraits<V>::read(v);
            };
        }
        schema_.fields.push_back(std::move(f));
        return *this;
    }

    // A value the component takes through its setter (colliders and bodies tell the physics).
    template <class V, class Base>
    SchemaBuilder& setter(std::string name, void (Base::*set)(V)) {
        static_assert(std::is_base_of_v<Base, C>);
        FieldSchema f;
        f.name = std::move(name);
        // V is the setter's parameter type exactly as declared, so the setter has to take its
        // value by value: a `const Vec3&` parameter would look for FieldTraits<const Vec3&>, which
        // does not exist.
        f.kind = FieldTraits<V>::kind;
        f.set = [set](engine::Component& c, const ContentValue& v) {
            (static_cast<C&>(c).*set)(FieldTraits<V>::read(v));
        };
        schema_.fields.push_back(std::move(f));
        return *this;
    }

    // An enum member written in content as one of a fixed set of names. The pointer is to a member
    // of C itself, not of a base as in `field`, so an inherited enum member does not fit here.
    template <class E>
    SchemaBuilder& choice(std::string name, E C::*member,
                          std::vector<std::pair<std::string, E>> values) {
        FieldSchema f;
        f.name = std::move(name);
        f.kind = FieldKind::Choice;
        // The names are kept apart from the enum values because `checkFieldValue` can't know E: it
        // tests the text against `choices` and lists them in its error in this order.
        for (const auto& [n, e] : values) f.choices.push_back(n);
        // `values` is captured by copy, so the schema does not depend on the list the caller
        // passed.
        f.set = [member, values](engine::Component& c, const ContentValue& v) {
            const std::string text = toText(v);
            for (const auto& [n, e] : values)
                if (n == text) {
                    static_cast<C&>(c).*member = e;
                    return;
                }
            // Reached when a value is written without having gone through `checkFieldValue`.
            // Throwing keeps a misspelt name from quietly leaving the member at its default.
            throw ContentError("unknown value '" + text + "'");
        };
        schema_.fields.push_back(std::move(f));
        return *this;
    }

    // For fields that a member pointer can't describe: a value inside a nested struct, one that is
    // looked up by name, or one that has to be converted. Nothing is derived here, so the given
    // `kind` must match what the given `set` reads, and `set` must cast to this builder's C.
    SchemaBuilder& custom(FieldSchema f) {
        schema_.fields.push_back(std::move(f));
        return *this;
    }

    // Moves the schema out, so the builder is spent afterwards. In `makeSchemas` it is a temporary
    // that ends with the statement.
    ComponentSchema done() { return std::move(schema_); }

private:
    // The name stored as a reference's `target`. A type missing from this chain still compiles and
    // binds, because `bind` works by type and not by this text; it is merely called "the
    // component". Add a branch here when a new handle type should be named exactly.
    template <class T>
    static std::string componentName() {
        if constexpr (std::is_same_v<T, engine::SceneObject>)
            return "object";
        else if constexpr (std::is_same_v<T, engine::Text3D>)
            return "Text3D";
        else if constexpr (std::is_same_v<T, engine::SpriteRenderer>)
            return "SpriteRenderer";
        else if constexpr (std::is_same_v<T, engine::Animator>)
            return "Animator";
        else if constexpr (std::is_same_v<T, engine::RichText>)
            return "RichText";
        else if constexpr (std::is_same_v<T, engine::UiText>)
            return "UiText";
        else if constexpr (std::is_same_v<T, engine::Image>)
            return "Image";
        else if constexpr (std::is_same_v<T, OperationType>)
            return "OperationType";
        else if constexpr (std::is_same_v<T, engine::Rigidbody>)
            return "Rigidbody";
        else if constexpr (std::is_same_v<T, engine::PathFollower>)
            return "PathFollower";
        else if constexpr (std::is_same_v<T, PlayerShoes>)
            return "PlayerShoes";
        else
            return "the component";
    }
    ComponentSchema schema_;
};

// The catalogue of what content may name. The quoted strings are the names content uses, and they
// need not match the members: renaming a C++ member leaves content files valid, changing a string
// does not. A lookup returns the first match, so a component's name must appear once in the list
// and a field's name once in its component. The order here is also the order in
// `componentTypeNames`.
std::vector<ComponentSchema> makeSchemas() {
    using namespace engine;
    std::vector<ComponentSchema> s;
    s.push_back(SchemaBuilder<BoxCollider>("BoxCollider")
                    .field("isTrigger", &BoxCollider::isTrigger)
                    .setter("center", &BoxCollider::setCenter)
                    .setter("size", &BoxCollider::setSize)
                    .done());
    s.push_back(SchemaBuilder<SphereCollider>("SphereCollider")
                    .field("isTrigger", &SphereCollider::isTrigger)
                    .setter("center", &SphereCollider::setCenter)
                    .setter("radius", &SphereCollider::setRadius)
                    .done());
    s.push_back(SchemaBuilder<CapsuleCollider>("CapsuleCollider")
                    .field("isTrigger", &CapsuleCollider::isTrigger)
                    .setter("center", &CapsuleCollider::setCenter)
                    .setter("radius", &CapsuleCollider::setRadius)
                    .setter("height", &CapsuleCollider::setHeight)
                    .done());
    s.push_back(SchemaBuilder<Rigidbody>("Rigidbody")
                    .setter("isKinematic", &Rigidbody::setKinematic)
                    .field("useGravity", &Rigidbody::useGravity)
                    .field("mass", &Rigidbody::mass)
                    .done());
    s.push_back(SchemaBuilder<Text3D>("Text3D")
                    .field("text", &Text3D::text)
                    .field("color", &Text3D::color)
                    .field("autoSize", &Text3D::autoSize)
                    .field("fontSize", &Text3D::fontSize)
                    .done());
    s.push_back(SchemaBuilder<SpriteRenderer>("SpriteRenderer")
                    .field("sprite", &SpriteRenderer::sprite)
                    .field("color", &SpriteRenderer::color)
                    .done());
    FieldSchema motion;
    motion.name = "motion";
    motion.kind = FieldKind::Motion;
    // The lookup of `checkFieldValue` is repeated because the entry itself is needed here, and
    // because this writer does not rely on the check having been run.
    motion.set = [](Component& c, const ContentValue& v) {
        const auto& motions = contentMotions();
        const auto it = motions.find(toText(v));
        if (it == motions.end()) {
            std::vector<std::string> names;
            for (const auto& [n, m] : motions) names.push_back(n);
            throw ContentError("unknown motion '" + toText(v) + "' (expected one of " +
                               joinedNames(names) + ")");
        }
        // The entry is something to call, not the motion itself: each Animator written gets the
        // result of a call of its own.
        static_cast<Animator&>(c).motion = it->second();
    };
    s.push_back(SchemaBuilder<Animator>("Animator").custom(motion).done());
    s.push_back(SchemaBuilder<UiText>("UiText")
                    .field("text", &UiText::text)
                    .field("color", &UiText::color)
                    .field("fontSize", &UiText::fontSize)
                    .field("effect", &UiText::effect)
                    .field("keepClear", &UiText::keepClear)
                    .done());
    s.push_back(SchemaBuilder<RichText>("RichText")
                    .field("text", &RichText::text)
                    .field("color", &RichText::color)
                    .field("fontSize", &RichText::fontSize)
                    .field("effect", &RichText::effect)
                    .field("keepClear", &RichText::keepClear)
                    .done());
    s.push_back(SchemaBuilder<Image>("Image")
                    .field("sprite", &Image::sprite)
                    .field("color", &Image::color)
                    .field("fill", &Image::fill)
                    .done());
    // Has a name and a kind but no writer. `checkFieldValue` can test the action's name, while
    // what a click does depends on the built scene (bindings such as those in the boot scene take
    // the button itself), so code that walks the fields must handle this kind separately and not
    // call `set`.
    FieldSchema action;
    action.name = "action";
    action.kind = FieldKind::Action;
    s.push_back(SchemaBuilder<Button>("Button")
                    .field("label", &Button::label)
                    .field("interactable", &Button::interactable)
                    .custom(action)
                    .done());
    // Both values live inside the renderer's `material`, out of reach of a pointer to a
    // MeshRenderer member, so they are written by hand. The content key `material` sets only the
    // material's name, and `color` sets the colour within the same material.
    FieldSchema material;
    material.name = "material";
    material.kind = FieldKind::Text;
    material.set = [](Component& c, const ContentValue& v) {
        static_cast<MeshRenderer&>(c).material.name = toText(v);
    };
    FieldSchema materialColor;
    materialColor.name = "color";
    materialColor.kind = FieldKind::Color;
    materialColor.set = [](Component& c, const ContentValue& v) {
        static_cast<MeshRenderer&>(c).material.color = toColor(v);
    };
    s.push_back(
        SchemaBuilder<MeshRenderer>("MeshRenderer").custom(material).custom(materialColor).done());
    s.push_back(SchemaBuilder<SoundCue>("SoundCue").field("cue", &SoundCue::cue).done());
    s.push_back(
        SchemaBuilder<Camera>("Camera")
            .field("fieldOfViewDegrees", &Camera::fieldOfViewDegrees)
            .field("minHorizontalFieldOfViewDegrees", &Camera::minHorizontalFieldOfViewDegrees)
            .field("nearPlane", &Camera::nearPlane)
            .field("farPlane", &Camera::farPlane)
            .done());
    // Field names are compared letter by letter, so content has to write `ofsset` as it is spelt
    // here.
    s.push_back(SchemaBuilder<CamFollow>("CamFollow")
                    .field("target", &CamFollow::target)
                    .field("ofsset", &CamFollow::ofsset)
                    .field("speed", &CamFollow::speed)
                    .field("is_active", &CamFollow::is_active)
                    .field("final_pos", &CamFollow::final_pos)
                    .done());
    s.push_back(SchemaBuilder<RowLabels>("RowLabels")
                    .field("runnerAhead", &RowLabels::runnerAhead)
                    .field("rowSpacing", &RowLabels::rowSpacing)
                    .done());
    s.push_back(SchemaBuilder<RackShowcase>("RackShowcase")
                    .field("heroHeight", &RackShowcase::heroHeight)
                    .field("heroWidth", &RackShowcase::heroWidth)
                    .field("smallHeight", &RackShowcase::smallHeight)
                    .field("smallWidth", &RackShowcase::smallWidth)
                    .field("plinth", &RackShowcase::plinth)
                    .field("tier", &RackShowcase::tier)
                    .field("tierDepth", &RackShowcase::tierDepth)
                    .field("standTop", &RackShowcase::standTop)
                    .field("firstSlot", &RackShowcase::firstSlot)
                    .field("slotSpacing", &RackShowcase::slotSpacing)
                    .done());
    s.push_back(SchemaBuilder<PlayerShoes>("PlayerShoes")
                    .field("speed_player", &PlayerShoes::speed_player)
                    .field("horizontal_speed", &PlayerShoes::horizontal_speed)
                    .field("playerAnim", &PlayerShoes::playerAnim)
                    .field("BoxPlayer", &PlayerShoes::BoxPlayer)
                    .field("taptostart", &PlayerShoes::taptostart)
                    .field("cameraAnim", &PlayerShoes::cameraAnim)
                    .done());
    // The six names below are the whole set content can choose from, and case counts: "increase"
    // is accepted, "Increase" is refused.
    s.push_back(SchemaBuilder<OperationType>("OperationType")
                    .choice("type", &OperationType::type,
                            {{"increase", type_operation::increase},
                             {"decrease", type_operation::decrease},
                             {"multi", type_operation::multi},
                             {"div", type_operation::div},
                             {"random", type_operation::random},
                             {"rdm_taxes", type_operation::rdm_taxes}})
                    .field("number", &OperationType::number)
                    .field("other_collider", &OperationType::other_collider)
                    .done());
    s.push_back(SchemaBuilder<OperationsTwoDoors>("OperationsTwoDoors")
                    .field("text_1", &OperationsTwoDoors::text_1)
                    .field("text_2", &OperationsTwoDoors::text_2)
                    .field("collider1", &OperationsTwoDoors::collider1)
                    .field("collider2", &OperationsTwoDoors::collider2)
                    .field("sprite1", &OperationsTwoDoors::sprite1)
                    .field("sprite2", &OperationsTwoDoors::sprite2)
                    .field("clr1", &OperationsTwoDoors::clr1)
                    .field("clr2", &OperationsTwoDoors::clr2)
                    .field("clr3", &OperationsTwoDoors::clr3)
                    .field("is_start_op", &OperationsTwoDoors::is_start_op)
                    .field("is_tax", &OperationsTwoDoors::is_tax)
                    .done());
    s.push_back(SchemaBuilder<OperationsOneDoor>("OperationsOneDoor")
                    .field("text", &OperationsOneDoor::text)
                    .field("collider", &OperationsOneDoor::collider)
                    .field("animated", &OperationsOneDoor::animated)
                    .field("direction", &OperationsOneDoor::direction)
                    .field("speed", &OperationsOneDoor::speed)
                    .field("sprite1", &OperationsOneDoor::sprite1)
                    .field("clr1", &OperationsOneDoor::clr1)
                    .field("clr2", &OperationsOneDoor::clr2)
                    .field("clr3", &OperationsOneDoor::clr3)
                    .field("is_tax", &OperationsOneDoor::is_tax)
                    .done());
    // Takes fewer fields than OperationsOneDoor: `clr2`, `clr3` and `is_tax` are not fields of
    // this component, so a block copied from the other door has to drop them.
    s.push_back(SchemaBuilder<OperationsOneDoorEnd>("OperationsOneDoorEnd")
                    .field("text", &OperationsOneDoorEnd::text)
                    .field("collider", &OperationsOneDoorEnd::collider)
                    .field("animated", &OperationsOneDoorEnd::animated)
                    .field("direction", &OperationsOneDoorEnd::direction)
                    .field("speed", &OperationsOneDoorEnd::speed)
                    .field("sprite1", &OperationsOneDoorEnd::sprite1)
                    .field("clr1", &OperationsOneDoorEnd::clr1)
                    .done());
    // The chase: its runner, the pistol and its bullets, the car, the enemies.
    s.push_back(SchemaBuilder<Player>("Player")
                    .field("speed_player", &Player::speed_player)
                    .field("horizontal_speed", &Player::horizontal_speed)
                    .field("gamerun", &Player::gamerun)
                    .field("lastPos", &Player::lastPos)
                    .done());
    s.push_back(SchemaBuilder<Pistol>("Pistol")
                    .field("pos_bullet", &Pistol::pos_bullet)
                    .field("speed_bullet", &Pistol::speed_bullet)
                    .field("active", &Pistol::active)
                    .field("bullet_pref", &Pistol::bullet_pref)
                    .done());
    // A component without fields of its own is listed all the same, since being listed is what
    // lets content name it. Its `fieldNames` is just "enabled".
    s.push_back(SchemaBuilder<Bullet>("Bullet").done());
    s.push_back(SchemaBuilder<Car>("Car")
                    .field("money", &Car::money)
                    .field("car_parts", &Car::car_parts)
                    .field("anim", &Car::anim)
                    .field("speed", &Car::speed)
                    .field("active", &Car::active)
                    .field("pos", &Car::pos)
                    .field("text", &Car::text)
                    .done());
    // What the bullets break: walls into bricks, barrels into staves, devils.
    s.push_back(SchemaBuilder<WallObstacle>("WallObstacle")
                    .field("wall_parts", &WallObstacle::wall_parts)
                    .field("obstacle", &WallObstacle::obstacle)
                    .field("text", &WallObstacle::text)
                    .done());
    // Content gives only colours, but the member holds materials, so the conversion is written out
    // here.
    FieldSchema mats;
    mats.name = "mats";
    mats.kind = FieldKind::Colors;
    mats.set = [](Component& c, const ContentValue& v) {
        auto& barrel = static_cast<BarrellObstacle&>(c);
        barrel.mats.clear();
        // The number in the name is the list's size before the push, so it counts from zero: eight
        // numbers make two colours, named "barrel_0" and "barrel_1". Clearing the list first makes
        // a second write replace the materials and restart the numbering.
        for (const Color& colour : toColors(v))
            barrel.mats.push_back({"barrel_" + std::to_string(barrel.mats.size()), colour, {}});
    };
    s.push_back(SchemaBuilder<BarrellObstacle>("BarrellObstacle")
                    .field("barrell_parts", &BarrellObstacle::barrell_parts)
                    .field("obstacle", &BarrellObstacle::obstacle)
                    .field("text", &BarrellObstacle::text)
                    .custom(mats)
                    .done());
    s.push_back(SchemaBuilder<DevilEnemy>("DevilEnemy")
                    .field("text", &DevilEnemy::text)
                    .field("anim", &DevilEnemy::anim)
                    .done());
    s.push_back(SchemaBuilder<Enemy>("Enemy")
                    .field("enemy1", &Enemy::enemy1)
                    .field("enemy2", &Enemy::enemy2)
                    .field("money", &Enemy::money)
                    .done());
    // The phone evolution: its runner on the path, the companions.
    FieldSchema path;
    // A list of Vec3 has no FieldTraits, so this field brings its own writer. The Points kind asks
    // for two points or more: [0, 0, 0, 0, 0, 10] is the shortest form, a start and an end.
    path.name = "path";
    path.kind = FieldKind::Points;
    path.set = [](Component& c, const ContentValue& v) {
        static_cast<PathFollower&>(c).path = toPoints(v);
    };
    s.push_back(SchemaBuilder<PathFollower>("PathFollower")
                    .custom(path)
                    .field("speed", &PathFollower::speed)
                    .field("loop", &PathFollower::loop)
                    .done());
    s.push_back(SchemaBuilder<Evolution>("Evolution")
                    .field("taptostart", &Evolution::taptostart)
                    .field("spline", &Evolution::spline)
                    .field("TPhones", &Evolution::TPhones)
                    .field("lastPos", &Evolution::lastPos)
                    .field("gamerun", &Evolution::gamerun)
                    .field("PhoneNum", &Evolution::PhoneNum)
                    .done());
    s.push_back(
        SchemaBuilder<FEMaleAnim>("FEMaleAnim").field("FEAnim", &FEMaleAnim::FEAnim).done());
    // The shoe runner's keeper of progress and its level builder (whose modules, start module and
    // skies the scene's C++ gives it from the content set and the config).
    s.push_back(SchemaBuilder<GameManager>("GameManager").done());
    s.push_back(SchemaBuilder<GameController>("GameController")
                    .field("distance", &GameController::distance)
                    .field("increase", &GameController::increase)
                    .field("EndSection", &GameController::EndSection)
                    .done());
    // The game-play screen: its panels and labels, what computes on it, where it shows banners.
    s.push_back(SchemaBuilder<CanvasManager>("CanvasManager")
                    .field("winpanel", &CanvasManager::winpanel)
                    .field("losepanel", &CanvasManager::losepanel)
                    .field("loading", &CanvasManager::loading)
                    .field("ingame", &CanvasManager::ingame)
                    .field("select_weapons", &CanvasManager::select_weapons)
                    .field("swipe", &CanvasManager::swipe)
                    .field("level_nbr_txt", &CanvasManager::level_nbr_txt)
                    .field("level_nbr_win_panel", &CanvasManager::level_nbr_win_panel)
                    .field("txt_mmoney", &CanvasManager::txt_mmoney)
                    .field("counter", &CanvasManager::counter)
                    .field("money_anim", &CanvasManager::money_anim)
                    .field("valueText", &CanvasManager::valueText)
                    .field("resellText", &CanvasManager::resellText)
                    .field("valuePriceText", &CanvasManager::valuePriceText)
                    .field("resellPriceText", &CanvasManager::resellPriceText)
                    .field("valueImage", &CanvasManager::valueImage)
                    .field("resellImage", &CanvasManager::resellImage)
                    .field("imageSprite", &CanvasManager::imageSprite)
                    .done());
    s.push_back(SchemaBuilder<RunProgress>("RunProgress")
                    .field("runner", &RunProgress::runner)
                    .field("finish", &RunProgress::finish)
                    .field("bar", &RunProgress::bar)
                    .done());
    // Borrows the Points kind for its form, three numbers to an entry. Its rules come along: at
    // least two sizes have to be given, and an error speaks of points.
    FieldSchema prizeSizes;
    prizeSizes.name = "sizes";
    prizeSizes.kind = FieldKind::Points;
    prizeSizes.set = [](Component& c, const ContentValue& v) {
        static_cast<WinSummary&>(c).sizes = toPoints(v);
    };
    s.push_back(SchemaBuilder<WinSummary>("WinSummary")
                    .field("runner", &WinSummary::runner)
                    .field("earned", &WinSummary::earned)
                    .field("shoe", &WinSummary::shoe)
                    .field("colors", &WinSummary::colors)
                    .custom(prizeSizes)
                    .done());
    s.push_back(SchemaBuilder<SpriteTints>("SpriteTints")
                    .field("sprites", &SpriteTints::sprites)
                    .field("tints", &SpriteTints::tints)
                    .done());
    // The ads demo's operations, which its buttons name as actions.
    s.push_back(SchemaBuilder<Demoscene>("Demoscene").done());
    // The menu: the way into the games, the coins on it, the skin shop.
    s.push_back(SchemaBuilder<MainScene>("MainScene").field("loading", &MainScene::loading).done());
    s.push_back(SchemaBuilder<MenuCoins>("MenuCoins").field("label", &MenuCoins::label).done());
    s.push_back(SchemaBuilder<VersionLabel>("VersionLabel").done());
    s.push_back(SchemaBuilder<WearSkin>("WearSkin").done());
    // The order of `players` carries meaning: `slotOf` in the boot scene takes a slot's index in
    // this list as its skin number and passes it to `selectSkin` and `btn_buy`. Reordering the
    // list in content therefore renumbers the skins.
    s.push_back(SchemaBuilder<manageskin>("manageskin")
                    .field("players", &manageskin::players)
                    .field("activebackground", &manageskin::activebackground)
                    .field("coincorner", &manageskin::coincorner)
                    .field("coinsBuy", &manageskin::coinsBuy)
                    .field("saveSkin", &manageskin::saveSkin)
                    .field("price", &manageskin::price)
                    .done());
    // The banners a screen shows while it is on.
    const std::vector<std::pair<std::string, BannerPosition>> positions = {
        {"Top", BannerPosition::Top},
        {"Bottom", BannerPosition::Bottom},
        {"TopLeft", BannerPosition::TopLeft},
        {"TopRight", BannerPosition::TopRight},
        {"BottomLeft", BannerPosition::BottomLeft},
        {"BottomRight", BannerPosition::BottomRight},
        {"Center", BannerPosition::Center}};
    // `choice` takes the list by value, so the three banner fields below each own a copy and the
    // local `positions` may end with this function.
    s.push_back(SchemaBuilder<ShowSmallBanner>("ShowSmallBanner")
                    .choice("SmallBannerPos", &ShowSmallBanner::SmallBannerPos, positions)
                    .field("ShowSBanner", &ShowSmallBanner::ShowSBanner)
                    .field("HideMBanner", &ShowSmallBanner::HideMBanner)
                    .done());
    s.push_back(SchemaBuilder<ShowMediumBanner>("ShowMediumBanner")
                    .choice("MediumBannerPos", &ShowMediumBanner::MediumBannerPos, positions)
                    .choice("SmallBannerPos", &ShowMediumBanner::SmallBannerPos, positions)
                    .field("ShowMBanner", &ShowMediumBanner::ShowMBanner)
                    .done());
    // What every scene shows while progress cannot be saved.
    s.push_back(SchemaBuilder<SaveNotice>("SaveNotice")
                    .field("strip", &SaveNotice::strip)
                    .field("label", &SaveNotice::label)
                    .done());
    s.push_back(SchemaBuilder<test>("test")
                    .field("lastPos", &test::lastPos)
                    .field("cube", &test::cube)
                    .done());
    return s;
}

// Built on the first call and never changed afterwards. That is why `findComponentSchema` can hand
// out plain pointers into it, which stay valid while the program runs.
const std::vector<ComponentSchema>& schemas() {
    static const std::vector<ComponentSchema> all = makeSchemas();
    return all;
}

}  // namespace

// Null means the component has no such field. "enabled" is not in `fields` either, although
// `fieldNames` lists it, so the caller has to handle that key before it reports an unknown one.
const FieldSchema* ComponentSchema::field(std::string_view n) const {
    for (const FieldSchema& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

std::string ComponentSchema::fieldNames() const {
    // "enabled" is put in front by hand so that an error listing the accepted keys includes it
    // even for a component without fields.
    std::vector<std::string> names{"enabled"};
    for (const FieldSchema& f : fields) names.push_back(f.name);
    return joinedNames(names);
}

// Null for an unknown name; the match is exact, case included. `componentTypeNames` gives the
// accepted names for the error.
const ComponentSchema* findComponentSchema(std::string_view name) {
    for (const ComponentSchema& s : schemas())
        if (s.name == name) return &s;
    return nullptr;
}

std::string componentTypeNames() {
    std::vector<std::string> names;
    for (const ComponentSchema& s : schemas()) names.push_back(s.name);
    return joinedNames(names);
}

// Nothing is converted: a number 5 is refused, not read as "5". An empty text passes.
std::string toText(const ContentValue& v) {
    if (v.type != ContentValue::Type::Text) throw ContentError("expected a text");
    return v.text;
}

// Only a real true or false passes; 0 and 1 are numbers and are refused.
bool toBool(const ContentValue& v) {
    if (v.type != ContentValue::Type::Bool) throw ContentError("expected true or false");
    return v.flag;
}

// The limit is the one `numbers` uses, for the same cast. A number too large for a float gets the
// same message as a value of another type.
float toFloat(const ContentValue& v) {
    if (v.type != ContentValue::Type::Number || !std::isfinite(v.number) ||
        std::fabs(v.number) > 3.4e38)
        throw ContentError("expected a number");
    return static_cast<float>(v.number);
}

// The minimum of 0 makes an empty list valid here, unlike in the colour and point lists below.
std::vector<std::int32_t> toInts(const ContentValue& v) {
    const auto& n = numbers(v, 0, 4096, "a list of whole numbers [1, 2, ...]");
    std::vector<std::int32_t> out;
    // Each number is wrapped in a ContentValue again so that `toInt` applies its own rule: [1,
    // 2.5] passes `numbers` and is refused here as not whole.
    for (double d : n) out.push_back(toInt(ContentValue::of(d)));
    return out;
}

engine::Vec3 toVec3(const ContentValue& v) {
    const auto& n = numbers(v, 3, 3, "three numbers [x, y, z]");
    return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
}

engine::Color toColor(const ContentValue& v) {
    const auto& n = numbers(v, 3, 4, "a colour [r, g, b] or [r, g, b, a]");
    // With three numbers the colour is opaque: [1, 0.5, 0] becomes (1, 0.5, 0, 1). The components
    // are not limited to 0..1.
    return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
            n.size() == 4 ? static_cast<float>(n[3]) : 1.0f};
}

// Alpha can't be left out as it can in `toColor`: twelve numbers in a flat list could otherwise
// mean three colours or four. The limits allow 1 to 256 colours.
std::vector<engine::Color> toColors(const ContentValue& v) {
    const auto& n = numbers(v, 4, 4 * 256, "colours [r, g, b, a, r, g, b, a, ...], one or more");
    // The count limits alone would let six numbers through, and the loop below reads four at a
    // time, so the remainder has to be zero before it starts.
    if (n.size() % 4 != 0)
        throw ContentError("expected colours [r, g, b, a, ...]: four numbers to a colour");
    std::vector<engine::Color> out;
    for (std::size_t i = 0; i < n.size(); i += 4)
        out.push_back({static_cast<float>(n[i]), static_cast<float>(n[i + 1]),
                       static_cast<float>(n[i + 2]), static_cast<float>(n[i + 3])});
    return out;
}

// Allows 2 to 4096 points. Six numbers give two points, and seven pass the count limits but are
// refused by the test for a multiple of three.
std::vector<engine::Vec3> toPoints(const ContentValue& v) {
    const auto n = numbers(v, 6, 3 * 4096, "points [x0, y0, z0, x1, y1, z1, ...], two or more");
    if (n.size() % 3 != 0)
        throw ContentError("expected points [x0, y0, z0, x1, y1, z1, ...]: a multiple of three");
    std::vector<engine::Vec3> out;
    for (std::size_t i = 0; i < n.size(); i += 3)
        out.push_back(
            {static_cast<float>(n[i]), static_cast<float>(n[i + 1]), static_cast<float>(n[i + 2])});
    return out;
}

// Exactly four numbers. Only their count and range are tested, so a zero or negative width or
// height passes.
engine::UiRect toRect(const ContentValue& v) {
    const auto& n = numbers(v, 4, 4, "a screen rectangle [x, y, w, h]");
    return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
            static_cast<float>(n[3])};
}

// Returns quietly when `v` fits the field and throws ContentError when it does not; converted
// results are thrown away. The switch has no default, so a compiler that warns about unhandled
// enum values can point out a new FieldKind.
void checkFieldValue(const FieldSchema& f, const ContentValue& v) {
    switch (f.kind) {
        case FieldKind::Ref:
        case FieldKind::Prefab:
            // Only the form is tested. Whether the path leads to an object with the needed
            // component shows up later, when `bind` is given the target.
            toText(v);
            return;
        case FieldKind::RefList:
            // Paths are texts and a ContentValue's list holds numbers, so whatever arrives here
            // has the wrong form. Even an empty list is refused, unlike in TextList below.
            throw ContentError("expected a list of paths [\"a\", \"b\"]");
        case FieldKind::TextList:
            // A list written out that is a value already holds numbers (or nothing).
            if (v.type == ContentValue::Type::List && v.list.empty()) return;
            throw ContentError("expected a list of texts [\"a\", \"b\"]");
        case FieldKind::Action: {
            // A value that is not a text is refused by `toText` before the search. The list of
            // names covers the content as a whole, so passing here does not mean that the scene
            // being built has bound the action.
            const auto& names = contentActionNames();
            if (std::find(names.begin(), names.end(), toText(v)) == names.end())
                throw ContentError("unknown action '" + toText(v) + "' (expected one of " +
                                   joinedNames(names) + ")");
            return;
        }
        case FieldKind::Choice: {
            const std::string t = toText(v);
            if (std::find(f.choices.begin(), f.choices.end(), t) == f.choices.end())
                throw ContentError("unknown value '" + t + "' (expected one of " +
                                   joinedNames(f.choices) + ")");
            return;
        }
        case FieldKind::Motion: {
            // Looks the name up without calling the entry, so checking creates no motion.
            const auto& motions = contentMotions();
            if (!motions.count(toText(v))) {
                std::vector<std::string> names;
                for (const auto& [n, m] : motions) names.push_back(n);
                throw ContentError("unknown motion '" + toText(v) + "' (expected one of " +
                                   joinedNames(names) + ")");
            }
            return;
        }
        // From here on the cases run the same converters as the fields' `set`, so a value that
        // passes does not throw when it is written.
        case FieldKind::Float:
            toFloat(v);
            return;
        case FieldKind::Int:
            toInt(v);
            return;
        case FieldKind::Bool:
            toBool(v);
            return;
        case FieldKind::Text:
            toText(v);
            return;
        case FieldKind::Ints:
            toInts(v);
            return;
        case FieldKind::Vec3:
            toVec3(v);
            return;
        case FieldKind::Points:
            toPoints(v);
            return;
        case FieldKind::Color:
            toColor(v);
            return;
        case FieldKind::Colors:
            toColors(v);
            return;
    }
}

}  // namespace content
