/*
 * Gives the built-in components their per-frame and on-demand behaviour, drawing the clock,
 * services and guarded calls from the world they belong to. Path following measures the path,
 * finds the segment under a distance, and derives both position and heading from it, so the two
 * agree. Path lengths are summed afresh at each query, so edits to the points take effect at once.
 * The camera functions share one clamped horizontal field, which keeps their tangents finite.
 */
#include "platform/components.h"

#include <algorithm>
#include <cmath>

namespace engine {

// A mass of zero or less counts as 1, so the division is always defined.
void Rigidbody::addImpulse(Vec3 worldImpulse) {
    if (kinematic_) return;
    const float m = mass > 0 ? mass : 1.0f;
    velocity += worldImpulse * (1.0f / m);
}

void Animator::update() {
    elapsed_ += world().time().deltaTime();
    if (motion) motion(object(), elapsed_);
}

void AudioSource::onCreated() {
    if (playOnAwake && clip) play();
}

void AudioSource::play() {
    if (!clip) return;  // nothing to play
    // Recorded before the output is looked up, so a run without one still logs the play.
    plays.push_back({clip->name, volume, pitch, world().time().frameCount()});
    if (auto* out = world().services().find<AudioOutput>()) out->play(*clip, volume, pitch);
}

bool Button::press() {
    if (!object().activeInHierarchy() || !enabled() || !interactable || !onClick) return false;
    auto click = onClick;  // the handler may rebind the button
    world().notifyPressed(*this);
    world().runGuarded(click);
    return true;
}

// ---------------------------------------------------------------------------------------------
namespace {
// Vectors no longer than 1e-6 give the fallback, since dividing by such a length would blow up
// rounding noise.
Vec3 normalizedOr(Vec3 v, Vec3 fallback) {
    const float n = v.length();
    return n > 1e-6f ? v * (1.0f / n) : fallback;
}
}  // namespace

float PathFollower::length() const {
    float total = 0;
    for (std::size_t i = 1; i < path.size(); ++i) total += (path[i] - path[i - 1]).length();
    if (loop && path.size() > 1) total += (path.front() - path.back()).length();
    return total;
}

namespace {
// The segment a distance falls on: start index, end index and the fraction along it.
struct Along {
    std::size_t from = 0, to = 0;
    float t = 0;
};

// Walks the segments, subtracting each length until the rest fits. On (0,0,0), (3,0,0), (3,0,4)
// without loop, distance 5 leaves 2 of the second segment's 4, so t is 0.5. Looped, the total is
// 12 and distance -1 wraps to 11, which is 0.8 along the closing segment.
Along locate(const std::vector<Vec3>& path, bool loop, float total, float distance) {
    Along a;
    const std::size_t n = path.size();
    if (n < 2 || !(total > 0) || !std::isfinite(distance)) return a;
    if (loop) {
        distance = std::fmod(distance, total);
        if (distance < 0) distance += total;
    } else {
        distance = std::clamp(distance, 0.0f, total);
    }
    const std::size_t segments = loop ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t j = (i + 1) % n;
        const float len = (path[j] - path[i]).length();
        // The last segment takes whatever remains, so rounding in the subtractions cannot run off
        // the end.
        if (distance <= len || i + 1 == segments) {
            a.from = i;
            a.to = j;
            a.t = len > 0 ? std::clamp(distance / len, 0.0f, 1.0f) : 0;
            return a;
        }
        distance -= len;
    }
    return a;
}
}  // namespace

Vec3 PathFollower::pointAt(float distance) const {
    if (path.empty()) return object().position();
    if (path.size() == 1) return path.front();
    const Along a = locate(path, loop, length(), distance);
    return path[a.from] + (path[a.to] - path[a.from]) * a.t;
}

Vec3 PathFollower::directionAt(float distance) const {
    if (path.size() < 2) return {0, 0, 1};
    const Along a = locate(path, loop, length(), distance);
    return normalizedOr(path[a.to] - path[a.from], {0, 0, 1});
}

void PathFollower::update() {
    if (!follow || path.empty()) return;
    const float step = speed * world().time().deltaTime();
    // The first placement happens even at zero speed.
    if (placed_ && step == 0 && offset == placedOffset_) return;
    distanceTravelled += step;
    placed_ = true;
    placedOffset_ = offset;
    const Vec3 dir = directionAt(distanceTravelled);
    const Vec3 up{0, 1, 0};
    // Flattened to the ground so that a slope does not tilt the sideways offset; a vertical path
    // falls back to +x.
    const Vec3 right = normalizedOr(cross(up, Vec3{dir.x, 0, dir.z}), {1, 0, 0});
    object().setPosition(pointAt(distanceTravelled) + right * offset.x + up * offset.y);
    const float yaw = std::atan2(dir.x, dir.z) * 180.0f / 3.14159265358979323846f;
    const float pitch =
        -std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * 180.0f / 3.14159265358979323846f;
    object().setRotation(Quat::fromEuler(pitch, yaw, 0));
}

// ---------------------------------------------------------------------------------------------
namespace {
constexpr float kDegrees = 180.0f / 3.14159265358979f;

float leastHorizontalField(const Camera& c) {
    return std::clamp(c.minHorizontalFieldOfViewDegrees, 0.0f, 170.0f);
}
}  // namespace

float Camera::verticalFieldOfView(float aspect) const {
    float fov = fieldOfViewDegrees;
    if (const float across = leastHorizontalField(*this); across > 0 && aspect > 0) {
        // Half-angle tangents scale with aspect: 60 degrees across at aspect 0.5 needs about 98
        // vertically.
        const float fit = 2 * std::atan(std::tan(across / kDegrees / 2) / aspect) * kDegrees;
        fov = std::max(fov, fit);
    }
    return std::clamp(fov, 1.0f, 170.0f);
}

float Camera::leastHalfWidthAt(float depth) const {
    return std::max(depth, 0.0f) * std::tan(leastHorizontalField(*this) / kDegrees / 2);
}

}  // namespace engine
