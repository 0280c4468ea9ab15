// The browser's save store: the page's localStorage (platform/page_store.h). A script plays on
// an empty store in memory, as in the headless runner, unless --page-store asks for the page's.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/command_line.h"
#include "app/player_store.h"
#include "platform/web/local_storage.h"

namespace {

bool pageStore = false;

const CommandLineOptions::Registration registration([](CLI::App& app) {
    app.add_flag("--page-store", pageStore,
                 "Browser: a script plays on the page's own save store (localStorage) instead of "
                 "an empty one in memory");
});

void notice(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

// The page keeps its store in localStorage, where no output file can reach it.
std::vector<std::string> storeFiles(const AppOptions&) { return {}; }

StoreChoice openPlayerStore(const AppOptions& o) {
    StoreChoice choice;
    if (o.fresh || (!o.scriptPath.empty() && !pageStore)) {
        choice.store = std::make_shared<engine::MemorySettingsStore>();
        return choice;
    }
    auto storage = engine::web::openLocalStorage();
    if (!storage) {
        notice(
            "shoe-runner: this page may not use its storage (localStorage); playing without "
            "saving progress");
        choice.store = std::make_shared<engine::MemorySettingsStore>(
            "this page may not use its storage (localStorage)");
        return choice;
    }
    choice.store = std::make_shared<engine::PageSettingsStore>(std::move(storage), notice);
    choice.path = "localStorage";
    return choice;
}
