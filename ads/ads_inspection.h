// What developer tools may see of the ads layer: one read-only table of named values, each with
// how to read it, kept by the ads layer next to the state it reads. The scenario runner's
// checks, the tests and the ads inspector overlay all read through it; nothing reaches into the
// manager's state another way. A second table names the manager operations a tool may run.
//
// Values read as text: "true"/"false", a slot status ("NotLoaded", "Loading", "Loaded",
// "NoInventory"), a tier ("H", "M", "L"), a count, a unit id or "none". Rows that need the ads
// manager read "no ads manager" without one. Any thread may read while the manager lives: each
// value is read in one atomic step (the table as a whole is no snapshot).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "ads/mediation_handler.h"

class Corvane_Admob_AdsManager;

struct AdsReading {
    std::string name;  // "iAdStatus", "interstitialTier", "banner.status" ...
    std::function<std::string(const Corvane_Admob_AdsManager* manager)> read;
};

// Every row, in a fixed order: the manager (with "unit.FORMAT:TIER", the ad unit the manager uses
// for a format word and tier), the full-screen formats, the app-open manager, then the banner
// slots as "<banner word>.<field>" with the fields status, tier, ready, mediumlist, lowlist,
// displayed and loadrequest.
std::span<const AdsReading> adsInspectionTable();
const AdsReading* findAdsReading(std::string_view name);
// The fields of a banner slot's rows, in table order.
std::span<const char* const> bannerSlotFields();

// The row `name` read against the world's live ads manager, or against `manager`; "?" for a name
// not in the table.
std::string readAdsValue(engine::World& world, std::string_view name);
std::string readAdsValue(const Corvane_Admob_AdsManager* manager, std::string_view name);

struct AdsAction {
    std::string name;  // "LoadInterstitial", "ShowRewardedVideo" ...
    // Runs the operation as the game or the platform would call it; the rewarded shows hand over
    // `reward` as the delegate.
    std::function<void(Corvane_Admob_AdsManager& manager,
                       const Corvane_MediationHandler::RewardUserDelegate& reward)>
        run;
};
// LoadInterstitial, ShowInterstitial, LoadRewardedVideo, ShowRewardedVideo, InitAdmob,
// WithdrawConsent, LoadRewardedInterstitial, ShowRewardedInterstitialAd, ShowAdIfAvailable.
std::span<const AdsAction> adsActionTable();
const AdsAction* findAdsAction(std::string_view name);
