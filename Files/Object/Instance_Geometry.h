#pragma once
// Number helpers shared by an instance's bounding box, motion and collision tests: angles in single
// precision, whole-pixel conversions with defined results for NaN and values beyond the int range,
// and the scaled extents of a sprite's own box.
#include <cmath>
#include <cstdint>

#include "Sprite/Sprite_Class.h"

constexpr double kPiSingle = 3.1415927410125732;  // pi rounded to single precision

// Degrees to radians with single-precision pi, the result stored in single precision.
inline float Instance_Radians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * kPiSingle / 180.0);
}

// NaN gives 0; values beyond the int32 range are clamped to its ends.
inline int32_t Instance_ClampToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
inline int32_t Instance_RoundToInt32(double v) { return Instance_ClampToInt32(std::nearbyint(v)); }  // ties to even
inline int32_t Instance_TruncToInt32(double v) { return Instance_ClampToInt32(std::trunc(v)); }

// The sprite's own box around its origin, scaled: a0 to a1 across and b0 to b1 down (each product
// in single precision). A box given right to left (or bottom to top) is taken the other way round.
struct SpriteExtents {
    float a0, a1, b0, b1;
};

inline SpriteExtents SpriteExtents_Make(const CSprite& sprite, float xscale, float yscale) {
    // Widened so that hostile sprite values cannot overflow.
    const int64_t left = sprite.bboxLeft, right = sprite.bboxRight, top = sprite.bboxTop, bottom = sprite.bboxBottom;
    const int64_t xo = sprite.xorigin, yo = sprite.yorigin;
    SpriteExtents e;
    if (left < right) {
        e.a0 = static_cast<float>(left - xo) * xscale;
        e.a1 = static_cast<float>(right - xo + 1) * xscale;
    } else {
        e.a0 = static_cast<float>(right - xo) * xscale;
        e.a1 = static_cast<float>(left - xo + 1) * xscale;
    }
    if (top < bottom) {
        e.b0 = static_cast<float>(top - yo) * yscale;
        e.b1 = static_cast<float>(bottom - yo + 1) * yscale;
    } else {
        e.b0 = static_cast<float>(bottom - yo) * yscale;
        e.b1 = static_cast<float>(top - yo + 1) * yscale;
    }
    return e;
}
