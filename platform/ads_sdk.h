// The mobile-ads SDK as the game sees it: initialisation with an adapter report, full-screen ads
// (interstitial, rewarded, rewarded interstitial, app-open), banner views, and the consent
// component. This is all the ads layer knows of the network; the simulated network
// (platform/ad_network.h) implements it, and only the tools that drive the simulation see more.
//
// Completions and events never run inside the call that caused them; they may run on the SDK's
// own threads. Every operation may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// ---------------------------------------------------------------------------------------------
// One loaded full-screen ad. Handlers may be attached from any thread; each is called on the
// delivery thread.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual AdFormat format() const = 0;
    virtual const std::string& unitId() const = 0;

    // Loaded, not yet shown, not failed and not destroyed.
    virtual bool canShow() const = 0;
    // Shows the ad; `onReward` is called when the user has earned the reward (rewarded formats).
    // An ad that cannot be shown reports failed-to-show.
    virtual void show(std::function<void(const Reward&)> onReward = {}) = 0;
    virtual void destroy() = 0;
    virtual bool destroyed() const = 0;

    virtual void setOnOpened(std::function<void()> handler) = 0;
    virtual void setOnClosed(std::function<void()> handler) = 0;
    virtual void setOnFailedToShow(std::function<void(const AdError&)> handler) = 0;
    virtual void setOnImpression(std::function<void()> handler) = 0;
    virtual void setOnPaid(std::function<void(const AdValue&)> handler) = 0;
    virtual void setOnClicked(std::function<void()> handler) = 0;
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
// network refreshes a loaded view by itself.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual const std::string& unitId() const = 0;
    virtual AdSize size() const = 0;

    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPosition(AdPosition position) = 0;
    virtual void destroy() = 0;

    virtual void setOnLoaded(std::function<void()> handler) = 0;
    virtual void setOnLoadFailed(std::function<void(const AdError&)> handler) = 0;
    virtual void setOnOpened(std::function<void()> handler) = 0;
    virtual void setOnClosed(std::function<void()> handler) = 0;
    virtual void setOnClicked(std::function<void()> handler) = 0;
    virtual void setOnPaid(std::function<void(const AdValue&)> handler) = 0;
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
    virtual ~ConsentForm() = default;
    // Shows the form; the completion runs once the user has dismissed it.
    virtual void show(ConsentCompletion completion) = 0;
};

// ---------------------------------------------------------------------------------------------
class AdsSdk {
public:
    // The adapter entry of the network itself in the initialisation report: the class name of
    // the network's entry point.
    static constexpr const char* entryPointClassName = "engine.ads.AdNetwork";

    virtual ~AdsSdk() = default;

    virtual void initialize(std::function<void(const InitializationStatus&)> completion) = 0;
    using LoadCompletion =
        std::function<void(std::shared_ptr<FullScreenAd> ad, const AdError* error)>;
    virtual void load(AdFormat format, const std::string& unitId, const AdRequest& request,
                      LoadCompletion completion) = 0;
    virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position) = 0;

    virtual void consentUpdate(const ConsentRequestParameters& parameters,
                               ConsentCompletion completion) = 0;
    virtual void loadAndShowConsentFormIfRequired(ConsentCompletion completion) = 0;
    virtual bool canRequestAds() const = 0;
    virtual void resetConsent() = 0;
    virtual bool isConsentFormAvailable() const = 0;
    virtual ConsentStatus consentStatus() const = 0;
    virtual void loadConsentForm(
        std::function<void(std::shared_ptr<ConsentForm>, std::optional<AdError>)> completion) = 0;

    // Stops delivering for good: waits for callbacks under way and drops the rest, so nothing of
    // the SDK runs into the game afterwards. Any thread but one of the SDK's own.
    virtual void shutdown() = 0;
};

// The world's ads SDK: the one provided to its services, else the simulated network (there is no
// other on these machines), created and provided on first use. Main thread.
std::shared_ptr<AdsSdk> adsSdkOf(World& world);

}  // namespace engine
