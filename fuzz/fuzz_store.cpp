// File bytes -> the save store's open path. Whatever the file holds:
//   - a file the store refuses to open is left exactly as it was;
//   - a file it moves aside keeps its bytes under the new name, and a fresh store starts;
//   - a store that opens takes a write that the next open reads back, with nothing moved then;
//     so does a write to every key it read (a row out of place would take the write elsewhere).
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path freshFolder() {
    static const fs::path root = [] {
        char dir[] = "/tmp/fuzz-store-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        static const std::string made = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return fs::path(dir);
    }();
    const fs::path dir = root / "data";
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The one file of `dir` whose name starts with settings.db.damaged- and has no companion suffix.
fs::path movedFile(const fs::path& dir) {
    fs::path found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("settings.db.damaged-", 0) != 0) continue;
        if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal"))
            continue;
        if (!found.empty()) std::abort();  // moved twice
        found = e.path();
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path dir = freshFolder();
    const fs::path file = dir / "settings.db";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto opened = engine::SqliteSettingsStore::open(file.string());
    if (!opened.store) {
        if (opened.error.empty()) std::abort();
        if (readAll(file) != bytes) std::abort();  // a refused file is never changed
        return 0;
    }
    if (!opened.notice.empty()) {
        const fs::path moved = movedFile(dir);
        if (moved.empty() || readAll(moved) != bytes) std::abort();  // moved aside intact
        if (!opened.store->all().empty()) std::abort();              // and a fresh store
    }
    std::int32_t n = 0;
    for (const auto& entry : opened.store->all()) opened.store->setInt(entry.first, ++n);
    opened.store->setInt("fuzz_level", 1234567);
    opened.store->setFloat("fuzz_resell", -0.0f);
    if (!opened.store->saveProblem().empty()) std::abort();
    const auto before = opened.store->all();
    opened.store.reset();

    auto again = engine::SqliteSettingsStore::open(file.string());
    if (!again.store || !again.notice.empty()) std::abort();  // our own file opens quietly
    if (again.store->getInt("fuzz_level", 0) != 1234567) std::abort();
    if (again.store->all() != before) std::abort();  // everything the first open read, kept
    return 0;
}
