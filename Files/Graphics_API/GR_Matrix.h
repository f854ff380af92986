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
// Vertical field of view in radians; a zero fov or aspect, or zNear = zFar, gives the identity.
void GR_Matrix_BuildPerspectiveFov(float out[16], float fov, float aspect, float zNear, float zFar);
// Rotations by an angle in degrees. The axis is normalised in place; a zero axis gives the identity.
void GR_Matrix_BuildRotationX(float out[16], float degrees);
void GR_Matrix_BuildRotationY(float out[16], float degrees);
void GR_Matrix_BuildRotationZ(float out[16], float degrees);
void GR_Matrix_BuildRotationAxis(float out[16], float axis[3], float degrees);
void GR_Matrix_BuildTranslation(float out[16], float x, float y, float z);
void GR_Matrix_BuildScaling(float out[16], float x, float y, float z);
// Rotation by the angles a, b, c (radians), then the scales on the columns, then the translation.
void GR_Matrix_Build(float out[16], float x, float y, float z, float a, float b, float c, float sx, float sy,
                     float sz);
// (x, y, z, 1) × m, the first three columns (no division by w).
void GR_Matrix_TransformPoint(const float m[16], float* x, float* y, float* z);

// The view frustum of the last build: six planes (a, b, c, d) left, right, top, bottom, near, far,
// each normalised on (a, b, c). All zeros before the first build, so every sphere passes.
void GR_Frustum_Build(const float viewProjection[16]);
bool GR_Frustum_TestSphere(float x, float y, float z, float radius);
const float* GR_Frustum_Planes();   // 24 floats

// The scripts' matrix store: 51 entries, top 0 at start; nothing applies it to the device.
constexpr int GR_MATRIX_STACK_SIZE = 51;
void GR_MatrixStack_Reset();   // entry 0 identity, top 0
int GR_MatrixStack_Top();
float* GR_MatrixStack_Entry(int index);
// Raises the top; false (top unchanged) when it is already the last entry.
bool GR_MatrixStack_Raise();
void GR_MatrixStack_Lower();   // below 0: entry 0 becomes identity and the top stays 0

// 3D mode (d3d_start / d3d_end). Acts only on a change: the batch is drawn first, then perspective
// and hidden-surface removal follow the flag. Returns true.
bool GR_3D_Enable(bool on);
bool GR_3D_IsEnabled();
// The projection flag set by an orthographic projection from a script: sprite culling skips while
// it is on; the other projection built-ins clear it.
void GR_3D_SetProjectionFlag(bool on);
bool GR_3D_GetProjectionFlag();
// The depth every drawn vertex takes (draw depth of the current instance or layer): limited to
// -16000 .. 16000 for newer data or while 3D is on, otherwise 0.
void GR_Draw_SetDepth(float depth);
float GR_Draw_GetDepth();
// Runs when the view matrix is stored (3D hooks).
void GR_Matrix_OnViewSet();

// Projections from the 3D built-ins: the view from eye, target and up (matrix 0), and with the _Ext
// form a perspective of the given vertical field of view in degrees (matrix 1).
void GR_3D_SetProjection(const float eye[3], const float target[3], const float up[3]);
void GR_3D_SetProjectionExt(const float eye[3], const float target[3], const float up[3], float angle, float aspect,
                            float zNear, float zFar);
// The view of the rectangle (x, y, w, h) turned by angle degrees: orthographic with larger y lower,
// sprites drawn without culling; or in perspective from distance w with larger y higher.
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);
// World transform: replaced by m, or m applied after the current one.
void GR_3D_TransformSet(const float m[16]);
void GR_3D_TransformAdd(const float m[16]);
// The world-transform stack: 51 copies of the world matrix, empty at start and kept across rooms.
void GR_3D_TransformStackClear();
bool GR_3D_TransformStackEmpty();
bool GR_3D_TransformStackPush();
bool GR_3D_TransformStackPop();
bool GR_3D_TransformStackTop();
bool GR_3D_TransformStackDiscard();
void GR_3D_TransformVertex(float* x, float* y, float* z);

// Divides by the length: s = x² + y² + z² (double, then float), l = √s, f = 1 / l; zero gives NaN.
void GR_Vec3_Normalise(float v[3]);
// The same arithmetic; a vector of zero (or not finite) length is left as it is and gives false.
bool GR_Vec3_NormaliseChecked(float v[3]);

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
// Whether (px, py) lies in the triangle a, b, c by its barycentric weights w (towards c) and s
// (towards b) in single precision: inside when w >= 0, s >= 0 and w + s < 1, so the edge b-c opposite
// the first corner is outside. A degenerate triangle divides by zero and holds no point.
bool Math_PointInTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy);
