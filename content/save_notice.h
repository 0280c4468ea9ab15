// The notice the player sees while progress cannot be saved (a read-only folder, a full disk, a
// save file that could not be opened): a strip at the top of the screen, "progress cannot be
// saved: " and the reason, shown and hidden as the store reports, on every scene. Its objects are
// the prefab content/prefabs/save_notice.toml, which every scene makes last among its objects.
#pragma once

#include <string>

#include "platform/components.h"
#include "platform/engine.h"

namespace content {

// Mirrors the store's save problem into the strip, once per frame.
class SaveNotice : public engine::Component {
public:
    engine::Handle<engine::SceneObject> strip;
    engine::Handle<engine::UiText> label;

    void start() override { refresh(); }
    void update() override { refresh(); }

private:
    void refresh();
    std::string shown_ = "?";  // never a problem's text: the first refresh always applies
};

}  // namespace content
