#pragma once
// Vector sprite frames. Drawing their shapes is not built yet: a frame draws nothing, and an
// observer (null normally) hears of every frame asked for.
#include <cstdint>

class CSprite;

struct VectorFrameDraw {
    const CSprite* sprite;
    int frame;
    float xorig, yorig, x, y, xscale, yscale, angle;
    uint32_t colour;
    float alpha;
};
extern void (*g_VectorFrameObserver)(const VectorFrameDraw& draw);
