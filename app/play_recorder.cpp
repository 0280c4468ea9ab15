#include "app/play_recorder.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/game_setup.h"
#include "app/output_files.h"
#include "app/scenario.h"
#include "content/ads_content.h"
#include "content/game_config.h"
#include "platform/ad_network.h"
#include "platform/components.h"
#include "platform/float_chars.h"
#include "platform/text_file.h"

namespace {

std::string recordPath;
bool recordAsked = false;

const CommandLineOptions::Registration recordOption([](CLI::App& app) {
    recordAsked = false;
    app.add_option("--record", recordPath,
                   "Write the run as a scenario script to FILE while it plays (replay it with "
                   "--headless --script FILE); until the run ends it is FILE.partial-PID beside "
                   "it, and a run killed midway leaves that one, valid up to its last frame")
        ->type_name("FILE")
        ->each([](const std::string& path) {
            recordAsked = true;
            outputs::declare("--record", path, outputs::Mode::Replace);
        });
});

// Whether the --config file of this run is the one recorded: the same file, or one with the
// same bytes.
bool sameConfig(const std::string& recorded, const std::string& given) {
    std::error_code ec;
    if (std::filesystem::equivalent(recorded, given, ec)) return true;
    const engine::TextFile a = engine::readTextFile(recorded, content::kMaxConfigBytes);
    const engine::TextFile b = engine::readTextFile(given, content::kMaxConfigBytes);
    return a.ok && b.ok && a.text == b.text;
}

// The options a recording was made with, checked before it replays: `recorded with --config
// FILE`, `recorded with --scene NAME`, `recorded with --content SET`, `recorded with --module
// NAME`, `recorded without --config` (the shipped file), `recorded without --scene` (the boot
// scene). A replay with others says so and runs nothing; a replay without --content or --module
// plays those the recording names (createGame reads them).
ScenarioAction checkOption(bool with, const std::string& option, const std::string& value) {
    return [with, option, value](ScenarioRun& run) {
        const GameSetup& game = run.game();
        const AppOptions& o = game.options;
        const std::string& now = option == "--config"  ? o.configPath
                                 : option == "--scene" ? o.scene
                                 : option == "--content"
                                     ? (game.content ? game.content->set : contentSetOf(o))
                                     : (game.content ? game.content->module : o.module);
        const std::string recorded = with ? "recorded with " + option + " " + scriptWord(value)
                                          : std::string("recorded without ") + option;
        const std::string replay =
            with ? "replay it with the same " + option : "replay it without " + option;
        const std::string has = now.empty() ? "this replay has none"
                                            : "this replay has " + option + " " + scriptWord(now);
        bool same = false;
        if (option != "--config") {
            same = with ? now == value : now.empty();
        } else {
            // What matters is the file the game reads: the shipped one given by name, or a copy
            // of it, is the same as none.
            const std::string reads = game.config ? game.config->source : std::string();
            if (with) {
                same = !reads.empty() && sameConfig(value, reads);
            } else {
                same = now.empty();
                std::error_code ec;
                for (const auto& shipped : content::shippedConfigCandidates(o.executablePath))
                    if (!same && !reads.empty() && std::filesystem::is_regular_file(shipped, ec))
                        same = sameConfig(shipped.string(), reads);
            }
        }
        if (!same) run.fail("this run was " + recorded + ": " + replay + " (" + has + ")");
    };
}

// `ads autoclose off`: full-screen ads stay up until `ads close`, as with a person at the window.
const ScenarioCommands::Registration autoCloseCommand{{
    {.name = "recorded with",
     .usage = "recorded with --config FILE | recorded with --scene NAME | recorded with "
              "--content SET | recorded with --module NAME",
     .minArgs = 2,
     .maxArgs = 2,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::vector<std::string> options = {"--config", "--scene", "--content", "--module"};
         return checkOption(true, options[a.choice(0, options)], a[1]);
     }},
    {.name = "recorded without",
     .usage = "recorded without --config|--scene",
     .minArgs = 1,
     .maxArgs = 1,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const std::vector<std::string> options = {"--config", "--scene"};
         return checkOption(false, options[a.choice(0, options)], "");
     }},
    {.name = "ads autoclose",
     .usage = "ads autoclose on|off",
     .minArgs = 1,
     .maxArgs = 1,
     .recordAsWritten = true,
     .compile = [](const ScenarioArgs& a) -> ScenarioAction {
         const bool on = a.choice(0, {"on", "off"}) == 0;
         return [on](ScenarioRun& run) {
             static const content::GameConfig defaults;
             const auto& config = run.game().config;
             content::adNetwork(run.world(), config ? *config : defaults).setAutoClose(on);
         };
     }},
}};

// The shortest text that reads back as exactly `v`.
std::string number(float v) {
    char buf[32];
    const auto [end, ec] = engine::floatToChars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

const char* reachabilityWord(engine::Reachability r) {
    switch (r) {
        case engine::Reachability::NotReachable:
            return "off";
        case engine::Reachability::ViaCarrierData:
            return "carrier";
        case engine::Reachability::ViaLocalAreaNetwork:
            return "lan";
    }
    return "lan";
}

// What the simulated network was told to answer (by a script, a developer's controls): the
// changes replay as `ads` lines. Units are named FORMAT:TIER of the active identifier record.
struct NetworkControls {
    std::map<std::string, engine::UnitBehaviour> units;  // by unit id
    int latency = 1;
};

// The answers the network reported delivering, in their order; filled on whichever thread ran
// them (the network's gate lets one run at a time) and read on the main thread.
struct DeliveryLog {
    std::mutex mutex;
    std::vector<engine::DeliveredAnswer> answers;
};

std::vector<std::pair<std::string, std::string>> unitNames(const content::GameConfig& config) {
    std::vector<std::pair<std::string, std::string>> names;  // id, FORMAT:TIER
    for (const char* format :
         {"interstitial", "rewarded", "rewardedinterstitial", "banner", "mediumbanner", "appopen"})
        for (const char* tier : {"H", "M", "L"}) {
            const auto id = content::adUnitFor(config.ads.manager, format, tier);
            if (!id || id->empty()) continue;
            bool seen = false;
            for (const auto& n : names) seen = seen || n.first == *id;
            if (!seen) names.emplace_back(*id, std::string(format) + ":" + tier);
        }
    return names;
}

std::string unitChanges(const std::string& name, const engine::UnitBehaviour& was,
                        const engine::UnitBehaviour& now) {
    std::string out;
    if (now.fill != was.fill || now.fillMessage != was.fillMessage) {
        out += "ads fill " + name + " ";
        switch (now.fill) {
            case engine::UnitBehaviour::Fill::Ok:
                out += "ok";
                break;
            case engine::UnitBehaviour::Fill::Empty:
                out += "empty";
                break;
            case engine::UnitBehaviour::Fill::Error:
                out += "error " + scriptWord(now.fillMessage);
                break;
        }
        out += "\n";
    }
    if (now.showOk != was.showOk || (!now.showOk && now.showMessage != was.showMessage))
        out += "ads show " + name + (now.showOk ? " ok" : " fail " + scriptWord(now.showMessage)) +
               "\n";
    if (now.earnReward != was.earnReward)
        out += "ads reward " + name + (now.earnReward ? " earn" : " none") + "\n";
    if (now.paidMicros != was.paidMicros)
        out += "ads paid " + name + " " +
               std::to_string(std::max<std::int64_t>(0, now.paidMicros)) + "\n";
    if (now.latencyFrames != was.latencyFrames)
        out += "ads latency " + name + " " +
               (now.latencyFrames ? std::to_string(std::max(0, *now.latencyFrames)) : "network") +
               "\n";
    return out;
}

// What the world is given before a frame.
struct FrameInput {
    bool held = false;
    engine::Vec2 pointer{};  // engine pixels, y from the bottom
    std::vector<int> keys;   // sorted
    bool systemPause = false;
    std::uint64_t pauseChanges = 0;
    engine::Reachability reach = engine::Reachability::ViaLocalAreaNetwork;
    bool adOnScreen = false;
};

class RecordingDriver : public FrameDriver {
public:
    RecordingDriver(std::unique_ptr<FrameDriver> inner, std::string path)
        : inner_(std::move(inner)), path_(std::move(path)) {}
    ~RecordingDriver() override { finish(); }

    void prepare(GameSetup& game) override;
    bool beforeFrame(GameSetup& game) override;
    void afterFrame(GameSetup& game) override;
    void endRun(GameSetup& game) override {
        inner_->endRun(game);
        finish();
    }
    int exitCode() const override { return inner_->exitCode(); }
    bool wantsFixedStep() const override { return true; }
    bool interactive() const override { return inner_->interactive(); }

private:
    static constexpr int kMaxIdleRun = 60;  // frames; a kill loses at most this much

    void write(const std::string& text);
    void fail(const std::string& why);
    void flushIdle(std::string& out);
    std::string changes(const FrameInput& now);
    FrameInput sample() const;
    // Everything given to the world from outside since the last call, as script lines.
    // Answers delivered between frames come first: the lines before them were written when
    // the settle that ran them began.
    std::string outsideChanges() {
        return deliveries() + storeChanges() + networkChanges() + changes(sample());
    }
    // The answers delivered since the last call as `ads deliver` lines (`now` for those run
    // between frames, by a settle).
    std::string deliveries();
    void beforeScriptLine(const std::string& asWritten);
    void markStart();
    void finish();

    std::unique_ptr<FrameDriver> inner_;
    std::string path_;
    GameSetup* game_ = nullptr;
    outputs::ReplacingFile file_;
    bool failed_ = false;
    bool finished_ = false;
    FrameInput last_;
    std::string pending_;  // state lines for the frame about to run
    bool headWritten_ = false;
    bool framesRun_ = false;              // a frame has run
    bool startMarked_ = false;            // `frames 0` written
    std::string scriptCallsBeforeStart_;  // lines a script ran as written before the head
    // Filled by the world's press observer, which may outlive this driver.
    std::shared_ptr<std::vector<std::string>> presses_ =
        std::make_shared<std::vector<std::string>>();
    std::int64_t idle_ = 0;  // frames run since the last line, not yet written
    std::map<std::string, engine::SettingsStore::Value> startStore_;
    // The store as the game last left it (after the last frame, or at the last line written):
    // what differs now was written from outside the game (a script, a developer tool) and is
    // replayed as `store` lines.
    std::map<std::string, engine::SettingsStore::Value> storeSeen_;
    // The store's change count when storeSeen_ was taken, and the network's behaviour version
    // when its controls were last read: while they hold, nothing has changed to look at.
    std::optional<std::uint64_t> storeSeenCount_;
    std::optional<std::uint64_t> networkSeen_;
    std::string storeChanges();
    bool adSeen_ = false;  // an ad was on screen when last looked at
    std::vector<std::pair<std::string, std::string>> unitNames_;
    std::shared_ptr<DeliveryLog> deliveryLog_ = std::make_shared<DeliveryLog>();
    // Since the network first delivered on its threads: the replay takes its answers in the
    // order recorded (`ads delivery replay`, then `ads deliver` lines).
    bool replayingDeliveries_ = false;
    NetworkControls controls_;  // as the replay will have them
    std::string networkChanges();
};

std::string storeLine(const std::string& key, const engine::SettingsStore::Value& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return "store set int " + scriptWord(key) + " " + std::to_string(*i) + "\n";
    if (std::isfinite(std::get<float>(value)))
        return "store set float " + scriptWord(key) + " " + number(std::get<float>(value)) + "\n";
    return "# " + scriptWord(key) + " holds a float that is not a number; not replayed\n";
}

std::string RecordingDriver::storeChanges() {
    const std::optional<std::uint64_t> count = game_->world->store().changeCount();
    if (count && count == storeSeenCount_) return {};
    storeSeenCount_ = count;
    auto now = game_->world->store().all();
    std::string out;
    for (const auto& [key, value] : now) {
        auto it = storeSeen_.find(key);
        if (it == storeSeen_.end() || it->second != value) out += storeLine(key, value);
    }
    for (const auto& [key, value] : storeSeen_)
        if (!now.count(key)) out += "store delete " + scriptWord(key) + "\n";
    storeSeen_ = std::move(now);
    return out;
}

std::string RecordingDriver::networkChanges() {
    const engine::AdNetwork* n = game_->world->services().find<engine::AdNetwork>();
    if (!n) return {};
    const std::uint64_t version = n->behaviourVersion();
    if (networkSeen_ == version) return {};
    networkSeen_ = version;
    std::string out;
    if (!replayingDeliveries_ && n->delivery() != engine::AdNetwork::Delivery::Inline) {
        // From the first answer on a thread on, every answer is written where it ran (inline
        // ones too, should the run go back to them): what ran before was the same inline.
        replayingDeliveries_ = true;
        std::lock_guard lock(deliveryLog_->mutex);
        deliveryLog_->answers.clear();
        out += "ads delivery replay\n";
    }
    if (n->latency() != controls_.latency) {
        controls_.latency = n->latency();
        out += "ads latency " + std::to_string(std::max(0, controls_.latency)) + "\n";
    }
    for (const auto& [id, name] : unitNames_) {
        const engine::UnitBehaviour now = n->unit(id);
        engine::UnitBehaviour& was = controls_.units[id];
        out += unitChanges(name, was, now);
        was = now;
    }
    return out;
}

std::string RecordingDriver::deliveries() {
    std::vector<engine::DeliveredAnswer> answers;
    {
        std::lock_guard lock(deliveryLog_->mutex);
        answers.swap(deliveryLog_->answers);
    }
    if (!replayingDeliveries_) return {};
    std::string out;
    for (const auto& a : answers) {
        out += "ads deliver " + std::to_string(a.number) + " " + a.event;
        if (!a.unitId.empty()) {
            std::string unit = scriptWord(a.unitId);
            for (const auto& [id, name] : unitNames_)
                if (id == a.unitId) unit = name;
            out += " " + unit;
        }
        out += a.betweenFrames ? " now\n" : "\n";
    }
    return out;
}

void RecordingDriver::fail(const std::string& why) {
    failed_ = true;
    outputs::failed("shoe-runner: --record: cannot write " + path_ + ": " + why +
                    "; recording stopped");
}

void RecordingDriver::write(const std::string& text) {
    if (failed_ || !file_.isOpen() || text.empty()) return;
    // One write per frame: a kill leaves whole lines behind.
    std::string error;
    if (!file_.write(text, error)) fail(error);
}

void RecordingDriver::flushIdle(std::string& out) {
    if (idle_ > 0) out += "frames " + std::to_string(idle_) + "\n";
    idle_ = 0;
}

FrameInput RecordingDriver::sample() const {
    engine::World& w = *game_->world;
    FrameInput in;
    in.held = w.input().rawPointerHeld();
    in.pointer = w.input().rawPointerPosition();
    in.keys = w.input().rawKeys();
    std::sort(in.keys.begin(), in.keys.end());
    in.systemPause = w.pausedBy(engine::World::PauseHolder::System);
    in.pauseChanges = w.systemPauseChanges();
    in.reach = w.device().reachability();
    if (const auto* n = w.services().find<engine::AdNetwork>())
        in.adOnScreen = n->adOnScreen().has_value();
    return in;
}

std::string RecordingDriver::changes(const FrameInput& now) {
    std::string out;
    engine::World& w = *game_->world;
    // Scripts give the pointer in phone pixels from the top; find the text whose conversion
    // lands on this very float.
    auto at = [&](engine::Vec2 p) {
        const float height = w.screenSize().y;
        float fromTop = height - p.y;
        for (int i = 0; i < 8 && height - fromTop != p.y; ++i)
            fromTop = std::nextafter(fromTop, height - fromTop > p.y ? height * 2 : -height);
        return number(p.x) + " " + number(fromTop);
    };
    const bool moved = !(now.pointer == last_.pointer);
    if (now.held && !last_.held)
        out += "pointer down " + at(now.pointer) + "\n";
    else if (moved)
        out += "pointer move " + at(now.pointer) + "\n";
    if (!now.held && (last_.held || moved)) out += "pointer up\n";

    for (const int k : last_.keys)
        if (!std::binary_search(now.keys.begin(), now.keys.end(), k))
            out += std::string("key up ") + static_cast<char>(k) + "\n";
    for (const int k : now.keys)
        if (!std::binary_search(last_.keys.begin(), last_.keys.end(), k))
            out += std::string("key down ") + static_cast<char>(k) + "\n";

    // Every put-on and take-off of the system hold, even a pause and resume between two frames.
    bool paused = last_.systemPause;
    for (std::uint64_t k = last_.pauseChanges; k < now.pauseChanges; ++k) {
        paused = !paused;
        out += paused ? "pause\n" : "resume\n";
    }
    if (now.reach != last_.reach)
        out += std::string("network ") + reachabilityWord(now.reach) + "\n";
    // The network closes ads by itself only inside a frame: one that was up after the last frame
    // and is gone before this one was closed from outside (the person, a script, a tool).
    if (adSeen_ && !now.adOnScreen) out += "ads close\n";
    adSeen_ = now.adOnScreen;
    last_ = now;
    return out;
}

void RecordingDriver::beforeScriptLine(const std::string& asWritten) {
    if (finished_) return;
    if (!headWritten_) {
        // Before the first frame the head says how the world starts; what the lines did shows
        // in it, and only calls from outside need writing after it.
        if (!asWritten.empty()) scriptCallsBeforeStart_ += asWritten + "\n";
        return;
    }
    markStart();
    pending_ += outsideChanges();
    if (!asWritten.empty()) pending_ += asWritten + "\n";
}

void RecordingDriver::markStart() {
    // What happened after the start scene was made and before the first frame follows a
    // `frames 0`, which waits for the same moment in the replay: without it the replay would run
    // it before the start scene exists.
    if (framesRun_ || startMarked_ || !game_->started) return;
    startMarked_ = true;
    pending_ += "frames 0\n";
}

void RecordingDriver::prepare(GameSetup& game) {
    game_ = &game;
    game.beforeScriptLine = [this](const std::string& asWritten) { beforeScriptLine(asWritten); };
    inner_->prepare(game);
    if (std::string error; !file_.open(path_, error)) {
        fail(error);
        return;
    }
    engine::World& w = *game.world;
    std::string head =
        "# Recorded by shoe-runner --record; replay: shoe-runner --headless --script FILE\n";
    // The options the replay must have too (checked by the replay before it runs).
    if (!game.options.configPath.empty()) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(game.options.configPath, ec);
        head += "recorded with --config " +
                scriptWord(ec ? game.options.configPath : absolute.string()) + "\n";
    } else {
        head += "recorded without --config\n";
    }
    head += game.options.scene.empty()
                ? std::string("recorded without --scene\n")
                : "recorded with --scene " + scriptWord(game.options.scene) + "\n";
    // The track's modules: the set, and the one module when every level is made of it.
    if (game.content) {
        head += "recorded with --content " + scriptWord(game.content->set) + "\n";
        if (!game.content->module.empty())
            head += "recorded with --module " + scriptWord(game.content->module) + "\n";
    }
    head += "seed " + std::to_string(w.random().lastSeed()) + "\n";
    head += "device memory " + std::to_string(w.device().memoryMB()) + "\n";
    head += std::string("network ") + reachabilityWord(w.device().reachability()) + "\n";
    last_.reach = w.device().reachability();
    last_.systemPause = w.pausedBy(engine::World::PauseHolder::System);
    last_.pauseChanges = w.systemPauseChanges();
    if (last_.systemPause) head += "pause\n";
    startStore_ = w.store().all();
    storeSeen_ = startStore_;
    storeSeenCount_.reset();
    for (const auto& [key, value] : startStore_) head += storeLine(key, value);
    // Every answer the network delivers is logged, so that one run on its threads replays in
    // the order it ran.
    static const content::GameConfig defaults;
    content::adNetwork(w, game.config ? *game.config : defaults)
        .reportDeliveries([log = deliveryLog_](const engine::DeliveredAnswer& a) {
            std::lock_guard lock(log->mutex);
            log->answers.push_back(a);
        });
    if (game.config) {
        // The replay's network starts from the same config.
        unitNames_ = unitNames(*game.config);
        controls_.latency = game.config->ads.latencyFrames;
        for (const auto& [id, name] : unitNames_) {
            auto it = game.config->ads.units.find(id);
            controls_.units[id] =
                it != game.config->ads.units.end() ? it->second : engine::UnitBehaviour{};
        }
    }
    head += networkChanges();
    if (inner_->interactive()) head += "ads autoclose off\n";
    head += scriptCallsBeforeStart_;
    headWritten_ = true;
    write(head);
    w.addPressObserver(
        [presses = presses_](engine::Button& b) { presses->push_back(b.object().name()); });
}

bool RecordingDriver::beforeFrame(GameSetup& game) {
    if (!inner_->beforeFrame(game)) {
        finish();
        return false;
    }
    if (!finished_) {
        std::string changes = outsideChanges();
        if (!changes.empty()) markStart();
        pending_ += changes;
    }
    return true;
}

void RecordingDriver::afterFrame(GameSetup& game) {
    inner_->afterFrame(game);
    framesRun_ = true;
    if (finished_) return;
    // What the network delivered at this frame's boundary, which the replay's lines ask for
    // before the frame.
    pending_ += deliveries();
    std::string out;
    const std::vector<std::string>& presses = *presses_;
    if (!presses.empty()) {
        flushIdle(out);
        out += pending_;
        // A press line runs one frame with the press inside it, as this one had.
        out += "press " + scriptWord(presses.front()) + "\n";
        for (std::size_t i = 1; i < presses.size(); ++i)
            out +=
                "# also pressed in the same frame, not replayed: " + scriptWord(presses[i]) + "\n";
    } else if (!pending_.empty()) {
        flushIdle(out);
        out += pending_;
        idle_ = 1;
    } else {
        ++idle_;
    }
    if (idle_ >= kMaxIdleRun) flushIdle(out);
    pending_.clear();
    presses_->clear();
    if (const std::optional<std::uint64_t> count = game.world->store().changeCount();
        !count || count != storeSeenCount_) {
        storeSeenCount_ = count;
        storeSeen_ = game.world->store().all();
    }
    if (const auto* n = game.world->services().find<engine::AdNetwork>())
        adSeen_ = n->adOnScreen().has_value();
    write(out);
}

void RecordingDriver::finish() {
    if (finished_ || !game_) return;
    finished_ = true;
    if (failed_ || !file_.isOpen()) return;
    engine::World& w = *game_->world;
    // What the last lines of a script did after the last frame. The end state of a run that
    // ended before its first frame is the start scene's: the replay looks at it there too.
    std::string changes = outsideChanges();
    if (!changes.empty() || !framesRun_) markStart();
    pending_ += changes;
    std::string out;
    if (!pending_.empty()) {
        flushIdle(out);
        out += pending_;
    }
    flushIdle(out);
    out += "# The end state.\n";
    out += "expect scene " + scriptWord(w.activeSceneName()) + "\n";
    const auto now = w.store().all();
    for (const auto& [key, value] : now) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            out += "expect store " + scriptWord(key) + " = " + std::to_string(*i) + "\n";
        else if (std::isfinite(std::get<float>(value)))
            out +=
                "expect store " + scriptWord(key) + " = " + number(std::get<float>(value)) + "\n";
    }
    for (const auto& [key, value] : startStore_)
        if (!now.count(key)) out += "expect store " + scriptWord(key) + " absent\n";
    if (engine::SceneObject* coins = w.findByName("txt_mmoney"))
        if (auto* label = coins->getComponent<engine::UiText>())
            out += "expect text txt_mmoney " + scriptWord(label->text) + "\n";
    write(out);
    if (std::string error; !failed_ && !file_.commit(error)) fail(error);
}

}  // namespace

std::unique_ptr<FrameDriver> recordingDriver(std::unique_ptr<FrameDriver> inner) {
    if (!recordAsked) return inner;
    return std::make_unique<RecordingDriver>(std::move(inner), recordPath);
}
