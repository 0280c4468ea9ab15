// Consent: the manager's flow, and the two further flows of the scene components.
//
// Completions run where the network delivers them and are not posted: they touch only the time
// scale (atomic), the settings store (thread-safe) and the debug log (thread-safe), all held by
// shared ownership, so that a flow outliving its component or its world stays harmless.
#include "ads/consent.h"

#include "ads/ads_manager.h"

using engine::AdError;

// The manager and both scene components build their request here, so a change affects all three
// flows.
engine::ConsentRequestParameters consentRequestParameters(const std::string& testDeviceId) {
    engine::ConsentRequestParameters p;
    p.tagForUnderAgeOfConsent = false;
    p.debugSettings.geography = engine::DebugGeography::EEA;
    // An empty id adds no entry at all, so the list stays empty rather than holding one blank id.
    if (!testDeviceId.empty()) p.debugSettings.testDeviceHashedIds.push_back(testDeviceId);
    return p;
}

// ---------------------------------------------------------------------------------------------
// The manager's flow.

engine::ConsentRequestParameters AdsManagerCore::consentParameters() const {
    // Read from the settings on each request, unlike the components, which fix their parameters
    // when their Env is built.
    return consentRequestParameters(settings.consentTestDeviceId);
}

// Time stops only while the stored agree status is 0, and it stops before the request goes out, so
// the completion that sets the scale back to 1 comes after the pause.
void AdsManagerCore::RequestConsent() {
    if (PreferenceManager::Get_PrivacyPolicyAgreeStatus(*store_) == 0) setTimeScale(0);
    const auto parameters = consentParameters();
    debug("QZ >> UMP:Requesting");
    auto n = network();
    if (!n) return;
    // A weak reference keeps a pending request from prolonging the manager's life; if the manager
    // has gone, the answer is dropped and no form is loaded.
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    n->consentUpdate(parameters, [weak](std::optional<AdError> e) {
        if (auto core = weak.lock()) core->OnConsentInfoUpdated(std::move(e));
    });
}

// An error ends the flow here: time runs again, no form is shown, ads are not started from here
// and the agree status keeps its old value. Without an error the time scale is left alone until
// the form step completes.
void AdsManagerCore::OnConsentInfoUpdated(std::optional<AdError> consentError) {
    if (consentError) {
        setTimeScale(1);
        errorLine(consentError->fullText());
        return;
    }
    debug("QZ >> UMP:LoadingAndShowingForm");
    auto n = network();
    if (!n) return;
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    n->loadAndShowConsentFormIfRequired([weak](std::optional<AdError> formError) {
        auto core = weak.lock();
        if (!core) return;
        // Set before the error is looked at, so a failed form releases the pause as well as a
        // completed one.
        core->setTimeScale(1);
        if (formError) {
            core->errorLine(formError->fullText());
            return;
        }
        core->debug("QZ >> UMP:ConsetGathered");
        auto net = core->network();
        // Ads start only if the SDK permits requests after the form step; the agree status below
        // is written either way.
        if (net && net->canRequestAds()) {
            // Whatever the first initialisation reports, the manager's own start follows it.
            std::weak_ptr<AdsManagerCore> w = core;
            net->initialize([w](const engine::InitializationStatus&) {
                if (auto c = w.lock()) c->InitAdmob();
            });
        }
        // Does not wait for the initialisation to finish. Once this is 1, RequestConsent no longer
        // stops time.
        PreferenceManager::Set_PrivacyPolicyAgreeStatus(core->store(), 1);
    });
}

// The reset comes first so that the new request starts from cleared consent. The stored agree
// status is not touched, so a player who had already agreed is asked again without a pause.
void AdsManagerCore::WithdrawConsent() {
    if (auto n = network()) n->resetConsent();
    RequestConsent();
}

// ---------------------------------------------------------------------------------------------
// UmpConsentManager.

struct UmpConsentManager::Env : std::enable_shared_from_this<Env> {
    std::shared_ptr<engine::DebugLog> log;
    std::shared_ptr<engine::SettingsStore> store;
    std::shared_ptr<engine::TimeScale> timeScale;
    // Weak, so a flow does not keep the SDK alive; each step locks it again and ends quietly if it
    // has gone.
    std::weak_ptr<engine::AdsSdk> network;
    engine::ConsentRequestParameters parameters;

    // The completion holds a strong reference to this Env, which is what lets the flow outlive the
    // component. shared_from_this needs the Env to be owned by a shared_ptr, as env() arranges.
    void request() {
        log->info("QZ >> UMP:Requesting");
        auto n = network.lock();
        if (!n) return;
        auto self = shared_from_this();
        n->consentUpdate(parameters, [self](std::optional<AdError> e) { self->updated(e); });
    }
    void updated(std::optional<AdError> consentError) {
        if (consentError) {
            // This flow never sets the scale to 0, but setting 1 would lift a pause made elsewhere
            // on the same scale.
            timeScale->set(1);
            log->error(consentError->fullText());
            return;
        }
        log->info("QZ >> UMP:LoadingAndShowingForm");
        auto n = network.lock();
        if (!n) return;
        auto self = shared_from_this();
        n->loadAndShowConsentFormIfRequired([self](std::optional<AdError> formError) {
            self->timeScale->set(1);
            if (formError) {
                self->log->error(formError->fullText());
                return;
            }
            self->log->info("QZ >> UMP:ConsetGathered");
            PreferenceManager::Set_PrivacyPolicyAgreeStatus(*self->store, 1);
        });
    }
};

// Built on first use, because the services come from the world; later calls reuse it, with the
// parameters taken then.
std::shared_ptr<UmpConsentManager::Env> UmpConsentManager::env() {
    if (!env_) {
        env_ = std::make_shared<Env>();
        env_->log = world().services().log;
        env_->store = world().services().store;
        env_->timeScale = world().time().sharedTimeScale();
        env_->network = engine::adsSdkOf(world());
        env_->parameters = consentRequestParameters(testDeviceId_);
    }
    return env_;
}

void UmpConsentManager::start() { RequestConsentAgain(); }
void UmpConsentManager::RequestConsentAgain() { env()->request(); }

void UmpConsentManager::WithdrawConsent() {
    if (auto n = env()->network.lock()) n->resetConsent();
    RequestConsentAgain();
}

// ---------------------------------------------------------------------------------------------
// GDPRScript.

struct GDPRScript::Env : std::enable_shared_from_this<Env> {
    std::shared_ptr<engine::DebugLog> log;
    std::weak_ptr<engine::AdsSdk> network;
    engine::ConsentRequestParameters parameters;
    // Atomic because the load completion writes it wherever the network runs, while consentForm()
    // may read it from another thread.
    engine::AtomicShared<engine::ConsentForm> _consentForm;

    void request() {
        log->info("QZ >> UMP:Requesting");
        auto n = network.lock();
        if (!n) return;
        auto self = shared_from_this();
        n->consentUpdate(parameters,
                         [self](std::optional<AdError> e) { self->OnConsentInfoUpdated(e); });
    }
    void OnConsentInfoUpdated(std::optional<AdError> error) {
        if (error) {
            log->error(error->fullText());
            return;
        }
        auto n = network.lock();
        if (!n) return;
        const bool available = n->isConsentFormAvailable();
        log->info(std::string("QZ >> UMP:IsConsentFormAvailable :") +
                  (available ? "True" : "False"));
        if (available) LoadConsentForm();
    }
    // Reached from the availability check, from the component's public method and again after a
    // form has been shown.
    void LoadConsentForm() {
        log->info("QZ >> UMP:LoadConsentForm :");
        auto n = network.lock();
        if (!n) return;
        auto self = shared_from_this();
        n->loadConsentForm(
            [self](std::shared_ptr<engine::ConsentForm> form, std::optional<AdError> error) {
                self->OnLoadConsentForm(std::move(form), std::move(error));
            });
    }
    void OnLoadConsentForm(std::shared_ptr<engine::ConsentForm> consentForm,
                           std::optional<AdError> error) {
        if (error) {
            log->error(error->fullText());
            return;
        }
        // Stored before the status check, so consentForm() also returns a form that is not shown.
        // A null form replaces the earlier one.
        _consentForm.store(consentForm);
        log->info("QZ >> UMP:OnLoadConsentForm :");
        auto n = network.lock();
        if (n && n->consentStatus() == engine::ConsentStatus::Required && consentForm) {
            auto self = shared_from_this();
            consentForm->show([self](std::optional<AdError> e) { self->OnShowForm(e); });
        }
    }
    void OnShowForm(std::optional<AdError> error) {
        if (error) {
            log->error(error->fullText());
            return;
        }
        log->info("QZ >> UMP:OnShowForm :");
        // Loads the next form once this one closes. It is shown only if the status is still
        // Required, so the cycle of load and show ends when the status changes or a step fails.
        LoadConsentForm();
    }
};

std::shared_ptr<GDPRScript::Env> GDPRScript::env() {
    if (!env_) {
        env_ = std::make_shared<Env>();
        env_->log = world().services().log;
        env_->network = engine::adsSdkOf(world());
        env_->parameters = consentRequestParameters(testDeviceId_);
    }
    return env_;
}

void GDPRScript::start() { env()->request(); }
void GDPRScript::LoadConsentForm() { env()->LoadConsentForm(); }

// Does not build the Env, so the result is null until start() or LoadConsentForm() has run and a
// form has arrived.
std::shared_ptr<engine::ConsentForm> GDPRScript::consentForm() const {
    return env_ ? env_->_consentForm.load() : nullptr;
}
