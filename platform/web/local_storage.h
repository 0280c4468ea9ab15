// The page's localStorage as engine::PageStorage.
#pragma once

#include <memory>

#include "platform/page_store.h"

namespace engine::web {

// Null when the page has no usable localStorage (switched off, or a sandboxed frame).
std::shared_ptr<PageStorage> openLocalStorage();

}  // namespace engine::web
