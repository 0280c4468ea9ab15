/*
 * Builds the tables of readings and actions once, on first use, and looks their rows up by name. A
 * reading is a closure over either the manager's core or process-wide state; the first kind
 * answers with a fixed text when there is no core, so callers need no check of their own. The
 * format files append their rows in a set order, and the pointers handed out stay valid because
 * the finished tables never change.
 */
#include "ads/ads_inspection.h"

#include "ads/ads_manager.h"
#include "ads/app_open.h"
#include "ads/inspection_rows.h"

namespace inspection {

const char* statusText(AdLoadingStatus status) {
    switch (status) {
        case AdLoadingStatus::NotLoaded:
            return "NotLoaded";
        case AdLoadingStatus::Loading:
            return "Loading";
        case AdLoadingStatus::Loaded:
            return "Loaded";
        case AdLoadingStatus::NoInventory:
            return "NoInventory";
    }
    // Reached only by a value outside the enum, as every named status returns above.
    return "?";
}

// An empty optional means that no tier applies and reads "none"; Low and any value outside the
// enum read "L".
const char* tierText(std::optional<AdTier> tier) {
    if (!tier) return "none";
    switch (*tier) {
        case AdTier::High:
            return "H";
        case AdTier::Medium:
            return "M";
        case AdTier::Low:
            break;
    }
    return "L";
}

const char* boolText(bool value) { return value ? "true" : "false"; }

AdsReading withCore(std::string name, std::function<std::string(const AdsManagerCore&)> read) {
    return {std::move(name), [read = std::move(read)](const Corvane_Admob_AdsManager* m) {
                // The core is looked up at each read, not when the row is built, so one row serves
                // any manager, including one made later.
                const AdsManagerCore* core = coreOf(m);
                return core ? read(*core) : std::string("no ads manager");
            }};
}

// For process-wide state: the manager argument is ignored, so these rows give a value even when it
// is null.
AdsReading shared(std::string name, std::function<std::string()> read) {
    return {std::move(name),
            [read = std::move(read)](const Corvane_Admob_AdsManager*) { return read(); }};
}

}  // namespace inspection

std::span<const AdsReading> adsInspectionTable() {
    // The initializer of a local static runs once even if several threads ask first at the same
    // time; the rows are only read after that.
    static const inspection::Rows rows = [] {
        inspection::Rows r;
        inspection::managerRows(r);
        inspection::interstitialRows(r);
        inspection::rewardedRows(r);
        inspection::rewardedInterstitialRows(r);
        inspection::appOpenRows(r);
        inspection::bannerRows(r);
        return r;
    }();
    return rows;
}

const AdsReading* findAdsReading(std::string_view name) {
    for (const auto& row : adsInspectionTable())
        if (row.name == name) return &row;
    return nullptr;
}

std::span<const char* const> bannerSlotFields() {
    static const char* const fields[] = {"status",  "tier",      "ready",      "mediumlist",
                                         "lowlist", "displayed", "loadrequest"};
    return fields;
}

std::string readAdsValue(const Corvane_Admob_AdsManager* manager, std::string_view name) {
    const AdsReading* row = findAdsReading(name);
    // "?" means an unknown name, while a known row without a manager answers for itself.
    return row ? row->read(manager) : "?";
}

std::string readAdsValue(engine::World& world, std::string_view name) {
    return readAdsValue(world.findObjectOfType<Corvane_Admob_AdsManager>(), name);
}

std::span<const AdsAction> adsActionTable() {
    using M = Corvane_Admob_AdsManager;
    using Delegate = Corvane_MediationHandler::RewardUserDelegate;
    // Only the two rewarded shows pass the delegate on; the other actions drop it. The lambdas
    // capture nothing, so the table can outlive any manager.
    static const AdsAction actions[] = {
        {"LoadInterstitial", [](M& m, const Delegate&) { m.LoadInterstitial(); }},
        {"ShowInterstitial", [](M& m, const Delegate&) { m.ShowInterstitial(); }},
        {"LoadRewardedVideo", [](M& m, const Delegate&) { m.LoadRewardedVideo(); }},
        {"ShowRewardedVideo", [](M& m, const Delegate& d) { m.ShowRewardedVideo(d); }},
        {"InitAdmob", [](M& m, const Delegate&) { m.InitAdmob(); }},
        {"WithdrawConsent", [](M& m, const Delegate&) { m.WithdrawConsent(); }},
        {"LoadRewardedInterstitial", [](M& m, const Delegate&) { m.LoadRewardedInterstitial(); }},
        {"ShowRewardedInterstitialAd",
         [](M& m, const Delegate& d) { m.ShowRewardedInterstitialAd(d); }},
        // As a return to the foreground asks the app-open manager.
        {"ShowAdIfAvailable",
         [](M&, const Delegate&) { Corvane_AppOpen_AdManager::Instance().ShowAdIfAvailable(); }},
    };
    return actions;
}

const AdsAction* findAdsAction(std::string_view name) {
    for (const auto& a : adsActionTable())
        if (a.name == name) return &a;
    // Names match exactly, including case; an unknown one gives null and nothing is run.
    return nullptr;
}
