/*
 * Checks which sound entry is played, at what pitch, and how the sound manager behaves across
 * scene loads. Playing goes by name, and the audio source of the matching entry records each play
 * with its pitch and volume, which the tests read back. Repeated cube pick-ups raise the pitch
 * step by step until a pause of more than a second resets it; this depends on game time, so the
 * tests step frames between plays. The last tests cover a world without a manager and the
 * generated clips themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "content/sounds.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "screens/sound_manager.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

Sounds entry(const std::string& name, float pitch = 1) {
    Sounds s;
    s.name = name;
    s.volume = 0.7f;
    s.clip = content::makeSoundClip(name);
    s.pitch = pitch;
    return s;
}

// A world whose scenes 0 and 1 each carry a sound manager with the given entries.
class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (int index = 0; index < 2; ++index) {
            // The entries are copied when the scene is loaded, so a test can still add to the list
            // before it calls load().
            world.registerScene({"scene" + std::to_string(index), index, [this](engine::World& w) {
                                     auto o = w.createObject("SoundManager");
                                     o->addComponent<SoundManager>().sounds = entries;
                                 }});
        }
    }
    void load(int index) {
        world.loadScene(index);
        world.frame(kStep);
    }
    void wait(double seconds) {
        // Adding 0.5 before the cut rounds to the nearest frame: 0.3 s gives 18 frames even if the
        // division comes out slightly below 18.
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) world.frame(kStep);
    }
    SoundManager& manager() { return *SoundManager::instance.get(); }
    const std::vector<engine::AudioSource::Play>& playsOf(const std::string& name) {
        for (Sounds& s : manager().sounds)
            if (s.name == name) return s.audio->plays;
        // Throwing makes a misspelt name fail the test, where an empty list could pass for a sound
        // that was not played.
        throw std::runtime_error("no sound " + name);
    }

    std::vector<Sounds> entries = {entry("collect_cube"), entry("click", 1.3f), entry("wall")};
    engine::World world;
};

std::vector<float> pitches(const std::vector<engine::AudioSource::Play>& plays) {
    std::vector<float> out;
    for (auto& p : plays) out.push_back(p.pitch);
    return out;
}

TEST_F(SoundFixture, CollectStreakRisesAndAGapOverASecondStartsAgain) {
    load(0);
    manager().Play("collect_cube");
    wait(0.3);
    manager().Play("collect_cube");
    wait(0.3);
    manager().Play("collect_cube");
    // Longer than the one-second window, so the streak ends here. The 0.3 s gaps before it were
    // short enough to keep the streak going.
    wait(1.5);
    manager().Play("collect_cube");
    wait(0.2);
    manager().Play("collect_cube");

    auto got = pitches(playsOf("collect_cube"));
    ASSERT_EQ(got.size(), 5u);
    // Each pick-up within the window adds 0.01 to the pitch. The fourth follows the long pause and
    // starts again at 1.0, and the fifth rises from there.
    const float want[] = {1.0f, 1.01f, 1.02f, 1.0f, 1.01f};
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

TEST_F(SoundFixture, OtherSoundsKeepTheirPitchAndLeaveTheWindowAlone) {
    load(0);
    manager().Play("click");
    // Only a pick-up opens the pitch window, so it must still be closed after a click.
    EXPECT_FALSE(manager().still_pitch);
    manager().Play("collect_cube");
    wait(0.6);
    manager().Play("click");
    manager().Play("wall");
    wait(0.6);
    // 1.2 s since the first pick-up, but other sounds do not hold the window open.
    manager().Play("collect_cube");

    EXPECT_EQ(pitches(playsOf("click")), (std::vector<float>{1.3f, 1.3f}));
    auto cube = pitches(playsOf("collect_cube"));
    ASSERT_EQ(cube.size(), 2u);
    // If the click or the wall sound at 0.6 s had kept the window open, this pitch would be 1.01.
    EXPECT_FLOAT_EQ(cube[1], 1.0f);
    ASSERT_EQ(playsOf("wall").size(), 1u);
    EXPECT_FLOAT_EQ(playsOf("wall")[0].volume, 0.7f);
}

TEST_F(SoundFixture, UnknownNamesAndDuplicatesPlayOnlyTheFirstEntry) {
    // Added before the load, this second wall entry lands at index 3, behind the first one at
    // index 2.
    entries.push_back(entry("wall", 2.0f));
    load(0);
    // A name has to match in full; the beginning of one is not enough.
    manager().Play("wal");
    manager().Play("");
    manager().Play("wall");
    manager().Play("wall");
    const auto& s = manager().sounds;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[2].audio->plays.size(), 2u);
    EXPECT_TRUE(s[3].audio->plays.empty());
    EXPECT_TRUE(s[0].audio->plays.empty());
    EXPECT_TRUE(s[1].audio->plays.empty());
}

TEST_F(SoundFixture, NothingPlaysOnCreationAndTheFirstManagerSurvivesLaterScenes) {
    load(0);
    SoundManager* first = SoundManager::instance.get();
    ASSERT_NE(first, nullptr);
    std::size_t sources = 0;
    // The manager adds one audio source per entry to its own object, here three, and none of them
    // may start by itself.
    for (auto& c : first->object().components())
        if (auto* a = dynamic_cast<engine::AudioSource*>(c.get())) {
            ++sources;
            EXPECT_TRUE(a->plays.empty());
            EXPECT_FALSE(a->playOnAwake);
        }
    EXPECT_EQ(sources, entries.size());

    // Scene 1 builds a manager of its own. The extra frame lets its removal finish before the
    // objects are counted.
    load(1);
    world.frame(kStep);
    EXPECT_EQ(SoundManager::instance.get(), first);
    std::size_t managers = 0, allSources = 0;
    world.forEachObject([&](engine::SceneObject& o) {
        if (o.getComponent<SoundManager>()) ++managers;
        for (auto& c : o.components())
            if (dynamic_cast<engine::AudioSource*>(c.get())) ++allSources;
    });
    EXPECT_EQ(managers, 1u);
    // Still three sources: had the second manager left its own behind, there would be six.
    EXPECT_EQ(allSources, entries.size());
    first->Play("wall");
    EXPECT_EQ(playsOf("wall").size(), 1u);
}

TEST(SoundManagerAbsent, PlaySharedWithoutAManagerDoesNothing) {
    engine::World world;
    // The handle is static and shared by the tests in this process. It has to read as empty here
    // even if an earlier test had a manager, since that world has been destroyed.
    EXPECT_FALSE(SoundManager::instance);
    SoundManager::PlayShared("click");
}

TEST(SoundClips, EveryGameSoundHasAShortAudibleClip) {
    for (const std::string& name : content::soundNames()) {
        auto clip = content::makeSoundClip(name);
        ASSERT_NE(clip, nullptr) << name;
        // Length is samples divided by rate, so 22050 samples at a rate of 44100 last 0.5 s. The
        // cast avoids an integer division, which would cut that to 0.
        const double seconds = static_cast<double>(clip->samples.size()) / clip->sampleRate;
        EXPECT_GT(seconds, 0.01) << name;
        EXPECT_LT(seconds, 2.0) << name;
        // Holds the largest absolute sample. It must exceed 0.1, which rules out a silent clip,
        // while no sample may go beyond 1.
        float peak = 0;
        for (float s : clip->samples) {
            EXPECT_LE(std::abs(s), 1.0f);
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 0.1f) << name;
    }
    EXPECT_EQ(content::makeSoundClip("nope"), nullptr);
}

}  // namespace
