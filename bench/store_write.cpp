// One settings write: on the SQLite file store (a committed, synced transaction) and on the
// memory store, for scale.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace {

class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/store-bench-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_SqliteSetInt(benchmark::State& state) {
    ScratchDir dir;
    auto opened = engine::SqliteSettingsStore::open(dir.path() + "/settings.db");
    if (!opened.store) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    // A store as full as the game's: every closet slot and the other progress keys.
    for (int i = 0; i < 220; ++i) opened.store->setInt("key" + std::to_string(i), i);
    std::int32_t value = 0;
    for (auto _ : state) opened.store->setInt("coin", ++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteSetInt);

void BM_MemorySetInt(benchmark::State& state) {
    engine::MemorySettingsStore store;
    for (int i = 0; i < 220; ++i) store.setInt("key" + std::to_string(i), i);
    std::int32_t value = 0;
    for (auto _ : state) store.setInt("coin", ++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemorySetInt);

}  // namespace
