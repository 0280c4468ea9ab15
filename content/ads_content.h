// The ads part of the scene data: the [ads] section of the config file (identifier records, test
// switch, app-open units, consent test device, and how the ad network answers), and the ads
// manager object of the boot scene.
//
//   [ads]                 enableTestAds, consent_test_device_id, app_open_high/medium/low,
//                         delivery ("inline" | "thread"), latency_frames
//   [ads.android]         the live identifier record (ADMOB_APP_ID, ADMOB_..._ID_... keys)
//   [ads.ios]             the record of the other mobile platform
//   [ads.test]            the test record, used when enableTestAds is true
//   [[ads.units]]         id, fill ("ok" | "empty" | "error"), message, latency_frames,
//                         show ("ok" | "fail"), show_message, reward ("earn" | "none"),
//                         paid_micros: what the network answers for that unit
//
// No identifier has a built-in value: a missing one stays empty, and the network answers every
// request for it with an invalid-unit error.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "ads/ads_manager.h"
#include "content/game_content.h"
#include "platform/ad_network.h"

namespace content {

// The world's ad network, set up from the config the first time it is asked for. Main thread.
engine::AdNetwork& adNetwork(engine::World& world, const GameConfig& config);

// Adds the ads manager object to the (boot) scene being built; it survives every later load.
void addAdsManager(engine::World& world, const GameConfig& config);
// The same with the built-in defaults when there is no config.
void addAdsManager(engine::World& world, const std::shared_ptr<const GameConfig>& config);

// The ad unit of FORMAT:TIER in the active identifier record: FORMAT one of interstitial,
// rewarded, rewardedinterstitial, banner, mediumbanner, appopen (also adaptivebanner and
// smartbanner, which share the banner units); TIER H, M or L. Empty when unknown.
std::optional<std::string> adUnitFor(const AdsManagerSettings& settings, const std::string& format,
                                     const std::string& tier);

// The tier's name ("high", "medium" or "low") of every unit of the active identifier record, by
// unit id. The front ends hand it to their ad layer, which names an ad's tier in its notes of
// what is on screen, never to the player.
std::map<std::string, std::string> adUnitTierNames(const AdsManagerSettings& settings);

}  // namespace content
