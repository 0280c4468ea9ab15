// The two consent components besides the manager: UmpConsentManager repeats the request without
// pausing or starting ads; GDPRScript walks the form steps one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/consent.h"
#include "ads/mediation_handler.h"
#include "platform/ad_network.h"
#include "platform/engine.h"

using namespace engine;

namespace {

// Each test runs one consent component in a one-object scene against the simulated network and
// then checks what it left behind: log lines, stored keys, the time scale and the last consent
// request. The test first chooses the component through the fixture's builder and, where the
// default answers do not fit, sets the network's consent behaviour. Running then loads the scene
// and steps frames so that the answers can arrive. The captured log serves as an ordered trace, so
// a missing, extra or misplaced step fails the comparison.
constexpr double kFrame = 1.0 / 60.0;

struct ConsentFlows : ::testing::Test {
    World world;
    AdNetwork* network = nullptr;
    // Must be assigned before run: the scene builder calls it when the scene loads, and calling an
    // empty std::function throws.
    std::function<void(SceneObject&)> build;

    void SetUp() override {
        world.log().toNowhere();
        // Output is discarded, so capture is what gives lines() something to read.
        world.log().setCapture(true);
        network = &AdNetwork::of(world);
        // The lambda looks build up through the fixture when it runs, which lets a test assign it
        // after SetUp has registered the scene.
        world.registerScene({"Menu", 1, [this](World& w) { build(*w.createObject("Consent")); }});
    }
    void run(int frames) {
        world.loadScene(1);
        for (int i = 0; i < frames; ++i) world.frame(kFrame);
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& l : world.log().lines()) out.push_back(l.text);
        return out;
    }
};

TEST_F(ConsentFlows, UmpConsentManagerRecordsConsentWithoutPausingOrStartingAds) {
    build = [](SceneObject& o) {
        o.addComponent<UmpConsentManager>("0123456789ABCDEF0123456789ABCDEF");
    };
    run(5);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"QZ >> UMP:Requesting", "QZ >> UMP:LoadingAndShowingForm",
                                        "QZ >> UMP:ConsetGathered"}));
    EXPECT_EQ(world.time().timeScale(), 1.0f);
    // The default of 0 would come back if the key were missing, so 1 proves that the agreement was
    // written.
    EXPECT_EQ(world.store().getInt("PrivacyPolicyAgreeStatus", 0), 1);
    const auto request = network->lastConsentRequest();
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->tagForUnderAgeOfConsent);
    EXPECT_EQ(request->debugSettings.geography, DebugGeography::EEA);
    // The identifier given to the component's constructor must arrive unchanged in the request.
    EXPECT_EQ(request->debugSettings.testDeviceHashedIds,
              std::vector<std::string>{"0123456789ABCDEF0123456789ABCDEF"});
    // An initialisation would bring an answer of its own and raise this count.
    EXPECT_EQ(network->counters().callbacks, 2u) << "no initialisation was asked for";
}

TEST_F(ConsentFlows, UmpConsentManagerStopsOnAFormError) {
    ConsentBehaviour c;
    c.form = ConsentBehaviour::Form::Error;
    c.formError = "No form";
    network->setConsent(c);
    build = [](SceneObject& o) { o.addComponent<UmpConsentManager>(); };
    run(5);
    const auto l = lines();
    // Stops the test here if the count is wrong, since the checks below index the third line.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_NE(l[2].find("No form"), std::string::npos);
    EXPECT_EQ(world.log().lines()[2].level, DebugLog::Level::Error);
    // A form error must leave the key absent, not store a refusal under it.
    EXPECT_FALSE(world.store().hasKey("PrivacyPolicyAgreeStatus"));
    EXPECT_TRUE(network->lastConsentRequest()->debugSettings.testDeviceHashedIds.empty());
}

TEST_F(ConsentFlows, GdprScriptStopsWhenNoFormIsAvailable) {
    // The network keeps its default consent behaviour here, which offers no form, so the walk ends
    // at the availability check.
    build = [](SceneObject& o) { o.addComponent<GDPRScript>(); };
    run(5);
    EXPECT_EQ(lines(), (std::vector<std::string>{"QZ >> UMP:Requesting",
                                                 "QZ >> UMP:IsConsentFormAvailable :False"}));
}

TEST_F(ConsentFlows, GdprScriptShowsARequiredFormAndLoadsAFreshOne) {
    ConsentBehaviour c;
    // Availability takes the walk past the check that ended the test above, and the Required
    // status is what makes the loaded form appear.
    c.formAvailable = true;
    c.form = ConsentBehaviour::Form::Required;
    c.status = ConsentStatus::Required;
    network->setConsent(c);
    GDPRScript* script = nullptr;
    // The pointer is filled in only when the scene loads, so script is null until run has been
    // called.
    build = [&script](SceneObject& o) { script = &o.addComponent<GDPRScript>(); };
    run(4);
    EXPECT_TRUE(network->consentFormOnScreen());
    ASSERT_TRUE(network->closeAdOnScreen());  // the player is done with the form
    for (int i = 0; i < 4; ++i) world.frame(kFrame);
    // The load and on-load pair appears twice around a single OnShowForm: once for the form the
    // player closes and once for its replacement.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "QZ >> UMP:Requesting", "QZ >> UMP:IsConsentFormAvailable :True",
                           "QZ >> UMP:LoadConsentForm :", "QZ >> UMP:OnLoadConsentForm :",
                           "QZ >> UMP:OnShowForm :", "QZ >> UMP:LoadConsentForm :",
                           "QZ >> UMP:OnLoadConsentForm :"}));
    // The fresh form is kept; the status is no longer "required", so it is not shown.
    EXPECT_TRUE(script->consentForm());
    EXPECT_FALSE(network->consentFormOnScreen());
    // Unlike UmpConsentManager, this component does not store the agreement key, even after the
    // form has been completed.
    EXPECT_FALSE(world.store().hasKey("PrivacyPolicyAgreeStatus"));
    EXPECT_EQ(world.time().timeScale(), 1.0f);
}

}  // namespace
