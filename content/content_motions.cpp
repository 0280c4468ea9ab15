// The named motions content files give their Animators (`motion = "arch_bars"`).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "content/content_files.h"
#include "content/models.h"
#include "platform/components.h"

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

// How long a closet box glows once a shoe is filed into it.
constexpr float kFilingGlowSeconds = 1.6f;

// A closet box glows for a moment when a shoe is put in while it is on screen: the slots shown
// when the level began are already in. The slots are looked at again only once something in the
// world was switched on or off or the tree changed, and the flag is set only when it changes.
std::function<void(engine::SceneObject&, float)> closetGlow() {
    return [shown = std::optional<std::uint32_t>(), since = -1.0f,
            seen = std::pair<std::uint64_t, std::uint64_t>(),
            lit = std::optional<bool>()](engine::SceneObject& self, float seconds) mutable {
        const engine::World& w = self.world();
        const std::pair versions{w.activationVersion(), w.treeVersion()};
        if (!shown || versions != seen) {
            seen = versions;
            std::uint32_t now = 0;  // a bit per slot shown
            for (std::size_t i = 0; i < self.childCount() && i < 32; ++i)
                if (self.child(i)->activeSelf()) now |= 1u << i;
            if (shown && (now & ~*shown) != 0) since = seconds;
            shown = now;
        }
        const bool on = since >= 0 && seconds - since < kFilingGlowSeconds;
        if (lit == on) return;
        auto* a = self.getComponent<engine::Animator>();
        if (!a) return;
        a->setBool(kFiling, on);
        lit = on;
    };
}

}  // namespace

const std::map<std::string, MotionMaker, std::less<>>& contentMotions() {
    static const std::map<std::string, MotionMaker, std::less<>> motions = {
        {"arch_bars", archBars},
        {"closet_glow", closetGlow},
    };
    return motions;
}

const std::vector<std::string>& contentActionNames() {
    static const std::vector<std::string> names = {};
    return names;
}

}  // namespace content
