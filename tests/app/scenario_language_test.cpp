// The scenario language in-process: words and quoting, malformed lines, and a run against a
// tiny scene of our own (the game's scenes have their own scenario files).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/headless.h"
#include "app/scenario.h"
#include "platform/components.h"

namespace {

using engine::SceneObject;

// A quoted word keeps its blanks and its #, and a pair of quotes with nothing between gives an
// empty word, while a blank or comment-only line gives no words. A carriage return counts as a
// blank, so scripts with Windows line ends split the same. Text after an unquoted # is not
// scanned, so a stray quote there is no error.
TEST(ScenarioWords, SplitsQuotesAndComments) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"frames 10", {"frames", "10"}},
        {"  \tstore set\tint  coin 5 \r", {"store", "set", "int", "coin", "5"}},
        {"expect log \"shoe value is 200\"", {"expect", "log", "shoe value is 200"}},
        {R"(expect log "say \"hi\" \\ there")", {"expect", "log", R"(say "hi" \ there)"}},
        {"expect text a \"\"", {"expect", "text", "a", ""}},
        {"frames 3 # the rest is a comment \"", {"frames", "3"}},
        {"frames 3#no blank needed", {"frames", "3"}},
        {"expect log \"# not a comment\"", {"expect", "log", "# not a comment"}},
        {"# only a comment", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitScenarioLine(c.line), c.words) << c.line;
}

// The escapes taken inside quotes elsewhere in these tests are \" and \\. The raw string here
// holds a backslash and the letter n, not a line break, and must be refused instead of passing as
// text. A line that ends on a backslash has nothing to escape and counts as unterminated.
TEST(ScenarioWords, RejectsBadQuoting) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"expect log \"open", "unterminated"},
        {"expect log \"ends in escape\\", "unterminated"},
        {R"(expect log "a\nb")", "unknown escape \\n"},
        {"expect log ab\"c\"", "quote inside a word"},
        {"expect log \"a\"b", "blank must follow"},
    };
    for (const auto& [line, message] : cases) {
        try {
            splitScenarioLine(line);
            // Reached when the line was accepted. Without it a splitter that stopped throwing
            // would let the case pass unnoticed.
            ADD_FAILURE() << "accepted: " << line;
        } catch (const ScenarioSyntaxError& e) {
            // Looks for the fragment anywhere in the message, so the wording around it may change
            // without breaking the test.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
                << line << " -> " << e.what();
        }
    }
}

// These scripts are compiled and never run, so an error must come from the text alone, with no
// world or scene at hand. That is why a late device memory line is caught here: its place after a
// frame command can be told from the script.
TEST(ScenarioCompile, MalformedLinesNameFileAndLine) {
    struct Case {
        std::string script;
        std::string message;  // expected start of the error, after "t.scn:"
    };
    const std::vector<Case> cases = {
        {"frames 1\n\nbogus 3\n", "3: unknown command \"bogus\""},
        {"frames\n", "1: usage: frames N"},
        {"frames 1 2\n", "1: usage: frames N"},
        {"frames x\n", "1: N: \"x\" is not a whole number of 0 or more"},
        {"frames -1\n", "1: N: \"-1\""},
        {"wait -0.5\n", "1: SECONDS cannot be negative"},
        {"wait 1e30\n", "1: SECONDS: \"1e30\" is more than a day"},
        {"drag 0 100 1e30\n", "1: S: the drag time: \"1e30\" is more than a day"},
        {"wait-for log \"x\" 1e30\n", "1: MAXSECONDS: \"1e30\" is more than a day"},
        {"wait 1s\n", "1: SECONDS: \"1s\" is not a number"},
        {"store set int coin 1.5\n", "1: VALUE: \"1.5\" is not a 32-bit whole number"},
        {"store set int coin 2147483648\n", "1: VALUE: \"2147483648\""},
        {"store set bool coin 1\n", "1: \"bool\" is not one of int|float"},
        {"store\n", "1: unknown command \"store\""},
        {"expect bogus 1\n", "1: unknown command \"expect bogus\""},
        {"# c\nframes 1\ndevice memory 1024\n",
         "3: device memory must come before the first frame"},
        {"expect store coin == 5\n", "1: usage: expect store KEY = VALUE"},
        {"expect store coin = five\n", "1: VALUE: \"five\" is not a number"},
        {"expect active closetShoes[1]/x\n",
         "1: path \"closetShoes[1]/x\": \"x\" is not a child number"},
        {"expect active /3\n", "1: path \"/3\" has no object name"},
        {"network wifi\n", "1: \"wifi\" is not one of carrier|lan|off"},
        {"key F1\n", "1: key: \"F1\" is not a letter or digit"},
        {"expect text a \"unterminated\n", "1: unterminated quoted word"},
        {"pointer down 10\n", "1: usage: pointer down X Y"},
        {"ads latency rewarded:Q 5\n", "1: unknown tier \"Q\""},
        {"ads latency rewarded:H soon\n", "1: FRAMES: \"soon\""},
        {"ads latency network\n", "1: FRAMES: \"network\""},
        {"ads latency rewarded:H 100001\n", "1: FRAMES is more than 100000"},
        {"ads delivery sideways\n", "1: \"sideways\" is not one of inline|thread|replay"},
        {"ads deliver 0 load rewarded:H\n", "1: N: answers are numbered from 1"},
        {"ads deliver 3 landed rewarded:H\n", "1: \"landed\" is not one of init|load|"},
        {"ads deliver 3 load\n", "1: load needs the unit it is of"},
        {"ads deliver 3 load now\n", "1: load needs the unit it is of"},
        {"ads deliver 3 load rewarded:Q\n", "1: unknown tier \"Q\""},
        {"ads deliver 3 load rewarded:H later\n", "1: after the unit only \"now\" may follow"},
        {"ads deliver 3 init rewarded:H\n", "1: init is of no unit"},
    };
    for (const Case& c : cases) {
        try {
            compileScenario("t.scn", c.script);
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const ScenarioSyntaxError& e) {
            // rfind with position 0 can match at the very start or not at all, so this is a prefix
            // test: 0 on a match, npos otherwise. Expected messages may therefore stop early, as
            // the one for -1 does.
            EXPECT_EQ(std::string(e.what()).rfind("t.scn:" + c.message, 0), 0u)
                << c.script << " -> " << e.what();
        }
    }
}

// match returns the table entry and sets n to the number of words its name took up, so the
// arguments start at index n. For expect, log-contains, x that is 2, which leaves x as the
// argument.
TEST(ScenarioCompile, LongestCommandNameWins) {
    std::size_t n = 0;
    const ScenarioCommand* c = ScenarioCommands::match({"expect", "log-contains", "x"}, n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "expect log-contains");
    EXPECT_EQ(n, 2u);
    c = ScenarioCommands::match({"store", "delete", "k"}, n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "store delete");
}

// ---------------------------------------------------------------------------------------------
// A tiny scene: a probe that logs what it sees, a button that logs its press, a hidden button,
// and a label.

class Probe : public engine::Component {
public:
    // Reads the store and the device at the moment the scene is built, so the line proves whether
    // the script's opening commands took effect first. A coin of -1 means the key was absent.
    void onCreated() override {
        world().log().info("created coin=" + std::to_string(world().store().getInt("coin", -1)) +
                           " memory=" + std::to_string(world().device().memoryMB()));
    }
    // The count goes up before the label is written, so after n updates the label reads n. The
    // tests use that label as their frame counter, and one more update per frame or a later
    // increment would shift their numbers.
    void update() override {
        auto& in = world().input();
        ++frames;
        if (auto* t = object().getComponent<engine::UiText>()) t->text = std::to_string(frames);
        // The casts cut the position down to whole numbers, so the tests can compare the line as
        // exact text.
        if (in.pointerDown())
            world().log().info("down " + std::to_string(static_cast<int>(in.pointerPosition().x)) +
                               " " + std::to_string(static_cast<int>(in.pointerPosition().y)));
        if (in.pointerUp()) world().log().info("up");
        if (in.pointerHeld()) lastX = in.pointerPosition().x;
        if (in.keyDown('U')) world().log().info("key U down at " + std::to_string(frames));
        if (in.keyHeld('U')) ++keyFrames;
        // A release is noticed on the first frame that no longer holds the key, so a key held for
        // one frame is reported on the next. The held frame must be counted above before this
        // check, and the reset keeps the line from repeating and lets the next press count from
        // zero.
        if (keyFrames && !in.keyHeld('U')) {
            world().log().info("key U held " + std::to_string(keyFrames));
            keyFrames = 0;
        }
    }
    int frames = 0;
    // Frames the current press has lasted; zero means there is no press to report.
    int keyFrames = 0;
    float lastX = 0;
};

// Creation order fixes the child numbers that the paths use: go is panel/0, hidden is panel/1 and
// label is go/0. Adding a child to panel changes the "panel has 2 children" message as well. The
// click handlers hold the world by reference, so they must not be called once it is gone.
void tinyScene(engine::World& world) {
    SceneObject& probe = *world.createObject("probe");
    probe.addComponent<engine::UiText>();
    probe.addComponent<Probe>();
    SceneObject& panel = *world.createObject("panel");
    SceneObject& go = *world.createObject("go", &panel);
    go.addComponent<engine::Button>().onClick = [&world] { world.log().info("pressed go"); };
    SceneObject& hidden = *world.createObject("hidden", &panel);
    hidden.addComponent<engine::Button>().onClick = [&world] {
        world.log().info("pressed hidden");
    };
    // The object and its button stay in the scene, so pressing it fails for being inactive and not
    // for being missing.
    hidden.setActive(false);
    SceneObject& label = *world.createObject("label", &go);
    label.addComponent<engine::Text3D>().text = "+30$";
    SceneObject& door = *world.createObject("door");
    // Three different coordinates show up any swapped axes. The turn of 90 degrees about y is the
    // quaternion 0 0.7071 0 0.7071 that a failure message prints, and the alpha of 0.85 tells a
    // tint given with four numbers from one given with three.
    door.setPosition({1, 2, 3});
    door.setRotation(engine::Quat::fromEuler(0, 90, 0));
    door.addComponent<engine::SpriteRenderer>().color = {0.9f, 0.2f, 0.2f, 0.85f};
    door.addComponent<engine::Animator>().setEnabled(false);
}

struct Outcome {
    // 0 when the script ran and its expectations held, 1 when a step failed, 2 when the script did
    // not compile.
    int exitCode;
    std::string out, err;
};

// Builds a new world with an empty in-memory store for every call, so no script sees what an
// earlier one left behind. The log is kept in memory for the log expectations and stays out of the
// captured streams, which the tests compare to the letter.
Outcome runScript(const std::string& script) {
    auto game = std::make_unique<GameSetup>();
    engine::Services services;
    services.store = std::make_shared<engine::MemorySettingsStore>();
    services.log = std::make_shared<engine::DebugLog>();
    services.log->toNowhere();
    services.log->setCapture(true);
    game->world = std::make_unique<engine::World>(services);
    game->world->registerScene({"Tiny", 0, tinyScene});
    // Capture starts before compiling so that the error printed in the catch block is caught too.
    // GoogleTest allows one capture per stream at a time, so each must be ended by its GetCaptured
    // call before the next runScript.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = 0;
    try {
        // Compiling comes first, as an argument: if it throws, the driver is never set and the
        // game is not run.
        game->driver = std::make_unique<ScenarioDriver>("t.scn", compileScenario("t.scn", script));
        code = runHeadless(*game);
    } catch (const ScenarioSyntaxError& e) {
        code = 2;
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    Outcome o{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return o;
}

TEST(ScenarioRun, LinesBeforeTheFirstFrameComeBeforeTheScene) {
    const Outcome o = runScript(
        "store set int coin 7\n"
        "device memory 1024\n"
        "expect scene Tiny\n"  // no scene yet: this fails
    );
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "FAIL t.scn:3: expected scene \"Tiny\", found no scene\n");

    // With a frame in between, the scene exists when the expectations are read, and the probe's
    // line shows that the store and memory commands came before it. The summary counts the two
    // expect lines and not the other commands.
    const Outcome ok = runScript(
        "store set int coin 7\n"
        "device memory 1024\n"
        "frames 1\n"
        "expect log \"created coin=7 memory=1024\"\n"
        "expect scene Tiny\n");
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out, "ok t.scn: 2 expectations\n");
}

// Seconds become frames at 60 a second: 2 + 30 = 32, then 32 + 210 = 242. 0.01 s is 0.6 of a frame
// and runs one, giving 243. Rounding up must not let a float error turn the exact 210 into 211,
// and frames 0 leaves the count alone.
TEST(ScenarioRun, FramesAndWaitsCountFramesOfTheStep) {
    const Outcome o = runScript(
        "frames 2\n"
        "expect text probe \"2\"\n"
        "wait 0.5\n"  // 30 frames
        "expect text probe \"32\"\n"
        "wait 3.5\n"  // 210 frames, not 211
        "expect text probe \"242\"\n"
        "wait 0.01\n"  // rounds up to a whole frame
        "expect text probe \"243\"\n"
        "frames 0\n"
        "expect text probe \"243\"\n"
        "expect text go/0 \"+30$\"\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "ok t.scn: 6 expectations\n");
}

TEST(ScenarioRun, PressNeedsAnActiveButton) {
    // No frames line is needed: the press brings up the scene and runs one frame itself, which is
    // why the probe reads 1.
    Outcome o = runScript("press go\nexpect log \"pressed go\"\nexpect text probe \"1\"\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;

    // A failed step ends the script. The error text is compared whole, so a second failure from
    // the last line would break the test.
    o = runScript("frames 1\npress hidden\nexpect log \"never reached\"\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err,
              "FAIL t.scn:2: press hidden: the button is not on an active object (or is "
              "disabled)\n");

    o = runScript("press probe\n");
    EXPECT_EQ(o.err, "FAIL t.scn:1: press probe: the object has no button\n");
    o = runScript("press nobody\n");
    EXPECT_EQ(o.err, "FAIL t.scn:1: press nobody: no object named \"nobody\"\n");
    // A press takes a frame to arrive. While paused that frame does not run, and the step must
    // fail instead of passing with the button untouched.
    o = runScript("frames 1\npause\npress go\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("FAIL t.scn:3: press go: the frame did not run"), std::string::npos);
}

// A match moves the cursor just past the matching line, skipping those before it, such as the
// probe's created line. Here the first expectation uses up the first press and log-contains the
// second, so no-log, which looks from the cursor on, finds nothing.
TEST(ScenarioRun, LogCursorMovesPastEachMatch) {
    Outcome o = runScript(
        "press go\n"
        "press go\n"
        "expect log \"pressed go\"\n"
        "expect log-contains \"ssed g\"\n"
        "expect no-log \"pressed go\"\n"
        "expect no-log \"pressed hidden\"\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "ok t.scn: 4 expectations\n");

    o = runScript("press go\nexpect log \"pressed go\"\nexpect log \"pressed go\"\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err,
              "FAIL t.scn:3: expected a log line \"pressed go\"; no lines since the cursor\n");

    // The substring match stops at the first press, which leaves the second one ahead of the
    // cursor for no-log to trip over.
    o = runScript("press go\npress go\nexpect log-contains \"go\"\nexpect no-log \"pressed go\"\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err.rfind("FAIL t.scn:4: expected no log line \"pressed go\"", 0), 0u) << o.err;
}

// The search begins at the cursor and not at the moment of the call, so a line already written
// satisfies it at once and the frame count stays at 1.
TEST(ScenarioRun, WaitForRunsUntilTheLineOrFails) {
    Outcome o = runScript(
        "frames 1\n"
        "wait-for log-contains \"key U down\" 1\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "FAIL t.scn:2: no log line containing \"key U down\" within 1 s\n");
    o = runScript(
        "press go\n"
        "wait-for log \"pressed go\" 1\n"  // already there: no frame runs
        "expect text probe \"1\"\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
}

// Scripts measure y from the top and the engine from the bottom of a screen 1920 high: 1920 - 20 =
// 1900. A drag gives no y and runs at half height, 960. Its release reaches the probe on the frame
// after the drag, hence no "up" until one more frame has run. The key needs two frames, one held
// and one to notice the release.
TEST(ScenarioRun, PointerUsesPhoneCoordinatesFromTheTop) {
    const Outcome o = runScript(
        "pointer down 100 20\n"
        "frames 1\n"
        "expect log \"down 100 1900\"\n"
        "pointer up\n"
        "frames 1\n"
        "expect log \"up\"\n"
        "drag 200 800 0.5\n"
        "expect log \"down 200 960\"\n"
        "expect no-log \"up\"\n"
        "frames 1\n"
        "expect log \"up\"\n"
        "key u\n"
        "frames 2\n"
        "expect log-contains \"key U down at \"\n"
        "expect log \"key U held 1\"\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
}

// Stored floats are compared with a small tolerance: 1.10005 passes for 1.1 and 1.1002 does not.
// The range includes its lower end, since 5 lies between 5 and 6. The dump is sorted by key, not
// by time of writing, so the odd key comes before resell, and its quotes are escaped.
TEST(ScenarioRun, StoreCommandsAndDump) {
    const Outcome o = runScript(
        "store set int coin 5\n"
        "store set float resell 1.1\n"
        "store set int gone 1\n"
        "store delete gone\n"
        "store set int \"odd \\\"key\\\"\" -3\n"
        "expect store coin = 5\n"
        "expect store resell = 1.10005\n"
        "expect store coin between 5 6\n"
        "expect store gone absent\n"
        "dump store\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out,
              "{\"key\":\"coin\",\"type\":\"int\",\"value\":5}\n"
              "{\"key\":\"odd \\\"key\\\"\",\"type\":\"int\",\"value\":-3}\n"
              "{\"key\":\"resell\",\"type\":\"float\",\"value\":1.1}\n"
              "ok t.scn: 4 expectations\n");

    // A whole number is not rounded to fit, so 5 fails against 5.5, and an absent key does not
    // pass for 0.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"expect store resell = 1.1002", "expected resell = 1.1002, found 1.1 (float)"},
        {"expect store coin = 6", "expected coin = 6, found 5 (int)"},
        {"expect store coin = 5.5", "expected coin = 5.5, found 5 (int)"},
        {"expect store coin absent", "expected coin absent, found 5 (int)"},
        {"expect store none = 0", "expected none = 0, the key is absent"},
        {"expect store coin between 6 9", "expected coin in 6 ... 9, found 5 (int)"},
    };
    for (const auto& [line, message] : failures) {
        const Outcome f =
            runScript("store set int coin 5\nstore set float resell 1.1\n" + line + "\n");
        EXPECT_EQ(f.exitCode, 1) << line;
        EXPECT_EQ(f.err, "FAIL t.scn:3: " + message + "\n");
    }
}

// The number after the slash is a child's place, counted from 0. An inactive object can still be
// found by its name; a missing one is reported as missing and not as inactive.
TEST(ScenarioRun, PathsActiveAndText) {
    const Outcome o = runScript(
        "frames 1\n"
        "expect active panel/0\n"
        "expect inactive panel/1\n"
        "expect inactive hidden\n"
        "expect text go/0 \"+30$\"\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;

    const std::vector<std::pair<std::string, std::string>> failures = {
        {"expect active hidden", "expected hidden active, found inactive"},
        {"expect inactive go", "expected go inactive, found active"},
        {"expect active panel/2", "expected panel/2 active: panel has 2 children, no child 2"},
        {"expect active nobody", "expected nobody active: no object named \"nobody\""},
        {"expect text go/0 \"+31$\"", "expected go/0 to read \"+31$\", found \"+30$\""},
        {"expect text panel \"x\"", "expected text \"x\" on panel: the object has no text label"},
    };
    for (const auto& [line, message] : failures) {
        const Outcome f = runScript("frames 1\n" + line + "\n");
        EXPECT_EQ(f.exitCode, 1) << line;
        EXPECT_EQ(f.err, "FAIL t.scn:2: " + message + "\n");
    }
}

// Rotations are compared by the angle between them, so 89.5 against 90 is half a degree off and
// passes within 1. Without "within" the position tolerance is tighter than 0.01, as 3.01 against 3
// fails. A tint given as three numbers expects an alpha of 1, which the door's 0.85 does not meet.
TEST(ScenarioRun, PositionRotationEnabledTintAndSky) {
    const Outcome o = runScript(
        "frames 1\n"
        "expect position door 1 2 3\n"
        "expect position door 1.4 2 3 within 0.5\n"
        "expect rotation door 0 90 0\n"
        "expect rotation door 0 89.5 0 within 1\n"
        "expect disabled door Animator\n"
        "expect tint door 0.9 0.2 0.2 0.85\n"
        "expect sky default\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;

    const std::vector<std::pair<std::string, std::string>> failures = {
        {"expect position door 1 2 3.01", "expected door at 1 2 3.01, found 1 2 3"},
        {"expect position nobody 0 0 0",
         "expected the position of nobody: no object named \"nobody\""},
        {"expect rotation door 0 0 0",
         "expected door turned to 0 0 0, found it 90 degrees away (quaternion 0 0.7071 0 0.7071)"},
        {"expect enabled door Animator",
         "expected the Animator of door enabled, found it disabled"},
        {"expect enabled door Camera", "door has no Camera"},
        {"expect tint door 0.9 0.2 0.2",
         "expected door tinted 0.900 0.200 0.200 1.000, found "
         "0.900 0.200 0.200 0.850"},
        {"expect tint probe 1 1 1", "probe has no sprite renderer or image"},
        {"expect sky night", "expected the sky \"night\", found \"default\""},
    };
    for (const auto& [line, message] : failures) {
        const Outcome f = runScript("frames 1\n" + line + "\n");
        EXPECT_EQ(f.exitCode, 1) << line;
        EXPECT_EQ(f.err, "FAIL t.scn:2: " + message + "\n");
    }

    // These are faults of the script and not of the scene, so they end with exit code 2 before any
    // frame runs.
    const std::vector<std::pair<std::string, std::string>> malformed = {
        {"expect position door 1 2", "usage: expect position PATH X Y Z [within D]"},
        {"expect position door 1 2 3 near 1", "expected \"within D\" after the three numbers"},
        {"expect rotation door 0 0 0 within -1", "D cannot be negative"},
        {"expect enabled door Engine", "\"Engine\" is not one of Animator|"},
        {"expect sound-muted click maybe", "\"maybe\" is not one of yes|no"},
    };
    for (const auto& [line, message] : malformed) {
        const Outcome f = runScript(line + "\n");
        EXPECT_EQ(f.exitCode, 2) << line;
        EXPECT_NE(f.err.find("error: t.scn:1: " + message), std::string::npos) << f.err;
    }
}

TEST(ScenarioRun, ExtraCommandsJoinTheTable) {
    // Static, so the command is registered once even if the test is repeated in the same process.
    static const ScenarioCommands::Registration reg{{
        {.name = "probe say",
         .usage = "probe say WORD",
         .minArgs = 1,
         .maxArgs = 1,
         .compile = [](const ScenarioArgs& a) -> ScenarioAction {
             const std::string w = a[0];
             // The action runs after compile has returned, so it must hold its own copy of the
             // word; a reference to w would dangle by then.
             return [w](ScenarioRun& run) { run.world().log().info("said " + w); };
         }},
    }};
    const Outcome o = runScript("frames 1\nprobe say hello\nexpect log \"said hello\"\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The table's argument limits are checked before the compile function is called, so a[0] there
    // can rely on minArgs, and the user gets the usage line.
    const Outcome bad = runScript("probe say\n");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "error: t.scn:1: usage: probe say WORD\n");
}

}  // namespace
