// Pause delivery, the main-thread dispatcher, random draws, input, maths and the debug log.
#include <gtest/gtest.h>

#include <random>

#include <thread>

#include "engine_recorder.h"

using namespace engine;
using enginetest::Log;
using enginetest::Recorder;

namespace {

// Of the three recorders, one is enabled, one is disabled and one sits on an inactive object. The
// exact log comparisons below prove that just the first hears the pause, since a line from "Off"
// or "Hidden" would break them.
TEST(EngineServices, PauseAndResumeReachLiveComponentsOnce) {
    Log log;
    World w;
    // Passing false silences the recorder's fixed, update and late lines, so the log holds only
    // one-off moments and can be compared whole.
    w.createObject("A")->addComponent<Recorder>(log, "A", false);
    w.createObject("Off")->addComponent<Recorder>(log, "Off", false).setEnabled(false);
    SceneObject& hidden = *w.createObject("Hidden");
    hidden.addComponent<Recorder>(log, "Hidden", false);
    hidden.setActive(false);
    int hooks = 0;
    w.addFrameBoundaryHook([&](double) { ++hooks; });
    w.frame(0.01);
    // The first frame lets the components be created and started; those lines are dropped so that
    // the comparisons below begin with the pause.
    log.clear();

    // The repeated call must add no second "A.pause": the same holder pausing again changes
    // nothing.
    w.setApplicationPaused(true);
    w.setApplicationPaused(true);
    EXPECT_EQ(log, (Log{"A.pause"}));
    const double t = w.time().time();
    const auto frames = w.time().frameCount();
    // Work posted during a pause stays queued through the five paused frames and runs in the first
    // frame after the resume, behind "A.resume" in the log.
    w.dispatcher().post([&] { log.push_back("posted"); });
    for (int i = 0; i < 5; ++i) w.frame(0.01);
    // One frame before the pause and five during it make 6; the frame after the resume comes later
    // and is not in this count.
    EXPECT_EQ(hooks, 6);  // boundary hooks run while paused; nothing else does
    EXPECT_EQ(w.time().time(), t);
    EXPECT_EQ(w.time().frameCount(), frames);
    EXPECT_EQ(log, (Log{"A.pause"}));

    w.setApplicationPaused(false);
    w.frame(0.01);
    EXPECT_EQ(log, (Log{"A.pause", "A.resume", "posted"}));
}

// The system and a full-screen ad hold the pause apart: an ad that closes while the app is away
// does not resume it, and coming back while the ad is up does not either.
TEST(EngineServices, EachPauseHolderReleasesOnlyItsOwnHold) {
    using H = World::PauseHolder;
    struct Case {
        const char* name;
        // Each step is a flag (true takes the hold, false releases it) and the holder it applies
        // to. pausedAfter is read with the same index as steps, so both lists need the same
        // length.
        std::vector<std::pair<bool, H>> steps;
        std::vector<bool> pausedAfter;
        Log moments;
    };
    // In the first case the ad holds, then the system holds; the ad's release leaves the system's
    // hold, so the world stays paused until the fourth step. In the third case two holds by one
    // holder are undone by a single release, so a hold is a flag per holder and not a count.
    const std::vector<Case> cases = {
        {"ad closes while away",
         {{true, H::FullScreenAd}, {true, H::System}, {false, H::FullScreenAd}, {false, H::System}},
         {true, true, true, false},
         {"A.pause", "A.resume"}},
        {"back while the ad is up",
         {{true, H::System}, {true, H::FullScreenAd}, {false, H::System}, {false, H::FullScreenAd}},
         {true, true, true, false},
         {"A.pause", "A.resume"}},
        {"one holder twice",
         {{true, H::FullScreenAd}, {true, H::FullScreenAd}, {false, H::FullScreenAd}},
         {true, true, false},
         {"A.pause", "A.resume"}},
        {"release without hold", {{false, H::System}}, {false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        World w;
        w.createObject("A")->addComponent<Recorder>(log, "A", false);
        w.frame(0.01);
        log.clear();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            w.setApplicationPaused(c.steps[i].first, c.steps[i].second);
            EXPECT_EQ(w.applicationPaused(), c.pausedAfter[i]) << "after step " << i;
        }
        // However many holds overlap, components hear one pause at the first hold and one resume
        // at the last release. A release without a hold is silent.
        EXPECT_EQ(log, c.moments);
    }
}

TEST(EngineServices, DispatcherRunsWorkFromThreadsOnTheNextFrame) {
    World w;
    const auto mainThread = std::this_thread::get_id();
    int ran = 0, offMain = 0;
    constexpr int threads = 4, perThread = 500;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The posted work changes ran and offMain without a lock. That holds up because the
            // work runs inside frame() on the main thread, which offMain checks, while the pool
            // threads do no more than post.
            for (int i = 0; i < perThread; ++i)
                w.dispatcher().post([&] {
                    ++ran;
                    offMain += std::this_thread::get_id() != mainThread;
                    // True for the first piece of work alone, so one extra item is posted from
                    // inside a running one. It must wait a frame: ran is 4 * 500 = 2000 after the
                    // first frame and 1002000 after the second.
                    if (ran == 1) w.dispatcher().post([&] { ran += 1000000; });  // next frame
                });
        });
    // Joining first means all 2000 items are queued before the frame runs. The zero checked next
    // shows that post() does not run work on the spot.
    for (auto& th : pool) th.join();
    EXPECT_EQ(ran, 0);
    w.frame(0.01);
    EXPECT_EQ(ran, threads * perThread);
    EXPECT_EQ(offMain, 0);
    w.frame(0.01);
    EXPECT_EQ(ran, threads * perThread + 1000000);
    EXPECT_EQ(w.dispatcher().pendingCount(), 0u);
}

// The work is posted before the first frame, yet "tap" must come after "New.start": within a
// frame, new components start before the queue is drained, so posted work never meets this one
// unstarted.
TEST(EngineServices, PostedWorkReachesNewComponentsOnlyAfterTheirStart) {
    Log log;
    World w;
    w.createObject("New")->addComponent<Recorder>(log, "New", false);
    w.dispatcher().post([&] { log.push_back("tap"); });
    w.frame(0.01);
    EXPECT_EQ(log, (Log{"New.created", "New.enable", "New.start", "tap"}));
}

TEST(EngineServices, RandomDraws) {
    Random r(42);
    // lo and hi are the arguments, with hi exclusive; min and max are the inclusive bounds
    // expected of the results. So {0, 3} may give 0, 1 or 2.
    struct IntCase {
        std::int32_t lo, hi, min, max;
    };
    const IntCase ints[] = {{0, 3, 0, 2},
                            {-5, -4, -5, -5},
                            {7, 7, 7, 7},
                            {9, 2, 9, 9},  // hi below lo gives lo
                            {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 1}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        // Both trackers start at the opposite extreme, so the first draw replaces them whatever
        // its value.
        std::int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t n = r.range(c.lo, c.hi);
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
        EXPECT_GE(lo, c.min);
        EXPECT_LE(hi, c.max);
        // The subtraction is widened to 64 bits because the full-range case spans 4294967294,
        // which overflows a 32-bit int. Ranges this small have at most three values here, so 2000
        // draws practically always show both ends.
        if (c.max - static_cast<std::int64_t>(c.min) < 10) {  // small ranges: every value shows
            EXPECT_EQ(lo, c.min);
            EXPECT_EQ(hi, c.max);
        }
    }
    std::int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int i = 0; i < 20000; ++i) {
        // The bounds are truncated before the draw: 46.8 and 187.2 become 46 and 187, and with the
        // upper one exclusive the results run from 46 to 186. 20000 draws over those 141 values
        // make both ends show up.
        const std::int32_t n = r.rangeTruncated(46.8f, 187.2f);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_EQ(lo, 46);
    EXPECT_EQ(hi, 186);
    // Truncation goes toward zero, giving -2 and -1, and the exclusive upper bound leaves -2 as
    // the one possible result.
    EXPECT_EQ(r.rangeTruncated(-2.9f, -1.1f), -2);
    EXPECT_EQ(r.rangeTruncated(1e30f, 1e30f), INT32_MAX);  // saturated, then lo == hi
    for (int i = 0; i < 100; ++i) {
        const std::int32_t n = r.rangeTruncated(NAN, 3.5f);  // NaN reads as 0
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
    }
    // Unlike the integer draws, the upper bound is allowed as a result here.
    for (int i = 0; i < 2000; ++i) {
        const float f = r.rangeFloat(0.5f, 0.75f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 0.75f);
    }
    EXPECT_EQ(r.rangeFloat(2, 2), 2);

    Random a(7), b(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

#if defined(__GLIBCXX__)
// Every seed plays the game the native build always played: the draws are the ones libstdc++'s
// distributions made from the same generator, integer and float draws interleaved as the game
// mixes them.
TEST(EngineServices, RandomDrawsWhatLibstdcxxDrew) {
    struct IntCase {
        std::int32_t lo, hi;
    };
    const IntCase ints[] = {{0, 2},        {0, 4},          {60, 130},
                            {100, 200},    {-2, 2},         {0, 1},
                            {-5, 3000001}, {0, 1073741831}, {INT32_MIN, INT32_MAX},
                            {INT32_MIN, 1}};
    struct FloatCase {
        float lo, hi;
    };
    const FloatCase floats[] = {{0.5f, 0.75f}, {1, 1.5f},    {-3, 7},
                                {0, 1e-30f},   {2.5f, 4.0f}, {-1e30f, 1e30f}};
    for (const std::uint64_t seed :
         {std::uint64_t{1}, std::uint64_t{0x5eed}, std::uint64_t{20261223}}) {
        SCOPED_TRACE(seed);
        Random ours(seed);
        std::mt19937_64 theirs(seed);
        for (int i = 0; i < 20000; ++i) {
            // Every third draw is a float. Both generators run through the whole mix without
            // reseeding, so a draw that consumed a different amount of generator output would put
            // the streams out of step and show up in later comparisons too.
            if (i % 3 == 2) {
                const FloatCase& c = floats[(i / 3) % std::size(floats)];
                // The standard distribution excludes its upper bound, so the bound is raised to
                // the next double above hi to make hi itself reachable. The clamp then keeps the
                // value converted to float within lo and hi.
                const double top = std::nextafter(static_cast<double>(c.hi), INFINITY);
                std::uniform_real_distribution<double> d(c.lo, top);
                const float expected = std::clamp(static_cast<float>(d(theirs)), c.lo, c.hi);
                ASSERT_EQ(ours.rangeFloat(c.lo, c.hi), expected) << "draw " << i;
            } else {
                const IntCase& c = ints[i % std::size(ints)];
                // This distribution includes its upper bound while range() excludes hi, hence hi -
                // 1: the pair {0, 2} draws 0 or 1.
                std::uniform_int_distribution<std::int64_t> d(c.lo, std::int64_t{c.hi} - 1);
                ASSERT_EQ(ours.range(c.lo, c.hi), d(theirs))
                    << "draw " << i << " of " << c.lo << ".." << c.hi;
            }
        }
    }
}
#endif

TEST(EngineServices, SaturatingTruncation) {
    struct Case {
        double in;
        std::int32_t out;
    };
    const Case cases[] = {{2.9, 2},
                          {-2.9, -2},
                          {0.0, 0},
                          {NAN, 0},
                          {1e20, INT32_MAX},
                          {-1e20, INT32_MIN},
                          {INFINITY, INT32_MAX},
                          {2147483647.9, INT32_MAX},
                          {-2147483648.5, INT32_MIN}};
    for (const Case& c : cases) {
        EXPECT_EQ(saturatingTrunc(c.in), c.out) << c.in;
        // The same inputs go through float, where 2147483647.9 rounds up to 2147483648. That no
        // longer fits in 32 bits, so this pass reaches INT32_MAX by saturation and not by dropping
        // the fraction.
        EXPECT_EQ(saturatingTrunc(static_cast<float>(c.in)), c.out) << c.in;
    }
    // These helpers give the two's complement result where plain signed overflow would be
    // undefined. 65536 * 65536 is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(wrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(wrapMul(65536, 65536), 0);
    struct Division {
        std::int32_t a, b, quotient;
    };
    // Division truncates toward zero (-7 / 2 is -3), a zero divisor gives 0, and INT32_MIN / -1,
    // whose true quotient 2147483648 does not fit, wraps back to INT32_MIN.
    for (const Division& d :
         {Division{7, 2, 3}, Division{-7, 2, -3}, Division{1980, 0, 0},
          Division{INT32_MIN, -1, INT32_MIN}, Division{INT32_MIN, 1, INT32_MIN}})
        EXPECT_EQ(wrapDiv(d.a, d.b), d.quotient) << d.a << " / " << d.b;
}

TEST(EngineServices, PointerPhasesAndKeys) {
    Input in;
    // held and x are fed in; the other fields are what the input must report after beginFrame().
    // Rows build on one another, since a phase depends on the row before, so their order matters.
    struct Frame {
        bool held;
        float x;
        TouchPhase phase;
        bool down, up;
        float axis;
    };
    const Frame frames[] = {
        {false, 0, TouchPhase::None, false, false, 0},
        {true, 100, TouchPhase::Began, true, false, 0},  // landing is no movement
        {true, 100, TouchPhase::Stationary, false, false, 0},
        {true, 130, TouchPhase::Moved, false, false, 3},
        {true, 120, TouchPhase::Moved, false, false, -1},
        {false, 120, TouchPhase::Ended, false, true, 0},
        {false, 500, TouchPhase::None, false, false, 0},
    };
    // The axis is the pointer's movement since the last frame times this scale, while held: from
    // 100 to 130 gives 3, from 130 to 120 gives -1. The jump to 500 after the release gives 0.
    in.axisScale = 0.1f;
    int i = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(i++));
        in.setPointer(f.held, {f.x, 50});
        in.beginFrame();
        EXPECT_EQ(in.phase(), f.phase);
        EXPECT_EQ(in.pointerDown(), f.down);
        EXPECT_EQ(in.pointerUp(), f.up);
        EXPECT_EQ(in.pointerHeld(), f.held);
        EXPECT_FLOAT_EQ(in.horizontalAxis(), f.axis);
    }
    in.setKey('U', true);
    in.beginFrame();
    EXPECT_TRUE(in.keyDown('U'));
    EXPECT_FALSE(in.keyDown('A'));
    // With no new setKey() call, a second beginFrame() ends the one-frame keyDown while keyHeld
    // lasts until the key is released.
    in.beginFrame();
    EXPECT_FALSE(in.keyDown('U'));
    EXPECT_TRUE(in.keyHeld('U'));
    in.setKey('U', false);
    in.beginFrame();
    EXPECT_FALSE(in.keyHeld('U'));
}

TEST(EngineServices, RotationsFollowTheGameEngineConventions) {
    auto near = [](Vec3 a, Vec3 b) { return (a - b).length() < 1e-4f; };
    // Yaw turns forward (+z) toward +x; pitch tips forward down; roll turns +x toward +y.
    EXPECT_TRUE(near(Quat::fromEuler(0, 90, 0).rotate({0, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(near(Quat::fromEuler(90, 0, 0).rotate({0, 0, 1}), {0, -1, 0}));
    EXPECT_TRUE(near(Quat::fromEuler(0, 0, 90).rotate({1, 0, 0}), {0, 1, 0}));
    // z first, then x, then y.
    const Quat q = Quat::fromEuler(30, 60, 45);
    // The rightmost factor acts on a vector first, so this product rolls by 45, then pitches by
    // 30, then yaws by 60.
    const Quat composed =
        Quat::fromEuler(0, 60, 0) * Quat::fromEuler(30, 0, 0) * Quat::fromEuler(0, 0, 45);
    EXPECT_NEAR(angleDegrees(q, composed), 0, 0.01);
    // A roll one degree off must measure as different; otherwise an angleDegrees() that returned 0
    // for everything would pass the check above.
    EXPECT_GT(angleDegrees(q, Quat::fromEuler(30, 60, 44)), 0.5);

    // Yaws of 10 and 350 lie 20 degrees apart through 0, not 340, so halfway between them is the
    // identity.
    const Quat a = Quat::fromEuler(0, 10, 0), b = Quat::fromEuler(0, 350, 0);
    EXPECT_NEAR(angleDegrees(a, b), 20, 0.01);
    EXPECT_NEAR(angleDegrees(slerp(a, b, 0.5f), Quat{}), 0, 0.05);  // the shorter arc, through 0
    EXPECT_NEAR(angleDegrees(slerp(a, b, 2.0f), b), 0, 0.05);       // t is clamped
    EXPECT_NEAR(angleDegrees(slerp(a, a, 0.3f), a), 0, 0.05);
}

TEST(EngineServices, DebugLogCapturesAndObserves) {
    DebugLog log;
    log.toNowhere();
    log.setCapture(true);
    std::vector<std::string> seen;
    log.setObserver([&](const DebugLog::Line& l) { seen.push_back(l.text); });
    log.info("shoe value is 10");
    log.error("QZ >> failed");
    ASSERT_EQ(log.lineCount(), 2u);
    EXPECT_EQ(log.lines()[0].text, "shoe value is 10");
    EXPECT_EQ(log.lines()[1].level, DebugLog::Level::Error);
    EXPECT_EQ(seen, (std::vector<std::string>{"shoe value is 10", "QZ >> failed"}));

    const std::string path = ::testing::TempDir() + "engine_log_test.txt";
    // A file left by an earlier run would otherwise be able to affect the exact content check.
    std::remove(path.c_str());
    ASSERT_TRUE(log.toFile(path));
    log.info("line one");
    log.error("line two");
    // Output is turned away from the file before it is read back; the check below needs both lines
    // to be on disk by then.
    log.toNowhere();
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[64] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // The file holds just the two lines logged while it was the target, as bare text: info and
    // error lines look the same in it.
    EXPECT_EQ(std::string(buf, n), "line one\nline two\n");
    std::remove(path.c_str());
    EXPECT_FALSE(log.toFile("/nonexistent-dir/x/y.txt"));
}

TEST(EngineServices, ComponentsKeepWhatARendererDraws) {
    // Stands in for the sound device and notes clip names in the order played. The test keeps its
    // own shared pointer to it so it can read them after handing it to the services.
    struct Out : AudioOutput {
        std::vector<std::string> played;
        void play(const AudioClip& c, float, float) override { played.push_back(c.name); }
    };
    auto out = std::make_shared<Out>();
    Services services;
    services.provide<AudioOutput>(out);
    World w(services);
    auto clip = std::make_shared<AudioClip>(AudioClip{"coin", 22050, {}});
    w.registerScene({"S", 0, [&](World& world) {
                         auto& src = world.createObject("Music")->addComponent<AudioSource>();
                         src.clip = clip;  // set before it is created: plays on creation
                         src.volume = 0.5f;
                     }});
    w.loadScene("S");
    SceneObject& o = *w.createObject("Sound");
    auto& later = o.addComponent<AudioSource>();  // no clip yet: nothing on creation
    later.clip = clip;
    later.pitch = 1.5f;
    later.play();
    // One "coin" comes from the scene's source playing on creation, the other from the explicit
    // play() call.
    EXPECT_EQ(out->played, (std::vector<std::string>{"coin", "coin"}));
    ASSERT_EQ(later.plays.size(), 1u);
    EXPECT_EQ(later.plays[0].pitch, 1.5f);

    SceneObject& panel = *w.createObject("Panel");
    auto& button = panel.addComponent<Button>();
    int clicks = 0;
    EXPECT_FALSE(button.press());  // nothing bound
    button.onClick = [&] { ++clicks; };
    EXPECT_TRUE(button.press());
    button.interactable = false;
    // A press is refused, and onClick not run, when nothing is bound, when the button is not
    // interactable or when its object is inactive. The single click counted at the end covers all
    // of these.
    EXPECT_FALSE(button.press());
    button.interactable = true;
    panel.setActive(false);
    EXPECT_FALSE(button.press());
    EXPECT_EQ(clicks, 1);

    SceneObject& walker = *w.createObject("Walker");
    auto& path = walker.addComponent<PathFollower>();
    path.path = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
    path.speed = 6;
    // The first number shifts the walker to the right of its heading, the second shifts it up.
    path.offset = {1, 0.5f};
    w.frame(1.0);  // 6 units along the first leg, one unit to its right, half up
    EXPECT_NEAR(walker.position().x, 1, 1e-4);
    EXPECT_NEAR(walker.position().y, 0.5f, 1e-4);
    EXPECT_NEAR(walker.position().z, 6, 1e-4);
    w.frame(1.0);  // 12: two units along the second leg, which heads +x; its right is -z
    EXPECT_NEAR(walker.position().x, 2, 1e-4);
    // Twelve units along is the path point (2, 0, 10); one unit to the right of a +x heading takes
    // z down to 9.
    EXPECT_NEAR(walker.position().z, 9, 1e-4);
    EXPECT_NEAR(angleDegrees(walker.rotation(), Quat::fromEuler(0, 90, 0)), 0, 0.1);
    path.follow = false;
    w.frame(1.0);
    // Had the follower kept going, its distance would have reached 18 and x would be 8.
    EXPECT_NEAR(walker.position().x, 2, 1e-4);
    EXPECT_FLOAT_EQ(path.length(), 20);
    // Standing still it leaves a move made by other code alone, until its offset changes.
    path.follow = true;
    path.speed = 0;
    walker.setPosition({5, 0, 5});
    w.frame(1.0);
    EXPECT_EQ(walker.position(), (Vec3{5, 0, 5}));
    // The changed offset makes the follower place its object again. The distance is still 12, so
    // without an offset the walker returns to the path point (2, 0, 10).
    path.offset = {0, 0};
    w.frame(1.0);
    EXPECT_NEAR(walker.position().x, 2, 1e-4);
    EXPECT_NEAR(walker.position().z, 10, 1e-4);
}

}  // namespace
