// Banner placement: scene components that put banners on screen while they are enabled and take
// them off when they are disabled (their screen closed or deactivated). They reach the ads layer
// only through the facade, looked up afresh at every call.
#pragma once

#include "ads/mediation_handler.h"

// The small banner at SmallBannerPos while enabled (when ShowSBanner), optionally taking the
// medium banner off; disabling hides the small banner.
class ShowSmallBanner : public engine::Component {
public:
    BannerPosition SmallBannerPos = BannerPosition::Top;
    bool ShowSBanner = false;
    bool HideMBanner = false;

    void onEnable() override;
    void onDisable() override;
};

// The medium banner at MediumBannerPos together with the small one at SmallBannerPos while
// enabled (when ShowMBanner); disabling hides only the medium banner. A player who bought the
// removal of ads ("RemoveAds" 1) is left alone entirely.
class ShowMediumBanner : public engine::Component {
public:
    BannerPosition MediumBannerPos = BannerPosition::BottomLeft;
    BannerPosition SmallBannerPos = BannerPosition::Top;
    bool ShowMBanner = false;

    void onEnable() override;
    void onDisable() override;

private:
    bool adsRemoved();
};
