// The inspection table the tools read the ads layer through.
#include <gtest/gtest.h>

#include <set>

#include "ads/ads_inspection.h"
#include "ads/ads_manager.h"

namespace {

TEST(AdsInspection, NamesAreUniqueAndEveryRowReadsWithoutAManager) {
    std::set<std::string> seen;
    for (const auto& row : adsInspectionTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(seen.insert(row.name).second) << "a second row of this name";
        EXPECT_FALSE(row.read(nullptr).empty());
    }
    // Rows of the manager's own state say so; process-wide state reads as it is.
    EXPECT_EQ(readAdsValue(nullptr, "isAdmobInitialized"), "no ads manager");
    EXPECT_EQ(readAdsValue(nullptr, "mediumbanner.lowlist"), "no ads manager");
    EXPECT_EQ(readAdsValue(nullptr, "interstitialTier"), "H");
    EXPECT_EQ(readAdsValue(nullptr, "no such value"), "?");
}

TEST(AdsInspection, EveryBannerKindHasEveryField) {
    for (const char* kind : {"banner", "adaptivebanner", "smartbanner", "mediumbanner"})
        for (const char* field : bannerSlotFields())
            EXPECT_TRUE(findAdsReading(std::string(kind) + "." + field)) << kind << "." << field;
}

}  // namespace
