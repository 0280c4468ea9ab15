/*
 * Reads the shop and sounds tables into the config's economy values and applies such values to
 * sound entries and figures. The shop reader writes over the lists already in the config, so a
 * list left out stays as it was. Sound levels travel by position: the reader stores them in
 * soundNames order, and soundEntries lays them over its entries index by index. Skin colours come
 * from the world's SkinColours service, or from a default EconomyConfig when the world has none.
 */
#include "content/economy_content.h"

#include <algorithm>

#include "content/config_reader.h"
#include "content/sounds.h"
#include "platform/components.h"

namespace content {

namespace {

using engine::Color;
using engine::SceneObject;

// An upper bound that reads plainly in the error line.
constexpr std::int32_t kMaxPrice = 1000000000;

}  // namespace

void readEconomyShop(const ConfigReader& r, const toml::node& n, GameConfig& config) {
    const ConfigTable shop(r, r.tableAt(n, "shop", "a table ([shop])"), "shop");
    shop.allowOnly({"skin_prices", "skin_colours"});
    std::vector<std::int32_t>& prices = config.economy.skin_prices;
    if (const toml::node* list = shop.get("skin_prices")) {
        constexpr std::string_view expected = "a list of 5 whole numbers from 0 to 1000000000";
        const toml::array* a = list->as_array();
        // The list must match the length already in the config, since the loop writes by index
        // without resizing. It also relies on fail not returning, as a may be null here.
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
    // Rebuilt from scratch with one level per known name, written in the file or not, so that
    // indexes keep matching soundNames.
    c.sounds.clear();
    for (const std::string& name : names) {
        // A sound starts from the general volume and pitch 1: with volume = 0.5, an entry giving
        // only pitch = 2 ends as 0.5 and 2.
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
    // Stops at the shorter list, so entries without a level of their own keep what the general
    // volume gave them.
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
    // With six colours, skin 6 or -1 gets colours[0]; the empty check above must come first,
    // because front() needs an element.
    if (skin < 0 || static_cast<std::size_t>(skin) >= colours.size()) return colours.front();
    return colours[static_cast<std::size_t>(skin)];
}

void wearSelectedSkin(SceneObject& figure) {
    if (!figure.visual) return;
    figure.visual->color = skinColor(figure.world(), figure.world().store().getInt("activSkin", 0));
}

void WearSkin::onCreated() { wearSelectedSkin(object()); }

}  // namespace content
