// What watching the content folder costs the window's frame: the look between two frames while
// nothing changes (every frame of a designer's session but the few after a save), and, for
// scale, the reload a save sets off (the whole folder read and built, as --check-content does;
// for a model file, every model file read again).
#include <benchmark/benchmark.h>

#include "app/content_reload.h"
#include "content/content_files.h"
#ifdef SHOE_RUNNER_MODEL_READER
#include "platform/window/model_file.h"
#endif

namespace {

void idleLook(benchmark::State& state) {
    ContentWatch watch(SHOE_RUNNER_SOURCE_CONTENT);
    if (!watch.watching()) {
        state.SkipWithError(watch.problem().c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(watch.changed());
}

void readAndCheckFolder(benchmark::State& state) {
    for (auto _ : state) {
        auto library = content::ContentLibrary::load(SHOE_RUNNER_SOURCE_CONTENT);
        library->checkBuilds();
        benchmark::DoNotOptimize(library);
    }
}

BENCHMARK(idleLook)->Unit(benchmark::kNanosecond);
BENCHMARK(readAndCheckFolder)->Unit(benchmark::kMillisecond);

#ifdef SHOE_RUNNER_MODEL_READER
void readModelFiles(benchmark::State& state) {
    const std::vector<std::string> folders = {SHOE_RUNNER_SOURCE_CONTENT "/models"};
    for (auto _ : state) {
        auto set = engine::window::readModelFolders(folders);
        if (!set->errors.empty()) {
            state.SkipWithError(set->errors.front().c_str());
            return;
        }
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(readModelFiles)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
