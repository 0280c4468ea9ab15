/*
 * Checks that content files are turned into working game objects and that faults in them are
 * reported with file and line. Most tests make a library from texts held in memory, from a folder
 * or from the built-in content, then build prefabs or modules into a world and look at the
 * objects, their components and the references between them. Some faults show when the texts are
 * read and others only when objects are made, so the fault table runs those two stages apart. The
 * tests of the command line copy the shipped content to a scratch folder, spoil one place in it
 * and run the game as a separate process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/game_content.h"
#include "content/gameplay_screen.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/operation_type.h"
#include "shoe_runner_process.h"
#include "track/operation_gates.h"

namespace {

using Files = std::map<std::string, std::string>;

// A set around one module, so that a module's faults can be shown with everything else good.
Files withSet(Files files) {
    // Adding with emplace leaves a file alone if the caller already has one under the same path,
    // so a case can bring its own set or start prefab and get only what it lacks.
    files.emplace("sets/s/set.toml", "format = 1\nkind = \"set\"\nstart = \"p\"\n");
    files.emplace("prefabs/p.toml", "format = 1\nkind = \"prefab\"\n[[objects]]\nname = \"p\"\n");
    return files;
}

// Gives the message of the first content error, or an empty text when there is none. Reading
// always happens, building only on request; an exception of another type is not caught and fails
// the test that called.
std::string errorOf(const Files& files, bool build) {
    try {
        auto lib = content::ContentLibrary::fromTexts(files);
        if (build) lib->checkBuilds();
    } catch (const content::ContentError& e) {
        return e.what();
    }
    return "";
}

TEST(ContentFiles, FaultsNameTheFileTheLineAndWhatWasExpected) {
    const std::string prefab = "format = 1\nkind = \"prefab\"\n";
    struct Case {
        const char* what;
        Files files;
        bool build;  // found only once objects are made
        // Only the beginning of the message. Cases whose message lists known names or carries the
        // parser's wording can stop early, so adding a component does not break them.
        std::string expected;
    };
    const Case cases[] = {
        {"a misspelt component",
         {{"prefabs/x.toml", prefab + "[[objects]]\nname = \"a\"\n[[objects.components]]\n"
                                      "type = \"BoxColider\"\n"}},
         false,
         "content/prefabs/x.toml:6: unknown component 'BoxColider' (expected one of "
         "BoxCollider, "},
        {"a field the component lacks",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"BoxCollider\"\nsizes = [1, 1, 1]\n"}},
         false,
         "content/prefabs/x.toml:6: unknown field 'sizes' of BoxCollider (expected one of "
         "enabled, isTrigger, center, size)"},
        {"a field of the wrong type",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"BoxCollider\"\nsize = [1, 1]\n"}},
         false,
         "content/prefabs/x.toml:6: field 'size': expected three numbers [x, y, z]"},
        {"a price list with a fraction in it",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"manageskin\"\nprice = [100, 2.5]\n"}},
         false,
         "content/prefabs/x.toml:6: field 'price': expected a whole number"},
        {"a price out of the whole numbers' range",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"manageskin\"\nprice = [100, 3000000000]\n"}},
         false,
         "content/prefabs/x.toml:6: field 'price': expected a whole number"},
        {"colours that do not come four to a colour",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"BarrellObstacle\"\nmats = [1, 0, 0, 1, 0, 1]\n"}},
         false,
         "content/prefabs/x.toml:6: field 'mats': expected colours [r, g, b, a, ...]: four numbers "
         "to a colour"},
        {"an unknown key of an object",
         {{"prefabs/x.toml", prefab + "[[objects]]\nname = \"a\"\nposition = [0, 0, 0]\n"
                                      "colour = [1, 1, 1]\n"}},
         false,
         "content/prefabs/x.toml:6: unknown key 'colour' in an object (expected one of name, "},
        {"no format",
         {{"prefabs/x.toml", "kind = \"prefab\"\n"}},
         false,
         "content/prefabs/x.toml:1: missing 'format = 1'"},
        {"a newer format",
         {{"prefabs/x.toml", "format = 2\nkind = \"prefab\"\n"}},
         false,
         "content/prefabs/x.toml:1: format 2 is newer than this game reads (1)"},
        {"a file in the wrong folder",
         {{"prefabs/x.toml", "format = 1\nkind = \"scene\"\n"}},
         false,
         "content/prefabs/x.toml:2: kind 'scene' where this folder holds prefab files"},
        {"TOML that does not parse",
         {{"scenes/x.toml", "format = 1\nkind = \"scene\"\n[[obj\n"}},
         false,
         "content/scenes/x.toml:3: "},
        {"a misspelt name in an expression",
         {{"prefabs/x.toml", prefab + "[params]\nwidth = 2.0\n[[objects]]\nposition = "
                                      "[\"= widht / 2\", 0, 0]\n"}},
         false,
         "content/prefabs/x.toml:6: expression ' widht / 2': unknown name 'widht' (expected a "
         "parameter or a game value: width, "},
        {"an expression that does not parse",
         {{"prefabs/x.toml", prefab + "[[objects]]\nposition = [\"= (1 + 2\", 0, 0]\n"}},
         false,
         "content/prefabs/x.toml:4: expression ' (1 + 2': expected ')'"},
        {"an instance of no prefab",
         {{"scenes/x.toml", "format = 1\nkind = \"scene\"\n[[objects]]\nprefab = \"wal\"\n"},
          {"prefabs/wall.toml", prefab + "[[objects]]\n"}},
         false,
         "content/scenes/x.toml:4: unknown prefab 'wal' (expected one of wall)"},
        {"a parameter the prefab does not declare",
         {{"scenes/x.toml",
           "format = 1\nkind = \"scene\"\n[[objects]]\nprefab = \"wall\"\nparams = { x2 = 3 }\n"},
          {"prefabs/wall.toml", prefab + "[params]\nx0 = 0.0\nx1 = 1.0\n[[objects]]\n"}},
         false,
         "content/scenes/x.toml:5: prefab 'wall' has no parameter 'x2' (expected x0, x1)"},
        {"a prefab that uses itself",
         {{"prefabs/a.toml", prefab + "[[objects]]\nprefab = \"b\"\n"},
          {"prefabs/b.toml", prefab + "[[objects]]\nprefab = \"a\"\n"}},
         false,
         "content/prefabs/a.toml:1: prefab 'a' uses itself"},
        {"an unknown motion",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"Animator\"\nmotion = \"arch_bar\"\n"}},
         false,
         "content/prefabs/x.toml:6: field 'motion': unknown motion 'arch_bar' (expected one of "
         "arch_bars"},
        {"a module without its difficulty",
         withSet({{"sets/s/modules/m.toml",
                   "format = 1\nkind = \"module\"\n[[objects]]\nprefab = \"p\"\n"}}),
         false, "content/sets/s/modules/m.toml:1: a module needs 'difficulty' (one of gentle, "},
        {"a pool naming no module",
         {{"sets/s/set.toml", "format = 1\nkind = \"set\"\nstart = \"p\"\npool = [\"m2\"]\n"},
          {"prefabs/p.toml", prefab + "[[objects]]\n"}},
         false,
         "content/sets/s/set.toml:4: pool: no module named 'm2' in this set"},
        {"a reference to no object",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"OperationsTwoDoors\"\ncollider1 = \"collider1\"\n"}},
         true,
         "content/prefabs/x.toml:6: field 'collider1': 'collider1' names no object (from 'x')"},
        {"a reference to an object without the component",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"OperationsTwoDoors\"\ncollider1 = \"c\"\n[[objects]]\n"
                                      "name = \"c\"\n"}},
         true,
         "content/prefabs/x.toml:6: field 'collider1': object 'c' has no OperationType"},
        {"a position of two numbers",
         {{"prefabs/x.toml", prefab + "[[objects]]\nposition = [1, 2]\n"}},
         true,
         "content/prefabs/x.toml:4: key 'position': expected three numbers [x, y, z]"},
        {"a list of references that is one path",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"Car\"\nmoney = \"m\"\n"}},
         false,
         "content/prefabs/x.toml:6: field 'money': expected a list of paths"},
        {"a list of references, one to an object without the component",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"Car\"\nmoney = [\"a\", \"b\"]\n[[objects]]\n"
                                      "name = \"a\"\n[[objects.components]]\ntype = "
                                      "\"Rigidbody\"\n[[objects]]\nname = \"b\"\n"}},
         true,
         "content/prefabs/x.toml:6: field 'money': object 'b' has no Rigidbody"},
        {"a prefab field naming no prefab",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"Pistol\"\nbullet_pref = \"bulet\"\n"}},
         true,
         "content/prefabs/x.toml:6: field 'bullet_pref' of Pistol: no prefab named 'bulet'"},
        {"a path of points that is not in threes",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"PathFollower\"\npath = [0, 0, 0, 1, 2, 3, 4]\n"}},
         false,
         "content/prefabs/x.toml:6: field 'path': expected points"},
        {"a list of texts holding a number",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"SpriteTints\"\nsprites = [\"a\", 2]\n"}},
         true,
         "content/prefabs/x.toml:6: field 'sprites' of SpriteTints: expected a text in the list"},
        {"a list of texts that is one text",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"SpriteTints\"\nsprites = \"a\"\n"}},
         false,
         "content/prefabs/x.toml:6: field 'sprites': expected a list of texts"},
        {"colours that are not in fours",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"SpriteTints\"\ntints = [1, 1, 1, 1, 1]\n"}},
         false,
         "content/prefabs/x.toml:6: field 'tints': expected colours [r, g, b, a, ...]: four "
         "numbers to a colour"},
        {"an unknown banner position",
         {{"prefabs/x.toml", prefab + "[[objects]]\n[[objects.components]]\ntype = "
                                      "\"ShowSmallBanner\"\nSmallBannerPos = \"Middle\"\n"}},
         false,
         "content/prefabs/x.toml:6: field 'SmallBannerPos': unknown value 'Middle' (expected one "
         "of Top, Bottom, "},
        {"an unknown generator",
         {{"scenes/x.toml",
           "format = 1\nkind = \"scene\"\n[[objects]]\ngenerate = \"chase_row\"\n"}},
         false,
         "content/scenes/x.toml:4: unknown generator 'chase_row' (expected one of "},
        {"amend with a name",
         {{"scenes/x.toml",
           "format = 1\nkind = \"scene\"\n[[objects]]\namend = \"a\"\nname = \"b\"\n"}},
         false,
         "content/scenes/x.toml:5: 'name' does not go with 'amend'"},
        {"amend naming no object",
         {{"scenes/x.toml", "format = 1\nkind = \"scene\"\n[[objects]]\namend = \"a\"\n"}},
         true,
         "content/scenes/x.toml:3: amend 'a' names no object"},
        {"a scene extending no scene",
         {{"scenes/x.toml", "format = 1\nkind = \"scene\"\nextends = \"y\"\n"}},
         false,
         "content/scenes/x.toml:3: extends: no scene named 'y'"},
        {"a name neither the scene nor the one it extends declares",
         {{"scenes/x.toml",
           "format = 1\nkind = \"scene\"\nextends = \"y\"\n[[objects]]\n"
           "position = [\"= z0\", 0, 0]\n"},
          {"scenes/y.toml", "format = 1\nkind = \"scene\"\n[params]\nz1 = 1.0\n"}},
         false,
         "content/scenes/x.toml:5: unknown name 'z0' (expected a parameter of this scene or of "
         "those it extends (z1) or a game value)"},
        {"a set naming a scene file that does not exist",
         {{"sets/s/set.toml",
           "format = 1\nkind = \"set\"\nstart = \"p\"\nscenes = { PhoneChase = \"Chase\" }\n"},
          {"prefabs/p.toml", prefab + "[[objects]]\n"},
          {"sets/s/modules/m.toml",
           "format = 1\nkind = \"module\"\ndifficulty = \"easy\"\n[[objects]]\nprefab = \"p\"\n"}},
         false,
         "content/sets/s/set.toml:4: scenes: PhoneChase: no scene file named 'Chase'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = errorOf(c.files, c.build);
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        if (c.build) {
            // A fault marked for building must get through reading without a word. This keeps the
            // flag honest: a check that moves to the reading stage fails here until its case is
            // changed.
            EXPECT_EQ(errorOf(c.files, false), "") << "found before building";
        }
    }
}

// A module as written: pieces numbered in order, a prefab's parameters sizing what it makes,
// references between its objects bound to the objects' components, the game's values and named
// motions in place.
TEST(ContentFiles, AModuleFileBuildsItsObjectsIntoTheWorld) {
    const auto library = content::builtInContent()->library;
    const content::ContentSet& classic = *library->set("classic");
    // The two settings changed here are looked for again in the built objects: 30 as the length of
    // each floor and 7.5 as the sliding speed of the single door. They show that the content takes
    // its numbers from the config it is given.
    content::GameConfig config;
    config.track.increase = 30;
    config.gates.slide_speed = 7.5f;
    content::ContentBindings bindings;
    // The content does not see the config itself but a set of named values made from it. The
    // config has to be filled in before this call, since the values are computed here.
    bindings.values =
        std::make_shared<const content::ContentValues>(content::contentValues(config));

    engine::World world;
    // A template makes nothing by itself; the objects appear when the world instantiates it. It is
    // checked first because the result of instantiating is dereferenced straight away.
    const engine::Template t = library->moduleTemplate(classic, "module_gates", bindings);
    ASSERT_TRUE(t);
    engine::SceneObject& m = *world.instantiate(t, {0, 0, 100});
    EXPECT_EQ(m.name(), "module_gates");
    ASSERT_EQ(m.childCount(), 6u);
    // The names follow the order of the pieces in the file, counted from 0, and the later checks
    // pick pieces by the same index.
    for (std::size_t i = 0; i < m.childCount(); ++i) {
        SCOPED_TRACE(i);
        engine::SceneObject& piece = *m.child(i);
        EXPECT_EQ(piece.name(), "piece" + std::to_string(i));
        ASSERT_NE(piece.findChild("floor"), nullptr);
        EXPECT_FLOAT_EQ(piece.findChild("floor")->visual->size.z, 30);
    }

    // The walls from x0 to x1: -11 ... -3.5 and 3.5 ... 11.
    engine::SceneObject& walls = *m.child(2);
    ASSERT_EQ(walls.childCount(), 3u);
    // Child 0 is passed over, as the walls are the second and third children. A wall from 3.5 to
    // 11 is 11 - 3.5 = 7.5 wide and centred at (3.5 + 11) / 2 = 7.25; its mirror image sits at
    // -7.25, so the absolute value lets one check serve both.
    for (std::size_t w : {1u, 2u}) {
        engine::SceneObject& wall = *walls.child(w);
        EXPECT_EQ(wall.name(), "wall");
        EXPECT_EQ(wall.tag(), "wall");
        EXPECT_FLOAT_EQ(std::abs(wall.localPosition().x), 7.25f);
        ASSERT_NE(wall.getComponent<engine::BoxCollider>(), nullptr);
        // Collider and bricks must both follow the prefab's parameters. If only one did, the
        // runner would hit a wall of another width than the one drawn.
        EXPECT_FLOAT_EQ(wall.getComponent<engine::BoxCollider>()->size().x, 7.5f);
        EXPECT_FLOAT_EQ(wall.findChild("bricks")->visual->size.x, 7.5f);
    }

    // The door pair's gate points at its doors' records, panels and labels; the doors at each
    // other.
    engine::SceneObject& pair = *m.child(1);
    const auto* gate = pair.getComponent<OperationsTwoDoors>();
    ASSERT_NE(gate, nullptr);
    engine::SceneObject* d1 = pair.findChild("collider1");
    engine::SceneObject* d2 = pair.findChild("collider2");
    ASSERT_TRUE(d1 && d2);
    // Addresses are compared, not contents, so a reference bound to an equal component of some
    // other object would fail.
    EXPECT_EQ(gate->collider1.get(), d1->getComponent<OperationType>());
    EXPECT_EQ(gate->collider2.get(), d2->getComponent<OperationType>());
    EXPECT_EQ(gate->sprite2.get(),
              d2->findChild("sprite2")->getComponent<engine::SpriteRenderer>());
    EXPECT_EQ(gate->text_1.get(), d1->findChild("text_1")->getComponent<engine::Text3D>());
    // Each door refers to the other, so no order of making them would let both be bound as they
    // are made; the references can be set only once both doors exist.
    EXPECT_EQ(d1->getComponent<OperationType>()->other_collider.get(),
              d2->getComponent<OperationType>());
    EXPECT_EQ(d2->getComponent<OperationType>()->other_collider.get(),
              d1->getComponent<OperationType>());
    EXPECT_EQ(gate->clr2, config.gates.add_colour);
    // The same component carries a different flag in the start prefab, which a later test expects
    // to be set.
    EXPECT_FALSE(gate->is_start_op);
    EXPECT_FLOAT_EQ(d1->localPosition().x, -5);
    EXPECT_FLOAT_EQ(d1->getComponent<engine::BoxCollider>()->size().x, 9.6f);

    // The single door takes its x and the config's sliding speed.
    engine::SceneObject* single = m.child(5)->findChild("gate");
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->localPosition().x, 5);
    const auto* one = single->getComponent<OperationsOneDoor>();
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->animated);
    // This is the value put into the config above, carried through the named values into the
    // component's field.
    EXPECT_FLOAT_EQ(one->speed, 7.5f);
    EXPECT_EQ(one->collider.get(), single->findChild("collider")->getComponent<OperationType>());

    // The arch's controller is off until the runner passes, and its motion raises the bar.
    engine::SceneObject* arch = m.child(0)->findChild("gateAnim");
    ASSERT_NE(arch, nullptr);
    auto* anim = arch->getComponent<engine::Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_FALSE(anim->enabled());
    ASSERT_TRUE(anim->motion);
    // The motion is called by hand with the object and a time of 0.6, so the bar's height can be
    // checked without running frames and while the animator stays disabled.
    anim->motion(*arch, 0.6f);
    EXPECT_FLOAT_EQ(arch->findChild("bar")->localPosition().y, 9.3f);

    // The pick-up colours its object, tag and look.
    engine::SceneObject* red = m.child(4)->findChild("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->tag(), "red");
    EXPECT_FLOAT_EQ(red->localPosition().x, -7);
    EXPECT_FLOAT_EQ(red->visual->color.r, 0.92f);
}

// An object that has to come early among a scene's, filled in by a prefab once the objects its
// file refers to exist: the components it carries get the file's fields (no second copy), the
// others are added, and it keeps its place among the roots.
TEST(ContentFiles, APrefabBuiltOntoAnObjectFillsInTheComponentsItCarries) {
    // The tint list holds eight numbers, four to a colour, and so gives two colours. The entry "=
    // last" is an expression that takes the parameter's default, which makes the sprites a and b.
    // The path "bar" is looked up from the object itself, while "/track/finish" starts at the
    // roots of the world.
    const auto library = content::ContentLibrary::fromTexts(
        {{"prefabs/screen.toml",
          "format = 1\nkind = \"prefab\"\n[params]\nlast = \"b\"\n"
          "[[objects]]\nname = \"screen\"\nrect = [0, 0, 1, 1]\n"
          "[[objects.components]]\ntype = \"SpriteTints\"\nsprites = [\"a\", \"= last\"]\n"
          "tints = [1, 0, 0, 1, 0, 1, 0, 0.5]\n"
          "[[objects.components]]\ntype = \"RunProgress\"\nbar = \"bar\"\n"
          "finish = \"/track/finish\"\n"
          "[[objects]]\nname = \"bar\"\n[[objects.components]]\ntype = \"Image\"\n"}});
    engine::World world;
    // The screen is made before the track, so it is the first root. The prefab is applied only
    // after the finish exists, because its reference to the finish is bound during that call.
    engine::SceneObject& screen = *world.createObject("Screen");
    // The reference is kept so that the component found afterwards can be compared by address with
    // the one put here.
    auto& tints = screen.addComponent<content::SpriteTints>();
    engine::SceneObject& track = *world.createObject("track");
    engine::SceneObject& finish = *world.createObject("finish", &track);

    library->buildPrefabOnto("screen", screen, {});

    // The object was created as Screen; the name in the prefab's file replaces that one.
    EXPECT_EQ(screen.name(), "screen");
    ASSERT_TRUE(screen.uiRect);
    EXPECT_FLOAT_EQ(screen.uiRect->w, 1);
    EXPECT_EQ(screen.components().size(), 2u) << "the tints it had, and the progress added";
    // The same address as before means the fields were written into the existing component. A
    // second copy would leave whoever holds the first one with stale values.
    EXPECT_EQ(screen.getComponent<content::SpriteTints>(), &tints);
    EXPECT_EQ(tints.sprites, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(tints.tints.size(), 2u);
    EXPECT_EQ(tints.tints[1], (engine::Color{0, 1, 0, 0.5f}));
    auto* progress = screen.getComponent<content::RunProgress>();
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(screen.findChild("bar"), nullptr);
    EXPECT_EQ(progress->bar.get(), screen.findChild("bar")->getComponent<engine::Image>());
    EXPECT_EQ(progress->finish.get(), &finish);
    // Filling in the object must not move it among the roots, where it was first.
    EXPECT_EQ(world.roots().front().get(), &screen);
}

TEST(ContentFiles, TheStartPrefabIsAPairThatOnlyAdds) {
    const auto library = content::builtInContent()->library;
    engine::World world;
    // The prefab is built with no bindings at all, so it must not need any game value that has to
    // be supplied.
    engine::SceneObject& start =
        *world.instantiate(library->prefabTemplate("start_module", {}), {0, 0, 20});
    EXPECT_EQ(start.name(), "start_module");
    ASSERT_NE(start.getComponent<OperationsTwoDoors>(), nullptr);
    EXPECT_TRUE(start.getComponent<OperationsTwoDoors>()->is_start_op);
    EXPECT_EQ(start.child(0)->name(), "floor");
}

TEST(ContentFiles, TheShippedContentChecks) {
    const auto library = content::builtInContent()->library;
    // The check throws at the first fault it meets, so a broken shipped file fails here with its
    // own message.
    EXPECT_NO_THROW(library->checkBuilds());
    for (const std::string& set : library->setNames()) {
        SCOPED_TRACE(set);
        // An empty pool is accepted when a set is read, as the small sets in these tests show, so
        // a shipped set with no modules to draw from has to be caught here.
        EXPECT_FALSE(library->set(set)->pool.empty());
    }
}

TEST(ContentFiles, CheckContentExitsZeroForGoodContentAndTwoNamingTheFault) {
    namespace fs = std::filesystem;
    // With no folder given the check runs on the game's own content. Its exit status is the
    // contract for scripts: 0 for good content, 2 for a fault.
    EXPECT_EQ(shoe_runner_process::run("--check-content").status, 0);

    const fs::path dir = shoe_runner_process::scratch("content", "bad");
    fs::copy(fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content" / "prefabs", dir / "prefabs",
             fs::copy_options::recursive);
    fs::copy(fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content" / "sets", dir / "sets",
             fs::copy_options::recursive);
    fs::copy(fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content" / "scenes", dir / "scenes",
             fs::copy_options::recursive);
    fs::copy(fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content" / "tables", dir / "tables",
             fs::copy_options::recursive);
    // The untouched copy has to pass first, so that the failure further down can only come from
    // the file added in between.
    EXPECT_EQ(shoe_runner_process::run("--check-content '" + dir.string() + "'").status, 0);
    {
        // The inner block closes the stream, which writes out the whole file before the other
        // process reads it. The misspelt prefab is in the sixth line, counting the blank fourth
        // one, as the expected message says.
        std::ofstream out(dir / "sets" / "classic" / "modules" / "module_typo.toml");
        out << "format = 1\nkind = \"module\"\ndifficulty = \"easy\"\n\n[[objects]]\n"
               "prefab = \"door_par\"\n";
    }
    const auto bad = shoe_runner_process::run("--check-content '" + dir.string() + "'");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("module_typo.toml:6: unknown prefab 'door_par'"), std::string::npos)
        << bad.out;
    // The game refuses to start on it too, before it plays anything.
    const auto play = shoe_runner_process::run(
        "--headless --autoplay --levels 1 --fresh --content-dir '" + dir.string() + "'");
    // Playing gives the same status and the same position as checking, so a fault cannot slip by
    // someone who skips the check.
    EXPECT_EQ(play.status, 2);
    EXPECT_NE(play.out.find("module_typo.toml:6:"), std::string::npos) << play.out;

    // A folder that does not exist counts as a fault too; the built-in content is not used in its
    // place.
    EXPECT_EQ(shoe_runner_process::run("--check-content '" + (dir / "none").string() + "'").status,
              2);
    // Here the content is good but the set asked for is not in it, which ends the same way, with
    // status 2 and the name in the message.
    const auto noSet = shoe_runner_process::run("--headless --autoplay --levels 1 --content nope");
    EXPECT_EQ(noSet.status, 2);
    EXPECT_NE(noSet.out.find("no content set named 'nope'"), std::string::npos) << noSet.out;
}

// Files parsed ahead, and the library made of them, are taken by a load only while the text is
// what was parsed: a file changed since is read as it is now, and a file that did not parse
// ahead is reported by the load.
TEST(ContentFiles, ALoadTakesWhatWasParsedAheadOnlyWhereTheTextIsUnchanged) {
    namespace fs = std::filesystem;
    const fs::path dir = shoe_runner_process::scratch("content", "ahead");
    const auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    };
    // The text stops after the equals sign, so each write below completes it with a quoted name.
    // That name becomes the object's name and tells later which version of the file was used.
    const std::string prefab = "format = 1\nkind = \"prefab\"\n[[objects]]\nname = ";
    write("sets/s/set.toml", "format = 1\nkind = \"set\"\nstart = \"p\"\n");
    write("prefabs/p.toml", prefab + "\"before\"\n");
    write("prefabs/q.toml", prefab + "\"q\"\n");
    write("prefabs/broken.toml", "format = 1\nkind = \"prefab\"\n[[objects]\n");
    write("prefabs/notes.txt", "not content");
    write("sets/s/modules/m.toml",
          "format = 1\nkind = \"module\"\ndifficulty = \"easy\"\n[[objects]]\nprefab = \"q\"\n");

    content::ContentParseAhead ahead(dir);
    // Five files are counted: the set, the module and three prefabs. The text file in the prefabs
    // folder is left out because it is not TOML.
    EXPECT_EQ(ahead.files(), 5u);
    // One call handles up to three files and returns true while there is more to do. The first
    // call leaves two files, the second finishes them with the library still to come, and the
    // third finds that it cannot be made and returns false.
    EXPECT_TRUE(ahead.step(3));
    EXPECT_TRUE(ahead.step(3));   // the broken file is left for the load
    EXPECT_FALSE(ahead.step(3));  // and no library is made ahead

    // The function is called on the spot so that the message can be kept in a constant. If the
    // load threw nothing, the text would be empty and the search below would fail.
    const std::string fault = [&] {
        try {
            content::ContentLibrary::load(dir);
        } catch (const content::ContentError& e) {
            return std::string(e.what());
        }
        return std::string();
    }();
    EXPECT_NE(fault.find("broken.toml:3:"), std::string::npos) << fault;

    // With the broken file gone four documents are left. One of them, p, has changed since it was
    // parsed ahead and q has not, so the two names below cover both a fresh reading and a result
    // that may be reused.
    fs::remove(dir / "prefabs" / "broken.toml");
    write("prefabs/p.toml", prefab + "\"after\"\n");
    const auto library = content::ContentLibrary::load(dir);
    EXPECT_EQ(library->documentCount(), 4u);
    engine::World world;
    // A null parent puts the object at the root of the world.
    EXPECT_EQ(library->instantiatePrefab("p", world, nullptr, {}).name(), "after");
    EXPECT_EQ(library->instantiatePrefab("q", world, nullptr, {}).name(), "q");

    // Every file good: the library is made ahead, and taken while no file has changed.
    content::ContentParseAhead again(dir);
    // Counting starts at 1 because the last call, which returns false, is a step as well. With one
    // file a step, four files give four true results, and the fifth call makes the library: 4 + 1
    // = 5.
    std::size_t steps = 1;
    while (again.step(1)) ++steps;
    EXPECT_EQ(steps, again.files() + 1);
    const auto ahead1 = content::ContentLibrary::load(dir);
    // Two loads of unchanged files hand out the very same library object, not merely an equal one.
    EXPECT_EQ(content::ContentLibrary::load(dir), ahead1);
    write("prefabs/q.toml", prefab + "\"changed\"\n");
    const auto changed = content::ContentLibrary::load(dir);
    // The old library is still held at this point, so a new one cannot happen to get its address,
    // and different pointers do mean different libraries.
    EXPECT_NE(changed, ahead1);
    EXPECT_EQ(changed->instantiatePrefab("q", world, nullptr, {}).name(), "changed");
}

// A scene with generated parts is checked by building it as the game does: an entry that names
// as its parent an object the generator did not make is found, with its file and line.
TEST(ContentFiles, CheckContentBuildsTheScenesWithGeneratedParts) {
    namespace fs = std::filesystem;
    const fs::path dir = shoe_runner_process::scratch("content", "scenes");
    for (const char* sub : {"prefabs", "sets", "scenes", "tables"})
        fs::copy(fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content" / sub, dir / sub,
                 fs::copy_options::recursive);
    const fs::path chase = dir / "scenes" / "PhoneChase.toml";
    std::string text;
    {
        std::ifstream in(chase);
        // The file is read whole in an inner block so that the input stream is closed before the
        // same path is opened for writing.
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string from = "parent = \"Canvas/swipe\"";
    const std::size_t at = text.find(from);
    // If the shipped scene no longer contains this text the test stops here. Going on would use an
    // invalid position in the search and the replacement.
    ASSERT_NE(at, std::string::npos);
    // Errors name the line of the entry's [[objects]].
    const std::size_t entry = text.rfind("[[objects]]", at);
    // A line's number is one more than the count of line breaks before it. The replacement below
    // contains no line break, so the number worked out on the original text still holds.
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + entry, '\n'));
    text.replace(at, from.size(), "parent = \"Canvas/swype\"");
    std::ofstream(chase) << text;
    const auto bad = shoe_runner_process::run("--check-content '" + dir.string() + "'");
    EXPECT_EQ(bad.status, 2);
    // The full position is searched for, file and line together, because the output may hold other
    // text around the message.
    EXPECT_NE(bad.out.find("PhoneChase.toml:" + std::to_string(line) +
                           ": parent 'Canvas/swype' names no object"),
              std::string::npos)
        << bad.out;
}

// "GamePlay" is made of prefabs whose references name the objects of others ("/PlayerShoes"):
// checked alone they are left unbound, so the check builds the scene as the game does.
TEST(ContentFiles, CheckContentBuildsTheScenesMadeOfPrefabs) {
    namespace fs = std::filesystem;
    const fs::path dir = shoe_runner_process::scratch("content", "prefab-scenes");
    for (const char* sub : {"prefabs", "sets", "scenes", "tables"})
        if (fs::exists(fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content" / sub))
            fs::copy(fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content" / sub, dir / sub,
                     fs::copy_options::recursive);
    const fs::path hud = dir / "prefabs" / "gameplay" / "hud.toml";
    std::string text;
    {
        std::ifstream in(hud);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The leading slash makes this a path from the roots of the world, to an object that another
    // prefab makes. It can be resolved only when the whole scene is built.
    const std::string from = "runner = \"/PlayerShoes\"";
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    // For a bad field the message names the field's own line, so the line breaks are counted up to
    // the key itself, not up to the header of its entry as in the scene test above.
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    // Dropping one letter leaves a well-formed path to an object that does not exist, so the file
    // still reads without error and the fault appears only on building.
    text.replace(at, from.size(), "runner = \"/PlayerShoe\"");
    std::ofstream(hud) << text;
    const auto bad = shoe_runner_process::run("--check-content '" + dir.string() + "'");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("hud.toml:" + std::to_string(line) +
                           ": field 'runner': '/PlayerShoe' names no object"),
              std::string::npos)
        << bad.out;
}

}  // namespace
