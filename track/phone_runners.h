// The phone-evolution runners. Their carried value is a calendar year that starts in 1980; gates
// tagged "years", "months", "weeks" or "days" move it by whole years, and at the finish it counts
// down on the display before the level is won.
//
//   Player     a physics runner steered by dragging; it also takes the arithmetic "opera" doors
//              (add, subtract, multiply, divide) and carries the pistol of the shooting targets.
//   Evolution  a runner on an authored path, steered by touch; it takes the time-unit gates only
//              and switches on the phone of the current year on its rack.
//   FEMaleAnim a companion beside the track that crawls for a while when a runner passes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

class OperationType;

enum class TimeUnit { days, weeks, months, years };
// The unit a gate's tag names, or none for any other tag.
std::optional<TimeUnit> timeUnitOfTag(const std::string& tag);

class Player : public engine::Component {
public:
    float speed_player = 0;
    float horizontal_speed = 0;
    engine::Handle<engine::Rigidbody> rb;
    engine::Vec2 presspos{};
    engine::Vec2 actualpos{};
    std::int32_t counter = 0;
    float final_counter = 0;
    engine::Handle<engine::SceneObject> lastPos;
    bool gamerun = false;  // set by the scene: there is no tap to start
    bool is_final = false;
    std::vector<engine::Handle<engine::SceneObject>> Phones;
    // The last time-unit gate in every unit (float arithmetic, logged only).
    float dys = 0, wks = 0, mths = 0, yrs = 0;

    static constexpr float kTrackHalfWidth = 15;
    static constexpr float kCountDownPerSecond = 100;

    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onTriggerEnter(engine::SceneObject& other) override;

    // Sets the unit fields for a gate of `n` in `unit` and returns the whole years it moves.
    std::int32_t convert(TimeUnit unit, std::int32_t n);

private:
    void timeGate(const OperationType& record, TimeUnit unit);
    void operaDoor(OperationType& record);
    void lose();
    void stopBody();
    void steer();
    void destroyBullets();
    std::string unitsText(TimeUnit unit) const;
};

class Evolution : public engine::Component {
public:
    engine::Handle<engine::SceneObject> taptostart;
    engine::Handle<engine::PathFollower> spline;
    engine::Vec3 direction{};
    std::vector<engine::Handle<engine::SceneObject>> TPhones;  // racks: child k is a year's phone
    std::vector<engine::Handle<engine::SceneObject>> phones;
    engine::Handle<engine::SceneObject> lastPos;
    std::int32_t totalCash = 0;
    std::int32_t counter = 0;
    std::int32_t PhoneNum = 0;
    float final_counter = 0;
    float yvalue = 0;
    bool gamerun = false;
    bool is_final = false;
    float mousex = 0;
    bool isCash = false, firsttouch = true, isclothe = false, isComplete = false;
    // The last time-unit gate in every unit (whole-number arithmetic).
    std::int32_t dys = 0, wks = 0, mths = 0, yrs = 0;
    std::int32_t i = 0;

    static constexpr float kRunSpeed = 30;
    static constexpr float kCountDownPerSecond = 300;
    static constexpr float kWalkToLastPos = 2;  // units per second during the count-down
    static constexpr float kMaxOffset = 10;

    void start() override;
    void update() override;
    void onTriggerEnter(engine::SceneObject& other) override;

    // Bound to buttons in the scene.
    void PlayGame();
    void Revive();

    engine::TimedSequence GameFinishWait();
    engine::TimedSequence GameFailWait();

    std::int32_t convert(TimeUnit unit, std::int32_t n);
    // Which child of a rack shows the phone of `year`; none below 1981 and in 1995.
    static std::optional<std::size_t> phoneChild(std::int32_t year);

private:
    void setFollowSpeed(float speed);
    void stopRun();
    void showPhone(std::size_t child);
};

class FEMaleAnim : public engine::Component {
public:
    engine::Handle<engine::Animator> FEAnim;

    static constexpr float kCrawlSeconds = 2;

    void start() override;
    void onTriggerEnter(engine::SceneObject& other) override;

private:
    engine::TimedSequence crawlWhile();
};
