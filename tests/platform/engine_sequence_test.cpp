// Timed sequences, handles and time scale.
#include <gtest/gtest.h>

#include "engine_recorder.h"

using namespace engine;
using enginetest::Farewell;
using enginetest::Log;
using enginetest::Recorder;

namespace {

// The tests here step a World by hand with chosen frame lengths and check when coroutine sequences
// run, when scaled time moves and when handles go empty. Sequences write lines to a shared Log,
// and a Farewell local adds one more when the coroutine frame is freed, so the order of lines
// shows both how far a sequence got and when it died. A sequence runs at once up to its first
// wait, and after that only frame() moves it on. Plain is a bare component to hang sequences on,
// with a counter for the bound delegate.
class Plain : public Component {
public:
    int pokes = 0;
    void poke() { ++pokes; }
};

// The coroutine frame keeps only a reference to log, so the log must outlive the sequence. A full
// run leaves "before", "after", "freed"; a frame destroyed during the wait leaves "before",
// "freed".
TimedSequence waitThenLog(Log& log, float seconds) {
    Farewell bye{&log, "freed"};
    log.push_back("before");
    co_await waitSeconds(seconds);
    log.push_back("after");
}

TEST(EngineSequence, EndsWithItsObjectMidWait) {
    Log log;
    World w;
    SceneObject& o = *w.createObject("O");
    auto& c = o.addComponent<Plain>();
    c.startSequence(waitThenLog(log, 0.5f));
    EXPECT_EQ(log, (Log{"before"}));  // ran synchronously up to its wait
    EXPECT_EQ(c.runningSequences(), 1u);

    // Ten frames make about 0.17 s, well short of the 0.5 s wait, so the destroy catches the
    // sequence suspended.
    for (int i = 0; i < 10; ++i) w.frame(1.0 / 60);
    // The destroy is carried out by the next frame, hence the extra frame before "freed" is
    // expected.
    w.destroy(o);
    w.frame(1.0 / 60);
    EXPECT_EQ(log, (Log{"before", "freed"}));  // the frame is gone, the rest never runs
    // Another full second passes the original 0.5 s deadline, so a sequence that had survived
    // would log "after" here.
    for (int i = 0; i < 60; ++i) w.frame(1.0 / 60);
    EXPECT_EQ(log, (Log{"before", "freed"}));
}

TEST(EngineSequence, ResumesOnceTheWaitIsOverThenEnds) {
    Log log;
    World w;
    auto& c = w.createObject("O")->addComponent<Plain>();
    c.startSequence(waitThenLog(log, 0.1f));
    int frames = 0;
    // The frame limit turns a sequence that never resumes into a failed check instead of an
    // endless loop.
    while (log.size() < 3 && frames < 100) {
        w.frame(0.025);
        ++frames;
    }
    EXPECT_EQ(frames, 4);  // 0.1 s of 0.025 s frames
    EXPECT_EQ(log, (Log{"before", "after", "freed"}));
    EXPECT_EQ(c.runningSequences(), 0u);
}

TEST(EngineSequence, OneResumePerFrameAndStoppingItselfIsSafe) {
    World w;
    auto& c = w.createObject("O")->addComponent<Plain>();
    int steps = 0;
    Log log;
    // State comes in as reference parameters and not captures, because a coroutine keeps its
    // parameters in its own frame while captures stay in the lambda object.
    auto loop = [](int& n, Component& self, Log& log) -> TimedSequence {
        Farewell bye{&log, "freed"};
        for (;;) {
            ++n;
            if (n == 4) {
                self.stopAllSequences();  // stops itself: freed once this step suspends
                co_await waitSeconds(0);
            }
            co_await waitSeconds(0);  // an ended wait still waits for the next frame
        }
    };
    c.startSequence(loop(steps, c, log));
    EXPECT_EQ(steps, 1);
    w.frame(0.01);
    EXPECT_EQ(steps, 2);
    w.frame(0.01);
    w.frame(0.01);
    // Starting gives 1 and each of the three frames adds one, so the fourth step, the one that
    // stops the sequence, runs in the third frame.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(log, (Log{"freed"}));
    w.frame(0.01);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(c.runningSequences(), 0u);
}

TEST(EngineSequence, TimeScaleZeroStopsSequencesAndPhysicsNotFrames) {
    Log log;
    World w;
    SceneObject& o = *w.createObject("O");
    auto& rec = o.addComponent<Recorder>(log, "O");
    auto& body = o.addComponent<Rigidbody>();
    body.velocity = {0, 0, 10};
    std::vector<float> deltas;
    // The sequence begins inside the first frame, when start() runs, so its wait is already
    // pending when the time scale drops to zero.
    rec.atStart = [&](Recorder& r) { r.startSequence(waitThenLog(log, 0.05f)); };
    w.frame(1.0 / 60);
    // Drops the lines of the first frame, so the counts below cover only the frozen and resumed
    // frames.
    log.clear();

    w.time().setTimeScale(0);
    const float z = o.position().z;
    const double t = w.time().time();
    for (int i = 0; i < 30; ++i) {
        w.frame(1.0 / 60);
        deltas.push_back(w.time().deltaTime());
    }
    EXPECT_EQ(o.position().z, z);
    EXPECT_EQ(w.time().time(), t);
    // Unscaled time goes on while frozen: one normal frame plus thirty at scale zero.
    EXPECT_NEAR(w.time().unscaledTime(), 31.0 / 60, 1e-9);
    EXPECT_EQ(std::count(log.begin(), log.end(), "O.update"), 30);
    EXPECT_EQ(std::count(log.begin(), log.end(), "O.fixed"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "after"), 0);
    EXPECT_EQ(deltas, std::vector<float>(30, 0.0f));

    w.time().setTimeScale(1);
    // Four frames give about 0.067 s of scaled time, enough to finish the 0.05 s wait that the
    // freeze held up.
    for (int i = 0; i < 4; ++i) w.frame(1.0 / 60);
    EXPECT_GT(o.position().z, z);
    EXPECT_EQ(std::count(log.begin(), log.end(), "after"), 1);
}

TEST(EngineSequence, TimeReadsScaledAndSmoothed) {
    World w;
    w.time().setTimeScale(0.5f);
    w.frame(0.02);
    EXPECT_FLOAT_EQ(w.time().deltaTime(), 0.01f);
    EXPECT_FLOAT_EQ(w.time().unscaledDeltaTime(), 0.02f);
    w.time().setTimeScale(1);
    w.frame(0.03);
    EXPECT_FLOAT_EQ(w.time().smoothDeltaTime(), 0.02f);  // mean of 0.01 and 0.03
    EXPECT_EQ(w.time().frameCount(), 2u);
    // A negative scale is clamped to zero, so time can't run backwards.
    w.time().setTimeScale(-3);
    EXPECT_EQ(w.time().timeScale(), 0);
}

TEST(EngineHandles, ReadEmptyAfterDestroy) {
    World w;
    Handle<SceneObject> obj = w.createObject("O");
    // The child hangs under obj, so destroying obj alone must empty the handles to the child and
    // to its component as well.
    Handle<SceneObject> child = w.createObject("C", obj.get());
    auto& plain = child->addComponent<Plain>();
    Handle<Plain> comp = plain.handle<Plain>();
    // A handle converted to the base type follows the same component and must go empty with it.
    Handle<Component> base = comp;
    // The delegate holds the handle and not a raw pointer, which is how a later call can notice
    // that the component is gone.
    auto delegate = bindMethod(comp, &Plain::poke);
    delegate();
    EXPECT_EQ(plain.pokes, 1);

    w.destroy(obj);
    // Deferred: everything is still there until the frame's destroy phase.
    EXPECT_TRUE(obj && child && comp);
    EXPECT_TRUE(obj->destroyPending());
    w.frame(0.01);
    EXPECT_TRUE(obj.empty());
    EXPECT_TRUE(child.empty());
    EXPECT_TRUE(comp.empty());
    EXPECT_EQ(base.get(), nullptr);
    EXPECT_EQ(comp.get(), nullptr);
    delegate();  // a no-op, not a use after free
    EXPECT_EQ(w.roots().size(), 0u);
}

TEST(EngineHandles, DelayedDestroyWaitsScaledTime) {
    World w;
    Handle<SceneObject> o = w.createObject("O");
    w.destroy(o, 0.1f);
    w.time().setTimeScale(0);
    // A full second of real time passes at scale zero without using up any of the 0.1 s delay.
    for (int i = 0; i < 20; ++i) w.frame(0.05);
    EXPECT_FALSE(o.empty());
    w.time().setTimeScale(1);
    w.frame(0.05);
    EXPECT_FALSE(o.empty());
    // Scaled time is now 0.05 + 0.06 = 0.11 s, clearly past the delay, so the result doesn't hinge
    // on rounding at exactly 0.1.
    w.frame(0.06);
    EXPECT_TRUE(o.empty());
}

}  // namespace

namespace {

TEST(EngineSequence, StoppingFromInsideNestedSequencesIsSafe) {
    Log log;
    World w;
    auto& a = w.createObject("A")->addComponent<Plain>();
    auto& b = w.createObject("B")->addComponent<Plain>();
    // B's first step stops A's sequences while A's is the one that started it.
    auto inner = [](Component& victim, Component& self, Log& log) -> TimedSequence {
        Farewell bye{&log, "inner.freed"};
        victim.stopAllSequences();
        self.stopAllSequences();  // includes itself, still in its first step
        log.push_back("inner.after-stop");
        co_await waitSeconds(1);
        log.push_back("inner.never");
    };
    // This lambda does capture, and the coroutine reads a, b and inner through it after resuming,
    // so outer has to stay in scope while the sequence lives.
    auto outer = [&](Log& log) -> TimedSequence {
        Farewell bye{&log, "outer.freed"};
        co_await waitSeconds(0.01f);
        // Inner runs up to its wait inside this call and is freed there, so "inner.freed" comes
        // before "outer.after-start". Outer is stopped too but is still executing, so it carries
        // on to its own next wait and is freed at that point.
        b.startSequence(inner(a, b, log));
        log.push_back("outer.after-start");
        co_await waitSeconds(1);
        log.push_back("outer.never");
    };
    a.startSequence(outer(log));
    // Two seconds outlast both one-second waits, so either "never" line would have shown up.
    for (int i = 0; i < 100; ++i) w.frame(0.02);
    EXPECT_EQ(log, (Log{"inner.after-stop", "inner.freed", "outer.after-start", "outer.freed"}));
    EXPECT_EQ(a.runningSequences() + b.runningSequences(), 0u);
}

TEST(EngineSequence, ALoadAskedForByAButtonWaitsForTheHandler) {
    World w;
    int loads = 0;
    w.registerScene({"Menu", 0, [&](World& world) {
                         ++loads;
                         auto& button = world.createObject("Play")->addComponent<Button>();
                         // The handler belongs to the button that the reload replaces, so its
                         // write to label after loadScene relies on the load being held back until
                         // the handler returns.
                         button.onClick = [&button, &world] {
                             world.loadScene("Menu");
                             button.label = "pressed";  // still alive: the load waits
                         };
                     }});
    w.loadScene("Menu");
    EXPECT_TRUE(w.findObjectOfType<Button>()->press());
    // No frame has run since the press, so the held load is carried out without waiting for one.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(w.findObjectOfType<Button>()->label, "");  // a fresh button from the reload
}

}  // namespace
