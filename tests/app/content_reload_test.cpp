// Hot reload of the content folder, headless: a game playing a copy of the shipped content in a
// scratch folder, whose track module is edited, broken and mended between frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/content_reload.h"
#include "app/game_setup.h"
#include "app/headless.h"
#include "shoe_runner_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModule = fs::path("sets") / "default" / "modules" / "module_probe.toml";

// One piece of road with one named obstacle on it.
std::string probeModule(const std::string& prefab, const std::string& name,
                        const std::string& params) {
    return "format = 1\nkind = \"module\"\ndifficulty = \"easy\"\n\n[[objects]]\nprefab = "
           "\"piece\"\n[[objects.children]]\nprefab = \"" +
           prefab + "\"\nname = \"" + name + "\"\nparams = " + params + "\n";
}

void write(const fs::path& file, const std::string& text) {
    // Written aside and renamed over the file, as editors save.
    const fs::path aside = file.string() + ".part";
    std::ofstream(aside) << text;
    fs::rename(aside, file);
}

fs::path contentCopy(const std::string& name) {
    const fs::path dir = shoe_runner_process::scratch("content-reload", name);
    const fs::path source = fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content";
    for (const char* sub : {"prefabs", "scenes", "sets"})
        if (fs::exists(source / sub))
            fs::copy(source / sub, dir / sub, fs::copy_options::recursive);
    std::ofstream(dir / kModule) << probeModule("wall", "probe_wall", "{ x0 = -11, x1 = 0 }");
    return dir;
}

struct Game {
    std::unique_ptr<GameSetup> setup;
    explicit Game(const fs::path& content, const std::string& scene = "GamePlay") {
        AppOptions o;
        o.headless = true;
        o.fresh = true;
        o.seed = 5;
        o.scene = scene;
        o.contentDir = content.string();
        o.module = "module_probe";
        SetupResult r = createGame(o);
        EXPECT_TRUE(r.game) << r.error;
        r = attachDriver(std::move(r.game));
        setup = std::move(r.game);
        std::string error;
        EXPECT_TRUE(setup->start(error)) << error;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(stepFrame(*setup, 1.0 / 60));
    }
    bool has(const std::string& name) const { return setup->world->findByName(name) != nullptr; }
};

}  // namespace

TEST(ContentReload, AChangedModuleIsPlayedAndABrokenOneKeepsTheLastGoodContent) {
    const fs::path dir = contentCopy("module");
    Game game(dir);
    ContentReloader reloader(*game.setup);
    ASSERT_TRUE(reloader.watch().watching()) << reloader.watch().problem();
    game.frames(10);
    ASSERT_TRUE(game.has("probe_wall"));
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::None);

    // An edit is laid out by the scene built again.
    const engine::Handle<engine::SceneObject> before =
        game.setup->world->findByName("GameController")->handle();
    write(dir / kModule, probeModule("barrel", "probe_barrel", "{ x = 4 }"));
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::Reloaded);
    EXPECT_EQ(reloader.error(), "");
    EXPECT_FALSE(before) << "the scene was not loaded again";
    EXPECT_EQ(game.setup->world->activeSceneName(), "GamePlay");
    game.frames(1);  // the level is laid out as the scene starts
    EXPECT_TRUE(game.has("probe_barrel"));
    EXPECT_FALSE(game.has("probe_wall"));
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::None) << "one edit, one reload";
    game.frames(10);

    struct Bad {
        const char* what;
        std::string text;  // empty: the module's file is removed
        std::string message;
    };
    const Bad bad[] = {
        {"an unknown component",
         probeModule("barrel", "probe_x", "{ x = 4 }") +
             "[[objects.components]]\ntype = " + "\"BoxColider\"\n",
         "module_probe.toml:12: unknown component 'BoxColider'"},
        {"a parameter the prefab lacks", probeModule("barrel", "probe_x", "{ y = 4 }"),
         "module_probe.toml:"},
        {"text that is no TOML", "format = 1\nkind = \"module\n", "module_probe.toml:2:"},
        {"the played module gone", "", "no module named 'module_probe'"},
    };
    const auto library = game.setup->content->library;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        if (b.text.empty())
            fs::remove(dir / kModule);
        else
            write(dir / kModule, b.text);
        EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::Failed);
        EXPECT_NE(reloader.error().find(b.message), std::string::npos) << reloader.error();
        EXPECT_EQ(reloader.error().find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(game.setup->content->library, library) << "the last good content is kept";
        EXPECT_TRUE(game.has("probe_barrel"));
        game.frames(10);  // and the game plays on
        EXPECT_TRUE(game.has("probe_barrel"));
    }

    // Mended: the message goes and the mended file is played.
    write(dir / kModule, probeModule("wall", "probe_mended", "{ x0 = 2, x1 = 11 }"));
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::Reloaded);
    EXPECT_EQ(reloader.error(), "");
    EXPECT_NE(game.setup->content->library, library);
    game.frames(1);
    EXPECT_TRUE(game.has("probe_mended"));
    EXPECT_FALSE(game.has("probe_barrel"));
    game.frames(10);
}

TEST(ContentReload, EveryScenePlaysOnBuiltAgain) {
    const fs::path dir = contentCopy("scenes");
    for (const char* scene : {"Boot", "GamePlay", "AdsDemo", "PhoneEvolution", "PhoneChase"}) {
        SCOPED_TRACE(scene);
        Game game(dir, scene);
        ContentReloader reloader(*game.setup);
        game.frames(20);
        const std::string active = game.setup->world->activeSceneName();
        ASSERT_FALSE(game.setup->world->roots().empty());
        const engine::Handle<engine::SceneObject> root =
            game.setup->world->roots().back()->handle();
        EXPECT_EQ(reloader.reload(), ContentReloader::Outcome::Reloaded) << reloader.error();
        EXPECT_FALSE(root) << "the scene was not built again";
        EXPECT_EQ(game.setup->world->activeSceneName(), active);
        game.frames(60);
    }
}

TEST(ContentReload, TheWatchSeesContentFilesOnly) {
    const fs::path dir = contentCopy("watch");
    ContentWatch watch(dir);
    ASSERT_TRUE(watch.watching()) << watch.problem();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool seen;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"an editor's swap file", [&] { std::ofstream(dir / "prefabs" / ".wall.toml.swp") << "x"; },
         false},
        {"a prefab written in place",
         [&] { std::ofstream(dir / "prefabs" / "wall.toml", std::ios::app) << "\n"; }, true},
        {"a module saved by a rename",
         [&] { write(dir / kModule, probeModule("barrel", "b", "{ x = 1 }")); }, true},
        {"a new folder", [&] { fs::create_directories(dir / "prefabs" / "more"); }, true},
        {"a file in the new folder",
         [&] { std::ofstream(dir / "prefabs" / "more" / "extra.toml") << "format = 1\n"; }, true},
        {"a prefab removed", [&] { fs::remove(dir / "prefabs" / "more" / "extra.toml"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(watch.changed(), c.seen);
        EXPECT_FALSE(watch.changed()) << "told once";
    }
}
