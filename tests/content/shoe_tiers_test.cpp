// The shoe tiers' looks (content/tables/shoe_tiers.toml): the faults a designer's edit can make,
// the closet's fit, and the files that name the table drawing what it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "content/content_files.h"
#include "content/game_content.h"
#include "content/gameplay_screen.h"

namespace {

std::string shippedText() {
    std::ifstream in(content::builtInContent()->library->folder() / "tables" / "shoe_tiers.toml");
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

// "t.toml:LINE: " with the line of the shipped text's first `at`.
std::string lineOf(const std::string& at) {
    const std::string text = shippedText();
    const std::size_t n = text.find(at);
    EXPECT_NE(n, std::string::npos) << at;
    const auto line = std::count(text.begin(), text.begin() + static_cast<long>(n), '\n') + 1;
    return "t.toml:" + std::to_string(line) + ": ";
}

std::string faultOf(const std::string& text) {
    try {
        content::readShoeTiers(text, "t.toml");
    } catch (const content::ContentError& e) {
        return e.what();
    }
    return "";
}

TEST(ShoeTiers, FaultsNameTheFileTheLineAndTheKey) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const std::string gold = "    [1.00, 0.80, 0.15],   # 13: gold\n";
    const Case cases[] = {
        {"a colour too few", edited(gold, ""),
         lineOf("colors = [") + "key 'colors': expected 14 colours [r, g, b] or [r, g, b, a]"},
        {"a colour too many", edited(gold, gold + gold),
         lineOf("colors = [") + "key 'colors': expected 14 colours"},
        {"a colour above 1", edited("[0.45, 0.75, 1.00]", "[0.45, 0.75, 1.5]"),
         lineOf("[0.45, 0.75, 1.00]") + "key 'colors[1]': expected a colour [r, g, b] or"},
        {"a colour of two numbers", edited("[0.45, 0.75, 1.00]", "[0.45, 0.75]"),
         lineOf("[0.45, 0.75, 1.00]") + "key 'colors[1]': expected a colour"},
        {"a colour of text", edited("[0.45, 0.75, 1.00]", "\"sky\""),
         lineOf("[0.45, 0.75, 1.00]") + "key 'colors[1]': expected a colour"},
        {"a size of two numbers", edited("step = [0.02, 0.03, 0.05]", "step = [0.02, 0.03]"),
         lineOf("step = ") + "key 'size.step': expected three numbers [x, y, z]"},
        {"a shoe of no width", edited("base = [0.38,", "base = [0,"),
         lineOf("base = ") + "key 'size.base': expected three sizes above 0"},
        {"a shrinking step", edited("step = [0.02,", "step = [-0.02,"),
         lineOf("step = ") + "key 'size.step': expected three steps of 0 or more"},
        {"a missing key", edited("longest = 2.5\n", ""),
         lineOf("[closet]") + "key 'closet.longest': expected a value (the key is missing)"},
        {"a closet scale of 0", edited("scale = 1.8", "scale = 0"),
         lineOf("scale = ") + "key 'closet.scale': expected a number above 0"},
        {"a misspelt key", edited("[size]", "[sise]"),
         lineOf("[size]") + "key 'sise': expected one of the keys"},
        {"another kind of file", edited("kind = \"table\"", "kind = \"prefab\""),
         lineOf("kind = ") + "key 'kind': expected \"table\""},
        {"a newer format", edited("format = 1", "format = 2"), lineOf("format = ")},
        {"text that does not parse", edited("[closet]", "[closet"), lineOf("[closet]")},
        // A quote right after a value, then a character the TOML parser misreads: refused before
        // the parser sees it, as the config and the other content files are.
        {"a text the parser must not see", edited("scale = 1.8", "scale = -\"\xE2\xBB\xBF\""),
         lineOf("scale = ") + "the character U+2EFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fault = faultOf(c.text);
        EXPECT_NE(fault.find(c.expected), std::string::npos) << fault;
    }
    EXPECT_EQ(faultOf(shippedText()), "");
}

// A closet slot shows a shoe at the closet's scale, smaller only where it would not fit.
TEST(ShoeTiers, TheClosetShrinksOnlyTheShoesTooLongForIt) {
    const content::ShoeTiers tiers = content::readShoeTiers(shippedText(), "t.toml");
    for (std::size_t k = 0; k < PlayerShoes::kTiers; ++k) {
        SCOPED_TRACE(k);
        const float fit = tiers.closetFit(k);
        EXPECT_LE(tiers.size(k).z * fit, tiers.closetLongest * 1.0001f);
        if (tiers.size(k).z * tiers.closetScale <= tiers.closetLongest)
            EXPECT_EQ(fit, tiers.closetScale);
        else
            EXPECT_LT(fit, tiers.closetScale);
    }
    // The sizes grow with the tier; a tier past the last is drawn as the last.
    EXPECT_GT(tiers.size(13).z, tiers.size(12).z);
    EXPECT_EQ(tiers.size(99).z, tiers.size(13).z);
}

// The shipped pieces that show a tier draw it from the table: the runner's carried shoes, the
// closet's slots and the shoes on the finish's stand.
TEST(ShoeTiers, TheShippedShoesAreDrawnInTheirTiersLook) {
    const auto& built = *content::builtInContent();
    const content::ShoeTiers tiers = content::readShoeTiers(shippedText(), "t.toml");
    content::ContentBindings bindings;
    bindings.alone = true;
    struct Piece {
        const char* prefab;
        const char* name;  // of tier K's shoe, with K for the tier
        std::size_t tiers;
        float scale;  // 0: the closet's fit
    };
    const Piece pieces[] = {
        {"runner", "Shoes[K]", 14, 1.7f},
        {"closet_box", "slotK", 13, 0},
        {"end_section", "endShoes[K]", 13, 2.2f},
    };
    for (const Piece& p : pieces) {
        engine::World world;
        engine::SceneObject& root =
            built.library->instantiatePrefab(p.prefab, world, nullptr, bindings);
        for (std::size_t k = 0; k < p.tiers; ++k) {
            std::string name = p.name;
            name.replace(name.find('K'), 1, std::to_string(k));
            SCOPED_TRACE(std::string(p.prefab) + " " + name);
            const engine::SceneObject* shoe =
                world.findFirst([&](engine::SceneObject& o) { return o.name() == name; }, false);
            ASSERT_NE(shoe, nullptr);
            ASSERT_TRUE(shoe->visual.has_value());
            const float scale = p.scale > 0 ? p.scale : tiers.closetFit(k);
            const engine::Vec3 want = tiers.size(k);
            EXPECT_FLOAT_EQ(shoe->visual->size.x, want.x * scale);
            EXPECT_FLOAT_EQ(shoe->visual->size.y, want.y * scale);
            EXPECT_FLOAT_EQ(shoe->visual->size.z, want.z * scale);
            const engine::Color c = tiers.color(k);
            EXPECT_EQ(shoe->visual->color.r, c.r);
            EXPECT_EQ(shoe->visual->color.g, c.g);
            EXPECT_EQ(shoe->visual->color.b, c.b);
        }
        (void)root;
    }
}

// An edited table is what the files draw; a folder without one names what is missing.
TEST(ShoeTiers, FilesDrawWhatTheFoldersTableSays) {
    const std::string prefab =
        "format = 1\nkind = \"prefab\"\n[[objects]]\nname = \"shoe\"\n"
        "visual = { shape = \"box\", size = [\"= shoe_tiers.width_2 * 2\", 1, 1], "
        "color = \"= shoe_tiers.color_2\" }\n";
    const std::string table = edited("[0.25, 0.80, 0.35]", "[0.5, 0.25, 0.125, 0.5]");
    {
        const auto lib = content::ContentLibrary::fromTexts(
            {{"prefabs/shoe.toml", prefab}, {"tables/shoe_tiers.toml", table}});
        engine::World world;
        const engine::SceneObject& shoe = lib->instantiatePrefab("shoe", world, nullptr, {});
        ASSERT_TRUE(shoe.visual.has_value());
        const content::ShoeTiers tiers = content::readShoeTiers(table, "t.toml");
        EXPECT_FLOAT_EQ(shoe.visual->size.x, tiers.size(2).x * 2);
        EXPECT_EQ(shoe.visual->color.r, 0.5f);
        EXPECT_EQ(shoe.visual->color.g, 0.25f);
        EXPECT_EQ(shoe.visual->color.b, 0.125f);
        EXPECT_EQ(shoe.visual->color.a, 0.5f);
    }
    {
        // The folder's table is checked as it is read, as every content file is.
        try {
            content::ContentLibrary::fromTexts(
                {{"prefabs/shoe.toml", prefab},
                 {"tables/shoe_tiers.toml", edited("scale = 1.8", "scale = -1")}});
            ADD_FAILURE() << "no fault";
        } catch (const content::ContentError& e) {
            const std::string want =
                "content/tables/shoe_tiers.toml:" + lineOf("scale = ").substr(7);
            EXPECT_EQ(std::string(e.what()).rfind(want, 0), 0u) << e.what();
        }
    }
    {
        const auto lib = content::ContentLibrary::fromTexts({{"prefabs/shoe.toml", prefab}});
        try {
            lib->checkBuilds();
            ADD_FAILURE() << "no fault";
        } catch (const content::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(
                          "no value for 'shoe_tiers.width_2' (the content folder has no "
                          "tables/shoe_tiers.toml)"),
                      std::string::npos)
                << e.what();
        }
    }
    // A misspelt name is refused as the file is read.
    try {
        std::string misspelt = prefab;
        misspelt.replace(misspelt.find("color_2"), 7, "colour_2");
        content::ContentLibrary::fromTexts(
            {{"prefabs/shoe.toml", misspelt}, {"tables/shoe_tiers.toml", shippedText()}});
        ADD_FAILURE() << "no fault";
    } catch (const content::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("shoe_tiers.colour_2"), std::string::npos) << e.what();
    }
}

}  // namespace
