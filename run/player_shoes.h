// The runner: a figure carrying a box of shoes. After the start tap it runs forward by itself and
// is steered sideways by dragging; the value it carries picks the shoe tier it shows, doors and
// pick-ups change it on contact, and the finish files the tier reached into the closet.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

class PlayerShoes : public engine::Component {
public:
    // The live runner; set by the first runner created.
    static engine::Handle<PlayerShoes> Instance;

    engine::Vec2 presspos{};
    engine::Vec2 actualpos{};
    engine::Handle<engine::Animator> playerAnim;
    engine::Handle<engine::SceneObject> BoxPlayer;
    engine::Handle<engine::SceneObject> taptostart;
    std::vector<engine::Handle<engine::SceneObject>> ShoeBoxes;
    std::vector<engine::Handle<engine::SceneObject>> Shoes;
    std::vector<engine::Handle<engine::SceneObject>> endShoes;
    std::vector<engine::Handle<engine::SceneObject>> closetShoes;
    engine::Handle<engine::Rigidbody> rb;
    engine::Handle<engine::SceneObject> cameraAnim;  // its Animator plays the finish shot
    float speed_player = 0;
    float horizontal_speed = 0;
    bool isColor = false;
    bool isRed = false;
    bool isPink = false;
    bool isYellow = false;
    bool gamerun = false;
    bool is_final = false;
    std::int32_t counter = 10;
    float increase1 = 30;
    float increase2 = 120;
    float decrease1 = 20;
    float decrease2 = 100;
    std::vector<std::int32_t> shoesPrice = std::vector<std::int32_t>(kTiers, 0);

    static constexpr std::size_t kTiers = 14;
    static constexpr float kTrackHalfWidth = 11;

    void onCreated() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onTriggerEnter(engine::SceneObject& other) override;

    void PlayGame();
    void Revive();
    void AllPlayerPref();
    void Player_movements();
    void ShowClosetShoes();
    engine::TimedSequence GameFinishWait();
    engine::TimedSequence GameFailWait();

    // The carried-shoe tier of value `c` (0 ... 13), or none; the display follows it.
    std::optional<std::size_t> displayTier(std::int32_t c) const;
    // The finish tier of value `c` (0 ... 12), or none; the closet files it.
    std::optional<std::size_t> finishTier(std::int32_t c) const;

private:
    void showCarriedShoe();
    void applyCarriedShoe(std::size_t tier);
    void doorContact(engine::SceneObject& door);
    void lose();
    // The carried shoe's colour: at most one of the three; none is the plain shoe.
    void wearColour(bool red, bool yellow, bool pink);
    void stopBody();
    void showCounter(std::int32_t value);
    void switchOnCameraAnimation();

    // What showCarriedShoe last applied. Applying the same again is skipped while no object's
    // active flag has changed since, once applying it changed nothing (a steady state).
    struct ShownShoe {
        std::size_t tier;
        bool isColor, isRed, isYellow, isPink;
        const void* boxes;
        std::size_t boxCount;
        const void* shoes;
        std::size_t shoeCount;
        friend bool operator==(const ShownShoe&, const ShownShoe&) = default;
    };
    std::optional<ShownShoe> steadyShoe_;
    std::uint64_t steadySince_ = 0;  // the world's activation version then
};
