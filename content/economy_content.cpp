#include "content/economy_content.h"

#include <algorithm>

#include "content/config_reader.h"
#include "content/sounds.h"
#include "content/ui_authoring.h"
#include "platform/components.h"
#include "screens/canvas_manager.h"

namespace content {

namespace {

using engine::Color;
using engine::SceneObject;

// An upper bound that reads plainly in the error line.
constexpr std::int32_t kMaxPrice = 1000000000;

constexpr const char* kAffordable = "button_upgrade";
constexpr const char* kUnaffordable = "button_upgrade_get";

// The window draws an image in its tint, not by its sprite name: give each background sprite of
// the upgrade buttons its own tint, so that "affordable" and "GET" look different.
class SpriteTints : public engine::Component {
public:
    std::vector<std::pair<std::string, Color>> tints;
    void start() override { apply(); }
    void lateUpdate() override { apply(); }

private:
    void apply() {
        auto* image = object().getComponent<engine::Image>();
        if (!image) return;
        for (const auto& [sprite, tint] : tints)
            if (image->sprite == sprite) image->color = tint;
    }
};

// One upgrade button: background image, title, level label and price label.
struct UpgradeButton {
    engine::Image* background;
    engine::UiText* level;
    engine::UiText* price;
};
UpgradeButton upgradeButton(SceneObject& panel, const std::string& name, const std::string& title,
                            float x, std::function<void()> onClick) {
    const Color white{1, 1, 1, 1};
    SceneObject& b = uiNode(panel, name, {x, 0.78f, 0.36f, 0.13f});
    auto& image = b.addComponent<engine::Image>();
    image.sprite = kAffordable;
    image.color = {0.20f, 0.62f, 0.30f, 1};
    b.addComponent<SpriteTints>().tints = {{kAffordable, {0.20f, 0.62f, 0.30f, 1}},
                                           {kUnaffordable, {0.45f, 0.45f, 0.50f, 1}}};
    auto& button = b.addComponent<engine::Button>();
    button.label = title;
    button.onClick = std::move(onClick);
    uiText(uiNode(b, "title", {x + 0.02f, 0.79f, 0.32f, 0.035f}), title, 48, white);
    auto& level =
        uiText(uiNode(b, name + "Text", {x + 0.02f, 0.825f, 0.32f, 0.045f}), "", 64, white);
    auto& price = uiText(uiNode(b, name + "PriceText", {x + 0.02f, 0.87f, 0.32f, 0.035f}), "", 52,
                         {1.0f, 0.85f, 0.2f, 1});
    return {&image, &level, &price};
}

}  // namespace

void readEconomyShop(const ConfigReader& r, const toml::node& n, GameConfig& config) {
    const ConfigTable shop(r, r.tableAt(n, "shop", "a table ([shop])"), "shop");
    shop.allowOnly({"skin_prices", "skin_colours"});
    std::vector<std::int32_t>& prices = config.economy.skin_prices;
    if (const toml::node* list = shop.get("skin_prices")) {
        constexpr std::string_view expected = "a list of 5 whole numbers from 0 to 1000000000";
        const toml::array* a = list->as_array();
        if (!a || a->size() != prices.size()) r.fail(list, "shop.skin_prices", expected);
        for (std::size_t i = 0; i < a->size(); ++i)
            prices[i] = r.intAt(a->get(i), "shop.skin_prices[" + std::to_string(i) + "]", prices[i],
                                0, kMaxPrice);
    }
    std::vector<Color>& colours = config.economy.skin_colours;
    if (const toml::node* list = shop.get("skin_colours")) {
        const toml::array* a = list->as_array();
        if (!a || a->size() != colours.size())
            r.fail(list, "shop.skin_colours", "a list of 6 colours [red, green, blue]");
        for (std::size_t i = 0; i < a->size(); ++i)
            colours[i] =
                r.colorAt(a->get(i), "shop.skin_colours[" + std::to_string(i) + "]", colours[i]);
    }
}

void readEconomySounds(const ConfigReader& r, const toml::node& n, GameConfig& config) {
    const ConfigTable sounds(r, r.tableAt(n, "sounds", "a table ([sounds])"), "sounds");
    const std::vector<std::string>& names = soundNames();
    for (auto&& [key, node] : sounds.table()) {
        const std::string k(key.str());
        if (k != "volume" && std::find(names.begin(), names.end(), k) == names.end())
            r.fail(&node, "sounds." + k, "volume or the name of a sound (click, wall ...)");
    }
    EconomyConfig& c = config.economy;
    c.sound_volume = sounds.getFloat("volume", c.sound_volume, 0, 1);
    c.sounds.clear();
    for (const std::string& name : names) {
        SoundLevel level{c.sound_volume, 1};
        if (const toml::node* entry = sounds.get(name)) {
            const std::string at = sounds.pathOf(name);
            const ConfigTable t(r, r.tableAt(*entry, at, "a table { volume = ..., pitch = ... }"),
                                at);
            t.allowOnly({"volume", "pitch"});
            level.volume = t.getFloat("volume", level.volume, 0, 1);
            level.pitch = t.getFloat("pitch", level.pitch, 0.1f, 3);
        }
        c.sounds.push_back(level);
    }
}

std::vector<Sounds> soundEntries(const EconomyConfig& config) {
    std::vector<Sounds> out = soundEntries(config.sound_volume);
    for (std::size_t i = 0; i < out.size() && i < config.sounds.size(); ++i) {
        out[i].volume = config.sounds[i].volume;
        out[i].pitch = config.sounds[i].pitch;
    }
    return out;
}

Color skinColor(engine::World& world, std::int32_t skin) {
    const SkinColours* given = world.services().find<SkinColours>();
    static const EconomyConfig defaults;
    const std::vector<Color>& colours = given ? given->colours : defaults.skin_colours;
    if (colours.empty()) return {1, 1, 1, 1};
    if (skin < 0 || static_cast<std::size_t>(skin) >= colours.size()) return colours.front();
    return colours[static_cast<std::size_t>(skin)];
}

void addUpgradeButtons(SceneObject& startPanel, CanvasManager& screen) {
    const engine::Handle<CanvasManager> h = screen.handle<CanvasManager>();
    const UpgradeButton value = upgradeButton(startPanel, "value", "VALUE", 0.10f,
                                              engine::bindMethod(h, &CanvasManager::BtnValue));
    const UpgradeButton resell = upgradeButton(startPanel, "resell", "RESELL", 0.54f,
                                               engine::bindMethod(h, &CanvasManager::BtnResell));
    screen.valueImage = value.background->handle<engine::Image>();
    screen.valueText = value.level->handle<engine::UiText>();
    screen.valuePriceText = value.price->handle<engine::UiText>();
    screen.resellImage = resell.background->handle<engine::Image>();
    screen.resellText = resell.level->handle<engine::UiText>();
    screen.resellPriceText = resell.price->handle<engine::UiText>();
    screen.imageSprite = {kAffordable, kUnaffordable};
}

void addSkipButton(SceneObject& losePanel, CanvasManager& screen) {
    SceneObject& b = uiNode(losePanel, "skip", {0.14f, 0.505f, 0.72f, 0.07f});
    auto& image = b.addComponent<engine::Image>();
    image.sprite = "button_ad";
    image.color = {0.55f, 0.35f, 0.85f, 1};
    auto& button = b.addComponent<engine::Button>();
    button.label = "SKIP LEVEL (AD)";
    button.onClick = engine::bindMethod(screen.handle<CanvasManager>(), &CanvasManager::RewardedAd);
}

void wearSelectedSkin(SceneObject& figure) {
    if (!figure.visual) return;
    figure.visual->color = skinColor(figure.world(), figure.world().store().getInt("activSkin", 0));
}

void WearSkin::onCreated() { wearSelectedSkin(object()); }

}  // namespace content
