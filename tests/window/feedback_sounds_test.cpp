// The feedback sounds: which cue each visible event of a frame plays, the objects whose coming
// into view is heard, the player's mute and where it is kept, and that none of it goes through
// the game's named-sound player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/game_content.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "platform/settings_store.h"
#include "platform/window/canvas2d.h"
#include "platform/window/feedback_sounds.h"
#include "platform/window/screen_ui.h"
#include "screens/canvas_manager.h"
#include "screens/sound_manager.h"

using engine::Flourish;
using engine::window::Cue;
using engine::window::FeedbackSounds;
using engine::window::LabelChange;

namespace {

constexpr double kStep = 1.0 / 60.0;

// An output that keeps what it was given, as a sound device would play it.
struct Heard : engine::AudioOutput {
    struct Clip {
        std::string name;
        float pitch;
    };
    std::vector<Clip> clips;
    void play(const engine::AudioClip& c, float, float pitch) override {
        if (!muted()) clips.push_back({c.name, pitch});
    }
    std::string names() const {
        std::string s;
        for (const Clip& c : clips) s += (s.empty() ? "" : " ") + c.name;
        return s;
    }
};

LabelChange change(const char* effect, long long delta) {
    LabelChange c;
    c.effect = effect;
    c.delta = delta;
    if (std::string(effect) == "coins" && delta > 0) {
        c.coins = 5;
        c.coinStagger = 0.06;
        c.coinFlight = 0.75;
    }
    return c;
}

}  // namespace

// One frame's visible events, and what is heard over the next two seconds.
TEST(FeedbackSounds, EachVisibleEventPlaysItsCue) {
    struct Case {
        const char* what;
        std::vector<Flourish> flourishes;
        std::vector<LabelChange> changes;
        const char* heard;
    };
    const std::vector<Case> cases = {
        {"a door adds to the carried value", {}, {change("pop", 77)}, "door_up"},
        {"a door takes from it", {}, {change("pop", -39)}, "door_down"},
        {"a label without a change", {}, {change("pop", 0)}, ""},
        {"coins paid: a ting as each lands", {}, {change("coins", 90)}, "coin coin coin coin coin"},
        {"coins spent", {}, {change("coins", -50)}, ""},
        {"a shoe picked up", {Flourish::Sparkle}, {}, "pickup"},
        {"a crash", {Flourish::Crash}, {}, "crash"},
        {"over the finish line", {Flourish::Finish}, {}, "finish"},
        {"the prize on the stand, which the finish already sounded", {Flourish::Confetti}, {}, ""},
        {"a door and a pick-up together",
         {Flourish::Sparkle},
         {change("pop", -2)},
         "pickup door_down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::World world;
        auto out = std::make_shared<Heard>();
        world.services().provide<engine::AudioOutput>(out);
        FeedbackSounds sounds;
        double now = 10;
        sounds.observe(world, c.flourishes, c.changes, now);
        for (int i = 0; i < 120; ++i) sounds.observe(world, {}, {}, now += kStep);
        EXPECT_EQ(out->names(), c.heard);
    }
}

// The coins' tings come as the coins land, each a little higher than the one before.
TEST(FeedbackSounds, CoinsTingAsTheyLandRisingInPitch) {
    engine::World world;
    auto out = std::make_shared<Heard>();
    world.services().provide<engine::AudioOutput>(out);
    FeedbackSounds sounds;
    sounds.observe(world, {}, {change("coins", 60)}, 0);
    sounds.observe(world, {}, {}, 0.7);
    EXPECT_TRUE(out->clips.empty()) << "no coin has landed yet";
    sounds.observe(world, {}, {}, 0.76);
    EXPECT_EQ(out->names(), "coin");
    sounds.observe(world, {}, {}, 2);
    ASSERT_EQ(out->clips.size(), 5u);
    for (std::size_t i = 1; i < out->clips.size(); ++i)
        EXPECT_GT(out->clips[i].pitch, out->clips[i - 1].pitch) << i;
}

// Doors that add, one soon after another, climb in pitch; a loss or a pause starts again.
TEST(FeedbackSounds, AStreakOfGainsClimbs) {
    engine::World world;
    auto out = std::make_shared<Heard>();
    world.services().provide<engine::AudioOutput>(out);
    FeedbackSounds sounds;
    const std::vector<std::pair<double, long long>> doors = {{0, 5},  {1, 9}, {2, 3},
                                                             {3, -4}, {4, 6}, {10, 8}};
    for (const auto& [at, delta] : doors) sounds.observe(world, {}, {change("pop", delta)}, at);
    ASSERT_EQ(out->clips.size(), doors.size());
    const float semitone = std::exp2(1.0f / 12);
    const std::vector<float> pitches = {1, semitone, semitone * semitone, 1, 1, 1};
    for (std::size_t i = 0; i < pitches.size(); ++i)
        EXPECT_NEAR(out->clips[i].pitch, pitches[i], 1e-4) << "door " << i;
}

// Objects that carry a cue are heard when they come into view during play; what the scene shows
// as it starts (the closet's earlier shoes, put up by the runner's start) is silent.
TEST(FeedbackSounds, CueObjectsSoundWhenTheyComeIntoViewButNotAtTheScenesStart) {
    engine::World world;
    auto out = std::make_shared<Heard>();
    world.services().provide<engine::AudioOutput>(out);
    struct Opens : engine::Component {
        engine::Handle<engine::SceneObject> target;
        void start() override { target->setActive(true); }
    };
    world.registerScene({"level", 0, [](engine::World& w) {
                             for (const char* name : {"old_shoe", "new_shoe"}) {
                                 auto o = w.createObject(name);
                                 o->addComponent<engine::SoundCue>().cue = "filed";
                                 o->setActive(false);
                             }
                             auto panel = w.createObject("panel");
                             auto title = w.createObject("title", panel.get());
                             title->addComponent<engine::SoundCue>().cue = "win";
                             panel->setActive(false);
                             auto starter = w.createObject("starter");
                             starter->addComponent<Opens>().target =
                                 w.findByName("old_shoe")->handle();
                         }});
    FeedbackSounds sounds;
    double now = 0;
    auto frame = [&] {
        world.frame(kStep);
        sounds.observe(world, {}, {}, now += kStep);
    };
    ASSERT_TRUE(world.loadScene("level"));
    sounds.observe(world, {}, {}, now);  // the front end draws the scene before it starts
    frame();
    EXPECT_TRUE(world.findByName("old_shoe")->activeInHierarchy());
    EXPECT_EQ(out->names(), "") << "shown as the scene started";

    for (int i = 0; i < 10; ++i) frame();
    world.findByName("panel")->setActive(true);  // a cue under the object shown
    frame();
    EXPECT_EQ(out->names(), "win");
    world.findByName("new_shoe")->setActive(true);
    frame();
    EXPECT_EQ(out->names(), "win filed");
    world.findByName("panel")->setActive(false);
    frame();
    world.findByName("panel")->setActive(true);
    frame();
    EXPECT_EQ(out->names(), "win filed win") << "shown again, heard again";
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(out->names(), "win filed win") << "staying in view is no event";
}

// The screen tells the sounds what its watched labels did: the difference and the coins it
// sent; what the scene's starts set a label to is no change.
TEST(FeedbackSounds, TheScreenReportsItsLabelsChanges) {
    engine::World world;
    auto o = world.createObject("counter");
    o->uiRect = engine::UiRect{0.3f, 0.2f, 0.4f, 0.07f};
    auto& text = o->addComponent<engine::UiText>();
    text.effect = "pop";
    text.text = "10$";
    engine::window::ScreenUi ui;
    engine::window::Canvas2D canvas;
    double now = 0;
    auto frame = [&] {
        world.frame(kStep);
        now += kStep;
        canvas.clear();
        ui.beginFrame();
        ui.drawScreen(world, {0, 0, 540, 960}, canvas, now);
        return ui.labelChanges();
    };
    EXPECT_TRUE(frame().empty()) << "first seen";
    text.text = "14$";  // set by a start in the scene's first frame
    EXPECT_TRUE(frame().empty());
    frame();
    text.text = "91$";
    auto changes = frame();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].effect, "pop");
    EXPECT_EQ(changes[0].delta, 77);
    EXPECT_EQ(changes[0].coins, 0);
    text.effect = "coins";
    text.text = "151";
    changes = frame();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].delta, 60);
    EXPECT_EQ(changes[0].coins, 9) << "as many as fly";
    EXPECT_TRUE(frame().empty());
}

// A muted output plays nothing; the cues are still told (the frame's notes list them).
TEST(FeedbackSounds, AMutedOutputHearsNothing) {
    engine::World world;
    auto out = std::make_shared<Heard>();
    out->setMuted(true);
    world.services().provide<engine::AudioOutput>(out);
    FeedbackSounds sounds;
    sounds.observe(world, {Flourish::Crash}, {change("pop", 5)}, 1);
    EXPECT_TRUE(out->clips.empty());
    ASSERT_EQ(sounds.played().size(), 2u);
    out->setMuted(false);
    sounds.observe(world, {Flourish::Sparkle}, {}, 2);
    EXPECT_EQ(out->names(), "pickup");
}

// The player's mute is one key of the player's store: absent means sound, and it is read back
// from the file after the store was closed.
TEST(FeedbackSounds, TheMuteIsKeptInThePlayersStore) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("feedback_mute_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "settings.db").string();
    {
        auto opened = engine::SqliteSettingsStore::open(path);
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_FALSE(FeedbackSounds::storedMuted(*opened.store));
        FeedbackSounds::storeMuted(*opened.store, true);
    }
    {
        auto opened = engine::SqliteSettingsStore::open(path);
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_TRUE(FeedbackSounds::storedMuted(*opened.store));
        FeedbackSounds::storeMuted(*opened.store, false);
        EXPECT_FALSE(FeedbackSounds::storedMuted(*opened.store));
    }
    std::filesystem::remove_all(dir);
}

// Every cue is a short, click-free clip that stays below full scale; up and down differ.
TEST(FeedbackSounds, CuesAreShortSoftAndDistinct) {
    for (const Cue c : engine::window::kAllCues) {
        const engine::AudioClip& clip = engine::window::cueClip(c);
        SCOPED_TRACE(clip.name);
        EXPECT_EQ(engine::window::cueNamed(clip.name), c);
        ASSERT_FALSE(clip.samples.empty());
        const double seconds = static_cast<double>(clip.samples.size()) / clip.sampleRate;
        EXPECT_LE(seconds, 1.2);
        float peak = 0;
        for (const float s : clip.samples) peak = std::max(peak, std::fabs(s));
        EXPECT_LE(peak, 0.71f);
        EXPECT_LT(std::fabs(clip.samples.front()), 0.01f);
        EXPECT_LT(std::fabs(clip.samples.back()), 0.01f);
    }
    EXPECT_NE(engine::window::cueClip(Cue::DoorUp).samples,
              engine::window::cueClip(Cue::DoorDown).samples);
    EXPECT_FALSE(engine::window::cueNamed("collect_cube")) << "no cue shares a game sound's name";
}

// The game's own scenes: their result panels and closet slots carry the cues, the feedback is
// heard through the output, and the named-sound player plays nothing of it.
TEST(FeedbackSounds, TheGameScenesCarryTheirCuesAndLeaveTheNamedSoundsAlone) {
    auto log = std::make_shared<engine::DebugLog>();
    log->toNowhere();
    engine::Services services;
    services.log = log;
    engine::World world(services);
    auto out = std::make_shared<Heard>();
    world.services().provide<engine::AudioOutput>(out);
    content::registerScenes(world, std::make_shared<const content::GameConfig>());
    ASSERT_TRUE(world.loadScene(0));  // the boot scene, with the surviving sound manager
    world.frame(kStep);
    ASSERT_TRUE(SoundManager::instance);
    ASSERT_TRUE(world.loadScene("GamePlay"));

    engine::window::ScreenUi ui;
    engine::window::Canvas2D canvas;
    FeedbackSounds sounds;
    double now = 0;
    auto draw = [&] {
        canvas.clear();
        ui.beginFrame();
        ui.drawScreen(world, {0, 0, 540, 960}, canvas, now);
        sounds.observe(world, {}, ui.labelChanges(), now);
    };
    auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) {
            world.frame(kStep);
            now += kStep;
            draw();
        }
    };
    draw();
    frames(0.5);
    EXPECT_EQ(out->names(), "") << "the level's start is silent";

    CanvasManager* screen = CanvasManager::instance.get();
    ASSERT_TRUE(screen);
    world.runGuarded([&] { screen->hide_swipe_panel(); });  // the start tap: the HUD shows
    frames(0.2);
    screen->counter_ui(87);
    frames(0.1);
    screen->counter_ui(40);
    frames(0.1);
    EXPECT_EQ(out->names(), "door_up door_down");

    // A shoe filed into this level's box, then the win panel with its coins.
    engine::SceneObject* box = world.findByName("closetShoes[0]");
    ASSERT_TRUE(box && box->childCount() > 3);
    box->child(3)->setActive(true);
    frames(0.1);
    world.runGuarded([&] { screen->Show_win(); });
    frames(3);
    const std::string heard = out->names();
    EXPECT_EQ(heard.rfind("door_up door_down filed win coin", 0), 0u) << heard;

    for (const Sounds& s : SoundManager::instance->sounds) {
        ASSERT_TRUE(s.audio);
        EXPECT_TRUE(s.audio->plays.empty()) << s.name;
    }
    for (const Heard::Clip& c : out->clips) EXPECT_TRUE(engine::window::cueNamed(c.name)) << c.name;
}
