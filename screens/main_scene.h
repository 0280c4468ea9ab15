// The boot (menu) scene: the play button shows the loading overlay, asks the ads layer for an
// interstitial and then loads the game-play scene.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/sequence.h"

class MainScene : public engine::Component {
public:
    engine::Handle<engine::SceneObject> loading;  // scene-set

    void start() override;

    // Bound to the play button.
    void PlayGame();
    // The same way into another game scene (the phone-evolution variants' buttons).
    void PlayScene(const std::string& scene);
    engine::TimedSequence StartGame(std::string scene = gameplayScene);

    static constexpr float secondsBeforeAd = 1.5f;
    static constexpr float secondsAfterAd = 3.0f;
    static constexpr const char* gameplayScene = "GamePlay";
};
