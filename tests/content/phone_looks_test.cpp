// The table of the phone scenes' looks (content/tables/phone_looks.toml): what the shipped one
// holds, the faults a designer's edit can make, and a changed file read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "content/content_files.h"
#include "content/game_content.h"
#include "content/phone_models.h"

namespace {

namespace fs = std::filesystem;

std::string shippedText() {
    std::ifstream in(content::builtInContent()->library->folder() / "tables" / "phone_looks.toml");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped text with the first `from` replaced by `to`.
std::string edited(const std::string& from, const std::string& to) {
    std::string text = shippedText();
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// "t.toml:LINE: " with the line of the shipped text's first `at` (an offset of lines from it).
std::string lineOf(const std::string& at, int offset = 0) {
    const std::string text = shippedText();
    const std::size_t n = text.find(at);
    EXPECT_NE(n, std::string::npos) << at;
    const auto line = std::count(text.begin(), text.begin() + static_cast<long>(n), '\n') + 1;
    return "t.toml:" + std::to_string(line + offset) + ": ";
}

std::string faultOf(const std::string& text) {
    try {
        content::readPhoneLooks(text, "t.toml");
    } catch (const content::ContentError& e) {
        return e.what();
    }
    return "";
}

TEST(PhoneLooks, TheShippedTableHasEveryEraAndBothThemes) {
    const auto looks = content::phoneLooks(content::builtInContent()->library->folder());
    for (std::size_t k = 0; k < content::kPhoneEras; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(looks->era(k).body.x, 0);
        EXPECT_GT(looks->era(k).body.y, 0);
    }
    // Later eras are slabs of screen: no keypad, one camera or more.
    EXPECT_TRUE(looks->era(0).keypad);
    EXPECT_FALSE(looks->era(content::kPhoneEras - 1).keypad);
    EXPECT_GT(looks->era(content::kPhoneEras - 1).lenses, 0);
    EXPECT_EQ(looks->theme("town").sky.name, "town");
    EXPECT_EQ(looks->theme("desert").nearModel, "cactus");
    // Asked again, the file is not read again.
    EXPECT_EQ(content::phoneLooks(content::builtInContent()->library->folder()), looks);
}

TEST(PhoneLooks, FaultsNameTheFileTheLineAndTheKey) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;  // in the message
    };
    const Case cases[] = {
        {"a body of two numbers", edited("body = [1.26, 0.49, 0.42]", "body = [1.26, 0.49]"),
         lineOf("body = [1.26") + "key 'eras[0].body': expected three numbers [x, y, z]"},
        {"a colour out of range", edited("road = [0.25, 0.27, 0.34, 1]", "road = [2.5, 0, 0]"),
         lineOf("road = [0.25") + "key 'themes.town.road': expected a colour"},
        {"tints that do not come four to a colour",
         edited("tints = [0.20, 0.50, 0.24, 1, ", "tints = [0.20, 0.50, 0.24, "),
         lineOf("tints = [0.20, 0.50") +
             "key 'themes.town.near.tints': expected colours [r, g, b, a, ...]"},
        {"a misspelt key", edited("keypad = true", "keypads = true"),
         lineOf("keypad = true") + "key 'eras[0].keypads': expected one of the keys body, color, "},
        {"a missing key", edited("lenses = 0\n", "\n"),
         lineOf("[[eras]]   # 0") + "key 'eras[0].lenses': expected a value (the key is missing)"},
        {"an era too few", shippedText().substr(0, shippedText().find("[[eras]]   # 16")),
         "key 'eras': expected 17 eras"},
        {"a range upside down", edited("every = [7, 11]", "every = [11, 7]"),
         lineOf("near = { start") +
             "key 'ground.near.every': expected a range [low, high], low not above high"},
        {"scenery that would never end", edited("every = [7, 11]", "every = [0, 11]"),
         lineOf("near = { start") + "key 'ground.near.every': expected a range of 1 or more"},
        {"another kind of file", edited("kind = \"table\"", "kind = \"prefab\""),
         lineOf("kind = ") + "key 'kind': expected \"table\""},
        {"text that does not parse", edited("[ground]", "[ground"), lineOf("[ground]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fault = faultOf(c.text);
        EXPECT_NE(fault.find(c.expected), std::string::npos) << fault;
    }
    EXPECT_EQ(faultOf(shippedText()), "");
}

TEST(PhoneLooks, AThemeTheTableLacksIsNamedWithThoseItHas) {
    const auto looks = content::readPhoneLooks(shippedText(), "t.toml");
    try {
        looks->theme("moon");
        ADD_FAILURE() << "no fault";
    } catch (const content::ContentError& e) {
        EXPECT_STREQ(e.what(), "t.toml: no theme 'moon' (expected one of desert, town)");
    }
}

// A reload of the content reads the table again once it has changed, and a folder without one
// is a fault naming the file.
TEST(PhoneLooks, AChangedFileIsReadAgain) {
    const fs::path dir = fs::temp_directory_path() / ("phone_looks_" + std::to_string(::getpid()));
    fs::create_directories(dir / "tables");
    EXPECT_THROW(content::phoneLooks(dir), content::ContentError);
    const fs::path file = dir / "tables" / "phone_looks.toml";
    std::ofstream(file) << shippedText();
    EXPECT_EQ(content::phoneLooks(dir)->theme("town").seed, 7u);
    std::ofstream(file) << edited("seed = 7", "seed = 8");
    // The file's time as a later save gives it, whatever the clock's resolution.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    EXPECT_EQ(content::phoneLooks(dir)->theme("town").seed, 8u);
    fs::remove_all(dir);
}

}  // namespace
