// The window's parts that do not need a display: the sound mixer, frame statistics, label markup,
// the camera projection and the pressing of buttons on the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ad_network.h"
#include "platform/components.h"
#include "platform/window/ads_overlay.h"
#include "platform/window/audio.h"
#include "platform/window/renderer.h"
#include "platform/window/screen_ui.h"
#include "platform/window/window.h"

using engine::AudioClip;
using engine::window::SdlAudio;

namespace {

std::vector<float> mixAll(std::vector<SdlAudio::Voice> voices, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    SdlAudio::mix(voices, out.data(), frames);
    return out;
}

AudioClip ramp(int n, int rate) {
    AudioClip c{"ramp", rate, {}};
    for (int i = 0; i < n; ++i) c.samples.push_back(0.01f * static_cast<float>(i));
    return c;
}

}  // namespace

TEST(WindowAudio, PitchResamplesAndVolumeScales) {
    const AudioClip clip = ramp(100, 24000);
    struct Case {
        float volume, pitch;
        int deviceRate;
        double sourceStep;  // source samples per output sample
    };
    for (const Case& c : {Case{1, 1, 24000, 1}, Case{0.5f, 1, 24000, 1}, Case{1, 2, 24000, 2},
                          Case{1, 1, 48000, 0.5}, Case{0.25f, 1.5f, 48000, 0.75}}) {
        const auto out = mixAll({SdlAudio::voiceFor(clip, c.volume, c.pitch, c.deviceRate)}, 20);
        for (int i = 0; i < 20; ++i) {
            const double src = c.sourceStep * i;  // interpolated ramp value 0.01 * src
            EXPECT_NEAR(out[static_cast<std::size_t>(i)], std::tanh(0.01 * src * c.volume), 1e-5)
                << "volume " << c.volume << " pitch " << c.pitch << " rate " << c.deviceRate
                << " sample " << i;
        }
    }
}

TEST(WindowAudio, VoicesSumAndFinishedOnesAreDropped) {
    AudioClip a{"a", 48000, std::vector<float>(10, 0.2f)};
    AudioClip b{"b", 48000, std::vector<float>(100, 0.1f)};
    std::vector<SdlAudio::Voice> voices{SdlAudio::voiceFor(a, 1, 1, 48000),
                                        SdlAudio::voiceFor(b, 1, 1, 48000)};
    std::vector<float> out(20);
    SdlAudio::mix(voices, out.data(), 20);
    EXPECT_NEAR(out[5], std::tanh(0.3f), 1e-5);
    EXPECT_NEAR(out[15], std::tanh(0.1f), 1e-5);  // the short clip has ended
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].samples->size(), 100u);
    // Volume never goes above full, and a clip outlives the source it was copied from.
    auto loud = SdlAudio::voiceFor(b, 7, 1, 48000);
    EXPECT_FLOAT_EQ(loud.volume, 1.0f);
    b.samples.clear();
    EXPECT_EQ(loud.samples->size(), 100u);
}

TEST(WindowFrameStats, MedianPercentileAndMaximum) {
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    struct Case {
        std::vector<double> millis;
        double median, p99, max;
    };
    for (const Case& c : {Case{{}, 0, 0, 0}, Case{{5}, 5, 5, 5}, Case{{1, 9, 3}, 3, 9, 9},
                          Case{hundred, 50, 99, 100}}) {
        const auto s = engine::frameTimeStats(c.millis);
        EXPECT_EQ(s.frames, c.millis.size());
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.p99, c.p99);
        EXPECT_DOUBLE_EQ(s.max, c.max);
    }
}

TEST(WindowMarkup, TagsBecomeColourRunsAndLines) {
    using engine::Color;
    const Color white{1, 1, 1, 1};
    auto flat = [](const std::vector<std::vector<engine::window::TextRun>>& lines) {
        std::string s;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i) s += "|";
            for (const auto& r : lines[i]) s += "[" + r.text + "]";
        }
        return s;
    };
    struct Case {
        const char* text;
        const char* runs;
    };
    for (const Case& c : {Case{"10$", "[10$]"}, Case{"<b>LEVEL</b> 2", "[LEVEL 2]"},
                          Case{"a<color=#FF0000>red</color>b", "[a][red][b]"},
                          Case{"x\ny", "[x]|[y]"}, Case{"1 < 2 > 0", "[1 < 2 > 0]"},
                          Case{"<color=red>r<color=#00FF00>g</color>r</color>", "[r][g][r]"},
                          Case{"</color></color>ok", "[ok]"}}) {
        EXPECT_EQ(flat(engine::window::parseMarkup(c.text, white)), c.runs) << c.text;
    }
    const auto lines =
        engine::window::parseMarkup("a<color=#00FF0080>g</color><color=blue>b", white);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 3u);
    EXPECT_EQ(lines[0][0].color, white);
    EXPECT_EQ(lines[0][1].color, (Color{0, 1, 0, 128.0f / 255.0f}));
    EXPECT_EQ(lines[0][2].color, (Color{0, 0, 1, 1}));
}

TEST(WindowView, ProjectsThroughTheSceneCamera) {
    engine::World world;
    auto cam = world.createObject("camera");
    cam->setPosition({0, 2, -10});
    cam->addComponent<engine::Camera>().fieldOfViewDegrees = 60;
    const auto view = engine::window::sceneView(world, 540, 960);
    float x, y, depth;
    // Straight ahead: the middle of the screen, at its distance.
    ASSERT_TRUE(view.project({0, 2, 10}, x, y, depth));
    EXPECT_NEAR(x, 270, 0.5);
    EXPECT_NEAR(y, 480, 0.5);
    EXPECT_NEAR(depth, 20, 1e-3);
    // The game's right is the screen's right, its up the screen's up (not mirrored).
    ASSERT_TRUE(view.project({3, 2, 10}, x, y, depth));
    EXPECT_GT(x, 300);
    ASSERT_TRUE(view.project({0, 5, 10}, x, y, depth));
    EXPECT_LT(y, 450);
    EXPECT_FALSE(view.project({0, 2, -20}, x, y, depth));  // behind the camera
    // One world unit at depth 20 with a 60 degree view over 960 pixels.
    EXPECT_NEAR(view.pixelsPerUnit(20), 480 / (std::tan(30 * 3.14159265 / 180) * 20), 1e-2);

    // Turned a quarter to the right, the camera looks along +x.
    cam->setRotation(engine::Quat::fromEuler(0, 90, 0));
    const auto turned = engine::window::sceneView(world, 540, 960);
    ASSERT_TRUE(turned.project({20, 2, -10}, x, y, depth));
    EXPECT_NEAR(x, 270, 0.5);
    EXPECT_NEAR(depth, 20, 1e-3);
}

TEST(WindowView, ThePhoneScreenIsAPortraitColumnOfAWideWindow) {
    struct Case {
        float w, h;
        engine::window::ScreenArea area;
    };
    for (const Case& c : {Case{540, 960, {0, 0, 540, 960}}, Case{540, 1200, {0, 0, 540, 1200}},
                          Case{1920, 1080, {656.25f, 0, 607.5f, 1080}}}) {
        const auto a = engine::window::phoneArea(c.w, c.h);
        EXPECT_FLOAT_EQ(a.x, c.area.x);
        EXPECT_FLOAT_EQ(a.y, c.area.y);
        EXPECT_FLOAT_EQ(a.w, c.area.w);
        EXPECT_FLOAT_EQ(a.h, c.area.h);
    }
}

// Buttons are pressed as on a phone: down and up on the same button, the one on top winning.
class WindowButtons : public ::testing::Test {
protected:
    engine::Button& button(const std::string& name, engine::UiRect rect, int& presses) {
        auto o = world.createObject(name);
        o->uiRect = rect;
        auto& b = o->addComponent<engine::Button>();
        b.label = name;
        b.onClick = [&presses] { ++presses; };
        return b;
    }
    void draw() {
        canvas.clear();
        ui.beginFrame();
        ui.drawScreen(world, {0, 0, 540, 960}, canvas);
    }
    // Down and up, then the frame the press is delivered in.
    void tap(float x, float y, float upX, float upY) {
        ui.pointerDown(x, y);
        ui.pointerUp(world, upX, upY);
        world.frame(1.0 / 60);
    }

    engine::World world;
    engine::window::ScreenUi ui;
    engine::window::Canvas2D canvas;
};

TEST_F(WindowButtons, TapPressesTheTopButtonOnce) {
    int under = 0, over = 0, elsewhere = 0;
    button("under", {0.1f, 0.1f, 0.5f, 0.5f}, under);
    button("over", {0.3f, 0.3f, 0.5f, 0.5f}, over);
    button("elsewhere", {0.0f, 0.9f, 0.2f, 0.1f}, elsewhere);
    draw();
    tap(270, 400, 272, 402);  // where both overlap: the later one is on top
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    tap(80, 150, 80, 150);
    EXPECT_EQ(under, 1);
    tap(80, 150, 50, 920);  // slid off onto another button: nothing
    EXPECT_EQ(under, 1);
    EXPECT_EQ(elsewhere, 0);
    tap(530, 20, 530, 20);  // on no button
    EXPECT_EQ(under + over + elsewhere, 2);
    // Every drawn button label is listed for the screenshot notes.
    int labels = 0;
    for (const auto& t : ui.drawnTexts()) labels += t.label3d ? 0 : 1;
    EXPECT_EQ(labels, 3);
}

TEST_F(WindowButtons, HiddenOrDisabledButtonsAreNotPressed) {
    int hidden = 0, off = 0, below = 0;
    button("below", {0.0f, 0.0f, 1.0f, 1.0f}, below);
    auto& h = button("hidden", {0.0f, 0.0f, 0.5f, 0.5f}, hidden);
    auto& o = button("off", {0.5f, 0.5f, 0.5f, 0.5f}, off);
    h.object().setActive(false);
    o.interactable = false;
    draw();
    tap(100, 100, 100, 100);  // the hidden one is not drawn: the one below takes it
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(below, 1);
    tap(400, 800, 400, 800);  // the disabled one is on top and swallows the tap
    EXPECT_EQ(off, 0);
    EXPECT_EQ(below, 1);
    // A button that went away between the frame drawn and the release is not touched.
    draw();
    ui.pointerDown(100, 100);
    world.destroy(world.findByName("below")->handle());
    world.frame(1.0 / 60);
    ui.pointerUp(world, 100, 100);
    world.frame(1.0 / 60);
    EXPECT_EQ(below, 1);
}

// With a person at the window the ads wait for them; a rewarded ad watched to the end of its
// countdown closes with its reward, and one skipped earlier earns nothing.
TEST(WindowAds, PersonClosesAdsAndRewardedOnesPayAtTheEndOfTheirCountdown) {
    engine::World world;
    auto network = engine::AdNetwork::sharedOf(world);
    engine::window::AdsOverlay overlay;
    overlay.attach(world, true, {{"test-app/20", "medium"}});
    EXPECT_EQ(overlay.tierOf("test-app/20"), "medium");
    EXPECT_EQ(overlay.tierOf("x/Low_ECPM"), "low");
    EXPECT_EQ(overlay.tierOf("x/1234"), "");

    auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            overlay.beforeFrame(world);
            world.frame(1.0 / 60);
        }
    };
    auto load = [&](engine::AdFormat format, const std::string& unit) {
        std::shared_ptr<engine::FullScreenAd> ad;
        network->load(
            format, unit, {},
            [&ad](std::shared_ptr<engine::FullScreenAd> a, const engine::AdError*) { ad = a; });
        frames(0.2);
        return ad;
    };

    auto interstitial = load(engine::AdFormat::Interstitial, "test-app/10");
    ASSERT_TRUE(interstitial);
    interstitial->show();
    frames(engine::AdNetwork::interstitialSeconds + 1);
    EXPECT_TRUE(network->adOnScreen()) << "an interstitial waits for its close button";
    EXPECT_TRUE(world.applicationPaused());
    network->closeAdOnScreen();
    frames(0.1);
    EXPECT_FALSE(world.applicationPaused());

    int rewards = 0;
    auto rewarded = load(engine::AdFormat::Rewarded, "test-app/20");
    ASSERT_TRUE(rewarded);
    rewarded->show([&rewards](const engine::Reward&) { ++rewards; });
    frames(engine::AdNetwork::rewardedSeconds - 0.5);
    EXPECT_TRUE(network->adOnScreen());
    EXPECT_EQ(rewards, 0);
    frames(0.7);
    EXPECT_FALSE(network->adOnScreen());
    EXPECT_EQ(rewards, 1);

    auto skipped = load(engine::AdFormat::Rewarded, "test-app/20");
    ASSERT_TRUE(skipped);
    skipped->show([&rewards](const engine::Reward&) { ++rewards; });
    frames(2);
    network->closeAdOnScreen();  // the skip button
    frames(engine::AdNetwork::rewardedSeconds);
    EXPECT_EQ(rewards, 1);
}

TEST(WindowAds, BannersAreStripsOfTheirSizeAtTheirPosition) {
    using engine::AdPosition;
    using engine::AdSize;
    using R = engine::window::AdsOverlay::Rect;
    // 411 units across 822 pixels: two pixels a unit.
    struct Case {
        AdSize size;
        AdPosition position;
        R rect;
    };
    for (const Case& c :
         {Case{AdSize::banner(), AdPosition::Bottom, {91, 1900, 731, 2000}},
          Case{AdSize::banner(), AdPosition::Top, {91, 0, 731, 100}},
          Case{AdSize::banner(), AdPosition::TopLeft, {0, 0, 640, 100}},
          Case{AdSize::banner(), AdPosition::BottomRight, {182, 1900, 822, 2000}},
          Case{AdSize::mediumRectangle(), AdPosition::Center, {111, 750, 711, 1250}},
          Case{AdSize::smartBanner(), AdPosition::Bottom, {0, 1900, 822, 2000}},
          Case{AdSize{AdSize::Kind::Fixed, 900, 50}, AdPosition::Top, {0, 0, 822, 100}}}) {
        const auto r = engine::window::AdsOverlay::bannerRect(
            {"u/1", c.size, c.position, true, true}, 822, 2000);
        EXPECT_NEAR(r.x0, c.rect.x0, 0.01) << c.size.width << "x" << c.size.height;
        EXPECT_NEAR(r.y0, c.rect.y0, 0.01) << c.size.width << "x" << c.size.height;
        EXPECT_NEAR(r.x1, c.rect.x1, 0.01) << c.size.width << "x" << c.size.height;
        EXPECT_NEAR(r.y1, c.rect.y1, 0.01) << c.size.width << "x" << c.size.height;
    }

    // Only a loaded banner that is on screen is drawn.
    engine::World world;
    auto network = engine::AdNetwork::sharedOf(world);
    auto shown = network->createBanner("app/31", AdSize::banner(), AdPosition::Bottom);
    auto hidden = network->createBanner("app/32", AdSize::banner(), AdPosition::Top);
    auto unloaded = network->createBanner("app/33", AdSize::banner(), AdPosition::Top);
    shown->load({});
    hidden->load({});
    hidden->hide();
    for (int i = 0; i < 10; ++i) world.frame(1.0 / 60);
    engine::window::AdsOverlay overlay;
    engine::window::Canvas2D canvas;
    overlay.attach(world, false, {{"app/31", "high"}});
    overlay.draw(world, canvas, {0, 0, 540, 960});
    // 320 x 50 units at 540 / 411 pixels a unit, centred at the bottom.
    EXPECT_EQ(overlay.describe(),
              (std::vector<std::string>{"banner " +
                                        std::string(engine::adPositionName(AdPosition::Bottom)) +
                                        " 320x50 app/31 rect 59 894 481 960"}));
}

// A source of the world plays through the window's output once it is registered; the device
// here is SDL's silent one.
TEST(WindowAudio, SourcesOfTheWorldPlayThroughTheOutput) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto out = std::make_shared<SdlAudio>();
    std::string error;
    ASSERT_TRUE(out->open(error)) << error;
    engine::World world;
    world.services().provide<engine::AudioOutput>(out);
    auto o = world.createObject("speaker");
    auto& source = o->addComponent<engine::AudioSource>();
    source.playOnAwake = false;
    source.clip = std::make_shared<AudioClip>(ramp(100, 22050));
    source.play();
    source.play();
    EXPECT_EQ(out->clipsPlayed(), 2u);
    out->close();
    source.play();  // a closed device takes nothing
    EXPECT_EQ(out->clipsPlayed(), 2u);
}

// A full-screen ad as the player sees it: it covers the screen, hides the banners while it is
// up, names no tier, and its close button takes a tap only once the ad may be closed.
TEST(WindowAds, AFullScreenAdCoversTheBannersAndClosesOnlyWhenItMay) {
    engine::World world;
    auto network = engine::AdNetwork::sharedOf(world);
    engine::window::AdsOverlay overlay;
    overlay.attach(world, true, {{"test-app/10", "high"}});
    auto banner =
        network->createBanner("app/31", engine::AdSize::banner(), engine::AdPosition::Top);
    banner->load({});
    std::shared_ptr<engine::FullScreenAd> ad;
    network->load(
        engine::AdFormat::Interstitial, "test-app/10", {},
        [&ad](std::shared_ptr<engine::FullScreenAd> a, const engine::AdError*) { ad = a; });
    auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            overlay.beforeFrame(world);
            world.frame(1.0 / 60);
        }
    };
    frames(0.3);
    ASSERT_TRUE(ad);
    engine::window::Canvas2D canvas;
    auto kinds = [&] {
        canvas.clear();
        overlay.draw(world, canvas, {0, 0, 540, 960});
        std::string k;
        for (const auto& s : overlay.shown()) k += s.fullScreen ? "F" : "b";
        return k;
    };
    EXPECT_EQ(kinds(), "b");
    EXPECT_FALSE(overlay.capturesPointer());

    ad->show();
    frames(0.5);
    EXPECT_EQ(kinds(), "F") << "the banner is hidden while the ad is up";
    EXPECT_TRUE(overlay.capturesPointer());
    for (const std::string& t : overlay.texts())
        for (const char* word : {"high", "eCPM", "tier", "test-app"})
            EXPECT_EQ(t.find(word), std::string::npos) << t;
    const auto& card = overlay.shown().front().rect;
    EXPECT_EQ(card.x0, 0);
    EXPECT_EQ(card.y1, 960);
    // The close button sits at the top right; before the countdown has run it takes no tap.
    const float cx = 540 - 14 - 24, cy = 14 + 24;
    EXPECT_TRUE(overlay.pointerDown(cx, cy));
    overlay.pointerUp(world, cx, cy);
    frames(0.1);
    EXPECT_TRUE(network->adOnScreen());
    frames(engine::AdNetwork::interstitialSeconds);
    kinds();
    EXPECT_TRUE(overlay.pointerDown(cx, cy));
    overlay.pointerUp(world, cx, cy);
    frames(0.2);
    EXPECT_FALSE(network->adOnScreen());
    EXPECT_EQ(kinds(), "b") << "the banner comes back after the ad";
}

// A watched label shows its changes: "pop" floats the difference off it, "coins" sends coins
// into it when it grows; an unchanged label, a label without a number or an unwatched one does
// nothing.
TEST(WindowScreen, ChangedNumbersStartTheirFlourishes) {
    engine::World world;
    auto o = world.createObject("counter");
    o->uiRect = engine::UiRect{0.3f, 0.2f, 0.4f, 0.07f};
    auto& text = o->addComponent<engine::UiText>();
    engine::window::ScreenUi ui;
    engine::window::Canvas2D canvas;
    double now = 0;
    auto frame = [&] {
        now += 1.0 / 60;
        world.frame(1.0 / 60);
        canvas.clear();
        ui.beginFrame();
        ui.drawScreen(world, {0, 0, 540, 960}, canvas, now);
        ui.drawEffects(canvas, now, 0.5f);
        return ui.effectsRunning();
    };
    struct Case {
        const char* effect;
        const char* from;
        const char* to;
        bool flourish;
    };
    for (const Case& c : {Case{"pop", "10$", "25$", true}, Case{"pop", "25$", "5$", true},
                          Case{"pop", "5$", "5$", false}, Case{"pop", "LEVEL", "LEVEL 2", false},
                          Case{"coins", "100", "160", true}, Case{"coins", "160", "100", false},
                          Case{"", "10$", "99$", false}}) {
        SCOPED_TRACE(std::string(c.effect) + " " + c.from + " -> " + c.to);
        text.effect = c.effect;
        text.text = c.from;
        for (int i = 0; i < 200; ++i) frame();  // earlier flourishes have run out
        ASSERT_EQ(frame(), 0u);
        text.text = c.to;
        EXPECT_EQ(frame() > 0, c.flourish);
    }

    // A scene loads at the end of a frame: its balance label is drawn once with its authored
    // text before the scene's starts set it. That first setting pays nothing; a later rise does.
    text.effect = "";
    for (int i = 0; i < 200; ++i) frame();
    auto balance = world.createObject("txt_mmoney");
    balance->uiRect = engine::UiRect{0.6f, 0.1f, 0.3f, 0.05f};
    auto& coins = balance->addComponent<engine::UiText>();
    coins.effect = "coins";
    coins.text = "0";
    ASSERT_EQ(frame(), 0u);
    coins.text = "1500";
    EXPECT_EQ(frame(), 0u) << "coins flew in at the start of a level";
    coins.text = "1560";
    EXPECT_GT(frame(), 0u) << "no coins flew in when coins were paid";
}
