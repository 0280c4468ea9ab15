// Which save store a run plays on. Each front end has its own back end: the desktop builds open
// the SQLite file (app/player_store.cpp), the browser build the page's storage
// (app/web_player_store.cpp); both follow the rules of game_setup.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "platform/folder_lock.h"
#include "platform/settings_store.h"

struct StoreChoice {
    std::shared_ptr<engine::SettingsStore> store;  // empty on failure, with `error` set
    std::unique_ptr<engine::FolderLock> lock;      // held for the run where the store is a file
    std::string path;                              // where it is kept; empty when in memory
    std::string error;                             // one line, for stderr (exit 2)
};

// The store files no output may take: the run's own and the player's, whether or not this run
// opens them.
std::vector<std::string> storeFiles(const AppOptions& options);

// Notices (a damaged store moved aside, playing without saving) go to stderr as one line each.
StoreChoice openPlayerStore(const AppOptions& options);
