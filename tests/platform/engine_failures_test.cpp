// The frame loop's one failure policy: an exception thrown by a component's moment or by a timed
// sequence ends at that boundary, the debug log names the component and its object, and the frame
// goes on.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine_recorder.h"

using namespace engine;
using enginetest::Log;
using enginetest::Recorder;

namespace {

constexpr double kFrame = 1.0 / 60.0;

TimedSequence throwsAfterAWait() {
    co_await waitSeconds(0.05f);
    throw std::runtime_error("boom");
}

// Throws from the one moment it is told to, the first time that moment comes.
class Thrower : public Component {
public:
    explicit Thrower(std::string moment) : moment_(std::move(moment)) {}
    void onCreated() override { maybe("onCreated"); }
    void onEnable() override { maybe("onEnable"); }
    void start() override {
        if (moment_ == "a timed sequence") startSequence(throwsAfterAWait());
        maybe("start");
    }
    void fixedUpdate() override { maybe("fixedUpdate"); }
    void update() override {
        ++updates;
        maybe("update");
    }
    void lateUpdate() override { maybe("lateUpdate"); }
    void onApplicationPause(bool) override { maybe("onApplicationPause"); }
    void onDisable() override { maybe("onDisable"); }
    void onDestroy() override { maybe("onDestroy"); }
    int updates = 0;

private:
    void maybe(const char* moment) {
        if (moment_ != moment || thrown_) return;
        thrown_ = true;
        throw std::runtime_error("boom");
    }
    bool thrown_ = false;
    std::string moment_;
};

int countContaining(World& w, const std::string& text) {
    int n = 0;
    for (const auto& l : w.log().lines()) n += l.text.find(text) != std::string::npos;
    return n;
}

TEST(EngineFailures, AMomentThatThrowsIsLoggedWithItsNamesAndTheFrameGoesOn) {
    struct Case {
        const char* moment;
        std::function<void(World&, SceneObject& bad)> provoke;  // after a first frame
    };
    const Case cases[] = {
        {"onCreated", {}},
        {"onEnable", {}},
        {"start", {}},
        {"fixedUpdate", {}},
        {"update", {}},
        {"lateUpdate", {}},
        {"a timed sequence", {}},
        {"onApplicationPause",
         [](World& w, SceneObject&) {
             w.setApplicationPaused(true);
             w.setApplicationPaused(false);
         }},
        {"onDisable", [](World&, SceneObject& bad) { bad.setActive(false); }},
        {"onDestroy", [](World& w, SceneObject& bad) { w.destroy(bad); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        Log log;  // outlives the world, whose teardown still reaches the recorder
        World w;
        w.log().toNowhere();
        w.log().setCapture(true);
        SceneObject& bad = *w.createObject("Bad");
        auto& thrower = bad.addComponent<Thrower>(c.moment);
        w.createObject("Good")->addComponent<Recorder>(log, "G");
        w.frame(kFrame);
        if (c.provoke) c.provoke(w, bad);
        for (int i = 0; i < 5; ++i) w.frame(kFrame);

        EXPECT_EQ(
            countContaining(w, std::string("Thrower on \"Bad\" failed in ") + c.moment + ": boom"),
            1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "G.update"), 6) << "the frames went on";
        if (!c.provoke) {  // (the provoked cases switch the thrower off or destroy it)
            EXPECT_EQ(thrower.updates, 6) << "so did the component that threw";
        }
        EXPECT_FALSE(w.inFrame());
    }
}

TEST(EngineFailures, AFailureThatEscapesAFrameLeavesTheWorldOutsideIt) {
    Log log;
    World w;
    w.log().toNowhere();
    w.createObject("Good")->addComponent<Recorder>(log, "G");
    bool thrown = false;
    // Boundary hooks are the platform's own; one that throws leaves the frame at once.
    w.addFrameBoundaryHook([&](double) {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("hook");
        }
    });
    EXPECT_THROW(w.frame(kFrame), std::runtime_error);
    EXPECT_FALSE(w.inFrame());
    w.frame(kFrame);
    EXPECT_EQ(std::count(log.begin(), log.end(), "G.update"), 1) << "the next frame ran";
}

}  // namespace
