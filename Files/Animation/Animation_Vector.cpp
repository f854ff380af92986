// The vector frame draw: its shapes are not drawn yet; the observer hears of each frame.
#include "Animation/Animation_Vector.h"

#include "Sprite/Sprite_Class.h"

void (*g_VectorFrameObserver)(const VectorFrameDraw& draw) = nullptr;

void CSprite::DrawVectorFrame(int frame, float xorig, float yorig, float x, float y, float xscale, float yscale,
                              float angle, uint32_t colour, float alpha) {
    if (g_VectorFrameObserver != nullptr)
        g_VectorFrameObserver(VectorFrameDraw{this, frame, xorig, yorig, x, y, xscale, yscale, angle, colour, alpha});
}
