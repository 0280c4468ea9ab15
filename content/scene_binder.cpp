/*
 * Joins a game's configuration, content and C++ hooks into the bindings with which the content
 * library builds scenes and prefabs. The maps of generators and actions are shared with
 * `bindings_`, so what is bound after construction still reaches it, provided that it is bound
 * before build() runs. The param functions check what a generator was given, and
 * bindPhoneStaging() uses them to supply the phone scenes' ground.
 */
#include "content/scene_binder.h"

#include <cmath>

#include "content/phone_content.h"

namespace content {

SceneBinder::SceneBinder(std::shared_ptr<const GameConfig> config,
                         std::shared_ptr<const GameContent> content)
    : config_(std::move(config)),
      content_(content ? std::move(content) : builtInContent()),
      generators_(std::make_shared<std::map<std::string, SceneGenerator, std::less<>>>()),
      actions_(std::make_shared<std::map<std::string, ActionMaker, std::less<>>>()) {
    // Reads the member and not the parameter, which has been moved from by now. `config` must
    // therefore not be null, while a null `content` is replaced above.
    bindings_.values = std::make_shared<const ContentValues>(contentValues(*config_));
    bindings_.generators = generators_;
    bindings_.actions = actions_;
}

// Binding a name again replaces the earlier generator; bindAction() does the same for actions.
void SceneBinder::bind(std::string name, SceneGenerator generator) {
    (*generators_)[std::move(name)] = std::move(generator);
}

void SceneBinder::bindAction(std::string name, ActionMaker action) {
    (*actions_)[std::move(name)] = std::move(action);
}

void SceneBinder::build(std::string_view scene, engine::World& world) const {
    content_->library->buildScene(content_->trackSet().sceneFile(scene), world, bindings_);
}

engine::SceneObject& SceneBinder::prefab(engine::World& world, std::string_view name,
                                         const ContentValues& params,
                                         engine::SceneObject* parent) const {
    return content_->library->instantiatePrefab(name, world, parent, bindings_, params);
}

namespace {
const ContentValue& param(const ContentValues& p, std::string_view key) {
    const auto it = p.find(key);
    if (it == p.end()) throw ContentError("missing parameter '" + std::string(key) + "'");
    return it->second;
}
}  // namespace

float paramNumber(const ContentValues& p, std::string_view key) {
    const ContentValue& v = param(p, key);
    // The limit lies just below the largest float, so the cast cannot overflow.
    if (v.type != ContentValue::Type::Number || !std::isfinite(v.number) ||
        std::fabs(v.number) > 3.4e38)
        throw ContentError("parameter '" + std::string(key) + "': expected a number");
    return static_cast<float>(v.number);
}

std::size_t paramCount(const ContentValues& p, std::string_view key) {
    const ContentValue& v = param(p, key);
    // A nan slips past the two range tests but is unequal to its own floor, so it is refused as
    // 2.5 is.
    if (v.type != ContentValue::Type::Number || v.number < 0 || v.number > 1e9 ||
        v.number != std::floor(v.number))
        throw ContentError("parameter '" + std::string(key) + "': expected a whole number >= 0");
    return static_cast<std::size_t>(v.number);
}

std::string paramText(const ContentValues& p, std::string_view key) {
    const ContentValue& v = param(p, key);
    if (v.type != ContentValue::Type::Text)
        throw ContentError("parameter '" + std::string(key) + "': expected a text");
    return v.text;
}

std::vector<double> paramNumbers(const ContentValues& p, std::string_view key, std::size_t count) {
    const ContentValue& v = param(p, key);
    // The length must match exactly, so callers may index the result up to `count` without
    // checking.
    if (v.type != ContentValue::Type::List || v.list.size() != count)
        throw ContentError("parameter '" + std::string(key) + "': expected a list of " +
                           std::to_string(count) + " numbers");
    for (double d : v.list)
        if (!std::isfinite(d) || std::fabs(d) > 3.4e38)
            throw ContentError("parameter '" + std::string(key) + "': a number out of range");
    return v.list;
}

engine::Template SceneBinder::prefabTemplate(std::string_view name) const {
    // Built later, once the scene's generators are gone.
    ContentBindings later = bindings_;
    // Only the copy loses its generators; the values and actions stay shared, and build() still
    // has them all.
    later.generators = nullptr;
    return content_->library->prefabTemplate(name, later);
}

std::shared_ptr<const PhoneLooks> SceneBinder::phoneLooks() const {
    // Kept for the binder's lifetime, so all its scenes see one table even if the file changes. If
    // reading throws, nothing is kept and the next call tries again.
    if (!looks_) looks_ = content::phoneLooks(content_->library->folder());
    return looks_;
}

void bindPhoneStaging(SceneBinder& binder) {
    // The generator holds a reference to the binder, which must outlive any scene build that runs
    // it.
    binder.bind("phone_ground", [&binder](engine::World& w, const ContentValues& p) {
        const float z0 = paramNumber(p, "z0"), z1 = paramNumber(p, "z1");
        // The ground is laid in pieces along the track: a stretch no level comes near is a fault.
        constexpr float kLongest = 100000;
        // All bounds are strict: 0 to 99999 passes, while 0 to 100000 and a stretch of no length
        // are refused.
        if (!(z1 > z0 && z0 > -kLongest && z1 < kLongest))
            throw ContentError("parameters 'z0', 'z1': expected z0 below z1, both within " +
                               std::to_string(static_cast<int>(kLongest)) + " of 0");
        const std::shared_ptr<const PhoneLooks> looks = binder.phoneLooks();
        buildPhoneGround(w, z0, z1, *looks, paramText(p, "theme"));
    });
}

}  // namespace content
