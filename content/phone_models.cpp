/*
 * Turns the text of phone_looks.toml into a read-only, shared PhoneLooks, and poses the
 * companion's nodes. phoneLooks() finds the file, compares its time with that of the copy it keeps
 * and hands new text to readPhoneLooks(), which parses it and gives the ground, the themes and the
 * eras to a reader function of their own. Those take their values through a TableReader, whose
 * checks end in fail(), so the first fault throws ContentError and no half-read table gets out.
 * The companion's animation is separate from all this and reaches the engine through
 * addPhoneModels().
 */
#include "content/phone_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <sstream>
#include <tuple>

#include <toml++/toml.h>

#include "content/config_reader.h"
#include "content/content_files.h"
#include "content/content_toml.h"
#include "platform/components.h"

namespace content {

namespace {

using engine::Color;
using engine::Quat;

// The table's reads: every key is required, and a fault names the file, the line and the key.
class TableReader {
public:
    explicit TableReader(std::string file) : file_(std::move(file)) {}

    // Never returns, which is why need() can end without a return and why callers may use a
    // pointer right after the check that calls this. With no node, or a node without a source
    // position, the message has the file but no line.
    [[noreturn]] void fail(const toml::node* at, const std::string& path,
                           std::string_view expected) const {
        std::string where = file_;
        if (at && at->source().begin.line > 0)
            where += ":" + std::to_string(at->source().begin.line);
        throw ContentError(where + ": key '" + path + "': expected " + std::string(expected));
    }

    const toml::table& table(const toml::node* n, const std::string& path) const {
        if (!n || !n->is_table()) fail(n, path, "a table");
        return *n->as_table();
    }
    const toml::node& need(const toml::table& t, std::string_view key,
                           const std::string& path) const {
        // A missing key has no node of its own, so the fault is placed at the table that should
        // hold it.
        if (const toml::node* n = t.get(key)) return *n;
        fail(&t, join(path, key), "a value (the key is missing)");
    }
    // Unknown keys are faults, so a misspelt one is not passed over. The readers call this before
    // they read a table's values, so that the misspelling itself is reported and not the key that
    // seems to be missing because of it.
    void allowOnly(const toml::table& t, const std::string& path,
                   std::initializer_list<std::string_view> known) const {
        for (auto&& [key, node] : t) {
            if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
            std::string names;
            for (std::string_view k : known) names += (names.empty() ? "" : ", ") + std::string(k);
            fail(&node, join(path, key.str()), "one of the keys " + names);
        }
    }
    // A `count` above 0 asks for exactly that many numbers; 0 asks for a list of fours, one or
    // more, as colors() needs.
    std::vector<float> numbers(const toml::table& t, std::string_view key, const std::string& path,
                               std::size_t count, std::string_view expected) const {
        const toml::node& n = need(t, key, path);
        const toml::array* a = n.as_array();
        // With a count of 3, a list of 4 fails; with a count of 0, lists of 4 and 8 pass while an
        // empty one and one of 6 fail.
        if (!a || (count ? a->size() != count : a->empty() || a->size() % 4 != 0))
            fail(&n, join(path, key), expected);
        std::vector<float> out;
        for (const toml::node& e : *a) {
            // value<double>() takes whole numbers too, so [1, 2, 3] reads as well as [1.0, 2.0,
            // 3.0].
            const std::optional<double> v = e.value<double>();
            // TOML can spell inf and nan, so both are refused here along with sizes beyond a
            // million either way; what follows can count on finite floats.
            if (!v || !std::isfinite(*v) || std::fabs(*v) > 1e6)
                fail(&e, join(path, key), expected);
            out.push_back(static_cast<float>(*v));
        }
        return out;
    }
    float number(const toml::table& t, std::string_view key, const std::string& path) const {
        const toml::node& n = need(t, key, path);
        const std::optional<double> v = n.value<double>();
        if (!v || !std::isfinite(*v) || std::fabs(*v) > 1e6) fail(&n, join(path, key), "a number");
        return static_cast<float>(*v);
    }
    // Both ends, `lo` and `hi`, are allowed. Only a TOML integer passes: 3.0 is refused, not
    // rounded.
    std::int64_t whole(const toml::table& t, std::string_view key, const std::string& path,
                       std::int64_t lo, std::int64_t hi) const {
        const toml::node& n = need(t, key, path);
        const auto* v = n.as_integer();
        if (!v || v->get() < lo || v->get() > hi)
            fail(&n, join(path, key),
                 "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return v->get();
    }
    bool flag(const toml::table& t, std::string_view key, const std::string& path) const {
        const toml::node& n = need(t, key, path);
        if (!n.is_boolean()) fail(&n, join(path, key), "true or false");
        return n.as_boolean()->get();
    }
    std::string text(const toml::table& t, std::string_view key, const std::string& path) const {
        const toml::node& n = need(t, key, path);
        // An empty text counts as a fault, so a name read here has at least one character.
        if (!n.is_string() || n.as_string()->get().empty()) fail(&n, join(path, key), "a text");
        return n.as_string()->get();
    }
    engine::Vec3 vec3(const toml::table& t, std::string_view key, const std::string& path) const {
        const auto v = numbers(t, key, path, 3, "three numbers [x, y, z]");
        return {v[0], v[1], v[2]};
    }
    PhoneSpan span(const toml::table& t, std::string_view key, const std::string& path) const {
        const auto v = numbers(t, key, path, 2, "a range [low, high], low not above high");
        // Equal ends pass, giving a range of one value: [2, 2] is fine, [3, 2] is not. The key is
        // looked up again just to get the node whose line the message names.
        if (v[0] > v[1])
            fail(&need(t, key, path), join(path, key), "a range [low, high], low not above high");
        return {v[0], v[1]};
    }
    // Reads four floats starting at `c`; the caller must have that many.
    static Color colour(const float* c) { return {c[0], c[1], c[2], c[3]}; }
    Color color(const toml::table& t, std::string_view key, const std::string& path) const {
        const toml::node& n = need(t, key, path);
        const toml::array* a = n.as_array();
        if (!a || (a->size() != 3 && a->size() != 4)) fail(&n, join(path, key), kColour);
        // Alpha starts at 1, so a colour of three numbers comes out opaque and a fourth number
        // replaces it.
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < a->size(); ++i) c[i] = unit(*a->get(i), join(path, key));
        return colour(c);
    }
    std::vector<Color> colors(const toml::table& t, std::string_view key,
                              const std::string& path) const {
        // The colours are written as one flat list: eight numbers make two colours, the second
        // from v[4] to v[7]. The check for a multiple of four in numbers() keeps the last step of
        // the loop inside the list. Alpha has to be written out here, unlike in color().
        const auto v = numbers(t, key, path, 0, "colours [r, g, b, a, ...], four numbers to each");
        std::vector<Color> out;
        for (std::size_t i = 0; i < v.size(); i += 4) {
            for (std::size_t k = 0; k < 4; ++k)
                if (!(v[i + k] >= 0 && v[i + k] <= 1))
                    fail(&need(t, key, path), join(path, key), "colours of numbers from 0 to 1");
            out.push_back(colour(&v[i]));
        }
        return out;
    }

    // Keys of the root have an empty path and stand alone, \"kind\" and not \".kind\"; deeper ones
    // are dotted, as in \"ground.road.y\".
    static std::string join(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }

private:
    static constexpr std::string_view kColour =
        "a colour [red, green, blue] or [red, green, blue, alpha] of numbers from 0 to 1";
    float unit(const toml::node& e, const std::string& path) const {
        const std::optional<double> v = e.value<double>();
        // Asked as \"not inside 0 to 1\" because a nan fails both comparisons and so is refused as
        // well.
        if (!v || !(*v >= 0 && *v <= 1)) fail(&e, path, kColour);
        return static_cast<float>(*v);
    }
    std::string file_;
};

// Reads [ground] and its sub-tables. The braced lists below fill the layout's unnamed structs by
// position, so their order must stay that of the fields in the header; swapping two floats there
// would still compile and mix up the values.
PhoneGroundLayout readLayout(const TableReader& r, const toml::table& g) {
    const std::string p = "ground";
    r.allowOnly(g, p,
                {"half_width", "piece", "road", "verge", "marks", "turn", "posts", "near", "far"});
    PhoneGroundLayout l;
    l.halfWidth = r.number(g, "half_width", p);
    l.piece = r.number(g, "piece", p);
    // The check is made on the float already narrowed, so a number too small for a float, which
    // becomes 0, is refused too.
    if (!(l.halfWidth > 0)) r.fail(g.get("half_width"), "ground.half_width", "a number above 0");
    if (!(l.piece >= 1)) r.fail(g.get("piece"), "ground.piece", "a number of 1 or more");
    // Fetches a sub-table, checks its keys and returns it with its full path for messages. The
    // table is returned by reference into the parsed document, which readPhoneLooks() keeps alive
    // until all reading is done.
    const auto sub = [&](std::string_view key, std::initializer_list<std::string_view> keys) {
        const toml::table& t = r.table(&r.need(g, key, p), r.join(p, key));
        r.allowOnly(t, r.join(p, key), keys);
        return std::pair<const toml::table&, std::string>(t, r.join(p, key));
    };
    // Spacings are at least this, so that a row of scenery always ends.
    const auto every = [&](const toml::table& t, const std::string& path) {
        const PhoneSpan s = r.span(t, "every", path);
        // Testing the low end is enough, as span() has already made sure that the high end is not
        // below it.
        if (!(s.lo >= 1)) r.fail(t.get("every"), r.join(path, "every"), "a range of 1 or more");
        return s;
    };
    {
        const auto [t, q] = sub("road", {"y", "height", "margin"});
        l.road = {r.number(t, "y", q), r.number(t, "height", q), r.number(t, "margin", q)};
    }
    {
        const auto [t, q] = sub("verge", {"y", "height", "width", "gap"});
        l.verge = {r.number(t, "y", q), r.number(t, "height", q), r.number(t, "width", q),
                   r.number(t, "gap", q)};
    }
    {
        const auto [t, q] = sub("marks", {"x", "y", "every", "size"});
        l.marks = {r.number(t, "x", q), r.number(t, "y", q), r.number(t, "every", q),
                   r.vec3(t, "size", q)};
        // The marks, like the posts below, have a single spacing and not a range, so the limit of
        // 1 is checked here and not by the helper above.
        if (!(l.marks.every >= 1)) r.fail(t.get("every"), q + ".every", "a number of 1 or more");
    }
    l.turn = r.span(g, "turn", p);
    {
        const auto [t, q] = sub("posts", {"out", "every", "stagger", "beyond", "size"});
        l.posts = {r.number(t, "out", q), r.number(t, "every", q), r.number(t, "stagger", q),
                   r.number(t, "beyond", q), r.vec3(t, "size", q)};
        if (!(l.posts.every >= 1)) r.fail(t.get("every"), q + ".every", "a number of 1 or more");
    }
    {
        const auto [t, q] = sub("near", {"start", "every", "out", "height", "width", "beyond"});
        l.nearRow = {r.span(t, "start", q),   every(t, q),
                     r.span(t, "out", q),     r.span(t, "height", q),
                     r.number(t, "width", q), r.number(t, "beyond", q)};
    }
    {
        const auto [t, q] =
            sub("far", {"start", "every", "edge", "out", "width", "height", "depth", "beyond"});
        l.farRow = {r.span(t, "start", q),  every(t, q),
                    r.number(t, "edge", q), r.span(t, "out", q),
                    r.span(t, "width", q),  r.span(t, "height", q),
                    r.span(t, "depth", q),  r.number(t, "beyond", q)};
    }
    return l;
}

// `p` is the theme's full path, such as \"themes.town\", and serves only for messages. The
// returned theme owns copies of its texts and colours and needs nothing from `t` afterwards.
PhoneGroundTheme readTheme(const TableReader& r, const toml::table& t, const std::string& p) {
    r.allowOnly(t, p, {"sky", "road", "verge", "marks", "post", "near", "far", "seed"});
    PhoneGroundTheme theme;
    const toml::table& sky = r.table(&r.need(t, "sky", p), p + ".sky");
    r.allowOnly(sky, p + ".sky", {"name", "horizon", "zenith"});
    theme.sky = {r.text(sky, "name", p + ".sky"), r.color(sky, "horizon", p + ".sky"),
                 r.color(sky, "zenith", p + ".sky")};
    theme.road = r.color(t, "road", p);
    theme.verge = r.color(t, "verge", p);
    theme.marks = r.color(t, "marks", p);
    const toml::table& post = r.table(&r.need(t, "post", p), p + ".post");
    r.allowOnly(post, p + ".post", {"model", "color"});
    theme.postModel = r.text(post, "model", p + ".post");
    theme.post = r.color(post, "color", p + ".post");
    // Both scenery rows have the same keys, so one body reads them, writing through pointers into
    // the theme. colors() refuses an empty list, which keeps the header's promise of one tint or
    // more.
    for (const auto& [key, model, tints] : {std::tuple{"near", &theme.nearModel, &theme.nearTints},
                                            std::tuple{"far", &theme.farModel, &theme.farTints}}) {
        const std::string q = p + "." + key;
        const toml::table& row = r.table(&r.need(t, key, p), q);
        r.allowOnly(row, q, {"model", "tints"});
        *model = r.text(row, "model", q);
        *tints = r.colors(row, "tints", q);
    }
    // The limits are those of 32 bits without a sign, so the cast cannot wrap: -1 is a fault and
    // not 4294967295.
    theme.seed = static_cast<std::uint32_t>(r.whole(t, "seed", p, 0, UINT32_MAX));
    return theme;
}

PhoneLook readEra(const TableReader& r, const toml::table& t, const std::string& p) {
    r.allowOnly(t, p, {"body", "color", "screen", "light", "keypad", "antenna", "lenses"});
    PhoneLook e;
    e.body = r.vec3(t, "body", p);
    if (!(e.body.x > 0 && e.body.y > 0 && e.body.z > 0))
        r.fail(t.get("body"), p + ".body", "three sizes above 0");
    e.color = r.color(t, "color", p);
    // \"screen\" holds the screen's measures, while its colour comes from the key \"light\"
    // further down and lands in the field `screen`.
    const auto screen = r.numbers(t, "screen", p, 3, "[width, height, centre height] of the face");
    e.screenW = screen[0];
    e.screenH = screen[1];
    e.screenY = screen[2];
    e.screen = r.color(t, "light", p);
    e.keypad = r.flag(t, "keypad", p);
    e.antenna = r.number(t, "antenna", p);
    e.lenses = static_cast<int>(r.whole(t, "lenses", p, 0, 9));
    return e;
}

// The companion stands, breathing, or is down on all fours and creeping while her animator's
// "crawl" is set, her arms pawing forward.
enum CompanionNode : std::size_t { kBody, kArmLeft, kArmRight };

void companion(const engine::ModelContext& c, engine::ModelPose& pose) {
    bool crawl = false;
    // A missing animator or an unset \"crawl\" means standing. The lookup uses find(), so asking
    // does not add an entry.
    if (c.animator) {
        const auto it = c.animator->bools.find("crawl");
        crawl = it != c.animator->bools.end() && it->second;
    }
    const float t = c.time;
    engine::NodePose& body = pose[kBody];
    // Rotation and translation are set in both cases, so changing from crawling to standing leaves
    // nothing of the old pose behind.
    body.rotation = crawl ? Quat::fromEuler(75, 0, 0) : Quat{};
    // Crawling, the height bobs between -0.51 and -0.39, twice for each sway forward and back, as
    // 12 is twice 6. Standing, only a slow rise and fall of 0.03 is left.
    body.translation =
        crawl ? engine::Vec3{0, -0.45f + 0.06f * std::sin(t * 12), 0.25f * std::sin(t * 6)}
              : engine::Vec3{0, 0.03f * std::sin(t * 2), 0};
    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? -1.0f : 1.0f;
        // Adding `side` shifts the arms' phases by -1 and +1, two radians apart, so that they paw
        // in turn and not together. When crawling, the first angle runs from -130 to -50.
        const float swing = 40 * std::sin(t * 12 + side);
        // Relies on kArmRight following kArmLeft directly in the enum. `side` mirrors the last
        // angle, so the arms lean to opposite sides.
        pose[kArmLeft + static_cast<std::size_t>(k)].rotation =
            Quat::fromEuler(crawl ? -90 + swing : 0, 0, side * (crawl ? 5 : 12));
    }
    pose.out.shadowDiameter = crawl ? 1.8f : 1.1f;
}

}  // namespace

// The reference points into this object's map, so the caller must hold on to the PhoneLooks while
// using it. The map's std::less<> lets the lookup take a string_view without building a string.
const PhoneGroundTheme& PhoneLooks::theme(std::string_view name) const {
    if (const auto it = themes.find(name); it != themes.end()) return it->second;
    std::string names;
    for (const auto& [n, t] : themes) names += (names.empty() ? "" : ", ") + n;
    throw ContentError(file + ": no theme '" + std::string(name) + "' (expected one of " + names +
                       ")");
}

std::shared_ptr<const PhoneLooks> readPhoneLooks(std::string_view text, const std::string& file) {
    const toml::table root = parseContentToml(text, file);
    const TableReader r(file);
    r.allowOnly(root, "", {"format", "kind", "description", "ground", "themes", "eras"});
    const toml::node* format = root.get("format");
    // Any format from 1 up to kContentFormat is accepted. If the key is missing, the root stands
    // in as the place of the fault.
    if (!format || !format->is_integer() || format->as_integer()->get() < 1 ||
        format->as_integer()->get() > kContentFormat)
        r.fail(format ? format : &root, "format",
               "format = " + std::to_string(kContentFormat) + " (or a lower number)");
    if (r.text(root, "kind", "") != "table") r.fail(root.get("kind"), "kind", "\"table\"");
    auto looks = std::make_shared<PhoneLooks>();
    looks->file = file;
    looks->ground = readLayout(r, r.table(&r.need(root, "ground", ""), "ground"));
    const toml::table& themes = r.table(&r.need(root, "themes", ""), "themes");
    for (auto&& [name, node] : themes)
        looks->themes[std::string(name.str())] =
            readTheme(r, r.table(&node, "themes." + std::string(name.str())),
                      "themes." + std::string(name.str()));
    if (looks->themes.empty()) r.fail(&themes, "themes", "one theme or more ([themes.NAME])");
    const toml::node& erasNode = r.need(root, "eras", "");
    const toml::array* eras = erasNode.as_array();
    // as_array() gives null for anything but an array. The number must match exactly, since a
    // phone's place in the list is its era.
    if (!eras || eras->size() != kPhoneEras)
        r.fail(&erasNode, "eras",
               std::to_string(kPhoneEras) + " eras ([[eras]] tables), the oldest first");
    for (std::size_t k = 0; k < kPhoneEras; ++k) {
        const std::string p = "eras[" + std::to_string(k) + "]";
        // table() also refuses an element that is no table. Paths count from 0, so the fourth era
        // is named eras[3].
        looks->eras[k] = readEra(r, r.table(eras->get(k), p), p);
    }
    return looks;
}

std::shared_ptr<const PhoneLooks> phoneLooks(const std::filesystem::path& contentFolder) {
    namespace fs = std::filesystem;
    const fs::path path = contentFolder / "tables" / "phone_looks.toml";
    std::error_code ec;
    // The time is taken before the text is read. Should the file change in between, the new text
    // is kept under the old time, and the next call sees a difference and reads again.
    const fs::file_time_type changed = fs::last_write_time(path, ec);
    // Read once per folder and again after the file changed (a reload of the content).
    struct Kept {
        fs::file_time_type changed;
        std::shared_ptr<const PhoneLooks> looks;
    };
    static std::mutex mutex;
    static std::map<fs::path, Kept> kept;
    // Held through the reading as well, so threads that ask at once wait for one read and then
    // share its result.
    const std::lock_guard<std::mutex> lock(mutex);
    // Any other time leads to a new read, an earlier one too, as when an older copy of the file is
    // put back.
    if (const auto it = kept.find(path); it != kept.end() && !ec && it->second.changed == changed)
        return it->second.looks;
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) throw ContentError(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    auto looks = readPhoneLooks(text.str(), path.string());
    // Reached only when the table was read without a fault; after a throw the old entry stays, and
    // the next call tries again. Scenes that hold the previous looks keep them alive through their
    // shared_ptr.
    kept[path] = {changed, looks};
    return looks;
}

// The number is used as given, without the clamping that PhoneLooks::era() does, so callers keep
// it below kPhoneEras.
std::string phoneModelName(std::size_t era) { return "phone_" + std::to_string(era); }

std::string phoneShowcaseModelName(std::size_t era) { return phoneModelName(era) + "_showcase"; }

void addPhoneModels(engine::ModelLibrary& library) {
    // The names stand in the order of CompanionNode, whose values index the pose in companion();
    // change both together.
    library.animate("companion", {"body", "arm_left", "arm_right"}, companion);
}

}  // namespace content
