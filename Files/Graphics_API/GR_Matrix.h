#pragma once
#include <cstdint>
// The transform store every draw goes through (view, projection, world and the products of them),
// the half-pixel alignment of stored projections, the 4 × 4 matrix helpers, and the 3D mode switch.
// Matrices are 16 floats in rows; points are row vectors (p × M), the translation is in row 4.

enum : int {
    GR_MATRIX_VIEW = 0,
    GR_MATRIX_PROJECTION = 1,
    GR_MATRIX_WORLD = 2,
    GR_MATRIX_WORLD_VIEW = 3,
    GR_MATRIX_WORLD_VIEW_PROJECTION = 4,
};

// Stores matrix 0-2 (nothing without a device), shifting a projection by half a pixel while the
// half-pixel flag is on, and derives matrices 3 and 4.
void GR_Matrix_Set(int index, const float m[16]);
void GR_Matrix_Get(int index, float out[16]);
void GR_Matrix_SetHalfPixel(bool on);
bool GR_Matrix_HalfPixel();

void GR_Matrix_Identity(float out[16]);
void GR_Matrix_Multiply(float out[16], const float a[16], const float b[16]);
bool GR_Matrix_Invert(float m[16]);
void GR_Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]);
void GR_Matrix_BuildOrtho(float out[16], float width, float height, float zNear, float zFar);
void GR_Matrix_BuildPerspective(float out[16], float width, float height, float zNear, float zFar);

// 3D mode (d3d_start / d3d_end); perspective and hidden-surface removal follow it.
void GR_3D_Enable(bool on);
bool GR_3D_IsEnabled();
// The projection flag set by an orthographic projection from a script: sprite culling skips while
// it is on; the other projection built-ins clear it.
void GR_3D_SetProjectionFlag(bool on);
bool GR_3D_GetProjectionFlag();
// The depth every drawn vertex takes (draw depth of the current instance or layer), limited to
// -16000 .. 16000.
void GR_Draw_SetDepth(float depth);
float GR_Draw_GetDepth();
// Runs when the view matrix is stored (3D hooks).
void GR_Matrix_OnViewSet();

// Divides by the length: s = x² + y² + z² (double, then float), l = √s, f = 1 / l; zero gives NaN.
void GR_Vec3_Normalise(float v[3]);

// Pixel transfer between textures and memory. Pixel blocks are 32-bit words A<<24 | R<<16 | G<<8 | B,
// rows packed, from the tracked allocator; the caller frees them.
struct DeviceTexture;
uint32_t* GR_Surface_ReadPixels(DeviceTexture* texture, int x, int y, int width, int height);
void GR_Surface_WritePixels(const uint32_t* pixels, DeviceTexture* texture, int x, int y, int width, int height);
void GR_Surface_CopyRect(DeviceTexture* dst, int dx, int dy, DeviceTexture* src, int sx, int sy, int width, int height);

// Colours: script colours are BGR (red in the low byte), device colours ARGB.
struct GR_ColourTriple {
    uint8_t a, b, c;
};
int GR_Colour_AlphaToByte(float alpha);
uint32_t GR_Colour_ToARGBByte(uint32_t bgr, uint32_t alphaByte);
uint32_t GR_Colour_SetAlphaByte(uint32_t argb, uint32_t alphaByte);
uint32_t GR_Colour_Merge(uint32_t c1, uint32_t c2, float amount);
// The health bar's merge: 1 − amount kept in double precision.
uint32_t GR_Colour_MergeExact(uint32_t c1, uint32_t c2, double amount);
GR_ColourTriple GR_Colour_RGBToHSV(uint32_t rgb);
GR_ColourTriple GR_Colour_HSVToRGB(GR_ColourTriple hsv);   // bytes blue, green, red
GR_ColourTriple GR_Colour_ToHSV(uint32_t bgr);
uint32_t GR_Colour_FromHSV(GR_ColourTriple hsv);
GR_ColourTriple GR_Colour_MakeTriple(uint8_t a, uint8_t b, uint8_t c);
GR_ColourTriple GR_Colour_SetTriple(uint8_t a, uint8_t b, uint8_t c);
uint32_t GR_Colour_PackTriple(GR_ColourTriple t);

void GR_Matrix_Init();

// a wrapped into [0, b) in single precision: (a / b - floor(a / b)) x b; a itself when b <= 0.
float Math_WrapF(float a, float b);
