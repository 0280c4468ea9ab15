// The frame step of a world of 1,000 to 100,000 objects with a frame component each, with and
// without a runner body moving through a field of triggers; a field of up to 300,000 triggers
// alone; and tearing such a world down.
#include <benchmark/benchmark.h>

#include "platform/components.h"
#include "platform/engine.h"

namespace {

class Drifter : public engine::Component {
public:
    float phase = 0;
    void update() override {
        phase += world().time().deltaTime();
        object().translateSelf({0, 0, 0.01f * std::sin(phase)});
    }
};

class Toucher : public engine::Component {
public:
    int contacts = 0;
    void onTriggerEnter(engine::SceneObject&) override { ++contacts; }
};

void buildWorld(engine::World& w, int objects, int triggers) {
    w.log().toNowhere();
    for (int i = 0; i < objects; ++i) {
        engine::SceneObject& o = *w.createObject("Obj");
        o.setPosition({static_cast<float>(i % 10), 0, static_cast<float>(i / 10)});
        o.addComponent<Drifter>();
    }
    for (int i = 0; i < triggers; ++i) {
        engine::SceneObject& t = *w.createObject("Gate");
        t.setPosition({0, 0, 3.0f * static_cast<float>(i)});
        t.addComponent<engine::BoxCollider>().setSize({4, 2, 0.5f});
    }
    if (triggers > 0) {
        engine::SceneObject& r = *w.createObject("Runner");
        auto& body = r.addComponent<engine::Rigidbody>();
        body.velocity = {0, 0, 10};
        r.addComponent<engine::CapsuleCollider>().isTrigger = false;
        r.addComponent<Toucher>();
    }
}

void frameStep(benchmark::State& state) {
    engine::World w;
    const auto objects = static_cast<int>(state.range(0));
    buildWorld(w, objects, static_cast<int>(state.range(1)));
    for (auto _ : state) w.frame(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations());
    // Per object and frame, for reading linearity off the table.
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(1) ? "frame components, runner and triggers" : "frame components");
}
BENCHMARK(frameStep)
    ->Args({1000, 0})
    ->Args({1000, 100})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 10000})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2);

// A runner crossing a field of 1,000 to 300,000 triggers and nothing else: the contact search's
// cost per trigger and frame, which should not grow with the field.
void triggerField(benchmark::State& state) {
    engine::World w;
    const auto triggers = static_cast<int>(state.range(0));
    buildWorld(w, 0, triggers);
    for (auto _ : state) w.frame(1.0 / 60.0);
    state.counters["per_trigger"] =
        benchmark::Counter(static_cast<double>(triggers) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(triggerField)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2);

// Building a world and tearing it down again: destroying every object, component by component.
void buildAndTearDown(benchmark::State& state) {
    const auto objects = static_cast<int>(state.range(0));
    for (auto _ : state) {
        engine::World w;
        buildWorld(w, objects, 0);
    }
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(buildAndTearDown)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
