// Where the screens put banners: the placement components and their field values per screen.
#pragma once

#include "platform/engine.h"

namespace content {

// The game-play HUD of a running level: the small banner at the top, the medium one taken off.
void addRunBanner(engine::SceneObject& hud);
// A result panel (win or lose): the medium banner with the small one, both at the top. A medium
// rectangle is a third of a phone's height: at the top it covers the panel's title, anywhere lower
// the buttons (next, revive, retry, skip) a player has to reach.
void addResultBanner(engine::SceneObject& panel);
// The boot scene's menu: the small banner at the top.
void addMenuBanner(engine::SceneObject& menu);

}  // namespace content
