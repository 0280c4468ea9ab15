/*
 * Checks the gates a runner passes through: which doors add or subtract, the numbers, labels and
 * tints they get, and how animated gates slide. GateScene stores the ranges and runs a frame so
 * that the runner is started first; makePair() and makeSingle() then wire up gates, and the next
 * frame makes them draw. Because the draws are random, range tests build many gates at once and
 * compare the smallest and largest numbers seen. Doors are plain pointers into the world, which
 * must outlive them.
 */
#include "track/operation_gates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "run/player_shoes.h"
#include "run/run_fixture.h"

namespace {

// The three colours differ in red and green alone, so those two channels are enough to tell tints
// apart.
const engine::Color kSub{1, 0, 0, 1};
const engine::Color kAdd{0, 1, 0, 1};
const engine::Color kThird{0, 0, 1, 1};

// Points at components the world owns. The null defaults let a vector of doors be sized first and
// filled by makeSingle() afterwards.
struct Door {
    engine::Text3D* text = nullptr;
    OperationType* record = nullptr;
    engine::SpriteRenderer* sprite = nullptr;
};

Door makeDoor(engine::World& world, engine::SceneObject& gate, const std::string& name) {
    auto o = world.createObject(name, &gate);
    o->setTag("opera");
    return {&o->addComponent<engine::Text3D>(), &o->addComponent<OperationType>(),
            &o->addComponent<engine::SpriteRenderer>()};
}

// Parses "+N$", "-N$" or "-N" into its sign, number and whether "$" ends it.
struct Label {
    char sign;
    std::int32_t n;
    bool dollar;
};
Label parse(const std::string& text) {
    // Built once, since the range tests parse thousands of labels.
    static const std::regex form(R"(([+-])([0-9]+)(\$?))");
    std::smatch m;
    // The whole text must match, so stray characters fail too. A failed expectation does not stop
    // the function, hence the '?' result below, which also fails the caller's sign check.
    EXPECT_TRUE(std::regex_match(text, m, form)) << text;
    if (m.empty()) return {'?', 0, false};
    // "+30$" gives '+', 30 and true; "-20" gives '-', 20 and false.
    return {m[1].str()[0], std::stoi(m[2].str()), m[3].length() == 1};
}

// A world with an optional runner whose ranges come from the store, started before the gates.
struct GateScene {
    std::unique_ptr<engine::World> world = runtest::makeWorld();
    explicit GateScene(bool runner = true, float inc1 = 30, float inc2 = 120, float dec1 = 20,
                       float dec2 = 100) {
        // Written before the runner exists, because it picks its ranges up when it starts.
        auto& store = world->store();
        store.setFloat("increase1", inc1);
        store.setFloat("increase2", inc2);
        store.setFloat("decrease1", dec1);
        store.setFloat("decrease2", dec2);
        if (runner) world->createObject("runner")->addComponent<PlayerShoes>();
        // Starts the runner ahead of any gate, so gates made later draw from its loaded ranges.
        world->frame(runtest::kFrame);
    }
    engine::World& w() { return *world; }
};

struct PairGate {
    OperationsTwoDoors* gate;
    Door d1, d2;
};
PairGate makePair(engine::World& w, bool startOp) {
    auto o = w.createObject("pair");
    // The gate pointer stays null until the component is added below; both doors are children of
    // the gate object.
    PairGate p{nullptr, makeDoor(w, *o, "door1"), makeDoor(w, *o, "door2")};
    p.gate = &o->addComponent<OperationsTwoDoors>();
    // All references must be set before the next frame, when the gate starts and writes to its
    // doors.
    p.gate->text_1 = p.d1.text->handle<engine::Text3D>();
    p.gate->text_2 = p.d2.text->handle<engine::Text3D>();
    p.gate->collider1 = p.d1.record->handle<OperationType>();
    p.gate->collider2 = p.d2.record->handle<OperationType>();
    p.gate->sprite1 = p.d1.sprite->handle<engine::SpriteRenderer>();
    p.gate->sprite2 = p.d2.sprite->handle<engine::SpriteRenderer>();
    p.gate->clr1 = kSub;
    p.gate->clr2 = kAdd;
    p.gate->clr3 = kThird;
    p.gate->is_start_op = startOp;
    return p;
}

// Returns the gate and hands the door back through the parameter. The position matters only to the
// sliding tests.
OperationsOneDoor& makeSingle(engine::World& w, Door& door, engine::Vec3 at = {}) {
    auto o = w.createObject("single");
    o->setPosition(at);
    door = makeDoor(w, *o, "door");
    auto& gate = o->addComponent<OperationsOneDoor>();
    gate.text = door.text->handle<engine::Text3D>();
    gate.collider = door.record->handle<OperationType>();
    gate.sprite1 = door.sprite->handle<engine::SpriteRenderer>();
    gate.clr1 = kSub;
    gate.clr2 = kAdd;
    gate.clr3 = kThird;
    return gate;
}

struct Drawn {
    // lo starts far too high and hi far too low, so the first number sets both. If nothing is
    // added, lo stays above hi and the range checks fail.
    std::int32_t lo = 1 << 30, hi = -(1 << 30);
    void add(std::int32_t n) {
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
};

TEST(OperationGates, PairsShowOneAddAndOneSubtractDoor) {
    for (bool startOp : {false, true}) {
        SCOPED_TRACE(startOp ? "start pair" : "pair");
        GateScene s;
        std::vector<PairGate> pairs;
        // Enough to meet both ends of each range: with 90 equally likely values, 1500 draws miss a
        // given one about five times in a hundred million.
        for (int i = 0; i < 1500; ++i) pairs.push_back(makePair(s.w(), startOp));
        s.w().frame(runtest::kFrame);

        Drawn add, sub;
        std::set<int> addSides;
        std::set<std::pair<float, float>> subTints;  // (r, g) of the subtract panel
        for (const PairGate& p : pairs) {
            EXPECT_TRUE(p.d1.text->autoSize && p.d2.text->autoSize);
            EXPECT_TRUE(p.d1.record->active && p.d2.record->active);
            // Either side may be the adding door, so the doors are sorted by kind before their
            // labels and tints are compared.
            const bool firstAdds = p.d1.record->type == type_operation::increase;
            const Door& a = firstAdds ? p.d1 : p.d2;
            const Door& m = firstAdds ? p.d2 : p.d1;
            addSides.insert(firstAdds ? 1 : 2);
            ASSERT_EQ(a.record->type, type_operation::increase);
            ASSERT_EQ(m.record->type, type_operation::decrease);
            const Label al = parse(a.text->text), ml = parse(m.text->text);
            EXPECT_EQ(al.sign, '+');
            EXPECT_TRUE(al.dollar);
            EXPECT_EQ(al.n, a.record->number);
            EXPECT_EQ(ml.sign, '-');
            // In a start pair the subtracting door shows a bare number such as "-20"; in other
            // pairs it reads "-20$".
            EXPECT_EQ(ml.dollar, !startOp);
            EXPECT_EQ(ml.n, m.record->number);
            add.add(al.n);
            sub.add(ml.n);
            EXPECT_EQ(a.sprite->color, kAdd);
            // A start pair gives both doors the adding tint. In other pairs the subtracting door
            // may have either tint, and the count of tints below demands that both occur.
            if (startOp) {
                EXPECT_EQ(m.sprite->color, kAdd);
            }
            EXPECT_TRUE(m.sprite->color == kAdd || m.sprite->color == kSub);
            subTints.insert({m.sprite->color.r, m.sprite->color.g});
        }
        EXPECT_EQ(add.lo, 30);
        // The upper bound is exclusive: 30 to 120 draws at most 119.
        EXPECT_EQ(add.hi, 119);
        EXPECT_EQ(sub.lo, 20);
        EXPECT_EQ(sub.hi, 99);
        EXPECT_EQ(addSides.size(), 2u);
        EXPECT_EQ(subTints.size(), startOp ? 1u : 2u);
    }
}

struct RangeCase {
    float inc1, inc2, dec1, dec2;
    std::int32_t addLo, addHi, subLo, subHi;
};

TEST(OperationGates, DrawsFollowTheRunnersTruncatedRanges) {
    // Equal bounds give that number itself, as 50 and 50 do. 50.9 and 51.2 become 50 and 51, and
    // the exclusive end leaves only 50; in the same way 0.5 and 1.9 leave only 0.
    const RangeCase cases[] = {
        {30, 120, 20, 100, 30, 119, 20, 99},
        // Two resell purchases: 30 x 1.2 x 1.3 and so on; the bounds truncate toward zero.
        {46.8f, 187.2f, 31.2f, 156.0f, 46, 186, 31, 155},
        {50, 50, 7, 7, 50, 50, 7, 7},
        {50.9f, 51.2f, 0.5f, 1.9f, 50, 50, 0, 0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inc1 << ".." << c.inc2);
        GateScene s(true, c.inc1, c.inc2, c.dec1, c.dec2);
        std::vector<PairGate> pairs;
        for (int i = 0; i < 1500; ++i) pairs.push_back(makePair(s.w(), false));
        std::vector<Door> singles(1500);
        for (Door& d : singles) makeSingle(s.w(), d);
        s.w().frame(runtest::kFrame);

        Drawn add, sub, single;
        for (const PairGate& p : pairs) {
            // Sorts each door's number into the add or subtract range by its recorded kind, not by
            // its side.
            for (const Door* d : {&p.d1, &p.d2})
                (d->record->type == type_operation::increase ? add : sub).add(d->record->number);
        }
        for (const Door& d : singles) single.add(d.record->number);
        EXPECT_EQ(add.lo, c.addLo);
        EXPECT_EQ(add.hi, c.addHi);
        EXPECT_EQ(sub.lo, c.subLo);
        EXPECT_EQ(sub.hi, c.subHi);
        // A single door draws from the add range whichever kind it is.
        EXPECT_EQ(single.lo, c.addLo);
        EXPECT_EQ(single.hi, c.addHi);
    }
}

TEST(OperationGates, WithoutARunnerTheDefaultRangesApply) {
    // The store holds 500 to 600 but no runner is there to load it, so numbers from 30 to 119 show
    // that gates do not read the store themselves.
    GateScene s(false, 500, 600, 500, 600);
    std::vector<PairGate> pairs;
    for (int i = 0; i < 300; ++i) pairs.push_back(makePair(s.w(), false));
    s.w().frame(runtest::kFrame);
    Drawn add, sub;
    for (const PairGate& p : pairs)
        for (const Door* d : {&p.d1, &p.d2})
            (d->record->type == type_operation::increase ? add : sub).add(d->record->number);
    EXPECT_EQ(add.lo, 30);
    EXPECT_EQ(add.hi, 119);
    EXPECT_EQ(sub.lo, 20);
    EXPECT_EQ(sub.hi, 99);
}

TEST(OperationGates, SingleDoorLabelsAndTints) {
    GateScene s;
    std::vector<Door> doors(300);
    for (Door& d : doors) makeSingle(s.w(), d);
    s.w().frame(runtest::kFrame);
    int adds = 0, subs = 0;
    for (const Door& d : doors) {
        const Label l = parse(d.text->text);
        // Unlike a start pair, a single door ends in "$" whether it adds or subtracts.
        EXPECT_TRUE(l.dollar);
        EXPECT_TRUE(d.text->autoSize);
        EXPECT_EQ(l.n, d.record->number);
        if (l.sign == '+') {
            ++adds;
            EXPECT_EQ(d.record->type, type_operation::increase);
            EXPECT_EQ(d.sprite->color, kAdd);
        } else {
            ++subs;
            EXPECT_EQ(d.record->type, type_operation::decrease);
            EXPECT_EQ(d.sprite->color, kSub);
        }
    }
    // An even choice gives about 150 of each kind; the limit of 100 leaves ample room for chance.
    EXPECT_GT(adds, 100);
    EXPECT_GT(subs, 100);
}

TEST(OperationGates, EndDoorIgnoresTheUpgrades) {
    // Ranges far above anything an end door may show, so a number taken from the runner would
    // break the upper limit of 299.
    GateScene s(true, 1000, 2000, 1000, 2000);
    // There are 220 possible numbers, from 80 to 299, so this many doors make it very unlikely
    // that either end is missed.
    std::vector<Door> doors(3000);
    std::vector<OperationsOneDoorEnd*> gates;
    for (Door& d : doors) {
        auto o = s.w().createObject("end");
        d = makeDoor(s.w(), *o, "door");
        auto& gate = o->addComponent<OperationsOneDoorEnd>();
        gate.text = d.text->handle<engine::Text3D>();
        gate.collider = d.record->handle<OperationType>();
        gate.sprite1 = d.sprite->handle<engine::SpriteRenderer>();
        gate.clr1 = kSub;
        gates.push_back(&gate);
    }
    s.w().frame(runtest::kFrame);
    Drawn n;
    for (const Door& d : doors) {
        const Label l = parse(d.text->text);
        EXPECT_EQ(l.sign, '-');
        EXPECT_FALSE(l.dollar);
        EXPECT_FALSE(d.text->autoSize);
        EXPECT_EQ(d.record->type, type_operation::decrease);
        EXPECT_EQ(d.sprite->color, kSub);
        n.add(l.n);
    }
    EXPECT_EQ(n.lo, 80);
    EXPECT_EQ(n.hi, 299);
}

TEST(OperationGates, SlidingDoorResetsItsDirectionAndOscillates) {
    GateScene s;
    Door door;
    OperationsOneDoor& gate = makeSingle(s.w(), door, {20, 0, 5});
    gate.animated = true;
    gate.speed = 60;  // one unit per frame
    // Set only to be overridden: the gate begins by moving toward higher x, from 20 to 21. Being
    // beyond the upper bound of 15 it then turns, which leaves the direction at -1 again.
    gate.direction = {-1, 0, 0};
    s.w().frame(runtest::kFrame);
    EXPECT_NEAR(gate.object().position().x, 21, 1e-3);
    EXPECT_EQ(gate.direction, (engine::Vec3{-1, 0, 0}));

    // From then on it stays between the bounds, overshooting each by at most one step.
    const float step = 1.0f;
    bool reachedLow = false, reachedHigh = false;
    for (int i = 0; i < 200; ++i) {
        s.w().frame(runtest::kFrame);
        const float x = gate.object().position().x;
        // The gate needs about six frames to come back from 21 to 15, so the bounds are checked
        // only after that.
        if (i > 10) {
            EXPECT_GE(x, -step - 1e-3f);
            EXPECT_LE(x, 15 + step + 1e-3f);
        }
        reachedLow |= x <= 0;
        // The way down from 21 also passes x values above 15. Waiting until after frame 30 counts
        // only a real return: low is reached near frame 20 and high near frame 35.
        reachedHigh |= i > 30 && x >= 15;
        EXPECT_FLOAT_EQ(gate.object().position().z, 5);
    }
    EXPECT_TRUE(reachedLow);
    EXPECT_TRUE(reachedHigh);
}

TEST(OperationGates, EndDoorKeepsItsSceneDirection) {
    struct Case {
        float x;
        bool moves;
    };
    // The direction is left at zero, so only a turn at a bound can set the gate going. At 7 it is
    // between the bounds and stays put; at 15, at 0 and at -3 it turns and moves from the second
    // frame.
    for (const Case c : {Case{7, false}, Case{15, true}, Case{0, true}, Case{-3, true}}) {
        SCOPED_TRACE(c.x);
        GateScene s;
        auto o = s.w().createObject("end");
        o->setPosition({c.x, 0, 0});
        auto& gate = o->addComponent<OperationsOneDoorEnd>();
        gate.animated = true;
        gate.speed = 60;
        s.w().frame(runtest::kFrame);  // the zero direction moves nothing, then may turn
        EXPECT_FLOAT_EQ(o->position().x, c.x);
        s.w().frame(runtest::kFrame);
        EXPECT_EQ(o->position().x != c.x, c.moves);
    }
}

TEST(OperationGates, SlidingFollowsTheGatesOwnAxes) {
    GateScene s;
    Door door;
    // Starts at 5, well between the bounds, so no turn interferes with the single step.
    OperationsOneDoor& gate = makeSingle(s.w(), door, {5, 0, 0});
    gate.object().setRotation(engine::Quat::fromEuler(0, 90, 0));
    gate.animated = true;
    gate.speed = 60;
    s.w().frame(runtest::kFrame);
    // Turned a quarter round, its own x runs along the world's -z.
    EXPECT_NEAR(gate.object().position().x, 5, 1e-3);
    // Only the length of the step is checked, one unit; its sign is left open.
    EXPECT_NEAR(std::fabs(gate.object().position().z), 1, 1e-3);
}

TEST(OperationGates, RangesAreReadFromTheLiveRunner) {
    GateScene s;
    // Changed after the runner has started, while the store still holds 30 and 120. With 71
    // exclusive, 70 is the only number a gate can draw if it asks the runner itself.
    PlayerShoes::Instance->increase1 = 70;
    PlayerShoes::Instance->increase2 = 71;
    Door door;
    makeSingle(s.w(), door);
    s.w().frame(runtest::kFrame);
    EXPECT_EQ(door.record->number, 70);
}

}  // namespace
