// Consent flows besides the manager's own (which lives in AdsManagerCore): UmpConsentManager
// repeats the request without pausing the game or starting ads; GDPRScript walks the form steps
// one by one. Their completions run where the network delivers them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ads_sdk.h"
#include "platform/engine.h"

// What every consent request sends: not under age, EEA debug geography, one test-device id from
// the scene data (none when it is empty).
engine::ConsentRequestParameters consentRequestParameters(const std::string& testDeviceId);

class UmpConsentManager : public engine::Component {
public:
    explicit UmpConsentManager(std::string testDeviceId = {})
        : testDeviceId_(std::move(testDeviceId)) {}
    void start() override;
    void RequestConsentAgain();
    void WithdrawConsent();

private:
    struct Env;
    std::shared_ptr<Env> env();
    std::string testDeviceId_;
    std::shared_ptr<Env> env_;
};

class GDPRScript : public engine::Component {
public:
    explicit GDPRScript(std::string testDeviceId = {}) : testDeviceId_(std::move(testDeviceId)) {}
    void start() override;
    void LoadConsentForm();
    // The form loaded last (_consentForm), or none.
    std::shared_ptr<engine::ConsentForm> consentForm() const;

private:
    struct Env;
    std::shared_ptr<Env> env();
    std::string testDeviceId_;
    std::shared_ptr<Env> env_;
};
