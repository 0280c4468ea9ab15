// What the ads tests with answers from the network's worker threads share: frames until a
// condition holds, a fresh manager booted with thread delivery, and a unit given random answers.
#pragma once

#include <random>
#include <string>
#include <thread>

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

// Switches the world's network to thread delivery, loads a "Boot" scene (build index 0) holding
// the ads manager and runs frames until the manager has initialised the network. `settings` must
// outlive the world. Returns the manager, or null when the scene did not create one.
inline Corvane_Admob_AdsManager* bootManagerWithThreadDelivery(engine::World& w,
                                                               const AdsManagerSettings& settings) {
    engine::AdNetwork::of(w).setDelivery(engine::AdNetwork::Delivery::Thread);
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
