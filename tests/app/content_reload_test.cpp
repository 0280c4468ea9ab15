// Hot reload of the content folder, headless: a game playing a copy of the shipped content in a
// scratch folder, whose track module is edited, broken and mended between frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/content_reload.h"
#include "app/game_setup.h"
#include "app/headless.h"
#include "platform/model.h"
#include "run/result_screen.h"
#include "screens/canvas_manager.h"
#include "shoe_runner_process.h"
#include "track/game_controller.h"

namespace {

namespace fs = std::filesystem;

// Relative, so each test can join it to its own scratch copy. The stem has to stay the same as the
// name given to AppOptions::module in Game, and the expected error messages quote the file name.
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
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the rename. A reader of the real name therefore meets either the old text or the whole new
    // one, not a half-written file.
    std::ofstream(aside) << text;
    fs::rename(aside, file);
}

// Builds a fresh content folder for one test and returns its path. Edits go to this copy, so the
// content in the source tree is left as it is.
fs::path contentCopy(const std::string& name) {
    const fs::path dir = shoe_runner_process::scratch("content-reload", name);
    const fs::path source = fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "content";
    // A folder the source lacks is skipped, because fs::copy fails on a missing source. Models are
    // not in the list; the model test makes its own folder.
    for (const char* sub : {"prefabs", "scenes", "sets", "tables"})
        if (fs::exists(source / sub))
            fs::copy(source / sub, dir / sub, fs::copy_options::recursive);
    // The probe module exists only in the copy. An ofstream creates no folders, so this relies on
    // the copy having brought sets/default/modules along.
    std::ofstream(dir / kModule) << probeModule("wall", "probe_wall", "{ x0 = -11, x1 = 0 }");
    return dir;
}

// A headless game on the given content folder, started by the time the constructor returns.
// Creation, driver and start run in that order, each working on the game the one before handed
// over. The checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor.
struct Game {
    std::unique_ptr<GameSetup> setup;
    explicit Game(const fs::path& content, const std::string& scene = "GamePlay") {
        AppOptions o;
        o.headless = true;
        o.fresh = true;
        o.seed = 5;
        o.scene = scene;
        o.contentDir = content.string();
        // Pins the track to the probe module, so whether an obstacle is present depends on that
        // file and not on what the seed picks.
        o.module = "module_probe";
        SetupResult r = createGame(o);
        EXPECT_TRUE(r.game) << r.error;
        r = attachDriver(std::move(r.game));
        setup = std::move(r.game);
        std::string error;
        EXPECT_TRUE(setup->start(error)) << error;
    }
    void frames(int n) {
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // statement.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(stepFrame(*setup, 1.0 / 60));
    }
    bool has(const std::string& name) const { return setup->world->findByName(name) != nullptr; }
};

}  // namespace

// Takes one module through a good edit, four bad states and a mend. The obstacle's name changes
// with each good version, so looking it up by name tells which version is being played.
TEST(ContentReload, AChangedModuleIsPlayedAndABrokenOneKeepsTheLastGoodContent) {
    const fs::path dir = contentCopy("module");
    Game game(dir);
    ContentReloader reloader(*game.setup);
    ASSERT_TRUE(reloader.watch().watching()) << reloader.watch().problem();
    game.frames(10);
    ASSERT_TRUE(game.has("probe_wall"));
    // The copy was written before the reloader was made, so its own files must not count as a
    // change.
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::None);

    // An edit is laid out by the scene built again.
    const engine::Handle<engine::SceneObject> before =
        game.setup->world->findByName("GameController")->handle();
    write(dir / kModule, probeModule("barrel", "probe_barrel", "{ x = 4 }"));
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::Reloaded);
    EXPECT_EQ(reloader.error(), "");
    // The handle goes false when its object is destroyed. Looking up "GameController" by name
    // would not show this, since the rebuilt scene has an object of that name too.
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
    // Held from before the failures, so the same value can prove that a failed poll replaced
    // nothing and, at the end, that the mended file did bring in a new library.
    const auto library = game.setup->content->library;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        if (b.text.empty())
            fs::remove(dir / kModule);
        else
            write(dir / kModule, b.text);
        // The rows run on from one another without a repair between them, so each poll has to
        // notice a new change while the content is already broken.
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
    // The last bad row removed the file, so this save creates it anew. The reloader has to recover
    // from a missing file as well as from a bad one.
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::Reloaded);
    EXPECT_EQ(reloader.error(), "");
    EXPECT_NE(game.setup->content->library, library);
    game.frames(1);
    EXPECT_TRUE(game.has("probe_mended"));
    EXPECT_FALSE(game.has("probe_barrel"));
    game.frames(10);
}

// Reloads each start scene in a game of its own and plays on for 60 frames, which catches a
// rebuilt scene that loads but cannot be stepped.
TEST(ContentReload, EveryScenePlaysOnBuiltAgain) {
    const fs::path dir = contentCopy("scenes");
    for (const char* scene : {"Boot", "GamePlay", "AdsDemo", "PhoneEvolution", "PhoneChase"}) {
        SCOPED_TRACE(scene);
        Game game(dir, scene);
        ContentReloader reloader(*game.setup);
        game.frames(20);
        // Read from the world instead of taken from the loop variable, so the comparison still
        // holds if the start scene has moved on to another within the 20 frames.
        const std::string active = game.setup->world->activeSceneName();
        // Guards the back() below, which is undefined on an empty list.
        ASSERT_FALSE(game.setup->world->roots().empty());
        const engine::Handle<engine::SceneObject> root =
            game.setup->world->roots().back()->handle();
        // Calls reload() directly, so the scene must be rebuilt although no file has changed.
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
    // The order matters: the file in the new folder needs the folder made one row earlier, and the
    // last row removes that file. The file row also proves that a folder created after the watch
    // began is watched too.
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
        // Asked straight after the change, with no wait. A save by rename touches the folder more
        // than once, by creating the .part file and by moving it, yet it must come back as a
        // single true.
        EXPECT_EQ(watch.changed(), c.seen);
        EXPECT_FALSE(watch.changed()) << "told once";
    }
}

namespace {

// How the test reads a model folder: a file holding "size N" is a model that size across, any
// other text is a file that does not read (named in the set's errors, as the glTF reader does).
std::shared_ptr<const engine::ModelSet> readProbeModels(const std::vector<std::string>& folders,
                                                        int& reads) {
    // Counts calls, not files: one pass over all the folders adds one, however many models they
    // hold.
    ++reads;
    auto set = std::make_shared<engine::ModelSet>();
    for (const std::string& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Skips notes.txt and also the "probe.glb.part" that write() makes on the way, whose
            // extension is ".part".
            if (entry.path().extension() != ".glb") continue;
            std::ifstream in(entry.path());
            std::string word;
            float size = 0;
            // "size 3" gives the word and the number 3. "garbage" is read as the word, then the
            // number fails, so the file lands in the errors.
            if (in >> word >> size && word == "size") {
                engine::ModelAsset asset;
                asset.name = entry.path().stem().string();
                asset.size = {size, 1, 1};
                set->assets.emplace(asset.name, std::move(asset));
            } else {
                // The message holds a line break, so the check that the reloader's error stays on
                // one line has something to catch.
                set->errors.push_back(entry.path().string() + ": not a glTF 2.0 binary file\n(" +
                                      "magic)");
            }
        }
    return set;
}

}  // namespace

TEST(ContentReload, AChangedModelFileIsReadAgainAndABadOneKeepsTheLastGoodModels) {
    const fs::path dir = contentCopy("models");
    const fs::path models = dir / "models";
    fs::create_directories(models);
    std::ofstream(models / "probe.glb") << "size 1";
    Game game(dir);
    engine::ModelLibrary& library = *game.setup->world->services().find<engine::ModelLibrary>();
    // Set before the reloader is made, which is then expected to hold one watch, for this folder.
    library.setFolders({models.string()});
    int reads = 0;
    const auto reader = [&reads](const std::vector<std::string>& folders) {
        return readProbeModels(folders, reads);
    };
    ContentReloader reloader(*game.setup, reader);
    ASSERT_EQ(reloader.modelWatches().size(), 1u);
    ASSERT_TRUE(reloader.modelWatches().front()->watching());
    // Gives -1 when the library has no such model, a size that no probe file in this test has.
    const auto sizeOfProbe = [&] {
        const engine::ModelAsset* a = library.asset("probe");
        return a ? a->size.x : -1.0f;
    };

    // Until a front end has read the models there is nothing to read again.
    write(models / "probe.glb", "size 2");
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::None);
    EXPECT_EQ(reads, 0);
    library.load(reader);  // as the window does when it opens
    // The size is 2 and not 1 because the file was rewritten before this first read. The first
    // step below then expects None, so that earlier edit must not be reported late.
    ASSERT_EQ(sizeOfProbe(), 2);

    struct Step {
        const char* what;
        std::function<void()> change;
        ContentReloader::Outcome outcome;
        bool taken;         // the library took a set read anew
        float size;         // of the probe model afterwards
        std::string error;  // a part of the message shown afterwards; empty: none
        bool sceneAgain;    // the scene was loaded again
    };
    using Outcome = ContentReloader::Outcome;
    // Each step starts from the files the one before left. A set with any error is refused whole,
    // so the size stays 3 from the broken model until both files are mended. Saving the module in
    // between reloads the scene but must not clear the model error, since the bad file is still
    // there. With two bad files the message shows one and counts the other.
    const Step steps[] = {
        {"nothing", [] {}, Outcome::None, false, 2, "", false},
        {"a model saved by a rename", [&] { write(models / "probe.glb", "size 3"); },
         Outcome::Reloaded, true, 3, "", false},
        {"a file that is no model", [&] { std::ofstream(models / "notes.txt") << "x"; },
         Outcome::None, false, 3, "", false},
        {"a model broken", [&] { write(models / "probe.glb", "garbage"); }, Outcome::Failed, false,
         3, "probe.glb: not a glTF 2.0 binary file", false},
        {"a content file saved while the model is broken",
         [&] { write(dir / kModule, probeModule("barrel", "probe_barrel", "{ x = 4 }")); },
         Outcome::Reloaded, false, 3, "probe.glb: not a glTF 2.0 binary file", true},
        {"a second model broken too", [&] { write(models / "other.glb", "garbage"); },
         Outcome::Failed, false, 3, "(and 1 more)", false},
        {"both mended",
         [&] {
             write(models / "probe.glb", "size 4");
             write(models / "other.glb", "size 1");
         },
         Outcome::Reloaded, true, 4, "", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Taken before the change; a different number after the poll means the library accepted a
        // new set, even if the probe's size were the same.
        const std::uint64_t generation = library.generation();
        const engine::Handle<engine::SceneObject> scene =
            game.setup->world->findByName("GameController")->handle();
        s.change();
        EXPECT_EQ(reloader.poll(), s.outcome);
        EXPECT_EQ(library.generation() != generation, s.taken);
        EXPECT_EQ(sizeOfProbe(), s.size);
        // Needs its own branch: searching for an empty string succeeds in any text, so the find
        // below would let a leftover message pass.
        if (s.error.empty()) {
            EXPECT_EQ(reloader.error(), "");
        } else {
            EXPECT_NE(reloader.error().find(s.error), std::string::npos) << reloader.error();
            EXPECT_EQ(reloader.error().find('\n'), std::string::npos) << "one line";
        }
        // Only the content edit may rebuild the scene. New models are taken by the library while
        // the scene's objects stay alive.
        EXPECT_EQ(!scene, s.sceneAgain);
        // Holds after the failed steps too: a file that is still broken is not read again until
        // something changes.
        EXPECT_EQ(reloader.poll(), Outcome::None) << "one change, one reload";
        game.frames(2);
    }

    // F5 reads the models again as well as the content.
    const int before = reads;
    // No file has changed since the last poll, so the extra read comes from the explicit reload
    // alone.
    EXPECT_EQ(reloader.reload(), ContentReloader::Outcome::Reloaded) << reloader.error();
    EXPECT_EQ(reads, before + 1);
}

// A reload that fails once the files have been built into scratch worlds (every prefab alone,
// then the game's scenes) leaves the game's screen (and level builder) the ones it plays with.
TEST(ContentReload, AFailedReloadLeavesThePlayedScreenInCharge) {
    const fs::path dir = contentCopy("screen");
    Game game(dir);
    ContentReloader reloader(*game.setup);
    game.frames(10);
    CanvasManager* screen = game.setup->world->findObjectOfType<CanvasManager>();
    GameController* builder = game.setup->world->findObjectOfType<GameController>();
    ASSERT_TRUE(screen && builder);
    // These are statics shared by all worlds in the process, so a screen or builder created in a
    // scratch world could replace the played one. The pointers noted above are compared again
    // after each failure.
    ASSERT_EQ(CanvasManager::instance.get(), screen);
    ASSERT_EQ(ResultScreen::current(), screen);
    ASSERT_EQ(GameController::instance.get(), builder);

    // Found only when the module is built, after every prefab has been.
    write(dir / kModule, probeModule("barrel", "probe_door", "{ x = 4 }") +
                             "[[objects.children.components]]\ntype = \"OperationsOneDoor\"\n"
                             "collider = \"nothing\"\n");
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::Failed);
    EXPECT_NE(reloader.error().find("'nothing' names no object"), std::string::npos)
        << reloader.error();
    EXPECT_EQ(CanvasManager::instance.get(), screen);
    EXPECT_EQ(ResultScreen::current(), screen);
    EXPECT_EQ(GameController::instance.get(), builder);

    // Found only when the chase is built as the game builds it, after "GamePlay" has been.
    write(dir / kModule, probeModule("barrel", "probe_barrel", "{ x = 4 }"));
    const fs::path chase = dir / "scenes" / "PhoneChase.toml";
    std::string text;
    {
        std::ifstream in(chase);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string from = "parent = \"Canvas/swipe\"";
    // Stops here if the scene file no longer has this text; replace() would otherwise be given
    // npos and throw.
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "parent = \"Canvas/swype\"");
    write(chase, text);
    EXPECT_EQ(reloader.poll(), ContentReloader::Outcome::Failed);
    EXPECT_NE(reloader.error().find("'Canvas/swype' names no object"), std::string::npos)
        << reloader.error();
    EXPECT_EQ(CanvasManager::instance.get(), screen);
    EXPECT_EQ(ResultScreen::current(), screen);
    EXPECT_EQ(GameController::instance.get(), builder);
    // The game must still step after both failures, not merely keep the same pointers.
    game.frames(10);
}
