// Loading "GamePlay" as a level starts: the scene's objects made, then its first frame, in which
// the level builder lays the start and the level's modules out of the content set. The content
// files are read once, before the timing, as the game reads them once at start.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/game_content.h"
#include "platform/engine.h"

namespace {

void gamePlayLoad(benchmark::State& state, const char* set) {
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
        world.loadScene("GamePlay");
        world.frame(1.0 / 60.0);
    }
}

BENCHMARK_CAPTURE(gamePlayLoad, classic, "classic")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(gamePlayLoad, default, "default")->Unit(benchmark::kMicrosecond);

}  // namespace
