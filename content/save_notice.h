// The notice the player sees while progress cannot be saved (a read-only folder, a full disk, a
// save file that could not be opened): a strip at the top of the screen, "progress cannot be
// saved: " and the reason, shown and hidden as the store reports, on every scene.
#pragma once

#include "platform/engine.h"

namespace content {

// Adds the notice as the scene's last root object, so that it is drawn over everything else, in
// a strip of the screen's width from `top` (a fraction of its height) down.
void addSaveNotice(engine::World& world, float top);
// Where the strip goes on the menus: below the top banner, which is drawn over the scene.
inline constexpr float kSaveNoticeBelowBanner = 0.09f;

}  // namespace content
