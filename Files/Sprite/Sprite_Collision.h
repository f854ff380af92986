#pragma once
// How the precise tests place a room pixel into a sprite frame, and the packed mask layout of the
// game data. The tests themselves are CSprite members (Sprite_Class.h).
#include <cstdint>

class CSprite;

// Placing of a sprite frame drawn at whole pixel (x, y) with the given scales and angle (degrees,
// counter-clockwise on screen). Room pixel (i, j) is read at its centre, (i + 0.5, j + 0.5), turned
// back by the angle, divided by the scales and moved by the origin; the frame pixel is the floor of
// the result.
struct SpritePlacement {
    SpritePlacement(const CSprite& sprite, int x, int y, float xscale, float yscale, float angle);

    // The frame pixel under room position (px, py) (whole pixels for the point, rectangle and
    // ellipse tests, a point on the line for the line test). False when it falls outside the frame.
    bool ToFrame(double px, double py, int* u, int* v) const;
    // The same without the rotation (the point test at an angle of about 0).
    bool ToFrameUnrotated(double px, double py, int* u, int* v) const;

    float baseX, baseY;     // the position less half a pixel
    float s, c;             // sine and cosine of the negated angle in radians
    float xscale, yscale;
    int32_t xorigin, yorigin;
    int32_t width, height;
};

// Unpacks one packed mask (height rows of (width + 7) / 8 bytes, bit 7 of a row's first byte is
// column 0) into width x height bytes of 0 and 1.
void SpriteMask_Unpack(const uint8_t* packed, int32_t width, int32_t height, uint8_t* out);

// Bytes one packed mask takes.
int64_t SpriteMask_PackedSize(int32_t width, int32_t height);
