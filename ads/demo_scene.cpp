#include "ads/demo_scene.h"

// Each call looks the facade up afresh; callFacade does nothing without one and swallows any
// failure inside.
void Demoscene::SHOWIAD() {
    callFacade(world(), [](Corvane_MediationHandler& ads) { ads.ShowInterstitial(); });
}

void Demoscene::LOADIAD() {
    callFacade(world(), [](Corvane_MediationHandler& ads) { ads.LoadInterstitial(); });
}

void Demoscene::SHOWBAD() {
    callFacade(world(),
               [](Corvane_MediationHandler& ads) { ads.ShowSmallBanner(BannerPosition::Top); });
}

void Demoscene::HIDEBAD() {
    callFacade(world(), [](Corvane_MediationHandler& ads) { ads.hideSmallBanner(); });
}

void Demoscene::SHOWMBAD() {
    callFacade(world(), [](Corvane_MediationHandler& ads) {
        ads.ShowMediumBanner(BannerPosition::BottomLeft);
    });
}

void Demoscene::HIDEMBAD() {
    callFacade(world(), [](Corvane_MediationHandler& ads) { ads.hideMediumBanner(); });
}

void Demoscene::SHOWRAWAD() {
    // Bound through a handle: a reward arriving after the demo has gone does nothing.
    auto reward = engine::bindMethod(handle<Demoscene>(), &Demoscene::LOADRAWAD);
    callFacade(world(),
               [&reward](Corvane_MediationHandler& ads) { ads.ShowRewardedVideo(reward); });
}

void Demoscene::LOADRAWAD() {
    callFacade(world(), [](Corvane_MediationHandler& ads) { ads.LoadRewardedVideo(); });
}
