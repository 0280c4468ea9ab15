// The four banner kinds: small, small adaptive, small smart and medium. Each climbs down its own
// High / Medium / Low ladder, but a banner is a view the network keeps on screen and refreshes by
// itself: a load request makes the current tier's view, show and hide requests move that view.
#include <exception>
#include <string>

#include "ads/ads_manager.h"

using M = Corvane_Admob_AdsManager;
using G = AdmobGAEvents;
using Kind = AdsManagerCore::BannerKind;
using Event = AdsManagerCore::BannerEvent;

namespace {

constexpr int kindIndex(Kind k) { return static_cast<int>(k); }
constexpr int tierIndex(AdTier t) { return static_cast<int>(t); }

struct KindInfo {
    const char* code;  // slot code of the log lines
    TierLadder ladder;
    FallbackList* mediumList;
    FallbackList* lowList;
    std::atomic<AdLoadingStatus>* status;
};

const KindInfo& info(Kind k) {
    using H = Corvane_MediationHandler;
    static const KindInfo kinds[4] = {
        {"smallBanner",
         {&M::SmallBanner_High_Ecpm, &M::SmallBanner_Medium_Ecpm, &M::SmallBanner_LowEcpm},
         &M::SmallBannerMediumECPM,
         &M::SmallBannerLowEcpm,
         &H::smallBannerStatus},
        {"smallAdaptiveBanner",
         {&M::smallAdaptiveBanner_High_Ecpm, &M::SmallAdaptiveBanner_Medium_Ecpm,
          &M::SmallAdaptiveBanner_Low_Ecpm},
         &M::SmallAdaptivebannerMediumEcpm,
         &M::SmallAdaptivebannerLowEcpm,
         &H::smallAdaptiveBannerStatus},
        {"smallSmartBanner",
         {&M::SmallSmartBanner_High_Ecpm, &M::SmallSmartBanner_Medium_Ecpm,
          &M::SmallSmartBanner_Low_Ecpm},
         &M::SmallsmartBannermediumEcpm,
         &M::SmallsmartBannerLowEcpm,
         &H::smallSmartBannerStatus},
        {"mediumBanner",
         {&M::MediumBanner_High_Ecpm, &M::MediumBanner_Medium_Ecpm, &M::MediumBanner_Low_Ecpm},
         &M::MediumbannerMediumEcpm,
         &M::MediumbannerLowEcpm,
         &H::mediumBannerStatus},
    };
    return kinds[kindIndex(k)];
}

// The tier whose flag is set first, High before Medium before Low.
bool currentTier(Kind k, AdTier& tier) {
    const auto current = info(k).ladder.current();
    if (current) tier = *current;
    return current.has_value();
}

// The event of a kind and tier: the enumeration runs High, Medium, Low within a kind and small,
// adaptive, smart, medium across kinds.
G eventOf(G smallHigh, Kind k, AdTier t) {
    return static_cast<G>(static_cast<int>(smallHigh) + 3 * kindIndex(k) + tierIndex(t));
}

const char* tierLetter(AdTier t) {
    static const char* letters[3] = {"H", "M", "L"};
    return letters[tierIndex(t)];
}

std::string ruleLine(Kind k, const char* word, AdTier t) {
    return std::string("QZ >> Admob:") + info(k).code + ":" + word + "_" + tierLetter(t) + "_Ecpm";
}

std::string fixedLine(Kind k, const char* word) {
    return std::string("QZ >> Admob:") + info(k).code + ":" + word;
}

// The log line of an event word, with the few lines that do not follow the rule.
std::string lineOf(Kind k, const char* word, AdTier t) {
    const std::string w = word;
    const bool high = t == AdTier::High;
    if (k == Kind::SmallAdaptive && (w == "Closed" || w == "Clicked")) return fixedLine(k, word);
    if (k == Kind::Medium && w == "Closed") return fixedLine(k, word);
    if (k == Kind::SmallSmart) {
        if (w == "Closed" || w == "Clicked") return fixedLine(k, word);
        if (high && (w == "LoadRequest" || w == "Loaded" || w == "Displayed"))
            return fixedLine(k, word);
        if (w == "Loaded") return ruleLine(k, word, t) + ")";
    }
    return ruleLine(k, word, t);
}

const std::string& unitOf(const AdmobAdsId& id, Kind k, AdTier t) {
    const std::string* units[3];
    if (k == Kind::Medium) {
        units[0] = &id.ADMOB_MEDIUMBANNER_AD_ID_HIGH__ECPM;
        units[1] = &id.ADMOB_MEDIUMBANNER_AD_ID_MEDIUM__ECPM;
        units[2] = &id.ADMOB_MEDIUMBANNER_AD_ID_LOW__ECPM;
    } else {
        units[0] = &id.ADMOB_BANNER_AD_ID_HIGH__ECPM;
        units[1] = &id.ADMOB_BANNER_AD_ID_MEDIUM__ECPM;
        units[2] = &id.ADMOB_BANNER_AD_ID_LOW__ECPM;
    }
    return *units[tierIndex(t)];
}

engine::AdPosition creationPosition(Kind k) {
    switch (k) {
        case Kind::Small:
        case Kind::SmallSmart:
            return engine::AdPosition::Top;
        case Kind::SmallAdaptive:
            return engine::AdPosition::TopLeft;
        case Kind::Medium:
            break;
    }
    return engine::AdPosition::Center;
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

}  // namespace

AdsManagerCore::BannerSlot& AdsManagerCore::bannerSlot(Kind k, AdTier t) {
    BannerSlot* slots[4][3] = {
        {&SmallBanner_High_ECPM, &SmallBanner_Medium_ECPM, &SmallBanner_Low_ECPM},
        {&SmallAdaptiveBannerhighEcpm, &SmallAdaptiveBannerMediumEcpm, &SmallAdaptiveBannerLowEcpm},
        {&SmallSmartBannerHighEcpm, &SmallSmartBannermediumEcpm, &SmallSmartBannerLowEcpm},
        {&MediumBannerHighEcpm, &MediumBannerMediumEcpm, &MediumBannerLowEcpm},
    };
    return *slots[kindIndex(k)][tierIndex(t)];
}

bool AdsManagerCore::IsBannerReady(Kind k) const {
    switch (k) {
        case Kind::Small:
            return M::isSmallBannerLoaded;
        case Kind::SmallAdaptive:
            return isSmallAdaptiveBannerLoaded;
        case Kind::SmallSmart:
            return isSmallSmartBannerLoaded;
        case Kind::Medium:
            break;
    }
    return M::isMediumBannerLoaded;
}

namespace {
void setReady(AdsManagerCore& c, Kind k, bool ready) {
    switch (k) {
        case Kind::Small:
            M::isSmallBannerLoaded = ready;
            return;
        case Kind::SmallAdaptive:
            c.isSmallAdaptiveBannerLoaded = ready;
            return;
        case Kind::SmallSmart:
            c.isSmallSmartBannerLoaded = ready;
            return;
        case Kind::Medium:
            M::isMediumBannerLoaded = ready;
            return;
    }
}

// The fallback entry of a kind's load request; its operation number keeps it apart from the
// full-screen formats' entries of the same core.
FallbackList::Entry bannerEntry(AdsManagerCore& c, Kind k) {
    std::weak_ptr<AdsManagerCore> weak = c.weak_from_this();
    return {&c, 100 + kindIndex(k), [weak, k] {
                if (auto core = weak.lock()) core->LoadBanner(k);
            }};
}

// Takes back the entry a load of tier `t` registered for the tier below.
void withdraw(AdsManagerCore& c, Kind k, AdTier t) {
    if (t == AdTier::High) info(k).mediumList->remove(bannerEntry(c, k));
    if (t == AdTier::Medium) info(k).lowList->remove(bannerEntry(c, k));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
void AdsManagerCore::LoadBanner(Kind k) {
    const KindInfo& ki = info(k);
    if (k != Kind::SmallSmart && !isAdmobInitialized) {
        if (k == Kind::SmallAdaptive && !isAdmobInitCallPending && activeSceneIndex() != 0 &&
            reachable())
            Init();
        return;
    }
    // The adaptive banner meets a missing network below, with a line of its own.
    if (PreferenceManager::GetAdsStatus(*store_) != AdType::Ads || IsBannerReady(k) ||
        *ki.status == AdLoadingStatus::Loading ||
        Corvane_MediationHandler::adsStatus != AdType::Ads ||
        (k != Kind::SmallAdaptive && !reachable()))
        return;
    if (k == Kind::SmallAdaptive) {
        if (!reachable()) {
            debug("QZ >> Admob: smallAdaptiveBanner:LoadRequest_NoInternet");
            // The slot is emptied; its view goes with it, or nothing could hide it any more.
            if (auto old = SmallAdaptiveBannerhighEcpm.exchange(nullptr)) old->destroy();
            ki.mediumList->clear();
            ki.lowList->clear();
            return;
        }
        isSmallAdaptiveBannerLoadRquest = true;
    }
    AdTier t;
    if (!currentTier(k, t)) return;
    if (k == Kind::SmallAdaptive) {
        if (t == AdTier::High) ki.mediumList->clear();
        if (t != AdTier::Low) ki.lowList->clear();
    }
    log(lineOf(k, "LoadRequest", t));
    AdmobGA_Helper::GA_Log(eventOf(G::LoadSmallBanner_H_Ecpm, k, t));
    if (t == AdTier::High) ki.mediumList->add(bannerEntry(*this, k));
    if (t == AdTier::Medium) ki.lowList->add(bannerEntry(*this, k));

    BannerSlot& slot = bannerSlot(k, t);
    if (k == Kind::SmallAdaptive || k == Kind::SmallSmart)
        if (auto old = slot.exchange(nullptr)) old->destroy();
    auto n = network();
    if (!n) return;
    if (onMainThread()) {
        const engine::Vec2 screen = world_->screenSize();
        landscape_ = screen.x > screen.y;
    }
    engine::AdSize size = engine::AdSize::fullBanner();
    if (k == Kind::SmallAdaptive)
        size = engine::AdSize::anchoredAdaptive(320, landscape_
                                                         ? engine::AdSize::Orientation::Landscape
                                                         : engine::AdSize::Orientation::Portrait);
    if (k == Kind::SmallSmart) size = engine::AdSize::smartBanner();
    if (k == Kind::Medium) size = engine::AdSize::mediumRectangle();
    auto view = n->createBanner(unitOf(ADMOB_ID, k, t), size, creationPosition(k));
    // A small or medium view replaced in its slot is destroyed too: left alive it would stay on
    // screen, refreshing, where no hide request reaches it.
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
    const bool smartHigh = k == Kind::SmallSmart && t == AdTier::High;
    std::shared_ptr<engine::DebugLog> log = log_;
    view->setOnClosed([poster, smartHigh, log] {
        if (smartHigh) log->info("HandleAdClosed event received");
        poster(Event::Closed);
    });
    if (k == Kind::SmallAdaptive || k == Kind::SmallSmart)
        view->setOnClicked([poster, smartHigh, log] {
            if (smartHigh) log->info("HandleAdLeftApplication event received");
            poster(Event::Clicked);
        });

    view->load(engine::AdRequest{});
    if (k != Kind::Small) view->hide();
}

void AdsManagerCore::bannerEvent(Kind k, AdTier t, Event e, const engine::AdError* error) {
    // The flags of the moment the work runs decide: an event of a tier left behind is dropped.
    if (!info(k).ladder.flag(t)) return;
    const KindInfo& ki = info(k);
    switch (e) {
        case Event::Loaded:
            *ki.status = AdLoadingStatus::Loaded;
            log(lineOf(k, "Loaded", t));
            AdmobGA_Helper::GA_Log(eventOf(G::SmallBannerLoaded_H_Ecpm, k, t));
            withdraw(*this, k, t);
            setReady(*this, k, true);
            if (k == Kind::SmallAdaptive) isSmallAdaptiveBannerLoadRquest = false;
            return;
        case Event::LoadFailed: {
            *ki.status =
                k == Kind::Medium ? AdLoadingStatus::NotLoaded : AdLoadingStatus::NoInventory;
            log(lineOf(k, "NoInventory", t) + " :: " + (error ? error->fullText() : std::string()));
            AdmobGA_Helper::GA_Log(eventOf(G::SmallBannerNoInventory_H_Ecpm, k, t));
            setReady(*this, k, false);
            if (t == AdTier::High) ki.ladder.setOnly(AdTier::Medium);
            if (t == AdTier::Medium) ki.ladder.setOnly(AdTier::Low);
            if (t == AdTier::Low && k == Kind::SmallAdaptive) ki.ladder.setOnly(AdTier::High);
            if (t == AdTier::High) ki.mediumList->fire();
            if (t == AdTier::Medium) ki.lowList->fire();
            if (k == Kind::SmallAdaptive) {
                // No request pending: the network failed to refill a loaded view, so the whole
                // banner is rebuilt at the tier the ladder has moved to.
                if (!isSmallAdaptiveBannerLoadRquest)
                    RefreshSmallAdaptiveBannerLoad();
                else if (t == AdTier::Low)
                    isSmallAdaptiveBannerLoadRquest = false;
            }
            return;
        }
        case Event::Opened:
            log(lineOf(k, "Displayed", t));
            AdmobGA_Helper::GA_Log(eventOf(G::SmallBannerDisplayed_H_Ecpm, k, t));
            withdraw(*this, k, t);
            return;
        case Event::Closed:
            log(lineOf(k, "Closed", t));
            AdmobGA_Helper::GA_Log(eventOf(G::SmallBannerClosed_H_Ecpm, k, t));
            withdraw(*this, k, t);
            return;
        case Event::Clicked:
            log(lineOf(k, "Clicked", t));
            AdmobGA_Helper::GA_Log(
                static_cast<G>(static_cast<int>(G::SmallBannerClicked) + kindIndex(k)));
            withdraw(*this, k, t);
            return;
    }
}

void AdsManagerCore::RefreshSmallAdaptiveBannerLoad() {
    HideSmallAdaptiveBannerEvent();
    for (AdTier t : {AdTier::High, AdTier::Medium, AdTier::Low})
        if (auto view = bannerSlot(Kind::SmallAdaptive, t).exchange(nullptr)) view->destroy();
    M::SmallAdaptivebannerMediumEcpm.clear();
    M::SmallAdaptivebannerLowEcpm.clear();
    isSmallAdaptiveBannerLoaded = false;
    LoadBanner(Kind::SmallAdaptive);
}

// ---------------------------------------------------------------------------------------------
void AdsManagerCore::ShowSmallBanner(BannerPosition pos) {
    HideSmallBannerEvent();
    try {
        if (PreferenceManager::GetAdsStatus(*store_) != AdType::Ads || !isAdmobInitialized ||
            !isAdmobBannerInitialized)
            return;
        AdTier t;
        if (!currentTier(Kind::Small, t)) {
            LoadBanner(Kind::Small);
            return;
        }
        log(lineOf(Kind::Small, "ShowCall", t));
        AdmobGA_Helper::GA_Log(eventOf(G::ShowSmallBanner_H_Ecpm, Kind::Small, t));
        if (auto view = bannerSlot(Kind::Small, t).load()) {
            IsSBannerBeingDisplayed = true;
            log(lineOf(Kind::Small, "WillDisplay", t));
            present(*view, pos);
            return;
        }
        static const char* missing[3] = {"QZ >> SmallBanner_High_Ecpm Null",
                                         "QZ >> SmallBanner_Medium_Ecpm Null",
                                         "QZ >> SmallBanner_LowEcpm Null"};
        debug(missing[tierIndex(t)]);
        LoadBanner(Kind::Small);
    } catch (const std::exception& e) {
        log(std::string("Small Banner Error: ") + e.what());
    }
}

void AdsManagerCore::ShowMediumBanner(BannerPosition pos) {
    try {
        if (PreferenceManager::GetAdsStatus(*store_) != AdType::Ads || !isAdmobInitialized ||
            !isAdmobBannerInitialized)
            return;
        AdTier t;
        if (!currentTier(Kind::Medium, t)) {
            LoadBanner(Kind::Medium);
            return;
        }
        log(lineOf(Kind::Medium, "ShowCall", t));
        AdmobGA_Helper::GA_Log(eventOf(G::ShowSmallBanner_H_Ecpm, Kind::Medium, t));
        if (auto view = bannerSlot(Kind::Medium, t).load()) {
            isMBannerBeingDisplayed = true;
            log(lineOf(Kind::Medium, "WillDisplay", t));
            present(*view, pos);
            return;
        }
        if (t == AdTier::High) debug("QZ >> MediumBanner_High_Ecpm Null");
        if (t == AdTier::Medium) debug("QZ >> MediumBanner_Medium_Ecpm Null");
        if (t == AdTier::Low) log("QZ >> Admob:mediumBanner:AdNotLoaded");
        LoadBanner(Kind::Medium);
    } catch (const std::exception& e) {
        log(std::string("Medium Banner Error: ") + e.what());
    }
}

void AdsManagerCore::ShowSmallAdaptiveBanner(BannerPosition pos) {
    try {
        if (!isAdmobInitialized) {
            if (!isAdmobInitCallPending && activeSceneIndex() != 0 && reachable()) Init();
            return;
        }
        if (PreferenceManager::GetAdsStatus(*store_) != AdType::Ads) return;
        // A small banner on screen keeps the adaptive one off.
        if (!isAdmobBannerInitialized || IsSBannerBeingDisplayed) return;
        AdTier t;
        if (!currentTier(Kind::SmallAdaptive, t)) return;
        log(lineOf(Kind::SmallAdaptive, "ShowCall", t));
        AdmobGA_Helper::GA_Log(eventOf(G::ShowSmallBanner_H_Ecpm, Kind::SmallAdaptive, t));
        auto view = bannerSlot(Kind::SmallAdaptive, t).load();
        if (view && IsBannerReady(Kind::SmallAdaptive)) {
            log(lineOf(Kind::SmallAdaptive, "WillDisplay", t));
            IsSBannerBeingDisplayed = true;
            present(*view, pos);
            return;
        }
        log(t == AdTier::Low ? "QZ >> Admob:smallAdaptiveBanner:AdNotLoaded_L_Ecpm"
                             : "QZ >> Admob:smallAdaptiveBanner:AdNotLoaded");
        LoadBanner(Kind::SmallAdaptive);
    } catch (const std::exception& e) {
        log(std::string("Small Adaptive Banner Error: ") + e.what());
    }
}

void AdsManagerCore::ShowSmallSmartBanner(BannerPosition pos) {
    try {
        if (PreferenceManager::GetAdsStatus(*store_) != AdType::Ads || !isAdmobInitialized ||
            !isAdmobBannerInitialized)
            return;
        AdTier t;
        if (!currentTier(Kind::SmallSmart, t)) return;
        log(lineOf(Kind::SmallSmart, "ShowCall", t));
        AdmobGA_Helper::GA_Log(eventOf(G::ShowSmallBanner_H_Ecpm, Kind::SmallSmart, t));
        if (auto view = bannerSlot(Kind::SmallSmart, t).load()) {
            log(lineOf(Kind::SmallSmart, "WillDisplay", t));
            present(*view, pos);
            return;
        }
        if (t != AdTier::Low) return;
        log("QZ >> Admob:smallSmartBanner:AdNotLoaded");
        LoadBanner(Kind::SmallSmart);
    } catch (const std::exception& e) {
        log(std::string("Small Smart Banner Error: ") + e.what());
    }
}

// ---------------------------------------------------------------------------------------------
void AdsManagerCore::HideSmallBannerEvent() {
    if (IsSBannerBeingDisplayed) log("QZ >> Admob:smallBanner:Hide");
    for (AdTier t : {AdTier::High, AdTier::Medium, AdTier::Low})
        if (auto view = bannerSlot(Kind::Small, t).load()) {
            view->hide();
            IsSBannerBeingDisplayed = false;
        }
}

void AdsManagerCore::HideSmallAdaptiveBannerEvent() {
    if (IsSBannerBeingDisplayed) log("QZ >> Admob:smallAdaptiveBanner:Hide");
    for (AdTier t : {AdTier::High, AdTier::Medium, AdTier::Low})
        if (auto view = bannerSlot(Kind::SmallAdaptive, t).load()) {
            view->hide();
            IsSBannerBeingDisplayed = false;
        }
}

void AdsManagerCore::HideSmallSmartBannerEvent() {
    AdTier t;
    if (!currentTier(Kind::SmallSmart, t)) return;
    if (auto view = bannerSlot(Kind::SmallSmart, t).load()) {
        log("QZ >> Admob:smallSmartBanner:Hide");
        view->hide();
    }
}

void AdsManagerCore::HideMediumBannerEvent() {
    log("QZ >> Admob:mediumBanner:Hide");
    for (AdTier t : {AdTier::High, AdTier::Medium, AdTier::Low})
        if (auto view = bannerSlot(Kind::Medium, t).load()) {
            isMBannerBeingDisplayed = false;
            view->hide();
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
    if (core_) core_->ShowSmallBanner(pos);
}
void M::ShowSmallAdaptiveBanner(BannerPosition pos) {
    if (core_) core_->ShowSmallAdaptiveBanner(pos);
}
void M::ShowSmallSmartBanner(BannerPosition pos) {
    if (core_) core_->ShowSmallSmartBanner(pos);
}
void M::ShowMediumBanner(BannerPosition pos) {
    if (core_) core_->ShowMediumBanner(pos);
}
void M::HideSmallBannerEvent() {
    if (core_) core_->HideSmallBannerEvent();
}
void M::HideSmallAdaptiveBannerEvent() {
    if (core_) core_->HideSmallAdaptiveBannerEvent();
}
void M::HideSmallSmartBannerEvent() {
    if (core_) core_->HideSmallSmartBannerEvent();
}
void M::HideMediumBannerEvent() {
    if (core_) core_->HideMediumBannerEvent();
}
bool M::IsMediumBannerBeingDisplayed() { return core_ && core_->isMBannerBeingDisplayed; }

void inspection::bannerRows(Rows& rows) {
    for (Kind k : {Kind::Small, Kind::SmallAdaptive, Kind::SmallSmart, Kind::Medium}) {
        const std::string prefix = std::string(bannerWord(k)) + ".";
        const KindInfo& ki = info(k);
        rows.push_back(withCore(prefix + "status",
                                [&ki](const AdsManagerCore&) { return statusText(*ki.status); }));
        rows.push_back(withCore(prefix + "tier", [&ki](const AdsManagerCore&) {
            return tierText(ki.ladder.current());
        }));
        rows.push_back(withCore(prefix + "ready", [k](const AdsManagerCore& c) {
            return boolText(c.IsBannerReady(k));
        }));
        rows.push_back(withCore(prefix + "mediumlist", [&ki](const AdsManagerCore&) {
            return std::to_string(ki.mediumList->size());
        }));
        rows.push_back(withCore(prefix + "lowlist", [&ki](const AdsManagerCore&) {
            return std::to_string(ki.lowList->size());
        }));
        // The small and the adaptive banner share their displayed flag; the smart one has none.
        rows.push_back(withCore(prefix + "displayed", [k](const AdsManagerCore& c) -> std::string {
            if (k == Kind::SmallSmart) return "none";
            return boolText(k == Kind::Medium ? c.isMBannerBeingDisplayed
                                              : c.IsSBannerBeingDisplayed);
        }));
        // The adaptive banner's request flag, the one banner request flag there is.
        rows.push_back(withCore(prefix + "loadrequest", [](const AdsManagerCore& c) {
            return boolText(c.isSmallAdaptiveBannerLoadRquest);
        }));
    }
}
