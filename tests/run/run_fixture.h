// A small world for the run core's tests: default services with an in-memory store, the log
// captured, a fake result screen that records what the runner asks of it, and a runner built by
// hand with every model array the scenes give it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"
#include "run/game_sounds.h"
#include "run/player_shoes.h"
#include "run/result_screen.h"

namespace runtest {

// A fixed step makes every timed check repeatable; runFor and RunnerScene::frame both use it.
inline constexpr double kFrame = 1.0 / 60.0;

// Derives from Component so that it can live in a world, and from ResultScreen so that the runner
// can call it. It registers itself as the current screen when created, so a test has nothing to
// connect.
class FakeScreen : public engine::Component, public ResultScreen {
public:
    // Every call, in order: "counter 10", "win", "lose", "money_anim", "money".
    std::vector<std::string> calls;
    // Stays with the fixture to fill in; losePanel() passes it on, which is how Revive comes to
    // hide the panel.
    engine::Handle<engine::SceneObject> panel;

    void onCreated() override { ResultScreen::setCurrent(handle<engine::Component>()); }
    void counter_ui(std::int32_t cnt) override {
        calls.push_back("counter " + std::to_string(cnt));
    }
    void Show_win() override { calls.push_back("win"); }
    void Show_lose() override { calls.push_back("lose"); }
    engine::SceneObject* losePanel() override { return panel.get(); }
    void instantiate_money_anim() override { calls.push_back("money_anim"); }
    void increase_money() override { calls.push_back("money"); }

    // Compares whole entries, so count("counter 1") does not include "counter 10".
    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

// Records the names of the sounds played, in order.
class FakeSounds : public engine::Component, public GameSounds {
public:
    // Grows until a test clears it. RunnerScene adds no sounds, so a test that wants them puts
    // this component into its world itself.
    std::vector<std::string> played;
    void onCreated() override { GameSounds::setCurrent(handle<engine::Component>()); }
    void Play(const std::string& name) override { played.push_back(name); }
};

inline std::unique_ptr<engine::World> makeWorld() {
    auto world = std::make_unique<engine::World>();
    world->log().toNowhere();
    // Keeps the lines in memory although they are written nowhere; logged() depends on it.
    world->log().setCapture(true);
    return world;
}

// The whole line must match, not a part of it, so expected texts have to repeat spelling and
// spaces exactly.
inline bool logged(engine::World& world, const std::string& text) {
    for (const auto& line : world.log().lines())
        if (line.text == text) return true;
    return false;
}

// Returns indexes in ascending order and skips empty handles, so a result can be compared directly
// with a list such as {0, 12}.
inline std::vector<std::size_t> activeEntries(
    const std::vector<engine::Handle<engine::SceneObject>>& models) {
    std::vector<std::size_t> on;
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i] && models[i]->activeSelf()) on.push_back(i);
    return on;
}

inline std::vector<engine::Handle<engine::SceneObject>> makeModels(engine::World& world,
                                                                   const std::string& name,
                                                                   std::size_t n,
                                                                   engine::SceneObject* parent) {
    // Objects start out active, so a caller that wants them hidden must switch them off, as
    // RunnerScene does with the stand.
    std::vector<engine::Handle<engine::SceneObject>> models;
    for (std::size_t i = 0; i < n; ++i)
        models.push_back(world.createObject(name + "[" + std::to_string(i) + "]", parent));
    return models;
}

// Run frames until `seconds` of game time have passed.
inline void runFor(engine::World& world, double seconds) {
    // Adding 0.5 rounds to the nearest frame; plain truncation could lose one when the division
    // lands just below a whole number. For example, 0.9 s gives 54 frames and a further 0.2 s
    // gives 12, together 1.1 s.
    const auto frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) world.frame(kFrame);
}

// A person's swipe: the finger goes down at `from` of the screen's width (a share, 0 to 1), moves
// evenly to `to` over `seconds` of frames at `hz` a second, rests there a frame and is lifted.
inline void swipe(engine::World& world, double hz, float from, float to, double seconds) {
    const engine::Vec2 screen = world.screenSize();
    const float y = screen.y / 2;
    const auto frames = static_cast<int>(seconds * hz + 0.5);
    world.input().setPointer(true, {from * screen.x, y});
    world.frame(1 / hz);
    for (int i = 1; i <= frames; ++i) {
        const float share = from + (to - from) * static_cast<float>(i) / static_cast<float>(frames);
        world.input().setPointer(true, {share * screen.x, y});
        world.frame(1 / hz);
    }
    world.frame(1 / hz);
    world.input().setPointer(false, {to * screen.x, y});
    world.frame(1 / hz);
}

// The frame rates and pixel densities a swipe must steer alike at: a phone 360 points wide.
struct SwipeCase {
    double hz;
    float density;
};
inline constexpr SwipeCase kSwipeCases[] = {{30, 1}, {60, 1}, {120, 1}, {60, 2},
                                            {60, 3}, {30, 3}, {120, 2}};
inline engine::Vec2 phoneScreen(float density) { return {360 * density, 640 * density}; }

// The raw pointers below are borrowed from the world and hold only while their objects exist: a
// test that destroys the runner or the screen must stop using them. The world is declared first
// and is therefore destroyed last.
struct RunnerScene {
    std::unique_ptr<engine::World> world = makeWorld();
    FakeScreen* screen = nullptr;
    PlayerShoes* runner = nullptr;
    engine::Animator* cameraAnimator = nullptr;
    engine::Animator* figure = nullptr;
    engine::Handle<engine::SceneObject> losePanel;

    // Builds the screen and the runner; the runner starts on the first frame.
    explicit RunnerScene(std::size_t shoeBoxes = 14, std::size_t shoes = 40) {
        engine::World& w = *world;
        auto screenObject = w.createObject("CanvasManager");
        losePanel = w.createObject("losepanel", screenObject.get());
        // Made before the runner, so a current screen exists when the runner starts and reports
        // its counter.
        screen = &screenObject->addComponent<FakeScreen>();
        screen->panel = losePanel;

        auto camera = w.createObject("camera");
        camera->addComponent<engine::Camera>();
        cameraAnimator = &camera->addComponent<engine::Animator>();
        // Switched off so that tests can see the moment at which the finish sequence turns it on.
        cameraAnimator->setEnabled(false);

        auto root = w.createObject("runner");
        root->addComponent<engine::Rigidbody>();
        // Adding the component does not start it, so the fields set below are all in place when
        // the first frame does.
        runner = &root->addComponent<PlayerShoes>();
        figure = &w.createObject("figure", root.get())->addComponent<engine::Animator>();
        runner->playerAnim = figure->handle<engine::Animator>();
        runner->BoxPlayer = w.createObject("BoxPlayer", root.get());
        runner->taptostart = w.createObject("taptostart");
        runner->ShoeBoxes = makeModels(w, "ShoeBoxes", shoeBoxes, root.get());
        runner->Shoes = makeModels(w, "Shoes", shoes, root.get());
        auto stand = w.createObject("stand");
        // Thirteen entries match the finish tiers 0 to 12.
        runner->endShoes = makeModels(w, "endShoes", 13, stand.get());
        for (auto& m : runner->endShoes) m->setActive(false);
        auto shelf = w.createObject("shelf");
        runner->closetShoes = makeModels(w, "closetShoes", 15, shelf.get());
        // Each of the 15 boxes gets 13 hidden children whose position is the slot number, so the
        // slot that a key such as closetshoe4_1 names can be reached with child(1).
        for (auto& box : runner->closetShoes)
            for (int s = 0; s < 13; ++s)
                w.createObject(std::to_string(s), box.get())->setActive(false);
        runner->cameraAnim = camera;
        // Simple values that tests can reckon with: a running body is expected at z speed 5, and a
        // drag is scaled by time alone.
        runner->speed_player = 5;
        runner->horizontal_speed = 1;
    }

    engine::World& w() { return *world; }
    void frame() { world->frame(kFrame); }
    // Both indexes count from 0 and are not checked: box must be below 15 and slot below 13.
    engine::SceneObject& closetSlot(std::size_t box, std::size_t slot) {
        return *runner->closetShoes[box]->child(slot);
    }
    // Takes the box from 0, one less than the number in the store key: closetshoe2_1 is slot 1 of
    // shownClosetSlots(1).
    std::vector<std::size_t> shownClosetSlots(std::size_t box) {
        std::vector<std::size_t> on;
        engine::SceneObject& b = *runner->closetShoes[box];
        for (std::size_t s = 0; s < b.childCount(); ++s)
            if (b.child(s)->activeSelf()) on.push_back(s);
        return on;
    }
};

}  // namespace runtest
