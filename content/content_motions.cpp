// The named motions content files give their Animators (`motion = "arch_bars"`).
#include <algorithm>

#include "content/content_files.h"

namespace content {

namespace {

// An arch's bar swings up over 0.6 s once the runner has passed under it.
std::function<void(engine::SceneObject&, float)> archBars() {
    return [](engine::SceneObject& self, float seconds) {
        if (engine::SceneObject* b = self.findChild("bar")) {
            const float t = std::clamp(seconds / 0.6f, 0.0f, 1.0f);
            b->setLocalPosition({0, 6.3f + 3.0f * t, 0});
        }
    };
}

}  // namespace

const std::map<std::string, MotionMaker, std::less<>>& contentMotions() {
    static const std::map<std::string, MotionMaker, std::less<>> motions = {
        {"arch_bars", archBars},
    };
    return motions;
}

const std::vector<std::string>& contentActionNames() {
    static const std::vector<std::string> names = {};
    return names;
}

}  // namespace content
