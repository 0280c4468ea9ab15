// What a player reads on the phone variants' track and screens: the labels of one pair of doors
// at a time, the phone showcase, the win panel's reward, scenery that is only seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/game_content.h"
#include "content/phone_content.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/devil_enemy.h"
#include "run/game_manager.h"
#include "screens/canvas_manager.h"
#include "track/phone_runners.h"
#include "track/shooting_targets.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// The opacity of the label on door `door` of row `row`, as a front end would draw it.
float doorLabelAlpha(engine::World& world, int row, const char* door) {
    engine::SceneObject* gates = world.findByName("gates[" + std::to_string(row) + "]");
    engine::SceneObject* d = gates ? gates->findChild(door) : nullptr;
    engine::SceneObject* text = d ? d->findChild("text") : nullptr;
    const auto* t = text ? text->getComponent<engine::Text3D>() : nullptr;
    EXPECT_NE(t, nullptr) << "row " << row << " door " << door;
    return t ? t->color.a : -1;
}

// A world with the game's scenes, its log silent.
struct SceneWorld {
    std::shared_ptr<engine::DebugLog> log = std::make_shared<engine::DebugLog>();
    std::unique_ptr<engine::World> world;

    explicit SceneWorld(const char* scene) {
        log->toNowhere();
        engine::Services services;
        services.log = log;
        world = std::make_unique<engine::World>(services);
        content::registerScenes(*world, std::make_shared<const content::GameConfig>());
        EXPECT_TRUE(world->loadScene(scene));
        run(3);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world->frame(kStep);
    }
    std::string text(const std::string& name) const {
        const engine::SceneObject* o = world->findByName(name);
        const auto* t = o ? o->getComponent<engine::UiText>() : nullptr;
        return t ? t->text : "<no " + name + ">";
    }
};

TEST(PhoneScenes, OnlyTheRunnersNextPairOfDoorsIsLabelledAtTheStart) {
    struct Case {
        const char* scene;
        const char* door;
    };
    for (const Case& c : {Case{"PhoneEvolution", "up"}, Case{"PhoneChase", "collider1"}}) {
        SCOPED_TRACE(c.scene);
        auto log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        engine::Services services;
        services.log = log;
        engine::World world(services);
        content::registerScenes(world, std::make_shared<const content::GameConfig>());
        ASSERT_TRUE(world.loadScene(c.scene));
        for (int i = 0; i < 3; ++i) world.frame(kStep);
        EXPECT_FLOAT_EQ(doorLabelAlpha(world, 0, c.door), 1.0f);
        for (int row : {1, 2, 5}) EXPECT_FLOAT_EQ(doorLabelAlpha(world, row, c.door), 0.0f) << row;
    }
}

TEST(PhoneScenes, TheEraOfAYearIsTheNewestPhoneTheRacksShowForIt) {
    struct Case {
        std::int32_t year;
        std::size_t era;
    };
    for (const Case& c :
         {Case{INT_MIN, 0}, Case{1980, 0}, Case{1981, 1}, Case{1994, 5}, Case{1995, 5},
          Case{1996, 6}, Case{2003, 10}, Case{2019, 15}, Case{2020, 16}, Case{INT_MAX, 16}})
        EXPECT_EQ(content::phoneEraOf(c.year), c.era) << c.year;
}

// The win panel pays as the shoe runner's does and shows it: the coins added to the balance, and
// the phone and year the run reached (not the 0 the finish counts down to).
TEST(PhoneScenes, TheWinPanelShowsTheCoinsPaidAndTheYearReached) {
    for (const char* scene : {"PhoneEvolution", "PhoneChase"}) {
        SCOPED_TRACE(scene);
        SceneWorld s(scene);
        std::int32_t* year = nullptr;
        if (auto* e = s.world->findByName("Evolution")) {
            auto* runner = e->getComponent<Evolution>();
            runner->PlayGame();
            year = &runner->counter;
        } else {
            auto* runner = s.world->findByName("Player")->getComponent<Player>();
            runner->gamerun = true;
            year = &runner->counter;
        }
        *year = 2009;
        s.run(2);
        // The run ends; the year drops to 0 as the evolution's count-down leaves it.
        if (auto* e = s.world->findByName("Evolution"))
            e->getComponent<Evolution>()->gamerun = false;
        else
            s.world->findByName("Player")->getComponent<Player>()->gamerun = false;
        *year = 0;
        GameManager* gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
        const std::int32_t before = gm->Getcoin();
        CanvasManager::instance.get()->Show_win();
        s.run(70);
        ASSERT_TRUE(s.world->findByName("winpanel")->activeSelf());
        EXPECT_EQ(s.text("earned"), "+" + std::to_string(gm->Getcoin() - before));
        EXPECT_EQ(s.text("year"), "2009");
        const engine::SceneObject* prize = s.world->findByName("prize");
        ASSERT_TRUE(prize->visual.has_value());
        EXPECT_EQ(prize->visual->model, content::phoneShowcaseModelName(12));
    }
}

// The showcase only places and sizes the phones that are on: the newest big in the middle, the
// earlier ones beside it without touching one another, and none switched on or off by it.
TEST(PhoneScenes, TheRackShowsTheNewestPhoneBigAndTheEarlierOnesApart) {
    SceneWorld s("PhoneEvolution");
    const auto* runner = s.world->findByName("Evolution")->getComponent<Evolution>();
    engine::SceneObject* rack = runner->TPhones[static_cast<std::size_t>(runner->PhoneNum)].get();
    ASSERT_NE(rack, nullptr);
    const std::set<std::size_t> on = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16};
    for (std::size_t k : on) rack->child(k)->setActive(true);
    s.run(1);
    for (std::size_t k = 0; k < content::kPhoneEras; ++k)
        EXPECT_EQ(rack->child(k)->activeSelf(), on.count(k) == 1) << k;
    const engine::SceneObject& hero = *rack->child(16);
    EXPECT_FLOAT_EQ(hero.localPosition().x, 0);
    struct Box {
        float x0, x1, y0, y1;
    };
    std::vector<Box> boxes;
    for (std::size_t k : on) {
        const engine::SceneObject& p = *rack->child(k);
        ASSERT_TRUE(p.visual.has_value());
        if (k != 16) {
            EXPECT_LT(p.visual->size.y, hero.visual->size.y / 1.5f) << k;
        }
        const engine::Vec3 at = p.localPosition(), half = p.visual->size * 0.5f;
        boxes.push_back({at.x - half.x, at.x + half.x, at.y - half.y, at.y + half.y});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << "phones " << *std::next(on.begin(), static_cast<long>(i))
                               << " and " << *std::next(on.begin(), static_cast<long>(j));
        }
}

// The scenery along the tracks is only seen: nothing in the ground can be touched or found by a
// tag, so the runs are the same with it as without it.
TEST(PhoneScenes, TheGroundAndItsSceneryCarryNoColliderNorTag) {
    for (const char* scene : {"PhoneEvolution", "PhoneChase"}) {
        SCOPED_TRACE(scene);
        SceneWorld s(scene);
        engine::SceneObject* ground = s.world->findByName("environment");
        ASSERT_NE(ground, nullptr);
        ASSERT_NE(ground->findChild("scenery"), nullptr);
        EXPECT_GT(ground->findChild("scenery")->childCount(), 50u);
        std::vector<const engine::SceneObject*> todo = {ground};
        while (!todo.empty()) {
            const engine::SceneObject* o = todo.back();
            todo.pop_back();
            EXPECT_TRUE(o->components().empty()) << o->name();
            EXPECT_TRUE(o->tag().empty()) << o->name();
            for (std::size_t i = 0; i < o->childCount(); ++i) todo.push_back(o->child(i));
        }
    }
}

// What the bullets break comes apart into pieces of its own: a wall's bricks tile its whole width
// in rows, a barrel's staves ring the drum, each piece a still body under its obstacle until the
// break lets it fall; the barrel's drum takes one of its colours and a devil its motion and label.
TEST(PhoneScenes, WallsBarrelsAndDevilsComeWithTheirOwnPieces) {
    for (const char* scene : {"PhoneEvolution", "PhoneChase"}) {
        SCOPED_TRACE(scene);
        SceneWorld s(scene);
        std::size_t walls = 0, barrels = 0, devils = 0;
        const auto still = [](const engine::SceneObject& piece, const engine::SceneObject& root) {
            const auto* body = piece.getComponent<engine::Rigidbody>();
            EXPECT_EQ(piece.parent(), &root) << piece.name();
            ASSERT_NE(body, nullptr) << piece.name();
            EXPECT_TRUE(body->isKinematic()) << piece.name();
            EXPECT_TRUE(body->useGravity) << piece.name();
        };
        for (const auto& r : s.world->roots()) {
            if (!r) continue;
            if (const auto* wall = r->getComponent<WallObstacle>()) {
                ++walls;
                SCOPED_TRACE(r->name());
                const auto* box = wall->obstacle.get()
                                      ? wall->obstacle.get()->getComponent<engine::BoxCollider>()
                                      : nullptr;
                ASSERT_NE(box, nullptr);
                ASSERT_NE(wall->text.get(), nullptr);
                const float half = box->size().x / 2;
                ASSERT_GE(wall->wall_parts.size(), 6u);
                ASSERT_EQ(wall->wall_parts.size() % 3, 0u);
                const std::size_t across = wall->wall_parts.size() / 3;
                float left = half, right = -half, covered = 0;
                for (std::size_t i = 0; i < wall->wall_parts.size(); ++i) {
                    const engine::SceneObject* piece = wall->wall_parts[i].get();
                    ASSERT_NE(piece, nullptr);
                    EXPECT_EQ(piece->name(), "wall_parts[" + std::to_string(i) + "]");
                    still(*piece, *r);
                    ASSERT_TRUE(piece->visual.has_value());
                    if (i >= across) continue;  // the first row
                    const float pitch = half * 2 / static_cast<float>(across);
                    EXPECT_LT(piece->visual->size.x, pitch);
                    left = std::min(left, piece->localPosition().x - pitch / 2);
                    right = std::max(right, piece->localPosition().x + pitch / 2);
                    covered += pitch;
                }
                EXPECT_NEAR(left, -half, 1e-4f);
                EXPECT_NEAR(right, half, 1e-4f);
                EXPECT_NEAR(covered, 2 * half, 1e-4f);
            }
            if (const auto* barrel = r->getComponent<BarrellObstacle>()) {
                ++barrels;
                SCOPED_TRACE(r->name());
                ASSERT_EQ(barrel->barrell_parts.size(), 8u);
                std::set<const engine::SceneObject*> staves;
                for (const auto& h : barrel->barrell_parts) {
                    ASSERT_NE(h.get(), nullptr);
                    still(*h.get(), *r);
                    staves.insert(h.get());
                }
                EXPECT_EQ(staves.size(), 8u);
                ASSERT_EQ(barrel->mats.size(), 3u);
                const auto* drum =
                    barrel->obstacle.get()
                        ? barrel->obstacle.get()->getComponent<engine::MeshRenderer>()
                        : nullptr;
                ASSERT_NE(drum, nullptr);
                EXPECT_TRUE(std::any_of(
                    barrel->mats.begin(), barrel->mats.end(),
                    [&](const engine::Material& m) { return m.color == drum->material.color; }));
            }
            if (const auto* devil = r->getComponent<DevilEnemy>()) {
                ++devils;
                EXPECT_NE(devil->anim.get(), nullptr);
                ASSERT_NE(devil->text.get(), nullptr);
                EXPECT_FALSE(devil->text.get()->text.empty());
                EXPECT_TRUE(devil->anim.get() && devil->anim.get()->motion);
            }
        }
        EXPECT_GT(walls, 0u);
        EXPECT_GT(barrels, 0u);
        EXPECT_GT(devils, 0u);
    }
}

// The loot a shot target drops shows as a "+$" that flies up to just under the coin balance.
TEST(PhoneScenes, MoneyWonFliesUpToTheBalance) {
    for (const char* scene : {"PhoneEvolution", "PhoneChase"}) {
        SCOPED_TRACE(scene);
        SceneWorld s(scene);
        ASSERT_NE(CanvasManager::instance, nullptr);
        auto* start = s.world->findByName("start")->getComponent<engine::Button>();
        ASSERT_TRUE(start && start->onClick);
        start->onClick();  // the run's display shows
        CanvasManager::instance->instantiate_money_anim();
        engine::SceneObject* ingame = s.world->findByName("ingame");
        engine::SceneObject* made = ingame ? ingame->findChild("money_anim") : nullptr;
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->uiRect);
        const engine::Handle<engine::SceneObject> label = made->handle();
        s.run(115);
        ASSERT_TRUE(label);
        EXPECT_NEAR(label->uiRect->y, 0.17f, 0.01f);
        EXPECT_LT(label->getComponent<engine::UiText>()->color.a, 0.1f);
    }
}

// The lose panel's buttons, in order, with the labels a player reads: a caught car is not revived.
// Evolution's REVIVE starts its run again from 1980.
TEST(PhoneScenes, TheLosePanelOffersItsScenesWaysOn) {
    struct Case {
        const char* scene;
        std::vector<std::pair<std::string, std::string>> buttons;
    };
    const std::pair<std::string, std::string> retry{"retry", "RETRY"},
        skip{"skip", "SKIP LEVEL (AD)"};
    for (const Case& c : {Case{"PhoneEvolution", {{"revive", "REVIVE"}, retry, skip}},
                          Case{"PhoneChase", {retry, skip}}}) {
        SCOPED_TRACE(c.scene);
        SceneWorld s(c.scene);
        engine::SceneObject* lose = s.world->findByName("losepanel");
        ASSERT_NE(lose, nullptr);
        std::vector<std::pair<std::string, std::string>> buttons;
        for (std::size_t k = 0; k < lose->childCount(); ++k)
            if (const auto* b = lose->child(k)->getComponent<engine::Button>()) {
                buttons.emplace_back(lose->child(k)->name(), b->label);
                EXPECT_TRUE(b->onClick) << lose->child(k)->name();
            }
        EXPECT_EQ(buttons, c.buttons);
        if (auto* e = s.world->findByName("Evolution")) {
            auto* runner = e->getComponent<Evolution>();
            ASSERT_NE(runner, nullptr);
            runner->gamerun = false;
            runner->counter = 1994;
            lose->findChild("revive")->getComponent<engine::Button>()->onClick();
            EXPECT_TRUE(runner->gamerun);
            EXPECT_EQ(runner->counter, 1980);
        }
    }
}

}  // namespace
