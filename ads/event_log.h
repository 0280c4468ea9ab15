// The two traces every step of the ads layer leaves: the ad event names reported as analytics
// design events, and the local recorder that can keep them (the --analytics file, scenario checks).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

// The numbers run from 0 to 184 without a gap and each is written out, so moving a line changes no
// value. AdmobGA_Helper::designEventName takes the raw number, which makes the number itself the
// key to a name. Add a new event at the end, where it shifts none of the existing ones.
enum class AdmobGAEvents : std::int32_t {
    Initializing = 0,
    Initialized = 1,
    // An event split by tier takes three consecutive numbers in the order High, Medium, Low: 2, 3,
    // 4 here and 12, 13, 14 for the loaded ones. interstitial.cpp still names each value in its
    // tier table instead of adding an offset.
    LoadInterstitialHighAd = 2,
    LoadInterstitialMediumAd = 3,
    LoadInterstitialLowAd = 4,
    LoadVideoAd_High_ECPM = 5,
    LoadVideoAd_Medium_ECPM = 6,
    LoadVideoAd_Low_ECPM = 7,
    LoadRewardedAd_H_Ecpm = 8,
    LoadRewardedAd_M_Ecpm = 9,
    LoadRewardedAd_L_Ecpm = 10,
    LoadRewardedInterstitialAd = 11,
    // Reported for the answer to LoadInterstitial and also for the reload that follows a close, so
    // it can rise without a new load call.
    InterstitialAdLoadedHigh = 12,
    InterstitialAdLoadedMedium = 13,
    InterstitialAdLoadedLow = 14,
    VideoAdLoaded_H_ECPM = 15,
    VideoAdLoaded_M_ECPM = 16,
    VideoAdLoaded_L_ECPM = 17,
    RewardedAdLoaded_H_Ecpm = 18,
    RewardedAdLoaded_M_Ecpm = 19,
    RewardedAdLoaded_L_Ecpm = 20,
    // Reported when a show is asked for online, before the code tests whether an ad is ready, so
    // it counts requests and not ads seen.
    ShowInterstitialAdHigh = 21,
    ShowInterstitialAdMedium = 22,
    ShowInterstitialAdLow = 23,
    ShowInterstitialAdHigh_Offline = 24,
    ShowInterstitialAdMedium_Offline = 25,
    ShowInterstitialAdLow_Offline = 26,
    ShowVideoAd_H_ECPM = 27,
    ShowVideoAd_M_ECPM = 28,
    ShowVideoAd_L_ECPM = 29,
    ShowRewardedAd_H_Ecpm = 30,
    ShowRewardedAd_M_Ecpm = 31,
    ShowRewardedAd_L_Ecpm = 32,
    ShowRewardedInterstitialAd = 33,
    // Reported once an ad has passed canShow() and just before show(); the matching Displayed
    // value waits for the ad's opened event.
    InterstitialAdWillDisplayHigh = 34,
    InterstitialAdWillDisplayMedium = 35,
    InterstitialAdWillDisplayLow = 36,
    VideoAdWillDisplay_H_ECPM = 37,
    VideoAdWillDisplay_M_ECPM = 38,
    VideoAdWillDisplay_L_ECPM = 39,
    RewardedAdWillDisplay_H_Ecpm = 40,
    RewardedAdWillDisplay_M_Ecpm = 41,
    RewardedAdWillDisplay_L_Ecpm = 42,
    RewardedInterstitialAdWillDisplay = 43,
    InterstitialAdDisplayedHigh = 44,
    InterstitialAdDisplayedMedium = 45,
    InterstitialAdDisplayedLow = 46,
    VideoAdDisplayed_H_ECPM = 47,
    VideoAdDisplayed_M_ECPM = 48,
    VideoAdDisplayed_L_ECPM = 49,
    RewardedAdDisplayed_H_Ecpm = 50,
    RewardedAdDisplayed_M_Ecpm = 51,
    RewardedAdDisplayed_L_Ecpm = 52,
    RewardedInterstitialAdDisplayed = 53,
    // Covers a load that ends in an error, a load that brings no ad, and a loaded ad that fails to
    // show.
    InterstitialAdNoInventoryHigh = 54,
    InterstitialAdNoInventoryMedium = 55,
    InterstitialAdNoInventorylow = 56,
    VideoAdNoInventory_H_ECPM = 57,
    VideoAdNoInventory_M_ECPM = 58,
    VideoAdNoInventory_L_ECPM = 59,
    RewardedAdNoInventory_H_ECPM = 60,
    RewardedAdNoInventory_M_ECPM = 61,
    RewardedAdNoInventory_L_ECPM = 62,
    RewardedAdStarted_H_ECPM = 63,
    RewardedAdStarted_M_ECPM = 64,
    RewardedAdStarted_L_ECPM = 65,
    RewardedAdReward_H_ECPM = 66,
    RewardedAdReward_M_ECPM = 67,
    RewardedAdReward_L_ECPM = 68,
    RewardedInterstitialAdReward = 69,
    InterstitialAdClicked = 70,
    VideoAdClicked = 71,
    RewardedAdClicked = 72,
    // Reported on every close, even when the ladder has meanwhile left the tier, unlike the High
    // and Medium Displayed values.
    InterstitialAdClosed_High_ECPM = 73,
    InterstitialAdClosed_Medium_ECPM = 74,
    InterstitialAdClosed_Low_ECPM = 75,
    VideoAdClosed_High_ECPM = 76,
    VideoAdClosed_Medium_ECPM = 77,
    VideoAdClosed_Low_ECPM = 78,
    RewardedAdClosed_H_ECPM = 79,
    RewardedAdClosed_M_ECPM = 80,
    RewardedAdClosed_L_ECPM = 81,
    RewardedInterstitialAdClosed = 82,
    AdaptersInitialized = 83,
    AdaptersNotInitialized = 84,
    RewardedAdFailedToShow = 85,
    LoadSmallBanner_H_Ecpm = 86,
    LoadSmallBanner_M_Ecpm = 87,
    LoadSmallBanner_L_Ecpm = 88,
    LoadSmallAdaptiveBanner_H_Ecpm = 89,
    LoadSmallAdaptiveBanner_M_Ecpm = 90,
    LoadSmallAdaptiveBanner_L_Ecpm = 91,
    LoadSmallSmartBanner_H_Ecpm = 92,
    LoadSmallSmartBanner_M_Ecpm = 93,
    LoadSmallSmartBanner_L_Ecpm = 94,
    LoadMediumBanner_H_Ecpm = 95,
    LoadMediumBanner_M_Ecpm = 96,
    LoadMediumBanner_L_Ecpm = 97,
    ShowSmallBanner_H_Ecpm = 98,
    ShowSmallBanner_M_Ecpm = 99,
    ShowSmallBanner_L_Ecpm = 100,
    ShowSmallAdaptiveBanner_H_Ecpm = 101,
    ShowSmallAdaptiveBanner_M_Ecpm = 102,
    ShowSmallAdaptiveBanner_L_Ecpm = 103,
    ShowSmallSmartBanner_H_Ecpm = 104,
    ShowSmallSmartBanner_M_Ecpm = 105,
    ShowSmallSmartBanner_L_Ecpm = 106,
    ShowMediumBanner_H_Ecpm = 107,
    ShowMediumBanner_M_Ecpm = 108,
    ShowMediumBanner_L_Ecpm = 109,
    SmallBannerLoaded_H_Ecpm = 110,
    SmallBannerLoaded_M_Ecpm = 111,
    SmallBannerLoaded_L_Ecpm = 112,
    SmallAdaptiveBannerLoaded_H_Ecpm = 113,
    SmallAdaptiveBannerLoaded_M_Ecpm = 114,
    SmallAdaptiveBannerLoaded_L_Ecpm = 115,
    SmallSmartBannerLoaded_H_Ecpm = 116,
    SmallSmartBannerLoaded_M_Ecpm = 117,
    SmallSmartBannerLoaded_L_Ecpm = 118,
    MediumBannerLoaded_H_Ecpm = 119,
    MediumBannerLoaded_M_Ecpm = 120,
    MediumBannerLoaded_L_Ecpm = 121,
    SmallBannerNoInventory_H_Ecpm = 122,
    SmallBannerNoInventory_M_Ecpm = 123,
    SmallBannerNoInventory_L_Ecpm = 124,
    SmallAdaptiveBannerNoInventory_H_Ecpm = 125,
    SmallAdaptiveBannerNoInventory_M_Ecpm = 126,
    SmallAdaptiveBannerNoInventory_L_Ecpm = 127,
    SmallSmartBannerNoInventory_H_Ecpm = 128,
    SmallSmartBannerNoInventory_M_Ecpm = 129,
    SmallSmartBannerNoInventory_L_Ecpm = 130,
    MediumBannerNoInventory_H_Ecpm = 131,
    MediumBannerNoInventory_M_Ecpm = 132,
    MediumBannerNoInventory_L_Ecpm = 133,
    SmallBannerDisplayed_H_Ecpm = 134,
    SmallBannerDisplayed_M_Ecpm = 135,
    SmallBannerDisplayed_L_Ecpm = 136,
    SmallAdaptiveBannerDisplayed_H_Ecpm = 137,
    SmallAdaptiveBannerDisplayed_M_Ecpm = 138,
    SmallAdaptiveBannerDisplayed_L_Ecpm = 139,
    SmallSmartBannerDisplayed_H_Ecpm = 140,
    SmallSmartBannerDisplayed_M_Ecpm = 141,
    SmallSmartBannerDisplayed_L_Ecpm = 142,
    MediumBannerDisplayed_H_Ecpm = 143,
    MediumBannerDisplayed_M_Ecpm = 144,
    MediumBannerDisplayed_L_Ecpm = 145,
    SmallBannerClicked = 146,
    SmallAdaptiveBannerClicked = 147,
    SmallSmartBannerClicked = 148,
    MediumBannerClicked = 149,
    SmallBannerClosed_H_Ecpm = 150,
    SmallBannerClosed_M_Ecpm = 151,
    SmallBannerClosed_L_Ecpm = 152,
    SmallAdaptiveBannerClosed_H_Ecpm = 153,
    SmallAdaptiveBannerClosed_M_Ecpm = 154,
    SmallAdaptiveBannerClosed_L_Ecpm = 155,
    SmallSmartBannerClosed_H_Ecpm = 156,
    SmallSmartBannerClosed_M_Ecpm = 157,
    SmallSmartBannerClosed_L_Ecpm = 158,
    MediumBannerClosed_H_Ecpm = 159,
    MediumBannerClosed_M_Ecpm = 160,
    MediumBannerClosed_L_Ecpm = 161,
    SmallBannerOflline = 162,
    // One value for all three tiers: an interstitial show call without a connection reports this
    // in place of its tier's Show value.
    InterstialOffline = 163,
    RewardOFline = 164,
    AdapterNotReadyNoInternet = 165,
    offlineInit = 166,
    // From here to 184 the rewarded interstitial has values per tier, next to its untiered ones
    // (11, 33, 43, 53, 69, 82). WillDisplay, 43, has no tiered counterpart.
    RewardedInterstitialNoInventory_H_ECPM = 167,
    RewardedInterstitialNoInventory_M_ECPM = 168,
    RewardedInterstitialNoInventory_L_ECPM = 169,
    LoadRewardedInterstitialAd_H_ECPM = 170,
    LoadRewardedInterstitialAd_M_ECPM = 171,
    LoadRewardedInterstitialAd_L_ECPM = 172,
    ShowRewardedInterstitialAd_H_ECPM = 173,
    ShowRewardedInterstitialAd_M_ECPM = 174,
    ShowRewardedInterstitialAd_L_ECPM = 175,
    RewardedInterstitialAdDisplayed_H_ECPM = 176,
    RewardedInterstitialAdDisplayed_M_ECPM = 177,
    RewardedInterstitialAdDisplayed_L_ECPM = 178,
    RewardedInterstitialAdReward_H_ECPM = 179,
    RewardedInterstitialAdReward_M_ECPM = 180,
    RewardedInterstitialAdReward_L_ECPM = 181,
    RewardedInterstitialAdClosed_H_ECPM = 182,
    RewardedInterstitialAdClosed_M_ECPM = 183,
    RewardedInterstitialAdClosed_L_ECPM = 184,
};

// One more than the last value, 184. Nothing derives it from the enum, so appending a value 185
// means raising this to 186 by hand.
constexpr std::int32_t admobGAEventCount = 185;

// Holds no state; the functions are static and are called without an object.
struct AdmobGA_Helper {
    // Reports `log` as a design event under its name; values without a name report nothing.
    static void GA_Log(AdmobGAEvents log);
    // Takes the text itself, so the compiler cannot check it against the enum as it does for
    // GA_Log.
    static void LogGAEvent(const std::string& log);
    // The design-event name of a value; empty when it has none (or is out of range).
    static std::string_view designEventName(std::int32_t value);
};

// Keeps every design event with the network frame and time at which it was reported, and writes
// each as one JSON line to a file when asked to. Installed as the recorder of
// Constant::LogDesignEvent; any thread.
class DesignEventLog {
public:
    struct Event {
        // A name that arrives through Constant::LogDesignEvent has each ':' and '.' already turned
        // into '_'.
        std::string name;
        std::uint64_t frame;
        // Unscaled, so a change of the game's time scale does not distort the distance between two
        // events.
        double time;
    };

    // The process-wide log.
    static DesignEventLog& instance();
    // Make it the recorder of Constant::LogDesignEvent (not from inside a recorder).
    static void install();

    // Also write every event to `path`, after what it already holds (a file given by mistake
    // loses nothing); false, with `error` set, when it cannot be opened or is not a regular file
    // (a pipe is never waited on).
    bool writeTo(const std::string& path, std::string& error);
    // Why the file stopped taking events (the first failed write); empty while it takes them.
    std::string writeError() const;
    // Flushes the file to the disk and closes it; false, with `error` set, when an event was not
    // written or the flush failed.
    bool closeFile(std::string& error);
    // Stamp events with the frames of this world (counted from 1) and its unscaled seconds.
    // Main thread; a later world takes over.
    void follow(engine::World& world);

    void record(const std::string& name);
    // The log keeps the last kKept events in memory (the file, when there is one, gets them
    // all), so that hours of play hold it flat. Events are numbered from 0 in the order they
    // came, dropped ones included.
    static constexpr std::size_t kKept = 10000;
    std::vector<Event> events() const;  // those kept
    std::size_t size() const;           // how many are kept
    // The kept events numbered `from` on; `first` is the number of the first one returned.
    struct Since {
        std::size_t first = 0;
        std::vector<Event> events;
    };
    Since since(std::size_t from) const;
    // The last `count` events at most, oldest first.
    std::vector<Event> recent(std::size_t count) const;
    void clear();

    // Static and dependent on the event alone, so a line can be built without touching the log.
    static std::string jsonLine(const Event& e);

private:
    DesignEventLog() = default;
    mutable std::mutex mutex_;
    std::deque<Event> events_;
    std::size_t first_ = 0;  // the number of events_.front()
    int fd_ = -1;
    std::string writeError_;
    std::atomic<std::uint64_t> frame_{0};
    std::atomic<double> time_{0};
    std::shared_ptr<std::atomic<bool>> followToken_;
};
