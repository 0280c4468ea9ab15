// The [phone_evolution] and [phone_chase] sections: the variants' level lengths, speeds and the
// number ranges of their gates.
#include <string>

#include "content/config_reader.h"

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

}  // namespace

// Each value is read with the field's present value as its default, so an absent key leaves the
// field as it was.
void readPhoneEvolution(const ConfigReader& r, const toml::node& n, GameConfig& config) {
    const ConfigTable t(r, r.tableAt(n, "phone_evolution", "a table ([phone_evolution])"),
                        "phone_evolution");
    // A new key has to be named here as well as read below.
    t.allowOnly({"rows", "row_spacing", "days", "weeks", "months", "years"});
    PhoneEvolutionConfig& c = config.phone_evolution;
    c.rows = t.getInt("rows", c.rows, 1, 200);
    c.row_spacing = t.getFloat("row_spacing", c.row_spacing, 8, 1000);
    readTimeGates(t, c.gates);
}

void readPhoneChase(const ConfigReader& r, const toml::node& n, GameConfig& config) {
    const ConfigTable t(r, r.tableAt(n, "phone_chase", "a table ([phone_chase])"), "phone_chase");
    t.allowOnly({"speed_player", "horizontal_speed", "speed_bullet", "car_speed", "car_lead",
                 "rows", "row_spacing", "days", "weeks", "months", "years", "add", "subtract",
                 "multi", "div"});
    PhoneChaseConfig& c = config.phone_chase;
    // The runner's two speeds must be above zero, while the bullet and the car may be given 0.
    c.speed_player = t.getFloat("speed_player", c.speed_player, 0.001f, 1000);
    c.horizontal_speed = t.getFloat("horizontal_speed", c.horizontal_speed, 0.001f, 1000);
    c.speed_bullet = t.getFloat("speed_bullet", c.speed_bullet, 0, 10000);
    c.car_speed = t.getFloat("car_speed", c.car_speed, 0, 1000);
    c.car_lead = t.getFloat("car_lead", c.car_lead, 0, 1000);
    c.rows = t.getInt("rows", c.rows, 1, 200);
    // RowLabels divides by a fifth of the spacing, so it must not reach zero. The minimum of 8
    // also keeps obstacles at least 4 units behind their doors.
    c.row_spacing = t.getFloat("row_spacing", c.row_spacing, 8, 1000);
    readTimeGates(t, c.gates);
    c.add = readRange(t, "add", c.add, 0);
    c.subtract = readRange(t, "subtract", c.subtract, 0);
    c.multi = readRange(t, "multi", c.multi, 0);
    // The low end starts at 1, so a drawn divisor is never zero. The scene places its one division
    // by zero itself.
    c.div = readRange(t, "div", c.div, 1);
}

}  // namespace content
