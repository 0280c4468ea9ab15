// The scenario runner: plays a script of commands against the game, frame by frame.
//
// One command a line; `#` starts a comment; words are separated by blanks; a word in double
// quotes may hold blanks, with \" and \\ inside. The whole file is checked before anything runs:
// a malformed line prints `error: FILE:LINE: ...` (exit 2). A failed expectation prints
// `FAIL FILE:LINE: ...` (exit 1); a script that runs to its end prints `ok FILE: N expectations`.
//
// Commands before the first command that runs frames (frames, wait, press, key, drag) take
// effect before the start scene is created. Screen coordinates are pixels of a 1080 x 1920
// portrait screen, x from the left and y from the top, as on a phone.
//
// Beyond the core language: `seed N` (before the first frame) fixes the random draws,
// `wait-for log|log-contains "TEXT" MAXSECONDS` runs frames until such a line is logged (then
// moves the log cursor past it, as expect log does) and fails when MAXSECONDS pass first,
// `autosteer on|worst|off` lets the autoplay bot's steering drive the pointer while the runner
// runs (`worst`: into the lane that lowers the value most),
// and `expect store KEY between LO HI` checks a value drawn at random.
//
// Adding commands: one table holds every command, keyed by its leading words ("store set",
// "ads fill"). Another file adds its own by defining, at namespace scope,
//
//     static const ScenarioCommands::Registration reg{{
//         {.name = "ads close", .usage = "ads close",
//          .compile = [](const ScenarioArgs&) -> ScenarioAction {
//              return [](ScenarioRun& run) { ... };
//          }},
//     }};
//
// and nothing else: app/*.cpp are linked into the program as object files, so the registration
// always runs. `compile` checks the words when the script is read (throw ScenarioSyntaxError for
// a malformed line); the returned action runs when the line is reached. An action that needs
// frames queues them with ScenarioRun::queueFrames; one that checks calls ScenarioRun::fail.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "app/frame_driver.h"
#include "platform/engine.h"

struct GameSetup;

// A message as one readable line: control bytes, NUL and bytes beyond ASCII shown as \xNN, and
// cut after `maxBytes` with the length of the whole.
inline constexpr std::size_t kMaxMessageBytes = 300;
std::string readableLine(std::string_view text, std::size_t maxBytes = kMaxMessageBytes);

// A malformed line: the message (without FILE:LINE) says what is wrong. Its bytes are escaped
// as readableLine does, so that a NUL from the script does not end what() early.
class ScenarioSyntaxError : public std::runtime_error {
public:
    explicit ScenarioSyntaxError(const std::string& message)
        : std::runtime_error(readableLine(message, SIZE_MAX)) {}
};

// The words of one line after the command's own words.
struct ScenarioArgs {
    std::string file;
    int line = 0;
    std::vector<std::string> words;

    std::size_t size() const { return words.size(); }
    const std::string& operator[](std::size_t i) const { return words.at(i); }
    // Conversions that throw ScenarioSyntaxError naming `what` on a bad word.
    std::int32_t int32(std::size_t i, const char* what) const;
    std::int64_t nonNegative(std::size_t i, const char* what) const;
    float number(std::size_t i, const char* what) const;  // finite float
    // A time for a command that runs frames: a number from 0 to maxSeconds.
    float seconds(std::size_t i, const char* what) const;
    static constexpr float maxSeconds = 86400;  // a day of frames
    // A number of frames, from 0 to a day of them (maxFrames).
    std::int64_t frameCount(std::size_t i, const char* what) const;
    static constexpr std::int64_t maxFrames = 86400 * 60;
    // One of `choices`; returns its index.
    std::size_t choice(std::size_t i, const std::vector<std::string>& choices) const;
};

class ScenarioRun;
using ScenarioAction = std::function<void(ScenarioRun&)>;

struct ScenarioCommand {
    std::string name;   // leading words, blank-separated: "store set"
    std::string usage;  // the whole line's form, shown when the words do not fit
    int minArgs = 0;
    int maxArgs = 0;              // -1: any number
    bool runsFrames = false;      // the start scene is created before the first such line runs
    bool firstFrameOnly = false;  // only valid before the first line that runs frames
    bool expectation = false;     // counts in "N expectations"
    // The line is a call from outside that the world's state does not show (a facade call, a
    // banner click, a counter set by hand) or prints what it finds: a recording of the run
    // repeats it as written.
    bool recordAsWritten = false;
    std::function<ScenarioAction(const ScenarioArgs&)> compile;
};

class ScenarioCommands {
public:
    struct Registration {
        Registration(std::initializer_list<ScenarioCommand> commands) {
            for (const auto& c : commands) ScenarioCommands::add(c);
        }
    };
    // Adds a command; a second command of the same name replaces the first.
    static void add(ScenarioCommand command);
    // The command whose name is the longest run of leading words of `words`; how many words it
    // took goes to `nameWords`.
    static const ScenarioCommand* match(const std::vector<std::string>& words,
                                        std::size_t& nameWords);
    static std::vector<std::string> names();
};

// Splits a line into words (comments dropped). Throws ScenarioSyntaxError.
std::vector<std::string> splitScenarioLine(const std::string& line);

// TEXT in double quotes, as messages show a word of the script.
std::string inQuotes(const std::string& text);
// A word as the reader reads it back: as it is, or quoted (with \" and \\) when it is empty or
// holds blanks, quotes, '#' or '\\'.
std::string scriptWord(const std::string& word);

// An object path of the scripts: an object name, then "/k" steps into child k (`closetShoes[1]/3`).
struct ObjectPath {
    std::string text;
    std::string name;
    std::vector<std::size_t> steps;
};
// Throws ScenarioSyntaxError for a path without a name or with a step that is not a number.
ObjectPath compileObjectPath(const std::string& text);
// The object the path names among the loaded objects, or nullptr with `why` set.
engine::SceneObject* resolveObjectPath(engine::World& world, const ObjectPath& path,
                                       std::string& why);

struct ScenarioStep {
    const ScenarioCommand* command = nullptr;
    ScenarioArgs args;
    ScenarioAction action;
};

// Reads and checks a whole script. Throws ScenarioSyntaxError with "FILE:LINE: ..." in front.
std::vector<ScenarioStep> compileScenario(const std::string& file, const std::string& text);

// What an action sees while the script runs.
class ScenarioRun {
public:
    ScenarioRun(GameSetup& game, std::string file) : game_(game), file_(std::move(file)) {}

    GameSetup& game() { return game_; }
    engine::World& world();
    bool started() const;  // the start scene has been created
    const std::string& file() const { return file_; }
    int line() const { return line_; }

    // Queue `count` frames; `before` runs before each of them (frame index from 0), `after`
    // after each. The next line is read once the queued frames have run.
    using FrameHook = std::function<void(ScenarioRun&, std::int64_t index)>;
    void queueFrames(std::int64_t count, FrameHook before = {}, FrameHook after = {});
    // Ends the queued frames being run after the current one (from an `after` hook).
    void endQueuedFrames() { endQueued_ = true; }
    // Runs before every later frame, until the script ends.
    void onEveryFrame(std::function<void(ScenarioRun&)> hook) {
        everyFrame_.push_back(std::move(hook));
    }
    // Frame step of the scenario clock, in seconds.
    static constexpr double frameStep = 1.0 / 60.0;
    // Frames that `seconds` take: ceil(seconds / step).
    static std::int64_t framesFor(double seconds);

    // A failed check: `FAIL FILE:LINE: message` and exit 1. The script stops after this line.
    void fail(const std::string& message);
    bool failed() const { return failed_; }

    // State that commands keep for the length of the run (a log cursor, an event cursor ...).
    template <class T>
    T& local() {
        auto& slot = locals_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // Screen pixels, y from the top, to the engine's pointer coordinates (y from the bottom).
    engine::Vec2 toEnginePointer(float x, float yFromTop);
    // Converts and remembers the pointer; the state holds from the next frame on.
    void setPointer(bool held, float x, float yFromTop);
    engine::Vec2 lastPointer() const { return pointer_; }  // y from the top

private:
    friend class ScenarioDriver;
    struct Queued {
        std::int64_t count;
        std::int64_t done = 0;
        FrameHook before, after;
    };
    GameSetup& game_;
    std::string file_;
    int line_ = 0;
    bool failed_ = false;
    bool endQueued_ = false;
    std::deque<Queued> frames_;
    std::vector<std::function<void(ScenarioRun&)>> everyFrame_;
    std::map<std::type_index, std::shared_ptr<void>> locals_;
    engine::Vec2 pointer_{540, 960};
};

class ScenarioDriver : public FrameDriver {
public:
    ScenarioDriver(std::string file, std::vector<ScenarioStep> steps)
        : file_(std::move(file)), steps_(std::move(steps)) {}
    void prepare(GameSetup& game) override;
    bool beforeFrame(GameSetup& game) override;
    void afterFrame(GameSetup& game) override;
    int exitCode() const override { return exitCode_; }
    // The value of a `recorded with OPTION VALUE` line, empty without one: what a recording
    // says it was made with, read before the game is set up.
    std::string recordedWith(std::string_view option) const;

private:
    // Runs lines until one queues frames, fails or the script ends. With `beforeStart`, stops
    // in front of the first line that runs frames.
    void runLines(bool beforeStart);
    void finish();

    std::string file_;
    std::vector<ScenarioStep> steps_;
    std::size_t next_ = 0;
    std::unique_ptr<ScenarioRun> run_;
    int expectations_ = 0;
    int exitCode_ = 0;
    bool finished_ = false;
};

// Reads FILE and builds its driver. Throws ScenarioSyntaxError ("FILE:LINE: ..." or
// "FILE: cannot read").
std::unique_ptr<ScenarioDriver> loadScenario(const std::string& path);
// Larger scripts are refused unread.
inline constexpr std::size_t kMaxScriptBytes = 16 << 20;
