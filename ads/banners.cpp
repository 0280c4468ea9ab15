// The four banner kinds: small, small adaptive, small smart and medium. Each climbs down its own
// High / Medium / Low ladder, but a banner is a view the network keeps on screen and refreshes by
// itself: a load request makes the current tier's view, show and hide requests move that view.
//
// What sets the kinds apart is data: one row of the kind table each. The load, show, hide and
// event handling below read the row and never ask which kind it is.
#include <exception>
#include <string>

#include "ads/ads_manager.h"

using M = Corvane_Admob_AdsManager;
using G = AdmobGAEvents;
using Kind = AdsManagerCore::BannerKind;
using Event = AdsManagerCore::BannerEvent;
using Slot = AdsManagerCore::BannerSlot;

namespace {

constexpr int kindIndex(Kind k) { return static_cast<int>(k); }
constexpr int tierIndex(AdTier t) { return static_cast<int>(t); }

// A line written through Logging.Log, or straight to the debug log.
struct Line {
    const char* text = nullptr;  // none: nothing is written
    bool viaLogging = true;
};

// What a show request does when the current tier has no view to show (or, where the kind needs
// it, no loaded one).
struct Missing {
    Line line;
    bool load = true;  // then asks for the tier's view
};

// When a hide request writes its line.
enum class HideLine { WhileDisplayed, Always, WithAView };

struct KindInfo {
    const char* code;  // slot code of the log lines
    FallbackLadder fallbacks;
    std::atomic<AdLoadingStatus>& status;
    std::array<Slot AdsManagerCore::*, 3> slots;
    // Its loaded flag: a process-wide one, or the manager's own.
    std::atomic<bool>* sharedReady;
    std::atomic<bool> AdsManagerCore::*ownReady;
    // Its displayed flag (the small and the adaptive banner share one), or none.
    std::atomic<bool> AdsManagerCore::*displayed;
    const char* errorPrefix;  // of a failure caught by a show request

    // Load requests.
    bool needsInit = true;              // refused before the network is initialised
    bool initOnDemand = false;          // and then starts it (outside the first scene, when online)
    Line offline{};                     // offline: this line, the High view and the lists dropped
    bool clearsLowerLists = false;      // a load first empties the lists below its tier
    bool tracksRequest = false;         // the adaptive banner's pending-request flag
    bool destroysBeforeCreate = false;  // the tier's old view goes before the new one is made
    engine::AdPosition createdAt = engine::AdPosition::Top;
    bool startsHidden = true;
    bool clickable = false;  // has a clicked handler
    // The High tier's closed and clicked handlers write a line of their own first.
    bool highTierHandlerLines = false;

    // Events.
    AdLoadingStatus failedStatus = AdLoadingStatus::NoInventory;
    bool lowFailureBackToHigh = false;  // else the ladder stays at Low
    bool rebuildsOnUnrequestedFailure = false;

    // Show and hide requests.
    bool hidesOwnViewsFirst = false;
    bool blockedBySmallOnScreen = false;
    bool showNeedsReady = false;
    std::array<Missing, 3> missing;
    bool hidesCurrentTierOnly = false;
    HideLine hideLine = HideLine::WhileDisplayed;

    // Log-line words that carry no tier suffix, in every tier and in the High tier only; and
    // what the Medium and Low loaded lines end in.
    std::array<const char*, 2> untiered{};
    std::array<const char*, 3> untieredAtHigh{};
    const char* loadedEnd = "";
};

using C = AdsManagerCore;
using H = Corvane_MediationHandler;

const KindInfo kKinds[4] = {
    {.code = "smallBanner",
     .fallbacks = {M::smallBannerLadder, M::SmallBannerMediumECPM, M::SmallBannerLowEcpm},
     .status = H::smallBannerStatus,
     .slots = {&C::SmallBanner_High_ECPM, &C::SmallBanner_Medium_ECPM, &C::SmallBanner_Low_ECPM},
     .sharedReady = &M::isSmallBannerLoaded,
     .ownReady = nullptr,
     .displayed = &C::IsSBannerBeingDisplayed,
     .errorPrefix = "Small Banner Error: ",
     .createdAt = engine::AdPosition::Top,
     .startsHidden = false,
     .hidesOwnViewsFirst = true,
     .missing = {{{{"QZ >> SmallBanner_High_Ecpm Null", false}},
                  {{"QZ >> SmallBanner_Medium_Ecpm Null", false}},
                  {{"QZ >> SmallBanner_LowEcpm Null", false}}}}},
    {.code = "smallAdaptiveBanner",
     .fallbacks = {M::smallAdaptiveBannerLadder, M::SmallAdaptivebannerMediumEcpm,
                   M::SmallAdaptivebannerLowEcpm},
     .status = H::smallAdaptiveBannerStatus,
     .slots = {&C::SmallAdaptiveBannerhighEcpm, &C::SmallAdaptiveBannerMediumEcpm,
               &C::SmallAdaptiveBannerLowEcpm},
     .sharedReady = nullptr,
     .ownReady = &C::isSmallAdaptiveBannerLoaded,
     .displayed = &C::IsSBannerBeingDisplayed,
     .errorPrefix = "Small Adaptive Banner Error: ",
     .initOnDemand = true,
     .offline = {"QZ >> Admob: smallAdaptiveBanner:LoadRequest_NoInternet", false},
     .clearsLowerLists = true,
     .tracksRequest = true,
     .destroysBeforeCreate = true,
     .createdAt = engine::AdPosition::TopLeft,
     .clickable = true,
     .lowFailureBackToHigh = true,
     .rebuildsOnUnrequestedFailure = true,
     .blockedBySmallOnScreen = true,
     .showNeedsReady = true,
     .missing = {{{{"QZ >> Admob:smallAdaptiveBanner:AdNotLoaded"}},
                  {{"QZ >> Admob:smallAdaptiveBanner:AdNotLoaded"}},
                  {{"QZ >> Admob:smallAdaptiveBanner:AdNotLoaded_L_Ecpm"}}}},
     .untiered = {"Closed", "Clicked"}},
    {.code = "smallSmartBanner",
     .fallbacks = {M::smallSmartBannerLadder, M::SmallsmartBannermediumEcpm,
                   M::SmallsmartBannerLowEcpm},
     .status = H::smallSmartBannerStatus,
     .slots = {&C::SmallSmartBannerHighEcpm, &C::SmallSmartBannermediumEcpm,
               &C::SmallSmartBannerLowEcpm},
     .sharedReady = nullptr,
     .ownReady = &C::isSmallSmartBannerLoaded,
     .displayed = nullptr,
     .errorPrefix = "Small Smart Banner Error: ",
     .needsInit = false,
     .destroysBeforeCreate = true,
     .createdAt = engine::AdPosition::Top,
     .clickable = true,
     .highTierHandlerLines = true,
     .missing = {{{{}, false}, {{}, false}, {{"QZ >> Admob:smallSmartBanner:AdNotLoaded"}, true}}},
     .hidesCurrentTierOnly = true,
     .hideLine = HideLine::WithAView,
     .untiered = {"Closed", "Clicked"},
     .untieredAtHigh = {"LoadRequest", "Loaded", "Displayed"},
     .loadedEnd = ")"},
    {.code = "mediumBanner",
     .fallbacks = {M::mediumBannerLadder, M::MediumbannerMediumEcpm, M::MediumbannerLowEcpm},
     .status = H::mediumBannerStatus,
     .slots = {&C::MediumBannerHighEcpm, &C::MediumBannerMediumEcpm, &C::MediumBannerLowEcpm},
     .sharedReady = &M::isMediumBannerLoaded,
     .ownReady = nullptr,
     .displayed = &C::isMBannerBeingDisplayed,
     .errorPrefix = "Medium Banner Error: ",
     .createdAt = engine::AdPosition::Center,
     .failedStatus = AdLoadingStatus::NotLoaded,
     .missing = {{{{"QZ >> MediumBanner_High_Ecpm Null", false}},
                  {{"QZ >> MediumBanner_Medium_Ecpm Null", false}},
                  {{"QZ >> Admob:mediumBanner:AdNotLoaded"}}}},
     .hideLine = HideLine::Always,
     .untiered = {"Closed"}},
};

const KindInfo& info(Kind k) { return kKinds[kindIndex(k)]; }

template <class Core>
auto& readyFlag(Core& c, const KindInfo& ki) {
    return ki.sharedReady ? *ki.sharedReady : c.*ki.ownReady;
}

// The event of a kind and tier: the enumeration runs High, Medium, Low within a kind and small,
// adaptive, smart, medium across kinds.
G eventOf(G smallHigh, Kind k, AdTier t) {
    return static_cast<G>(static_cast<int>(smallHigh) + 3 * kindIndex(k) + tierIndex(t));
}

bool listed(const auto& words, const std::string& word) {
    for (const char* w : words)
        if (w && word == w) return true;
    return false;
}

// The log line of an event word: "QZ >> Admob:<code>:<word>_<tier>_Ecpm", with the kind's
// exceptions.
std::string lineOf(Kind k, const char* word, AdTier t) {
    const KindInfo& ki = info(k);
    const std::string fixed = std::string("QZ >> Admob:") + ki.code + ":" + word;
    if (listed(ki.untiered, word) || (t == AdTier::High && listed(ki.untieredAtHigh, word)))
        return fixed;
    static const char* letters[3] = {"_H_Ecpm", "_M_Ecpm", "_L_Ecpm"};
    const std::string end = std::string(word) == "Loaded" ? ki.loadedEnd : "";
    return fixed + letters[tierIndex(t)] + end;
}

engine::AdPosition toNetwork(BannerPosition pos) {
    return static_cast<engine::AdPosition>(static_cast<std::int32_t>(pos));
}

// Shows a view at `pos` the way every show request does: hide, show, move.
void present(engine::BannerView& view, BannerPosition pos) {
    view.hide();
    view.show();
    view.setPosition(toNetwork(pos));
}

// The fallback entry of a kind's load request; its operation number keeps it apart from the
// full-screen formats' entries of the same core.
FallbackList::Entry bannerEntry(AdsManagerCore& c, Kind k) {
    std::weak_ptr<AdsManagerCore> weak = c.weak_from_this();
    return {&c, 100 + kindIndex(k), [weak, k] {
                if (auto core = weak.lock()) core->LoadBanner(k);
            }};
}

}  // namespace

Slot& AdsManagerCore::bannerSlot(Kind k, AdTier t) { return this->*info(k).slots[tierIndex(t)]; }

bool AdsManagerCore::IsBannerReady(Kind k) const { return readyFlag(*this, info(k)); }

void AdsManagerCore::writeLine(const char* text, bool viaLogging) const {
    if (!text) return;
    if (viaLogging)
        log(text);
    else
        debug(text);
}

// ---------------------------------------------------------------------------------------------
void AdsManagerCore::LoadBanner(Kind k) {
    const KindInfo& ki = info(k);
    if (ki.needsInit && !isAdmobInitialized) {
        if (ki.initOnDemand && !isAdmobInitCallPending && activeSceneIndex() != 0 && reachable())
            Init();
        return;
    }
    // A kind with an offline line meets a missing network below.
    if (PreferenceManager::GetAdsStatus(*store_) != AdType::Ads || IsBannerReady(k) ||
        ki.status == AdLoadingStatus::Loading ||
        Corvane_MediationHandler::adsStatus != AdType::Ads || (!ki.offline.text && !reachable()))
        return;
    if (!reachable()) {
        writeLine(ki.offline.text, ki.offline.viaLogging);
        // The slot is emptied; its view goes with it, or nothing could hide it any more.
        if (auto old = bannerSlot(k, AdTier::High).exchange(nullptr)) old->destroy();
        ki.fallbacks.medium.clear();
        ki.fallbacks.low.clear();
        return;
    }
    if (ki.tracksRequest) isSmallAdaptiveBannerLoadRquest = true;
    const AdTier t = ki.fallbacks.ladder.current();
    if (ki.clearsLowerLists) {
        if (t == AdTier::High) ki.fallbacks.medium.clear();
        if (t != AdTier::Low) ki.fallbacks.low.clear();
    }
    log(lineOf(k, "LoadRequest", t));
    AdmobGA_Helper::GA_Log(eventOf(G::LoadSmallBanner_H_Ecpm, k, t));
    ki.fallbacks.addPending(t, bannerEntry(*this, k));

    Slot& slot = bannerSlot(k, t);
    if (ki.destroysBeforeCreate)
        if (auto old = slot.exchange(nullptr)) old->destroy();
    auto n = network();
    if (!n) return;
    const auto orientation =
        landscape_ ? engine::AdSize::Orientation::Landscape : engine::AdSize::Orientation::Portrait;
    auto view = n->createBanner(ADMOB_ID.*bannerFormat(k).units[tierIndex(t)],
                                bannerSize(k, orientation), ki.createdAt);
    // A view replaced in its slot is destroyed too: left alive it would stay on screen,
    // refreshing, where no hide request reaches it.
    if (auto old = slot.exchange(view)) old->destroy();

    // Each handler only hands its event to the main thread.
    std::weak_ptr<AdsManagerCore> weak = weak_from_this();
    auto poster = [weak, k, t](Event e, std::optional<engine::AdError> error = std::nullopt) {
        if (auto core = weak.lock())
            core->post([k, t, e, error](AdsManagerCore& c) {
                c.bannerEvent(k, t, e, error ? &*error : nullptr);
            });
    };
    view->setOnLoaded([poster] { poster(Event::Loaded); });
    view->setOnLoadFailed([poster](const engine::AdError& e) { poster(Event::LoadFailed, e); });
    view->setOnOpened([poster] { poster(Event::Opened); });
    const bool handlerLines = ki.highTierHandlerLines && t == AdTier::High;
    std::shared_ptr<engine::DebugLog> log = log_;
    view->setOnClosed([poster, handlerLines, log] {
        if (handlerLines) log->info("HandleAdClosed event received");
        poster(Event::Closed);
    });
    if (ki.clickable)
        view->setOnClicked([poster, handlerLines, log] {
            if (handlerLines) log->info("HandleAdLeftApplication event received");
            poster(Event::Clicked);
        });

    view->load(engine::AdRequest{});
    if (ki.startsHidden) view->hide();
}

void AdsManagerCore::bannerEvent(Kind k, AdTier t, Event e, const engine::AdError* error) {
    const KindInfo& ki = info(k);
    // The flags of the moment the work runs decide: an event of a tier left behind is dropped.
    if (!ki.fallbacks.ladder.is(t)) return;
    switch (e) {
        case Event::Loaded:
            ki.status = AdLoadingStatus::Loaded;
            log(lineOf(k, "Loaded", t));
            AdmobGA_Helper::GA_Log(eventOf(G::SmallBannerLoaded_H_Ecpm, k, t));
            ki.fallbacks.withdrawPending(t, bannerEntry(*this, k));
            readyFlag(*this, ki) = true;
            if (ki.tracksRequest) isSmallAdaptiveBannerLoadRquest = false;
            return;
        case Event::LoadFailed:
            ki.status = ki.failedStatus;
            log(lineOf(k, "NoInventory", t) + " :: " + (error ? error->fullText() : std::string()));
            AdmobGA_Helper::GA_Log(eventOf(G::SmallBannerNoInventory_H_Ecpm, k, t));
            readyFlag(*this, ki) = false;
            ki.fallbacks.stepDown(t, !ki.lowFailureBackToHigh);
            if (ki.rebuildsOnUnrequestedFailure) {
                // No request pending: the network failed to refill a loaded view, so the whole
                // banner is rebuilt at the tier the ladder has moved to.
                if (!isSmallAdaptiveBannerLoadRquest)
                    RefreshSmallAdaptiveBannerLoad();
                else if (t == AdTier::Low)
                    isSmallAdaptiveBannerLoadRquest = false;
            }
            return;
        case Event::Opened:
            log(lineOf(k, "Displayed", t));
            AdmobGA_Helper::GA_Log(eventOf(G::SmallBannerDisplayed_H_Ecpm, k, t));
            ki.fallbacks.withdrawPending(t, bannerEntry(*this, k));
            return;
        case Event::Closed:
            log(lineOf(k, "Closed", t));
            AdmobGA_Helper::GA_Log(eventOf(G::SmallBannerClosed_H_Ecpm, k, t));
            ki.fallbacks.withdrawPending(t, bannerEntry(*this, k));
            return;
        case Event::Clicked:
            log(lineOf(k, "Clicked", t));
            AdmobGA_Helper::GA_Log(
                static_cast<G>(static_cast<int>(G::SmallBannerClicked) + kindIndex(k)));
            ki.fallbacks.withdrawPending(t, bannerEntry(*this, k));
            return;
    }
}

void AdsManagerCore::RefreshSmallAdaptiveBannerLoad() {
    HideBanner(Kind::SmallAdaptive);
    for (AdTier t : {AdTier::High, AdTier::Medium, AdTier::Low})
        if (auto view = bannerSlot(Kind::SmallAdaptive, t).exchange(nullptr)) view->destroy();
    M::SmallAdaptivebannerMediumEcpm.clear();
    M::SmallAdaptivebannerLowEcpm.clear();
    isSmallAdaptiveBannerLoaded = false;
    LoadBanner(Kind::SmallAdaptive);
}

// ---------------------------------------------------------------------------------------------
void AdsManagerCore::ShowBanner(Kind k, BannerPosition pos) {
    const KindInfo& ki = info(k);
    if (ki.hidesOwnViewsFirst) HideBanner(k);
    try {
        if (!isAdmobInitialized) {
            if (ki.initOnDemand && !isAdmobInitCallPending && activeSceneIndex() != 0 &&
                reachable())
                Init();
            return;
        }
        if (PreferenceManager::GetAdsStatus(*store_) != AdType::Ads || !isAdmobBannerInitialized)
            return;
        // A small banner on screen keeps the adaptive one off.
        if (ki.blockedBySmallOnScreen && IsSBannerBeingDisplayed) return;
        const AdTier t = ki.fallbacks.ladder.current();
        log(lineOf(k, "ShowCall", t));
        AdmobGA_Helper::GA_Log(eventOf(G::ShowSmallBanner_H_Ecpm, k, t));
        auto view = bannerSlot(k, t).load();
        if (view && (!ki.showNeedsReady || IsBannerReady(k))) {
            if (ki.displayed) this->*ki.displayed = true;
            log(lineOf(k, "WillDisplay", t));
            present(*view, pos);
            return;
        }
        const Missing& m = ki.missing[tierIndex(t)];
        writeLine(m.line.text, m.line.viaLogging);
        if (m.load) LoadBanner(k);
    } catch (const std::exception& e) {
        log(std::string(ki.errorPrefix) + e.what());
    }
}

void AdsManagerCore::HideBanner(Kind k) {
    const KindInfo& ki = info(k);
    const std::string line = std::string("QZ >> Admob:") + ki.code + ":Hide";
    if (ki.hidesCurrentTierOnly) {
        if (auto view = bannerSlot(k, ki.fallbacks.ladder.current()).load()) {
            log(line);
            view->hide();
        }
        return;
    }
    if (ki.hideLine == HideLine::Always || (ki.displayed && this->*ki.displayed)) log(line);
    for (AdTier t : {AdTier::High, AdTier::Medium, AdTier::Low})
        if (auto view = bannerSlot(k, t).load()) {
            view->hide();
            if (ki.displayed) this->*ki.displayed = false;
        }
}

// ---------------------------------------------------------------------------------------------
// The facade's banner operations. A placement component enabled in the same scene-building pass
// as the manager may call before the manager's creation has made its core: nothing happens then.
bool M::IsSmallBannerReady() { return core_ && core_->IsBannerReady(Kind::Small); }
bool M::IsSmallAdaptiveBannerReady() { return core_ && core_->IsBannerReady(Kind::SmallAdaptive); }
bool M::IsSmallSmartBannerReady() { return core_ && core_->IsBannerReady(Kind::SmallSmart); }
bool M::IsMediumBannerReady() { return core_ && core_->IsBannerReady(Kind::Medium); }
void M::LoadSmallBanner() {
    if (core_) core_->LoadBanner(Kind::Small);
}
void M::LoadMediumBanner() {
    if (core_) core_->LoadBanner(Kind::Medium);
}
void M::LoadSmallAdaptiveBanner() {
    if (core_) core_->LoadBanner(Kind::SmallAdaptive);
}
void M::LoadSmallSmartBanner() {
    if (core_) core_->LoadBanner(Kind::SmallSmart);
}
void M::ShowSmallBanner(BannerPosition pos) {
    if (core_) core_->ShowBanner(Kind::Small, pos);
}
void M::ShowSmallAdaptiveBanner(BannerPosition pos) {
    if (core_) core_->ShowBanner(Kind::SmallAdaptive, pos);
}
void M::ShowSmallSmartBanner(BannerPosition pos) {
    if (core_) core_->ShowBanner(Kind::SmallSmart, pos);
}
void M::ShowMediumBanner(BannerPosition pos) {
    if (core_) core_->ShowBanner(Kind::Medium, pos);
}
void M::HideSmallBannerEvent() {
    if (core_) core_->HideBanner(Kind::Small);
}
void M::HideSmallAdaptiveBannerEvent() {
    if (core_) core_->HideBanner(Kind::SmallAdaptive);
}
void M::HideSmallSmartBannerEvent() {
    if (core_) core_->HideBanner(Kind::SmallSmart);
}
void M::HideMediumBannerEvent() {
    if (core_) core_->HideBanner(Kind::Medium);
}
bool M::IsMediumBannerBeingDisplayed() { return core_ && core_->isMBannerBeingDisplayed; }

void inspection::bannerRows(Rows& rows) {
    for (Kind k : {Kind::Small, Kind::SmallAdaptive, Kind::SmallSmart, Kind::Medium}) {
        const std::string prefix = std::string(bannerWord(k)) + ".";
        const KindInfo& ki = info(k);
        rows.push_back(withCore(prefix + "status",
                                [&ki](const AdsManagerCore&) { return statusText(ki.status); }));
        rows.push_back(withCore(prefix + "tier", [&ki](const AdsManagerCore&) {
            return tierText(ki.fallbacks.ladder.current());
        }));
        rows.push_back(withCore(prefix + "ready", [k](const AdsManagerCore& c) {
            return boolText(c.IsBannerReady(k));
        }));
        rows.push_back(withCore(prefix + "mediumlist", [&ki](const AdsManagerCore&) {
            return std::to_string(ki.fallbacks.medium.size());
        }));
        rows.push_back(withCore(prefix + "lowlist", [&ki](const AdsManagerCore&) {
            return std::to_string(ki.fallbacks.low.size());
        }));
        // The small and the adaptive banner share their displayed flag; the smart one has none.
        rows.push_back(withCore(prefix + "displayed", [&ki](const AdsManagerCore& c) {
            return ki.displayed ? std::string(boolText(c.*ki.displayed)) : std::string("none");
        }));
        // The adaptive banner's request flag, the one banner request flag there is.
        rows.push_back(withCore(prefix + "loadrequest", [](const AdsManagerCore& c) {
            return boolText(c.isSmallAdaptiveBannerLoadRquest);
        }));
    }
}
