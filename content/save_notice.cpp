#include "content/save_notice.h"

#include "content/ui_authoring.h"
#include "platform/components.h"

namespace content {

namespace {

// Mirrors the store's save problem into the strip below it, once per frame.
class SaveNotice : public engine::Component {
public:
    engine::Handle<engine::SceneObject> strip;
    engine::Handle<engine::UiText> label;

    void start() override { refresh(); }
    void update() override { refresh(); }

private:
    void refresh() {
        std::string problem = world().store().saveProblem();
        if (problem == shown_) return;
        shown_ = std::move(problem);
        if (auto* l = label.get()) l->text = "progress cannot be saved: " + shown_;
        if (auto* s = strip.get()) s->setActive(!shown_.empty());
    }
    std::string shown_ = "?";  // never a problem's text: the first refresh always applies
};

}  // namespace

void addSaveNotice(engine::World& world, float top) {
    engine::SceneObject& root = uiNode(nullptr, world, "save_notice", {0, top, 1, 0.04f});
    engine::SceneObject& strip = uiNode(root, "strip", {0, top, 1, 0.04f});
    uiImage(strip, {0.55f, 0.08f, 0.08f, 0.92f}, "panel");
    auto& text = uiText(uiNode(strip, "text", {0.03f, top + 0.008f, 0.94f, 0.024f}), "", 34);
    auto& notice = root.addComponent<SaveNotice>();
    notice.strip = strip.handle();
    notice.label = text.handle<engine::UiText>();
}

}  // namespace content
