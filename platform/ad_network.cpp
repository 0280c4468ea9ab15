/*
 * Simulates an ad SDK and its consent flow inside the process, with fill, latency, payment and
 * consent answers set by the caller. Requests lock one shared AdNetworkImpl and queue a numbered
 * task with a due frame and a lane; tick, run at each frame boundary, moves the clock, opens and
 * closes full-screen ads and lets due tasks run. They run inline in tick, on worker threads, or
 * one by one as a replay names them. Ads, banners and forms are thin handles that reach the shared
 * state through weak pointers. attach must tie the network to a world, or the owner must call tick
 * itself.
 */
#include "platform/ad_network.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <typeindex>

#include "platform/engine.h"

namespace engine {

namespace {

// While an answer runs on a network thread (or, replayed, on the main thread): the network frame
// it was due at. What the game asks from inside an answer is timed from there, not from wherever
// the frames have got to while the thread ran: how fast a thread happens to run then never moves
// the frame at which the next answer is due. (Answers delivered inline run at a frame boundary on
// the main thread and are timed from that frame, as they always were.)
thread_local std::optional<std::uint64_t> answerDueFrame;

// Sets answerDueFrame for the length of one answer.
class AnsweringAt {
public:
    // Keeps the outer value so that an answer run from inside another answer, as deliver with now
    // set can do, gives the outer one its own due frame back.
    explicit AnsweringAt(std::uint64_t due) : previous_(answerDueFrame) { answerDueFrame = due; }
    ~AnsweringAt() { answerDueFrame = previous_; }
    AnsweringAt(const AnsweringAt&) = delete;
    AnsweringAt& operator=(const AnsweringAt&) = delete;

private:
    std::optional<std::uint64_t> previous_;
};

// The domains tell ad errors from consent errors, since both kinds draw their codes from
// AdErrorCode.
constexpr const char* adsDomain = "engine.ads";
constexpr const char* consentDomain = "engine.consent";

// A unit id reads "<publisher>/<unit>": letters, digits and '-' before the slash, digits after.
bool wellFormedUnitId(const std::string& id) {
    // For "ab-1/22" the slash is at 4, so 0 to 3 are checked as the publisher and 5 to 6 as the
    // unit. "/22" fails on slash == 0 and "ab/" on slash + 1 == size.
    const auto slash = id.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) return false;
    for (std::size_t i = 0; i < slash; ++i) {
        // The cast matters: the cctype functions are undefined for negative values, which a plain
        // char outside ASCII can be.
        const unsigned char c = static_cast<unsigned char>(id[i]);
        if (!std::isalnum(c) && c != '-') return false;
    }
    // The search stopped at the first slash, so a second one, as in "a/1/2", lands here and fails
    // as a non-digit.
    for (std::size_t i = slash + 1; i < id.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(id[i]))) return false;
    return true;
}

AdError adError(int code, std::string message) { return {code, adsDomain, std::move(message)}; }

// A small spin lock for the handler tables. It is held just long enough to copy or swap handlers
// and is not recursive: a thread that takes it twice spins forever, so no handler may be called
// while it is held.
struct SpinGuard {
    explicit SpinGuard(std::atomic_flag& f) : flag(f) {
        while (flag.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~SpinGuard() { flag.clear(std::memory_order_release); }
    std::atomic_flag& flag;
};

}  // namespace

// The simulation's own ad, banner and consent form objects.
class SimulatedAd final : public FullScreenAd, public std::enable_shared_from_this<SimulatedAd> {
public:
    SimulatedAd(AdFormat format, std::string unitId, std::uint64_t lane,
                std::weak_ptr<AdNetworkImpl> network)
        : format_(format), unitId_(std::move(unitId)), lane_(lane), network_(std::move(network)) {}

    AdFormat format() const override { return format_; }
    const std::string& unitId() const override { return unitId_; }
    // Reads two atomics without the network's mutex, so the answer is a snapshot. It does not
    // consider whether another ad is showing; requestShow makes the binding decision.
    bool canShow() const override { return !used_.load() && !destroyed_.load(); }
    void show(std::function<void(const Reward&)> onReward = {}) override;
    // Marks the ad so that a later show is refused. An ad that is already waiting or on screen
    // stays there and its events still run.
    void destroy() override { destroyed_.store(true); }
    bool destroyed() const override { return destroyed_.load(); }

    void setOnOpened(std::function<void()> h) override { set(&Handlers::opened, std::move(h)); }
    void setOnClosed(std::function<void()> h) override { set(&Handlers::closed, std::move(h)); }
    void setOnFailedToShow(std::function<void(const AdError&)> h) override {
        set(&Handlers::failedToShow, std::move(h));
    }
    void setOnImpression(std::function<void()> h) override {
        set(&Handlers::impression, std::move(h));
    }
    void setOnPaid(std::function<void(const AdValue&)> h) override {
        set(&Handlers::paid, std::move(h));
    }
    void setOnClicked(std::function<void()> h) override { set(&Handlers::clicked, std::move(h)); }

    struct Handlers {
        std::function<void()> opened, closed, impression, clicked;
        std::function<void(const AdError&)> failedToShow;
        std::function<void(const AdValue&)> paid;
        std::function<void(const Reward&)> reward;
    };
    // One setter serves all slots through a pointer to member. The old handler is swapped out
    // rather than assigned over, so its captured state outlives the guard.
    template <class F>
    void set(F Handlers::*slot, F handler) {
        F old;  // released after the guard: its destructor may run anything
        SpinGuard g(handlersLock_);
        old = std::exchange(handlers_.*slot, std::move(handler));
    }
    // Returns a copy so that callers invoke handlers with the guard released; a handler may then
    // replace itself or others on the same ad without spinning on its own lock.
    Handlers handlers() const {
        SpinGuard g(handlersLock_);
        return handlers_;
    }

    const AdFormat format_;
    const std::string unitId_;
    const std::uint64_t lane_;  // events of one ad are delivered in order
    // Weak because queued tasks hold the ad: a strong pointer here would make a cycle of network,
    // task and ad. An ad that outlives the network has nothing to lock, and show does nothing.
    const std::weak_ptr<AdNetworkImpl> network_;
    std::atomic<bool> used_{false};  // shown or failed to show
    std::atomic<bool> destroyed_{false};

private:
    mutable std::atomic_flag handlersLock_ = ATOMIC_FLAG_INIT;
    Handlers handlers_;
};

// A handle whose position, visibility and loaded state live in the network's BannerRecord. The
// network owns the view until destroy or stop; after that no record is found and load, show, hide
// and setPosition have no effect.
class SimulatedBanner final : public BannerView,
                              public std::enable_shared_from_this<SimulatedBanner> {
public:
    SimulatedBanner(std::string unitId, AdSize size, std::uint64_t lane,
                    std::weak_ptr<AdNetworkImpl> network)
        : unitId_(std::move(unitId)), size_(size), lane_(lane), network_(std::move(network)) {}

    const std::string& unitId() const override { return unitId_; }
    AdSize size() const override { return size_; }
    void load(const AdRequest& request) override;
    void show() override;
    void hide() override;
    void setPosition(AdPosition position) override;
    void destroy() override;

    void setOnLoaded(std::function<void()> h) override { set(&Handlers::loaded, std::move(h)); }
    void setOnLoadFailed(std::function<void(const AdError&)> h) override {
        set(&Handlers::loadFailed, std::move(h));
    }
    void setOnOpened(std::function<void()> h) override { set(&Handlers::opened, std::move(h)); }
    void setOnClosed(std::function<void()> h) override { set(&Handlers::closed, std::move(h)); }
    void setOnClicked(std::function<void()> h) override { set(&Handlers::clicked, std::move(h)); }
    void setOnPaid(std::function<void(const AdValue&)> h) override {
        set(&Handlers::paid, std::move(h));
    }

    struct Handlers {
        std::function<void()> loaded, opened, closed, clicked;
        std::function<void(const AdError&)> loadFailed;
        std::function<void(const AdValue&)> paid;
    };
    template <class F>
    void set(F Handlers::*slot, F handler) {
        // Declared before the guard so that it is destroyed after it, as in SimulatedAd::set.
        F old;
        SpinGuard g(handlersLock_);
        old = std::exchange(handlers_.*slot, std::move(handler));
    }
    // A copy for the same reason as in SimulatedAd: the handlers run with no lock held and may set
    // new ones.
    Handlers handlers() const {
        SpinGuard g(handlersLock_);
        return handlers_;
    }

    const std::string unitId_;
    const AdSize size_;
    const std::uint64_t lane_;
    const std::weak_ptr<AdNetworkImpl> network_;

private:
    mutable std::atomic_flag handlersLock_ = ATOMIC_FLAG_INIT;
    Handlers handlers_;
};

// Carries no state of its own. Whether a form is showing is the network's single flag, so two form
// objects cannot both be on screen.
class SimulatedConsentForm final : public ConsentForm {
public:
    explicit SimulatedConsentForm(std::weak_ptr<AdNetworkImpl> network)
        : network_(std::move(network)) {}
    void show(ConsentCompletion completion) override;

private:
    std::weak_ptr<AdNetworkImpl> network_;
};

const char* adFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::RewardedInterstitial:
            return "rewardedinterstitial";
        case AdFormat::AppOpen:
            return "appopen";
        case AdFormat::Banner:
            return "banner";
    }
    // Reached just for a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new format has no name here.
    return "unknown";
}

const char* adPositionName(AdPosition position) {
    switch (position) {
        case AdPosition::Top:
            return "top";
        case AdPosition::Bottom:
            return "bottom";
        case AdPosition::TopLeft:
            return "top-left";
        case AdPosition::TopRight:
            return "top-right";
        case AdPosition::BottomLeft:
            return "bottom-left";
        case AdPosition::BottomRight:
            return "bottom-right";
        case AdPosition::Center:
            return "centre";
    }
    // As in adFormatName, this catches values outside the enumerators while the switch stays
    // checkable by the compiler.
    return "unknown";
}

// An error with code 3, domain "engine.ads" and message "No fill." reads "AdError{code=3,
// domain=engine.ads, message=No fill.}". The message is inserted as it is, without escaping.
std::string AdError::fullText() const {
    return "AdError{code=" + std::to_string(code) + ", domain=" + domain + ", message=" + message +
           "}";
}

AdSize AdSize::anchoredAdaptive(int width, Orientation orientation) {
    // Portrait phones get a taller strip than landscape ones; wide views a taller one again.
    int height = orientation == Orientation::Landscape ? 32 : (width > 400 ? 90 : 50);
    // Landscape gives 32 at any width. In other orientations the limit is strict: width 400 still
    // gives 50, 401 gives 90.
    return {Kind::AnchoredAdaptive, width, height};
}

// ---------------------------------------------------------------------------------------------
struct AdNetworkImpl : std::enable_shared_from_this<AdNetworkImpl> {
    using Delivery = AdNetwork::Delivery;

    // One queued answer. seq is both its place in the queue and the number by which a replay names
    // it; dueFrame is the earliest frame at which it may run, not a promise that it runs then.
    struct Task {
        std::uint64_t seq;
        std::uint64_t dueFrame;
        std::uint64_t lane;
        const char* event;  // one of deliveryEvents()
        std::string unitId;
        std::function<void()> fn;
    };
    // All fields are read and written under the network's mutex. The strong pointer keeps a banner
    // alive even if the game drops its own reference without calling destroy.
    struct BannerRecord {
        std::shared_ptr<SimulatedBanner> view;
        AdPosition position;
        bool visible = true;
        bool loaded = false;
    };
    // openedAt is on the network's own clock, the sum of the seconds given to tick, so viewing
    // time does not depend on real time.
    struct Screen {
        std::shared_ptr<SimulatedAd> ad;
        double openedAt = 0;
    };

    // Guards the plain fields of this struct. It is not recursive, and game callbacks call back
    // into the network, so callbacks must run with it released.
    mutable std::mutex mutex;
    // Shared by idle workers, workers at the gate, the frame boundary and settling callers. Hence
    // notify_all throughout: notify_one could wake a waiter whose condition has not changed and
    // leave the right one asleep.
    std::condition_variable cv;

    std::uint64_t frame = 0;
    double time = 0;
    Delivery delivery = Delivery::Inline;
    int latency = 1;
    bool autoClose = true;
    // A unit without an entry behaves as a default UnitBehaviour; see unitLocked.
    std::map<std::string, UnitBehaviour> units;
    // Moved by every setter of the delivery, the latency and the units (under `mutex`; read
    // without it).
    std::atomic<std::uint64_t> behaviourVersion{0};
    AdapterStatusMap adapters{{AdNetwork::entryPointClassName, {AdapterState::Ready, "Ready"}}};
    ConsentBehaviour consent;
    bool consentObtained = false;  // a required form has been completed since the last reset
    std::optional<ConsentRequestParameters> lastConsent;
    bool consentFormShowing = false;
    // The value of `time` at which the form appeared; tick measures its age from here.
    double consentFormAt = 0;
    ConsentCompletion consentFormDone;

    std::vector<Task> tasks;  // in seq order
    std::uint64_t nextSeq = 1;
    // Starts above consentLane, so no ad, banner or initialisation shares the consent lane.
    // Consent answers all use lane 1 and so come in the order they were asked for.
    std::uint64_t nextLane = 2;
    static constexpr std::uint64_t consentLane = 1;
    // Lanes whose task a worker has taken. A taken task is no longer in `tasks`, so without this
    // set a second worker could run the next event of the same ad at the same time.
    std::set<std::uint64_t> busyLanes;
    // Tasks removed from the queue but not finished. idle and awaitDueDeliveries need it, because
    // an empty queue alone does not mean that the callbacks are over.
    int running = 0;

    // An accepted show waits here until the next tick puts it on screen, so at most one ad is
    // waiting.
    std::shared_ptr<SimulatedAd> pendingShow;
    std::optional<Screen> screen;
    // The pair separates the decision, made under the mutex, from the call into the world, made by
    // tick without it. The world is told just when the two differ.
    bool wantPaused = false;
    bool appliedPaused = false;
    // Not owned. attach sets it, and the shutdown hook stops the network before the world's
    // objects go.
    World* world = nullptr;

    std::vector<BannerRecord> banners;
    AdNetworkCounters counters;

    std::vector<std::thread> workers;
    // Set once by stop and not cleared again: workers leave, later ticks return at once and no new
    // workers start.
    bool stopping = false;

    // Reporting deliveries (the play recorder). With an observer, thread delivery passes through
    // a gate: a worker runs an answer only while the gate is open and no other answer runs, and
    // the main thread opens it only while it waits at a frame boundary or in a settle.
    std::shared_ptr<const std::function<void(const DeliveredAnswer&)>> observer;
    bool gateOpen = false;
    bool gateBetweenFrames = false;  // opened by a settle rather than a boundary
    // True while one worker runs an answer it was let through the gate with; this makes gated
    // answers run one at a time.
    bool gateBusy = false;
    std::multiset<std::uint64_t> gateWaiters;  // the frames at which waiting answers were taken
    // Replay delivery.
    std::vector<DeliveredAnswer> asked;  // to run at the next boundary, in this order
    // Reasons why replayed answers could not run, gathered by tick until takeUnmatchedDeliveries
    // collects them.
    std::vector<std::string> unmatched;

    // --- helpers; the mutex is held ---
    UnitBehaviour unitLocked(const std::string& id) const {
        // Returns a copy, so a request that captures it keeps the behaviour set at the time of
        // asking even if the unit is changed before the answer runs.
        auto it = units.find(id);
        return it == units.end() ? UnitBehaviour{} : it->second;
    }
    // The unit's own latency, else the network's.
    int latencyOf(const UnitBehaviour& b) const { return b.latencyFrames.value_or(latency); }
    void schedule(std::uint64_t lane, int delayFrames, const char* event, std::string unitId,
                  std::function<void()> fn) {
        // Suppose an answer due at frame 10 runs on a thread while the network is already at 12. A
        // request it makes with a delay of 3 is due at 13, not 15. Outside such an answer the
        // current frame is the base.
        const std::uint64_t from = answerDueFrame.value_or(frame);
        // The negative delay is raised to 0 before the cast; cast first, it would become a huge
        // unsigned number. Appending with a rising seq is what keeps the queue sorted.
        tasks.push_back({nextSeq++, from + static_cast<std::uint64_t>(std::max(delayFrames, 0)),
                         lane, event, std::move(unitId), std::move(fn)});
        cv.notify_all();
    }
    // The pointer goes into a vector, so it is good just while the mutex is held: creating or
    // destroying a banner moves the records.
    BannerRecord* recordOf(const BannerView* view) {
        for (auto& r : banners)
            if (r.view.get() == view) return &r;
        return nullptr;
    }
    // Needs an ad on screen. tick passes delay 0, so the answers belong to that same boundary;
    // closeAdOnScreen passes 1, so they come on the next frame.
    void closeLocked(int delay, bool watchedToEnd) {
        auto ad = std::move(screen->ad);
        screen.reset();
        wantPaused = false;
        ++counters.closes;
        const auto b = unitLocked(ad->unitId());
        if (AdNetwork::rewardsWhenWatched(ad->format()) && watchedToEnd && b.earnReward) {
            // Counted when the reward is decided, whether or not the game has set a handler for
            // it. Queued before "closed" on the same lane, the reward reaches the game first.
            ++counters.rewards;
            schedule(ad->lane_, delay, "reward", ad->unitId(), [ad] {
                if (auto h = ad->handlers(); h.reward) h.reward(Reward{"coins", 1});
            });
        }
        schedule(ad->lane_, delay, "closed", ad->unitId(), [ad] {
            if (auto h = ad->handlers(); h.closed) h.closed();
        });
    }
    void finishConsentFormLocked(int delay) {
        consentFormShowing = false;
        consentObtained = true;
        auto done = std::move(consentFormDone);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly.
        consentFormDone = nullptr;
        if (done)
            schedule(consentLane, delay, "consent-form-done", {}, [done] { done(std::nullopt); });
    }

    // --- delivery ---
    // The first runnable task in seq order, keeping each lane in order. Mutex held.
    std::vector<Task>::iterator findRunnable(std::uint64_t seqLimit) {
        // Lanes already met in this scan. Just the oldest waiting task of a lane is a candidate,
        // even when a later one is due sooner.
        std::set<std::uint64_t> seen;
        for (auto it = tasks.begin(); it != tasks.end(); ++it) {
            // The queue is sorted by seq, so nothing after this point can be below the limit.
            if (it->seq >= seqLimit) break;
            // The lane must be recorded before the due test. With seq 5 due at 12 and seq 6 due at
            // 11 on one lane, neither runs at frame 11: 5 is not due and 6 is held behind it.
            // Testing the due frame first would let 6 overtake 5 in the opposite case of a busy or
            // late lane.
            if (!seen.insert(it->lane).second) continue;
            if (busyLanes.count(it->lane) || it->dueFrame > frame) continue;
            return it;
        }
        return tasks.end();
    }
    // The task that `a` names, if it may run now; else end() and `why` says what is amiss.
    // Mutex held.
    std::vector<Task>::iterator findAsked(const DeliveredAnswer& a, std::string& why) {
        // Finds the task by number, then also compares event and unit. Numbers alone would match
        // after a replay has drifted from its recording; the comparison turns the drift into a
        // message.
        const std::string answer = "answer " + std::to_string(a.number);
        for (auto it = tasks.begin(); it != tasks.end(); ++it) {
            if (it->seq != a.number) continue;
            if (it->event != a.event || it->unitId != a.unitId)
                why = answer + " is " + it->event + (it->unitId.empty() ? "" : " of " + it->unitId);
            else if (it->dueFrame > frame)
                why = answer + " is not due before network frame " + std::to_string(it->dueFrame);
            else if (busyLanes.count(it->lane) ||
                     std::any_of(tasks.begin(), it,
                                 [&](const Task& t) { return t.lane == it->lane; }))
                why = answer + " waits behind an older answer of the same ad";
            else
                return it;
            return tasks.end();
        }
        why = answer + " is not waiting (it ran already, or was never asked for)";
        return tasks.end();
    }
    // Tells the observer, if there is one, that `t` is about to run. Mutex not held.
    static void report(const std::shared_ptr<const std::function<void(const DeliveredAnswer&)>>& o,
                       const Task& t, bool betweenFrames) {
        // Called before the task runs, so the observer sees answers in the order in which they
        // start, ahead of anything they cause.
        if (o && *o) (*o)(DeliveredAnswer{t.seq, t.event, t.unitId, betweenFrames});
    }
    // Runs the task found by findAsked on this thread. Mutex held on entry and exit.
    void runAsked(std::unique_lock<std::mutex>& lock, std::vector<Task>::iterator it,
                  bool betweenFrames) {
        // The task is moved out and erased before the lock is dropped, since other threads may
        // change the vector afterwards and leave the iterator dangling.
        Task t = std::move(*it);
        tasks.erase(it);
        ++running;
        // The copied pointer keeps this observer alive if reportDeliveries replaces it while the
        // lock is released.
        auto o = observer;
        lock.unlock();
        report(o, t, betweenFrames);
        {
            AnsweringAt at(t.dueFrame);
            runTask(t);
        }
        lock.lock();
        --running;
        ++counters.callbacks;
        cv.notify_all();
    }
    // The main thread lets gated workers run until `done` holds (false: `deadline` came first).
    // Mutex held.
    template <class Done>
    bool openGate(std::unique_lock<std::mutex>& lock, bool betweenFrames, Done done,
                  std::optional<std::chrono::steady_clock::time_point> deadline = {}) {
        // Waiting workers are woken and pass one at a time, each setting gateBusy. The caller
        // sleeps in the wait with the mutex released, which is what lets them in.
        gateOpen = true;
        gateBetweenFrames = betweenFrames;
        cv.notify_all();
        // Requires gateBusy to be clear as well as `done`, so in the normal case the gate does not
        // close on an answer halfway through. Stopping or a passed deadline ends the wait
        // regardless.
        auto closed = [&] { return stopping || (!gateBusy && done()); };
        bool inTime = true;
        if (deadline)
            inTime = cv.wait_until(lock, *deadline, closed);
        else
            cv.wait(lock, closed);
        gateOpen = false;
        return inTime;
    }
    // Waiting answers taken before `f`: the boundary of frame f lets them run before it goes on.
    bool waitersBefore(std::uint64_t f) const {
        // The multiset is ordered, so its first element is the oldest. An answer taken at frame 8
        // holds up the boundary of frame 9; one taken at frame 9 does not, and may run at the
        // next.
        return !gateWaiters.empty() && *gateWaiters.begin() < f;
    }

    void runTask(Task& t) {
        // On a worker an escaping exception would end the process through std::terminate; in tick
        // it would leave `running` raised.
        try {
            t.fn();
        } catch (...) {
            // A failing callback of the game must not take the network down with it.
        }
        // Clearing it here matters because destroying captured game objects can call back into the
        // network, which would deadlock under the mutex.
        t.fn = nullptr;  // captured state is released outside the lock
    }
    // Holds the mutex except while waiting or running an answer. Each round takes one due task,
    // passes the gate if there is an observer, runs it unlocked and then frees its lane.
    void workerLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (stopping) return;
            // Workers take no notice of a seq limit: any due task at the head of a free lane will
            // do. In the other delivery modes they stay idle.
            auto it = delivery == Delivery::Thread ? findRunnable(UINT64_MAX) : tasks.end();
            if (it == tasks.end()) {
                // No predicate is needed, since the loop searches again after each wake-up,
                // spurious ones included.
                cv.wait(lock);
                continue;
            }
            Task t = std::move(*it);
            tasks.erase(it);
            // Marked before the mutex is released, so no other worker can take the next task of
            // this lane in between.
            busyLanes.insert(t.lane);
            ++running;
            cv.notify_all();  // a boundary may be waiting for this task to be taken
            auto o = observer;
            bool betweenFrames = false;
            if (o) {
                // Records the frame at which the task was taken, which waitersBefore compares with
                // later boundaries.
                const auto waiting = gateWaiters.insert(frame);
                cv.wait(lock, [&] { return stopping || (gateOpen && !gateBusy); });
                gateWaiters.erase(waiting);
                if (stopping) {
                    busyLanes.erase(t.lane);
                    --running;
                    cv.notify_all();
                    lock.unlock();
                    t = Task{};  // what it holds is released outside the lock
                    return;
                }
                gateBusy = true;
                betweenFrames = gateBetweenFrames;
            }
            lock.unlock();
            report(o, t, betweenFrames);
            {
                AnsweringAt at(t.dueFrame);
                runTask(t);
            }
            lock.lock();
            // Tests the local copy, not the member: the observer may have changed during the
            // answer, and the worker that took the gate must be the one to free it.
            if (o) gateBusy = false;
            busyLanes.erase(t.lane);
            --running;
            ++counters.callbacks;
            // Freeing the lane can make its next task runnable, and falling counts can end a
            // settle or a boundary wait.
            cv.notify_all();
        }
    }
    // Calling it again does nothing while workers exist. Each thread holds a shared pointer to
    // this struct, so the struct cannot vanish under it, and also would not be freed until stop
    // ends the threads.
    void startWorkersLocked() {
        if (!workers.empty() || stopping) return;
        for (int i = 0; i < AdNetwork::workerThreads; ++i)
            workers.emplace_back([self = shared_from_this()] { self->workerLoop(); });
    }
    // May be called more than once: the shutdown hook, shutdown and the destructor all lead here.
    // A second call finds the worker list already swapped out and has nothing to join.
    void stop() {
        std::vector<std::thread> joining;
        std::vector<Task> dropped;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Joining happens after this block because a worker needs the mutex to see `stopping`
            // and leave; joining under the lock would deadlock.
            joining.swap(workers);
            cv.notify_all();
        }
        for (auto& w : joining) {
            // The last owner may let go on a worker, inside a callback: that one ends by itself.
            if (w.get_id() == std::this_thread::get_id())
                w.detach();
            else
                w.join();
        }
        // What these hold (game handlers, the consent completion) is released after the lock is
        // gone: declared before it, they are destroyed after it.
        std::shared_ptr<SimulatedAd> droppedShow;
        std::optional<Screen> droppedScreen;
        std::vector<BannerRecord> droppedBanners;
        ConsentCompletion droppedConsent;
        std::lock_guard lock(mutex);
        dropped.swap(tasks);
        droppedShow.swap(pendingShow);
        droppedScreen.swap(screen);
        droppedBanners.swap(banners);
        droppedConsent.swap(consentFormDone);
    }

    // One frame boundary, in fixed steps: advance the clock, open and close what is due, run
    // inline answers, run replayed ones, hand over or gate the threaded ones, and last tell the
    // world about a pause.
    void tick(double seconds) {
        std::uint64_t seqLimit;
        bool changePause = false, pauseTo = false;
        World* w;
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            ++frame;
            time += seconds;
            // Shows accepted since the last boundary appear here, so opening is tied to a frame
            // and not to the moment show was called.
            if (pendingShow && !screen) {
                auto ad = std::move(pendingShow);
                pendingShow.reset();
                screen = Screen{ad, time};
                wantPaused = true;
                const auto b = unitLocked(ad->unitId());
                ++counters.paid;
                counters.paidMicros += b.paidMicros;
                // Due at once and numbered below seqLimit, so inline it runs within this tick. One
                // task makes the three calls from a single copy of the handlers, so a handler
                // replaced during "opened" takes effect for later events.
                schedule(ad->lane_, 0, "opened", ad->unitId(), [ad, micros = b.paidMicros] {
                    auto h = ad->handlers();
                    if (h.opened) h.opened();
                    if (h.impression) h.impression();
                    if (h.paid) h.paid(AdValue{"USD", micros});
                });
            }
            // An ad opened above has an age of 0 here. When the time is up the close is queued
            // with no delay, behind "opened" on the same lane.
            if (screen && autoClose &&
                AdNetwork::watchedToEnd(screen->ad->format(), time - screen->openedAt))
                closeLocked(0, true);
            if (consentFormShowing && autoClose &&
                time - consentFormAt >= AdNetwork::consentFormSeconds - 1e-9)
                finishConsentFormLocked(0);
            // If an ad is closed and another accepted before the next tick, wantPaused goes false
            // and back to true; appliedPaused is still true, so the world sees no short resume.
            if (wantPaused != appliedPaused) {
                changePause = true;
                pauseTo = appliedPaused = wantPaused;
            }
            // Taken after the openings and closings above so that they count for this tick. Tasks
            // queued later by callbacks have higher numbers and wait for the next one; otherwise a
            // callback that asks again with latency 0 would keep the inline loop going forever.
            seqLimit = nextSeq;
            w = world;
            cv.notify_all();
        }
        // The lock is taken anew for each task and the mode read again, because a callback may
        // change the delivery or stop the network.
        for (;;) {
            Task t;
            std::shared_ptr<const std::function<void(const DeliveredAnswer&)>> o;
            {
                std::lock_guard lock(mutex);
                if (delivery != Delivery::Inline || stopping) break;
                auto it = findRunnable(seqLimit);
                if (it == tasks.end()) break;
                t = std::move(*it);
                tasks.erase(it);
                ++running;
                o = observer;
            }
            report(o, t, false);
            runTask(t);
            std::lock_guard lock(mutex);
            --running;
            ++counters.callbacks;
        }
        {
            std::unique_lock lock(mutex);
            // Replay: what the script asked for, in its order.
            std::vector<DeliveredAnswer> now;
            // Swapped out because runAsked releases the mutex: an answer that calls deliver
            // appends to `asked`, which then waits for the next boundary instead of disturbing
            // this loop.
            now.swap(asked);
            for (const DeliveredAnswer& a : now) {
                if (stopping) break;
                std::string why;
                auto it = findAsked(a, why);
                if (it == tasks.end()) {
                    unmatched.push_back(why + " at network frame " + std::to_string(frame));
                    continue;
                }
                runAsked(lock, it, false);
            }
            // Threads: whatever is due at this boundary is in a worker's hands before the frame
            // goes on (it then runs alongside the frame), so answers lag by no more than the
            // latency asked for, however busy the machine. Through the gate, the answers run
            // here, and one that could not before the frame goes on runs at the next boundary.
            auto handedOver = [&] {
                // Done when nothing due from before this tick is left in the queue. The other
                // tests keep the main thread from waiting for workers that are stopping, absent or
                // idle in another mode.
                return stopping || delivery != Delivery::Thread || workers.empty() ||
                       findRunnable(seqLimit) == tasks.end();
            };
            if (observer)
                openGate(lock, false, [&] { return handedOver() && !waitersBefore(frame); });
            else
                cv.wait(lock, handedOver);
        }
        // Called without the mutex, so code it reaches may use the network. Inline "opened"
        // answers have run by now, before the pause takes hold.
        if (changePause && w) w->setApplicationPaused(pauseTo, World::PauseHolder::FullScreenAd);
    }

    // --- full-screen ads ---
    void requestShow(const std::shared_ptr<SimulatedAd>& ad,
                     std::function<void(const Reward&)> onReward) {
        // Returns no result; a refusal reaches the game through failedToShow one frame later, so
        // the handler does not run inside show itself. `shows` counts attempts, refused ones
        // included.
        std::lock_guard lock(mutex);
        ++counters.shows;
        auto fail = [&](AdError e) {
            ++counters.showFailures;
            schedule(ad->lane_, 1, "show-failed", ad->unitId(), [ad, e] {
                if (auto h = ad->handlers(); h.failedToShow) h.failedToShow(e);
            });
        };
        if (ad->destroyed()) return fail(adError(AdErrorCode::AdNotReady, "The ad was destroyed."));
        // exchange marks the ad and tests it in one step. The mark stays when a later check
        // refuses the show, so such an ad cannot be tried again and a new one must be loaded.
        if (ad->used_.exchange(true))
            return fail(adError(AdErrorCode::AdAlreadyUsed, "The ad has already been shown."));
        const auto b = unitLocked(ad->unitId());
        if (!b.showOk) return fail(adError(AdErrorCode::ShowFailed, b.showMessage));
        if (screen || pendingShow)
            return fail(adError(AdErrorCode::AnotherAdShowing, "Another ad is already showing."));
        // Set after the last check, so a refused ad does not keep the reward handler.
        ad->set(&SimulatedAd::Handlers::reward, std::move(onReward));
        pendingShow = ad;
    }

    // --- banners ---
    void bannerLoad(const std::shared_ptr<SimulatedBanner>& view, bool refresh) {
        // mutex held
        ++counters.bannerLoads;
        // Behaviour and latency are read now, at the request; the answer reports this outcome even
        // if the unit is changed meanwhile.
        const auto b = unitLocked(view->unitId());
        const bool valid = wellFormedUnitId(view->unitId());
        // Weak, because the task sits in this struct's own queue and a strong pointer would keep
        // the struct alive through itself.
        std::weak_ptr<AdNetworkImpl> self = weak_from_this();
        schedule(view->lane_, latencyOf(b), "banner-load", view->unitId(),
                 [self, view, b, valid, refresh] {
                     auto impl = self.lock();
                     if (!impl) return;
                     bool ok = false;
                     AdError err;
                     {
                         std::lock_guard lock(impl->mutex);
                         // Looked up again because the banner may have been destroyed between
                         // request and answer; it then gets no callback at all.
                         auto* r = impl->recordOf(view.get());
                         if (!r) return;  // destroyed meanwhile
                         if (!valid)
                             err = adError(AdErrorCode::InvalidAdUnit, "Ad unit id is not valid.");
                         else if (b.fill == UnitBehaviour::Fill::Ok)
                             ok = true;
                         else if (b.fill == UnitBehaviour::Fill::Empty)
                             err = adError(AdErrorCode::NoFill, "No fill.");
                         else
                             err = adError(AdErrorCode::NoFill, b.fillMessage);
                         // A fill worth 0 is neither counted nor announced as paid.
                         if (ok && b.paidMicros) {
                             ++impl->counters.paid;
                             impl->counters.paidMicros += b.paidMicros;
                         }
                         // A failed refresh leaves the earlier ad in place, so `loaded` stays
                         // true; a failed first-hand load clears it.
                         if (ok)
                             r->loaded = true;
                         else if (!refresh)
                             r->loaded = false;
                     }
                     // The mutex was released above, so these handlers may load, hide or destroy
                     // the banner.
                     auto h = view->handlers();
                     if (ok) {
                         if (h.loaded) h.loaded();
                         if (h.paid && b.paidMicros) h.paid(AdValue{"USD", b.paidMicros});
                     } else if (h.loadFailed) {
                         h.loadFailed(err);
                     }
                 });
    }
};

// ---------------------------------------------------------------------------------------------
void SimulatedAd::show(std::function<void(const Reward&)> onReward) {
    // shared_from_this lets the pending show and its tasks keep the ad alive after the game drops
    // it. With the network gone nothing happens, and no handler is told.
    if (auto impl = network_.lock()) impl->requestShow(shared_from_this(), std::move(onReward));
}

// ---------------------------------------------------------------------------------------------
void SimulatedBanner::load(const AdRequest&) {
    auto impl = network_.lock();
    if (!impl) return;
    std::lock_guard lock(impl->mutex);
    // The request's contents play no part. A destroyed banner has no record, so the call is
    // dropped without an answer.
    if (impl->recordOf(this)) impl->bannerLoad(shared_from_this(), false);
}

void SimulatedBanner::show() {
    if (auto impl = network_.lock()) {
        std::lock_guard lock(impl->mutex);
        // Changes what banners() reports and whether clickBanner can hit it; no event is queued.
        if (auto* r = impl->recordOf(this)) r->visible = true;
    }
}

void SimulatedBanner::hide() {
    if (auto impl = network_.lock()) {
        std::lock_guard lock(impl->mutex);
        if (auto* r = impl->recordOf(this)) r->visible = false;
    }
}

void SimulatedBanner::setPosition(AdPosition position) {
    if (auto impl = network_.lock()) {
        std::lock_guard lock(impl->mutex);
        if (auto* r = impl->recordOf(this)) r->position = position;
    }
}

void SimulatedBanner::destroy() {
    auto impl = network_.lock();
    if (!impl) return;
    // The record may hold the last reference. Erasing it under the lock would run the banner's
    // destructor, and with it the game's handlers, inside the mutex; `keep` is declared first and
    // so is destroyed after the unlock.
    std::shared_ptr<SimulatedBanner> keep;  // released after the lock
    std::lock_guard lock(impl->mutex);
    auto& list = impl->banners;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->view.get() == this) {
            keep = std::move(it->view);
            list.erase(it);
            break;
        }
}

// ---------------------------------------------------------------------------------------------
void SimulatedConsentForm::show(ConsentCompletion completion) {
    auto impl = network_.lock();
    if (!impl) return;
    std::lock_guard lock(impl->mutex);
    // A second form does not replace the first. Its completion gets an error on the next frame and
    // the first form's stays in place.
    if (impl->consentFormShowing) {
        impl->schedule(AdNetworkImpl::consentLane, 1, "consent-form-busy", {}, [completion] {
            if (completion)
                completion(AdError{AdErrorCode::AnotherAdShowing, consentDomain,
                                   "A consent form is already showing."});
        });
        return;
    }
    // Nothing is queued yet: the completion waits until tick or closeAdOnScreen calls
    // finishConsentFormLocked.
    impl->consentFormShowing = true;
    impl->consentFormAt = impl->time;
    impl->consentFormDone = std::move(completion);
}

// ---------------------------------------------------------------------------------------------
AdNetwork::AdNetwork() : impl_(std::make_shared<AdNetworkImpl>()) {}

// stop is required here: the workers share ownership of the implementation, so dropping impl_
// alone would leave them waiting for ever.
AdNetwork::~AdNetwork() { impl_->stop(); }

// Makes the world's network on first use and returns the same one afterwards, so all callers share
// one queue and one clock.
std::shared_ptr<AdNetwork> AdNetwork::sharedOf(World& world) {
    auto& extra = world.services().extra;
    auto it = extra.find(std::type_index(typeid(AdNetwork)));
    if (it != extra.end()) return std::static_pointer_cast<AdNetwork>(it->second);
    auto network = std::make_shared<AdNetwork>();
    world.services().provide(network);
    // The game's ads layer finds it as the world's SDK, unless another was provided first.
    if (!world.services().find<AdsSdk>()) world.services().provide<AdsSdk>(network);
    network->attach(world);
    return network;
}

// Prefers whatever SDK the world was given and falls back to the simulated network, creating it if
// need be.
std::shared_ptr<AdsSdk> adsSdkOf(World& world) {
    auto& extra = world.services().extra;
    auto it = extra.find(std::type_index(typeid(AdsSdk)));
    if (it != extra.end()) return std::static_pointer_cast<AdsSdk>(it->second);
    return AdNetwork::sharedOf(world);
}

// The reference outlives the temporary shared pointer because the world's services keep the
// network.
AdNetwork& AdNetwork::of(World& world) { return *sharedOf(world); }

void AdNetwork::attach(World& world) {
    {
        std::lock_guard lock(impl_->mutex);
        // Attaching twice would add the hooks twice and advance the clock two ticks a frame.
        if (impl_->world == &world) return;
        impl_->world = &world;
    }
    // The world keeps the hooks, so they hold weak pointers: they neither prolong the network's
    // life nor touch it once it is gone.
    std::weak_ptr<AdNetworkImpl> weak = impl_;
    world.addFrameBoundaryHook([weak](double seconds) {
        if (auto impl = weak.lock()) impl->tick(seconds);
    });
    // The workers stop before the world's objects go: no answer runs into a half-torn world.
    world.addShutdownHook([weak] {
        if (auto impl = weak.lock()) impl->stop();
    });
}

void AdNetwork::tick(double seconds) { impl_->tick(seconds); }

void AdNetwork::shutdown() { impl_->stop(); }

void AdNetwork::initialize(std::function<void(const InitializationStatus&)> completion) {
    std::lock_guard lock(impl_->mutex);
    // The adapter states are copied at the call, so a later setAdapters does not alter an answer
    // already on its way.
    InitializationStatus status{impl_->adapters};
    impl_->schedule(impl_->nextLane++, impl_->latency, "init", {}, [completion, status] {
        if (completion) completion(status);
    });
}

// The outcome is fixed and counted at the call; just its delivery is delayed. Each load gets a new
// lane, so loads may overtake one another when their latencies differ.
void AdNetwork::load(AdFormat format, const std::string& unitId, const AdRequest&,
                     LoadCompletion completion) {
    std::lock_guard lock(impl_->mutex);
    auto& impl = *impl_;
    ++impl.counters.loads;
    const auto lane = impl.nextLane++;
    const auto b = impl.unitLocked(unitId);
    std::weak_ptr<AdNetworkImpl> weak = impl_;
    // Tested before the fill setting, so a malformed id fails even for a unit set to fill. The
    // error is a local of the task, and its address is good just during the completion.
    if (!wellFormedUnitId(unitId)) {
        ++impl.counters.loadErrors;
        impl.schedule(lane, impl.latencyOf(b), "load", unitId, [completion] {
            const AdError e = adError(AdErrorCode::InvalidAdUnit, "Ad unit id is not valid.");
            if (completion) completion(nullptr, &e);
        });
        return;
    }
    switch (b.fill) {
        case UnitBehaviour::Fill::Ok:
            ++impl.counters.fills;
            impl.schedule(lane, impl.latencyOf(b), "load", unitId,
                          [completion, format, unitId, lane, weak] {
                              // The ad takes over the lane of its load, which puts its later
                              // events behind the load answer itself.
                              auto ad = std::make_shared<SimulatedAd>(format, unitId, lane, weak);
                              if (completion) completion(ad, nullptr);
                          });
            break;
        case UnitBehaviour::Fill::Empty:
            impl.schedule(lane, impl.latencyOf(b), "load", unitId, [completion] {
                // No fill without an error: both pointers are null, so a completion must not take
                // a null error to mean that it has an ad.
                if (completion) completion(nullptr, nullptr);
            });
            break;
        case UnitBehaviour::Fill::Error:
            ++impl.counters.loadErrors;
            impl.schedule(lane, impl.latencyOf(b), "load", unitId,
                          [completion, msg = b.fillMessage] {
                              const AdError e = adError(AdErrorCode::NoFill, msg);
                              if (completion) completion(nullptr, &e);
                          });
            break;
    }
}

std::shared_ptr<BannerView> AdNetwork::createBanner(const std::string& unitId, AdSize size,
                                                    AdPosition position) {
    std::lock_guard lock(impl_->mutex);
    auto view = std::make_shared<SimulatedBanner>(unitId, size, impl_->nextLane++, impl_);
    // Starts visible but not loaded; it has no content until load is called and answered.
    impl_->banners.push_back({view, position, true, false});
    return view;
}

void AdNetwork::consentUpdate(const ConsentRequestParameters& parameters,
                              ConsentCompletion completion) {
    std::lock_guard lock(impl_->mutex);
    impl_->lastConsent = parameters;
    // Read at the request, so a behaviour set afterwards applies to the next update.
    auto error = impl_->consent.updateError;
    impl_->schedule(AdNetworkImpl::consentLane, impl_->latency, "consent-update", {},
                    [completion, error] {
                        if (!completion) return;
                        if (error)
                            completion(AdError{AdErrorCode::InvalidRequest, consentDomain, *error});
                        else
                            completion(std::nullopt);
                    });
}

// Unlike consentUpdate, this looks at the consent behaviour when the answer runs. If no form is
// required, consent is already obtained or a form is showing, the completion runs at once without
// an error.
void AdNetwork::loadAndShowConsentFormIfRequired(ConsentCompletion completion) {
    std::lock_guard lock(impl_->mutex);
    std::weak_ptr<AdNetworkImpl> weak = impl_;
    impl_->schedule(
        AdNetworkImpl::consentLane, impl_->latency, "consent-form", {}, [weak, completion] {
            auto impl = weak.lock();
            if (!impl) return;
            std::optional<AdError> error;
            {
                std::lock_guard lock(impl->mutex);
                const auto& c = impl->consent;
                if (c.form == ConsentBehaviour::Form::Error) {
                    error = AdError{AdErrorCode::InternalError, consentDomain, c.formError};
                } else if (c.form == ConsentBehaviour::Form::Required && !impl->consentObtained &&
                           !impl->consentFormShowing) {
                    impl->consentFormShowing = true;
                    impl->consentFormAt = impl->time;
                    impl->consentFormDone = completion;
                    return;  // completes when the user dismisses the form
                }
            }
            // Outside the inner block, so the mutex is free while the game's completion runs.
            if (completion) completion(error);
        });
}

bool AdNetwork::canRequestAds() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->consent.canRequestAds;
}

void AdNetwork::resetConsent() {
    std::lock_guard lock(impl_->mutex);
    impl_->consentObtained = false;
}

bool AdNetwork::isConsentFormAvailable() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->consent.formAvailable;
}

// A completed form outranks the configured status until resetConsent clears it.
ConsentStatus AdNetwork::consentStatus() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->consentObtained ? ConsentStatus::Obtained : impl_->consent.status;
}

void AdNetwork::loadConsentForm(
    std::function<void(std::shared_ptr<ConsentForm>, std::optional<AdError>)> completion) {
    std::lock_guard lock(impl_->mutex);
    std::weak_ptr<AdNetworkImpl> weak = impl_;
    // Success or failure is settled here at the request. The form object itself is made when the
    // answer runs, and loading it shows nothing.
    const bool fails = impl_->consent.form == ConsentBehaviour::Form::Error;
    const std::string message = impl_->consent.formError;
    impl_->schedule(
        AdNetworkImpl::consentLane, impl_->latency, "consent-form-load", {},
        [weak, completion, fails, message] {
            if (!completion) return;
            if (fails)
                completion(nullptr, AdError{AdErrorCode::InternalError, consentDomain, message});
            else
                completion(std::make_shared<SimulatedConsentForm>(weak), std::nullopt);
        });
}

// A web build without thread support cannot start the workers. setDelivery does not test this, so
// ask before choosing Thread.
bool AdNetwork::threadsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
}

// Queued tasks survive the change and are run by the new mode. Workers, once started, stay and
// sleep while another mode is in force.
void AdNetwork::setDelivery(Delivery delivery) {
    std::lock_guard lock(impl_->mutex);
    // Raised inside the lock, before the value changes. A reader who sees the new version and then
    // asks for the value has to wait for the mutex, and so gets the new value.
    impl_->behaviourVersion.fetch_add(1, std::memory_order_acq_rel);
    impl_->delivery = delivery;
    if (delivery == Delivery::Thread) impl_->startWorkersLocked();
    impl_->cv.notify_all();
}

AdNetwork::Delivery AdNetwork::delivery() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->delivery;
}

void AdNetwork::setLatency(int frames) {
    std::lock_guard lock(impl_->mutex);
    impl_->behaviourVersion.fetch_add(1, std::memory_order_acq_rel);
    // Applies to later requests; tasks already queued keep their due frame.
    impl_->latency = std::max(frames, 0);
}

int AdNetwork::latency() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->latency;
}

void AdNetwork::setUnit(const std::string& unitId, const UnitBehaviour& behaviour) {
    std::lock_guard lock(impl_->mutex);
    impl_->behaviourVersion.fetch_add(1, std::memory_order_acq_rel);
    // Replaces the unit's whole behaviour, while the setters below change one aspect and start
    // from the defaults if the unit is new.
    impl_->units[unitId] = behaviour;
}

std::uint64_t AdNetwork::behaviourVersion() const {
    return impl_->behaviourVersion.load(std::memory_order_acquire);
}

UnitBehaviour AdNetwork::unit(const std::string& unitId) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->unitLocked(unitId);
}

void AdNetwork::setFill(const std::string& unitId, UnitBehaviour::Fill fill, std::string message) {
    std::lock_guard lock(impl_->mutex);
    impl_->behaviourVersion.fetch_add(1, std::memory_order_acq_rel);
    auto& u = impl_->units[unitId];
    u.fill = fill;
    u.fillMessage = std::move(message);
}

void AdNetwork::setShow(const std::string& unitId, bool ok, std::string message) {
    std::lock_guard lock(impl_->mutex);
    impl_->behaviourVersion.fetch_add(1, std::memory_order_acq_rel);
    auto& u = impl_->units[unitId];
    u.showOk = ok;
    u.showMessage = std::move(message);
}

void AdNetwork::setReward(const std::string& unitId, bool earn) {
    std::lock_guard lock(impl_->mutex);
    impl_->behaviourVersion.fetch_add(1, std::memory_order_acq_rel);
    impl_->units[unitId].earnReward = earn;
}

void AdNetwork::setPaid(const std::string& unitId, std::int64_t micros) {
    std::lock_guard lock(impl_->mutex);
    impl_->behaviourVersion.fetch_add(1, std::memory_order_acq_rel);
    impl_->units[unitId].paidMicros = micros;
}

void AdNetwork::setUnitLatency(const std::string& unitId, int frames) {
    std::lock_guard lock(impl_->mutex);
    impl_->behaviourVersion.fetch_add(1, std::memory_order_acq_rel);
    // A latency of 0 is a set value and overrides the network's own; it does not mean "use the
    // default".
    impl_->units[unitId].latencyFrames = std::max(frames, 0);
}

void AdNetwork::setAdapters(AdapterStatusMap adapters) {
    std::lock_guard lock(impl_->mutex);
    impl_->adapters = std::move(adapters);
}

AdapterStatusMap AdNetwork::adapters() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->adapters;
}

void AdNetwork::setConsent(const ConsentBehaviour& behaviour) {
    std::lock_guard lock(impl_->mutex);
    impl_->consent = behaviour;
}

ConsentBehaviour AdNetwork::consent() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->consent;
}

void AdNetwork::setAutoClose(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->autoClose = on;
}

std::optional<ShownAd> AdNetwork::adOnScreen() const {
    std::lock_guard lock(impl_->mutex);
    // A show that is accepted but still waiting for the next tick is not reported.
    if (!impl_->screen) return std::nullopt;
    const auto& s = *impl_->screen;
    return ShownAd{s.ad->format(), s.ad->unitId(), impl_->time - s.openedAt};
}

bool AdNetwork::rewardsWhenWatched(AdFormat format) {
    return format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
}

double AdNetwork::fullScreenSeconds(AdFormat format) {
    return rewardsWhenWatched(format) ? rewardedSeconds : interstitialSeconds;
}

bool AdNetwork::watchedToEnd(AdFormat format, double shownSeconds) {
    // The tolerance absorbs rounding in the summed clock: ten ticks of 0.1 add up to slightly less
    // than 1, which would otherwise miss a length of exactly 1 second by one frame.
    return shownSeconds >= fullScreenSeconds(format) - 1e-9;
}

// Closes one thing per call, the ad before a consent form. An ad closed early earns no reward, and
// the world resumes at the next tick. A show still waiting is not cancelled and gives false.
bool AdNetwork::closeAdOnScreen() {
    std::lock_guard lock(impl_->mutex);
    auto& impl = *impl_;
    if (impl.screen) {
        impl.closeLocked(
            1, watchedToEnd(impl.screen->ad->format(), impl.time - impl.screen->openedAt));
        return true;
    }
    if (impl.consentFormShowing) {
        impl.finishConsentFormLocked(1);
        return true;
    }
    return false;
}

bool AdNetwork::consentFormOnScreen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->consentFormShowing;
}

std::vector<BannerInfo> AdNetwork::banners() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<BannerInfo> out;
    for (const auto& r : impl_->banners)
        out.push_back({r.view->unitId(), r.view->size(), r.position, r.visible, r.loaded});
    return out;
}

bool AdNetwork::clickBanner(const std::string& unitId) {
    std::lock_guard lock(impl_->mutex);
    auto& list = impl_->banners;
    // Searched from the newest, so of several banners with one unit id the latest that is loaded
    // and visible takes the click.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->view->unitId() != unitId || !it->loaded || !it->visible) continue;
        auto view = it->view;
        impl_->schedule(view->lane_, 1, "banner-clicked", view->unitId(), [view] {
            auto h = view->handlers();
            if (h.clicked) h.clicked();
            if (h.opened) h.opened();
        });
        // Same lane as the click and one frame later, so "closed" follows "opened".
        impl_->schedule(view->lane_, 2, "banner-closed", view->unitId(), [view] {
            if (auto h = view->handlers(); h.closed) h.closed();
        });
        return true;
    }
    return false;
}

void AdNetwork::refreshBanners() {
    std::lock_guard lock(impl_->mutex);
    // bannerLoad just queues tasks and leaves the list alone, so looping over it here is sound.
    // Banners that have not loaded are skipped.
    for (auto& r : impl_->banners)
        if (r.loaded) impl_->bannerLoad(r.view, true);
}

std::optional<ConsentRequestParameters> AdNetwork::lastConsentRequest() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastConsent;
}

AdNetworkCounters AdNetwork::counters() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->counters;
}

std::uint64_t AdNetwork::frame() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frame;
}

double AdNetwork::clock() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->time;
}

// Counts tasks that are not yet due, so a long latency keeps the network busy; an ad or form on
// screen does too.
bool AdNetwork::idle() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->tasks.empty() && impl_->running == 0 && !impl_->pendingShow && !impl_->screen &&
           !impl_->consentFormShowing;
}

// Does not advance the frame: it waits for what is due now, and false means the limit came first.
// Without thread delivery it returns true at once. Called from inside a threaded answer it would
// wait out the limit, since that answer itself counts as running.
bool AdNetwork::awaitDueDeliveries(std::chrono::milliseconds limit) {
    std::unique_lock lock(impl_->mutex);
    auto& impl = *impl_;
    auto settled = [&] {
        return impl.stopping || impl.delivery != Delivery::Thread ||
               (impl.running == 0 && impl.findRunnable(UINT64_MAX) == impl.tasks.end());
    };
    if (!impl.observer) return impl.cv.wait_for(lock, limit, settled);
    // Through the gate, the answers run while this thread waits here.
    return impl.openGate(lock, true, settled, std::chrono::steady_clock::now() + limit);
}

void AdNetwork::reportDeliveries(std::function<void(const DeliveredAnswer&)> observer) {
    std::lock_guard lock(impl_->mutex);
    // An empty function becomes a null pointer, which is what switches the gate off. A worker
    // reads the observer when it takes a task, so a change affects tasks taken later.
    impl_->observer = observer
                          ? std::make_shared<const std::function<void(const DeliveredAnswer&)>>(
                                std::move(observer))
                          : nullptr;
    impl_->cv.notify_all();
}

// With `now` unset the request waits for the next tick, and a mismatch appears in
// takeUnmatchedDeliveries. With it set, the answer runs on the calling thread before the return,
// and a non-empty result says why it could not.
std::string AdNetwork::deliver(const DeliveredAnswer& answer, bool now) {
    std::unique_lock lock(impl_->mutex);
    auto& impl = *impl_;
    if (!now) {
        impl.asked.push_back(answer);
        return {};
    }
    std::string why;
    auto it = impl.findAsked(answer, why);
    if (it == impl.tasks.end()) return why;
    // Marked as between frames, since it runs outside a boundary. runAsked drops the lock for the
    // callback, which is why a unique_lock is used here.
    impl.runAsked(lock, it, true);
    return {};
}

std::vector<std::string> AdNetwork::takeUnmatchedDeliveries() {
    std::lock_guard lock(impl_->mutex);
    // Reading empties the list, so each mismatch is handed out once.
    return std::exchange(impl_->unmatched, {});
}

// The names passed to schedule; the flag is true for the events queued with a unit id. A new event
// must be added here along with its schedule call.
const std::vector<AdNetwork::DeliveryEvent>& AdNetwork::deliveryEvents() {
    static const std::vector<DeliveryEvent> events = {
        {"init", false},
        {"load", true},
        {"opened", true},
        {"closed", true},
        {"reward", true},
        {"show-failed", true},
        {"banner-load", true},
        {"banner-clicked", true},
        {"banner-closed", true},
        {"consent-update", false},
        {"consent-form", false},
        {"consent-form-load", false},
        {"consent-form-busy", false},
        {"consent-form-done", false},
    };
    return events;
}

}  // namespace engine
