/*
 * Turns the ads table of the config into an AdsConfig and puts that to work in a world.
 * readAdsSection checks and stores the values; adNetwork hands the latency, unit answers and
 * delivery mode to the network once per world; addAdsManager calls adNetwork before it creates the
 * manager object from the same settings. The two lookups at the end work on the manager settings
 * alone: adUnitTierNames inverts adUnitFor, from unit id back to tier.
 */
#include "content/ads_content.h"

#include <utility>

#include "ads/ad_formats.h"
#include "content/config_reader.h"

namespace content {

namespace {

// The record's keys, spelt as its fields.
const std::pair<const char*, std::string AdmobAdsId::*> idFields[] = {
    {"ADMOB_APP_ID", &AdmobAdsId::ADMOB_APP_ID},
    {"ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM", &AdmobAdsId::ADMOB_INTERTITIAL_AD_ID_HIGH_ECPM},
    {"ADMOB_INTERTITIAL_AD_ID_MEDIUM_ECPM", &AdmobAdsId::ADMOB_INTERTITIAL_AD_ID_MEDIUM_ECPM},
    {"ADMOB_INTERTITIAL_AD_ID_LOW_ECPM", &AdmobAdsId::ADMOB_INTERTITIAL_AD_ID_LOW_ECPM},
    {"ADMOB_BANNER_AD_ID_HIGH__ECPM", &AdmobAdsId::ADMOB_BANNER_AD_ID_HIGH__ECPM},
    {"ADMOB_BANNER_AD_ID_MEDIUM__ECPM", &AdmobAdsId::ADMOB_BANNER_AD_ID_MEDIUM__ECPM},
    {"ADMOB_BANNER_AD_ID_LOW__ECPM", &AdmobAdsId::ADMOB_BANNER_AD_ID_LOW__ECPM},
    {"ADMOB_MEDIUMBANNER_AD_ID_HIGH__ECPM", &AdmobAdsId::ADMOB_MEDIUMBANNER_AD_ID_HIGH__ECPM},
    {"ADMOB_MEDIUMBANNER_AD_ID_MEDIUM__ECPM", &AdmobAdsId::ADMOB_MEDIUMBANNER_AD_ID_MEDIUM__ECPM},
    {"ADMOB_MEDIUMBANNER_AD_ID_LOW__ECPM", &AdmobAdsId::ADMOB_MEDIUMBANNER_AD_ID_LOW__ECPM},
    {"ADMOB_REWARDED_AD_ID_High_ECPM", &AdmobAdsId::ADMOB_REWARDED_AD_ID_High_ECPM},
    {"ADMOB_REWARDED_AD_ID_Medium_ECPM", &AdmobAdsId::ADMOB_REWARDED_AD_ID_Medium_ECPM},
    {"ADMOB_REWARDED_AD_ID_Low_ECPM", &AdmobAdsId::ADMOB_REWARDED_AD_ID_Low_ECPM},
    {"ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM",
     &AdmobAdsId::ADMOB_REWARDED_INTERSTITIAL_AD_ID_High_ECPM},
    {"ADMOB_REWARDED_INTERSTITIAL_AD_ID_Medium_ECPM",
     &AdmobAdsId::ADMOB_REWARDED_INTERSTITIAL_AD_ID_Medium_ECPM},
    {"ADMOB_REWARDED_INTERSTITIAL_AD_ID_Low_ECPM",
     &AdmobAdsId::ADMOB_REWARDED_INTERSTITIAL_AD_ID_Low_ECPM},
};

// An absent table gives a default record, without an error. Otherwise there are two passes: the
// first reports keys that idFields doesn't list, the second fills each listed field, with an empty
// string for an absent key. A new identifier field therefore needs its row in idFields, or its key
// is rejected.
AdmobAdsId readIds(const ConfigReader& r, const toml::table& ads, const char* name) {
    AdmobAdsId id;
    const toml::node* n = ads.get(name);
    if (!n) return id;
    const std::string at = std::string("ads.") + name;
    const ConfigTable t(r, r.tableAt(*n, at, "a table ([" + at + "])"), at);
    for (auto&& [key, node] : t.table()) {
        bool known = false;
        // The match is exact, letter case and double underscores included:
        // ADMOB_REWARDED_AD_ID_HIGH_ECPM is refused, because the table spells that tier "High".
        for (const auto& f : idFields) known = known || key.str() == f.first;
        if (!known) r.fail(&node, t.pathOf(key.str()), "an ad identifier key");
    }
    for (const auto& [key, field] : idFields) id.*field = t.getString(key, "");
    return id;
}

// Empty marker kept among a world's services: its presence there tells adNetwork that this world's
// network already has its settings.
struct NetworkConfigured {};

}  // namespace

void readAdsSection(const ConfigReader& r, const toml::node& n, GameConfig& config) {
    AdsConfig& c = config.ads;
    const ConfigTable ads(r, r.tableAt(n, "ads", "a table ([ads])"), "ads");
    // The sub-tables and the units array count as keys of this table too, so their names stand in
    // the list beside the plain settings; a new setting has to be added here as well as read
    // below.
    ads.allowOnly({"enableTestAds", "consent_test_device_id", "app_open_high", "app_open_medium",
                   "app_open_low", "delivery", "latency_frames", "android", "ios", "test",
                   "units"});
    c.manager.enableTestAds = ads.getBool("enableTestAds", false);
    c.manager.consentTestDeviceId = ads.getString("consent_test_device_id", "");
    // An empty id means no test device and skips the check. Lower-case digits fail it: 32
    // characters with one "a" among them are refused.
    if (const auto& id = c.manager.consentTestDeviceId; !id.empty()) {
        bool ok = id.size() == 32;
        for (char ch : id) ok = ok && ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'));
        if (!ok)
            r.fail(ads.get("consent_test_device_id"), "ads.consent_test_device_id",
                   "32 upper-case hexadecimal digits");
    }
    c.manager.appOpenUnitIds = {ads.getString("app_open_high", ""),
                                ads.getString("app_open_medium", ""),
                                ads.getString("app_open_low", "")};
    c.delivery = ads.getChoice("delivery", {"inline", "thread"}, "inline") == "thread"
                     ? engine::AdNetwork::Delivery::Thread
                     : engine::AdNetwork::Delivery::Inline;
    c.latencyFrames = ads.getInt("latency_frames", 1, 0, 100000);
    c.manager.AndroidAdmob_ID = readIds(r, ads.table(), "android");
    c.manager.IosAndroid_ID = readIds(r, ads.table(), "ios");
    c.manager.TestAdmob_ID = readIds(r, ads.table(), "test");

    if (const toml::node* units = ads.get("units")) {
        const toml::array* list = units->as_array();
        // The loop below dereferences list, so this relies on fail not returning.
        if (!list) r.fail(units, "ads.units", "an array of tables ([[ads.units]])");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const toml::node& entry = *list->get(i);
            // Positions in error paths count from zero: the second entry is reported as
            // "ads.units[1]".
            const std::string at = "ads.units[" + std::to_string(i) + "]";
            const ConfigTable t(r, r.tableAt(entry, at, "a table"), at);
            t.allowOnly({"id", "fill", "message", "latency_frames", "show", "show_message",
                         "reward", "paid_micros"});
            // The empty default makes an absent id and an empty one fail alike.
            const std::string id = t.getString("id", "");
            if (id.empty()) r.fail(&entry, at + ".id", "the ad unit id");
            engine::UnitBehaviour b;
            const std::string fill = t.getChoice("fill", {"ok", "empty", "error"}, "ok");
            b.fill = fill == "ok"      ? engine::UnitBehaviour::Fill::Ok
                     : fill == "empty" ? engine::UnitBehaviour::Fill::Empty
                                       : engine::UnitBehaviour::Fill::Error;
            b.fillMessage = t.getString("message", "");
            // Read only when the key is present, so that a unit without it keeps UnitBehaviour's
            // own initial value and the default of 1 passed here is not written over it.
            if (t.get("latency_frames")) b.latencyFrames = t.getInt("latency_frames", 1, 0, 100000);
            b.showOk = t.getChoice("show", {"ok", "fail"}, "ok") == "ok";
            b.showMessage = t.getString("show_message", "");
            b.earnReward = t.getChoice("reward", {"earn", "none"}, "earn") == "earn";
            b.paidMicros = t.getInt("paid_micros", 0, 0);
            // A repeated id replaces the earlier entry as a whole; the two are not merged.
            c.units[id] = b;
        }
    }
}

// Only the first call for a world applies the config; a later call with another config returns the
// network unchanged.
engine::AdNetwork& adNetwork(engine::World& world, const GameConfig& config) {
    auto& network = engine::AdNetwork::of(world);
    if (!world.services().find<NetworkConfigured>()) {
        world.services().provide(std::make_shared<NetworkConfigured>());
        // Design events from now on are kept (and stamped with this world's frames).
        DesignEventLog::install();
        DesignEventLog::instance().follow(world);
        const AdsConfig& c = config.ads;
        network.setLatency(c.latencyFrames);
        for (const auto& [id, b] : c.units) network.setUnit(id, b);
        network.setDelivery(c.delivery);
    }
    return network;
}

void addAdsManager(engine::World& world, const GameConfig& config) {
    // Called for its set-up, the result being unused. It comes before the early return, so the
    // network is configured even when the manager already exists.
    adNetwork(world, config);
    // One manager per process: the boot scene may be entered again (from the ads demo), and the
    // first manager survived every load.
    if (world.findObjectOfType<Corvane_Admob_AdsManager>()) return;
    auto object = world.createObject("AdsManager");
    // Surviving scene loads is what lets the search above find this object when the boot scene is
    // built again.
    object->dontDestroyOnLoad();
    object->addComponent<Corvane_Admob_AdsManager>(config.ads.manager);
}

void addAdsManager(engine::World& world, const std::shared_ptr<const GameConfig>& config) {
    // Both branches yield a temporary GameConfig, a copy when config is set. It ends with this
    // call, so nothing may keep a reference into it.
    addAdsManager(world, config ? *config : GameConfig{});
}

std::optional<std::string> adUnitFor(const AdsManagerSettings& settings, const std::string& format,
                                     const std::string& tier) {
    const auto t = tierOfLetter(tier);
    const AdFormatWord* f = findAdFormat(format);
    // An unknown tier or format ends here with no value. A known pair can still lead to an empty
    // id where the config left the unit out, so callers check for both, as adUnitTierNames does.
    if (!t || !f) return std::nullopt;
    return adUnitOf(settings, *f, *t);
}

std::map<std::string, std::string> adUnitTierNames(const AdsManagerSettings& settings) {
    std::map<std::string, std::string> names;
    const std::pair<const char*, const char*> tiers[] = {
        {"H", "high"}, {"M", "medium"}, {"L", "low"}};
    // Six formats by three tiers give at most 18 entries. Units left empty are skipped, and
    // emplace keeps the first name for a repeated id: one id used for both H and L of a format is
    // listed as "high".
    for (const char* format :
         {"interstitial", "rewarded", "rewardedinterstitial", "banner", "mediumbanner", "appopen"})
        for (const auto& [tier, name] : tiers)
            if (auto unit = adUnitFor(settings, format, tier); unit && !unit->empty())
                names.emplace(*unit, name);
    return names;
}

}  // namespace content
