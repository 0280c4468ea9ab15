// The mobile-ads network the game talks to, simulated: initialisation with an adapter report,
// full-screen ads (interstitial, rewarded, rewarded interstitial, app-open), banner views, and the
// consent component. What each ad unit answers is set per unit id, so tests and scenarios can ask
// for fills, failures and slow answers.
//
// Delivery. Completions and events never run inside the call that caused them:
//   Inline  they run on the main thread at a later frame boundary (deterministic, for tests);
//   Thread  they run on the network's own worker threads once their latency has passed, as on a
//           phone. Events of one ad keep their order; different ads run concurrently. A frame
//           boundary hands everything then due to a worker before the frame goes on, so the
//           game sees the latency asked for and no more, however busy the machine.
// Latencies count the network's own frames (one per World::frame, paused or not), so the network
// clock runs on while a full-screen ad holds the game paused.
//
// A full-screen ad that opens pauses the application at the next frame boundary and its close
// resumes it. It closes after a set time on screen (interstitial and app-open 2 s, rewarded
// formats 5 s, the reward being earned just before) or when closeAdOnScreen() is called.
//
// Every public operation may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads_sdk_atomic.h"

namespace engine {

class World;

enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen, Banner };
const char* adFormatName(AdFormat format);  // "interstitial", "rewarded" ...

// An error of the network or of the consent component.
struct AdError {
    int code = 0;
    std::string domain;
    std::string message;
    // The error in the network's own text form, with code and domain.
    std::string fullText() const;
};

// Error codes the network reports.
namespace AdErrorCode {
constexpr int InternalError = 0;
constexpr int InvalidRequest = 1;
constexpr int NoFill = 3;
constexpr int InvalidAdUnit = 8;
constexpr int AdAlreadyUsed = 19;
constexpr int AdNotReady = 20;
constexpr int AnotherAdShowing = 21;
constexpr int ShowFailed = 22;
}  // namespace AdErrorCode

// A request with no keywords, extras or targeting: all the game ever sends.
struct AdRequest {};

struct AdValue {
    std::string currencyCode;
    std::int64_t valueMicros = 0;
};

struct Reward {
    std::string type;
    std::int32_t amount = 0;
};

class AdNetwork;
struct AdNetworkImpl;

// ---------------------------------------------------------------------------------------------
// One loaded full-screen ad. Handlers may be attached from any thread; each is called on the
// delivery thread.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    AdFormat format() const { return format_; }
    const std::string& unitId() const { return unitId_; }

    // Loaded, not yet shown, not failed and not destroyed.
    bool canShow() const;
    // Shows the ad; `onReward` is called when the user has earned the reward (rewarded formats).
    // An ad that cannot be shown reports failed-to-show.
    void show(std::function<void(const Reward&)> onReward = {});
    void destroy();
    bool destroyed() const { return destroyed_.load(); }

    void setOnOpened(std::function<void()> handler);
    void setOnClosed(std::function<void()> handler);
    void setOnFailedToShow(std::function<void(const AdError&)> handler);
    void setOnImpression(std::function<void()> handler);
    void setOnPaid(std::function<void(const AdValue&)> handler);
    void setOnClicked(std::function<void()> handler);

    FullScreenAd(AdFormat format, std::string unitId, std::uint64_t lane,
                 std::weak_ptr<AdNetworkImpl> network);

private:
    friend struct AdNetworkImpl;
    friend class AdNetwork;
    struct Handlers {
        std::function<void()> opened, closed, impression, clicked;
        std::function<void(const AdError&)> failedToShow;
        std::function<void(const AdValue&)> paid;
        std::function<void(const Reward&)> reward;
    };
    template <class F>
    void setHandler(F Handlers::*slot, F handler);
    Handlers handlers() const;

    const AdFormat format_;
    const std::string unitId_;
    const std::uint64_t lane_;  // events of one ad are delivered in order
    const std::weak_ptr<AdNetworkImpl> network_;
    std::atomic<bool> used_{false};  // shown or failed to show
    std::atomic<bool> destroyed_{false};
    mutable std::atomic_flag handlersLock_ = ATOMIC_FLAG_INIT;
    Handlers handlers_;
};

// ---------------------------------------------------------------------------------------------
// Banner sizes in density-independent units.
struct AdSize {
    enum class Kind { Fixed, Smart, AnchoredAdaptive };
    Kind kind = Kind::Fixed;
    int width = 320;
    int height = 50;
    friend bool operator==(const AdSize&, const AdSize&) = default;

    static AdSize banner() { return {Kind::Fixed, 320, 50}; }
    static AdSize fullBanner() { return {Kind::Fixed, 468, 60}; }
    static AdSize mediumRectangle() { return {Kind::Fixed, 300, 250}; }
    // Full screen width; the height follows the screen.
    static AdSize smartBanner() { return {Kind::Smart, -1, 50}; }
    enum class Orientation { Portrait, Landscape };
    static AdSize anchoredAdaptive(int width, Orientation orientation);
};

// Positions in the network's numbering (scene data stores the numbers).
enum class AdPosition : std::int32_t {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6,
};
const char* adPositionName(AdPosition position);  // "top", "bottom-left", "centre" ...

// A banner view. A fresh view is on screen (visible) and shows its ad once it has loaded; the
// network refreshes a loaded view by itself (refreshBanners()).
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    const std::string& unitId() const { return unitId_; }
    AdSize size() const { return size_; }

    void load(const AdRequest& request);
    void show();
    void hide();
    void setPosition(AdPosition position);
    void destroy();

    void setOnLoaded(std::function<void()> handler);
    void setOnLoadFailed(std::function<void(const AdError&)> handler);
    void setOnOpened(std::function<void()> handler);
    void setOnClosed(std::function<void()> handler);
    void setOnClicked(std::function<void()> handler);
    void setOnPaid(std::function<void(const AdValue&)> handler);

    BannerView(std::string unitId, AdSize size, std::uint64_t lane,
               std::weak_ptr<AdNetworkImpl> network);

private:
    friend struct AdNetworkImpl;
    friend class AdNetwork;
    struct Handlers {
        std::function<void()> loaded, opened, closed, clicked;
        std::function<void(const AdError&)> loadFailed;
        std::function<void(const AdValue&)> paid;
    };
    template <class F>
    void setHandler(F Handlers::*slot, F handler);
    Handlers handlers() const;

    const std::string unitId_;
    const AdSize size_;
    const std::uint64_t lane_;
    const std::weak_ptr<AdNetworkImpl> network_;
    mutable std::atomic_flag handlersLock_ = ATOMIC_FLAG_INIT;
    Handlers handlers_;
};

// ---------------------------------------------------------------------------------------------
// Initialisation report.
enum class AdapterState { NotReady, Ready };
struct AdapterStatus {
    AdapterState state = AdapterState::Ready;
    std::string description;
};
// Adapter class name and status, in the order the network reports them.
using AdapterStatusMap = std::vector<std::pair<std::string, AdapterStatus>>;
struct InitializationStatus {
    AdapterStatusMap adapters;
};

// ---------------------------------------------------------------------------------------------
// Consent.
enum class ConsentStatus { NotDetermined, NotRequired, Required, Obtained };
enum class DebugGeography { Disabled, EEA, NotEEA };
struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};
struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings debugSettings;
};
using ConsentCompletion = std::function<void(std::optional<AdError>)>;

class ConsentForm {
public:
    // Shows the form; the completion runs once the user has dismissed it.
    void show(ConsentCompletion completion);
    explicit ConsentForm(std::weak_ptr<AdNetworkImpl> network) : network_(std::move(network)) {}

private:
    std::weak_ptr<AdNetworkImpl> network_;
};

// What the consent component answers.
struct ConsentBehaviour {
    std::optional<std::string> updateError;  // the information update fails with this message
    enum class Form { NotRequired, Required, Error };
    Form form = Form::NotRequired;  // what load-and-show-if-required meets
    std::string formError;
    bool canRequestAds = true;
    bool formAvailable = false;
    ConsentStatus status = ConsentStatus::NotRequired;
};

// ---------------------------------------------------------------------------------------------
// What one ad unit answers.
struct UnitBehaviour {
    enum class Fill { Ok, Empty, Error };
    Fill fill = Fill::Ok;  // Empty: the completion receives neither an ad nor an error
    std::string fillMessage;
    std::optional<int> latencyFrames;  // unset: the network's latency
    bool showOk = true;
    std::string showMessage;
    bool earnReward = true;
    std::int64_t paidMicros = 0;
};

struct ShownAd {
    AdFormat format;
    std::string unitId;
    double secondsOnScreen = 0;
};

struct BannerInfo {
    std::string unitId;
    AdSize size;
    AdPosition position;
    bool visible;  // on screen (drawn once loaded)
    bool loaded;
};

struct AdNetworkCounters {
    std::uint64_t loads = 0, fills = 0, loadErrors = 0, shows = 0, showFailures = 0, closes = 0,
                  rewards = 0, bannerLoads = 0, callbacks = 0;
    std::uint64_t paid = 0;       // paid events sent (an ad opened, a banner filled with a value)
    std::int64_t paidMicros = 0;  // their values summed
};

class AdNetwork {
public:
    enum class Delivery { Inline, Thread };
    // The adapter entry of the network itself in the initialisation report: the class name of
    // the network's entry point.
    static constexpr const char* entryPointClassName = "engine.ads.AdNetwork";
    static constexpr double interstitialSeconds = 2.0;
    static constexpr double rewardedSeconds = 5.0;
    static constexpr double consentFormSeconds = 1.0;
    static constexpr int workerThreads = 3;
    // The rewarded formats pay their reward when watched to the end.
    static bool rewardsWhenWatched(AdFormat format);
    // How long a full-screen ad of `format` stays up before it closes on its own.
    static double fullScreenSeconds(AdFormat format);
    // An ad shown for `shownSeconds` has run its full time.
    static bool watchedToEnd(AdFormat format, double shownSeconds);

    AdNetwork();
    ~AdNetwork();  // stops the workers; undelivered completions are dropped
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // The world's network, created, provided as a service and attached on first use. Main thread.
    static AdNetwork& of(World& world);
    static std::shared_ptr<AdNetwork> sharedOf(World& world);
    // Tick with the world's frames and pause/resume it around full-screen ads. Main thread.
    void attach(World& world);
    // One network frame: what the frame-boundary hook does (for tests without a world).
    void tick(double seconds);
    // Stops delivering for good: waits for callbacks under way, drops the rest. Any thread but a
    // delivery thread.
    void shutdown();

    // --- the SDK surface ---
    void initialize(std::function<void(const InitializationStatus&)> completion);
    using LoadCompletion =
        std::function<void(std::shared_ptr<FullScreenAd> ad, const AdError* error)>;
    void load(AdFormat format, const std::string& unitId, const AdRequest& request,
              LoadCompletion completion);
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                             AdPosition position);

    void consentUpdate(const ConsentRequestParameters& parameters, ConsentCompletion completion);
    void loadAndShowConsentFormIfRequired(ConsentCompletion completion);
    bool canRequestAds() const;
    void resetConsent();
    bool isConsentFormAvailable() const;
    ConsentStatus consentStatus() const;
    void loadConsentForm(
        std::function<void(std::shared_ptr<ConsentForm>, std::optional<AdError>)> completion);

    // --- behaviour ---
    void setDelivery(Delivery delivery);
    Delivery delivery() const;
    void setLatency(int frames);  // every answer without a unit latency of its own; default 1
    int latency() const;
    void setUnit(const std::string& unitId, const UnitBehaviour& behaviour);
    UnitBehaviour unit(const std::string& unitId) const;
    void setFill(const std::string& unitId, UnitBehaviour::Fill fill, std::string message = {});
    void setShow(const std::string& unitId, bool ok, std::string message = {});
    void setReward(const std::string& unitId, bool earn);
    void setPaid(const std::string& unitId, std::int64_t micros);
    void setUnitLatency(const std::string& unitId, int frames);
    // Default: one ready entry named entryPointClassName.
    void setAdapters(AdapterStatusMap adapters);
    AdapterStatusMap adapters() const;
    void setConsent(const ConsentBehaviour& behaviour);
    ConsentBehaviour consent() const;
    // Headless ads close by themselves; a person closes them in the window.
    void setAutoClose(bool on);

    // --- inspection ---
    std::optional<ShownAd> adOnScreen() const;
    // The user closes the ad on screen (or the consent form). A rewarded ad closed before its
    // time earns nothing. False when nothing was on screen.
    bool closeAdOnScreen();
    bool consentFormOnScreen() const;
    std::vector<BannerInfo> banners() const;  // live views, oldest first
    // The user clicks the live banner of this unit; false when there is none.
    bool clickBanner(const std::string& unitId);
    // Every loaded view asks for a fresh ad, as the network's own refresh does.
    void refreshBanners();
    std::optional<ConsentRequestParameters> lastConsentRequest() const;
    AdNetworkCounters counters() const;
    std::uint64_t frame() const;
    double clock() const;  // network seconds
    // Nothing waiting to be delivered and nothing being delivered.
    bool idle() const;
    // With thread delivery: blocks until every answer due by now has run on its worker (at most
    // `limit` of wall-clock time; false when that ran out). Lets a script check outcomes without
    // racing the workers on a busy machine.
    bool awaitDueDeliveries(std::chrono::milliseconds limit);

private:
    std::shared_ptr<AdNetworkImpl> impl_;
};

}  // namespace engine
