// One settings write: on the SQLite file store (a committed transaction; with its median, its
// 99.9th percentile and its slowest) and on the memory store, for scale.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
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
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        opened.store->setInt("coin", ++value);
        const auto t1 = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.SetItemsProcessed(state.iterations());
    // The slowest writes are what a frame would feel: a checkpoint inside a write.
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        const auto at = [&](double q) {
            return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
        };
        state.counters["median_us"] = at(0.5);
        state.counters["p999_us"] = at(0.999);
        state.counters["max_us"] = micros.back();
    }
}
BENCHMARK(BM_SqliteSetInt)->MinTime(3.0);

void BM_MemorySetInt(benchmark::State& state) {
    engine::MemorySettingsStore store;
    for (int i = 0; i < 220; ++i) store.setInt("key" + std::to_string(i), i);
    std::int32_t value = 0;
    for (auto _ : state) store.setInt("coin", ++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemorySetInt);

}  // namespace
