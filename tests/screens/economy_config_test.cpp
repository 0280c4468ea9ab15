/*
 * Feeds small TOML texts to the config parser and checks the shop prices and sound levels that
 * come out. A good text yields a config, whose economy part is then turned into sound entries; a
 * bad one yields no config and an error that points at the offending key. A text without sections
 * falls back to built-in defaults.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/economy_content.h"
#include "content/game_content.h"
#include "content/sounds.h"

namespace {

content::ConfigLoad parse(const std::string& text) { return content::parseConfig(text, "t.toml"); }

TEST(EconomyConfig, PricesAndSoundLevelsComeFromTheFile) {
    const content::ConfigLoad load = parse(R"(
[shop]
skin_prices = [1, 2, 3, 4, 0]
[sounds]
volume = 0.5
wall = { pitch = 1.5 }
click = { volume = 0.25, pitch = 0.75 }
)");
    // Stops the test here on a failed load, because the next line dereferences the config.
    ASSERT_TRUE(load.config) << load.error;
    const content::EconomyConfig c = load.config->economy;
    EXPECT_EQ(c.skin_prices, (std::vector<std::int32_t>{1, 2, 3, 4, 0}));
    const std::vector<Sounds> entries = content::soundEntries(c);
    ASSERT_EQ(entries.size(), content::soundNames().size());
    for (const Sounds& s : entries) {
        ASSERT_NE(s.clip, nullptr) << s.name;
        // An entry's own values win over the section's. Click sets both, wall sets only its pitch
        // and so keeps the section's 0.5, and the other sounds take 0.5 with a pitch of 1.
        const float volume = s.name == "click" ? 0.25f : 0.5f;
        const float pitch = s.name == "click" ? 0.75f : s.name == "wall" ? 1.5f : 1.0f;
        EXPECT_FLOAT_EQ(s.volume, volume) << s.name;
        EXPECT_FLOAT_EQ(s.pitch, pitch) << s.name;
    }
}

TEST(EconomyConfig, NoSectionsGiveTheDefaults) {
    const content::ConfigLoad load = parse("");
    ASSERT_TRUE(load.config) << load.error;
    const content::EconomyConfig c = load.config->economy;
    EXPECT_EQ(c.skin_prices, content::EconomyConfig{}.skin_prices);
    EXPECT_FLOAT_EQ(content::soundEntries(c)[0].volume, 0.8f);
}

TEST(EconomyConfig, BadValuesNameFileLineAndKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"[shop]\nskin_prices = [1, 2, 3, 4]\n", "t.toml:2: key 'shop.skin_prices'"},
        {"[shop]\nskin_prices = [1, 2, -3, 4, 5]\n", "t.toml:2: key 'shop.skin_prices[2]'"},
        {"[shop]\nprices = [1, 2, 3, 4, 5]\n", "key 'shop.prices'"},
        {"[shop]\nskin_colours = [[1, 0, 0]]\n", "t.toml:2: key 'shop.skin_colours'"},
        {"[shop]\nskin_colours = [[1, 0, 0], [1, 0, 0], [1, 0, 0], [1, 0, 0], [1, 0, 0], [1, 2, "
         "0]]\n",
         "t.toml:2: key 'shop.skin_colours[5]'"},
        {"[shop]\nskin_colours = [[1, 0, 0], [1, 0, 0], [1, 0, 0], [1, 0, 0], [1, 0, 0], 7]\n",
         "t.toml:2: key 'shop.skin_colours[5]'"},
        {"[sounds]\nvolume = 2\n", "t.toml:2: key 'sounds.volume'"},
        {"[sounds]\n\nklick = { volume = 1 }\n", "t.toml:3: key 'sounds.klick'"},
        {"[sounds]\nwall = { loud = 1 }\n", "key 'sounds.wall.loud'"},
        {"[sounds]\nwall = 3\n", "key 'sounds.wall'"},
    };
    for (auto [text, want] : cases) {
        const content::ConfigLoad load = parse(text);
        EXPECT_FALSE(load.config) << text;
        EXPECT_NE(load.error.find(want), std::string::npos) << text << " -> " << load.error;
    }
}

}  // namespace
