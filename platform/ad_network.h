// The simulated mobile-ads network: the SDK of platform/ads_sdk.h, and the control panel that
// tests, scenarios, the window's ad overlay and the developer tools use to drive it. What each ad
// unit answers is set per unit id, so tests and scenarios can ask for fills, failures and slow
// answers. The game's ads layer sees only the AdsSdk interface.
//
// Delivery. Completions and events never run inside the call that caused them:
//   Inline  they run on the main thread at a later frame boundary (deterministic, for tests);
//   Thread  they run on the network's own worker threads once their latency has passed, as on a
//           phone. Events of one ad keep their order; different ads run concurrently. A frame
//           boundary hands everything then due to a worker before the frame goes on, so the
//           game sees the latency asked for and no more, however busy the machine.
//   Replay  they run on the main thread only when deliver() names them, in that order: a
//           recording of a run with thread delivery plays back the order the threads took.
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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads_sdk.h"

namespace engine {

struct AdNetworkImpl;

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

// One answer as it reached the game: its number (the network numbers answers from 1 in the
// order they were asked for), its event (one of AdNetwork::deliveryEvents()) and the unit it is
// of (empty for the network's start and the consent component's answers).
struct DeliveredAnswer {
    std::uint64_t number = 0;
    std::string event;
    std::string unitId;
    bool betweenFrames = false;  // run while the main thread waited between frames (a settle)
};

struct AdNetworkCounters {
    std::uint64_t loads = 0, fills = 0, loadErrors = 0, shows = 0, showFailures = 0, closes = 0,
                  rewards = 0, bannerLoads = 0, callbacks = 0;
    std::uint64_t paid = 0;       // paid events sent (an ad opened, a banner filled with a value)
    std::int64_t paidMicros = 0;  // their values summed
};

class AdNetwork : public AdsSdk {
public:
    enum class Delivery { Inline, Thread, Replay };
    struct DeliveryEvent {
        const char* name;
        bool ofUnit;  // the answer is of an ad unit
    };
    // Every event an answer may be: "init", "load", "opened", "closed", "reward" ...
    static const std::vector<DeliveryEvent>& deliveryEvents();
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
    ~AdNetwork() override;  // stops the workers; undelivered completions are dropped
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
    void shutdown() override;

    // --- the SDK surface ---
    void initialize(std::function<void(const InitializationStatus&)> completion) override;
    void load(AdFormat format, const std::string& unitId, const AdRequest& request,
              LoadCompletion completion) override;
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                             AdPosition position) override;

    void consentUpdate(const ConsentRequestParameters& parameters,
                       ConsentCompletion completion) override;
    void loadAndShowConsentFormIfRequired(ConsentCompletion completion) override;
    bool canRequestAds() const override;
    void resetConsent() override;
    bool isConsentFormAvailable() const override;
    ConsentStatus consentStatus() const override;
    void loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<AdError>)>
                             completion) override;

    // --- behaviour ---
    // False in a build without threads (the browser's): Delivery::Thread has no workers there.
    static bool threadsAvailable();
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
    // Moves whenever the delivery, the latency or a unit's behaviour is set: what was read of
    // them holds while it has not moved.
    std::uint64_t behaviourVersion() const;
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

    // --- recording and replaying the order of delivery ---
    // Every answer delivered from now on is reported to `observer`, on the thread that runs it,
    // before it runs. With thread delivery the workers then run answers one at a time and only
    // while the main thread waits at a frame boundary (or in awaitDueDeliveries): the reports'
    // order is the order in which the game received them, and an answer that a worker could not
    // run before its frame went on runs, late, at the next boundary. For the play recorder.
    // Main thread, before anything has been asked of the network.
    void reportDeliveries(std::function<void(const DeliveredAnswer&)> observer);
    // Replay delivery: the answer numbered `answer.number`, which must be of its event and unit,
    // due, and first of its ad, runs on the main thread: at once with `now` (else the reason it
    // cannot is returned), or at the next frame boundary after the network's own step, in the
    // order asked (one that cannot is kept for takeUnmatchedDeliveries()). Main thread.
    std::string deliver(const DeliveredAnswer& answer, bool now);
    // What boundaries since the last call were asked to deliver and did not find, one line each.
    std::vector<std::string> takeUnmatchedDeliveries();

private:
    std::shared_ptr<AdNetworkImpl> impl_;
};

}  // namespace engine
