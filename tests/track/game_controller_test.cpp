/*
 * Lets a GameController build short tracks and checks where pieces, modules and the end section
 * land, how many modules a stored level gives, and that modules and skies are picked at random.
 * LevelScene prepares the world and the controller; its start() runs the one frame in which the
 * track is built. Store values, the random seed and changes to the controller must therefore be
 * set between construction and start(). Results are then found by object name.
 */
#include "track/game_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "run/run_fixture.h"

namespace {

// A template whose root holds `pieces` children, each at its own x and y.
engine::Template module(const std::string& name, int pieces, float y = 0) {
    engine::Template t;
    t.name = name;
    // The x of 3 and z of 99 should not survive placement: the start module is expected at x 0 and
    // z 0, keeping only y and the rotation.
    t.position = {3, y, 99};
    t.rotation = engine::Quat::fromEuler(0, 180, 0);
    // Captures by value because the function runs during the build, long after the arguments are
    // gone.
    t.build = [name, pieces](engine::SceneObject& root) {
        root.setName(name);
        for (int i = 0; i < pieces; ++i) {
            auto piece = root.world().createObject(name + "/" + std::to_string(i), &root);
            // Pieces differ in x and y so that a mix-up shows: piece 0 is at (-1, 0) and piece 2
            // at (1, 1). The z of 7 is there to be overwritten by the track spacing.
            piece->setLocalPosition({static_cast<float>(i) - 1, 0.5f * static_cast<float>(i), 7});
        }
    };
    return t;
}

struct LevelScene {
    std::unique_ptr<engine::World> world = runtest::makeWorld();
    // Owned by the world, so it is valid only as long as this scene.
    GameController* builder = nullptr;
    engine::Handle<engine::SceneObject> end;

    LevelScene(std::vector<engine::Template> pool, std::int32_t distance = 0,
               std::int32_t increase = 10) {
        end = world->createObject("EndSection");
        // Only z is expected to change; x 1 and y 2 must survive.
        end->setPosition({1, 2, 3});
        auto o = world->createObject("GameController");
        builder = &o->addComponent<GameController>();
        builder->start_module = module("start", 0, 0.25f);
        builder->modules = std::move(pool);
        builder->distance = distance;
        builder->increase = increase;
        builder->mat = {{"dawn"}, {"noon"}, {"dusk"}};
        builder->EndSection = end;
    }
    void start() { world->frame(runtest::kFrame); }
    std::vector<engine::SceneObject*> placed(const std::string& name) {
        return world->findAllByName(name);
    }
    // Counts by name, so a pool must use only "a" and "b" for this to be the full number.
    std::size_t modulesPlaced() { return placed("a").size() + placed("b").size(); }
};

TEST(GameController, PiecesFollowEachOtherAtTheSpacingAndTheEndComesLast) {
    LevelScene s({module("a", 3), module("b", 3)});
    s.start();
    EXPECT_EQ(GameController::instance.get(), s.builder);
    ASSERT_EQ(s.modulesPlaced(), 2u);
    ASSERT_EQ(s.placed("start").size(), 1u);

    const engine::SceneObject* start = s.placed("start")[0];
    EXPECT_EQ(start->position(), (engine::Vec3{0, 0.25f, 0}));
    EXPECT_EQ(start->rotation(), engine::Quat::fromEuler(0, 180, 0));

    // Pieces in order of placement: their z runs 10 ... 60 and each keeps its x and y.
    std::vector<float> zs;
    for (const char* name : {"a", "b"})
        for (engine::SceneObject* m : s.placed(name))
            for (std::size_t c = 0; c < m->childCount(); ++c) {
                const engine::SceneObject* piece = m->child(c);
                const engine::Vec3 p = piece->position();
                zs.push_back(p.z);
                const engine::Vec3 local =
                    engine::Vec3{static_cast<float>(c) - 1, 0.5f * static_cast<float>(c), 7};
                // The module is turned half round, so a piece's local offset has to be rotated
                // before it is added to the module's position. z is left out because the track
                // spacing decides it.
                const engine::Vec3 fromModule = m->rotation().rotate(local);
                EXPECT_NEAR(p.x, m->position().x + fromModule.x, 1e-4);
                EXPECT_NEAR(p.y, m->position().y + fromModule.y, 1e-4);
            }
    // The loop above collects by module name, which need not be the order of placement.
    std::sort(zs.begin(), zs.end());
    EXPECT_EQ(zs, (std::vector<float>{10, 20, 30, 40, 50, 60}));
    // Six pieces at a spacing of 10 end at z 60, so the end section takes the next step, 70, and
    // distance stops there too.
    EXPECT_EQ(s.end->position(), (engine::Vec3{1, 2, 70}));
    EXPECT_EQ(s.builder->distance, 70);
    EXPECT_EQ(s.world->store().getInt("module", 0), 2);
}

TEST(GameController, ModuleCountFollowsTheStoredLevel) {
    struct Case {
        std::int32_t level;
        std::optional<std::int32_t> storedModule;
        std::int32_t moduleNum, built;
        std::optional<std::int32_t> moduleAfter;  // none: still absent
    };
    // Levels 0 and 19 give two modules, 20 and 57 give three, replacing a stored 2. Level -1
    // leaves the stored count alone and uses it as it is, or 1 when absent; a count of -3 is kept
    // but builds nothing.
    const Case cases[] = {
        {0, {}, 2, 2, 2},   {19, {}, 2, 2, 2}, {20, {}, 3, 3, 3}, {57, 2, 3, 3, 3},
        {-1, {}, 1, 1, {}}, {-1, 4, 4, 4, 4},  {-1, 0, 0, 0, 0},  {-1, -3, -3, 0, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " stored " << c.storedModule.value_or(-99));
        LevelScene s({module("a", 2)});
        s.world->store().setInt("level_general", c.level);
        if (c.storedModule) s.world->store().setInt("module", *c.storedModule);
        s.start();
        EXPECT_EQ(s.builder->moduleNum, c.moduleNum);
        EXPECT_EQ(s.modulesPlaced(), static_cast<std::size_t>(c.built));
        EXPECT_EQ(s.world->store().hasKey("module"), c.moduleAfter.has_value());
        if (c.moduleAfter) {
            EXPECT_EQ(s.world->store().getInt("module", 0), *c.moduleAfter);
        }
        // The first piece sits at 10 and each module holds two pieces, so three modules put the
        // end at 10 + 60 = 70.
        EXPECT_EQ(s.end->position().z, static_cast<float>(10 + 20 * c.built));
    }
}

TEST(GameController, EmptyModuleDoesNotAdvanceTheTrack) {
    // Starts at distance 5 with a step of 4. One step is taken before the modules, giving 9, and
    // since neither module has a piece, both modules and the end stay at 9.
    LevelScene s({module("a", 0)}, 5, 4);
    s.start();
    EXPECT_EQ(s.modulesPlaced(), 2u);
    for (engine::SceneObject* m : s.placed("a")) EXPECT_EQ(m->position().z, 9);
    EXPECT_EQ(s.end->position().z, 9);
}

TEST(GameController, ModulesAndSkiesAreDrawnIndependently) {
    std::set<std::string> skies;
    std::set<std::pair<std::size_t, std::size_t>> mixes;  // copies of a and of b in one level
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        LevelScene s({module("a", 1), module("b", 1)});
        // Must come before start(), where the draws happen.
        s.world->random().seed(seed);
        s.start();
        skies.insert(s.world->sky().material().name);
        mixes.insert({s.placed("a").size(), s.placed("b").size()});
    }
    // Comparing whole sets demands that each outcome turns up within the forty seeds and that
    // nothing else does.
    EXPECT_EQ(skies, (std::set<std::string>{"dawn", "noon", "dusk"}));
    EXPECT_EQ(mixes, (std::set<std::pair<std::size_t, std::size_t>>{{2, 0}, {1, 1}, {0, 2}}));
}

TEST(GameController, NothingToBuildFromStillPlacesTheEnd) {
    LevelScene s({});
    s.builder->start_module = {};
    s.builder->mat.clear();
    s.start();
    // The first step of 10 is taken even without a start module, and with no materials to choose
    // from the sky keeps its default.
    EXPECT_EQ(s.end->position(), (engine::Vec3{1, 2, 10}));
    EXPECT_EQ(s.world->sky().material().name, "default");
}

}  // namespace
