// The ad formats by the words the config file, scenarios and developer tools use for them, with
// the ad network format and, for a banner, its kind. One table; every reader of a format word
// looks it up here.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ads/ad_tier.h"
#include "platform/ads_sdk.h"

struct AdmobAdsId;
struct AdsManagerSettings;

// The four banner kinds of the manager.
enum class BannerKind { Small = 0, SmallAdaptive = 1, SmallSmart = 2, Medium = 3 };

struct AdFormatWord {
    const char* word;  // "interstitial", "rewarded", "banner", "adaptivebanner" ...
    engine::AdFormat format;
    std::optional<BannerKind> banner;
    // The High, Medium and Low units in an identifier record; null: the units are the app-open
    // manager's own (AdsManagerSettings::appOpenUnitIds).
    std::array<std::string AdmobAdsId::*, 3> units;
};

// interstitial, rewarded, rewardedinterstitial, banner, adaptivebanner, smartbanner,
// mediumbanner, appopen.
std::span<const AdFormatWord> adFormatWords();
const AdFormatWord* findAdFormat(std::string_view word);
// The row of a banner kind, and its word ("banner", "adaptivebanner" ...).
const AdFormatWord& bannerFormat(BannerKind kind);
const char* bannerWord(BannerKind kind);
// "banner, adaptivebanner, ..." for messages; `bannersOnly` lists only the banner kinds.
std::string adFormatWordList(bool bannersOnly = false);

// The size of a view of a banner kind, as the manager creates it.
engine::AdSize bannerSize(BannerKind kind, engine::AdSize::Orientation orientation);
// Whether a view of `size` is one of the kind's (the small, adaptive and smart banners share
// their units; the size tells their views apart).
bool bannerViewFits(BannerKind kind, const engine::AdSize& size);

// "H", "M", "L" and back.
std::optional<AdTier> tierOfLetter(std::string_view letter);
// The ad unit of a format and tier in the active identifier record of `settings`.
const std::string& adUnitOf(const AdsManagerSettings& settings, const AdFormatWord& format,
                            AdTier tier);
