#include "platform/math.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {
constexpr float degToRad = 3.14159265358979323846f / 180.0f;

Quat axisAngle(float ax, float ay, float az, float deg) {
    const float half = deg * degToRad * 0.5f;
    const float s = std::sin(half);
    return {ax * s, ay * s, az * s, std::cos(half)};
}
}  // namespace

Quat Quat::fromEuler(float xDeg, float yDeg, float zDeg) {
    // Applied z first, then x, then y: the right-most factor acts first.
    return axisAngle(0, 1, 0, yDeg) * axisAngle(1, 0, 0, xDeg) * axisAngle(0, 0, 1, zDeg);
}

Quat Quat::normalized() const {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(n > 0)) return {};
    return {x / n, y / n, z / n, w / n};
}

float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float angleDegrees(Quat a, Quat b) {
    // 2 acos|dot| loses all precision near 0; the relative rotation's half angle via atan2 does
    // not.
    const Quat r = a.normalized().inverse() * b.normalized();
    const double v = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
    const double half = std::atan2(v, std::fabs(double(r.w)));
    return static_cast<float>(2.0 * half * 180.0 / 3.14159265358979323846);
}

Quat slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    if (d > 0.9995f) {
        // Nearly the same orientation: a normalised linear blend is exact enough and stable.
        wa = 1 - t;
        wb = t;
    } else {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

std::int32_t saturatingTrunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);  // in range: truncates toward zero
}

std::int32_t saturatingTrunc(float v) { return saturatingTrunc(static_cast<double>(v)); }

}  // namespace engine
