/*
 * Decides where a run keeps its settings: in memory, in the default folder's SQLite file, or in
 * one under a given data directory. openPlayerStore works in a fixed order: pick the folder, lock
 * it, open the file, then check it against --fresh. With an explicit data directory a failed lock
 * or open ends in an error, while the default folder falls back to memory with a notice on stderr.
 * A folder already in use is an error for both.
 */
#include "app/player_store.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
// Skips an empty line, so callers can pass on a message that may not be set.
void notice(const std::string& line) {
    if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}
}  // namespace

std::vector<std::string> storeFiles(const AppOptions& o) {
    // Built from the same parts as the path in openPlayerStore; change both together.
    const std::string name = engine::SqliteSettingsStore::fileName;
    std::vector<std::string> files{
        (std::filesystem::path(engine::SqliteSettingsStore::defaultDirectory()) / name).string()};
    if (o.dataDir) files.push_back((std::filesystem::path(*o.dataDir) / name).string());
    return files;
}

StoreChoice openPlayerStore(const AppOptions& o) {
    StoreChoice choice;
    // An explicit data directory outranks both flags: a script run alone plays in memory, but with
    // a data directory it uses the file there.
    const bool inMemory = !o.dataDir && (o.fresh || !o.scriptPath.empty());
    if (inMemory) {
        choice.store = std::make_shared<engine::MemorySettingsStore>();
        return choice;
    }
    const std::filesystem::path dir =
        o.dataDir ? std::filesystem::path(*o.dataDir)
                  : std::filesystem::path(engine::SqliteSettingsStore::defaultDirectory());
    const std::string path = (dir / engine::SqliteSettingsStore::fileName).string();
    // One process per save folder, before anything in it is opened or moved. A folder that cannot
    // be made or locked is left to the store's open to report.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto locked = engine::FolderLock::acquire(dir.string());
    if (locked.outcome == engine::FolderLock::Outcome::Taken) {
        choice.error = "shoe-runner: another shoe-runner is using " + dir.string();
        return choice;
    }
    if (locked.outcome == engine::FolderLock::Outcome::Unavailable) {
        // Unlocked, a second game on the folder would overwrite this one's progress unseen.
        const std::string why = "cannot lock the save folder " + dir.string() + " (" +
                                locked.error +
                                "), so another shoe-runner could use it at the same time";
        if (o.dataDir) {
            choice.error = "shoe-runner: --data-dir: " + why;
            return choice;
        }
        notice("shoe-runner: " + why + "; playing without saving progress");
        choice.store = std::make_shared<engine::MemorySettingsStore>("cannot lock " + dir.string());
        return choice;
    }
    // Every return from here on carries the lock, even the memory fallback below, so the folder
    // stays held as long as the caller keeps the choice.
    choice.lock = std::move(locked.lock);

    auto opened = engine::SqliteSettingsStore::open(path);
    notice(opened.notice);
    for (const std::string& line : opened.warnings) notice(line);
    if (!opened.store) {
        if (!o.dataDir) {
            // The player's own folder is not usable: play on, but say that nothing is kept.
            notice("shoe-runner: cannot open the save store " + path + " (" + opened.error +
                   "); playing without saving progress");
            choice.store = std::make_shared<engine::MemorySettingsStore>("cannot open " + path);
            return choice;
        }
        choice.error =
            "shoe-runner: --data-dir: cannot open the save store " + path + ": " + opened.error;
        return choice;
    }
    // Only a notice: the opened store is still used.
    if (const std::string problem = opened.store->saveProblem(); !problem.empty()) {
        notice("shoe-runner: the save store " + path + " cannot be written (" + problem +
               "); playing without saving progress");
    }
    // Only reachable with a data directory, since --fresh without one returned a memory store
    // above.
    if (o.fresh && !opened.store->all().empty()) {
        choice.error = "shoe-runner: --fresh: the save store " + path +
                       " already holds progress and is never deleted; give an empty --data-dir "
                       "or leave out --fresh";
        return choice;
    }
    choice.path = path;
    choice.store = std::move(opened.store);
    return choice;
}
