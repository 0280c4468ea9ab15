// The ads demo started on its own (`shoe-runner --scene AdsDemo`): it brings an ads manager, its
// buttons reach the facade, and going back to the menu keeps that one manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shoe_runner_process.h"

namespace {

namespace fs = std::filesystem;

using shoe_runner_process::Result;
using shoe_runner_process::run;

TEST(AdsDemo, StartsOnItsOwnWithAManagerAndReturnsToTheMenuWithTheSameOne) {
    const fs::path dir = shoe_runner_process::scratch("ads-demo", "demo");
    const fs::path script = dir / "demo.scn";
    std::ofstream(script) << R"(frames 1
expect scene AdsDemo
wait 0.5
expect log "QZ >> System Memory is greater than 1024, Showing Ads"
expect ads isAdmobInitialized true
expect log "QZ >> Admob:iad:Loaded "
press SHOWIAD
frames 1
expect ad interstitial:H
wait 2.1
expect ad none
press SHOWRAWAD
frames 1
expect ad rewarded:H
wait 5.1
expect log "QZ >> Admob:rad:LoadRequest_H_Ecpm"
press back
frames 2
expect scene Boot
expect active play
expect no-log "QZ >> System Memory is greater than 1024, Showing Ads"
expect ads isAdmobInitialized true
)";
    const Result r = run("--headless --scene AdsDemo --script '" + script.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ok " + script.string()), std::string::npos) << r.out;
}

}  // namespace
