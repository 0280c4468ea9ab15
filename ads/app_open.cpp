/*
 * Keeps one app-open ad ready, shows it on request and asks for the next one when it is dismissed
 * or fails to show. A request goes through load() to the network and its answer comes back in
 * loaded(): an ad fills the slot, an error moves the ladder and tries the tier below. A show reads
 * the slot without emptying it; the handlers it sets clear the slot later and start the next load.
 * Until attach() has supplied a store and a live network, requests end quietly.
 */
#include "ads/app_open.h"

#include <chrono>

#include "ads/ads_manager.h"

using engine::AdError;

namespace {

// These three tables are indexed by the tier's number, so their order must stay High, Medium, Low.
constexpr const char* kLoaded[3] = {"QZ >> AppOpen:H_ECPM_Loaded",
                                    "QZ >> AppOpen:Medium_Ecpm_Loaded",
                                    "QZ >> AppOpen:Low_Ecpm_Loaded"};
constexpr const char* kFailed[3] = {"QZ >> AppOpen:High_Ecpm_Fail",
                                    "QZ >> AppOpen:Medium_Ecpm_Fail",
                                    "QZ >> AppOpen:Low_Ecpm_Fail"};
constexpr const char* kShow[3] = {"QZ >> AppOpen:H_ECPM_Show", "QZ >> AppOpen:M_ECPM_Show",
                                  "QZ >> AppOpen:L_ECPM_Show"};

std::int64_t nowUtcMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Corvane_AppOpen_AdManager& Corvane_AppOpen_AdManager::Instance() {
    // Created on first use; the language makes that safe from any thread.
    static Corvane_AppOpen_AdManager instance;
    return instance;
}

// Starts with an empty record, not a null pointer, so methods can dereference the loaded
// attachment unchecked; detach() keeps this rule.
Corvane_AppOpen_AdManager::Corvane_AppOpen_AdManager()
    : attachment_(std::make_shared<const Attachment>()) {}

void Corvane_AppOpen_AdManager::attach(Attachment attachment) {
    attachment_.store(std::make_shared<const Attachment>(std::move(attachment)));
}

void Corvane_AppOpen_AdManager::detach(const void* owner) {
    auto current = attachment_.load();
    // The owner test and the swap must act on the same record: if another manager attaches in
    // between, the exchange fails and the newer attachment survives.
    while (current->owner == owner) {
        if (attachment_.compareExchange(current, std::make_shared<const Attachment>())) return;
    }
}

void Corvane_AppOpen_AdManager::reset() {
    ad.store(nullptr);
    isShowingAd = false;
    ladder.setOnly(AdTier::High);
    loadTime = 0;
}

void Corvane_AppOpen_AdManager::log(const Attachment& a, const std::string& line) const {
    if (a.log) Logging::Log(*a.log, line);
}

void Corvane_AppOpen_AdManager::LoadAd_H() {
    const auto a = attachment_.load();
    // A missing store stops the load just as the remove-ads setting does.
    if (!a->store || PreferenceManager::GetAdsStatus(*a->store) == AdType::NOAds) return;
    load(AdTier::High);
}

// The lower tiers are reached only from the ladder itself and do not ask the remove-ads switch.
void Corvane_AppOpen_AdManager::LoadAd_M() { load(AdTier::Medium); }
void Corvane_AppOpen_AdManager::LoadAd_L() { load(AdTier::Low); }

void Corvane_AppOpen_AdManager::load(AdTier tier) {
    const auto a = attachment_.load();
    // The lock keeps the network alive for this call. If it is gone, the request is dropped and
    // the ladder does not move.
    auto network = a->network.lock();
    if (!network) return;
    network->load(engine::AdFormat::AppOpen, a->unitIds[static_cast<std::size_t>(tier)],
                  engine::AdRequest{},
                  [tier](std::shared_ptr<engine::FullScreenAd> loadedAd, const AdError* error) {
                      Instance().loaded(tier, std::move(loadedAd), error);
                  });
}

void Corvane_AppOpen_AdManager::loaded(AdTier tier, std::shared_ptr<engine::FullScreenAd> loadedAd,
                                       const AdError* error) {
    const auto a = attachment_.load();
    const int i = static_cast<int>(tier);
    if (error) {
        // The ladder's step-down with direct calls in place of fallback lists.
        ladder.setOnly(tierBelow(tier));
        log(*a, kFailed[i]);
        log(*a, "QZ >> AppOpen:Failed to load the ad. (reason: " + error->fullText() + ") ");
        if (tier == AdTier::High) LoadAd_M();
        if (tier == AdTier::Medium) LoadAd_L();
        return;
    }
    // An answer without ad and without error leaves everything as it was.
    if (!loadedAd) return;
    log(*a, kLoaded[i]);
    ad.store(std::move(loadedAd));
    loadTime = nowUtcMillis();
}

void Corvane_AppOpen_AdManager::ShowAdIfAvailable() {
    const auto a = attachment_.load();
    if (!a->store || PreferenceManager::GetAdsStatus(*a->store) == AdType::NOAds) return;
    // This reference keeps the ad alive through show(), even if a handler clears the slot
    // meanwhile.
    auto held = ad.load();
    // Nothing is shown in this call; the loaded ad waits in the slot for a later one.
    if (!held) {
        LoadAd_H();
        return;
    }
    // Copied into each handler, so later ladder moves do not change the tier they report.
    const AdTier set = ladder.current();
    // The handlers reach the instance through Instance(): they hold no pointer of their own.
    held->setOnClosed([set] { Instance().HandleAdDidDismissFullScreenContent(set); });
    held->setOnFailedToShow(
        [set](const AdError& e) { Instance().HandleAdFailedToPresentFullScreenContent(set, e); });
    held->setOnOpened([set] { Instance().HandleAdDidPresentFullScreenContent(set); });
    held->setOnImpression([set] { Instance().HandleAdDidRecordImpression(set); });
    held->setOnPaid([set](const engine::AdValue& v) { Instance().HandlePaidEvent(set, v); });
    log(*a, kShow[static_cast<int>(set)]);
    Corvane_Admob_AdsManager::ForeGroundedAD = true;
    held->show();
}

void Corvane_AppOpen_AdManager::HandleAdDidDismissFullScreenContent(AdTier) {
    log(*attachment_.load(), "QZ >> AppOpen:Closed app open ad");
    // Emptied before the reload, since clearing afterwards could throw away an ad that had just
    // arrived.
    ad.store(nullptr);
    isShowingAd = false;
    LoadAd_H();
}

void Corvane_AppOpen_AdManager::HandleAdFailedToPresentFullScreenContent(AdTier set,
                                                                         const AdError& error) {
    const auto a = attachment_.load();
    switch (set) {
        case AdTier::High:
            // Goes straight to the debug log, bypassing log(), and so needs its own null test.
            if (a->log) a->log->info("QZ >>Closed app open ad" + error.fullText());
            ad.store(nullptr);
            LoadAd_M();
            break;
        case AdTier::Medium:
            ad.store(nullptr);
            LoadAd_M();
            break;
        case AdTier::Low:
            log(*a, "QZ >> AppOpen:Closed app open ad" + error.message);
            ad.store(nullptr);
            LoadAd_H();
            break;
    }
}

void Corvane_AppOpen_AdManager::HandleAdDidPresentFullScreenContent(AdTier) { isShowingAd = true; }

void Corvane_AppOpen_AdManager::HandleAdDidRecordImpression(AdTier) {}

void Corvane_AppOpen_AdManager::HandlePaidEvent(AdTier, const engine::AdValue& adValue) {
    // The amount is written as a whole number of millionths: 2500 means 0.0025 of the currency
    // unit.
    log(*attachment_.load(),
        "QZ >> AppOpen:Received paid event. (currency: " + adValue.currencyCode +
            ", value: " + std::to_string(adValue.valueMicros) + " ");
}

void inspection::appOpenRows(Rows& rows) {
    auto& a = Corvane_AppOpen_AdManager::Instance();
    rows.push_back(shared("appOpenTier", [&a] { return tierText(a.ladder.current()); }));
    // The unit of the held ad, or none.
    rows.push_back(shared("appOpenAd", [&a] {
        // Loaded once, so the null test and the unit id concern the same ad even if the slot
        // changes.
        const auto ad = a.ad.load();
        return ad ? ad->unitId() : std::string("none");
    }));
    rows.push_back(shared("appOpenShowing", [&a] { return boolText(a.isShowingAd); }));
}
