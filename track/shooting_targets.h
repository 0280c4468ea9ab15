// What stands on the track besides the gates: walls and barrels with a hit counter, enemies, a car
// that drives away, and the pistol of the `Player` runner with its bullets. Every bullet that
// touches an obstacle or a target counts it down by one; the last hit breaks it apart with
// impulses, a named sound and, for enemies and the car, a burst of money. (The devil target,
// which the runners also read, is DevilEnemy of the run core.)
//
// Counters are shown on the object's 3D label as a plain decimal number.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

class Player;

class WallObstacle : public engine::Component {
public:
    std::vector<engine::Handle<engine::SceneObject>> wall_parts;  // each with a rigid body
    engine::Handle<engine::SceneObject> obstacle;
    engine::Handle<engine::Text3D> text;
    std::int32_t number = 0;

    static constexpr float kPieceSeconds = 1.5f;

    void start() override;
    void update() override;
    void onTriggerEnter(engine::SceneObject& other) override;
    void decrease_wall();
};

class BarrellObstacle : public engine::Component {
public:
    std::vector<engine::Handle<engine::SceneObject>> barrell_parts;  // each with a rigid body
    engine::Handle<engine::SceneObject> obstacle;
    engine::Handle<engine::Text3D> text;
    std::int32_t number = 0;
    std::vector<engine::Material> mats;  // one is put on the intact barrel

    static constexpr float kPieceSeconds = 2.0f;

    void start() override;
    void update() override;
    void onTriggerEnter(engine::SceneObject& other) override;
    void decrease_barrell();
};

class Car : public engine::Component {
public:
    std::vector<engine::Handle<engine::Rigidbody>> money;
    std::vector<engine::Handle<engine::Rigidbody>> car_parts;  // the last hits take them off
    std::int32_t number = 0;
    engine::Handle<engine::Animator> anim;  // "explosion", "lost"
    float speed = 0;
    bool active = false;
    engine::Handle<engine::SceneObject> pos;  // the escape line (its z)
    engine::Handle<engine::Text3D> text;

    static constexpr float kPartSeconds = 3.0f;

    void start() override;
    void update() override;
    void decrease_car();

private:
    // Stops the running Player and shows the win panel; false when the run had already ended.
    bool endRun();
};

class Enemy : public engine::Component {
public:
    engine::Handle<engine::Rigidbody> rb;
    engine::Handle<engine::CapsuleCollider> cl;
    bool active = false;
    engine::Handle<engine::SceneObject> enemy1;  // standing
    engine::Handle<engine::SceneObject> enemy2;  // falling
    std::vector<engine::Handle<engine::Rigidbody>> money;

    static constexpr float kBodySeconds = 3.0f;
    static constexpr float kMoneySeconds = 2.5f;

    void start() override;
    void enemy_death();
    void money_explosion();
};

class Bullet : public engine::Component {
public:
    static constexpr float kLifeSeconds = 1.2f;

    void onCreated() override;
    void onTriggerEnter(engine::SceneObject& other) override;
};

class Pistol : public engine::Component {
public:
    engine::Handle<engine::SceneObject> pos_bullet;  // the muzzle
    float speed_bullet = 0;
    engine::Template bullet_pref;  // a rigid body and the Bullet component
    engine::Handle<Player> pl;
    float counter = 0;  // seconds between shots, drawn anew after every shot
    float cnt = 0;      // seconds since the last shot
    bool active = false;

    static constexpr float kMinInterval = 0.1f;
    static constexpr float kMaxInterval = 0.4f;

    void start() override;
    void update() override;
};

// Moves `cube` to where `lastPos` stands when it starts.
class test : public engine::Component {
public:
    engine::Handle<engine::SceneObject> lastPos;
    engine::Handle<engine::SceneObject> cube;

    void start() override;
};
