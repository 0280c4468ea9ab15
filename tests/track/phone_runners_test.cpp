/*
 * Drives the two runner kinds, Player and Evolution, through gates, obstacles, the finish and
 * steering inside a small simulated world. Each test builds a scene, lets one frame start it, then
 * delivers trigger contacts or pointer input and steps more frames. Results are read from the
 * runner's counter and running flag, from its position or path offset, and from the calls the fake
 * screen recorded. Most rules are checked on both kinds in a loop, with branches where the two
 * differ.
 */
#include "track/phone_runners.h"

#include <gtest/gtest.h>

#include <cmath>

#include "run/devil_enemy.h"
#include "run/operation_type.h"
#include "run/run_fixture.h"
#include "track/shooting_targets.h"

namespace {

using engine::SceneObject;

// A screen, a runner of either kind, and gates made on demand. Everything starts on the first
// frame.
struct PhoneScene {
    // The world owns all the objects; the raw pointers below only borrow from it and are valid no
    // longer than the scene.
    std::unique_ptr<engine::World> world = runtest::makeWorld();
    runtest::FakeScreen* screen = nullptr;
    engine::Handle<SceneObject> losePanel;
    // Just one of player and evolution is set, by the kind asked for, and the helpers below choose
    // their runner by testing player for null.
    Player* player = nullptr;
    Evolution* evolution = nullptr;
    engine::PathFollower* path = nullptr;

    enum class Kind { Player, Evolution };
    explicit PhoneScene(Kind kind) {
        engine::World& w = *world;
        auto screenObject = w.createObject("CanvasManager");
        losePanel = w.createObject("losepanel", screenObject.get());
        screen = &screenObject->addComponent<runtest::FakeScreen>();
        screen->panel = losePanel;
        auto runner = w.createObject(kind == Kind::Player ? "Player" : "Evolution");
        // Both kinds carry the Player tag, whatever the object is called.
        runner->setTag("Player");
        if (kind == Kind::Player) {
            runner->addComponent<engine::Rigidbody>();
            player = &runner->addComponent<Player>();
            player->speed_player = 10;
            player->horizontal_speed = 1;
        } else {
            path = &runner->addComponent<engine::PathFollower>();
            // A straight line along z, so sideways steering shows up purely as the follower's x
            // offset.
            path->path = {{0, 0, 0}, {0, 0, 1000}};
            path->setEnabled(false);
            evolution = &runner->addComponent<Evolution>();
            evolution->spline = path->handle<engine::PathFollower>();
            // Evolution is marked running from the start. Player is not, so tests that need it
            // running switch gamerun on themselves after the first frame.
            evolution->gamerun = true;
        }
    }
    void frame() { world->frame(runtest::kFrame); }
    engine::Component& runner() {
        return player ? static_cast<engine::Component&>(*player) : *evolution;
    }
    std::int32_t counter() const { return player ? player->counter : evolution->counter; }
    void setCounter(std::int32_t c) { (player ? player->counter : evolution->counter) = c; }
    bool running() const { return player ? player->gamerun : evolution->gamerun; }

    // The tag says what kind of gate it is, while type and number say what passing it does. The
    // reference stays usable as long as the scene's world keeps the object.
    OperationType& gate(const std::string& tag, type_operation type, std::int32_t n) {
        auto o = world->createObject(tag);
        o->setTag(tag);
        auto& record = o->addComponent<OperationType>();
        record.type = type;
        record.number = n;
        return record;
    }
    // Calls the trigger handler directly instead of moving objects into each other, so a contact
    // happens exactly once and at a known moment.
    void touch(SceneObject& other) { runner().onTriggerEnter(other); }
    void touch(OperationType& gate) { touch(gate.object()); }
};

constexpr PhoneScene::Kind kBoth[] = {PhoneScene::Kind::Player, PhoneScene::Kind::Evolution};

std::string kindName(PhoneScene::Kind k) {
    return k == PhoneScene::Kind::Player ? "Player" : "Evolution";
}

// Days, weeks and months are turned into whole years with the remainder dropped at each step: 7
// days to a week, 4 weeks to a month, 12 months to a year. So 336 days give 48 weeks, 12 months
// and 1 year, while 335 days give 47 weeks, 11 months and 0 years.
TEST(PhoneRunners, TimeUnitGatesMoveWholeYearsAndStayActive) {
    struct Case {
        const char* tag;
        std::int32_t n;
        std::int32_t years;
    };
    const Case cases[] = {
        {"days", 30, 0},   {"days", 335, 0},  {"days", 336, 1},  {"days", 672, 2},
        {"weeks", 3, 0},   {"weeks", 47, 0},  {"weeks", 48, 1},  {"weeks", 95, 1},
        {"months", 11, 0}, {"months", 12, 1}, {"months", 25, 2}, {"years", 7, 7},
        {"years", -2, -2},
    };
    for (PhoneScene::Kind kind : kBoth) {
        for (const Case& c : cases) {
            for (type_operation type : {type_operation::increase, type_operation::decrease}) {
                SCOPED_TRACE(kindName(kind) + " " + c.tag + " " + std::to_string(c.n) +
                             (type == type_operation::increase ? " up" : " down"));
                PhoneScene s(kind);
                OperationType& g = s.gate(c.tag, type, c.n);
                s.frame();
                ASSERT_EQ(s.counter(), 1980);
                // Both doors of a pair count: a time gate is not used up by passing it.
                s.touch(g);
                s.touch(g);
                // The gate is touched twice, so its effect doubles. Two weeks gates of 95 move the
                // counter by 2, because each is rounded down on its own. A negative number
                // reverses the direction: years -2 on an increase gate ends at 1976.
                const std::int32_t moved = 2 * c.years;
                EXPECT_EQ(s.counter(),
                          type == type_operation::increase ? 1980 + moved : 1980 - moved);
                EXPECT_TRUE(g.active);
                EXPECT_EQ(s.screen->calls.back(), "counter " + std::to_string(s.counter()));
            }
        }
    }
}

// A time gate acts only for increase and decrease, and only while its record is active. Had either
// touch counted, the counter would have left 1980.
TEST(PhoneRunners, OtherGateKindsOnTimeTagsAndUsedRecordsChangeNothing) {
    for (PhoneScene::Kind kind : kBoth) {
        SCOPED_TRACE(kindName(kind));
        PhoneScene s(kind);
        OperationType& multi = s.gate("years", type_operation::multi, 3);
        OperationType& used = s.gate("years", type_operation::increase, 5);
        s.frame();
        used.active = false;
        s.touch(multi);
        s.touch(used);
        EXPECT_EQ(s.counter(), 1980);
        EXPECT_EQ(s.screen->count("lose"), 0);
    }
}

// The log texts are compared exactly, odd spacing included, and differ between the two runners for
// the same gate. The logged years may be a fraction though the counter moves in whole years: 6
// months log 0.5 and leave 1980 as it was. An empty list means that the gate must log nothing.
TEST(PhoneRunners, GateLogLines) {
    struct Case {
        PhoneScene::Kind kind;
        const char* tag;
        type_operation type;
        std::int32_t n;
        std::vector<std::string> lines;
    };
    const auto up = type_operation::increase, down = type_operation::decrease;
    const Case cases[] = {
        {PhoneScene::Kind::Player,
         "weeks",
         up,
         48,
         {"operation ", "icounter 1981weeks48months 12 years1"}},
        {PhoneScene::Kind::Player,
         "days",
         up,
         336,
         {"operation ", "icounter 1981days336weeks48months 12 years1", "text 11 is triggered"}},
        {PhoneScene::Kind::Player, "months", down, 6, {"dcounter 1980months 6 years0.5"}},
        {PhoneScene::Kind::Player, "years", up, 2, {"operation ", "icounter 1982 years 2"}},
        {PhoneScene::Kind::Evolution,
         "months",
         up,
         12,
         {"operation ", "counter 1981months 12 years1"}},
        {PhoneScene::Kind::Evolution, "months", down, 24, {"counter 1978months 24 years2"}},
        {PhoneScene::Kind::Evolution, "weeks", up, 48, {"operation ", "text 11 is triggered"}},
        {PhoneScene::Kind::Evolution, "days", down, 336, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind) + " " + c.tag + " " + std::to_string(c.n));
        PhoneScene s(c.kind);
        OperationType& g = s.gate(c.tag, c.type, c.n);
        s.frame();
        // Drops whatever was logged while the scene started, so only the lines from the touch are
        // compared.
        s.world->log().clear();
        s.touch(g);
        std::vector<std::string> lines;
        for (const auto& l : s.world->log().lines()) lines.push_back(l.text);
        EXPECT_EQ(lines, c.lines);
    }
}

// Division drops the remainder, so 1980 / 2000 gives 0. A result below 1 from decrease or div ends
// the run, but a multi that wraps to 0 does not: 65536 x 65536 is 2 to the 32nd, which leaves 0 in
// 32 bits. INT32_MIN / -1 has no 32-bit answer, so the expected result is INT32_MIN itself. The
// random and rdm_taxes types leave the counter alone yet still use up the door.
TEST(PhoneRunners, PlayerOperaDoors) {
    struct Case {
        type_operation type;
        std::int32_t n;
        std::int32_t from;
        std::int32_t to;
        bool lost;
    };
    const Case cases[] = {
        {type_operation::increase, 15, 1980, 1995, false},
        {type_operation::decrease, 1979, 1980, 1, false},
        {type_operation::decrease, 1980, 1980, 0, true},
        {type_operation::multi, 2, 1980, 3960, false},
        {type_operation::multi, 65536, 65536, 0, false},  // wraps, never overflows
        {type_operation::div, 3, 1980, 660, false},
        {type_operation::div, 2000, 1980, 0, true},
        {type_operation::div, 0, 1980, 0, true},  // a divisor of 0 gives 0 and ends the run
        {type_operation::div, -1, INT32_MIN, INT32_MIN, true},
        {type_operation::random, 9, 1980, 1980, false},
        {type_operation::rdm_taxes, 9, 1980, 1980, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " " + std::to_string(c.n));
        PhoneScene s(PhoneScene::Kind::Player);
        OperationType& door = s.gate("opera", c.type, c.n);
        OperationType& partner = s.gate("opera", type_operation::increase, 100);
        // Only the touched door needs the link for both to be switched off. The partner would add
        // 100, so a second effect could not go unnoticed.
        door.other_collider = partner.handle<OperationType>();
        s.frame();
        s.player->gamerun = true;
        s.setCounter(c.from);
        s.touch(door);
        EXPECT_EQ(s.counter(), c.to);
        EXPECT_EQ(s.running(), !c.lost);
        EXPECT_EQ(s.screen->count("lose"), c.lost ? 1 : 0);
        EXPECT_FALSE(door.active);
        EXPECT_FALSE(partner.active);
        s.touch(partner);  // the other door of the pair no longer acts
        EXPECT_EQ(s.counter(), c.to);
    }
}

// Walls, barrells and living devils end the run on contact. A devil also plays its attack, and
// stops being a danger only once its record is inactive.
TEST(PhoneRunners, ObstaclesAndDevilsEndRuns) {
    for (PhoneScene::Kind kind : kBoth) {
        for (const char* tag : {"wall", "barrell", "devil"}) {
            SCOPED_TRACE(kindName(kind) + " " + tag);
            PhoneScene s(kind);
            auto o = s.world->createObject(tag);
            o->setTag(tag);
            DevilEnemy* devil = nullptr;
            engine::Animator* anim = nullptr;
            if (std::string(tag) == "devil") {
                o->addComponent<engine::Rigidbody>().setKinematic(true);
                anim = &o->addComponent<engine::Animator>();
                devil = &o->addComponent<DevilEnemy>();
                devil->anim = anim->handle<engine::Animator>();
            }
            s.frame();
            // The run has to be going before the touch, or the check that it stopped would prove
            // nothing.
            if (s.player) s.player->gamerun = true;
            if (s.evolution) s.evolution->PlayGame();
            if (devil) devil->number = 2;  // one hit left before its last
            s.touch(*o);
            EXPECT_FALSE(s.running());
            EXPECT_EQ(s.screen->count("lose"), 1);
            if (s.path) {
                EXPECT_EQ(s.path->speed, 0);
            }
            // Walls and barrells are done here; the rest follows a devil through its last two
            // hits.
            if (!devil) continue;
            EXPECT_EQ(anim->state, "attack");
            // Still dangerous after a hit; passed through once the last hit has killed it.
            devil->enemy_death();
            // Only Player is set running again. Evolution is touched with its run already over and
            // is still expected to report a second loss.
            if (s.player) s.player->gamerun = true;
            s.touch(*o);
            EXPECT_EQ(s.screen->count("lose"), 2);
            devil->enemy_death();
            // The last touch says something only if the devil is really dead, so the test stops
            // here otherwise.
            ASSERT_FALSE(devil->active);
            if (s.player) s.player->gamerun = true;
            s.touch(*o);
            EXPECT_EQ(s.screen->count("lose"), 2);
        }
    }
}

// The gate takes 1980 from the starting 1980, and the 0 that remains is a loss. The test then
// covers the two ways on from there, a drag and a revival.
TEST(PhoneRunners, EvolutionLosesBelowOneAndRevives) {
    PhoneScene s(PhoneScene::Kind::Evolution);
    OperationType& down = s.gate("years", type_operation::decrease, 1980);
    s.frame();
    s.evolution->PlayGame();
    s.touch(down);
    EXPECT_EQ(s.counter(), 0);
    EXPECT_FALSE(s.running());
    EXPECT_EQ(s.path->speed, 0);
    EXPECT_EQ(s.screen->count("lose"), 1);

    // Dragging after the loss sets the runner going again.
    s.world->input().setPointer(true, {500, 900});
    // The press gets a frame of its own, so that the next frame sees a move of 60 pixels to the
    // right.
    s.frame();
    s.world->input().setPointer(true, {560, 900});
    s.frame();
    EXPECT_EQ(s.path->speed, Evolution::kRunSpeed);
    EXPECT_GT(s.evolution->direction.x, 0);
    EXPECT_EQ(s.path->offset.x, s.evolution->direction.x);
    s.world->input().setPointer(false, {560, 900});

    // The fake screen only records a loss and never shows the panel, so it is switched on by hand
    // for Revive to hide.
    s.losePanel->setActive(true);
    s.evolution->Revive();
    EXPECT_EQ(s.counter(), 1980);
    EXPECT_TRUE(s.running());
    EXPECT_FALSE(s.losePanel->activeSelf());
    EXPECT_EQ(s.screen->calls.back(), "counter 1980");
}

// First checks the mapping from year to phone by itself, then its effect on real racks. An empty
// result means that the year switches no phone on.
TEST(PhoneRunners, EvolutionShowsThePhoneOfTheYear) {
    struct Case {
        std::int32_t year;
        std::optional<std::size_t> child;
    };
    // The years sit on the edges of the ranges, such as 1984 and 1985 for phones 2 and 3. 1995 is
    // a gap between phones 5 and 6, no listed year gives phone 9, and years from 2020 on stay at
    // 16.
    const Case cases[] = {{1980, {}}, {1981, 1},  {1984, 2},  {1985, 3},  {1989, 4},
                          {1994, 5},  {1995, {}}, {1996, 6},  {2000, 7},  {2002, 8},
                          {2003, 10}, {2008, 11}, {2011, 12}, {2014, 13}, {2016, 14},
                          {2019, 15}, {2020, 16}, {2999, 16}, {-5, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(Evolution::phoneChild(c.year), c.child);
    }

    // On the rack: phones are only switched on, so 1995 keeps the 1990 phone and 2003 skips 9.
    PhoneScene s(PhoneScene::Kind::Evolution);
    std::vector<engine::Handle<SceneObject>> racks;
    for (int r = 0; r < 2; ++r) {
        auto rack = s.world->createObject("TPhones[" + std::to_string(r) + "]");
        // Seventeen phones give the children 0 to 16, enough for the highest index the mapping
        // returns here.
        for (auto& phone : runtest::makeModels(*s.world, "phone", 17, rack.get()))
            phone->setActive(false);
        racks.push_back(rack);
    }
    s.evolution->TPhones = racks;
    // Selects the second rack; the first is there to show that it stays untouched.
    s.evolution->PhoneNum = 1;
    auto shown = [&](int rack) {
        std::vector<std::size_t> on;
        for (std::size_t k = 0; k < 17; ++k)
            if (racks[static_cast<std::size_t>(rack)]->child(k)->activeSelf()) on.push_back(k);
        return on;
    };
    s.frame();
    // 1990 switches phone 5 on. 1995 maps to no phone, so 5 has to be still showing after its
    // frame.
    for (std::int32_t year : {1990, 1995}) {
        s.setCounter(year);
        s.frame();
    }
    EXPECT_EQ(shown(1), (std::vector<std::size_t>{5}));
    s.setCounter(2003);
    s.frame();
    EXPECT_EQ(shown(1), (std::vector<std::size_t>{5, 10}));
    EXPECT_TRUE(shown(0).empty());
    // Valid indexes are 0 and 1. The year 2020 would light phone 16 if a rack were found, so an
    // unchanged rack shows that the bad index was ignored.
    s.evolution->PhoneNum = 7;  // no such rack: nothing happens
    s.setCounter(2020);
    s.frame();
    EXPECT_EQ(shown(1), (std::vector<std::size_t>{5, 10}));
}

// The finish count-down from 2000 and the win it ends in, measured in frames of game time.
TEST(PhoneRunners, FinishCountDownsFrom2000) {
    for (PhoneScene::Kind kind : kBoth) {
        SCOPED_TRACE(kindName(kind));
        PhoneScene s(kind);
        auto finish = s.world->createObject("finish");
        finish->setTag("finish");
        auto last = s.world->createObject("lastPos");
        // Far enough not to be reached: at 2 units a second the walk covers about 13.3 of the 100
        // units.
        last->setPosition({0, 0, 100});
        s.frame();
        if (s.player) s.player->gamerun = true;
        if (s.evolution) {
            s.evolution->lastPos = last;
            s.evolution->PlayGame();
        }
        s.setCounter(2000);
        // A handle tests false once its object is destroyed, which is how the removal is seen
        // after the next frame.
        const engine::Handle<SceneObject> line = finish;
        s.touch(*finish);
        s.frame();
        EXPECT_FALSE(line);  // the finish trigger is gone
        // The clock starts one frame after the touch, so the times below are slightly short. The
        // tolerance of 0.05 s is three frames. The loop gives up after 30 s, so a count-down that
        // never ends fails instead of hanging.
        const double start = s.world->time().time();
        const float z0 = s.runner().object().position().z;
        while (s.screen->count("win") == 0 && s.world->time().time() - start < 30) s.frame();
        const double seconds = s.world->time().time() - start;
        if (s.player) {
            // Player needs 20 s for the same 2000 that Evolution counts down in about 6.7 s, with
            // no extra half second allowed for.
            EXPECT_NEAR(seconds, 20.0, 0.05);
            EXPECT_FALSE(s.player->gamerun);
            EXPECT_FALSE(s.player->is_final);
        } else {
            // 2000 / 300 s, then the finish sequence's half second.
            EXPECT_NEAR(seconds, 2000.0 / 300 + 0.5, 0.05);
            EXPECT_EQ(s.counter(), 0);
            EXPECT_EQ(s.path->speed, 0);
            // It walked toward lastPos at 2 units a second and no further.
            EXPECT_NEAR(s.evolution->object().position().z - z0, 2 * 2000.0 / 300, 0.1);
        }
        // Two more seconds give a repeated win time to show up.
        runtest::runFor(*s.world, 2);
        EXPECT_EQ(s.screen->count("win"), 1);  // the count-down ends exactly once
    }
}

TEST(PhoneRunners, PlayerRunsSteersWithinFifteenAndClearsBulletsOnWin) {
    PhoneScene s(PhoneScene::Kind::Player);
    auto bullet = s.world->createObject("bullet");
    bullet->addComponent<Bullet>();
    s.frame();
    EXPECT_EQ(s.player->object().position().z, 0);  // not running until the scene says so
    s.player->gamerun = true;
    runtest::runFor(*s.world, 0.5);
    // Half a second at speed 10 is 5 units. One frame covers about 0.17, so the tolerance allows
    // for less than two frames of difference.
    EXPECT_NEAR(s.player->object().position().z, 5, 0.3);
    s.world->input().setPointer(true, {100, 900});
    s.frame();
    // A drag far beyond any screen width, so the position must stop exactly at the track's edge.
    s.world->input().setPointer(true, {100000, 900});
    s.frame();
    EXPECT_EQ(s.player->object().position().x, Player::kTrackHalfWidth);
    s.world->input().setPointer(false, {100000, 900});

    // Puts the runner one count short of the end, so the next frame wins without playing through
    // the whole count-down.
    s.player->is_final = true;
    s.player->final_counter = 1;
    s.frame();
    EXPECT_EQ(s.screen->count("win"), 1);
    // The bullet is checked only after one more frame, not in the frame of the win.
    s.frame();
    EXPECT_FALSE(bullet);
}

TEST(PhoneRunners, TheSameSwipeSteersAsFarAtEveryFrameRateAndPixelDensity) {
    // Two fifths of the screen's width: 0.4 x 18 x the gain for Player; for Evolution 0.4 x 1080
    // pixels of axis at 0.1 a pixel, 5 degrees' worth of radians per axis unit.
    const float expected[] = {0.4f * 18 * 1.25f, 0.4f * 1080 * 0.1f * 5 * 0.017453292f};
    // The expected offsets are 9 for Player (0.4 x 18 x 1.25) and about 3.77 for Evolution (432 x
    // 0.1 = 43.2 axis units, times 5 degrees in radians). A phone 360 pixels wide and one 1080
    // wide must both reach them, though the finger crosses 144 pixels on one and 432 on the other.
    for (std::size_t k = 0; k < 2; ++k) {
        for (const runtest::SwipeCase& c : runtest::kSwipeCases) {
            SCOPED_TRACE(testing::Message()
                         << kindName(kBoth[k]) << ", " << c.hz << " Hz at " << c.density << "x");
            PhoneScene s(kBoth[k]);
            s.world->setScreenSize(runtest::phoneScreen(c.density));
            if (s.player) {
                // With no forward speed the swipe is the only thing that moves the runner. The
                // gain of 1.25 is the one used in the expected value.
                s.player->speed_player = 0;
                s.player->horizontal_speed = 1.25f;
                s.player->gamerun = true;
            }
            s.frame();
            // From 0.3 to 0.7 of the width in half a second, which is 15 moving frames at 30 Hz
            // and 60 at 120 Hz.
            runtest::swipe(*s.world, c.hz, 0.3f, 0.7f, 0.5);
            const float x = s.player ? s.player->object().position().x : s.path->offset.x;
            EXPECT_NEAR(x, expected[k], 1e-3);
        }
    }
}

// The trigger reacts to the Player tag and not to the object's name: the runner here is called
// Evolution, and the untagged object has no effect.
TEST(PhoneRunners, CompanionCrawlsForTwoSecondsWhenARunnerPasses) {
    auto world = runtest::makeWorld();
    auto companion = world->createObject("FEMaleAnim");
    auto& anim = companion->addComponent<engine::Animator>();
    auto& fem = companion->addComponent<FEMaleAnim>();
    auto runner = world->createObject("Evolution");
    runner->setTag("Player");
    auto other = world->createObject("other");
    world->frame(runtest::kFrame);
    EXPECT_FALSE(anim.bools.at("crawl"));
    fem.onTriggerEnter(*other);
    EXPECT_FALSE(anim.bools.at("crawl"));
    fem.onTriggerEnter(*runner);
    EXPECT_TRUE(anim.bools.at("crawl"));
    // The checks at 1.9 s and 2.1 s close in on the two-second mark from both sides, which leaves
    // room for frame rounding.
    runtest::runFor(*world, 1.9);
    EXPECT_TRUE(anim.bools.at("crawl"));
    runtest::runFor(*world, 0.2);
    EXPECT_FALSE(anim.bools.at("crawl"));
}

}  // namespace
