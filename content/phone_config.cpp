// The [phone_evolution] and [phone_chase] sections: the variants' level lengths, speeds and the
// number ranges of their gates.
#include <string>

#include "content/config_reader.h"
#include "content/phone_content.h"
#include "track/phone_runners.h"

namespace content {

namespace {

// Gate numbers stay small enough that no sum of a level's gates can leave the 32-bit range.
constexpr std::int32_t kMaxGateNumber = 100000;

// A range [lo, hi) written as [lo, hi] of two whole numbers, lo below hi.
TimeGateRanges::Range readRange(const ConfigTable& t, std::string_view key,
                                TimeGateRanges::Range fallback, std::int32_t min) {
    // A missing key keeps the default, which is not checked here.
    const toml::node* n = t.get(key);
    if (!n) return fallback;
    const std::string path = t.pathOf(key);
    // Made before the checks because two of them report it: the wrong shape and the wrong order.
    const std::string expected = "a range [low, high] of two whole numbers from " +
                                 std::to_string(min) + " to " + std::to_string(kMaxGateNumber) +
                                 ", low below high";
    const toml::array* a = n->as_array();
    // The lines below rely on fail not returning, since a is null when the value is no array.
    if (!a || a->size() != 2) t.reader().fail(n, path, expected);
    // Each number is held to its limits first; their order is compared afterwards.
    const std::int32_t lo = t.reader().intAt(a->get(0), path, 0, min, kMaxGateNumber);
    const std::int32_t hi = t.reader().intAt(a->get(1), path, 0, min, kMaxGateNumber);
    // Equal ends are refused as well, because the high end is left out when drawing: [5, 5] would
    // hold nothing, while [5, 6] always gives 5.
    if (lo >= hi) t.reader().fail(n, path, expected);
    return {lo, hi};
}

// Each unit falls back on its own default, so a section may set just some of them. Zero is allowed
// as a low end.
void readTimeGates(const ConfigTable& t, TimeGateRanges& g) {
    g.days = readRange(t, "days", g.days, 0);
    g.weeks = readRange(t, "weeks", g.weeks, 0);
    g.months = readRange(t, "months", g.months, 0);
    g.years = readRange(t, "years", g.years, 0);
}

// The first of `keys` the table has, for the line of an error about several of them.
const toml::node* firstOf(const ConfigTable& t, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys)
        if (const toml::node* n = t.get(key)) return n;
    return nullptr;
}

// The year both runners start from (Evolution::start).
constexpr double kStartYear = 1980;

// The evolution's finish counts the year down to 0 at Evolution::kCountDownPerSecond: the
// ranges may not make a level whose count-down could last longer than this.
constexpr double kMaxCountDownSeconds = 120;
// The chase's car may not take longer than this to reach its escape line, where the level ends
// at the latest (a bot gives a level 600 s).
constexpr double kMaxGetawaySeconds = 300;

void checkCountDown(const ConfigTable& t, const PhoneEvolutionConfig& c) {
    // The whole years one gate may add (as Evolution::convert counts them), by unit; each row
    // is a pair of doors, and both may count.
    struct Unit {
        std::string_view key;
        TimeGateRanges::Range range;
        std::int32_t perYear;
    };
    const Unit units[] = {{"days", c.gates.days, 336},
                          {"weeks", c.gates.weeks, 48},
                          {"months", c.gates.months, 12},
                          {"years", c.gates.years, 1}};
    const Unit* worst = &units[0];
    for (const Unit& u : units)
        if ((u.range.hi - 1) / u.perYear > (worst->range.hi - 1) / worst->perYear) worst = &u;
    const double gates = 2.0 * c.rows;
    const double highest = kStartYear + gates * ((worst->range.hi - 1) / worst->perYear);
    if (highest / Evolution::kCountDownPerSecond <= kMaxCountDownSeconds) return;
    const double allowed =
        (kMaxCountDownSeconds * Evolution::kCountDownPerSecond - kStartYear) / gates;
    const std::string path = t.pathOf(worst->key);
    const toml::node* at = firstOf(t, {worst->key, "rows"});
    t.reader().fail(at ? at : t.get(worst->key), path,
                    "a range whose gates add at most " +
                        std::to_string(static_cast<std::int64_t>(allowed)) + " years each with " +
                        std::to_string(c.rows) +
                        " rows, so that the finish's count-down lasts at most " +
                        std::to_string(static_cast<int>(kMaxCountDownSeconds)) +
                        " s (a gate of this range may add " +
                        std::to_string((worst->range.hi - 1) / worst->perYear) + ")");
}

void checkGetaway(const ConfigTable& t, const PhoneChaseConfig& c) {
    const double escapeLine = PhoneChaseConfig::kFirstRow +
                              c.rows * static_cast<double>(c.row_spacing) +
                              PhoneChaseConfig::kEscapeBeyondRows;
    const double distance = escapeLine - c.car_lead;
    if (distance <= 0 || distance / c.car_speed <= kMaxGetawaySeconds) return;
    const toml::node* at = firstOf(t, {"car_speed", "rows", "row_spacing", "car_lead"});
    t.reader().fail(at, t.pathOf("car_speed"),
                    "a speed at which the car reaches its escape line, " +
                        std::to_string(static_cast<std::int64_t>(distance)) +
                        " world units away, within " +
                        std::to_string(static_cast<int>(kMaxGetawaySeconds)) + " s: at least " +
                        std::to_string(distance / kMaxGetawaySeconds));
}

}  // namespace

void readPhoneEvolution(const ConfigReader& r, const toml::node& n, GameConfig& config) {
    const ConfigTable t(r, r.tableAt(n, "phone_evolution", "a table ([phone_evolution])"),
                        "phone_evolution");
    t.allowOnly({"rows", "row_spacing", "days", "weeks", "months", "years"});
    PhoneEvolutionConfig& c = config.phone_evolution;
    c.rows = t.getInt("rows", c.rows, 1, 200);
    c.row_spacing = t.getFloat("row_spacing", c.row_spacing, 8, 1000);
    readTimeGates(t, c.gates);
    checkCountDown(t, c);
}

void readPhoneChase(const ConfigReader& r, const toml::node& n, GameConfig& config) {
    const ConfigTable t(r, r.tableAt(n, "phone_chase", "a table ([phone_chase])"), "phone_chase");
    t.allowOnly({"speed_player", "horizontal_speed", "speed_bullet", "car_speed", "car_lead",
                 "rows", "row_spacing", "days", "weeks", "months", "years", "add", "subtract",
                 "multi", "div"});
    PhoneChaseConfig& c = config.phone_chase;
    c.speed_player = t.getFloat("speed_player", c.speed_player, 0.001f, 1000);
    c.horizontal_speed = t.getFloat("horizontal_speed", c.horizontal_speed, 0.001f, 1000);
    c.speed_bullet = t.getFloat("speed_bullet", c.speed_bullet, 0, 10000);
    c.car_speed = t.getFloat("car_speed", c.car_speed, 0.001f, 1000);
    c.car_lead = t.getFloat("car_lead", c.car_lead, 0, 1000);
    c.rows = t.getInt("rows", c.rows, 1, 200);
    c.row_spacing = t.getFloat("row_spacing", c.row_spacing, 8, 1000);
    readTimeGates(t, c.gates);
    c.add = readRange(t, "add", c.add, 0);
    c.subtract = readRange(t, "subtract", c.subtract, 0);
    c.multi = readRange(t, "multi", c.multi, 0);
    c.div = readRange(t, "div", c.div, 1);
    checkGetaway(t, c);
}

}  // namespace content
