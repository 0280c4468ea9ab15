// The coin economy across launches: a skin bought and selected in one run is owned and worn in
// the next run on the same data folder; the --buy bot spends its coins on rising upgrades.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shoe_runner_process.h"

namespace {

namespace fs = std::filesystem;

using shoe_runner_process::Result;
using shoe_runner_process::run;

fs::path scratch(const std::string& name) {
    return shoe_runner_process::scratch("economy-test", name);
}

std::string script(const fs::path& dir, const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return "'" + p.string() + "'";
}

TEST(EconomyRuns, ASkinBoughtAndSelectedIsOwnedAndWornInTheNextRun) {
    const fs::path dir = scratch("skin");
    const std::string data = "--data-dir '" + (dir / "data").string() + "'";
    const std::string first = script(dir, "first.scn", R"(
store set int RemoveAds 1
frames 1
store set int coin 800
press shop
press buy4
expect store skin4 = 1
press select4
expect store activSkin = 4
expect store coin = 0
)");
    const std::string second = script(dir, "second.scn", R"(
frames 1
expect store skin4 = 1
expect store activSkin = 4
expect store coin = 0
expect store count = 2
press shop
expect active select4
expect inactive buy4
expect active activebackground[4]
expect inactive activebackground[0]
expect active buy3
press back
frames 1
press play
wait 8
expect scene GamePlay
expect colour playerAnim 0.65 0.30 0.85
)");
    Result r = run("--headless " + data + " --script " + first);
    ASSERT_EQ(r.status, 0) << r.out;
    r = run("--headless " + data + " --script " + second);
    EXPECT_EQ(r.status, 0) << r.out;

    // The same second script without the saved store finds nothing bought.
    r = run("--headless --script " + second);
    EXPECT_EQ(r.status, 1) << r.out;
}

TEST(EconomyRuns, TheBuyingBotPaysRisingPrices) {
    const Result r = run("--headless --autoplay --levels 8 --fresh --seed 3 --buy");
    ASSERT_EQ(r.status, 0) << r.out;
    int lastValue = 0, lastResell = 0, purchases = 0;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        // buy upgrade=NAME price=P coins=C
        char name[16] = {};
        int price = 0, coins = 0;
        if (std::sscanf(line.c_str(), "buy upgrade=%15[a-z] price=%d coins=%d", name, &price,
                        &coins) != 3)
            continue;
        ++purchases;
        const std::string upgrade = name;
        ASSERT_TRUE(upgrade == "value" || upgrade == "resell") << line;
        EXPECT_GE(coins, 0) << line;
        int& last = upgrade == "value" ? lastValue : lastResell;
        // Each upgrade's own prices double: 25, 50, 100 ...
        EXPECT_EQ(price, last == 0 ? 25 : 2 * last) << line;
        last = price;
    }
    EXPECT_GE(purchases, 4) << r.out;
    EXPECT_GE(lastValue, 100) << r.out;
}

}  // namespace
