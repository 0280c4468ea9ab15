// Content files: scenes, prefabs, track modules and content sets written in TOML by a designer
// (docs/content-format.md describes every key). A ContentLibrary reads a content folder once,
// checks every file and keeps each as a parsed document; building a scene or a module from it
// then only creates objects, so a level load costs what the same objects cost written in C++.
//
// Errors are one line, "FILE:LINE: what is wrong (what was expected)", thrown as ContentError
// while reading (a file that does not parse, an unknown key, component, field or name) and while
// building (a reference whose path names no object).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "content/game_config.h"
#include "platform/engine.h"

namespace content {

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The version of the format this build reads; a file names its own with `format = N`.
inline constexpr std::int64_t kContentFormat = 1;

// A value as written or as an expression gave it: a number, a flag, a text or a list of numbers
// (a vector or a colour).
struct ContentValue {
    enum class Type { Number, Bool, Text, List };
    Type type = Type::Number;
    double number = 0;
    bool flag = false;
    std::string text;
    std::vector<double> list;

    static ContentValue of(double v) { return {Type::Number, v, false, {}, {}}; }
    static ContentValue of(bool v) { return {Type::Bool, 0, v, {}, {}}; }
    static ContentValue of(std::string v) { return {Type::Text, 0, false, std::move(v), {}}; }
    static ContentValue of(std::vector<double> v) {
        return {Type::List, 0, false, {}, std::move(v)};
    }
    static ContentValue of(engine::Color c) { return of(std::vector<double>{c.r, c.g, c.b, c.a}); }
};

// The game's values that content may name in an expression ("= track.increase"): the config's
// tunables and the track's fixed sizes. The names are fixed (contentValueNames), so a misspelt one
// is refused when a file is read; the values come from the config a scene is built with.
using ContentValues = std::map<std::string, ContentValue, std::less<>>;
const std::vector<std::string>& contentValueNames();
ContentValues contentValues(const GameConfig& config);

// A named motion of an Animator (`motion = "arch_bars"`): code, since a motion is a function of
// the seconds since the controller was switched on. `make` gives a fresh one per object (a
// motion may keep state).
using MotionMaker = std::function<std::function<void(engine::SceneObject&, float)>()>;
// A named action of a Button (`action = "next_level"`): given the button's object once the scene
// is built, it gives the click handler.
using ActionMaker = std::function<std::function<void()>(engine::SceneObject& button)>;
// A named builder of what a scene generates (`generate = "chase_rows"`): run where the entry
// stands among the scene's objects, with the entry's `params` worked out. What it makes is the
// scene's too: later entries may name its roots as parents and in references.
using SceneGenerator = std::function<void(engine::World& world, const ContentValues& params)>;

// What a build binds a file's names to: the game's values (none: the config's defaults) and
// the scene's button actions (none: buttons are left without one, as when content is checked).
// And the scene's generators (none: generated entries are skipped, as when content is checked).
struct ContentBindings {
    std::shared_ptr<const ContentValues> values;
    std::shared_ptr<const std::map<std::string, ActionMaker, std::less<>>> actions;
    std::shared_ptr<const std::map<std::string, SceneGenerator, std::less<>>> generators;
    // Checking a file on its own: a reference from the top of the world ("/PlayerShoes") may
    // name an object another file makes, and is left unbound when it finds none.
    bool alone = false;
};

// The motions there are, by name (content_motions.cpp).
const std::map<std::string, MotionMaker, std::less<>>& contentMotions();
// The names of the actions a button may name; the scene that builds it binds them.
const std::vector<std::string>& contentActionNames();
// The names of the generators a scene may name; the scene's C++ binds them.
const std::vector<std::string>& contentGeneratorNames();

struct ContentDocument;  // a parsed file (content_files.cpp)

// One track module of a set: a document whose top-level objects are the pieces.
struct ModuleInfo {
    std::string name;        // the file's name without .toml
    std::string difficulty;  // "gentle", "easy", "medium", "hard"
    std::string file;        // as errors name it
    std::shared_ptr<const ContentDocument> document;
};

// A content set: the modules the shoe runner's level builder draws from, and its start module.
struct ContentSet {
    std::string name;
    std::string file;
    std::string startModule;        // a prefab name
    std::vector<std::string> pool;  // module names, in the order the builder indexes them
    std::map<std::string, ModuleInfo, std::less<>> modules;  // this set's own and included ones
    // The scene file the set plays for a game scene, where it is not the scene's own name
    // (`scenes = { PhoneChase = "PhoneChase_finish" }`); included sets' choices come along.
    std::map<std::string, std::string, std::less<>> scenes;

    // The scene file for the game scene `name`.
    std::string sceneFile(std::string_view name) const;
};

class ContentLibrary {
public:
    // Reads every file under `folder` (prefabs/, scenes/, sets/NAME/): throws ContentError at the
    // first bad file, naming it.
    static std::shared_ptr<const ContentLibrary> load(const std::filesystem::path& folder);
    // Reads documents from text (tests and the fuzzer): `files` maps a relative path
    // ("prefabs/wall.toml") to its text.
    static std::shared_ptr<const ContentLibrary> fromTexts(
        const std::map<std::string, std::string>& files,
        const std::string& shownFolder = "content");

    const std::filesystem::path& folder() const { return folder_; }
    // The sets, prefabs and scenes there are.
    const ContentSet* set(std::string_view name) const;
    std::vector<std::string> setNames() const;
    bool hasPrefab(std::string_view name) const;
    bool hasScene(std::string_view name) const;
    std::vector<std::string> prefabNames() const;
    std::size_t documentCount() const { return documents_; }

    // A template that builds the module (or, when `name` is no module of the set, the prefab)
    // with `bindings`; empty when there is neither. Building throws ContentError for a reference
    // that names no object.
    engine::Template moduleTemplate(const ContentSet& set, std::string_view name,
                                    const ContentBindings& bindings) const;
    engine::Template prefabTemplate(std::string_view name, const ContentBindings& bindings) const;
    // Builds the scene file `name` into `world`: its top-level objects become the world's roots,
    // in the order written (a scene that `extends` another builds that one's first).
    void buildScene(std::string_view name, engine::World& world,
                    const ContentBindings& bindings) const;
    // Whether the scene (or one it extends) has generated entries, which only the game binds.
    bool sceneGenerates(std::string_view name) const;
    // Builds a prefab under `parent` (nullptr: as a root) with parameter overrides.
    engine::SceneObject& instantiatePrefab(std::string_view name, engine::World& world,
                                           engine::SceneObject* parent,
                                           const ContentBindings& bindings,
                                           const ContentValues& params = {}) const;

    // Builds the prefab onto `root`, an object made already: the prefab root's keys go to it as
    // an instance's go to its prefab's root (a component of a type it carries gets the fields
    // set, one it lacks is added), the prefab's other objects under it. For an object that must
    // come early among the scene's, whose contents refer to objects made after it.
    void buildPrefabOnto(std::string_view name, engine::SceneObject& root,
                         const ContentBindings& bindings) const;

    // Builds every module of every set, every prefab and every scene into a scratch world, so
    // that references are checked too; throws ContentError at the first fault.
    void checkBuilds() const;

    struct Impl;

private:
    std::filesystem::path folder_;
    std::shared_ptr<const Impl> impl_;
    std::map<std::string, ContentSet, std::less<>> sets_;
    std::size_t documents_ = 0;
    friend struct LibraryAssembler;
};

// Parses a content folder's files ahead of ContentLibrary::load, a few at a time, for a start
// that must not hold its thread long (the browser's page), then, in a step of its own, makes the
// library of them. The documents and the library are kept for the rest of the process: a load
// takes each file's document from there when the file's text is what was parsed, instead of
// parsing it again, and the library when every file is as it was read. A file that cannot be
// read or parsed is left for the load to report.
class ContentParseAhead {
public:
    explicit ContentParseAhead(const std::filesystem::path& folder);
    // Parses up to `count` more files, or, once all are parsed, makes the library; false once
    // that has been done.
    bool step(std::size_t count);
    std::size_t files() const { return files_.size(); }

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> files_;
    std::vector<std::string> texts_;  // as read, until the library is made
    std::size_t next_ = 0;
    bool allRead_ = true;  // every file read and parsed so far
};

// The content folder the game reads: `explicitDir` when given, else
// <prefix>/share/shoe-runner/content beside the program's <prefix>/bin (the installed folder, or
// in a build tree its link to the source tree's content/), or /content in the browser's bundle.
// Empty when there is none.
std::filesystem::path findContentFolder(const std::optional<std::string>& explicitDir,
                                        const std::string& executablePath);

}  // namespace content
