// What the ads tests with answers from the network's worker threads share: frames until a
// condition holds, a fresh manager booted with thread delivery, and a unit given random answers.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads_inspection.h"
#include "ads/ads_manager.h"
#include "platform/ad_network.h"
#include "platform/engine.h"

namespace thread_delivery {

constexpr double kFrame = 1.0 / 60.0;

// Runs world frames until `done` holds (answers from worker threads arrive in their own time).
template <class Pred>
void framesUntil(engine::World& w, Pred done, int limit = 200000) {
    for (int i = 0; i < limit && !done(); ++i) {
        w.frame(kFrame);
        std::this_thread::yield();
    }
}

// Forgets what an earlier test left in the facade's, the manager's and the constants' statics.
inline void resetAdsSharedState() {
    Corvane_MediationHandler::resetSharedState();
    Corvane_Admob_AdsManager::resetSharedState();
    Constant::resetSharedState();
}

// Sets the world's network to `delivery`, loads a "Boot" scene (build index 0) holding the ads
// manager and runs frames until the manager has initialised the network. `settings` must outlive
// the world. Returns the manager, or null when the scene did not create one.
inline Corvane_Admob_AdsManager* bootManager(engine::World& w, const AdsManagerSettings& settings,
                                             engine::AdNetwork::Delivery delivery) {
    engine::AdNetwork::of(w).setDelivery(delivery);
    w.registerScene(
        {"Boot", 0, [&settings](engine::World& world) {
             world.createObject("AdsManager")->addComponent<Corvane_Admob_AdsManager>(settings);
         }});
    w.loadScene(0);
    auto* manager = w.findObjectOfType<Corvane_Admob_AdsManager>();
    if (manager)
        framesUntil(w, [&] { return readAdsValue(manager, "isAdmobInitialized") == "true"; });
    return manager;
}

inline Corvane_Admob_AdsManager* bootManagerWithThreadDelivery(engine::World& w,
                                                               const AdsManagerSettings& settings) {
    return bootManager(w, settings, engine::AdNetwork::Delivery::Thread);
}

// What a reading of the inspection table may be at any instant: a tier one of three, a slot
// status one of four, a list size a count. Empty when the row has no such rule.
inline std::vector<std::string> allowedValues(const std::string& name) {
    auto endsWith = [&](const char* end) {
        const std::string e = end;
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (endsWith("Tier") || endsWith(".tier")) return {"H", "M", "L"};
    if (name == "adsStatus") return {"Ads", "NOAds"};
    if (endsWith("AdStatus") || endsWith(".status"))
        return {"NotLoaded", "Loading", "Loaded", "NoInventory"};
    return {};
}

inline bool isCount(const std::string& name) {
    for (const char* list : {"mediumECPM", "lowEcpm", "RewardVideoMediumECPM", "RewardVideoLowECPM",
                             "RewardInterstitialMediumECPM", "RewardInterstitialLowECPM"})
        if (name == list) return true;
    return name.find(".mediumlist") != std::string::npos ||
           name.find(".lowlist") != std::string::npos;
}

// A thread that reads the ads layer's whole inspection table every few microseconds while a test
// runs, as the inspector overlay does, and checks each reading against what must hold at every
// instant. A ladder caught between tiers or a status caught half-set shows up here, and under
// ThreadSanitizer so does any state the table reads without synchronisation. Stop it before the
// manager goes.
class LiveInvariantReader {
public:
    explicit LiveInvariantReader(const Corvane_Admob_AdsManager* manager)
        : thread_([this, manager] { run(manager); }) {}
    ~LiveInvariantReader() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint64_t samples() const { return samples_.load(); }
    // The first few readings that broke a rule.
    std::vector<std::string> violations() const {
        std::lock_guard lock(mutex_);
        return violations_;
    }

private:
    void run(const Corvane_Admob_AdsManager* manager) {
        while (!stop_) {
            for (const auto& row : adsInspectionTable()) {
                const std::string value = row.read(manager);
                const auto allowed = allowedValues(row.name);
                // A unit may be unconfigured; every other row reads something.
                bool ok = !value.empty() || row.name.rfind("unit.", 0) == 0;
                if (!allowed.empty())
                    ok = std::find(allowed.begin(), allowed.end(), value) != allowed.end();
                else if (isCount(row.name))
                    ok = ok && value.find_first_not_of("0123456789") == std::string::npos;
                if (!ok) note(row.name + " read " + value);
            }
            ++samples_;
            std::this_thread::sleep_for(std::chrono::microseconds(5));
        }
    }
    void note(std::string what) {
        std::lock_guard lock(mutex_);
        if (violations_.size() < 5) violations_.push_back(std::move(what));
    }
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> samples_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> violations_;
    std::thread thread_;  // last: it starts once the rest is there
};

// Gives `unit` a random fill (`okTenths` in ten fill, one in ten comes back empty, the others
// fail with an error), when `withShow` a show that fails one time in five, and a latency of 0 to
// 5 frames.
inline void randomiseUnit(engine::AdNetwork& n, const std::string& unit, std::mt19937& rng,
                          unsigned okTenths, bool withShow) {
    using Fill = engine::UnitBehaviour::Fill;
    const auto r = rng() % 10;
    n.setFill(unit, r < okTenths ? Fill::Ok : r < 9 ? Fill::Error : Fill::Empty, "stress no fill");
    if (withShow) n.setShow(unit, rng() % 5 != 0, "stress show failure");
    n.setUnitLatency(unit, static_cast<int>(rng() % 6));
}

}  // namespace thread_delivery
