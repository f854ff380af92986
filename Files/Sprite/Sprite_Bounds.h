#pragma once
// What instances read of a sprite to place their bounding box and to keep image_index in range: the
// sprite's own box, origin, size, frame count and kinds. The sprite resource is not part of this
// tree yet; until it is, the registry below holds these records by sprite index.
#include <cstdint>

struct SpriteBounds {
    int32_t left, top, right, bottom;   // the sprite's own box in frame pixels, inclusive
    int32_t xorigin, yorigin;
    int32_t width, height;
    int32_t frameCount;
    bool precise;                       // collision kind 1: a per-pixel mask
    bool rotatedBox;                    // collision kind 2
    int32_t type;                       // 2: a skeleton sprite
};

constexpr int32_t SPRITE_TYPE_SKELETON = 2;

// True and the record when a sprite exists under the index.
bool SpriteBounds_Get(int index, SpriteBounds* out);
// Stores the record of a sprite index (the sprite then exists).
void SpriteBounds_Set(int index, const SpriteBounds& bounds);
// Forgets every record.
void SpriteBounds_Release();
