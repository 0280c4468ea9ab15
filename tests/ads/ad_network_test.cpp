// The simulated ad network: when and where answers arrive, what each unit answers, full-screen
// ads pausing the world, banners, consent and the adapter report.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ad_network.h"
#include "platform/engine.h"
#include "thread_delivery_support.h"

using namespace engine;
using thread_delivery::framesUntil;
using thread_delivery::kFrame;

namespace {

// Drives the simulated network by hand-counted frames and compares what its callbacks recorded
// with what was configured. Two clocks are used: tests with a bare AdNetwork advance it with
// ticks(), while tests with a World take the network from AdNetwork::of and let World::frame
// advance both, so that pausing can be seen. A load goes through into() or loadNow() into a
// Loaded; an ad's events go through watch() into an Events list. Configuration has to come before
// the request or show it is meant to affect. Delivery is on the calling thread unless a test
// selects another mode.
constexpr const char* kUnit = "test-pub-0001/1001";

// What one load answered. The call count is separate from the ad and the error because a unit may
// answer with neither, which would otherwise look the same as no answer yet; it also exposes an
// answer that runs twice.
struct Loaded {
    std::shared_ptr<FullScreenAd> ad;
    std::optional<AdError> error;
    int calls = 0;
    std::thread::id thread;
};

// The callback keeps a reference, so the Loaded must outlive the delivery. Nothing here is locked,
// so it suits deliveries on the test's own thread; tests with thread delivery write their own
// callback with atomics.
AdNetwork::LoadCompletion into(Loaded& out) {
    return [&out](std::shared_ptr<FullScreenAd> ad, const AdError* e) {
        out.ad = std::move(ad);
        // The error arrives as a pointer that is null on success, and is copied so that it can be
        // read after the callback returns. A null pointer leaves an earlier error in place, so use
        // a fresh Loaded for each request.
        if (e) out.error = *e;
        ++out.calls;
        out.thread = std::this_thread::get_id();
    };
}

// Advances a network that has no World, one frame boundary per step.
void ticks(AdNetwork& n, int count) {
    for (int i = 0; i < count; ++i) n.tick(kFrame);
}

// With no latency set the answer comes at the first tick after the request, on the ticking thread.
// The second half checks that a unit latency counts from the request: asked after tick 1 with
// latency 4, it is silent for three more ticks and answers on the fourth.
TEST(AdNetwork, AnswersArriveAtALaterFrameBoundaryNeverInsideTheCall) {
    AdNetwork n;
    Loaded l;
    n.load(AdFormat::Interstitial, kUnit, {}, into(l));
    EXPECT_EQ(l.calls, 0);
    ticks(n, 1);
    ASSERT_EQ(l.calls, 1);
    ASSERT_TRUE(l.ad);
    EXPECT_FALSE(l.error);
    EXPECT_EQ(l.thread, std::this_thread::get_id());
    EXPECT_TRUE(l.ad->canShow());
    EXPECT_EQ(l.ad->unitId(), kUnit);

    n.setUnitLatency(kUnit, 4);
    Loaded slow;
    n.load(AdFormat::Interstitial, kUnit, {}, into(slow));
    ticks(n, 3);
    EXPECT_EQ(slow.calls, 0);
    ticks(n, 1);
    EXPECT_EQ(slow.calls, 1);
}

TEST(AdNetwork, EachUnitAnswersAsConfigured) {
    struct Case {
        const char* unit;
        UnitBehaviour::Fill fill;
        bool wantAd;
        std::optional<int> wantCode;
        std::string wantMessage;
    };
    // The Empty row expects neither an ad nor an error, yet still one call. The last two rows ask
    // for Ok and are refused all the same, which shows that the check of the unit id comes before
    // the configured fill.
    const std::vector<Case> cases = {
        {"test-pub-0001/1", UnitBehaviour::Fill::Ok, true, std::nullopt, ""},
        {"test-pub-0001/2", UnitBehaviour::Fill::Empty, false, std::nullopt, ""},
        {"test-pub-0001/3", UnitBehaviour::Fill::Error, false, AdErrorCode::NoFill, "Nothing here"},
        // No unit configured, or one not in the network's form: refused as a real network does.
        {"", UnitBehaviour::Fill::Ok, false, AdErrorCode::InvalidAdUnit,
         "Ad unit id is not valid."},
        {"ca-app/x12", UnitBehaviour::Fill::Ok, false, AdErrorCode::InvalidAdUnit,
         "Ad unit id is not valid."},
    };
    AdNetwork n;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        // The expected message is also the one configured, so the Error row proves that the text
        // travels unchanged from setFill to the AdError.
        n.setFill(c.unit, c.fill, c.wantMessage);
        Loaded l;
        n.load(AdFormat::Rewarded, c.unit, {}, into(l));
        ticks(n, 1);
        ASSERT_EQ(l.calls, 1);
        EXPECT_EQ(static_cast<bool>(l.ad), c.wantAd);
        // Fatal on a mismatch, because the block below dereferences the error whenever a code is
        // wanted.
        ASSERT_EQ(l.error.has_value(), c.wantCode.has_value());
        if (c.wantCode) {
            EXPECT_EQ(l.error->code, *c.wantCode);
            EXPECT_EQ(l.error->message, c.wantMessage);
            EXPECT_NE(l.error->fullText().find(c.wantMessage), std::string::npos);
            EXPECT_NE(l.error->fullText().find(std::to_string(*c.wantCode)), std::string::npos);
        }
    }
}

// An ordered list of event names. It is locked because thread delivery adds to it from workers
// while the test thread reads; get() returns a copy so that the caller can inspect it without
// holding the lock.
struct Events {
    std::mutex m;
    std::vector<std::string> seen;
    void add(std::string e) {
        std::lock_guard g(m);
        seen.push_back(std::move(e));
    }
    std::vector<std::string> get() {
        std::lock_guard g(m);
        return seen;
    }
};

// Registers the handlers on the ad by reference to the list, so the Events must live as long as
// the ad can still report. Call it before show(), or the opening events are missed. The reward is
// not covered here: it has its own callback, passed to show().
void watch(FullScreenAd& ad, Events& ev) {
    ad.setOnOpened([&ev] { ev.add("opened"); });
    ad.setOnClosed([&ev] { ev.add("closed"); });
    ad.setOnImpression([&ev] { ev.add("impression"); });
    ad.setOnPaid([&ev](const AdValue& v) { ev.add("paid " + std::to_string(v.valueMicros)); });
    ad.setOnFailedToShow([&ev](const AdError& e) { ev.add("failed " + e.message); });
}

// Runs world frames until the load is answered, so the network's clock has moved on when it
// returns. The result is null when the unit answered without an ad, which is why callers assert on
// it before use.
std::shared_ptr<FullScreenAd> loadNow(World& w, AdNetwork& n, AdFormat f, const std::string& unit) {
    Loaded l;
    n.load(f, unit, {}, into(l));
    framesUntil(w, [&] { return l.calls > 0; });
    return l.ad;
}

// Separates the two moments of showing: show() uses the ad up at once, so canShow() turns false,
// but the ad comes on screen and the world pauses only at the next frame.
TEST(AdNetwork, AFullScreenAdPausesTheWorldUntilItCloses) {
    World w;
    w.log().toNowhere();
    auto& n = AdNetwork::of(w);
    n.setPaid(kUnit, 1500);
    auto ad = loadNow(w, n, AdFormat::Interstitial, kUnit);
    ASSERT_TRUE(ad);
    Events ev;
    watch(*ad, ev);
    ad->show();
    EXPECT_FALSE(ad->canShow());
    EXPECT_FALSE(n.adOnScreen());
    w.frame(kFrame);
    EXPECT_TRUE(w.applicationPaused());
    ASSERT_TRUE(n.adOnScreen());
    EXPECT_EQ(n.adOnScreen()->format, AdFormat::Interstitial);
    EXPECT_EQ(ev.get(), (std::vector<std::string>{"opened", "impression", "paid 1500"}));

    // 2 s on the network's clock, which runs while the game stands still.
    const std::uint64_t gameFrames = w.time().frameCount();
    // The frame that opened the ad is already behind, so 119 more leave it one frame short of its
    // 2 s; the 120th closes it. A change to the display time or to kFrame has to change this
    // count.
    for (int i = 0; i < 119; ++i) w.frame(kFrame);
    EXPECT_TRUE(w.applicationPaused());
    // World::frame was called 119 times, but the game's own frame count must not move while
    // paused; only the network's clock advances.
    EXPECT_EQ(w.time().frameCount(), gameFrames);
    w.frame(kFrame);
    EXPECT_FALSE(w.applicationPaused());
    EXPECT_FALSE(n.adOnScreen());
    EXPECT_EQ(ev.get().back(), "closed");
}

TEST(AdNetwork, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
    World w;
    w.log().toNowhere();
    auto& n = AdNetwork::of(w);
    // Both rounds share one network, whose clock runs on from the first to the second. The full
    // watch has to come first, because its clock check below counts from zero.
    for (const bool watchToEnd : {true, false}) {
        SCOPED_TRACE(watchToEnd);
        auto ad = loadNow(w, n, AdFormat::Rewarded, kUnit);
        ASSERT_TRUE(ad);
        Events ev;
        watch(*ad, ev);
        ad->show([&ev](const Reward&) { ev.add("reward"); });
        w.frame(kFrame);
        if (watchToEnd) {
            framesUntil(w, [&] { return !n.adOnScreen(); });
        } else {
            // 60 frames are about 1 s, well short of the 5 s a rewarded ad runs. The early close
            // is then reported on the following frame, hence the extra one.
            for (int i = 0; i < 60; ++i) w.frame(kFrame);
            ASSERT_TRUE(n.closeAdOnScreen());
            w.frame(kFrame);
        }
        const auto seen = ev.get();
        // Guards the index size() - 2 below, which would wrap around on a shorter list.
        ASSERT_GE(seen.size(), 2u);
        if (watchToEnd) {
            EXPECT_EQ(seen[seen.size() - 2], "reward");
            // The clock covers one frame to answer the load, one to put the ad up and then 5 s of
            // display. The tolerance of 0.1 s absorbs a few frames of rounding.
            EXPECT_NEAR(n.clock(), 5.0 + 2 * kFrame, 0.1);
        } else {
            // The reward must be missing altogether, not merely late: "closed" has already arrived
            // as the last event.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), "reward"), 0);
        }
        EXPECT_EQ(seen.back(), "closed");
        EXPECT_FALSE(w.applicationPaused());
    }
}

// Covers three reasons for a refused show: the unit is set to fail, another ad is on screen, or
// the ad was shown before. Each comes through the failure event at the next frame, not from show()
// itself.
TEST(AdNetwork, ShowFailuresAreReportedAsEvents) {
    World w;
    w.log().toNowhere();
    auto& n = AdNetwork::of(w);
    const std::string other = "test-pub-0001/2002";
    // Affects showing only, so the load of this unit still succeeds. The other unit keeps its
    // defaults and supplies the two ads used further down.
    n.setShow(kUnit, false, "Renderer lost");
    auto failing = loadNow(w, n, AdFormat::Interstitial, kUnit);
    auto good = loadNow(w, n, AdFormat::Interstitial, other);
    auto second = loadNow(w, n, AdFormat::AppOpen, other);
    Events ev1, ev2, ev3;
    watch(*failing, ev1);
    watch(*good, ev2);
    watch(*second, ev3);

    failing->show();
    // A failed show uses the ad up just as a successful one does; trying again takes a new load.
    EXPECT_FALSE(failing->canShow());
    w.frame(kFrame);
    EXPECT_EQ(ev1.get(), std::vector<std::string>{"failed Renderer lost"});
    EXPECT_FALSE(n.adOnScreen());

    // Shown once is used up; a second ad cannot go over the first.
    good->show();
    w.frame(kFrame);
    second->show();
    // This ad is itself the one on screen, so both refusals could apply. The expected message
    // shows that having been shown already takes precedence over another ad being up.
    good->show();
    w.frame(kFrame);
    EXPECT_EQ(ev3.get(), std::vector<std::string>{"failed Another ad is already showing."});
    EXPECT_EQ(ev2.get().back(), "failed The ad has already been shown.");
    // Neither refusal disturbs the ad that is on screen.
    EXPECT_EQ(n.adOnScreen()->unitId, other);
}

TEST(AdNetwork, ThreadDeliveryRunsOnWorkersAfterTheLatency) {
    World w;
    w.log().toNowhere();
    auto& n = AdNetwork::of(w);
    n.setDelivery(AdNetwork::Delivery::Thread);
    n.setLatency(3);
    Loaded l;
    // Publishes the two plain variables beside it: the callback writes the ad and the thread id
    // first and stores 1 last, so once the test reads 1 it can read both without a lock. Moving
    // the store up would make those reads a data race.
    std::atomic<int> calls{0};
    std::thread::id thread;
    n.load(AdFormat::Interstitial, kUnit, {},
           [&](std::shared_ptr<FullScreenAd> ad, const AdError*) {
               l.ad = std::move(ad);
               thread = std::this_thread::get_id();
               calls.store(1);
           });
    w.frame(kFrame);
    w.frame(kFrame);
    EXPECT_EQ(calls.load(), 0);  // not before its third frame
    framesUntil(w, [&] { return calls.load() == 1; });
    ASSERT_EQ(calls.load(), 1);
    // Only a lower bound, since a worker may run the answer some frames after it fell due.
    EXPECT_GE(n.frame(), 3u);
    EXPECT_NE(thread, std::this_thread::get_id());

    // Events of one ad keep their order on the workers.
    Events ev;
    watch(*l.ad, ev);
    l.ad->show();
    // Waits for all outstanding deliveries, not just for the ad to leave the screen, because
    // "closed" may still be on its way to a worker at that point.
    framesUntil(w, [&] { return n.idle(); });
    EXPECT_EQ(ev.get(), (std::vector<std::string>{"opened", "impression", "paid 0", "closed"}));
    EXPECT_FALSE(w.applicationPaused());
}

// A thread that runs an answer late (a busy machine) does not make what that answer asks for
// due later: it is due counting from the frame the answer was due at.
TEST(AdNetwork, WhatAnAnswerAsksForOnAThreadIsDueFromThatAnswersFrame) {
    World w;
    w.log().toNowhere();
    auto& n = AdNetwork::of(w);
    n.setDelivery(AdNetwork::Delivery::Thread);
    n.setLatency(3);
    // Three gates: release holds the first answer on its worker, asked tells the test that the
    // nested load has been made, and loaded records the nested answer.
    std::atomic<bool> release{false}, asked{false}, loaded{false};
    n.load(AdFormat::Interstitial, kUnit, {}, [&](std::shared_ptr<FullScreenAd>, const AdError*) {
        while (!release.load()) std::this_thread::yield();  // held until frame 20
        n.load(AdFormat::Rewarded, kUnit, {},
               [&](std::shared_ptr<FullScreenAd>, const AdError*) { loaded.store(true); });
        asked.store(true);
    });
    while (n.frame() < 20) w.frame(kFrame);
    // Waiting for asked after this matters: otherwise the wait for due deliveries could finish
    // before the nested load had been registered.
    release.store(true);
    while (!asked.load()) std::this_thread::yield();
    // The first answer was due at frame 3, so the second at 6: due already, though asked at 20.
    ASSERT_TRUE(n.awaitDueDeliveries(std::chrono::seconds(20)));
    // No frame has run since the release at frame 20. Counted from there, the nested load would be
    // due at 23 and could not have been answered yet.
    EXPECT_TRUE(loaded.load());
}

// Two views write to one event list, so the final comparison also fixes the order between them.
// Position changes, clicks and destruction show in banners() or the return value at once, while
// the events wait for ticks.
TEST(AdNetwork, BannerViewsShowWhereTheyAreToldAndReportTheirEvents) {
    AdNetwork n;
    n.setFill("test-pub-0001/3003", UnitBehaviour::Fill::Error, "No banner");
    auto top = n.createBanner(kUnit, AdSize::fullBanner(), AdPosition::Top);
    auto centre =
        n.createBanner("test-pub-0001/3003", AdSize::mediumRectangle(), AdPosition::Center);
    Events ev;
    top->setOnLoaded([&ev] { ev.add("top loaded"); });
    top->setOnClicked([&ev] { ev.add("top clicked"); });
    top->setOnOpened([&ev] { ev.add("top opened"); });
    top->setOnClosed([&ev] { ev.add("top closed"); });
    centre->setOnLoadFailed([&ev](const AdError& e) { ev.add("centre failed " + e.message); });
    top->load({});
    centre->load({});
    centre->hide();
    ticks(n, 1);
    auto views = n.banners();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_TRUE(views[0].visible && views[0].loaded);
    EXPECT_EQ(views[0].position, AdPosition::Top);
    EXPECT_EQ(views[0].size, AdSize::fullBanner());
    // Hidden by the call above and not loaded because its unit fails; the view still counts as one
    // of the two until it is destroyed.
    EXPECT_FALSE(views[1].visible || views[1].loaded);
    EXPECT_FALSE(n.clickBanner("test-pub-0001/3003"));  // not loaded, not visible

    top->setPosition(AdPosition::BottomRight);
    EXPECT_EQ(n.banners()[0].position, AdPosition::BottomRight);
    EXPECT_TRUE(n.clickBanner(kUnit));
    ticks(n, 2);
    EXPECT_EQ(ev.get(), (std::vector<std::string>{"top loaded", "centre failed No banner",
                                                  "top clicked", "top opened", "top closed"}));
    centre->destroy();
    ASSERT_EQ(n.banners().size(), 1u);
    EXPECT_EQ(n.banners()[0].unitId, kUnit);
    EXPECT_EQ(std::string(adPositionName(AdPosition::Center)), "centre");
}

// Walks one network through successive consent states, so the order of the steps matters: each
// starts from the status the last one left.
TEST(AdNetwork, ConsentOutcomesAreConfigurable) {
    AdNetwork n;
    std::vector<std::string> seen;
    // Builds a completion that appends its label and outcome to one shared list, which lets a
    // single comparison check both the results and the order in which they came.
    auto record = [&seen](const char* what) {
        return [&seen, what](std::optional<AdError> e) {
            seen.push_back(std::string(what) + (e ? " error " + e->message : " ok"));
        };
    };
    ConsentRequestParameters p;
    p.debugSettings.geography = DebugGeography::EEA;
    p.debugSettings.testDeviceHashedIds = {"0123456789ABCDEF0123456789ABCDEF"};
    n.consentUpdate(p, record("update"));
    ticks(n, 1);
    ASSERT_TRUE(n.lastConsentRequest());
    EXPECT_EQ(n.lastConsentRequest()->debugSettings.testDeviceHashedIds,
              p.debugSettings.testDeviceHashedIds);

    ConsentBehaviour c;
    c.updateError = "Offline";
    c.form = ConsentBehaviour::Form::Required;
    c.status = ConsentStatus::Required;
    c.canRequestAds = false;
    n.setConsent(c);
    n.consentUpdate(p, record("update"));
    // The form is asked for although the update before it fails. One tick then delivers the
    // update's error and puts the form up, but the form's own completion waits until it closes.
    n.loadAndShowConsentFormIfRequired(record("form"));
    ticks(n, 1);
    EXPECT_TRUE(n.consentFormOnScreen());
    EXPECT_FALSE(n.canRequestAds());
    // The form stays for 60 frames after the tick that opened it. After 59 it is still up and only
    // the two updates have reported; one more tick closes it and adds "form ok".
    ticks(n, 59);
    EXPECT_EQ(seen.size(), 2u);  // the form is still up
    ticks(n, 1);
    EXPECT_FALSE(n.consentFormOnScreen());
    EXPECT_EQ(seen, (std::vector<std::string>{"update ok", "update error Offline", "form ok"}));
    // Closing the form overrides the configured status of Required. Resetting the information
    // further down brings the configured status back.
    EXPECT_EQ(n.consentStatus(), ConsentStatus::Obtained);

    // Obtained: no form until the information is reset.
    n.loadAndShowConsentFormIfRequired(record("again"));
    ticks(n, 1);
    EXPECT_EQ(seen.back(), "again ok");
    n.resetConsent();
    EXPECT_EQ(n.consentStatus(), ConsentStatus::Required);

    c.form = ConsentBehaviour::Form::Error;
    c.formError = "Form broke";
    n.setConsent(c);
    std::optional<AdError> loadError;
    n.loadConsentForm([&](std::shared_ptr<ConsentForm> f, std::optional<AdError> e) {
        EXPECT_FALSE(f);
        loadError = e;
    });
    ticks(n, 1);
    ASSERT_TRUE(loadError);
    EXPECT_EQ(loadError->message, "Form broke");
}

// Checks the default report first, then a configured one. The second initialize overwrites the
// same variable, so the size of 2 proves that a new report came.
TEST(AdNetwork, TheAdapterReportNamesTheNetworkItself) {
    AdNetwork n;
    std::optional<InitializationStatus> status;
    n.initialize([&](const InitializationStatus& s) { status = s; });
    EXPECT_FALSE(status);
    ticks(n, 1);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->adapters.size(), 1u);
    EXPECT_EQ(status->adapters[0].first, AdNetwork::entryPointClassName);
    EXPECT_EQ(status->adapters[0].second.state, AdapterState::Ready);

    n.setAdapters({{"b.Second", {AdapterState::NotReady, "Timeout"}}, {"a.First", {}}});
    n.initialize([&](const InitializationStatus& s) { status = s; });
    ticks(n, 1);
    ASSERT_EQ(status->adapters.size(), 2u);
    EXPECT_EQ(status->adapters[0].first, "b.Second");  // in the order given, not sorted
}

// With its deliveries reported, thread delivery runs one answer at a time, at frame boundaries,
// at most a frame after it was due, and the reports come in the order the answers ran; a second
// network in replay delivery, asked the same and told those reports boundary by boundary, runs
// the answers in the same order, and says so when it is asked for one it does not have.
TEST(AdNetwork, ReportedDeliveriesReplayInTheOrderTheyRan) {
    // Five units share latency 2, so their answers fall due at one boundary and workers may take
    // them in any order; that order is what the replay has to reproduce. The 6 and the 0 put the
    // first request among the last to run and the last among the first.
    const std::vector<std::pair<std::string, int>> units = {
        {"test-pub-0001/2001", 6}, {"test-pub-0001/2002", 2}, {"test-pub-0001/2003", 2},
        {"test-pub-0001/2004", 2}, {"test-pub-0001/2005", 2}, {"test-pub-0001/2006", 3},
        {"test-pub-0001/2007", 2}, {"test-pub-0001/2008", 0}};
    // Records the order in which callbacks ran and whether two were ever inside at once.
    struct Ran {
        std::mutex mutex;
        std::vector<std::string> units;
        std::atomic<int> inside{0};
        bool overlapped = false;
    };
    // Both networks must be asked in this same order, because an answer is matched by its request
    // number, counted from 1.
    auto askAll = [&](AdNetwork& n, Ran& ran) {
        for (const auto& [unit, latency] : units) {
            n.setUnitLatency(unit, latency);
            n.load(AdFormat::Rewarded, unit, {}, [&ran, unit = unit](auto, const AdError*) {
                // fetch_add returns the count before the addition, so anything but 0 means another
                // callback has entered and not yet left. The short sleep that follows widens that
                // window, making an overlap likely to be caught.
                if (ran.inside.fetch_add(1) != 0) ran.overlapped = true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                {
                    std::lock_guard lock(ran.mutex);
                    ran.units.push_back(unit);
                }
                ran.inside.fetch_sub(1);
            });
        }
    };

    AdNetwork recorded;
    std::mutex reportsMutex;
    std::vector<std::pair<std::uint64_t, DeliveredAnswer>> reports;  // boundary, answer
    std::atomic<std::uint64_t> boundary{0};
    // Registered before any request, so that the first answer is reported too. Each report is
    // stored with the boundary current at the time, which the replay later uses to decide when to
    // hand it over.
    recorded.reportDeliveries([&](const DeliveredAnswer& a) {
        std::lock_guard lock(reportsMutex);
        reports.emplace_back(boundary.load(), a);
    });
    recorded.setDelivery(AdNetwork::Delivery::Thread);
    Ran first;
    askAll(recorded, first);
    // Eight boundaries are enough: the longest latency is 6, and an answer may run one boundary
    // late, at 7. The boundary number is stored before the tick so that reports made during it
    // carry the right one.
    for (int f = 1; f <= 8; ++f) {
        boundary.store(static_cast<std::uint64_t>(f));
        recorded.tick(kFrame);
    }
    ASSERT_EQ(reports.size(), units.size());
    EXPECT_FALSE(first.overlapped);
    std::vector<std::string> reportedUnits;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto& [at, a] = reports[i];
        reportedUnits.push_back(a.unitId);
        EXPECT_EQ(a.event, "load");
        EXPECT_FALSE(a.betweenFrames);
        const auto it = std::find_if(units.begin(), units.end(),
                                     [&](const auto& u) { return u.first == a.unitId; });
        ASSERT_NE(it, units.end());
        // Numbers follow the order of asking, not of running: "test-pub-0001/2003" is at index 2
        // and so has number 3.
        EXPECT_EQ(a.number, static_cast<std::uint64_t>(it - units.begin()) + 1) << a.unitId;
        // Due at the boundary of frame `latency` (the first boundary for none), run then or late
        // by one.
        const std::uint64_t due = std::max(it->second, 1);
        // Latency 6 may run at boundary 6 or 7. Latency 0 is raised to 1, so it may run at 1 or 2.
        EXPECT_GE(at, due) << a.unitId;
        EXPECT_LE(at, due + 1) << a.unitId;
    }
    EXPECT_EQ(reportedUnits, first.units);

    AdNetwork replayed;
    replayed.setDelivery(AdNetwork::Delivery::Replay);
    Ran second;
    askAll(replayed, second);
    std::size_t next = 0;
    for (std::uint64_t f = 1; f <= 8; ++f) {
        // Hands over the reports of boundary f before the tick that runs them. The index carries
        // on from one boundary to the next, which works because reports were appended in boundary
        // order. An empty string means the report was accepted.
        for (; next < reports.size() && reports[next].first == f; ++next)
            EXPECT_EQ(replayed.deliver(reports[next].second, false), "");
        replayed.tick(kFrame);
        EXPECT_EQ(replayed.takeUnmatchedDeliveries(), std::vector<std::string>{}) << f;
    }
    EXPECT_EQ(second.units, first.units);

    // Nothing is left, nothing else is of that number, and an answer is not run twice.
    Loaded l;
    replayed.load(AdFormat::Interstitial, kUnit, {}, into(l));
    // The eight units took numbers 1 to 8, so this load is number 9.
    const std::uint64_t number = units.size() + 1;
    // Passing true asks for the answer to run inside the call, between frames. It is refused here
    // because no tick has passed since the request, so the load has not fallen due.
    EXPECT_NE(replayed.deliver({number, "load", kUnit}, true).find("not due"), std::string::npos);
    replayed.tick(kFrame);
    // The number now matches a due answer, but the event does not. The refusal must leave the load
    // waiting, as the successful call below relies on.
    EXPECT_NE(replayed.deliver({number, "opened", kUnit}, true).find("is load of"),
              std::string::npos);
    EXPECT_EQ(l.calls, 0);
    EXPECT_EQ(replayed.deliver({number, "load", kUnit}, true), "");
    EXPECT_EQ(l.calls, 1);
    // With false the answer is meant for the next tick, so the mismatch is read afterwards from
    // the unmatched list. The load has already run, and the unchanged call count shows it does not
    // run again.
    replayed.deliver({number, "load", kUnit}, false);
    replayed.tick(kFrame);
    const auto missed = replayed.takeUnmatchedDeliveries();
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_NE(missed[0].find("not waiting"), std::string::npos) << missed[0];
    EXPECT_EQ(l.calls, 1);
}

// The play recorder reads the network's controls only when this version has moved: every setter
// of the delivery, the latency and a unit's behaviour must move it, and answering loads must not.
TEST(AdNetwork, EveryBehaviourSetterMovesItsVersion) {
    AdNetwork n;
    // All setters act on one network in turn. The version is read just before and after each, so a
    // setter that fails to move it is caught whatever the others did, and the trace names it.
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"delivery", [&] { n.setDelivery(AdNetwork::Delivery::Inline); }},
        {"latency", [&] { n.setLatency(3); }},
        {"unit", [&] { n.setUnit(kUnit, UnitBehaviour{}); }},
        {"fill", [&] { n.setFill(kUnit, UnitBehaviour::Fill::Empty); }},
        {"show", [&] { n.setShow(kUnit, false, "no"); }},
        {"reward", [&] { n.setReward(kUnit, false); }},
        {"paid", [&] { n.setPaid(kUnit, 5); }},
        {"unit latency", [&] { n.setUnitLatency(kUnit, 2); }},
    };
    for (const auto& [what, set] : setters) {
        SCOPED_TRACE(what);
        const std::uint64_t before = n.behaviourVersion();
        set();
        EXPECT_NE(n.behaviourVersion(), before);
    }
    const std::uint64_t settled = n.behaviourVersion();
    Loaded out;
    // By now the unit is set to Empty with a latency of 2, so this load answers without an ad. The
    // call count proves that an answer really ran before the version is compared.
    n.load(AdFormat::Interstitial, kUnit, {}, into(out));
    ticks(n, 10);
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(n.behaviourVersion(), settled);
}

// All 50 loads are still waiting when shutdown comes, since their latency is 5 and no frame has
// run. The ten ticks afterwards go past the frame they were due at, so a delivery that survived
// would have its chance to run.
TEST(AdNetwork, ShutdownDropsWhatIsStillOnItsWay) {
    AdNetwork n;
    n.setDelivery(AdNetwork::Delivery::Thread);
    std::atomic<int> calls{0};
    n.setLatency(5);
    for (int i = 0; i < 50; ++i)
        n.load(AdFormat::Interstitial, kUnit, {}, [&](auto, auto) { calls.fetch_add(1); });
    n.shutdown();
    ticks(n, 10);
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace
