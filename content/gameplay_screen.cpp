/*
 * Turns the text of the shoe tier table into a ShoeTiers, publishes its looks as named content
 * values, and drives the screen parts that show run progress, the reached shoe and sprite tints.
 * Reading stops at the first fault by throwing ContentError, so a caller gets either a fully
 * checked table or none. The named values are computed through the same colour, size and fit
 * methods other callers use, so both agree. The components look up their handles on each call and
 * do nothing, or less, when one no longer resolves.
 */
#include "content/gameplay_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <toml++/toml.h>

#include "content/content_files.h"
#include "content/content_toml.h"
#include "content/models.h"

namespace content {

namespace {

using engine::Color;
using engine::Vec3;

constexpr std::size_t kTiers = PlayerShoes::kTiers;

// The table's reads: every key is required; a fault names the file, the line and the key.
class TierReader {
public:
    explicit TierReader(const std::string& file) : file_(file) {}

    // Never returns, which lets callers use a checked pointer or optional straight after the call.
    // The line number is left out when there is no node or the node carries no source position.
    [[noreturn]] void fail(const toml::node* at, const std::string& key,
                           const std::string& expected) const {
        std::string where = file_;
        if (at && at->source().begin.line > 0)
            where += ":" + std::to_string(at->source().begin.line);
        throw ContentError(where + ": key '" + key + "': expected " + expected);
    }
    const toml::node& need(const toml::table& t, std::string_view key,
                           const std::string& path) const {
        // A missing key has no node of its own, so the fault points at the table that lacks it.
        if (const toml::node* n = t.get(key)) return *n;
        fail(&t, path, "a value (the key is missing)");
    }
    const toml::table& table(const toml::table& t, std::string_view key) const {
        const toml::node& n = need(t, key, std::string(key));
        if (!n.is_table()) fail(&n, std::string(key), "a table");
        return *n.as_table();
    }
    // Rejects unknown keys, so a misspelt one is reported with the accepted names instead of being
    // ignored. An empty path means the root table, whose keys are named without a leading dot.
    void allowOnly(const toml::table& t, const std::string& path,
                   std::initializer_list<std::string_view> known) const {
        for (auto&& [key, node] : t) {
            if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
            std::string names;
            for (std::string_view k : known) names += (names.empty() ? "" : ", ") + std::string(k);
            fail(&node, (path.empty() ? "" : path + ".") + std::string(key.str()),
                 "one of the keys " + names);
        }
    }
    // `count` numbers (or `count` + 1 where `more` allows a fourth), each finite.
    std::vector<float> numbers(const toml::node& n, const std::string& path, std::size_t count,
                               bool more, const std::string& expected) const {
        const toml::array* a = n.as_array();
        if (!a || a->size() < count || a->size() > count + (more ? 1 : 0)) fail(&n, path, expected);
        std::vector<float> out;
        for (const toml::node& x : *a) {
            // A whole number such as 1 is accepted as well as 1.0; a string or a nested array
            // yields no value and fails.
            const std::optional<double> v = x.value<double>();
            if (!v || !std::isfinite(*v) || std::abs(*v) > 1e6) fail(&n, path, expected);
            out.push_back(static_cast<float>(*v));
        }
        return out;
    }
    float number(const toml::table& t, std::string_view key, const std::string& path) const {
        const std::string p = path + "." + std::string(key);
        const toml::node& n = need(t, key, p);
        const std::optional<double> v = n.value<double>();
        // Written as a negated comparison so that NaN fails too; infinity is caught by the upper
        // bound.
        if (!v || !(*v > 0) || *v > 1e6) fail(&n, p, "a number above 0");
        return static_cast<float>(*v);
    }
    engine::Vec3 vec3(const toml::table& t, std::string_view key, const std::string& path) const {
        const std::string p = path + "." + std::string(key);
        const std::vector<float> v =
            numbers(need(t, key, p), p, 3, false, "three numbers [x, y, z]");
        return {v[0], v[1], v[2]};
    }

private:
    // A reference, not a copy: the string given to the constructor must outlive the reader.
    const std::string& file_;
};

}  // namespace

// A tier past the last one gets the last one's look, here and in size().
Color ShoeTiers::color(std::size_t tier) const { return colors[std::min(tier, kTiers - 1)]; }

// Grows linearly from tier 0, which is exactly the base: with base.z 1 and step.z 0.5, tier 3 is 1
// + 0.5 * 3 = 2.5 long.
Vec3 ShoeTiers::size(std::size_t tier) const {
    const float t = static_cast<float>(std::min(tier, kTiers - 1));
    return Vec3{base.x + step.x * t, base.y + step.y * t, base.z + step.z * t};
}

// With closetScale 0.5 and closetLongest 0.6, a shoe 2 long gets min(0.5, 0.3) = 0.3, and one 1
// long keeps 0.5. The division relies on a length above 0, which readShoeTiers() enforces through
// its checks on base and step.
float ShoeTiers::closetFit(std::size_t tier) const {
    return std::min(closetScale, closetLongest / size(tier).z);
}

ShoeTiers readShoeTiers(std::string_view text, const std::string& file) {
    const toml::table root = parseContentToml(text, file);
    const TierReader r(file);
    r.allowOnly(root, "", {"format", "kind", "description", "colors", "size", "closet"});
    const toml::node* format = root.get("format");
    if (!format || !format->is_integer() || format->as_integer()->get() < 1 ||
        format->as_integer()->get() > kContentFormat)
        r.fail(format ? format : &root, "format",
               "format = " + std::to_string(kContentFormat) + " (or a lower number)");
    const toml::node* kind = root.get("kind");
    // A kind that is not a string gives an empty optional, which also differs from "table" and so
    // fails here.
    if (!kind || kind->value<std::string>() != "table")
        r.fail(kind ? kind : &root, "kind", "\"table\"");
    ShoeTiers tiers;
    const toml::node& colorsNode = r.need(root, "colors", "colors");
    const toml::array* colors = colorsNode.as_array();
    // The exact count is checked first because the loop below dereferences an entry for each tier.
    if (!colors || colors->size() != kTiers)
        r.fail(&colorsNode, "colors",
               std::to_string(kTiers) + " colours [r, g, b] or [r, g, b, a], the cheapest first");
    for (std::size_t k = 0; k < kTiers; ++k) {
        const std::string p = "colors[" + std::to_string(k) + "]";
        const std::vector<float> c = r.numbers(*colors->get(k), p, 3, true,
                                               "a colour [r, g, b] or [r, g, b, a] from 0 to 1");
        for (const float x : c)
            if (!(x >= 0 && x <= 1))
                r.fail(colors->get(k), p, "a colour [r, g, b] or [r, g, b, a] from 0 to 1");
        // Without a fourth number the colour is opaque.
        tiers.colors[k] = {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
    }
    const toml::table& size = r.table(root, "size");
    r.allowOnly(size, "size", {"base", "step"});
    tiers.base = r.vec3(size, "base", "size");
    tiers.step = r.vec3(size, "step", "size");
    if (!(tiers.base.x > 0 && tiers.base.y > 0 && tiers.base.z > 0))
        r.fail(size.get("base"), "size.base", "three sizes above 0");
    // A step of 0 keeps that dimension the same for every tier; a negative one could shrink later
    // tiers to nothing or below.
    if (!(tiers.step.x >= 0 && tiers.step.y >= 0 && tiers.step.z >= 0))
        r.fail(size.get("step"), "size.step", "three steps of 0 or more");
    const toml::table& closet = r.table(root, "closet");
    r.allowOnly(closet, "closet", {"scale", "longest"});
    tiers.closetScale = r.number(closet, "scale", "closet");
    tiers.closetLongest = r.number(closet, "longest", "closet");
    return tiers;
}

std::map<std::string, ContentValue, std::less<>> shoeTierValues(const ShoeTiers& tiers) {
    std::map<std::string, ContentValue, std::less<>> v;
    std::vector<double> colors, sizes;
    for (std::size_t k = 0; k < kTiers; ++k) {
        const std::string n = std::to_string(k);
        const Color c = tiers.color(k);
        const Vec3 s = tiers.size(k);
        v["shoe_tiers.color_" + n] = ContentValue::of(c);
        v["shoe_tiers.width_" + n] = ContentValue::of(static_cast<double>(s.x));
        v["shoe_tiers.height_" + n] = ContentValue::of(static_cast<double>(s.y));
        v["shoe_tiers.length_" + n] = ContentValue::of(static_cast<double>(s.z));
        v["shoe_tiers.closet_fit_" + n] = ContentValue::of(static_cast<double>(tiers.closetFit(k)));
        // The lists are flat: tier k's colour starts at index 4 * k and its size at 3 * k.
        colors.insert(colors.end(), {c.r, c.g, c.b, c.a});
        sizes.insert(sizes.end(), {s.x, s.y, s.z});
    }
    v["shoe_tiers.colors"] = ContentValue::of(std::move(colors));
    v["shoe_tiers.sizes"] = ContentValue::of(std::move(sizes));
    return v;
}

// Takes the names from a default ShoeTiers, so they can't drift from the keys shoeTierValues()
// writes. Built at the first call, in the map's sorted order.
const std::vector<std::string>& shoeTierValueNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, value] : shoeTierValues(ShoeTiers{})) out.push_back(name);
        return out;
    }();
    return names;
}

void RunProgress::update() {
    const PlayerShoes* p = runner.get();
    const engine::SceneObject* f = finish.get();
    engine::Image* b = bar.get();
    if (!p || !f || !b) return;
    // The start is where the runner stands at the first update with all three handles resolving,
    // and it is kept from then on.
    if (!from_) from_ = p->object().position().z;
    const float span = f->position().z - *from_;
    // Starting at z 10 with the finish at 210, a runner at 60 fills (60 - 10) / 200 = 0.25. A
    // finish at or behind the start leaves the fill as it was, which also avoids dividing by zero.
    if (span > 0) b->fill = std::clamp((p->object().position().z - *from_) / span, 0.0f, 1.0f);
}

void WinSummary::onEnable() {
    // Comes before the early return, so the coin summary that update() shows has begun even when
    // there is no shoe object.
    paid_.begin();
    engine::SceneObject* s = shoe.get();
    if (!s) return;
    const PlayerShoes* p = runner.get();
    const std::optional<std::size_t> tier = p ? p->finishTier(p->counter) : std::nullopt;
    // With no runner or no tier reached, the prize is hidden and its visual left untouched.
    s->setActive(tier.has_value());
    // Lists shorter than the tiers repeat their last entry; an empty list is ruled out first
    // because size() - 1 would wrap around.
    if (tier && !colors.empty() && !sizes.empty())
        s->visual = engine::Visual{engine::Shape::None, sizes[std::min(*tier, sizes.size() - 1)],
                                   colors[std::min(*tier, colors.size() - 1)], shoeModel(*tier)};
}

// Runs at start and again in each lateUpdate, so a sprite swapped during the frame gets its tint.
// An unlisted sprite keeps its current colour, entries without a partner in the other list are
// ignored, and for a sprite listed twice the later tint wins.
void SpriteTints::apply() {
    auto* image = object().getComponent<engine::Image>();
    if (!image) return;
    for (std::size_t i = 0; i < sprites.size() && i < tints.size(); ++i)
        if (image->sprite == sprites[i]) image->color = tints[i];
}

}  // namespace content
