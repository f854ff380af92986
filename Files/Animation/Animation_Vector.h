#pragma once
// Vector sprites: frames drawn from their placed shapes with clip layers kept in the stencil buffer,
// single shapes drawn by script (with a stack of masks), and the point test against a shape's fills.
// The shapes' triangles are made by CSprite::DrawSWFShape (Animation_VectorShape.cpp).
#include <cstdint>

struct DeviceTexture;

// What one shape draw needs besides the shape: the placement (twips to room, row vectors), the
// fringe width in shape units, the colour transform as integers (blue, green, red, alpha; 256 is 1.0
// for the multipliers) and the blend of the draw colour and alpha.
struct VectorShapeDraw {
    float matrix[16];
    float aaWidth = 1.0f;
    bool aa = false;
    bool shaderTexture = false;  // a custom shader with the sprite's first page: plain geometry is textured
    float mapping[16];           // gradient space to texture space
    int32_t innerBlend[4], outerBlend[4];
    int32_t mult[4];
    int32_t innerAdd[4], outerAdd[4];
    DeviceTexture* spriteTexture = nullptr;
    float u = 0, v = 0;
};

// The anti-aliasing settings of the run: off and level 1 at start; the level is kept within 0..1.
void Vector_SetAntiAlias(bool on);
bool Vector_GetAntiAlias();
void Vector_SetAntiAliasLevel(float level);
float Vector_GetAntiAliasLevel();
// Settings back to their start values, the draw_shape mask stack emptied and its saved states reset.
void Vector_ResetSettings();

// The shape point buffers hold this many points each.
constexpr int kVectorMaxPoints = 65536;
// The draw_shape mask stack holds this many masks.
constexpr int kVectorMaxMasks = 256;
int Vector_MaskCount();
