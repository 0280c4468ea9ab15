// The banner placement components against a facade that records what it is asked: the calls on
// enable and disable by field values, the remove-ads switch, and a scene without a facade.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ads/placement.h"
#include "platform/engine.h"

using namespace engine;

namespace {

// Two placement components are driven through enable and disable, and the calls they make on a
// facade are compared, in order, with expected lists. The scene builds the facade with no
// arguments, so it reaches the fixture's vector through this global pointer. A test builds a
// scene, adds components to an inactive panel, sets their fields and then toggles the panel. The
// fields must be set before the toggle, because the components act on them when the panel's state
// changes. The facade can also be told to throw, or be left out of the scene.
std::vector<std::string>* gCalls = nullptr;

// The readiness and display queries answer false and record nothing, so a compared list holds
// loads, shows and hides alone.
class RecordingFacade : public Corvane_MediationHandler {
public:
    bool throws = false;
    void note(const std::string& c) {
        // Recording comes before the throw, so a call that fails still appears in the list. The
        // failure test needs this to see which calls were attempted. The pointer is not checked,
        // so it must be set before a component can reach the facade.
        gCalls->push_back(c);
        if (throws) throw std::runtime_error("ads layer failure");
    }
    // The position is written as its enum number, so a small banner at Bottom is recorded as
    // "ShowSmallBanner 1" and one at TopRight as "ShowSmallBanner 3".
    static std::string at(BannerPosition p) { return std::to_string(static_cast<int>(p)); }

    bool IsRewardedAdReady() override { return false; }
    bool IsRewardedInterstitialAdReady() override { return false; }
    bool IsMediumBannerReady() override { return false; }
    bool IsSmallBannerReady() override { return false; }
    bool IsSmallAdaptiveBannerReady() override { return false; }
    bool IsSmallSmartBannerReady() override { return false; }
    bool IsInterstitialAdReady() override { return false; }
    void LoadSmallBanner() override { note("LoadSmallBanner"); }
    void LoadMediumBanner() override { note("LoadMediumBanner"); }
    void LoadSmallAdaptiveBanner() override { note("LoadSmallAdaptiveBanner"); }
    void LoadInterstitial() override { note("LoadInterstitial"); }
    void LoadRewardedVideo() override { note("LoadRewardedVideo"); }
    void LoadRewardedInterstitial() override { note("LoadRewardedInterstitial"); }
    void ShowInterstitial() override { note("ShowInterstitial"); }
    void ShowSmallBanner(BannerPosition pos) override { note("ShowSmallBanner " + at(pos)); }
    void ShowSmallAdaptiveBanner(BannerPosition pos) override {
        note("ShowSmallAdaptiveBanner " + at(pos));
    }
    void ShowSmallSmartBanner(BannerPosition pos) override {
        note("ShowSmallSmartBanner " + at(pos));
    }
    void ShowMediumBanner(BannerPosition pos) override { note("ShowMediumBanner " + at(pos)); }
    void HideSmallBannerEvent() override { note("HideSmallBannerEvent"); }
    void HideSmallAdaptiveBannerEvent() override { note("HideSmallAdaptiveBannerEvent"); }
    void HideSmallSmartBannerEvent() override { note("HideSmallSmartBannerEvent"); }
    void HideMediumBannerEvent() override { note("HideMediumBannerEvent"); }
    // The delegate is dropped, so no reward is ever granted through this facade.
    void ShowRewardedVideo(RewardUserDelegate) override { note("ShowRewardedVideo"); }
    void ShowRewardedInterstitialAd(RewardUserDelegate) override {
        note("ShowRewardedInterstitialAd");
    }
    bool IsMediumBannerBeingDisplayed() override { return false; }
};

struct Placement : ::testing::Test {
    World w;
    std::vector<std::string> calls;
    // Set when the scene builder runs, and null in a scene built without a facade. The scene
    // object holds the component; this is only a way to reach it.
    RecordingFacade* facade = nullptr;
    SceneObject* panel = nullptr;  // the current holder

    void SetUp() override {
        gCalls = &calls;
        w.log().toNowhere();
    }
    // The vector dies with the fixture, so the global must not keep pointing at it into the next
    // test.
    void TearDown() override { gCalls = nullptr; }
    // A scene with a facade (or none) and an inactive panel to carry the components.
    void build(bool withFacade) {
        // withFacade is copied because it is a parameter: the builder stays valid even if it runs
        // after build has returned.
        w.registerScene({"Test", 1, [&, withFacade](World& world) {
                             if (withFacade)
                                 facade =
                                     &world.createObject("Ads")->addComponent<RecordingFacade>();
                         }});
        w.loadScene(1);
        w.frame(1.0 / 60);
        freshPanel();
    }
    void freshPanel() {
        panel = w.createObject("panel").get();
        // The panel is switched off before it carries a component, so adding one does not enable
        // it with default field values.
        panel->setActive(false);
    }
    // One enable and one disable, each followed by a frame. The panel ends inactive, as it began,
    // so a test can change fields and toggle the same panel again.
    void toggle() {
        panel->setActive(true);
        w.frame(1.0 / 60);
        panel->setActive(false);
        w.frame(1.0 / 60);
    }
};

TEST_F(Placement, SmallBannerComponentFollowsEnableAndDisableByItsFields) {
    struct Case {
        bool show, hideMedium;
        BannerPosition pos;
        std::vector<std::string> calls;
    };
    // The rows fix the order as well as the calls: on enable the small banner is shown before the
    // medium one is hidden, and the small banner is hidden on disable even when it was never
    // shown. The last row has both flags set and so expects all three calls.
    const Case cases[] = {
        {false, false, BannerPosition::Top, {"HideSmallBannerEvent"}},
        {true, false, BannerPosition::Bottom, {"ShowSmallBanner 1", "HideSmallBannerEvent"}},
        {false, true, BannerPosition::Top, {"HideMediumBannerEvent", "HideSmallBannerEvent"}},
        {true,
         true,
         BannerPosition::TopRight,
         {"ShowSmallBanner 3", "HideMediumBannerEvent", "HideSmallBannerEvent"}},
    };
    build(true);
    for (const auto& c : cases) {
        // A shared panel would keep the components of earlier rows, and each toggle would then
        // record their calls too.
        freshPanel();
        auto& p = panel->addComponent<ShowSmallBanner>();
        p.ShowSBanner = c.show;
        p.HideMBanner = c.hideMedium;
        p.SmallBannerPos = c.pos;
        calls.clear();
        toggle();
        EXPECT_EQ(calls, c.calls) << "show " << c.show << " hideMedium " << c.hideMedium;
    }
}

TEST_F(Placement, MediumBannerComponentShowsBothAndHidesOnlyTheMedium) {
    build(true);
    auto& p = panel->addComponent<ShowMediumBanner>();
    // Later expectations rest on these defaults: Top is recorded as 0 and BottomLeft as 4.
    EXPECT_EQ(p.MediumBannerPos, BannerPosition::BottomLeft);
    EXPECT_EQ(p.SmallBannerPos, BannerPosition::Top);
    // Not asked to show: enabling shows nothing, disabling still hides the medium banner.
    toggle();
    EXPECT_EQ(calls, (std::vector<std::string>{"HideMediumBannerEvent"}));
    calls.clear();
    p.ShowMBanner = true;
    p.MediumBannerPos = BannerPosition::Center;
    toggle();
    // ShowMBanner alone brings up both banners, the small one at its default Top (0) and the
    // medium one at Center (6). The disable hides just the medium banner.
    EXPECT_EQ(calls, (std::vector<std::string>{"ShowSmallBanner 0", "ShowMediumBanner 6",
                                               "HideMediumBannerEvent"}));
    // Removed ads ("RemoveAds" 1 only): nothing at all, either way.
    calls.clear();
    w.store().setInt("RemoveAds", 1);
    toggle();
    EXPECT_TRUE(calls.empty());
    w.store().setInt("RemoveAds", 2);
    toggle();
    // The list was still empty after the toggle with the value 1, so these three calls come from
    // this toggle alone: two shows and one hide.
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(Placement, FailuresInsideTheFacadeAreSwallowed) {
    build(true);
    facade->throws = true;
    auto& p = panel->addComponent<ShowMediumBanner>();
    p.ShowMBanner = true;
    // Each facade call is guarded on its own: the first failure does not skip the second call.
    EXPECT_NO_THROW(toggle());
    // The third entry shows that the disable path still runs after both shows have thrown.
    EXPECT_EQ(calls, (std::vector<std::string>{"ShowSmallBanner 0", "ShowMediumBanner 4",
                                               "HideMediumBannerEvent"}));
}

TEST_F(Placement, WithoutAFacadeTheComponentsDoNothing) {
    build(false);
    auto& s = panel->addComponent<ShowSmallBanner>();
    s.ShowSBanner = true;
    s.HideMBanner = true;
    auto& m = panel->addComponent<ShowMediumBanner>();
    m.ShowMBanner = true;
    // With no facade nothing can write to the list, so the no-throw check is the one that shows a
    // missing facade is tolerated.
    EXPECT_NO_THROW(toggle());
    EXPECT_TRUE(calls.empty());
}

}  // namespace
