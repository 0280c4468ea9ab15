// The four banner kinds under thread delivery: the start-up loads run on a network thread, the
// views' events arrive from the workers while the main thread shows, hides, loads, clicks and
// lets the network refresh. Run under ThreadSanitizer in CI; the checks here are what must hold
// however the threads interleave.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "ads/ads_inspection.h"
#include "ads/ads_manager.h"
#include "platform/ad_network.h"
#include "platform/engine.h"
#include "thread_delivery_support.h"

using namespace engine;
using namespace thread_delivery;

namespace {

using M = Corvane_Admob_AdsManager;

int flagsSet(bool h, bool m, bool l) { return int(h) + int(m) + int(l); }

TEST(AdsStressBanners, TheBannerLaddersStaySoundUnderThreadDelivery) {
    resetAdsSharedState();

    AdsManagerSettings settings;
    settings.enableTestAds = true;
    auto& id = settings.TestAdmob_ID;
    id.ADMOB_BANNER_AD_ID_HIGH__ECPM = "stress-test-0/31";
    id.ADMOB_BANNER_AD_ID_MEDIUM__ECPM = "stress-test-0/32";
    id.ADMOB_BANNER_AD_ID_LOW__ECPM = "stress-test-0/33";
    id.ADMOB_MEDIUMBANNER_AD_ID_HIGH__ECPM = "stress-test-0/41";
    id.ADMOB_MEDIUMBANNER_AD_ID_MEDIUM__ECPM = "stress-test-0/42";
    id.ADMOB_MEDIUMBANNER_AD_ID_LOW__ECPM = "stress-test-0/43";
    const std::vector<std::string> units = {"stress-test-0/31", "stress-test-0/32",
                                            "stress-test-0/33", "stress-test-0/41",
                                            "stress-test-0/42", "stress-test-0/43"};

    World w;
    w.log().toNowhere();
    auto& n = AdNetwork::of(w);
    auto* manager = bootManagerWithThreadDelivery(w, settings);
    ASSERT_TRUE(manager);
    ASSERT_EQ(readAdsValue(manager, "isAdmobInitialized"), "true");
    LiveInvariantReader reader(manager);

    std::mt19937 rng(4711);
    const auto pos = [&] { return static_cast<BannerPosition>(rng() % 7); };
    for (int frame = 0; frame < 30000; ++frame) {
        if (rng() % 5 == 0) {
            const auto& u = units[rng() % units.size()];
            randomiseUnit(n, u, rng, 6, false);
        }
        callFacade(w, [&](Corvane_MediationHandler& f) {
            switch (rng() % 24) {
                case 0:
                    f.ShowSmallBanner(pos());
                    break;
                case 1:
                    f.hideSmallBanner();
                    break;
                case 2:
                    f.ShowMediumBanner(pos());
                    break;
                case 3:
                    f.hideMediumBanner();
                    break;
                case 4:
                    f.ShowSmallAdaptiveBanner(pos());
                    break;
                case 5:
                    f.HideSmallAdaptiveBanner();
                    break;
                case 6:
                    f.LoadSmallAdaptiveBanner();
                    break;
                case 7:
                    f.ShowSmallSmartBanner(pos());
                    break;
                case 8:
                    f.HideSmallSmartBannerEvent();
                    break;
                case 9:
                    manager->LoadSmallSmartBanner();
                    break;
                case 10:
                    f.LoadSmallBanner();
                    f.LoadMediumBanner();
                    break;
                default:
                    break;
            }
        });
        if (rng() % 30 == 0) n.refreshBanners();
        if (rng() % 50 == 0) n.clickBanner(units[rng() % units.size()]);
        (void)n.banners();
        w.frame(kFrame);
    }
    framesUntil(w, [&] { return n.idle() && w.dispatcher().pendingCount() == 0; });
    w.frame(kFrame);

    reader.stop();
    EXPECT_GT(reader.samples(), 10u);
    for (const auto& v : reader.violations()) ADD_FAILURE() << "read while the threads ran: " << v;

    const auto c = n.counters();
    EXPECT_GT(c.bannerLoads, 500u);
    // Exactly one tier of every kind is current, whatever the order of the events.
    EXPECT_EQ(
        flagsSet(M::SmallBanner_High_Ecpm, M::SmallBanner_Medium_Ecpm, M::SmallBanner_LowEcpm), 1);
    EXPECT_EQ(flagsSet(M::smallAdaptiveBanner_High_Ecpm, M::SmallAdaptiveBanner_Medium_Ecpm,
                       M::SmallAdaptiveBanner_Low_Ecpm),
              1);
    EXPECT_EQ(flagsSet(M::SmallSmartBanner_High_Ecpm, M::SmallSmartBanner_Medium_Ecpm,
                       M::SmallSmartBanner_Low_Ecpm),
              1);
    EXPECT_EQ(
        flagsSet(M::MediumBanner_High_Ecpm, M::MediumBanner_Medium_Ecpm, M::MediumBanner_Low_Ecpm),
        1);
    // Banner slots never wait in Loading.
    EXPECT_NE(Corvane_MediationHandler::smallBannerStatus.load(), AdLoadingStatus::Loading);
    EXPECT_NE(Corvane_MediationHandler::mediumBannerStatus.load(), AdLoadingStatus::Loading);
    // The adaptive and smart kinds destroy a tier's view before making the next: at most one
    // live view per tier each. (The small and medium kinds keep theirs.)
    int adaptive = 0, smart = 0;
    for (const auto& b : n.banners()) {
        adaptive += b.size.kind == AdSize::Kind::AnchoredAdaptive;
        smart += b.size.kind == AdSize::Kind::Smart;
    }
    EXPECT_LE(smart, 3);
    // A view let go without network is the only way past three; there was always a network here.
    EXPECT_LE(adaptive, 3);

    resetAdsSharedState();
}

}  // namespace
