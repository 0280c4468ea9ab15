// "GamePlay" is built from its scene file: a mistake in the file's generated entries stops the
// build with one line naming the file, the line and the parameter, never a hang or a scene built
// half.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "content/content_files.h"
#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "platform/engine.h"

namespace {

namespace fs = std::filesystem;

// The shipped content folder's files with one text of GamePlay.toml replaced.
std::shared_ptr<const content::GameContent> editedGamePlay(const std::string& from,
                                                           const std::string& to) {
    // The built-in content tells where its files lie on disk; they are read from there and never
    // changed. Every edit goes into a copy whose name carries the process id, so test processes
    // running at the same time do not share a folder.
    const fs::path source = content::builtInContent()->library->folder();
    const fs::path copy =
        fs::path(testing::TempDir()) / ("gameplay_scene_file_" + std::to_string(::getpid()));
    // Calls in one process use the same path, and the throw below leaves the folder behind, so
    // leftovers are cleared before copying.
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const char* dir : {"prefabs", "scenes", "sets", "tables"})
        fs::copy(source / dir, copy / dir, fs::copy_options::recursive);
    const fs::path scene = copy / "scenes" / "GamePlay.toml";
    std::stringstream text;
    text << std::ifstream(scene).rdbuf();
    std::string s = text.str();
    // Only the first match is replaced. A text that is not found throws, since otherwise a case
    // would quietly test the unedited file.
    const std::size_t at = s.find(from);
    if (at == std::string::npos) throw std::runtime_error("GamePlay.toml has no '" + from + "'");
    s.replace(at, from.size(), to);
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the library loads it.
    std::ofstream(scene, std::ios::trunc) << s;
    auto c = std::make_shared<content::GameContent>();
    c->library = content::ContentLibrary::load(copy);
    c->set = "classic";
    // The folder is gone before the caller builds the scene, so the build has to work from what
    // load() has already read.
    fs::remove_all(copy);
    return c;
}

// Each case must load and give a scene; the error is expected from build() alone, as a
// ContentError thrown earlier falls outside the try and fails the test.
TEST(GamePlaySceneFile, AFaultInAGeneratedEntryNamesTheFileLineAndParameter) {
    const struct {
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        // A spacing that would never reach the end, or make strips without end.
        {"every = 44", "every = 0", "parameter 'every'"},
        {"every = 44", "every = -44", "parameter 'every'"},
        {"every = 44", "every = 0.0001", "parameter 'every'"},
        {"builder = \"GameController\"", "builder = \"GameControler\"",
         "parameter 'builder': no object at 'GameControler'"},
        {"builder = \"GameController\"", "builder = \"Canvas\"",
         "parameter 'builder': no GameController there"},
        {"object = \"Canvas\"", "object = \"Canvass\"", "parameter 'object'"},
        {"parent = \"environment\"", "parent = \"ground\"", "parameter 'parent'"},
        {"prefab = \"scenery_strip\"", "prefab = \"scenery_stripe\"", "no prefab named"},
    };
    const auto config = std::make_shared<const content::GameConfig>();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const engine::SceneInfo scene =
            content::gamePlayScene(config, editedGamePlay(c.from, c.to));
        auto log = std::make_shared<engine::DebugLog>();
        log->toNowhere();
        engine::Services services;
        services.log = log;
        engine::World world(services);
        // An exception of another type is not caught here and fails the test, while a build that
        // succeeds is recorded and the next case still runs.
        try {
            scene.build(world);
            ADD_FAILURE() << "built";
        } catch (const content::ContentError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("scenes/GamePlay.toml:"), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

}  // namespace
