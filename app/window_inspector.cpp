// The ad waterfall inspector, a developer overlay of the window (Dear ImGui): the ads layer's
// inspection table by section, the recent "QZ >> " lines and design events with a filter, and
// controls that change the simulated network live. F1 shows and hides it; --dev opens it at the
// start and adds a small DEV button for the same.
#ifdef SHOE_RUNNER_HAS_WINDOW

#include "app/window_inspector.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/ads_inspector.h"
#include "app/command_line.h"
#include "app/game_setup.h"
#include "content/ads_content.h"
#include "imgui.h"
#include "platform/ad_network.h"

namespace {

// The overlay is drawn in immediate mode: each draw() reads the ad state from the world again,
// shows it, and writes a changed control straight back to the device or the simulated network.
// Only the line collector, the filter text and the chosen unit's index are kept from frame to
// frame. addAdsInspector() hands an Inspector to the window options inside a closure, so it has to
// run before the window is opened from them. It also reads devFlag, which parsing the command line
// sets, so parsing comes first.
bool devFlag = false;

// A namespace-scope object, so the option is registered during static initialisation, before main
// parses anything. CLI11 keeps a reference to devFlag and writes it while parsing.
const CommandLineOptions::Registration devOption([](CLI::App& app) {
    app.add_flag("--dev", devFlag,
                 "Window: open the ads inspector at the start and show its DEV button (F1 "
                 "shows and hides it in any case)");
});

// Matches whole strings, case included: "Loaded" is green while "NotLoaded" is grey. A value not
// listed here, such as a number or a unit id, gets the near-white at the end.
ImVec4 valueColour(const std::string& v) {
    if (v == "true" || v == "Loaded") return {0.45f, 0.9f, 0.45f, 1};
    if (v == "false" || v == "none" || v == "NotLoaded" || v == "absent")
        return {0.6f, 0.6f, 0.6f, 1};
    if (v == "NoInventory" || v == "offline" || v == "no ads manager") return {1, 0.45f, 0.4f, 1};
    if (v == "Loading") return {1, 0.8f, 0.3f, 1};
    return {0.9f, 0.9f, 0.95f, 1};
}

// Holds the game by reference, so the game must outlive it and every copy of the closure that
// draws it.
class Inspector {
public:
    explicit Inspector(GameSetup& game) : game_(game), lines_(RecentAdLines::attach(*game.world)) {}

    void draw() {
        engine::World& world = *game_.world;
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // FirstUseEver applies the position and size only when ImGui has no saved settings for
        // this window, so a person's own layout wins. The width leaves 8 pixels on either side of
        // a narrow window: a display 400 wide gives 384, one 540 wide gives the full 470.
        ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(std::min(470.0f, display.x - 16), display.y * 0.8f),
                                 ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowBgAlpha(0.9f);
        // Begin returns false when the window is collapsed, yet End must still be called. The tab
        // bar, tab items, combo and table below follow the opposite rule: their End call belongs
        // only to a Begin that returned true.
        if (!ImGui::Begin("Ad waterfall inspector (F1)")) {
            ImGui::End();
            return;
        }
        if (ImGui::BeginTabBar("##tabs")) {
            if (ImGui::BeginTabItem("State")) {
                state(world);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Log")) {
                log();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Network")) {
                networkControls(world);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        ImGui::End();
    }

private:
    void state(engine::World& world) {
        const auto sections = adsInspectorSections(world);
        for (const InspectorSection& s : sections) {
            // The unit ids rarely matter while watching; their section starts folded.
            const bool open = s.title != "Ad units";
            // DefaultOpen sets only the initial state; once a person folds or unfolds a header,
            // ImGui remembers that by its title.
            if (!ImGui::CollapsingHeader(s.title.c_str(),
                                         open ? ImGuiTreeNodeFlags_DefaultOpen : 0))
                continue;
            if (!ImGui::BeginTable(s.title.c_str(), 2,
                                   ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp))
                continue;
            for (const InspectorRow& r : s.rows) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(r.name.c_str());
                ImGui::TableNextColumn();
                // The value goes through "%s" because TextColored takes a printf format, and a
                // percent sign in the value would otherwise be read as a conversion.
                ImGui::TextColored(valueColour(r.value), "%s", r.value.c_str());
            }
            ImGui::EndTable();
        }
    }

    void log() {
        ImGui::SetNextItemWidth(-1);
        ImGui::InputTextWithHint("##filter", "filter (QZ lines and design events)", filter_,
                                 sizeof filter_);
        // Half of the height left, less 20 pixels, goes to the first list: 400 left gives 180. The
        // second list, with a height of 0, takes whatever remains.
        const float half = ImGui::GetContentRegionAvail().y * 0.5f - 20;
        ImGui::TextDisabled("last %zu \"QZ >> \" lines", RecentAdLines::capacity);
        ImGui::BeginChild("##lines", ImVec2(0, half), true, ImGuiWindowFlags_HorizontalScrollbar);
        for (const auto& l : filtered(lines_->lines(), filter_)) ImGui::TextUnformatted(l.c_str());
        // Follows new lines only while the view is already at the bottom, so someone who has
        // scrolled up to read keeps their place.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1);
        ImGui::EndChild();
        ImGui::TextDisabled("last %zu design events", RecentAdLines::capacity);
        ImGui::BeginChild("##events", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
        // The design events come from a free function, not from lines_, but pass through the same
        // filter text.
        for (const auto& e : filtered(recentDesignEvents(RecentAdLines::capacity), filter_))
            ImGui::TextUnformatted(e.c_str());
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1);
        ImGui::EndChild();
    }

    void networkControls(engine::World& world) {
        engine::AdNetwork* n = world.services().find<engine::AdNetwork>();
        if (!n) {
            ImGui::TextDisabled("The ads network has not come up yet.");
            return;
        }
        // Each control edits a local copy of the current state and writes it back only when ImGui
        // reports a change. Clearing the box sets ViaLocalAreaNetwork, whichever reachable state
        // came before.
        bool offline = world.device().reachability() == engine::Reachability::NotReachable;
        if (ImGui::Checkbox("Offline", &offline))
            world.device().setReachability(offline ? engine::Reachability::NotReachable
                                                   : engine::Reachability::ViaLocalAreaNetwork);
        bool thread = n->delivery() == engine::AdNetwork::Delivery::Thread;
        if (ImGui::Checkbox("Thread delivery", &thread))
            n->setDelivery(thread ? engine::AdNetwork::Delivery::Thread
                                  : engine::AdNetwork::Delivery::Inline);
        int latency = n->latency();
        if (ImGui::SliderInt("Latency (frames)", &latency, 0, 600)) n->setLatency(latency);
        const auto ad = n->adOnScreen();
        // A disabled button never reports a click, so closeAdOnScreen() is called only when an ad
        // was found just above.
        ImGui::BeginDisabled(!ad);
        if (ImGui::Button(
                ad ? ("Close the " + std::string(engine::adFormatName(ad->format)) + " on screen")
                         .c_str()
                   : "Close the ad on screen"))
            n->closeAdOnScreen();
        ImGui::EndDisabled();

        ImGui::Separator();
        ImGui::TextUnformatted("One ad unit");
        const auto units = unitNames(world);
        // Leaving here also keeps the clamp below from producing index -1 on an empty list.
        if (units.empty()) return;
        // The list is built anew each frame and may have shrunk: index 5 with three units left
        // becomes 2.
        unit_ = std::min(unit_, static_cast<int>(units.size()) - 1);
        if (ImGui::BeginCombo("Unit", units[static_cast<std::size_t>(unit_)].first.c_str())) {
            for (std::size_t i = 0; i < units.size(); ++i)
                if (ImGui::Selectable(units[i].first.c_str(), static_cast<int>(i) == unit_))
                    unit_ = static_cast<int>(i);
            ImGui::EndCombo();
        }
        // Read after the combo, so a unit picked in this frame is the one the controls below show
        // and change.
        const std::string& id = units[static_cast<std::size_t>(unit_)].second;
        ImGui::TextDisabled("%s", id.c_str());
        engine::UnitBehaviour b = n->unit(id);
        int fill = static_cast<int>(b.fill);
        // The single | evaluates all three buttons; with || a click on one would leave the later
        // ones undrawn for that frame.
        const bool fillChanged = ImGui::RadioButton("fills", &fill, 0) |
                                 (ImGui::SameLine(), ImGui::RadioButton("no fill", &fill, 1)) |
                                 (ImGui::SameLine(), ImGui::RadioButton("load error", &fill, 2));
        if (fillChanged)
            n->setFill(id, static_cast<engine::UnitBehaviour::Fill>(fill),
                       fill == 2 ? "No fill" : "");
        bool showFails = !b.showOk;
        if (ImGui::Checkbox("Show fails", &showFails))
            n->setShow(id, !showFails, showFails ? "Show failed (inspector)" : "");
        bool reward = b.earnReward;
        if (ImGui::Checkbox("Reward when watched", &reward)) n->setReward(id, reward);
        // Clamped while still 64 bits wide, so the narrowing to int cannot wrap: 3000000000
        // becomes 1000000. The clamped figure reaches the network only if the slider is moved.
        int paid = static_cast<int>(std::clamp<std::int64_t>(b.paidMicros, 0, 1000000));
        if (ImGui::SliderInt("Paid (micros)", &paid, 0, 100000)) n->setPaid(id, paid);
    }

    // FORMAT:TIER and unit id of every unit the inspection table names.
    static std::vector<std::pair<std::string, std::string>> unitNames(engine::World& world) {
        // Only values containing a slash count as unit ids, so a row reading "none" is not offered
        // as a unit. The second of each pair is the id that the network calls take.
        std::vector<std::pair<std::string, std::string>> out;
        for (const InspectorSection& s : adsInspectorSections(world))
            if (s.title == "Ad units")
                for (const InspectorRow& r : s.rows)
                    if (r.value.find('/') != std::string::npos) out.emplace_back(r.name, r.value);
        return out;
    }

    GameSetup& game_;
    std::shared_ptr<RecentAdLines> lines_;
    // Room for 63 characters and the terminating zero; ImGui edits it in place.
    char filter_[64] = {};
    // An index into the list from unitNames(), not an id; networkControls() clamps it before use.
    int unit_ = 0;
};

}  // namespace

void addAdsInspector(GameSetup& game, engine::WindowOptions& options) {
    // The closure shares ownership, so the inspector lives as long as some copy of the callback
    // does.
    auto inspector = std::make_shared<Inspector>(game);
    options.developerOverlay = [inspector] { inspector->draw(); };
    options.developerButton = devFlag;
    options.developerOverlayShown = devFlag;
}

#endif  // SHOE_RUNNER_HAS_WINDOW
