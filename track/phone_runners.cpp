/*
 * Runs two runners that carry a year counter starting at 1980, and a bystander that crawls when
 * passed. Trigger contacts change the counter: a tag is turned into a time unit, the gate's number
 * into whole years, and the sum goes to the result screen. Touching the finish only copies the
 * counter and raises is_final; the frame update then counts that copy down and ends the run.
 * Player moves through its rigid body's velocity plus a dragged x, while Evolution moves through
 * the speed and offset of a path follower. The start methods must have run before contacts count,
 * since they overwrite the counter.
 */
#include "track/phone_runners.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/float_chars.h"
#include "platform/math.h"
#include "run/contact_tags.h"
#include "run/devil_enemy.h"
#include "run/operation_type.h"
#include "run/result_screen.h"
#include "track/shooting_targets.h"

namespace {

// Without a current result screen the helpers here do nothing, so the run logic works the same in
// a scene that has none.
void showCounter(std::int32_t value) {
    if (ResultScreen* screen = ResultScreen::current()) screen->counter_ui(value);
}
void showWin() {
    if (ResultScreen* screen = ResultScreen::current()) screen->Show_win();
}
void showLose() {
    if (ResultScreen* screen = ResultScreen::current()) screen->Show_lose();
}

// The shortest text that reads back as the same float ("0.25", "1").
std::string number(float v) {
    // The conversion writes no terminator, so the string is built from the range up to end; if it
    // reports an error, std::to_string with its fixed six decimals steps in.
    char buf[32];
    auto [end, ec] = engine::floatToChars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

// An active devil ends a run on contact and strikes; an inactive one (shot) is passed through.
bool devilStrikes(engine::SceneObject& other) {
    // The answer comes with a side effect, the attack animation, so callers test the tag first and
    // call this once per contact.
    DevilEnemy* devil = other.getComponent<DevilEnemy>();
    if (!devil || !devil->active) return false;
    if (engine::Animator* anim = devil->anim.get()) anim->play("attack");
    return true;
}

void switchOnGateAnimation(engine::SceneObject& gate) {
    if (auto* anim = gate.getComponentInChildren<engine::Animator>()) anim->setEnabled(true);
}

}  // namespace

// Both runners use this to tell time gates from everything else: an empty result means the contact
// is not a time gate.
std::optional<TimeUnit> timeUnitOfTag(const std::string& name) {
    const std::string_view tag = name;  // lengths compared first
    if (tag == tags::kDays) return TimeUnit::days;
    if (tag == tags::kWeeks) return TimeUnit::weeks;
    if (tag == tags::kMonths) return TimeUnit::months;
    if (tag == tags::kYears) return TimeUnit::years;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Player

void Player::start() {
    counter = 1980;
    rb = object().componentHandle<engine::Rigidbody>();
}

// Forward speed is written anew at each physics step, so a collision cannot slow the runner for
// long; y is held at zero and x keeps what physics gave it.
void Player::fixedUpdate() {
    if (!gamerun) return;
    if (engine::Rigidbody* body = rb.get()) body->velocity = {body->velocity.x, 0, speed_player};
}

void Player::update() {
    if (!gamerun) return;
    if (is_final) {
        // The count runs on the float copy, so fractions of a year carry over between frames: from
        // 1980 at 100 per second it takes 19.8 seconds.
        final_counter -= kCountDownPerSecond * world().time().smoothDeltaTime();
        showCounter(engine::saturatingTrunc(final_counter));
        if (final_counter <= 0) {
            // Clearing gamerun makes fixedUpdate stop writing velocity, so the body must be
            // stopped here or it would keep its last speed. It also keeps this block from running
            // again next frame.
            stopBody();
            gamerun = false;
            is_final = false;
            showWin();
            destroyBullets();
        }
    }
    steer();
}

void Player::steer() {
    auto& input = world().input();
    // Starting the drag at the finger's own position makes the first held frame a zero step, so
    // the runner does not jump to a new touch.
    if (input.pointerDown()) presspos = input.pointerPosition();
    if (!input.pointerHeld()) return;
    actualpos = input.pointerPosition();
    const engine::Vec3 p = object().position();
    // While game time stands still (a zero time scale) the finger moves nothing.
    const float step = world().time().deltaTime() > 0
                           ? engine::dragSteering(actualpos.x - presspos.x, world().screenSize().x,
                                                  horizontal_speed)
                           : 0.0f;
    const float x = step + p.x;
    // NaN from a degenerate gain would otherwise escape the clamp and stick.
    const float clamped = std::isnan(x) ? p.x : std::clamp(x, -kTrackHalfWidth, kTrackHalfWidth);
    object().setPosition({clamped, p.y, p.z});
    // Each frame measures only the movement since the last one. This is also updated while time
    // stands still, so a drag made during a pause is not applied on resuming.
    presspos = actualpos;
}

void Player::stopBody() {
    if (engine::Rigidbody* body = rb.get()) body->velocity = {};
}

void Player::lose() {
    stopBody();
    gamerun = false;
    showLose();
}

void Player::destroyBullets() {
    // The bullets are gathered first and destroyed afterwards, so the world's objects are not
    // changed while they are being walked.
    std::vector<engine::SceneObject*> bullets;
    world().forEachObject([&](engine::SceneObject& o) {
        if (o.getComponent<Bullet>()) bullets.push_back(&o);
    });
    for (engine::SceneObject* b : bullets) world().destroy(*b);
}

void Player::onTriggerEnter(engine::SceneObject& other) {
    const std::string& tag = other.tag();
    if (tag == tags::kBarrell || tag == tags::kWall) lose();
    if (tag == tags::kDevil && devilStrikes(other)) lose();
    if (tag == tags::kFinish) {
        is_final = true;
        // The count-down uses a copy, so counter still holds the year that was reached.
        final_counter = static_cast<float>(counter);
        world().destroy(other);
    }
    if (const std::optional<TimeUnit> unit = timeUnitOfTag(tag)) {
        const OperationType* record = other.getComponent<OperationType>();
        if (!record || !record->active) return;
        timeGate(*record, *unit);
    }
    if (tag == tags::kOpera) {
        OperationType* record = other.getComponent<OperationType>();
        if (!record || !record->active) return;
        operaDoor(*record);
    }
}

// Fills the given unit and the coarser ones, counting 7 days to a week, 4 weeks to a month and 12
// months to a year. Finer fields keep values from an earlier gate. For 700 days: 100 weeks, 25
// months, about 2.08 years, so 2 is returned.
std::int32_t Player::convert(TimeUnit unit, std::int32_t n) {
    const float f = static_cast<float>(n);
    switch (unit) {
        case TimeUnit::years:
            yrs = f;
            // Returned as the integer it came in, since a float cannot hold every large whole
            // number exactly.
            return n;
        case TimeUnit::months:
            yrs = f / 12;
            mths = f;
            break;
        case TimeUnit::weeks:
            yrs = f * 0.25f / 12;
            wks = f;
            mths = f * 0.25f;
            break;
        case TimeUnit::days:
            wks = f / 7;
            mths = wks * 0.25f;
            yrs = mths / 12;
            dys = f;
            break;
    }
    return engine::saturatingTrunc(yrs);
}

// Prints just the fields that convert sets for this unit, so convert must have run for the same
// gate first.
std::string Player::unitsText(TimeUnit unit) const {
    switch (unit) {
        case TimeUnit::years:
            return " years " + number(yrs);
        case TimeUnit::months:
            return "months " + number(mths) + " years" + number(yrs);
        case TimeUnit::weeks:
            return "weeks" + number(wks) + "months " + number(mths) + " years" + number(yrs);
        case TimeUnit::days:
            return "days" + number(dys) + "weeks" + number(wks) + "months " + number(mths) +
                   " years" + number(yrs);
    }
    return {};
}

void Player::timeGate(const OperationType& record, TimeUnit unit) {
    // A time gate stays active: both doors of a pair can count.
    if (record.type == type_operation::increase) {
        // The conversion also fills the unit fields that the log line below reads, so it has to
        // come before it.
        counter = engine::wrapAdd(counter, convert(unit, record.number));
        world().log().info("operation ");
        world().log().info("icounter " + std::to_string(counter) + unitsText(unit));
        if (unit == TimeUnit::days) world().log().info("text 11 is triggered");
        showCounter(counter);
    } else if (record.type == type_operation::decrease) {
        counter = engine::wrapSub(counter, convert(unit, record.number));
        world().log().info("dcounter " + std::to_string(counter) + unitsText(unit));
        if (counter < 1) lose();
        showCounter(counter);
    }
}

// Applies the door's number straight to the year, with no unit conversion: 1980 divided by 4
// leaves 495. Only subtracting and dividing are checked for a loss, which comes at any value below
// 1.
void Player::operaDoor(OperationType& record) {
    bool shown = true;
    switch (record.type) {
        case type_operation::increase:
            counter = engine::wrapAdd(counter, record.number);
            break;
        case type_operation::decrease:
            counter = engine::wrapSub(counter, record.number);
            if (counter < 1) lose();
            break;
        case type_operation::multi:
            counter = engine::wrapMul(counter, record.number);
            break;
        case type_operation::div:
            counter = engine::wrapDiv(counter, record.number);
            if (counter < 1) lose();
            break;
        default:
            // An unknown type leaves both counter and display alone, yet the door is still used up
            // below.
            shown = false;
            break;
    }
    if (shown) showCounter(counter);
    record.active = false;
    // Using one door also closes its partner, so a pair counts once.
    if (OperationType* partner = record.other_collider.get()) partner->active = false;
}

// ---------------------------------------------------------------------------------------------
// Evolution

void Evolution::start() {
    mousex = 0;
    isComplete = false;
    firsttouch = true;
    yvalue = object().localPosition().y;
    // The runner stands still until PlayGame or a drag in update gives it the run speed.
    setFollowSpeed(0);
    counter = 1980;
    i = 0;
    showCounter(1980);
    isclothe = true;
}

void Evolution::PlayGame() {
    if (engine::PathFollower* path = spline.get()) path->setEnabled(true);
    if (engine::SceneObject* prompt = taptostart.get()) prompt->setActive(false);
    mousex = 0;
    firsttouch = false;
    setFollowSpeed(kRunSpeed);
}

// Resets the year and hides the lose panel, but touches neither position nor path offset, so the
// run goes on from where it stopped.
void Evolution::Revive() {
    setFollowSpeed(kRunSpeed);
    gamerun = true;
    counter = 1980;
    showCounter(1980);
    if (ResultScreen* screen = ResultScreen::current())
        if (engine::SceneObject* panel = screen->losePanel()) panel->setActive(false);
}

void Evolution::setFollowSpeed(float speed) {
    if (engine::PathFollower* path = spline.get()) path->speed = speed;
}

void Evolution::stopRun() {
    setFollowSpeed(0);
    gamerun = false;
}

void Evolution::update() {
    auto& input = world().input();
    if (input.pointerHeld() && !isComplete && input.pointerMoved()) {
        setFollowSpeed(kRunSpeed);
        // The axis's pixels as those of the reference screen: the same swipe on any screen.
        float s = input.horizontalAxis() * engine::dragPixelScale(world().screenSize().x) * 5 *
                  0.017453292f;
        // std::clamp lets NaN through, and it would then stay in direction.x for good, so a swipe
        // that is not finite counts as no movement.
        s = std::isfinite(s) ? std::clamp(s, -kMaxOffset, kMaxOffset) : 0;
        mousex = s;
        // The offset adds up over frames and is clamped as a sum: 8 plus a swipe of 5 gives 10,
        // not 13.
        direction = {std::clamp(direction.x + s, -kMaxOffset, kMaxOffset), 0, 0};
        if (engine::PathFollower* path = spline.get()) path->offset = {direction.x, 0};
    }

    if (is_final) {
        final_counter -= kCountDownPerSecond * world().time().smoothDeltaTime();
        showCounter(engine::saturatingTrunc(final_counter));
        if (engine::SceneObject* target = lastPos.get()) {
            const engine::Vec3 from = object().position();
            const engine::Vec3 to = target->position();
            const engine::Vec3 d = to - from;
            const float distance = d.length();
            // When the rest of the way fits into one step the runner lands exactly on the target,
            // which avoids overshooting and a division by a zero distance. A frame of 0.02 seconds
            // moves it 0.04 units.
            const float step = kWalkToLastPos * world().time().deltaTime();
            object().setPosition(distance <= step || distance <= 0 ? to
                                                                   : from + d * (step / distance));
        }
        setFollowSpeed(0);
        // Dropping is_final makes the finish sequence start once, and setting counter to exactly 0
        // keeps the failure check below, which needs a negative value, from firing afterwards.
        if (final_counter <= 0 || counter <= 0) {
            final_counter = 0;
            counter = 0;
            showCounter(0);
            is_final = false;
            startSequence(GameFinishWait());
        }
        // Leaving here keeps the failure check and the phone display out of the count-down.
        return;
    }
    // The reset to 0 makes this condition false on the next frame, so the failure sequence starts
    // once per drop below zero.
    if (counter < 0) {
        final_counter = 0;
        counter = 0;
        showCounter(0);
        startSequence(GameFailWait());
    }
    if (counter >= 1981)
        if (const std::optional<std::size_t> child = phoneChild(counter)) showPhone(*child);
}

std::optional<std::size_t> Evolution::phoneChild(std::int32_t year) {
    // First years of each phone; 1995 brings none and child 9 belongs to no year.
    struct Era {
        std::int32_t from;
        std::optional<std::size_t> child;
    };
    // Entries must stay in ascending order, because the search stops at the first one later than
    // the year.
    static constexpr std::array<Era, 16> kEras = {{
        {1981, 1},
        {1982, 2},
        {1985, 3},
        {1986, 4},
        {1990, 5},
        {1995, std::nullopt},
        {1996, 6},
        {2000, 7},
        {2001, 8},
        {2003, 10},
        {2007, 11},
        {2009, 12},
        {2012, 13},
        {2015, 14},
        {2017, 15},
        {2020, 16},
    }};
    // The last entry not later than the year wins: 1988 passes 1986 and stops at 1990, giving
    // child 4. For 1995 the empty entry replaces child 5, and years after 2020 keep child 16.
    std::optional<std::size_t> child;
    for (const Era& era : kEras) {
        if (year < era.from) break;
        child = era.child;
    }
    return child;
}

// PhoneNum picks the rack, and an index outside the list shows nothing. This only switches a phone
// on; those of earlier years are left as they are.
void Evolution::showPhone(std::size_t child) {
    if (PhoneNum < 0 || static_cast<std::size_t>(PhoneNum) >= TPhones.size()) return;
    engine::SceneObject* rack = TPhones[static_cast<std::size_t>(PhoneNum)].get();
    if (!rack) return;
    if (engine::SceneObject* phone = rack->child(child)) phone->setActive(true);
}

void Evolution::onTriggerEnter(engine::SceneObject& other) {
    const std::string& tag = other.tag();
    if (tag == tags::kBarrell || tag == tags::kWall) {
        stopRun();
        showLose();
    }
    if (tag == tags::kDevil && devilStrikes(other)) {
        stopRun();
        showLose();
    }
    // An end gate leads to the win panel directly, without the count-down that the finish starts.
    if (tag == tags::kEndGate) startSequence(GameFinishWait());
    if (tag == tags::kGateAnim) switchOnGateAnimation(other);
    if (tag == tags::kFinish) {
        is_final = true;
        final_counter = static_cast<float>(counter);
        world().destroy(other);
    }
    const std::optional<TimeUnit> unit = timeUnitOfTag(tag);
    if (!unit) return;
    const OperationType* record = other.getComponent<OperationType>();
    if (!record || !record->active) return;
    const bool up = record->type == type_operation::increase;
    // Other arithmetic types leave before the conversion, so they change neither the counter nor
    // the unit fields.
    if (!up && record->type != type_operation::decrease) return;
    // A gate of 30 months gives 30 / 12 = 2 years, so adding it to 1980 makes 1982, and update
    // then shows child 2.
    const std::int32_t years = convert(*unit, record->number);
    counter = up ? engine::wrapAdd(counter, years) : engine::wrapSub(counter, years);
    if (up) {
        world().log().info("operation ");
        if (*unit != TimeUnit::months) world().log().info("text 11 is triggered");
    }
    if (*unit == TimeUnit::months)
        world().log().info("counter " + std::to_string(counter) + "months " + std::to_string(mths) +
                           " years" + std::to_string(yrs));
    if (!up && counter <= 0) {
        gamerun = false;
        setFollowSpeed(0);
        showLose();
    }
    showCounter(counter);
}

// Each coarser unit is divided from n itself, not from the rounded unit before it, so cut-off
// remainders do not pile up. For 335 days this gives 47 weeks, 11 months and 0 years; 336 days
// make the first full year.
std::int32_t Evolution::convert(TimeUnit unit, std::int32_t n) {
    switch (unit) {
        case TimeUnit::years:
            yrs = n;
            break;
        case TimeUnit::months:
            yrs = n / 12;
            mths = n;
            break;
        case TimeUnit::weeks:
            wks = n;
            mths = n / 4;
            yrs = n / 48;
            break;
        case TimeUnit::days:
            dys = n;
            wks = n / 7;
            mths = n / 28;
            yrs = n / 336;
            break;
    }
    return yrs;
}

engine::TimedSequence Evolution::GameFinishWait() {
    // The runner is halted before the wait, so it stands still for the half second until the win
    // panel appears.
    setFollowSpeed(0);
    gamerun = false;
    co_await engine::waitSeconds(0.5f);
    showWin();
}

engine::TimedSequence Evolution::GameFailWait() {
    // Same order as the winning sequence, with a shorter pause before the lose panel.
    setFollowSpeed(0);
    gamerun = false;
    co_await engine::waitSeconds(0.2f);
    showLose();
}

// ---------------------------------------------------------------------------------------------
// FEMaleAnim

void FEMaleAnim::start() {
    FEAnim = object().componentHandle<engine::Animator>();
    // The animator may sit on a child model instead of this object, so the children are searched
    // when the object itself has none.
    if (!FEAnim)
        if (auto* anim = object().getComponentInChildren<engine::Animator>())
            FEAnim = anim->handle<engine::Animator>();
    if (engine::Animator* anim = FEAnim.get()) anim->setBool("crawl", false);
}

void FEMaleAnim::onTriggerEnter(engine::SceneObject& other) {
    if (other.tag() != tags::kPlayer) return;
    if (engine::Animator* anim = FEAnim.get()) anim->setBool("crawl", true);
    startSequence(crawlWhile());
}

engine::TimedSequence FEMaleAnim::crawlWhile() {
    co_await engine::waitSeconds(kCrawlSeconds);
    // The handle is resolved again after the wait, because the animator may have been destroyed in
    // the meantime.
    if (engine::Animator* anim = FEAnim.get()) anim->setBool("crawl", false);
}
