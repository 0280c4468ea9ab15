/*
 * Ties each format word to its ad network format, its banner kind and its three ad units, and
 * derives the size of a banner view from its kind. The lookups scan one constant table, so a row
 * they return stays valid for the whole run. A row holds pointers to members of an identifier
 * record, not unit ids, which lets adUnitOf apply the same row to the test record or the live one.
 */
#include "ads/ad_formats.h"

#include "ads/ads_manager.h"

namespace {

using Id = AdmobAdsId;
using F = engine::AdFormat;
// The entries stand in AdTier order because adUnitOf uses the tier's number as the index: Medium
// is 1 and picks the middle one.
constexpr std::array<std::string Id::*, 3> kBannerUnits = {&Id::ADMOB_BANNER_AD_ID_HIGH__ECPM,
                                                           &Id::ADMOB_BANNER_AD_ID_MEDIUM__ECPM,
                                                           &Id::ADMOB_BANNER_AD_ID_LOW__ECPM};

// The small, adaptive and smart banners share the banner units.
const AdFormatWord kWords[] = {
    {"interstitial",
     F::Interstitial,
     std::nullopt,
     {&Id::ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM, &Id::ADMOB_INTERTITIAL_AD_ID_MEDIUM_ECPM,
      &Id::ADMOB_INTERTITIAL_AD_ID_LOW_ECPM}},
    {"rewarded",
     F::Rewarded,
     std::nullopt,
     {&Id::ADMOB_REWARDED_AD_ID_High_ECPM, &Id::ADMOB_REWARDED_AD_ID_Medium_ECPM,
      &Id::ADMOB_REWARDED_AD_ID_Low_ECPM}},
    {"rewardedinterstitial",
     F::RewardedInterstitial,
     std::nullopt,
     {&Id::ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM,
      &Id::ADMOB_REWARDED_INTERSTITIAL_AD_ID_Medium_ECPM,
      &Id::ADMOB_REWARDED_INTERSTITIAL_AD_ID_Low_ECPM}},
    {"banner", F::Banner, BannerKind::Small, kBannerUnits},
    {"adaptivebanner", F::Banner, BannerKind::SmallAdaptive, kBannerUnits},
    {"smartbanner", F::Banner, BannerKind::SmallSmart, kBannerUnits},
    {"mediumbanner",
     F::Banner,
     BannerKind::Medium,
     {&Id::ADMOB_MEDIUMBANNER_AD_ID_HIGH__ECPM, &Id::ADMOB_MEDIUMBANNER_AD_ID_MEDIUM__ECPM,
      &Id::ADMOB_MEDIUMBANNER_AD_ID_LOW__ECPM}},
    {"appopen", F::AppOpen, std::nullopt, {nullptr, nullptr, nullptr}},
};

}  // namespace

std::span<const AdFormatWord> adFormatWords() { return kWords; }

// The match is exact and case-sensitive: "Banner" finds no row and gives null.
const AdFormatWord* findAdFormat(std::string_view word) {
    for (const auto& f : kWords)
        if (word == f.word) return &f;
    return nullptr;
}

const AdFormatWord& bannerFormat(BannerKind kind) {
    // A row without a banner kind holds an empty optional, which equals no kind, so the
    // full-screen rows are passed over.
    for (const auto& f : kWords)
        if (f.banner == kind) return f;
    // The index relies on the small banner staying the fourth row of the table.
    return kWords[3];  // every kind has its row; the small banner's stands in
}

const char* bannerWord(BannerKind kind) { return bannerFormat(kind).word; }

std::string adFormatWordList(bool bannersOnly) {
    std::string out;
    for (const auto& f : kWords) {
        if (bannersOnly && !f.banner) continue;
        out += (out.empty() ? "" : ", ") + std::string(f.word);
    }
    return out;
}

std::optional<AdTier> tierOfLetter(std::string_view letter) {
    if (letter == "H") return AdTier::High;
    if (letter == "M") return AdTier::Medium;
    if (letter == "L") return AdTier::Low;
    return std::nullopt;
}

const std::string& adUnitOf(const AdsManagerSettings& settings, const AdFormatWord& format,
                            AdTier tier) {
    const auto i = static_cast<std::size_t>(tier);
    // A null member pointer must be caught before it is applied to a record; the app-open row has
    // three of them.
    if (!format.units[i]) return settings.appOpenUnitIds[i];
    // The result refers into `settings`, so it lives no longer than that object.
    return activeAdsId(settings).*format.units[i];
}

engine::AdSize bannerSize(BannerKind kind, engine::AdSize::Orientation orientation) {
    switch (kind) {
        case BannerKind::Small:
            return engine::AdSize::fullBanner();
        case BannerKind::SmallAdaptive:
            return engine::AdSize::anchoredAdaptive(320, orientation);
        case BannerKind::SmallSmart:
            return engine::AdSize::smartBanner();
        case BannerKind::Medium:
            break;
    }
    // Medium leaves the switch to arrive here, as would a value outside the enum.
    return engine::AdSize::mediumRectangle();
}

bool bannerViewFits(BannerKind kind, const engine::AdSize& size) {
    // The adaptive size follows the orientation, so its kind of size is what counts.
    const engine::AdSize made = bannerSize(kind, engine::AdSize::Orientation::Portrait);
    // A fixed size must match exactly, while an adaptive or smart view passes on its kind of size
    // alone, whatever its measures.
    return made.kind == engine::AdSize::Kind::Fixed ? size == made : size.kind == made.kind;
}
