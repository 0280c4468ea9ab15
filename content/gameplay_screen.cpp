#include "content/gameplay_screen.h"

#include <algorithm>
#include <array>

#include "content/models.h"

namespace content {

namespace {

using engine::Color;
using engine::Vec3;

constexpr std::size_t kTiers = PlayerShoes::kTiers;

// The prize's look by tier, cheap to precious: white, sky, green, blue, orange, violet, teal,
// crimson, black, lime, lavender, bronze, silver, gold.
Color tierColor(std::size_t tier) {
    static const std::array<Color, kTiers> colors = {{
        {0.95f, 0.95f, 0.95f, 1},
        {0.45f, 0.75f, 1.00f, 1},
        {0.25f, 0.80f, 0.35f, 1},
        {0.15f, 0.35f, 0.90f, 1},
        {1.00f, 0.55f, 0.10f, 1},
        {0.60f, 0.25f, 0.85f, 1},
        {0.10f, 0.70f, 0.70f, 1},
        {0.75f, 0.10f, 0.30f, 1},
        {0.12f, 0.12f, 0.14f, 1},
        {0.70f, 0.95f, 0.20f, 1},
        {0.78f, 0.70f, 1.00f, 1},
        {0.70f, 0.45f, 0.20f, 1},
        {0.80f, 0.82f, 0.88f, 1},
        {1.00f, 0.80f, 0.15f, 1},
    }};
    return colors[std::min(tier, kTiers - 1)];
}

// A shoe's proportions (width, height at the collar, length), growing with the tier.
Vec3 shoeSize(std::size_t tier) {
    const float t = static_cast<float>(tier);
    return Vec3{0.38f + 0.02f * t, 0.36f + 0.03f * t, 0.9f + 0.05f * t};
}

}  // namespace

void RunProgress::update() {
    const PlayerShoes* p = runner.get();
    const engine::SceneObject* f = finish.get();
    engine::Image* b = bar.get();
    if (!p || !f || !b) return;
    if (!from_) from_ = p->object().position().z;
    const float span = f->position().z - *from_;
    if (span > 0) b->fill = std::clamp((p->object().position().z - *from_) / span, 0.0f, 1.0f);
}

void WinSummary::onEnable() {
    paid_.begin();
    engine::SceneObject* s = shoe.get();
    if (!s) return;
    const PlayerShoes* p = runner.get();
    const std::optional<std::size_t> tier = p ? p->finishTier(p->counter) : std::nullopt;
    s->setActive(tier.has_value());
    if (tier)
        s->visual = engine::Visual{engine::Shape::None, shoeSize(*tier), tierColor(*tier),
                                   shoeModel(*tier)};
}

void SpriteTints::apply() {
    auto* image = object().getComponent<engine::Image>();
    if (!image) return;
    for (std::size_t i = 0; i < sprites.size() && i < tints.size(); ++i)
        if (image->sprite == sprites[i]) image->color = tints[i];
}

}  // namespace content
