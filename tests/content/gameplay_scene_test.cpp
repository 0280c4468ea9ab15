/*
 * Loads the "GamePlay" scene into a new world for each test, looks at what was built and then
 * plays it by pressing buttons, moving the pointer and stepping frames. The fixture has already
 * run one frame when a test body starts, and time passes only through world->frame(). The runner,
 * the screen, the coins and the track builder are reached through their static instance handles,
 * other objects by name. Tests that need the runner moving press "start" first, which also swaps
 * the panels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/game_content.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/cam_follow.h"
#include "run/game_manager.h"
#include "run/operation_type.h"
#include "run/player_shoes.h"
#include "screens/canvas_manager.h"
#include "track/game_controller.h"
#include "track/operation_gates.h"

namespace {

// Sixty steps make one second, so a loop of 120 frames below stands for two seconds of play.
constexpr double kStep = 1.0 / 60.0;

class GamePlayScene : public ::testing::Test {
protected:
    void SetUp() override {
        auto log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        engine::Services services;
        services.log = log;
        world = std::make_unique<engine::World>(services);
        content::registerScenes(*world, std::make_shared<const content::GameConfig>());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // world without its scene.
        ASSERT_TRUE(world->loadScene("GamePlay"));
        world->frame(kStep);
    }

    // A missing object ends the test with the reason (GoogleTest reports the exception).
    engine::SceneObject& named(const std::string& name) {
        // Hidden objects have to be found too: tests ask for "winpanel" and "losepanel" while
        // these are inactive, and a lookup that passed them over would throw.
        engine::SceneObject* o = world->findByName(name);
        if (!o) throw std::runtime_error("no object named " + name);
        return *o;
    }
    engine::Button& buttonNamed(const std::string& name) {
        auto* b = named(name).getComponent<engine::Button>();
        if (!b) throw std::runtime_error(name + " is no button");
        return *b;
    }
    // The walk starts at the parent, so an object does not count as under itself. Any ancestor
    // with the name will do, not just the nearest.
    bool under(engine::SceneObject& o, const std::string& ancestor) {
        for (engine::SceneObject* p = o.parent(); p; p = p->parent())
            if (p->name() == ancestor) return true;
        return false;
    }
    // Gathers one component of type T per object that has it, in the order the world visits the
    // objects. The pointers are bare, so they must not be kept past the destruction of their
    // objects.
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> found;
        world->forEachObject([&](engine::SceneObject& o) {
            if (T* t = o.getComponent<T>()) found.push_back(t);
        });
        return found;
    }

    std::unique_ptr<engine::World> world;
};

// Checks that slot i holds the object named after the field and its index, as "Shoes[0]" to
// "Shoes[39]", so a swapped or shifted entry is caught. An ASSERT here leaves only this helper;
// the calling test goes on after it.
void expectArray(const std::vector<engine::Handle<engine::SceneObject>>& field,
                 const std::string& name, std::size_t size) {
    ASSERT_EQ(field.size(), size) << name;
    for (std::size_t i = 0; i < size; ++i) {
        // An empty handle ends the check here, before the lines below reach through it.
        ASSERT_TRUE(field[i]) << name << " " << i;
        EXPECT_EQ(field[i]->name(), name + "[" + std::to_string(i) + "]");
        EXPECT_TRUE(field[i]->visual) << field[i]->name() << " cannot be drawn";
    }
}

TEST_F(GamePlayScene, RunnerArraysHaveTheirSizesAndNames) {
    PlayerShoes* runner = PlayerShoes::Instance.get();
    ASSERT_TRUE(runner);
    expectArray(runner->ShoeBoxes, "ShoeBoxes", 14);
    expectArray(runner->Shoes, "Shoes", 40);
    expectArray(runner->endShoes, "endShoes", 13);
    expectArray(runner->closetShoes, "closetShoes", 15);
    // Each box has one child per shoe it can show, 13 in all, and a shoe counts as filed when its
    // child is active. With nothing stored, every child has to start inactive.
    for (const auto& box : runner->closetShoes) {
        EXPECT_EQ(box->childCount(), 13u) << box->name();
        EXPECT_TRUE(under(*box, "closet"));
        for (std::size_t s = 0; s < box->childCount(); ++s)
            EXPECT_FALSE(box->child(s)->activeSelf()) << "a fresh closet is empty";
    }
    for (const auto& shoe : runner->endShoes) EXPECT_TRUE(under(*shoe, "stand"));
    EXPECT_EQ(runner->BoxPlayer->name(), "BoxPlayer");
    EXPECT_EQ(runner->taptostart->name(), "taptostart");
    EXPECT_TRUE(runner->playerAnim);
    ASSERT_TRUE(runner->cameraAnim);
    EXPECT_TRUE(runner->cameraAnim->getComponent<engine::Animator>());
    EXPECT_TRUE(runner->cameraAnim->getComponent<engine::Camera>());
    EXPECT_GT(runner->speed_player, 0);
    EXPECT_GT(runner->horizontal_speed, 0);

    auto* body = runner->object().getComponent<engine::Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(body->useGravity);
    auto* collider = runner->object().getComponent<engine::BoxCollider>();
    ASSERT_TRUE(collider);
    EXPECT_TRUE(collider->isTrigger);
}

// The first 14 entries of Shoes are the plain tiers, and a row gives the places of one tier's
// coloured variants among the entries after them. The order of the colours differs between tiers
// (tier 1 has yellow, red, pink at 14, 15, 16, tier 4 has pink, red, yellow at 22, 23, 24), so the
// places are written out and not computed.
TEST_F(GamePlayScene, ColouredShoesAreTheirTierModelInRedYellowOrPink) {
    const auto& shoes = PlayerShoes::Instance->Shoes;
    struct Row {
        std::size_t tier, red, yellow, pink;
    };
    for (const Row& r :
         {Row{1, 15, 14, 16}, Row{3, 21, 19, 20}, Row{4, 23, 24, 22}, Row{7, 26, 27, 25},
          Row{8, 29, 30, 28}, Row{9, 32, 31, 33}, Row{10, 35, 36, 34}, Row{13, 38, 39, 37}}) {
        const engine::Visual& plain = *shoes[r.tier]->visual;
        const engine::Visual& red = *shoes[r.red]->visual;
        const engine::Visual& yellow = *shoes[r.yellow]->visual;
        const engine::Visual& pink = *shoes[r.pink]->visual;
        // Equal size stands for "same model": a coloured shoe may differ from its tier in colour
        // but not in shape.
        for (const engine::Visual* v : {&red, &yellow, &pink}) EXPECT_EQ(v->size, plain.size);
        // The colours are compared by channel, not by exact value, so a shade can be tuned without
        // touching the test: red needs red well above green, yellow green well above blue, pink
        // blue above green.
        EXPECT_GT(red.color.r, red.color.g + 0.5f) << "tier " << r.tier;
        EXPECT_GT(yellow.color.g, yellow.color.b + 0.5f) << "tier " << r.tier;
        EXPECT_GT(pink.color.b, pink.color.g) << "tier " << r.tier;
        EXPECT_NE(red.color, plain.color);
    }
    // A set drops duplicates, so two tiers with the same width and height would leave 13 entries.
    // Depth is not compared.
    std::set<std::pair<float, float>> sizes;
    for (std::size_t k = 0; k < 14; ++k)
        sizes.insert({shoes[k]->visual->size.x, shoes[k]->visual->size.y});
    EXPECT_EQ(sizes.size(), 14u) << "every tier has its own model";
}

TEST_F(GamePlayScene, ScreenHasEveryPanelLabelAndButtonInItsStartState) {
    CanvasManager* screen = CanvasManager::instance.get();
    ASSERT_TRUE(screen);
    struct Panel {
        engine::Handle<engine::SceneObject> object;
        const char* name;
        bool active;
    };
    // Of these panels only "swipe" may be showing before the first tap; one that started active by
    // mistake would lie over the start screen.
    for (const Panel& p :
         {Panel{screen->winpanel, "winpanel", false}, Panel{screen->losepanel, "losepanel", false},
          Panel{screen->loading, "loading", false}, Panel{screen->ingame, "ingame", false},
          Panel{screen->select_weapons, "select_weapons", false},
          Panel{screen->swipe, "swipe", true}}) {
        ASSERT_TRUE(p.object) << p.name;
        EXPECT_EQ(p.object->name(), p.name);
        EXPECT_EQ(p.object->activeSelf(), p.active) << p.name;
        EXPECT_TRUE(p.object->uiRect) << p.name;
    }
    EXPECT_EQ(screen->level_nbr_txt->object().name(), "level_nbr_txt");
    EXPECT_EQ(screen->level_nbr_win_panel->object().name(), "level_nbr_win_panel");
    EXPECT_EQ(screen->txt_mmoney->object().name(), "txt_mmoney");
    EXPECT_EQ(screen->counter->object().name(), "counter");
    // The label counts from one: the level shown here as "LEVEL 1" is the one the track test calls
    // level 0.
    EXPECT_EQ(screen->level_nbr_txt->text, "LEVEL 1");
    EXPECT_EQ(screen->counter->text, "10$");
    EXPECT_TRUE(screen->money_anim);

    struct Btn {
        const char* name;
        const char* panel;
    };
    // Each button is looked up by name and must sit somewhere below its panel, so that hiding the
    // panel hides the button with it.
    for (const Btn& b : {Btn{"start", "swipe"}, Btn{"weapons", "swipe"}, Btn{"next", "winpanel"},
                         Btn{"retry", "losepanel"}, Btn{"revive", "losepanel"}}) {
        engine::SceneObject& o = named(b.name);
        EXPECT_TRUE(o.getComponent<engine::Button>()) << b.name;
        EXPECT_TRUE(o.uiRect) << b.name;
        EXPECT_TRUE(under(o, b.panel)) << b.name << " not on " << b.panel;
    }
}

// The screen's file names an action for every button; the scene binds each to the runner or the
// screen.
TEST_F(GamePlayScene, EveryButtonOfTheScreenIsBoundToItsAction) {
    std::vector<std::string> names;
    world->forEachObject([&](engine::SceneObject& o) {
        auto* b = o.getComponent<engine::Button>();
        // Buttons outside "Canvas" are passed over. One under it that is missing from the list
        // below is still checked for an action.
        if (!b || !under(o, "Canvas")) return;
        names.push_back(o.name());
        EXPECT_TRUE(b->onClick) << o.name() << " does nothing";
    });
    // The walk above would pass on a screen without buttons, so the expected ones are also asked
    // for by name.
    for (const char* name :
         {"start", "weapons", "value", "resell", "back", "next", "revive", "retry", "skip"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// The upgrade buttons' backgrounds: grey ("GET") while the coins fall short of the price, green
// once they reach it.
TEST_F(GamePlayScene, UpgradeBackgroundsShowWhetherTheCoinsReachThePrice) {
    CanvasManager* screen = CanvasManager::instance.get();
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(screen && gm);
    for (const engine::Handle<engine::Image>& image : {screen->valueImage, screen->resellImage}) {
        ASSERT_TRUE(image);
        SCOPED_TRACE(image->object().name());
        // The coins are set first and a frame is run before looking, which gives the screen its
        // chance to redraw the background from the new balance.
        gm->Setcoin(0);
        world->frame(kStep);
        EXPECT_EQ(image->sprite, "button_upgrade_get");
        // This is a copy, taken before the coins change, so the grey check does not see the later
        // green.
        const engine::Color shortOfCoins = image->color;
        EXPECT_LT(std::abs(shortOfCoins.g - shortOfCoins.r), 0.1f) << "grey";
        gm->Setcoin(1000);
        world->frame(kStep);
        EXPECT_EQ(image->sprite, "button_upgrade");
        EXPECT_GT(image->color.g, image->color.r + 0.3f) << "green";
    }
}

// The "+$" of money won flies from under the top row up to just under the balance, fading out,
// and is gone after its two seconds.
TEST_F(GamePlayScene, MoneyLabelFliesUpTowardsTheBalanceAndFades) {
    // The label is made under "ingame", which is shown once the run has started, so "start" comes
    // first.
    ASSERT_TRUE(buttonNamed("start").press());
    CanvasManager::instance->instantiate_money_anim();
    engine::SceneObject* made = named("ingame").findChild("money_anim");
    ASSERT_NE(made, nullptr);
    // A handle turns false when its object is destroyed, which a bare pointer cannot show; the
    // last check of the test depends on that.
    const engine::Handle<engine::SceneObject> label = made->handle();
    ASSERT_TRUE(label->uiRect);
    // Screen y grows downwards here: flying up means that y gets smaller, ending near 0.17.
    const float from = label->uiRect->y;
    for (int i = 0; i < 60; ++i) world->frame(kStep);
    ASSERT_TRUE(label);
    EXPECT_LT(label->uiRect->y, from - 0.05f);
    // One second is half of the label's life, so about half of its opacity should be left.
    const float alpha = label->getComponent<engine::UiText>()->color.a;
    EXPECT_GT(alpha, 0.3f);
    EXPECT_LT(alpha, 0.7f);
    // 60 + 55 = 115 frames are about 1.92 seconds, just before the end, so the label must still
    // exist and be almost at its goal. The 10 frames after that bring it to about 2.08 seconds,
    // when it must be gone.
    for (int i = 0; i < 55; ++i) world->frame(kStep);
    ASSERT_TRUE(label);
    EXPECT_NEAR(label->uiRect->y, 0.17f, 0.01f) << "just under the balance";
    for (int i = 0; i < 10; ++i) world->frame(kStep);
    EXPECT_FALSE(label);
}

TEST_F(GamePlayScene, StartTapSetsTheRunnerRunningAndSwapsThePanels) {
    PlayerShoes* runner = PlayerShoes::Instance.get();
    // The start position is read before the tap, so the distance below covers just the second of
    // running.
    const float z0 = runner->object().position().z;
    ASSERT_TRUE(buttonNamed("start").press());
    EXPECT_TRUE(runner->gamerun);
    EXPECT_FALSE(named("taptostart").activeSelf());
    EXPECT_FALSE(named("swipe").activeSelf());
    EXPECT_TRUE(named("ingame").activeSelf());
    for (int i = 0; i < 60; ++i) world->frame(kStep);
    // After 60 frames the runner should have covered one second's worth of speed_player along z,
    // give or take one unit.
    EXPECT_NEAR(runner->object().position().z - z0, runner->speed_player, 1.0f);
}

TEST_F(GamePlayScene, TrackIsBuiltFromModulesOfThreeToSixPieces) {
    GameController* builder = GameController::instance.get();
    ASSERT_TRUE(builder);
    EXPECT_GE(builder->modules.size(), 4u);
    EXPECT_GE(builder->mat.size(), 3u);
    std::set<std::string> tags;
    for (const engine::Template& m : builder->modules) {
        // The copy is placed at z = -500, far from the track that the level has built, and is
        // destroyed again at the end of the round.
        auto copy = world->instantiate(m, {0, 0, -500});
        EXPECT_GE(copy->childCount(), 3u) << m.name;
        EXPECT_LE(copy->childCount(), 6u) << m.name;
        // The world visits every object, the built track included. Walking up from o itself and
        // looking for the copy keeps the tags to this module, its root object included.
        copy->world().forEachObject([&](engine::SceneObject& o) {
            for (engine::SceneObject* p = &o; p; p = p->parent())
                if (p == copy.get()) tags.insert(o.tag());
        });
        world->destroy(copy);
    }
    for (const char* tag : {"opera", "red", "yellow", "pink", "wall", "barrell", "gateAnim"})
        EXPECT_TRUE(tags.count(tag)) << "no module carries " << tag;
    // A frame passes after the copies are destroyed, because the lookups and counts below are
    // meant for the level's own track.
    world->frame(kStep);

    // Level 0: start module and two modules, the end section behind the last piece.
    EXPECT_EQ(builder->moduleNum, 2);
    engine::SceneObject& end = named("EndSection");
    EXPECT_EQ(builder->EndSection.get(), &end);
    // The builder's distance is the z at which the end section is placed, so the two must agree.
    EXPECT_FLOAT_EQ(end.position().z, static_cast<float>(builder->distance));
    EXPECT_GT(builder->distance, 3 * builder->increase);
    for (const char* part : {"finish", "endgate"}) EXPECT_EQ(named(part).tag(), part);
    EXPECT_TRUE(under(named("finish"), "EndSection"));
    EXPECT_EQ(all<OperationsOneDoorEnd>().size(), 1u);
    EXPECT_TRUE(world->findWithTag("final_pos"));
}

TEST_F(GamePlayScene, DoorPairsStandEitherSideAndAreLinked) {
    int startPairs = 0;
    const auto pairs = all<OperationsTwoDoors>();
    ASSERT_GE(pairs.size(), 3u);
    for (OperationsTwoDoors* pair : pairs) {
        // A bool adds 0 or 1, so this counts the start pairs; exactly one is expected on the whole
        // track.
        startPairs += pair->is_start_op;
        OperationType* a = pair->collider1.get();
        OperationType* b = pair->collider2.get();
        ASSERT_TRUE(a && b);
        // The link must run both ways, so that either door of a pair can reach the other one.
        EXPECT_EQ(a->other_collider.get(), b);
        EXPECT_EQ(b->other_collider.get(), a);
        // The first door stands to the left, with x between -6 and -4, the second to the right,
        // between 4 and 6. Swapped doors would fail here.
        EXPECT_NEAR(a->object().position().x, -5, 1);
        EXPECT_NEAR(b->object().position().x, 5, 1);
        for (OperationType* d : {a, b}) {
            EXPECT_EQ(d->object().tag(), "opera");
            auto* c = d->object().getComponent<engine::BoxCollider>();
            ASSERT_TRUE(c);
            EXPECT_TRUE(c->isTrigger);
            EXPECT_TRUE(d->active);
        }
        EXPECT_FALSE(pair->text_1->text.empty()) << "the pair drew its numbers";
    }
    EXPECT_EQ(startPairs, 1);
}

TEST_F(GamePlayScene, CameraFollowsTheRunnerAndHasAFinishMove) {
    engine::SceneObject* cam = PlayerShoes::Instance->cameraAnim.get();
    auto* follow = cam->getComponent<CamFollow>();
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->target.get(), &PlayerShoes::Instance->object());
    auto* anim = cam->getComponent<engine::Animator>();
    // While the animator is off, the camera just follows its target. Were it on from the start,
    // the finish move would play during the run.
    EXPECT_FALSE(anim->enabled()) << "the finish move waits for the finish";
    ASSERT_TRUE(anim->motion);
    // The finish move acts on the follower's offset and not on the camera's position, so the
    // offset is what gets compared, two seconds after switching the animator on.
    const engine::Vec3 before = follow->ofsset;
    anim->setEnabled(true);
    for (int i = 0; i < 120; ++i) world->frame(kStep);
    EXPECT_NE(follow->ofsset, before);
}

TEST_F(GamePlayScene, ADragAcrossTheScreenCrossesTheTrack) {
    PlayerShoes* runner = PlayerShoes::Instance.get();
    ASSERT_TRUE(buttonNamed("start").press());
    engine::Input& input = world->input();
    const float y = world->screenSize().y / 2;
    // Moves the pressed pointer in equal steps, one per frame: i = 0 puts it at from, i = 15
    // halfway and i = 30 at to. The release gets a frame of its own, so that the next drag starts
    // as a new touch and not as a jump of this one.
    const auto drag = [&](float from, float to) {
        constexpr int frames = 30;
        for (int i = 0; i <= frames; ++i) {
            input.setPointer(true, {from + (to - from) * static_cast<float>(i) / frames, y});
            world->frame(kStep);
        }
        input.setPointer(false, {to, y});
        world->frame(kStep);
    };
    // The first drag has to bring the runner from the middle to the left edge, the second from
    // there to the right edge, at least 21 units in a single sweep.
    drag(world->screenSize().x, 0);
    EXPECT_LE(runner->object().position().x, -10.5f);
    drag(0, world->screenSize().x);
    EXPECT_GE(runner->object().position().x, 10.5f);
    EXPECT_TRUE(runner->gamerun) << "nothing stands in the way before the first gate";
}

TEST_F(GamePlayScene, TheFinishLineSpansTheWholeTrack) {
    engine::SceneObject& finish = named("finish");
    auto* line = finish.getComponent<engine::BoxCollider>();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isTrigger);
    // Half the width less the distance of the box's centre from x = 0 is how far it reaches on its
    // shorter side. A box 30 wide with its centre at x = 2 covers 15 - 2 = 13 there, and that must
    // not be less than the half width of the track.
    EXPECT_GE(line->size().x / 2 - std::abs(finish.position().x + line->center().x),
              PlayerShoes::kTrackHalfWidth);
    // Sliding doors swing between x = 0 and 15; every other piece keeps to the track.
    for (OperationsOneDoor* door : all<OperationsOneDoor>()) {
        const float x = door->object().position().x;
        if (door->animated) {
            EXPECT_GE(x, 0);
            EXPECT_LE(x, 15);
        } else {
            EXPECT_LE(std::abs(x), PlayerShoes::kTrackHalfWidth);
        }
    }
}

TEST_F(GamePlayScene, ARunWithoutSteeringEndsOnAResultPanel) {
    // A fixed seed makes the draws from here on the same in each test run. What was drawn while
    // the scene loaded came before it.
    world->random().seed(7);
    ASSERT_TRUE(buttonNamed("start").press());
    bool ended = false;
    // The limit is 5400 frames, 90 seconds of play, so a run that never ends fails the test
    // instead of hanging it. Winning and losing are both accepted.
    for (int i = 0; i < 60 * 90 && !ended; ++i) {
        world->frame(kStep);
        ended = named("winpanel").activeSelf() || named("losepanel").activeSelf();
    }
    EXPECT_TRUE(ended);
}

// The box held over the head falls onto the road when the run is lost (it does not hang in the
// air over the fallen runner) and is held up again after a revive.
TEST_F(GamePlayScene, TheHeldBoxFallsToTheRoadWhenTheRunIsLostAndRisesOnRevive) {
    PlayerShoes* runner = PlayerShoes::Instance.get();
    engine::SceneObject& box = named("BoxPlayer");
    // The height is measured from the runner's own position and read anew at each call, so it
    // follows both objects as they move.
    const auto heightOverRoad = [&] { return box.position().y - runner->object().position().y; };
    ASSERT_TRUE(buttonNamed("start").press());
    for (int i = 0; i < 30; ++i) world->frame(kStep);
    EXPECT_GT(heightOverRoad(), 2.5f);
    runner->gamerun = false;  // as a crash or a value below zero ends the run
    for (int i = 0; i < 60; ++i) world->frame(kStep);
    EXPECT_LT(heightOverRoad(), 1.0f) << "the box hangs in the air";
    EXPECT_GT(heightOverRoad(), 0.0f) << "the box sank into the road";
    // The runner runs towards larger z, so a box lying behind has the smaller z.
    EXPECT_LT(box.position().z, runner->object().position().z - 1.5f) << "not behind the runner";
    runner->Revive();
    // Two frames are all the box gets to be back overhead; it must not rise slowly.
    for (int i = 0; i < 2; ++i) world->frame(kStep);
    EXPECT_GT(heightOverRoad(), 2.5f) << "the revived runner does not hold the box up";
}

// The land and the scenery along the verges are a look only: nothing in them collides or takes
// part in the game, and they reach past the far end of the longest level.
TEST_F(GamePlayScene, TheSceneryIsALookOnlyAndLinesTheWholeTrack) {
    engine::SceneObject& env = named("environment");
    // The start value lies below any position in the scene, so the first strip found replaces it.
    float farthest = -1e9f;
    int strips = 0;
    world->forEachObject([&](engine::SceneObject& o) {
        // under() leaves out "environment" itself, which is why its own components are checked
        // separately after the walk.
        if (!under(o, "environment")) return;
        EXPECT_TRUE(o.components().empty()) << o.name() << " takes part in the game";
        if (o.name() == "scenery") {
            ++strips;
            // The far edge of a strip is its centre plus half its depth; the centre alone would
            // make the scenery seem to end too early.
            farthest = std::max(farthest, o.position().z + o.visual->size.z / 2);
        }
    });
    EXPECT_TRUE(env.components().empty());
    EXPECT_GT(strips, 0);
    // Three modules of at most six pieces, then the end section with its closet.
    const float longest = 20 + 22 * (1 + 3 * 6) + 40;
    // The length works out as 20 + 22 * 19 + 40 = 478, so the far edge of the last strip must lie
    // beyond z = 478.
    EXPECT_GT(farthest, longest);
}

// A shoe filed into the closet while the level plays makes its box glow for a moment; the shoes
// already in the closet when the level begins do not.
TEST_F(GamePlayScene, AClosetBoxGlowsForAMomentWhenAShoeIsFiledIntoIt) {
    // The shoe is stored before the scene is loaded a second time, so the new closet starts with
    // it. The key's 1 and 2 lead to closetShoes[0] and its child 2: boxes count from one in the
    // key, shoes from zero.
    world->store().setInt(closetKey(1, 2), 1);
    ASSERT_TRUE(world->loadScene("GamePlay"));
    for (int i = 0; i < 3; ++i) world->frame(kStep);
    // The box is looked up after the reload, since the objects of the first load are not the ones
    // on show now.
    engine::SceneObject& box = named("closetShoes[0]");
    const auto glowing = [&] {
        const auto* a = box.getComponent<engine::Animator>();
        if (!a) return false;
        // A box without an animator, or whose animator has no "filing" entry yet, counts as not
        // glowing. find() looks without adding an entry.
        const auto it = a->bools.find("filing");
        return it != a->bools.end() && it->second;
    };
    ASSERT_TRUE(box.child(2)->activeSelf()) << "the stored shoe is not shown";
    EXPECT_FALSE(glowing()) << "a shoe filed in an earlier level glows";
    box.child(5)->setActive(true);  // as the finish files the level's shoe
    world->frame(kStep);
    EXPECT_TRUE(glowing());
    // The glow has two seconds to end by itself; nothing in the test switches it off.
    for (int i = 0; i < 120; ++i) world->frame(kStep);
    EXPECT_FALSE(glowing()) << "the glow does not end";
}

}  // namespace

// The road is whole under every piece: each piece's tile lies on the centre line, meets the next
// one, and never belongs to a door that stands off the centre or slides (it would leave a gap
// and slide with the door). Checked while the sliding doors slide.
TEST_F(GamePlayScene, TheRoadIsWholeUnderEveryPiece) {
    // The road is checked at three moments one second apart, so a tile that moves with a sliding
    // door is caught even if it lies in place at first.
    for (int second = 0; second < 3; ++second) {
        std::vector<std::pair<float, float>> spans;  // z from, z to
        world->forEachObject([&](engine::SceneObject& o) {
            // Tiles of the end section are left out, as are "floor" objects with no visual or no
            // parent, which the lines below read.
            if (o.name() != "floor" || !o.visual || !o.parent() || under(o, "EndSection")) return;
            for (engine::SceneObject* p = o.parent(); p; p = p->parent()) {
                EXPECT_FALSE(p->getComponent<OperationsOneDoor>()) << "a tile rides a door";
                EXPECT_FALSE(p->getComponent<OperationsOneDoorEnd>()) << "a tile rides a door";
            }
            EXPECT_NEAR(o.position().x, 0, 1e-4) << o.parent()->name();
            EXPECT_GE(o.visual->size.x, 2 * PlayerShoes::kTrackHalfWidth);
            const float half = o.visual->size.z / 2;
            spans.emplace_back(o.position().z - half, o.position().z + half);
        });
        // The world's visiting order says nothing about z, and neighbours can be compared only
        // once the spans are sorted by where they begin.
        std::sort(spans.begin(), spans.end());
        // With few or no tiles found, the loop below would have next to nothing to compare and
        // would pass.
        ASSERT_GT(spans.size(), 5u);
        // Each tile must begin no later than the one before it ends, with 0.001 to spare for
        // rounding. If one ends at z = 33, a next start at 33.0005 passes and one at 33.01 is a
        // gap; overlapping tiles are allowed.
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i].first, spans[i - 1].second + 1e-3)
                << "a gap at z " << spans[i].first;
        for (int i = 0; i < 60; ++i) world->frame(kStep);
    }
}
