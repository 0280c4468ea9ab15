// Loading a scene as a level starts: the scene's objects made, then its first frame, in which
// GamePlay's level builder lays the start and the level's modules out of the content set. The
// content files are read once, before the timing, as the game reads them once at start.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/game_content.h"
#include "platform/engine.h"

namespace {

void sceneLoad(benchmark::State& state, const char* scene, const char* set) {
    auto content = std::make_shared<content::GameContent>(*content::builtInContent());
    content->set = set;
    if (!content->check().empty()) {
        state.SkipWithError(content->check().c_str());
        return;
    }
    auto log = std::make_shared<engine::DebugLog>();
    log->toNowhere();
    engine::Services services;
    services.log = log;
    engine::World world(services);
    content::registerScenes(world, std::make_shared<const content::GameConfig>(), content);
    for (auto _ : state) {
        world.loadScene(scene);
        world.frame(1.0 / 60.0);
    }
}

// The menu, built from its file.
BENCHMARK_CAPTURE(sceneLoad, boot, "Boot", "classic")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sceneLoad, gamePlay_classic, "GamePlay", "classic")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sceneLoad, gamePlay_default, "GamePlay", "default")
    ->Unit(benchmark::kMicrosecond);
// The phone scenes: their files built with the rows they generate; the default set's chase with
// its finish.
BENCHMARK_CAPTURE(sceneLoad, phoneEvolution, "PhoneEvolution", "classic")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sceneLoad, phoneChase_classic, "PhoneChase", "classic")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sceneLoad, phoneChase_default, "PhoneChase", "default")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
