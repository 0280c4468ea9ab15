// What a scene's C++ binds its file with: the game's values, the actions of its buttons and its
// generators, and the file the content set plays for it. The generators read their entry's
// `params` with the helpers below, which name the missing or mistyped key.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_files.h"
#include "content/game_config.h"
#include "content/game_content.h"
#include "content/phone_models.h"
#include "platform/engine.h"

namespace content {

class SceneBinder {
public:
    // No content: the source tree's (builtInContent).
    SceneBinder(std::shared_ptr<const GameConfig> config,
                std::shared_ptr<const GameContent> content);

    void bind(std::string name, SceneGenerator generator);
    void bindAction(std::string name, ActionMaker action);
    // Builds the scene file the content set plays for the game scene `scene`.
    void build(std::string_view scene, engine::World& world) const;
    // A prefab instance with parameters, under `parent` (none: a root).
    engine::SceneObject& prefab(engine::World& world, std::string_view name,
                                const ContentValues& params,
                                engine::SceneObject* parent = nullptr) const;

    const GameConfig& config() const { return *config_; }
    const GameContent& content() const { return *content_; }
    // A template of the prefab `name` (empty when there is none), for a component's field.
    engine::Template prefabTemplate(std::string_view name) const;
    // The phone scenes' looks of the content's folder (phone_models.h), asked for once a build.
    std::shared_ptr<const PhoneLooks> phoneLooks() const;
    const ContentBindings& bindings() const { return bindings_; }

private:
    std::shared_ptr<const GameConfig> config_;
    std::shared_ptr<const GameContent> content_;
    std::shared_ptr<std::map<std::string, SceneGenerator, std::less<>>> generators_;
    std::shared_ptr<std::map<std::string, ActionMaker, std::less<>>> actions_;
    ContentBindings bindings_;
    mutable std::shared_ptr<const PhoneLooks> looks_;
};

// A generator's parameters; each throws ContentError naming the key when it is missing or not
// of the kind asked for.
float paramNumber(const ContentValues& p, std::string_view key);
std::size_t paramCount(const ContentValues& p, std::string_view key);  // a whole number >= 0
std::string paramText(const ContentValues& p, std::string_view key);
std::vector<double> paramNumbers(const ContentValues& p, std::string_view key, std::size_t count);

// The staging the phone scenes share: "phone_ground" (z0, z1, theme "town" or "desert").
void bindPhoneStaging(SceneBinder& binder);

}  // namespace content
