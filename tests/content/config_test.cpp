/*
 * Checks how game settings are read, from raw text up to a file found on disk. Text goes through
 * parseConfig, which gives either a config or one error line; loadConfig adds the choice of file,
 * from an explicit path or from the place of the executable, and a notice when it falls back on
 * defaults. The tests that need files on disk build small folder trees in a scratch folder that is
 * made anew and deleted around each of them. The remaining tests go below that level, to the table
 * reader that produces the key errors and to the screen that refuses some characters before the
 * TOML parser runs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "content/config_reader.h"
#include "content/game_content.h"

namespace {

namespace fs = std::filesystem;
using content::ConfigLoad;
using content::GameConfig;
using content::loadConfig;
using content::parseConfig;

// The path starts from a folder fixed when the tests are built, so the file is found whatever
// folder the tests are started in.
const fs::path kShipped = fs::path(SHOE_RUNNER_TEST_DIR) / ".." / "config" / "shoe-runner.toml";

// A scratch folder for fake install prefixes and build trees.
class ScratchDir : public ::testing::Test {
protected:
    // Process id and test name together keep test processes that run side by side out of each
    // other's folders. Deleting first clears what an earlier process with the same id may have
    // left; remove_all accepts a path that does not exist.
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("shoe-runner-config-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Makes the parent folders, replaces a file that is already there, and returns the full path
    // for later comparison. The temporary stream closes at the end of its statement, so the text
    // is on disk before a caller loads it.
    fs::path write(const fs::path& rel, const std::string& text) {
        const fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }
    // Set in SetUp and deleted with everything below it in TearDown, so nothing a test wants to
    // keep may be written here.
    fs::path root;
};

TEST(Config, ShippedFileEqualsTheBuiltInDefaults) {
    std::ifstream in(kShipped);
    ASSERT_TRUE(in) << kShipped;
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named text instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ConfigLoad load = parseConfig(text, kShipped.string());
    ASSERT_TRUE(load.config) << load.error;
    EXPECT_TRUE(load.config->sameTunables(GameConfig{}))
        << "config/shoe-runner.toml and the built-in defaults have drifted apart";
    // The two lists are compared on their own as well, so a failure here names the list that
    // differs.
    EXPECT_EQ(load.config->economy.skin_prices, content::EconomyConfig{}.skin_prices);
    EXPECT_EQ(load.config->economy.skin_colours, content::EconomyConfig{}.skin_colours);
    EXPECT_GE(load.config->skies.size(), 3u);
}

TEST(Config, TheFaultyNetworkProfileLoadsWithEveryKindOfFault) {
    const fs::path profile = kShipped.parent_path() / "flaky-network.toml";
    const ConfigLoad load = loadConfig(profile.string(), "");
    ASSERT_TRUE(load.config) << load.error;
    const content::AdsConfig& ads = load.config->ads;
    EXPECT_EQ(ads.delivery, engine::AdNetwork::Delivery::Thread);
    EXPECT_GT(ads.latencyFrames, 1);
    // A set keeps one label per kind of fault however many units show it, so a size of five below
    // means each of the five conditions held for at least one unit.
    std::set<std::string> faults;
    for (const auto& [id, b] : ads.units) {
        if (b.fill == engine::UnitBehaviour::Fill::Empty) faults.insert("no fill");
        if (b.fill == engine::UnitBehaviour::Fill::Error) faults.insert("fill error");
        if (!b.showOk) faults.insert("show failure");
        if (!b.earnReward) faults.insert("no reward");
        // A unit's own latency is optional. It counts as a fault only when it is given and is
        // longer than the profile's general latency.
        if (b.latencyFrames && *b.latencyFrames > ads.latencyFrames) faults.insert("latency");
    }
    EXPECT_EQ(faults.size(), 5u);
    EXPECT_LT(ads.units.size(), 16u) << "only a share of the units is faulty";
}

TEST(Config, MissingKeysAndSectionsTakeTheirDefaults) {
    // The text gives one key of one section and a sky with nothing but a name, so the checks cover
    // a missing key beside a given one (horizontal_speed) and whole missing sections (track and
    // gates).
    const ConfigLoad load =
        parseConfig("[runner]\nspeed_player = 20\n\n[[skies]]\nname = \"x\"\n", "partial.toml");
    ASSERT_TRUE(load.config) << load.error;
    const GameConfig defaults;
    EXPECT_FLOAT_EQ(load.config->runner.speed_player, 20);
    EXPECT_FLOAT_EQ(load.config->runner.horizontal_speed, defaults.runner.horizontal_speed);
    EXPECT_EQ(load.config->track, defaults.track);
    EXPECT_EQ(load.config->gates, defaults.gates);
    // A list in the file stands as written: one table gives one sky, and no default skies are
    // added to it.
    ASSERT_EQ(load.config->skies.size(), 1u);
    EXPECT_EQ(load.config->skies[0].name, "x");

    // A value written as the bound itself passes, though the float bound is not that decimal.
    const ConfigLoad bounds =
        parseConfig("[runner]\nspeed_player = 0.001\nhorizontal_speed = 1000\n", "bounds.toml");
    // The float nearest to 0.001 is about 0.00100000005, slightly above the decimal. Comparing the
    // file's double 0.001 directly with that widened bound would refuse the very value the error
    // text names as allowed.
    ASSERT_TRUE(bounds.config) << bounds.error;
    EXPECT_FLOAT_EQ(bounds.config->runner.speed_player, 0.001f);
    EXPECT_FLOAT_EQ(bounds.config->runner.horizontal_speed, 1000);

    // Empty text is valid TOML with no keys, so it gives a config made wholly of defaults and no
    // error.
    const ConfigLoad empty = parseConfig("", "empty.toml");
    ASSERT_TRUE(empty.config);
    EXPECT_TRUE(empty.config->sameTunables(defaults));
}

TEST(Config, BadValuesGiveOneLineNamingFileLineAndKey) {
    // The error is compared whole, so a change in the wording of a message, in a bound or in the
    // list of known sections has to be made here too.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[runner]\nspeed_player = \"fast\"\n",
         "f.toml:2: key 'runner.speed_player': expected a number from 0.001 to 1000"},
        {"[runner]\nhorizontal_speed = -1\n",
         "f.toml:2: key 'runner.horizontal_speed': expected a number from 0.001 to 1000"},
        {"[track]\n\nincrease = 1.5\n",
         "f.toml:3: key 'track.increase': expected a whole number from 1 to 10000"},
        {"[track]\nstart_distance = 9999999999\n",
         "f.toml:2: key 'track.start_distance': expected a whole number from -100000 to 100000"},
        {"[gates]\nadd_colour = [1, 2, 0]\n",
         "f.toml:2: key 'gates.add_colour': expected a colour [red, green, blue] or [red, green, "
         "blue, alpha] of numbers from 0 to 1"},
        {"runner = 5\n", "f.toml:1: key 'runner': expected a table ([runner])"},
        {"[camera]\nfollow_sped = 3\n",
         "f.toml:2: key 'camera.follow_sped': expected one of the known keys (follow_speed)"},
        {"[[skies]]\nname = \"a\"\n[[skies]]\nname = 3\n",
         "f.toml:4: key 'skies[1].name': expected a string"},
        {"skies = []\n", "f.toml:1: key 'skies': expected a non-empty list of [[skies]] tables"},
        {"[runner]\n[runer]\nspeed_player = 3\n",
         "f.toml:2: key 'runer': expected one of the known sections (runner, track, gates, "
         "camera, skies, shop, sounds, ads, phone_evolution, phone_chase)"},
        {"bogus = 1\n",
         "f.toml:1: key 'bogus': expected one of the known sections (runner, track, gates, "
         "camera, skies, shop, sounds, ads, phone_evolution, phone_chase)"},
        {"[phone_evolution]\nweeks = [48, 48]\n",
         "f.toml:2: key 'phone_evolution.weeks': expected a range [low, high] of two whole "
         "numbers from 0 to 100000, low below high"},
        {"[phone_chase]\ndiv = [0, 3]\n",
         "f.toml:2: key 'phone_chase.div': expected a whole number from 1 to 100000"},
        {"[phone_chase]\ncar_speed = -2\n",
         "f.toml:2: key 'phone_chase.car_speed': expected a number from 0.001 to 1000"},
        // Values that would make a level endless, or all but.
        {"[phone_chase]\ncar_speed = 0\n",
         "f.toml:2: key 'phone_chase.car_speed': expected a number from 0.001 to 1000"},
        {"[phone_chase]\nrows = 200\nrow_spacing = 1000\ncar_speed = 0.5\n",
         "f.toml:4: key 'phone_chase.car_speed': expected a speed at which the car reaches its "
         "escape line, 200070 world units away, within 300 s: at least 666.900000"},
        {"[phone_evolution]\nyears = [1, 100000]\n",
         "f.toml:2: key 'phone_evolution.years': expected a range whose gates add at most 1215 "
         "years each with 14 rows, so that the finish's count-down lasts at most 120 s (a gate "
         "of this range may add 99999)"},
        {"[phone_evolution]\nrows = 200\ndays = [20, 100000]\n",
         "f.toml:3: key 'phone_evolution.days': expected a range whose gates add at most 85 "
         "years each with 200 rows, so that the finish's count-down lasts at most 120 s (a gate "
         "of this range may add 297)"},
        {"[phone_evolution]\nrows = 0\n",
         "f.toml:2: key 'phone_evolution.rows': expected a whole number from 1 to 200"},
    };
    // A refused text must leave the config empty and give exactly one error. The text itself is
    // printed on a mismatch, since the file name is the same for all the cases.
    for (const Case& c : cases) {
        const ConfigLoad load = parseConfig(c.text, "f.toml");
        EXPECT_FALSE(load.config) << c.text;
        EXPECT_EQ(load.error, c.error);
    }
    // The wording after the position comes from the TOML parser, so only the start of the message
    // is compared, along with the rule that it stays on one line. Calling rfind with position 0
    // tests for a prefix.
    const ConfigLoad syntax = parseConfig("[runner]\nspeed_player = = 3\n", "f.toml");
    EXPECT_FALSE(syntax.config);
    EXPECT_EQ(syntax.error.rfind("f.toml:2: ", 0), 0u) << syntax.error;
    EXPECT_EQ(syntax.error.find('\n'), std::string::npos);
}

TEST(Config, SectionReadersShareOneReaderAndItsErrors) {
    // The table view below refers into this parsed tree, so the tree is kept in a named variable
    // that outlives it.
    const toml::table root = toml::parse("[skins]\nprice1 = 150\nprice2 = \"a lot\"\n");
    const content::ConfigReader reader("g.toml");
    // The last argument is the name that goes in front of each key in messages, which is how
    // price2 becomes 'skins.price2'.
    const content::ConfigTable skins(reader, *root.get("skins")->as_table(), "skins");
    EXPECT_EQ(skins.getInt("price1", 0), 150);
    // An absent key is no error: the caller's fallback, 77, comes back.
    EXPECT_EQ(skins.getInt("price9", 77), 77);
    try {
        // The two bounds handed in here are the ones that appear in the message. The value sits in
        // the third line of the text, hence g.toml:3.
        skins.getInt("price2", 0, 0, 100000);
        FAIL() << "no error for a string price";
    } catch (const content::ConfigError& e) {
        EXPECT_STREQ(e.what(),
                     "g.toml:3: key 'skins.price2': expected a whole number from 0 to "
                     "100000");
    }
    try {
        // Both price1 and price2 are in the table and only the first is allowed, so the second is
        // reported at its own line, with the allowed names listed after it.
        skins.allowOnly({"price1"});
        FAIL() << "no error for a key that is not allowed";
    } catch (const content::ConfigError& e) {
        EXPECT_STREQ(e.what(),
                     "g.toml:3: key 'skins.price2': expected one of the known keys (price1)");
    }
}

TEST(Config, TextThatIsNotTomlIsRefusedBeforeTheParserSeesIt) {
    // toml++ 3.3 runs into undefined behaviour when it asks whether some characters are
    // whitespace (U+00A1 to U+0499 and U+FBA6 to U+FEFE): those are refused anywhere. Other
    // characters beyond ASCII are fine in strings and comments, except after a backslash.
    const std::string unreadable =
        " cannot be read by the config parser, not even in a string or a comment (in a string, "
        "write it as an escape, \\uXXXX)";
    const std::string outside = " is allowed only inside a string or a comment";
    const std::string backslash = " cannot follow a backslash (write it as an escape, \\uXXXX)";
    struct Case {
        std::string text;
        std::string error;  // empty: the file is accepted
    };
    // The bytes are UTF-8: C3 A9 is U+00E9, refused even inside a string, while C2 A0 is U+00A0,
    // one below the refused range, and passes in a comment. U+FEDF lies in a refused range but
    // follows a backslash, and it gets the backslash message. A backslash at a line's end skips
    // whitespace and line breaks, so the next visible character, two lines further down, still
    // counts as following it; an ordinary letter in between ends that.
    const Case cases[] = {
        {"[runner]\nspeed_player =\xC2\xA1 3\n", "f.toml:2: the character U+00A1" + unreadable},
        {"[runner]\n\xCF\xB9speed_player = 3\n", "f.toml:2: the character U+03F9" + unreadable},
        {"[[skies]]\nname = \"caf\xC3\xA9\"\n", "f.toml:2: the character U+00E9" + unreadable},
        {"# \xD2\x99\n", "f.toml:1: the character U+0499" + unreadable},
        // Found by the config fuzzer, after a backslash in a multi-line string.
        {"\"\"\"[,r:\\\xEF\xBB\x9Fi]pen\n", "f.toml:1: the character U+FEDF" + backslash},
        {"\n\n[runner]\nspeed_player = 3 \xE2\x80\x83\n",
         "f.toml:4: the character U+2003" + outside},
        {"[runner]\n\xE4\xB8\xAD = 3\n", "f.toml:2: the character U+4E2D" + outside},
        {"[runner]\nspeed_player = 3\xFF\n", "f.toml:2: the byte 0xFF" + outside},
        {"[[skies]]\nname = \"\\\xE4\xB8\xAD\"\n", "f.toml:2: the character U+4E2D" + backslash},
        {"[[skies]]\nname = \"\"\"a\\  \r\n\n \t\xE4\xB8\xAD\"\"\"\n",
         "f.toml:4: the character U+4E2D" + backslash},
        {"[[skies]]\nname = \"\"\"a\"\"\"\nzenith = [0, 0, 0] \xE4\xB8\xAD\n",
         "f.toml:3: the character U+4E2D" + outside},
        {"[[skies]]\nname = \"\\\" \xE4\xB8\xAD\" # \xE4\xB8\xAD \xC2\xA0\n", ""},
        {"[[skies]]\nname = '\xE4\xB8\xAD'\n[[skies]]\nname = \"\"\"\n\xE4\xB8\xAD\"\"\n\"\"\"\n",
         ""},
        {"[[skies]]\nname = '''\n\xE4\xB8\xAD'''\n[[skies]]\nname = \"\\u00A1\\u00E9\"\n", ""},
        {"[[skies]]\nname = \"\"\"a\\\n  b\xE4\xB8\xAD\\\\\"\"\"\n", ""},
        // Found by the config fuzzer: the same after the quotes of a malformed value, which the
        // parser skips over asking of each character whether it is whitespace.
        {"a = -\"\xE2\xBB\xBF\"\n", "f.toml:1: the character U+2EFF" + unreadable},
        {"j =-`{9AM!\"\"=\"\xE2\xBB\xBF\"\n", "f.toml:1: the character U+2EFF" + unreadable},
        {"[[skies]]\nname = \"\xE3\x80\x81\"\n", "f.toml:2: the character U+3001" + unreadable},
        {"# \xEF\xAC\xA6\n", "f.toml:1: the character U+FB26" + unreadable},
        {"[[skies]]\nname = \"\xE3\x80\x80\xE3\x81\x98\"\n", ""},
        // A quote where no string can start is no string to the parser: what follows is code.
        {"a = -\"\xE4\xB8\xAD\"\n", "f.toml:1: the character U+4E2D" + outside},
        {"[[skies]]\nname = \"a\"'\xE4\xB8\xAD'\n", "f.toml:2: the character U+4E2D" + outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ConfigLoad load = parseConfig(c.text, "f.toml");
        // The accepted texts have to get through the screen, the parser and the section readers
        // alike, so they use the known skies section.
        if (c.error.empty()) {
            EXPECT_TRUE(load.config) << load.error;
        } else {
            EXPECT_FALSE(load.config);
            EXPECT_EQ(load.error, c.error);
        }
    }
    // Every place the parser starts a string, where characters beyond ASCII stay allowed: a key
    // at a line's start or after a key's dot, a value, an array (over lines too), an inline
    // table, a table's name.
    for (const char* text :
         {" \"k\xE4\xB8\xAD\" = 1\n", "a.\"\xE4\xB8\xAD\" = 1\n", "a = '\xE4\xB8\xAD'\n",
          "a = [\n '\xE4\xB8\xAD',\"\xE4\xB8\xAD\" ]\n",
          "t = { \"\xE4\xB8\xAD\" = \"\xE4\xB8\xAD\" }\n", "[ \"\xE4\xB8\xAD\" ]\n",
          "[[a.'\xE4\xB8\xAD']]\n", "a = \"\"\"x\"\"\" # \"\xE4\xB8\xAD\n"}) {
        // These texts go to the screen and to the parser separately, because parseConfig would
        // refuse their made-up keys as unknown sections. An empty result means accepted, and the
        // bare parse confirms that the parser also sees strings in these places.
        EXPECT_EQ(content::screenConfigText(text), "") << text;
        EXPECT_NO_THROW((void)toml::parse(text)) << text;
    }
}

TEST_F(ScratchDir, ShippedFileIsFoundFromTheExecutableNotTheWorkingFolder) {
    // The speed marks where a config came from: 33 is the install prefix, 44 the build tree, 55 a
    // decoy in the working folder and 66 a file named explicitly.
    const std::string inPrefix = "[runner]\nspeed_player = 33\n";
    const std::string inBuild = "[runner]\nspeed_player = 44\n";
    write("prefix/bin/shoe-runner", "");
    const fs::path installed = write("prefix/share/shoe-runner/shoe-runner.toml", inPrefix);
    write("build/app/shoe-runner", "");
    const fs::path built = write("build/config/shoe-runner.toml", inBuild);
    write("bare/bin/shoe-runner", "");
    fs::create_directories(root / "links");
    // There is no config beside the links folder, so 33 can be reached through this path only if
    // the link is followed to the real executable.
    fs::create_symlink(root / "prefix/bin/shoe-runner", root / "links/shoe-runner");

    // The working folder belongs to the whole process, so it is remembered here and put back at
    // the end, before TearDown deletes the folder it points into.
    const fs::path before = fs::current_path();
    // Decoys in the working folder: none of them may be picked up.
    for (const char* decoy : {"cwd/shoe-runner.toml", "cwd/config/shoe-runner.toml",
                              "cwd/share/shoe-runner/shoe-runner.toml"})
        write(decoy, "[runner]\nspeed_player = 55\n");
    fs::current_path(root / "cwd");

    struct Case {
        fs::path exe;
        float speed;
        fs::path source;
    };
    for (const Case& c : {Case{root / "prefix/bin/shoe-runner", 33, installed},
                          Case{root / "build/app/shoe-runner", 44, built},
                          Case{root / "links/shoe-runner", 33, installed}}) {
        const ConfigLoad load = loadConfig(std::nullopt, c.exe.string());
        ASSERT_TRUE(load.config) << load.error;
        EXPECT_FLOAT_EQ(load.config->runner.speed_player, c.speed) << c.exe;
        EXPECT_EQ(fs::path(load.config->source), c.source);
        EXPECT_TRUE(load.notice.empty());
    }

    // When no shipped file is found the load still succeeds, and the notice is the only sign that
    // defaults are in use.
    const ConfigLoad none = loadConfig(std::nullopt, (root / "bare/bin/shoe-runner").string());
    ASSERT_TRUE(none.config);
    EXPECT_TRUE(none.config->sameTunables(GameConfig{}));
    EXPECT_EQ(none.notice, "no config file found, using built-in defaults");

    // A named file wins over the one that belongs to the executable, which still holds 33.
    const fs::path mine = write("mine.toml", "[runner]\nspeed_player = 66\n");
    const ConfigLoad explicitFile =
        loadConfig(mine.string(), (root / "prefix/bin/shoe-runner").string());
    ASSERT_TRUE(explicitFile.config);
    EXPECT_FLOAT_EQ(explicitFile.config->runner.speed_player, 66);

    // A named file that is missing is an error, with no fallback to defaults, unlike a shipped
    // file that is not found.
    const ConfigLoad missing = loadConfig((root / "nope.toml").string(), "");
    EXPECT_FALSE(missing.config);
    EXPECT_EQ(missing.error, (root / "nope.toml").string() +
                                 ": config file cannot be read (No such file or directory)");

    write("prefix/share/shoe-runner/shoe-runner.toml", "[runner]\nspeed_player = true\n");
    const ConfigLoad bad = loadConfig(std::nullopt, (root / "prefix/bin/shoe-runner").string());
    EXPECT_FALSE(bad.config) << "a broken shipped file is reported, not skipped";
    EXPECT_EQ(bad.error, installed.string() +
                             ":2: key 'runner.speed_player': expected a number from 0.001 to 1000");
    fs::current_path(before);
}

// A file parsed ahead is what the load gives while its text is unchanged, found as the load
// finds it; a file changed since, or broken, is read and reported as it is now.
TEST_F(ScratchDir, AConfigParsedAheadIsTakenOnlyWhileItsTextIsUnchanged) {
    write("prefix/bin/shoe-runner", "");
    write("prefix/share/shoe-runner/shoe-runner.toml", "[runner]\nspeed_player = 33\n");
    const std::string exe = (root / "prefix/bin/shoe-runner").string();
    content::parseConfigAhead(std::nullopt, exe);
    const ConfigLoad ahead = loadConfig(std::nullopt, exe);
    ASSERT_TRUE(ahead.config) << ahead.error;
    EXPECT_FLOAT_EQ(ahead.config->runner.speed_player, 33);

    // The new text has the same length as the old, so the file's size alone could not show the
    // change.
    write("prefix/share/shoe-runner/shoe-runner.toml", "[runner]\nspeed_player = 34\n");
    const ConfigLoad changed = loadConfig(std::nullopt, exe);
    ASSERT_TRUE(changed.config) << changed.error;
    EXPECT_FLOAT_EQ(changed.config->runner.speed_player, 34);

    const fs::path mine = write("mine.toml", "[runner]\nspeed_player = true\n");
    // Parsing ahead reports nothing about a broken or a missing file; the load that follows gives
    // the error.
    content::parseConfigAhead(mine.string(), exe);
    const ConfigLoad bad = loadConfig(mine.string(), exe);
    EXPECT_FALSE(bad.config);
    EXPECT_EQ(bad.error, mine.string() +
                             ":2: key 'runner.speed_player': expected a number from 0.001 to 1000");
    content::parseConfigAhead((root / "nope.toml").string(), exe);
    EXPECT_FALSE(loadConfig((root / "nope.toml").string(), exe).config);
}

TEST_F(ScratchDir, OnlyARegularFileOfAtMostAMegabyteIsRead) {
    // A device or a pipe would be read forever; a huge file is not a config.
    const fs::path fifo = root / "pipe.toml";
    // Opening a pipe to read normally waits until someone opens it to write. Nobody does here, so
    // the kind of file has to be checked before it is opened, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = root / "huge.toml";
    // The file has to exist before it can be resized. Growing it then gives one byte more than the
    // limit without writing a megabyte.
    std::ofstream(huge) << "";
    fs::resize_file(huge, content::kMaxConfigBytes + 1);
    // Two characters in front, the limit less three in the middle and one line break make exactly
    // the limit. The text is one comment, so it parses and only its size is tested.
    const fs::path full =
        write("full.toml", "# " + std::string(content::kMaxConfigBytes - 3, 'x') + "\n");
    const std::pair<fs::path, std::string> cases[] = {
        {"/dev/zero", "config file is not a regular file (a device, a pipe or a socket)"},
        {fifo, "config file is not a regular file (a device, a pipe or a socket)"},
        {root, "config file is a folder"},
        {huge, "config file is larger than 1 MB"},
    };
    for (const auto& [path, error] : cases) {
        const ConfigLoad load = loadConfig(path.string(), "");
        EXPECT_FALSE(load.config) << path;
        EXPECT_EQ(load.error, path.string() + ": " + error);
    }
    const ConfigLoad atTheLimit = loadConfig(full.string(), "");
    EXPECT_TRUE(atTheLimit.config) << atTheLimit.error;
}

TEST(Config, TheBuildTreeCarriesItsOwnCopyOfTheShippedFile) {
    const ConfigLoad load = loadConfig(std::nullopt, SHOE_RUNNER_EXE);
    ASSERT_TRUE(load.config) << load.error;
    // Without this check the test could pass on the built-in fallback, which has the same values;
    // an empty notice shows that a file was found.
    EXPECT_TRUE(load.notice.empty()) << load.notice;
    EXPECT_TRUE(load.config->sameTunables(GameConfig{}));
}

}  // namespace
