#pragma once
// Sprites with collision masks drawn as text for tests: each frame is a list of rows, '#' solid and
// anything else empty. The masks go through the packed form of the game data and are unpacked at
// once, so the sprite does not keep pointing at the test's bytes.
#include <string>
#include <vector>

#include "Sprite/Sprite_Class.h"

using Picture = std::vector<std::string>;

// Packs pictures of equal size into the game data's mask layout.
inline std::vector<uint8_t> PackMasks(const std::vector<Picture>& frames) {
    std::vector<uint8_t> packed;
    for (const Picture& rows : frames) {
        for (const std::string& row : rows) {
            std::vector<uint8_t> bytes((row.size() + 7) / 8, 0);
            for (size_t u = 0; u < row.size(); ++u)
                if (row[u] == '#') bytes[u / 8] |= static_cast<uint8_t>(0x80 >> (u % 8));
            packed.insert(packed.end(), bytes.begin(), bytes.end());
        }
    }
    return packed;
}

// A precise sprite with one mask per picture (all of one size), its box the whole frame.
inline CSprite* NewMaskedSprite(const std::vector<Picture>& frames, int xorigin = 0, int yorigin = 0,
                                int frameCount = -1) {
    auto* s = new CSprite();
    s->width = static_cast<int32_t>(frames[0][0].size());
    s->height = static_cast<int32_t>(frames[0].size());
    s->frameCount = frameCount >= 0 ? frameCount : static_cast<int32_t>(frames.size());
    s->xorigin = xorigin;
    s->yorigin = yorigin;
    s->bboxLeft = 0;
    s->bboxTop = 0;
    s->bboxRight = s->width - 1;
    s->bboxBottom = s->height - 1;
    s->precise = true;
    const std::vector<uint8_t> packed = PackMasks(frames);
    s->packedMaskCount = static_cast<int32_t>(frames.size());
    s->packedMasks = packed.data();
    s->UnpackMasks(0);
    s->packedMasks = nullptr;
    return s;
}

// A sprite of the given size without masks: a box (kind 0) or, with `rotated`, a rotated box
// (kind 2).
inline CSprite* NewBoxSprite(int width, int height, int xorigin = 0, int yorigin = 0, bool rotated = false) {
    auto* s = new CSprite();
    s->width = width;
    s->height = height;
    s->frameCount = 1;
    s->xorigin = xorigin;
    s->yorigin = yorigin;
    s->bboxLeft = 0;
    s->bboxTop = 0;
    s->bboxRight = width - 1;
    s->bboxBottom = height - 1;
    s->precise = false;
    s->rotatedBox = rotated;
    return s;
}

// A solid square picture.
inline Picture SolidPicture(int size) { return Picture(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '#')); }
