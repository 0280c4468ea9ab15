// The ad event names: which values report a design event, under which name, and the name's
// normalisation at the single exit point.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ads/event_log.h"
#include "ads/mediation_handler.h"

namespace {

// Catches every design event reported while it lives.
struct Recorded {
    std::vector<std::string> names;
    Recorded() {
        // The recorder is one process-wide slot and the lambda holds this object's address. A
        // Recorded must therefore stay where it was built, and two should not be alive at once,
        // since the later one takes over the events.
        Constant::setDesignEventRecorder([this](const std::string& n) { names.push_back(n); });
    }
    // Replacing the recorder also ends the use of the captured pointer before names is destroyed.
    ~Recorded() {
        // Hand the exit point back to the process-wide log the scenario runner relies on.
        DesignEventLog::install();
    }
};

// Takes a plain int so that tests can pass values with no enumerator, such as 185 or -1. Each call
// has its own recorder, so the result holds the events of this one value and is empty when it
// reports nothing.
std::vector<std::string> report(int value) {
    Recorded r;
    AdmobGA_Helper::GA_Log(static_cast<AdmobGAEvents>(value));
    return r.names;
}

// Spot checks along the enumeration: an enumerator added or removed ahead of one of these shifts
// its number and fails here. The last value is 184 and numbering starts at 0, hence the count of
// 185.
TEST(AdEventNames, ValuesAreNumberedInOrder) {
    EXPECT_EQ(static_cast<int>(AdmobGAEvents::Initializing), 0);
    EXPECT_EQ(static_cast<int>(AdmobGAEvents::RewardedAdFailedToShow), 85);
    EXPECT_EQ(static_cast<int>(AdmobGAEvents::MediumBannerClicked), 149);
    EXPECT_EQ(static_cast<int>(AdmobGAEvents::offlineInit), 166);
    EXPECT_EQ(static_cast<int>(AdmobGAEvents::RewardedInterstitialAdClosed_L_ECPM), 184);
    EXPECT_EQ(admobGAEventCount, 185);
}

TEST(AdEventNames, NamedValuesReportTheirName) {
    // One or more from each family, with the irregular ones in full.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Admob_Initializing"},
        {1, "Admob_Initialized"},
        {2, "Admob_iAd_Request_H_Ecpm"},
        {4, "Admob_iAd_Request_L_Ecpm"},
        {5, "Admob_vAd_Request_H_Ecpm"},
        {10, "Admob_rAd_Request_L_Ecpm"},
        {12, "Admob_iAd_Loaded_H_Ecpm"},
        {15, "Admob_vAd_Loaded_H_ECPM"},
        {16, "Admob_vAd_Loaded_M_ECPM"},
        {17, "Admob_vAd_Loaded_L_ECPM"},
        {18, "Admob_rAd_Loaded_H_Ecpm"},
        {22, "Admob_iAd_ShowCall_M_Ecpm"},
        {29, "Admob_vAd_ShowCall_L_Ecpm"},
        {32, "Admob_rAd_ShowCall_L_Ecpm"},
        {36, "Admob_iAd_WillDisplay_L_Ecpm"},
        {41, "Admob_rAd_WillDisplay_M_Ecpm"},
        {44, "Admob_iAd_Displayed_H_Ecpm"},
        {52, "Admob_rAd_Displayed_L_Ecpm"},
        {56, "Admob_iAd_NoInventory_L_Ecpm"},
        {60, "Admob_rAd_NoInventory_H_Ecpm"},
        {63, "Admob_rAd_Started_H_Ecpm"},
        {66, "Admob_rAd_Reward_H_Ecpm"},
        {67, "Admob_rAd_Reward_M_Ecpm"},
        {70, "Admob_iAd_Clicked"},
        {71, "Admob_vAd_Clicked"},
        {72, "Admob_rAd_Clicked"},
        {73, "Admob_iAd_Closed_H_Ecpm"},
        {78, "Admob_vAd_Closed_L_Ecpm"},
        {81, "Admob_rAd_Closed_L_Ecpm"},
        {83, "Admob_Adapters_Initialized"},
        {84, "Admob_Adapters_NotInitialized"},
        {85, "Admob_rAd_RewardFailedToShow"},
        {86, "Admob_SB_Request_H_Ecpm"},
        {91, "Admob_AB_Request_L_Ecpm"},
        {93, "Admob_SMB_Request_M_Ecpm"},
        {97, "Admob_MB_Request_L_Ecpm"},
        {98, "Admob_SB_ShowCall_H_Ecpm"},
        {109, "Admob_MB_ShowCall_L_Ecpm"},
        {113, "Admob_AB_Loaded_H_Ecpm"},
        {121, "Admob_MB_Loaded_L_Ecpm"},
        {122, "Admob_SB_NoInventory_H_Ecpm"},
        {131, "Admob_MB_NoInventory_H_Ecpm"},
        {140, "Admob_SMB_Displayed_H_Ecpm"},
        {145, "Admob_MB_Displayed_L_Ecpm"},
        {163, "Admob_iad_ShowCall_Offline"},
        {165, "Adapter_Not_Ready_No_Internet"},
        {166, "Admob_Init_WithOutInternet"},
    };
    for (const auto& [value, name] : cases) {
        SCOPED_TRACE(value);
        // Comparing the whole vector checks that the value reports exactly one event, as well as
        // its name.
        EXPECT_EQ(report(value), std::vector<std::string>{name});
    }
}

TEST(AdEventNames, ExactlyTheUnnamedValuesReportNothing) {
    std::set<int> unnamed = {11, 19, 20, 24, 25, 26, 33, 43, 53, 68, 69, 82, 162, 164};
    for (int v = 146; v <= 161; ++v) unnamed.insert(v);
    for (int v = 167; v <= 184; ++v) unnamed.insert(v);
    // The list has 14 single values, and the loops add 16 (146 to 161) and 18 (167 to 184), giving
    // 48. A value entered twice would collapse in the set and show up here.
    ASSERT_EQ(unnamed.size(), 48u);

    std::set<std::string> names;
    for (int v = 0; v < admobGAEventCount; ++v) {
        SCOPED_TRACE(v);
        const auto reported = report(v);
        if (unnamed.count(v)) {
            EXPECT_TRUE(reported.empty());
        } else {
            // Must stop the test on failure, because the next line reads the first element.
            ASSERT_EQ(reported.size(), 1u);
            names.insert(reported[0]);
        }
    }
    // Of the 185 values 48 are unnamed, which leaves 137. The set drops repeats, so two values
    // sharing a name would make it smaller.
    EXPECT_EQ(names.size(), 137u) << "every named value has a name of its own";
    // These are the nearest values outside the range on either side, and they must report nothing.
    EXPECT_TRUE(report(185).empty());
    EXPECT_TRUE(report(-1).empty());
}

TEST(AdEventNames, TieredNamesFollowTheFormatEventTierRule) {
    // Every name with a tier ends in _H_, _M_ or _L_ + "Ecpm" (the video-ad loaded ones upper
    // case), and its three tiers sit at consecutive values.
    for (int v = 2; v <= 145; ++v) {
        const auto name = AdmobGA_Helper::designEventName(v);
        // The search is case-sensitive, so the video-ad loaded names ending in "_ECPM" are passed
        // over along with the untiered and unnamed values.
        if (name.empty() || name.find("_Ecpm") == std::string::npos) continue;
        // "_Ecpm" has five characters, so the tier letter is the sixth from the end.
        // "Admob_iAd_Request_H_Ecpm" has 24 characters, and index 18 is the H.
        const char tier = name[name.size() - 6];
        SCOPED_TRACE(std::string(name));
        ASSERT_TRUE(tier == 'H' || tier == 'M' || tier == 'L');
        // A triple is checked once, from its High member. Value 2 gives the stem
        // "Admob_iAd_Request_", and values 3 and 4 must then be that stem with "M_Ecpm" and
        // "L_Ecpm".
        if (tier != 'H') continue;
        const std::string stem(name.substr(0, name.size() - 6));
        const auto medium = AdmobGA_Helper::designEventName(v + 1);
        if (medium.empty()) continue;  // the rewarded video's loaded events stop at High
        EXPECT_EQ(medium, stem + "M_Ecpm");
        const auto low = AdmobGA_Helper::designEventName(v + 2);
        // The Low name may be missing: the rewarded video's reward events are named at 66 and 67,
        // while 68 is unnamed.
        if (!low.empty()) {
            EXPECT_EQ(low, stem + "L_Ecpm");
        }
    }
}

TEST(AdEventNames, TheExitPointReplacesColonsAndDots) {
    // Each colon or dot becomes one underscore and runs are not merged, so "..::" gives four.
    // Spaces, hyphens and slashes pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.b:c", "a_b_c"},
        {"Admob:iad.v1:x", "Admob_iad_v1_x"},
        {"plain_name", "plain_name"},
        {"..::", "____"},
        {"with space - and/slash", "with space - and/slash"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        Recorded r;
        Constant::LogDesignEvent(in);
        EXPECT_EQ(r.names, std::vector<std::string>{out}) << in;
    }
}

// Hours of play must not grow the log without end: it keeps the last kKept events, numbered as
// they came, so that a cursor into it (a script's `expect event`) stays right after old ones go.
TEST(AdEventNames, DesignEventLogKeepsTheLastEventsNumberedAsTheyCame) {
    DesignEventLog& log = DesignEventLog::instance();
    log.clear();
    const std::size_t total = DesignEventLog::kKept + 25;
    for (std::size_t i = 0; i < total; ++i) log.record("e" + std::to_string(i));
    EXPECT_EQ(log.size(), DesignEventLog::kKept);
    EXPECT_EQ(log.events().front().name, "e25");

    const auto tail = log.since(total - 2);
    EXPECT_EQ(tail.first, total - 2);
    ASSERT_EQ(tail.events.size(), 2u);
    EXPECT_EQ(tail.events[0].name, "e" + std::to_string(total - 2));
    const auto dropped = log.since(3);  // gone: from the oldest kept on
    EXPECT_EQ(dropped.first, 25u);
    EXPECT_EQ(dropped.events.size(), DesignEventLog::kKept);
    EXPECT_TRUE(log.since(total).events.empty());

    const auto last = log.recent(3);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last.back().name, "e" + std::to_string(total - 1));
    log.clear();
    EXPECT_TRUE(log.recent(3).empty());
}

TEST(AdEventNames, DesignEventLogWritesOneJsonLinePerEvent) {
    // The time is written with four decimals, so 1.5 becomes 1.5000, while the frame stays a whole
    // number.
    EXPECT_EQ(DesignEventLog::jsonLine({"Admob_iAd_Closed_H_Ecpm", 42, 1.5}),
              R"({"name":"Admob_iAd_Closed_H_Ecpm","frame":42,"time":1.5000})");
    // The name holds one quote and one backslash, and both must be escaped to keep the line valid
    // JSON. The expected text is a raw literal, so its backslashes are the characters actually
    // written.
    EXPECT_EQ(DesignEventLog::jsonLine({"odd\"name\\", 0, 0}),
              R"({"name":"odd\"name\\","frame":0,"time":0.0000})");
}

}  // namespace
