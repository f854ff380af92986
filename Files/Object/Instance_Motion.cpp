// Motion, alarms and path following of instances.
#include <cmath>
#include <cstdint>

#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Run/Run_Collision.h"

namespace {

constexpr float kSnapDistance = 9.999999747378752e-05f;

// Motion values computed from one another land on whole numbers when they are this close. A whole
// number is a plain integer, so a snapped -0 (direction from hspeed 1, vspeed at direction 0) is 0.
float Snap(float v) {
    // Rounded to the nearest whole number in place of a library call: adding and taking away 2^23
    // leaves no fraction bits, and a magnitude that large (or NaN, or an infinity) is whole already.
    // The sign of a zero does not matter here: a snapped value is made +0 below.
    constexpr float kWhole = 8388608.0f;
    float r = v;
    if (std::fabs(v) < kWhole) r = v < 0 ? (v - kWhole) + kWhole : (v + kWhole) - kWhole;
    return std::fabs(r - v) < kSnapDistance ? r + 0.0f : v;
}

// The remainder of a direction above 360 by 360, equal to the library's remainder (which is exact).
// Below 2^31 the quotient is below 2^23, so the product and the difference are exact in double
// precision; and the truncated quotient is the true one, since a float above 360 that is not a
// multiple of 360 lies at least 2^-15 from one, far more than the division's rounding (below 2^-30).
float RemainderOf360(float d) {
    if (!(d < 2147483648.0f)) return std::fmod(d, 360.0f);
    const double x = d;
    const double q = static_cast<double>(static_cast<int64_t>(x / 360.0));
    return static_cast<float>(x - q * 360.0);
}

}  // namespace

// --- speed and direction ----------------------------------------------------------------------------

void CInstance::UpdateDirectionAndSpeed() {
    if (hspeed == 0) {
        direction = vspeed > 0 ? 270.0f : vspeed < 0 ? 90.0f : 0.0f;
    } else {
        // Degrees divide by the same single-precision pi that Instance_Radians multiplies by, in
        // double precision, and are rounded to float once at the end.
        auto a = static_cast<float>(std::atan2(static_cast<double>(vspeed), static_cast<double>(hspeed)) * 180.0 / kPiSingle);
        direction = a <= 0 ? -a : 360.0f - a;
    }
    direction = std::fmod(Snap(direction), 360.0f);
    speed = Snap(std::sqrt(vspeed * vspeed + hspeed * hspeed));
    bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::UpdateComponents() {
    const double r = Instance_Radians(direction);
    hspeed = Snap(static_cast<float>(speed * std::cos(r)));
    vspeed = Snap(static_cast<float>(-speed * std::sin(r)));
    bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::SetHSpeed(float v) {
    if (v == hspeed) return;
    hspeed = v;
    UpdateDirectionAndSpeed();
}

void CInstance::SetVSpeed(float v) {
    if (v == vspeed) return;
    vspeed = v;
    UpdateDirectionAndSpeed();
}

void CInstance::SetSpeed(float v) {
    if (v == speed) return;
    speed = v;
    UpdateComponents();
}

void CInstance::SetDirection(float d) {
    // A remainder instead of stepping by 360, which never ends for a huge value. For ordinary values
    // every step is exact, so the remainder gives the same value; only stepping up from a negative
    // multiple of 360 ends on +0 where the remainder gives -0.
    if (d < 0) {
        d = std::fmod(d, 360.0f);
        d = d < 0 ? d + 360.0f : 0.0f;
    } else if (d > 360.0f) {
        d = RemainderOf360(d);
    }
    // The steps above leave d below 360 (the remainder of such a value is the value itself) except
    // for 360, NaN and infinities.
    direction = d < 360.0f ? d : std::fmod(d, 360.0f);
    UpdateComponents();
}

void CInstance::AddMotion(float dir, float amount) {
    const double r = Instance_Radians(dir);
    hspeed = static_cast<float>(hspeed + amount * std::cos(r));
    vspeed = static_cast<float>(vspeed - amount * std::sin(r));
    UpdateDirectionAndSpeed();
}

void CInstance::ApplyFrictionGravity() {
    if (friction != 0) {
        const float n = speed > 0 ? speed - friction : speed + friction;
        bool changed = false;
        if ((speed > 0 && n < 0) || (speed < 0 && n > 0)) {
            speed = 0;
            changed = true;
        } else if (speed != 0 && n != speed) {
            speed = n;
            changed = true;
        }
        if (changed) UpdateComponents();
    }
    if (gravity != 0) AddMotion(gravity_direction, gravity);
}

// --- alarms -----------------------------------------------------------------------------------------

int CInstance::GetAlarm(int n) const { return n >= 0 && n < kInstanceAlarmCount ? alarm[n] : -1; }

void CInstance::SetAlarm(int n, int value) {
    if (n >= 0 && n < kInstanceAlarmCount) alarm[n] = value;
}

// --- paths ------------------------------------------------------------------------------------------

void CInstance::SetPathPosition(float v) { path_position = v < 0 ? 0.0f : v > 1 ? 1.0f : v; }

void CInstance::SetPathPositionPrevious(float v) { path_positionprevious = v < 0 ? 0.0f : v > 1 ? 1.0f : v; }

void CInstance::StartPath(int path, float pathSpeed, float scale, float orientation, bool relative, int endAction) {
    path_index = path;
    if (path < 0) return;
    CPath* p = Path_Find(path);
    if (!p || !(Path_GetLength(p) > 0)) {
        path_index = -1;
        return;
    }
    path_speed = pathSpeed;
    path_position = path_positionprevious = pathSpeed >= 0 ? 0.0f : 1.0f;
    path_scale = scale;
    if (scale < 0) {
        path_index = -1;
        return;
    }
    path_orientation = orientation;
    path_endaction = endAction;
    if (relative) {
        pathOriginX = x;
        pathOriginY = y;
    } else {
        const float f = pathSpeed >= 0 ? 0.0f : 1.0f;
        SetPosition(Path_GetX(p, f), Path_GetY(p, f));
        pathOriginX = Path_GetX(p, 0);
        pathOriginY = Path_GetY(p, 0);
    }
}

bool CInstance::AdvancePath() {
    if (path_index < 0) return false;
    CPath* p = Path_Find(path_index);
    if (!p) return false;
    const float length = Path_GetLength(p);
    if (!(length > 0)) return false;

    const double r = Instance_Radians(path_orientation);
    const double c = std::cos(r);
    const double s = std::sin(r);
    const float k = Path_GetSpeed(p, path_position);
    path_position += path_speed * (k / (path_scale * 100.0f)) / length;

    bool ended = false;
    if (path_position >= 1 || path_position <= 0) {
        ended = path_speed != 0;
        switch (path_endaction) {
        case PATH_END_STOP:
            if (path_speed < 0) {
                path_position = 0;
                path_index = -1;
            } else if (path_speed > 0) {
                path_position = 1;
                path_index = -1;
            }
            break;
        case PATH_END_RESTART:
            path_position = path_position < 0 ? path_position + 1 : path_position - 1;
            break;
        case PATH_END_CONTINUE: {
            const float dx = Path_GetX(p, 1) - Path_GetX(p, 0);
            const float dy = Path_GetY(p, 1) - Path_GetY(p, 0);
            const auto e = static_cast<float>((c * dx + s * dy) * path_scale);
            const auto d = static_cast<float>((c * dy - s * dx) * path_scale);
            if (path_position < 0) {
                pathOriginX -= e;
                pathOriginY -= d;
                path_position += 1;
            } else {
                pathOriginX += e;
                pathOriginY += d;
                path_position -= 1;
            }
            break;
        }
        case PATH_END_REVERSE:
            if (path_position < 0) {
                path_position = -path_position;
                path_speed = std::fabs(path_speed);
            } else {
                path_position = 2 - path_position;
                path_speed = -std::fabs(path_speed);
            }
            break;
        default:
            path_position = 1;
            path_index = -1;
            break;
        }
    }

    const float x0 = Path_GetX(p, 0);
    const float y0 = Path_GetY(p, 0);
    const float dx = Path_GetX(p, path_position) - x0;
    const float dy = Path_GetY(p, path_position) - y0;
    const auto targetX = static_cast<float>(pathOriginX + (c * dx + s * dy) * path_scale);
    const auto targetY = static_cast<float>(pathOriginY + (c * dy - s * dx) * path_scale);

    if (targetX - x != hspeed) {
        hspeed = targetX - x;
        UpdateDirectionAndSpeed();
    }
    if (targetY - y != vspeed) {
        vspeed = targetY - y;
        UpdateDirectionAndSpeed();
    }
    if (speed != 0) {
        speed = 0;
        UpdateComponents();
    }
    SetPosition(targetX, targetY);
    return ended;
}
