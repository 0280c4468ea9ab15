// The notice the player sees while progress cannot be saved (a read-only folder, a full disk, a
// save file that could not be opened): a strip at the top of the screen, "progress cannot be
// saved: " and the reason, shown and hidden as the store reports, on every scene.
#pragma once

#include "platform/engine.h"

namespace content {

// Adds the notice as the scene's last root object, so that it is drawn over everything else.
void addSaveNotice(engine::World& world);

}  // namespace content
