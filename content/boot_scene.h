// The first scene of every launch (build index 0): the menu with the play and shop buttons, the
// skin shop panel, and the components that live for the whole process (progress keeper, sound
// player, ads manager). The scene is content/scenes/Boot.toml; its C++ binds the file's actions
// and generators and has the menu's two small components.
#pragma once

#include <memory>

#include "content/game_content.h"
#include "platform/components.h"

namespace content {

engine::SceneInfo bootScene(std::shared_ptr<const GameConfig> config,
                            std::shared_ptr<const GameContent> content);

// Shows the coin balance in `label` from the first frame on.
class MenuCoins : public engine::Component {
public:
    engine::Handle<engine::UiText> label;
    void start() override;
};

// Writes the version the player runs ("v1.4.0") into its object's label, for a bug report.
class VersionLabel : public engine::Component {
public:
    void onCreated() override;
};

}  // namespace content
