// The frame step of a world of 1,000 objects with a frame component each, with and without a
// runner body moving through a field of triggers.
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
        t.addComponent<engine::BoxCollider>().size = {4, 2, 0.5f};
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
    buildWorld(w, 1000, static_cast<int>(state.range(0)));
    for (auto _ : state) w.frame(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "1,000 frame components, runner and triggers"
                                  : "1,000 frame components");
}
BENCHMARK(frameStep)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

}  // namespace
