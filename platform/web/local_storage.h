// The page's localStorage as engine::PageStorage.
#pragma once

#include <memory>

#include "platform/page_store.h"

namespace engine::web {

// Null when the page cannot read its localStorage (switched off, or a sandboxed frame); a full
// one is returned, and refuses writes.
std::shared_ptr<PageStorage> openLocalStorage();

}  // namespace engine::web
