// How the ads layer's files add their rows to the inspection table (ads/ only): each file that
// owns state adds the rows that read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ads/ad_tier.h"
#include "ads/ads_inspection.h"

class AdsManagerCore;

namespace inspection {

using Rows = std::vector<AdsReading>;

const char* statusText(AdLoadingStatus status);
const char* tierText(std::optional<AdTier> tier);  // "H", "M", "L" or "none"
const char* boolText(bool value);

// The manager's core, or null (no manager, or one not created yet).
const AdsManagerCore* coreOf(const Corvane_Admob_AdsManager* manager);

// A row that needs the manager's core; it reads "no ads manager" without one.
AdsReading withCore(std::string name, std::function<std::string(const AdsManagerCore&)> read);
// A row of process-wide state.
AdsReading shared(std::string name, std::function<std::string()> read);

// Each defined next to the state it reads.
void managerRows(Rows& rows);               // ads_manager.cpp
void interstitialRows(Rows& rows);          // interstitial.cpp
void rewardedRows(Rows& rows);              // rewarded.cpp
void rewardedInterstitialRows(Rows& rows);  // rewarded_interstitial.cpp
void appOpenRows(Rows& rows);               // app_open.cpp
void bannerRows(Rows& rows);                // banners.cpp

}  // namespace inspection
