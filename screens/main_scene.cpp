/*
 * Runs the way out of the menu as one timed sequence, 4.5 seconds of waiting with an ad request in
 * between.
 */
#include "screens/main_scene.h"

#include "ads/mediation_handler.h"

void MainScene::start() {
    if (engine::SceneObject* l = loading.get()) l->setActive(false);
}

void MainScene::PlayGame() { PlayScene(gameplayScene); }

void MainScene::PlayScene(const std::string& scene) { startSequence(StartGame(scene)); }

// Takes the name by value so that the sequence owns it across the waits; PlayScene's reference may
// be gone by then.
engine::TimedSequence MainScene::StartGame(std::string scene) {
    if (engine::SceneObject* l = loading.get()) l->setActive(true);
    co_await engine::waitSeconds(secondsBeforeAd);
    callFacade(world(), [](Corvane_MediationHandler& ads) { ads.ShowInterstitial(); });
    co_await engine::waitSeconds(secondsAfterAd);
    world().loadScene(scene);
}
