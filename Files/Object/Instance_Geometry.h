#pragma once
// Helpers shared by an instance's bounding box, motion and collision tests: angles in single
// precision, whole-pixel conversions with defined results for NaN and values beyond the int range,
// the collision sprite and the scaled extents of a sprite's own box.
#include <cmath>
#include <cstdint>
#include <utility>

#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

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
// The conversion truncates toward zero itself, and a value truncated meets the clamp's bounds exactly
// when the value does.
inline int32_t Instance_TruncToInt32(double v) { return Instance_ClampToInt32(v); }

// The sprite an instance collides with (and takes its box from): its mask when the mask index is 0
// or more, else its sprite. Null when there is no such sprite.
inline CSprite* Instance_CollisionSprite(int32_t maskIndex, int32_t spriteIndex) {
    return Sprite_Find(maskIndex >= 0 ? maskIndex : spriteIndex);
}

// The sprite's own box around its origin, scaled: a0 to a1 across and b0 to b1 down (each product
// in single precision). A box given right to left (or bottom to top) is taken the other way round.
struct SpriteExtents {
    float a0, a1, b0, b1;
};

// One axis of the extents: the box's first and last pixel (in either order) around the origin, in
// 64 bits so that hostile sprite values cannot overflow.
inline void SpriteExtents_Axis(int64_t first, int64_t last, int64_t origin, float scale, float* lo, float* hi) {
    if (first >= last) std::swap(first, last);
    *lo = static_cast<float>(first - origin) * scale;
    *hi = static_cast<float>(last - origin + 1) * scale;
}

inline SpriteExtents SpriteExtents_Make(const CSprite& sprite, float xscale, float yscale) {
    SpriteExtents e;
    SpriteExtents_Axis(sprite.bboxLeft, sprite.bboxRight, sprite.xorigin, xscale, &e.a0, &e.a1);
    SpriteExtents_Axis(sprite.bboxTop, sprite.bboxBottom, sprite.yorigin, yscale, &e.b0, &e.b1);
    return e;
}
