/*
 * Turns a component's enable and disable into banner calls on the facade, each wrapped in its own
 * callFacade(), so that one failing leaves the next to run.
 */
#include "ads/placement.h"

void ShowSmallBanner::onEnable() {
    if (ShowSBanner)
        callFacade(world(),
                   [&](Corvane_MediationHandler& f) { f.ShowSmallBanner(SmallBannerPos); });
    if (HideMBanner)
        callFacade(world(), [](Corvane_MediationHandler& f) { f.HideMediumBannerEvent(); });
}

// Does not look at ShowSBanner, and does not bring back a medium banner that was hidden on enable.
void ShowSmallBanner::onDisable() {
    callFacade(world(), [](Corvane_MediationHandler& f) { f.HideSmallBannerEvent(); });
}

bool ShowMediumBanner::adsRemoved() { return world().store().getInt("RemoveAds", 0) == 1; }

void ShowMediumBanner::onEnable() {
    if (adsRemoved() || !ShowMBanner) return;
    callFacade(world(), [&](Corvane_MediationHandler& f) { f.ShowSmallBanner(SmallBannerPos); });
    callFacade(world(), [&](Corvane_MediationHandler& f) { f.ShowMediumBanner(MediumBannerPos); });
}

void ShowMediumBanner::onDisable() {
    if (adsRemoved()) return;
    callFacade(world(), [](Corvane_MediationHandler& f) { f.HideMediumBannerEvent(); });
}
