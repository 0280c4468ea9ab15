/*
 * Moves the camera after the frame's other updates, in up to two passes. The finish pass eases
 * towards the viewpoint and tilts down; the follow pass then eases towards the target plus the
 * start-up offset. With both flags set, the follow pass starts from the position the finish pass
 * just wrote.
 */
#include "run/cam_follow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "run/contact_tags.h"

void CamFollow::start() {
    if (engine::SceneObject* t = target.get()) ofsset = object().position() - t->position();
}

void CamFollow::lateUpdate() {
    auto& time = world().time();
    if (is_final) {
        if (!final_pos) {
            // The tag search repeats until it succeeds; after that the handle is reused.
            if (engine::SceneObject* found = world().findWithTag(tags::kFinalPos))
                final_pos = found->handle();
        }
        if (engine::SceneObject* viewpoint = final_pos.get()) {
            const float t = std::clamp(time.deltaTime(), 0.0f, 1.0f);
            const engine::Vec3 p = object().position();
            object().setPosition(p + (viewpoint->position() - p) * t);

            // Turn towards the tilted-down goal by at most half a degree per second.
            const engine::Quat goal = engine::Quat::fromEuler(38, 0, 0);
            const engine::Quat current = object().rotation();
            // The absolute value treats q and -q as the same rotation, and the cap keeps rounding
            // above 1 from making acos return NaN.
            const float d = std::min(1.0f, std::fabs(engine::dot(current, goal)));
            const float angle = 2.0f * std::acos(d) * 180.0f / std::numbers::pi_v<float>;
            if (d > 0.999999f || angle == 0) {
                object().setRotation(goal);
            } else {
                const float step = std::min(1.0f, 0.5f * time.deltaTime() / angle);
                object().setRotation(engine::slerp(current, goal, step));
            }
        }
    }
    if (is_active) {
        if (engine::SceneObject* t = target.get()) {
            // Clamped so that a long frame lands on the goal instead of overshooting: speed 5 at
            // 0.02 s covers a tenth of the gap.
            const float s = std::clamp(speed * time.smoothDeltaTime(), 0.0f, 1.0f);
            const engine::Vec3 tp = t->position();
            const engine::Vec3 goal{0, tp.y + ofsset.y, tp.z + ofsset.z};
            const engine::Vec3 p = object().position();
            object().setPosition(p + (goal - p) * s);
        }
    }
}
