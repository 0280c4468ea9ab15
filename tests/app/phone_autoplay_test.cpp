// The variants' bot from the outside: started in a variant scene, it plays level after level and
// prints one line per level, the same lines for the same seed.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shoe_runner_process.h"

namespace {

std::vector<std::string> levelLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("level=", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(PhoneAutoplay, PlaysLevelAfterLevelOfEachVariantTheSameForTheSameSeed) {
    static const std::regex form(
        R"(level=([0-9]+) result=(win|lose) value=(-?[0-9]+) tier=- coins=(-?[0-9]+))");
    for (const char* scene : {"PhoneEvolution", "PhoneChase"}) {
        SCOPED_TRACE(scene);
        const std::string args =
            std::string("--headless --fresh --seed 4 --scene ") + scene + " --autoplay --levels ";
        const auto first = shoe_runner_process::run(args + "10");
        ASSERT_EQ(first.status, 0) << first.out;
        const std::vector<std::string> lines = levelLines(first.out);
        ASSERT_EQ(lines.size(), 10u) << first.out;
        int wins = 0, expectedLevel = 1;
        for (const std::string& line : lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, form)) << line;
            wins += m[2] == "win";
            // A win moves on a level, a loss plays the same level again.
            EXPECT_EQ(std::stoi(m[1]), expectedLevel) << line;
            if (m[2] == "win") {
                ++expectedLevel;
                EXPECT_GE(std::stoi(m[3]), 1) << "a year below one always loses";
            }
        }
        EXPECT_GE(wins, 1);
        // The same seed plays the same levels: a shorter run is the first lines of the longer.
        EXPECT_EQ(levelLines(shoe_runner_process::run(args + "3").out),
                  std::vector<std::string>(lines.begin(), lines.begin() + 3));
    }
}

}  // namespace
