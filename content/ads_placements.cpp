#include "content/ads_placements.h"

#include "ads/placement.h"

namespace content {

void addRunBanner(engine::SceneObject& hud) {
    auto& p = hud.addComponent<ShowSmallBanner>();
    p.SmallBannerPos = BannerPosition::Top;
    p.ShowSBanner = true;
    p.HideMBanner = true;
}

void addResultBanner(engine::SceneObject& panel) {
    auto& p = panel.addComponent<ShowMediumBanner>();
    // The result panels leave the bottom third free for the medium rectangle.
    p.MediumBannerPos = BannerPosition::Bottom;
    p.SmallBannerPos = BannerPosition::Top;
    p.ShowMBanner = true;
}

void addMenuBanner(engine::SceneObject& menu) {
    auto& p = menu.addComponent<ShowSmallBanner>();
    p.SmallBannerPos = BannerPosition::Top;
    p.ShowSBanner = true;
}

}  // namespace content
