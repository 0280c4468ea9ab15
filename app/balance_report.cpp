// The balance report of a bot run: `--autoplay --levels N --report FILE.html` writes, when the run
// ends, one self-contained page (inline styles and SVG charts, nothing fetched) and the same rows
// as CSV beside it (FILE.csv). One row per played level:
//
//   level, result, value, tier     as on the bot's line
//   coins_before, coins_after      the balance when the level was loaded, and when its result
//                                  panel was up
//   bought                         the upgrades bought before its start tap ("value:25;resell:25")
//   ads_requested, ads_shown,      what the ads network was asked for, showed and reported paid
//   ads_paid, revenue_usd          from the level's load to the next one (the paid values summed)
//   revives                        presses of the lose panel's revive button
//   wipe                           the stored progress started again during the level
//
// The page also has a table by track module: how often each was drawn into a level, how many of
// those levels were won and lost, and on which of its pieces the runner was when a level was lost
// there (a loss before the first module or after the last one counts as "start or end").
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/output_files.h"
#include "platform/ad_network.h"
#include "platform/components.h"
#include "run/player_shoes.h"

namespace {

// Holds the --report value. While it is empty, watch() returns before it gathers anything.
std::string reportPath;

// Swaps the last extension, so "out/run.html" gives "out/run.csv", and a name without an extension
// gains one. The option check, the declaration and write() share it, so the path declared is the
// path written.
std::filesystem::path csvPathOf(const std::string& htmlPath) {
    std::filesystem::path p(htmlPath);
    return p.replace_extension(".csv");
}

// parseCommandLine() runs this after adding its own options, which get_option() depends on: CLI11
// throws when --autoplay has not been added yet.
const CommandLineOptions::Registration reportOption([](CLI::App& app) {
    app.add_option("--report", reportPath,
                   "Autoplay: write a balance report of the run to FILE (HTML) and its rows to "
                   "FILE with the extension .csv, when the run ends (or is stopped)")
        ->type_name("FILE")
        ->needs(app.get_option("--autoplay"))
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                // The page and its rows are two files: a page named FILE.csv would be replaced
                // by its own rows.
                if (!v.empty() && csvPathOf(v) == std::filesystem::path(v))
                    return v +
                           ": the page would be replaced by its rows, which go to "
                           "FILE.csv; name the page FILE.html";
                // For a CLI11 validator an empty string means the value is accepted; other text
                // becomes the error message.
                return {};
            },
            "FILE"))
        ->each([](const std::string& v) {
            // Runs during the parse, so it must come after parseCommandLine() has emptied the
            // declared list. An empty name has no CSV partner, hence the check before the second
            // declaration.
            outputs::declare("--report", v, outputs::Mode::Replace);
            if (!v.empty())
                outputs::declare("--report", csvPathOf(v).string(), outputs::Mode::Replace);
        });
});

// One level, filled in stages: pushed at LevelLoaded, given purchases and revives while it is the
// last row, its result at LevelEnded, and its ad figures when closeAds() runs. `ended` stays false
// for a level cut short, and write() leaves such rows out.
struct Row {
    AutoplayLevelLine line;
    bool ended = false;
    std::int32_t coinsBefore = 0;
    std::string bought;
    std::uint64_t requested = 0, shown = 0, paid = 0;
    // Millionths of a dollar, kept as an integer so that sums stay exact; the division by 1e6
    // happens only for display.
    std::int64_t paidMicros = 0;
    int revives = 0;
    bool wipe = false;
};

// Running totals of the network, not figures of one level. A row gets the difference between two
// of these snapshots.
struct AdTotals {
    std::uint64_t requested = 0, shown = 0, paid = 0;
    std::int64_t micros = 0;
};

AdTotals adTotals(engine::World& world) {
    // Only a network the game brought up: a run without ads reads zeros.
    const engine::AdNetwork* n = world.services().find<engine::AdNetwork>();
    if (!n) return {};
    const engine::AdNetworkCounters c = n->counters();
    // Banner loads count as requests like the others. Failed shows are taken off, so 5 shows with
    // 1 failure read as 4 shown.
    return {c.loads + c.bannerLoads, c.shows - c.showFailures, c.paid, c.paidMicros};
}

// Wins and losses need not add up to `drawn`: a won level counts for each module in it, a lost one
// for at most one module.
struct ModuleStats {
    int drawn = 0, wins = 0, losses = 0;
    std::size_t pieces = 0;
    std::map<std::size_t, int> lostOnPiece;
};

// Everything gathered between events. `atLoad` is the ad snapshot taken when the last row was
// opened, so the two must change together.
struct Report {
    std::vector<Row> rows;
    std::map<std::string, ModuleStats> modules;
    int lostElsewhere = 0;
    AdTotals atLoad;
    // Compared by address to notice a new world, and never dereferenced.
    engine::World* observed = nullptr;
};
Report report;

// Gives the last row what the network counted since its load: 7 requests at the load and 10 now
// make 3. It must run before a new row is pushed or `atLoad` is replaced, or the figures land on
// the wrong level. At the first load there is no row to close.
void closeAds(engine::World& world) {
    if (report.rows.empty()) return;
    const AdTotals now = adTotals(world);
    Row& r = report.rows.back();
    r.requested = now.requested - report.atLoad.requested;
    r.shown = now.shown - report.atLoad.shown;
    r.paid = now.paid - report.atLoad.paid;
    r.paidMicros = now.micros - report.atLoad.micros;
}

// Six decimals keep the last micro visible: 1250 becomes "0.001250".
std::string usd(std::int64_t micros) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(micros) / 1e6);
    return buf;
}

// Works through the input once, character by character, so the ampersands it writes are not
// escaped again.
std::string escapeHtml(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// A line chart of one value per row; rows without a value leave a gap. Wipes are marked.
std::string chart(const std::string& title, const std::vector<std::optional<double>>& values,
                  const std::vector<Row>& rows, const char* colour) {
    // The margins leave a plot area of 892 by 162 units for the lines; labels and title sit in the
    // margins.
    constexpr double kW = 960, kH = 220, kLeft = 56, kRight = 12, kTop = 28, kBottom = 30;
    double top = 0;
    for (const auto& v : values)
        if (v) top = std::max(top, *v);
    // y() divides by `top`, so a chart with no values, or with zeros only, gets an axis from 0 to
    // 1.
    if (top <= 0) top = 1;
    const std::size_t n = values.size();
    // The first row lies at 56 and the last at 948. A single row would divide by zero, so it goes
    // to the middle, at 502.
    auto x = [&](std::size_t i) {
        return kLeft + (n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.5) *
                           (kW - kLeft - kRight);
    };
    // SVG's y grows downwards, so the value is flipped: `top` lands at 28 and zero at 190.
    auto y = [&](double v) { return kTop + (1 - v / top) * (kH - kTop - kBottom); };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num(kW) + " " +
                      num(kH) + "\" role=\"img\" aria-label=\"" + escapeHtml(title) + "\">";
    svg += "<text x=\"" + num(kLeft) + "\" y=\"18\" class=\"t\">" + escapeHtml(title) + "</text>";
    // Five grid lines at quarters of the top value. Axes below 8 get up to four significant
    // digits, since whole numbers would repeat: a top of 1 needs 0.25 and 0.5.
    for (int k = 0; k <= 4; ++k) {
        const double v = top * k / 4;
        svg += "<line x1=\"" + num(kLeft) + "\" x2=\"" + num(kW - kRight) + "\" y1=\"" + num(y(v)) +
               "\" y2=\"" + num(y(v)) + "\" class=\"g\"/>";
        char tick[32];
        std::snprintf(tick, sizeof tick, top >= 8 ? "%.0f" : "%.4g", v);
        svg += "<text x=\"" + num(kLeft - 6) + "\" y=\"" + num(y(v) + 4) +
               "\" class=\"a\" text-anchor=\"end\">" + tick + "</text>";
    }
    // Integer division: up to 39 rows each get a label, while 100 rows give a step of 5 and 20
    // labels.
    const std::size_t step = std::max<std::size_t>(1, n / 20);
    for (std::size_t i = 0; i < n; i += step)
        svg += "<text x=\"" + num(x(i)) + "\" y=\"" + num(kH - 10) +
               "\" class=\"a\" text-anchor=\"middle\">" + escapeHtml(rows[i].line.level) +
               "</text>";
    // Drawn ahead of the data, because later SVG elements are painted over earlier ones.
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i].wipe)
            svg += "<line x1=\"" + num(x(i)) + "\" x2=\"" + num(x(i)) + "\" y1=\"" + num(kTop) +
                   "\" y2=\"" + num(kH - kBottom) + "\" class=\"w\"/><text x=\"" + num(x(i) + 3) +
                   "\" y=\"" + num(kTop + 10) + "\" class=\"wl\">wipe</text>";
    std::string points;
    // Ends the current stretch of line. Clearing the points lets the next stretch start fresh and
    // makes a call with nothing collected harmless.
    auto flush = [&] {
        if (!points.empty())
            svg += "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
                   "\" stroke-width=\"2\" points=\"" + points + "\"/>";
        points.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!values[i]) {
            flush();
            continue;
        }
        points += num(x(i)) + "," + num(y(*values[i])) + " ";
        // A polyline of one point shows no line, so the circle keeps a value between two gaps
        // visible.
        svg += "<circle cx=\"" + num(x(i)) + "\" cy=\"" + num(y(*values[i])) +
               "\" r=\"2.5\" fill=\"" + colour + "\"/>";
    }
    // The last stretch has no gap after it to close it.
    flush();
    return svg + "</svg>\n";
}

// The column order here must match the order in which csvRow() joins its fields.
std::string csvHeader() {
    return "row,level,result,value,tier,coins_before,coins_after,bought,ads_requested,ads_shown,"
           "ads_paid,revenue_usd,revives,wipe\n";
}

// `i` counts from zero and is printed from one. Fields are joined without quotes; purchases are
// separated by ";" so that several stay in one column.
std::string csvRow(std::size_t i, const Row& r) {
    return std::to_string(i + 1) + "," + r.line.level + "," + (r.line.win ? "win" : "lose") + "," +
           std::to_string(r.line.value) + "," + r.line.tier + "," + std::to_string(r.coinsBefore) +
           "," + std::to_string(r.line.coins) + "," + r.bought + "," + std::to_string(r.requested) +
           "," + std::to_string(r.shown) + "," + std::to_string(r.paid) + "," + usd(r.paidMicros) +
           "," + std::to_string(r.revives) + "," + (r.wipe ? "yes" : "no") + "\n";
}

// The modules the level builder laid out: roots whose children are its pieces, "piece0" ...
std::vector<const engine::SceneObject*> levelModules(const engine::World& world) {
    // Borrowed pointers, good only while the world keeps these roots. countModules() uses them at
    // once and stores names and counts instead.
    std::vector<const engine::SceneObject*> found;
    for (const auto& root : world.roots()) {
        // A root without children would pass the name check below without a single comparison.
        if (!root || root->childCount() == 0) continue;
        bool pieces = true;
        // The number must equal the child's position, so "piece0", "piece2" is no module. The loop
        // stops at the first mismatch.
        for (std::size_t i = 0; i < root->childCount() && pieces; ++i)
            pieces = root->child(i)->name() == "piece" + std::to_string(i);
        if (pieces) found.push_back(root.get());
    }
    return found;
}

// Needs the ended level's objects still in the world, since it reads piece and runner positions.
// Each module found is counted as drawn, and as won after a win; a loss goes to one module or to
// `lostElsewhere`.
void countModules(engine::World& world, bool win) {
    const std::vector<const engine::SceneObject*> modules = levelModules(world);
    const PlayerShoes* runner = PlayerShoes::Instance.get();
    // The piece nearest to where the runner stopped, if it is within half a spacing of it.
    const engine::SceneObject* lostIn = nullptr;
    std::size_t lostPiece = 0;
    // Without a runner there is no position to compare, so a loss is then charged neither to a
    // module nor to `lostElsewhere`.
    if (!win && runner) {
        const float z = runner->object().position().z;
        float best = std::numeric_limits<float>::max();
        float spacing = 0;
        for (const engine::SceneObject* m : modules)
            for (std::size_t i = 0; i < m->childCount(); ++i) {
                const float pz = m->child(i)->position().z;
                // The widest step between neighbouring pieces of one module, taken over all
                // modules.
                if (i > 0) spacing = std::max(spacing, pz - m->child(i - 1)->position().z);
                // On a tie the piece met first stays.
                if (std::fabs(pz - z) < best) {
                    best = std::fabs(pz - z);
                    lostIn = m;
                    lostPiece = i;
                }
            }
        // With pieces 10 apart, a runner 4 from the nearest centre is still on that piece, and one
        // 6 away is outside. If each module has a single piece, the spacing stays 0 and no limit
        // applies.
        if (spacing > 0 && best > spacing / 2) lostIn = nullptr;
        if (!lostIn) ++report.lostElsewhere;
    }
    // Keyed by name, so a module laid twice in one level adds 2 to `drawn` and, after a win, 2 to
    // `wins`.
    for (const engine::SceneObject* m : modules) {
        ModuleStats& s = report.modules[m->name()];
        ++s.drawn;
        s.pieces = m->childCount();
        if (win) ++s.wins;
    }
    // The loop above has already made this module's entry, so only the loss is added.
    if (lostIn) {
        ModuleStats& s = report.modules[lostIn->name()];
        ++s.losses;
        ++s.lostOnPiece[lostPiece];
    }
}

std::string moduleTable() {
    std::string t =
        "<h2>By track module</h2>\n<p>A level is counted once for every time a module was drawn "
        "into it; a loss counts for the module the runner was in when it stopped.</p>\n"
        "<table><tr><th>module</th><th>pieces</th><th>drawn</th><th>won</th><th>lost here</th>"
        "<th>win rate</th><th>losses by piece</th></tr>\n";
    for (const auto& [name, s] : report.modules) {
        std::string where;
        // Builds text such as "piece0: 2, piece3: 1", in piece order because the map is sorted.
        for (const auto& [piece, n] : s.lostOnPiece)
            where += (where.empty() ? "" : ", ") + ("piece" + std::to_string(piece)) + ": " +
                     std::to_string(n);
        const double rate = s.drawn > 0 ? 100.0 * s.wins / s.drawn : 0;
        t += "<tr><td style=\"text-align:left\">" + escapeHtml(name) + "</td><td>" +
             std::to_string(s.pieces) + "</td><td>" + std::to_string(s.drawn) + "</td><td>" +
             std::to_string(s.wins) + "</td><td>" + std::to_string(s.losses) + "</td><td>" +
             num(rate) + "%</td><td style=\"text-align:left\">" + where + "</td></tr>\n";
    }
    if (report.lostElsewhere > 0)
        t += "<tr><td style=\"text-align:left\">start or end</td><td></td><td></td><td></td><td>" +
             std::to_string(report.lostElsewhere) + "</td><td></td><td></td></tr>\n";
    return t + "</table>\n";
}

// Expects finished rows only. One pass builds three series with an entry for each row, because
// chart() uses the same index for values, level labels and wipe marks.
std::string html(const std::vector<Row>& rows) {
    std::vector<std::optional<double>> coins, tiers, revenue;
    int wins = 0, wipes = 0;
    std::int64_t micros = 0;
    std::uint64_t shown = 0;
    for (const Row& r : rows) {
        coins.push_back(r.line.coins);
        // "-" becomes an empty value, which chart() draws as a gap rather than as tier 0. Any
        // other tier must start with a number, or std::stoi throws.
        tiers.push_back(r.line.tier == "-" ? std::optional<double>()
                                           : std::optional<double>(std::stoi(r.line.tier)));
        // Summed before it is stored, so the curve is cumulative: payments of 1000 and 500 micros
        // plot as 0.001 and 0.0015.
        micros += r.paidMicros;
        revenue.push_back(static_cast<double>(micros) / 1e6);
        wins += r.line.win ? 1 : 0;
        wipes += r.wipe ? 1 : 0;
        shown += r.shown;
    }
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>Shoe runner balance report</title><style>"
        "body{font:14px/1.4 system-ui,sans-serif;margin:24px;color:#222;background:#fafafa}"
        "h1{font-size:20px}svg{width:100%;max-width:960px;background:#fff;border:1px solid #ddd;"
        "margin:8px 0}.t{font-weight:600;font-size:14px}.a{font-size:11px;fill:#555}"
        ".g{stroke:#e4e4e4}.w{stroke:#d33;stroke-dasharray:4 3}.wl{font-size:11px;fill:#d33}"
        "table{border-collapse:collapse;font-size:12px}th,td{border:1px solid #ddd;"
        "padding:2px 6px;text-align:right}th{background:#eee}tr.wipe td{background:#fde8e8}"
        "tr.lose td{color:#a33}</style></head><body>\n";
    page += "<h1>Shoe runner balance report</h1>\n<p>" + std::to_string(rows.size()) + " levels, " +
            std::to_string(wins) + " won, " + std::to_string(wipes) + " wipes; coins at the end " +
            (rows.empty() ? std::string("0") : std::to_string(rows.back().line.coins)) + "; " +
            std::to_string(shown) + " ads shown, revenue " + usd(micros) + " USD.</p>\n";
    page += chart("Coins after each level", coins, rows, "#c98a00");
    page += chart("Finish tier (gaps: no tier)", tiers, rows, "#2a6fd6");
    page += chart("Revenue so far (USD)", revenue, rows, "#1c9a4a");
    page += moduleTable();
    page += "<h2>By level</h2>\n";
    page +=
        "<table><tr><th>#</th><th>level</th><th>result</th><th>value</th><th>tier</th>"
        "<th>coins before</th><th>coins after</th><th>bought</th><th>ads requested</th>"
        "<th>ads shown</th><th>ads paid</th><th>revenue USD</th><th>revives</th><th>wipe</th>"
        "</tr>\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // The wipe is tested first, so a lost level with a wipe gets the wipe colour.
        page += std::string("<tr class=\"") +
                (r.wipe       ? "wipe"
                 : r.line.win ? ""
                              : "lose") +
                "\"><td>" + std::to_string(i + 1) + "</td><td>" + escapeHtml(r.line.level) +
                "</td><td>" + (r.line.win ? "win" : "lose") + "</td><td>" +
                std::to_string(r.line.value) + "</td><td>" + escapeHtml(r.line.tier) + "</td><td>" +
                std::to_string(r.coinsBefore) + "</td><td>" + std::to_string(r.line.coins) +
                "</td><td>" + escapeHtml(r.bought) + "</td><td>" + std::to_string(r.requested) +
                "</td><td>" + std::to_string(r.shown) + "</td><td>" + std::to_string(r.paid) +
                "</td><td>" + usd(r.paidMicros) + "</td><td>" + std::to_string(r.revives) +
                "</td><td>" + (r.wipe ? "yes" : "") + "</td></tr>\n";
    }
    return page + "</table>\n</body></html>\n";
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    if (std::string error; !outputs::replaceFile(path.string(), text, error))
        outputs::failed("shoe-runner: --report: cannot write " + path.string() + ": " + error);
}

void write() {
    std::vector<Row> rows;
    // Rows are numbered after this filter, so page and CSV agree. The ad figures of an unfinished
    // level stay out of the page's totals too.
    for (const Row& r : report.rows)
        if (r.ended) rows.push_back(r);
    std::string csv = csvHeader();
    for (std::size_t i = 0; i < rows.size(); ++i) csv += csvRow(i, rows[i]);
    writeFile(reportPath, html(rows));
    writeFile(csvPathOf(reportPath), csv);
}

void watch(const AutoplayEvent& e) {
    if (reportPath.empty()) return;
    // Happens once for each new world. Without the check, each event would drop the rows and add
    // another observer, and one press would count several times.
    if (report.observed != &e.world) {
        report = Report{};
        report.observed = &e.world;
        e.world.addPressObserver([](engine::Button& b) {
            if (!report.rows.empty() && b.object().name() == "revive") ++report.rows.back().revives;
        });
    }
    switch (e.kind) {
        case AutoplayEvent::Kind::LevelLoaded: {
            // The previous level's ads run up to this moment, so its row is closed before the new
            // row and snapshot replace what closeAds() reads.
            closeAds(e.world);
            Row row;
            row.coinsBefore = e.world.store().getInt("coin", 0);
            report.rows.push_back(row);
            report.atLoad = adTotals(e.world);
            return;
        }
        case AutoplayEvent::Kind::Bought:
            if (report.rows.empty()) return;
            // Only between entries, so the first purchase gets no leading ";".
            if (!report.rows.back().bought.empty()) report.rows.back().bought += ";";
            report.rows.back().bought += e.upgrade + ":" + std::to_string(e.price);
            return;
        case AutoplayEvent::Kind::LevelEnded:
            if (report.rows.empty()) return;
            report.rows.back().line = *e.line;
            report.rows.back().ended = true;
            report.rows.back().wipe = e.line->wiped;
            countModules(e.world, e.line->win);
            return;
        case AutoplayEvent::Kind::RunEnded:
            // The last level has no next load to close it. This must precede write(), or its ad
            // columns would read zero.
            closeAds(e.world);
            write();
            return;
    }
}

const AutoplayWatch::Registration reportWatch{watch};

}  // namespace
