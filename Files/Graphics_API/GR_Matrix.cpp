/*
 * Holds the world, view and projection matrices together with their derived world-view and
 * world-view-projection products, in row-vector form: a point is multiplied on the left, and
 * translation sits in elements 12 to 14. Each set flushes the batch, recomputes both products,
 * hands the matrix to the device and pushes the matrices to the shader, so scripts, shaders and
 * the fixed pipeline stay in step. Around this core sit matrix builders, frustum planes, two
 * matrix stacks, the 3D switch and draw depth, clipped pixel transfers between textures and
 * memory, and colour and geometry helpers.
 */
#include "Graphics_API/GR_Matrix.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/MemoryManager.h"
#include "Services/RunSettings.h"

namespace {
// Indexed by the GR_MATRIX_ constants; only world, view and projection are written directly, and
// the other two are always recomputed from them.
float g_store[5][16];
bool g_halfPixel = true;
bool g_3d = false;
// Kept within -16000..16000 by GR_Draw_SetDepth.
float g_depth = 0;
bool g_projectionFlag = false;
// Six planes of a, b, c, d, filled by GR_Frustum_Build; until then all zero, which passes every
// sphere test with a non-negative radius.
float g_frustum[6][4];
float g_matrixStack[GR_MATRIX_STACK_SIZE][16];
int g_matrixStackTop = 0;
// Its top index is -1 while the stack is empty, so at most 51 pushes fit.
constexpr int kWorldStackSize = 51;
float g_worldStack[kWorldStackSize][16];
int g_worldStackTop = -1;
constexpr float kDegToRad = 0.017453292f;

// Returns false and leaves v unchanged for a zero or non-finite length.
bool Normalise(float v[3]) { return GR_Vec3_NormaliseChecked(v); }

// (1, 0, 0) × (0, 1, 0) gives (0, 0, 1).
void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

// The stored matrices start all zero, not identity, until each is first set; the two stacks are
// left as they are.
void GR_Matrix_Init() {
    std::memset(g_store, 0, sizeof g_store);
    g_halfPixel = true;
    g_3d = false;
    g_depth = 0;
    g_projectionFlag = false;
}

void GR_Matrix_Identity(float out[16]) {
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = out[5] = out[10] = out[15] = 1;
}

// Row-major a × b. The result is built in a temporary, so out may be the same array as a or b.
void GR_Matrix_Multiply(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof r);
}

// Without a device nothing is stored. An index above 2 falls back to world.
void GR_Matrix_Set(int index, const float m[16]) {
    if (!g_D3D.device || index < 0) return;
    GR_Draw_Flush();
    if (index > 2) index = GR_MATRIX_WORLD;
    float* dst = g_store[index];
    std::memcpy(dst, m, sizeof(float) * 16);
    // Clip space spans 2 units over the viewport, so 1/w is half a pixel: for a 640 × 480 viewport
    // x moves by -0.0015625 and y by +0.0020833.
    if (index == GR_MATRIX_PROJECTION && g_halfPixel) {
        // Half a pixel left and up in clip space: the device's pixel centres sit on integer room
        // coordinates.
        double w = g_D3D.viewportW > 0 ? g_D3D.viewportW : 1, h = g_D3D.viewportH > 0 ? g_D3D.viewportH : 1;
        dst[12] = static_cast<float>(dst[12] - 1.0 / w);
        dst[13] = static_cast<float>(dst[13] + 1.0 / h);
    }
    // The products follow the row-vector order world × view × projection, and are rebuilt after
    // every set.
    GR_Matrix_Multiply(g_store[GR_MATRIX_WORLD_VIEW], g_store[GR_MATRIX_WORLD], g_store[GR_MATRIX_VIEW]);
    GR_Matrix_Multiply(g_store[GR_MATRIX_WORLD_VIEW_PROJECTION], g_store[GR_MATRIX_WORLD_VIEW],
                       g_store[GR_MATRIX_PROJECTION]);
    gpu::Transform which = index == GR_MATRIX_VIEW ? gpu::Transform::View
                         : index == GR_MATRIX_PROJECTION ? gpu::Transform::Projection : gpu::Transform::World;
    g_D3D.device->setTransform(which, dst);
    if (index == GR_MATRIX_VIEW) GR_Matrix_OnViewSet();
    if (index == GR_MATRIX_PROJECTION) GR_3D_UpdateFogRange();
    GR_Shader_PushMatrices();
}

void GR_Matrix_OnViewSet() {}

// Leaves out untouched for an index outside 0..4.
void GR_Matrix_Get(int index, float out[16]) {
    if (index < 0 || index > 4) return;
    std::memcpy(out, g_store[index], sizeof(float) * 16);
}

void GR_Matrix_SetHalfPixel(bool on) { g_halfPixel = on; }
bool GR_Matrix_HalfPixel() { return g_halfPixel; }

// Returns false and leaves m unchanged when the determinant is exactly zero.
bool GR_Matrix_Invert(float m[16]) {
    // The classical adjugate: cofactors from double products, each kept as a float.
    const double a[16] = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7],
                          m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]};
    float inv[16];
    inv[0] = static_cast<float>(a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
                                a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10]);
    inv[4] = static_cast<float>(-a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
                                a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10]);
    inv[8] = static_cast<float>(a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
                                a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9]);
    inv[12] = static_cast<float>(-a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
                                 a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9]);
    inv[1] = static_cast<float>(-a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
                                a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10]);
    inv[5] = static_cast<float>(a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
                                a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10]);
    inv[9] = static_cast<float>(-a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
                                a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9]);
    inv[13] = static_cast<float>(a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
                                 a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9]);
    inv[2] = static_cast<float>(a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
                                a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6]);
    inv[6] = static_cast<float>(-a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
                                a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6]);
    inv[10] = static_cast<float>(a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
                                 a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5]);
    inv[14] = static_cast<float>(-a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
                                 a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5]);
    inv[3] = static_cast<float>(-a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
                                a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6]);
    inv[7] = static_cast<float>(a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
                                a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6]);
    inv[11] = static_cast<float>(-a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
                                 a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5]);
    inv[15] = static_cast<float>(a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
                                 a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5]);
    // Expands along the first row using the cofactors in inv[0], 4, 8 and 12, which have already
    // been rounded to float.
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0) return false;
    double f = 1.0 / det;
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(inv[i] * f);
    return true;
}

// Left-handed frame: f points from the eye toward the target, r = up × f and u = f × r. Eye (0, 0,
// -10), target at the origin and up (0, 1, 0) give r = (1, 0, 0), u = (0, 1, 0), f = (0, 0, 1) and
// a z translation of 10, so the origin lands 10 units in front.
void GR_Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]) {
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    float u0[3] = {up[0], up[1], up[2]};
    float r[3], u[3];
    // A zero direction or up, or up along the direction, has no frame: the identity instead of NaN.
    if (!Normalise(f) || !Normalise(u0)) return GR_Matrix_Identity(out);
    Cross(u0, f, r);
    // An up vector parallel to the direction gives a zero cross product here.
    if (!Normalise(r)) return GR_Matrix_Identity(out);
    Cross(f, r, u);
    if (!Normalise(u)) return GR_Matrix_Identity(out);
    const float m[16] = {r[0], u[0], f[0], 0, r[1], u[1], f[1], 0, r[2], u[2], f[2], 0,
                         -Dot(r, eye), -Dot(u, eye), -Dot(f, eye), 1};
    std::memcpy(out, m, sizeof m);
}

// Maps x in ±width/2 to ±1 and z in zNear..zFar to 0..1: with width 640, x = 320 lands on 1.
// Degenerate input leaves the identity.
void GR_Matrix_BuildOrtho(float out[16], float width, float height, float zNear, float zFar) {
    GR_Matrix_Identity(out);
    if (width == 0 || height == 0 || zNear == zFar) return;
    out[0] = 2 / width;
    out[5] = 2 / height;
    out[10] = 1 / (zFar - zNear);
    out[14] = zNear / (zNear - zFar);
    out[15] = 1;
}

// width and height are measured at the near plane. Element 11 copies view z into w, and depth runs
// from 0 at zNear to 1 at zFar.
void GR_Matrix_BuildPerspective(float out[16], float width, float height, float zNear, float zFar) {
    GR_Matrix_Identity(out);
    if (width == 0 || height == 0 || zNear == zFar) return;
    // The identity is cleared again because element 15 must be 0 in a perspective matrix.
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = 2 * zNear / width;
    out[5] = 2 * zNear / height;
    out[10] = zFar / (zFar - zNear);
    out[11] = 1;
    out[14] = -zNear * zFar / (zFar - zNear);
}

// fov is in radians and s is the cotangent of half of it, so 90° gives s = 1.
void GR_Matrix_BuildPerspectiveFov(float out[16], float fov, float aspect, float zNear, float zFar) {
    GR_Matrix_Identity(out);
    if (fov == 0 || aspect == 0 || zNear == zFar) return;
    // The tangent in double, rounded once: the single-precision one can be off by a unit.
    const float s = 1.0f / static_cast<float>(std::tan(static_cast<double>(fov / 2)));
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = s / aspect;
    out[5] = s;
    out[10] = zFar / (zFar - zNear);
    out[11] = 1;
    out[14] = -zNear * zFar / (zFar - zNear);
}

// Takes degrees. With row vectors, 90° takes (0, 1, 0) to (0, 0, -1).
void GR_Matrix_BuildRotationX(float out[16], float degrees) {
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    const float m[16] = {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
    std::memcpy(out, m, sizeof m);
}

// At 90° this takes (1, 0, 0) to (0, 0, 1).
void GR_Matrix_BuildRotationY(float out[16], float degrees) {
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    const float m[16] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
    std::memcpy(out, m, sizeof m);
}

// At 90° this takes (1, 0, 0) to (0, -1, 0).
void GR_Matrix_BuildRotationZ(float out[16], float degrees) {
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    const float m[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(out, m, sizeof m);
}

// Normalises the caller's axis in place. A zero axis gives the identity. About (0, 0, 1), 90°
// takes (1, 0, 0) to (0, 1, 0).
void GR_Matrix_BuildRotationAxis(float out[16], float axis[3], float degrees) {
    if (!Normalise(axis)) return GR_Matrix_Identity(out);
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a), t = 1 - c;
    const float x = axis[0], y = axis[1], z = axis[2];
    const float m[16] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                         t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                         t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                         0,                 0,                 0,                 1};
    std::memcpy(out, m, sizeof m);
}

void GR_Matrix_BuildTranslation(float out[16], float x, float y, float z) {
    GR_Matrix_Identity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void GR_Matrix_BuildScaling(float out[16], float x, float y, float z) {
    GR_Matrix_Identity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

// Angles are in radians, unlike the degree-based rotation builders. The scale multiplies whole
// output columns, so it applies after the rotation: with all angles zero the result is diag(sx,
// sy, sz) with the translation x, y, z.
void GR_Matrix_Build(float out[16], float x, float y, float z, float a, float b, float c, float sx, float sy,
                     float sz) {
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    out[0] = (cb * cc - sb * sa * sc) * sx;
    out[1] = (sb * sa * cc + sc * cb) * sy;
    out[2] = -sb * ca * sz;
    out[3] = 0;
    out[4] = -sc * ca * sx;
    out[5] = cc * ca * sy;
    out[6] = sa * sz;
    out[7] = 0;
    out[8] = (sa * sc * cb + cc * sb) * sx;
    out[9] = (sc * sb - sa * cc * cb) * sy;
    out[10] = cb * ca * sz;
    out[11] = 0;
    out[12] = x;
    out[13] = y;
    out[14] = z;
    out[15] = 1;
}

// Affine only: the fourth column is ignored and there is no perspective divide.
void GR_Matrix_TransformPoint(const float m[16], float* x, float* y, float* z) {
    const float px = *x, py = *y, pz = *z;
    *x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    *y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    *z = px * m[2] + py * m[6] + pz * m[10] + m[14];
}

// Planes from the columns of view × projection for a depth range of 0..1, each divided by the
// length of its normal.
void GR_Frustum_Build(const float m[16]) {
    auto col = [m](int k, int r) { return m[r * 4 + k]; };
    for (int r = 0; r < 4; ++r) {
        // In order the six planes keep w + x ≥ 0, w - x ≥ 0, w - y ≥ 0, w + y ≥ 0, z ≥ 0 and w - z
        // ≥ 0.
        g_frustum[0][r] = col(3, r) + col(0, r);
        g_frustum[1][r] = col(3, r) - col(0, r);
        g_frustum[2][r] = col(3, r) - col(1, r);
        g_frustum[3][r] = col(3, r) + col(1, r);
        g_frustum[4][r] = col(2, r);
        g_frustum[5][r] = col(3, r) - col(2, r);
    }
    // After normalising, a plane's value at a point is a distance in world units, which lets the
    // sphere test compare it with the radius. A zero normal is left unscaled.
    for (float* p : g_frustum) {
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 0)
            for (int i = 0; i < 4; ++i) p[i] /= len;
    }
}

// Fails only when the sphere lies wholly on the negative side of one plane.
bool GR_Frustum_TestSphere(float x, float y, float z, float radius) {
    for (const float* p : g_frustum)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + radius < 0) return false;
    return true;
}

// 24 floats: six planes of a, b, c, d.
const float* GR_Frustum_Planes() { return &g_frustum[0][0]; }

// Entry 0 becomes identity and is the top again.
void GR_MatrixStack_Reset() {
    GR_Matrix_Identity(g_matrixStack[0]);
    g_matrixStackTop = 0;
}
int GR_MatrixStack_Top() { return g_matrixStackTop; }
float* GR_MatrixStack_Entry(int index) {
    return index >= 0 && index < GR_MATRIX_STACK_SIZE ? g_matrixStack[index] : nullptr;
}
// Moves the top without copying anything into the new entry; the top never passes
// GR_MATRIX_STACK_SIZE - 1.
bool GR_MatrixStack_Raise() {
    if (g_matrixStackTop >= GR_MATRIX_STACK_SIZE - 1) return false;
    ++g_matrixStackTop;
    return true;
}
// Dropping below 0 resets to an identity at entry 0.
void GR_MatrixStack_Lower() {
    if (--g_matrixStackTop < 0) GR_MatrixStack_Reset();
}

// Always returns true. When the state is unchanged it returns without flushing; otherwise the
// perspective and hidden states follow the switch.
bool GR_3D_Enable(bool on) {
    if (on == g_3d) return true;
    GR_Draw_Flush();
    g_3d = on;
    GR_3D_SetPerspective(on);
    GR_3D_SetHidden(on);
    return true;
}
bool GR_3D_IsEnabled() { return g_3d; }
void GR_3D_SetProjectionFlag(bool on) { g_projectionFlag = on; }
bool GR_3D_GetProjectionFlag() { return g_projectionFlag; }
void GR_Draw_SetDepth(float depth) {
    // Older data draws everything flat unless 3D is on.
    if (g_General.major <= 1 && !g_3d) {
        g_depth = 0;
        return;
    }
    // Example: 20000 becomes 16000 and -20000 becomes -16000.
    g_depth = depth < -16000.0f ? -16000.0f : depth > 16000.0f ? 16000.0f : depth;
}

// Sets the view only; the projection is kept.
void GR_3D_SetProjection(const float eye[3], const float target[3], const float up[3]) {
    float view[16];
    GR_Matrix_BuildLookAt(view, eye, target, up);
    GR_Matrix_Set(GR_MATRIX_VIEW, view);
    GR_Matrix_MarkDirty();
}

// angle is in degrees and converted here. The near and far depths are recorded on the device state
// before the projection is built.
void GR_3D_SetProjectionExt(const float eye[3], const float target[3], const float up[3], float angle, float aspect,
                            float zNear, float zFar) {
    GR_3D_SetProjection(eye, target, up);
    g_D3D.depthNear = zNear;
    g_D3D.depthFar = zFar;
    g_D3D.perspectiveProjection = true;
    float proj[16];
    GR_Matrix_BuildPerspectiveFov(proj, angle * 3.14159265358979323846f / 180.0f, aspect, zNear, zFar);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
    GR_Matrix_MarkDirty();
    g_projectionFlag = false;
}

namespace {
// The view of the rectangle's centre from the eye distance, turned by angle degrees.
void SetRectView(float x, float y, float w, float h, float angle, float eyeZ) {
    const float a = -angle * kDegToRad;
    const float cx = x + w / 2, cy = y + h / 2;
    const float eye[3] = {cx, cy, eyeZ}, target[3] = {cx, cy, 0}, up[3] = {std::sin(a), std::cos(a), 0};
    float view[16];
    GR_Matrix_BuildLookAt(view, eye, target, up);
    GR_Matrix_Set(GR_MATRIX_VIEW, view);
    GR_Matrix_MarkDirty();
    g_D3D.depthNear = 1;
    g_D3D.depthFar = 32000;
}
}  // namespace

// With the eye at -16000 the z = 0 plane is 16000 away, which maps to (16000 - 1) / 31999 = 0.5 of
// the depth range. Passing -h makes element 5 negative, which turns y over.
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
    SetRectView(x, y, w, h, angle, -16000);
    g_D3D.perspectiveProjection = false;
    float proj[16];
    GR_Matrix_BuildOrtho(proj, w, -h, 1, 32000);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
    GR_Matrix_MarkDirty();
    g_projectionFlag = true;
}

// With width 1 and aspect h/w, elements 0 and 5 become 2 and 2w/h. The eye at -w puts z = 0 at
// distance w, so a point w/2 right of centre lands at clip x = 2 × (w/2) / w = 1, and the
// rectangle exactly fills the view at depth 0.
void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
    SetRectView(x, y, w, h, angle, -w);
    g_D3D.perspectiveProjection = true;
    float proj[16];
    // A zero width has no aspect: the builder's identity stands in.
    GR_Matrix_BuildPerspective(proj, 1, w != 0 ? h / w : 0, 1, 32000);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
    GR_Matrix_MarkDirty();
    g_projectionFlag = false;
}

void GR_3D_TransformSet(const float m[16]) {
    GR_Matrix_Set(GR_MATRIX_WORLD, m);
    GR_Matrix_MarkDirty();
}

// The current world comes first, so with row vectors m applies after the existing transform.
void GR_3D_TransformAdd(const float m[16]) {
    float world[16], out[16];
    GR_Matrix_Get(GR_MATRIX_WORLD, world);
    GR_Matrix_Multiply(out, world, m);
    GR_Matrix_Set(GR_MATRIX_WORLD, out);
    GR_Matrix_MarkDirty();
}

void GR_3D_TransformStackClear() { g_worldStackTop = -1; }
bool GR_3D_TransformStackEmpty() { return g_worldStackTop < 0; }

// Copies the current world matrix; fails once all 51 entries are used.
bool GR_3D_TransformStackPush() {
    if (g_worldStackTop >= kWorldStackSize - 1) return false;
    ++g_worldStackTop;
    GR_Matrix_Get(GR_MATRIX_WORLD, g_worldStack[g_worldStackTop]);
    return true;
}

// Applies the saved matrix, then drops it.
bool GR_3D_TransformStackPop() {
    if (g_worldStackTop < 0) return false;
    GR_Matrix_Set(GR_MATRIX_WORLD, g_worldStack[g_worldStackTop]);
    GR_Matrix_MarkDirty();
    --g_worldStackTop;
    return true;
}

// Applies the top entry but keeps it on the stack.
bool GR_3D_TransformStackTop() {
    if (g_worldStackTop < 0) return false;
    GR_Matrix_Set(GR_MATRIX_WORLD, g_worldStack[g_worldStackTop]);
    return true;
}

// Drops the top entry without applying it.
bool GR_3D_TransformStackDiscard() {
    if (g_worldStackTop < 0) return false;
    --g_worldStackTop;
    return true;
}

// Applies the world matrix only, not view or projection.
void GR_3D_TransformVertex(float* x, float* y, float* z) {
    float world[16];
    GR_Matrix_Get(GR_MATRIX_WORLD, world);
    GR_Matrix_TransformPoint(world, x, y, z);
}
float GR_Draw_GetDepth() { return g_depth; }

bool GR_Vec3_NormaliseChecked(float v[3]) {
    // The squares are summed in double, then the square root is taken in float.
    double d = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] + static_cast<double>(v[2]) * v[2];
    float l = std::sqrt(static_cast<float>(d));
    if (!(l > 0) || !std::isfinite(l)) return false;
    float f = 1.0f / l;
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
    return true;
}

// Unchecked: a zero vector becomes 0 × infinity in every component, so callers need a non-zero
// length.
void GR_Vec3_Normalise(float v[3]) {
    double d = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] + static_cast<double>(v[2]) * v[2];
    float s = static_cast<float>(d);
    float l = std::sqrt(s);
    float f = 1.0f / l;
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
}

// ---------------------------------------------------------------------------------------------
// Pixel transfer

namespace {
// Steps 1 and 2 of a texture read or write: the part of the rectangle inside the texture.
bool InsideTexture(DeviceTexture* t, int* x, int* y, int w, int h, int* n, int* rows) {
    // A negative x or y is moved to 0 rather than cut from w or h. x = -5, w = 10 on a 100-wide
    // texture gives x = 0, n = 10; x = 95, w = 10 gives n = 5. The sums are taken in 64 bits so x
    // + w cannot overflow.
    if (!t || !g_D3D.device || w <= 0 || h <= 0) return false;
    if (*y < 0) *y = 0;
    GR_Texture_Ensure(t);
    if (!t->texture) return false;
    if (*x < 0) *x = 0;
    int64_t nx = static_cast<int64_t>(*x) + w > t->width ? static_cast<int64_t>(t->width) - *x : w;
    int64_t ny = static_cast<int64_t>(*y) + h > t->height ? static_cast<int64_t>(t->height) - *y : h;
    if (nx <= 0 || ny <= 0) return false;
    *n = static_cast<int>(nx);
    *rows = static_cast<int>(ny);
    return true;
}
}  // namespace

// Returns a w × h block from MM_Alloc with a row stride of w. Only the top-left n × rows part
// holds texels and the rest is zero. Returns null when the rectangle misses the texture or the
// download fails.
uint32_t* GR_Surface_ReadPixels(DeviceTexture* t, int x, int y, int w, int h) {
    GR_Draw_Flush();
    int n, rows;
    if (!InsideTexture(t, &x, &y, w, h, &n, &rows)) return nullptr;
    // A texture flagged for resolve is resolved before its texels are read.
    if (t->flags & GR_TEX_RESOLVE) GR_Texture_Resolve(t);
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    auto* block = static_cast<uint32_t*>(MM_Alloc(bytes));
    std::memset(block, 0, bytes);
    auto* part = static_cast<uint32_t*>(MM_Alloc(static_cast<size_t>(n) * rows * 4));
    bool ok = g_D3D.device->download(t->texture, x, y, n, rows, part);
    if (ok)
        for (int r = 0; r < rows; ++r)
            std::memcpy(block + static_cast<size_t>(r) * w, part + static_cast<size_t>(r) * n, static_cast<size_t>(n) * 4);
    MM_Free(part);
    if (!ok) {
        MM_Free(block);
        return nullptr;
    }
    return block;
}

void GR_Surface_WritePixels(const uint32_t* pixels, DeviceTexture* t, int x, int y, int w, int h) {
    GR_Draw_Flush();
    int n, rows;
    if (!pixels || !InsideTexture(t, &x, &y, w, h, &n, &rows)) return;
    if (t->format == GR_TEXFMT_A4R4G4B4) return;   // 32-bit blocks only
    // The source rows are w words apart even when fewer than w are copied.
    g_D3D.device->upload(t->texture, x, y, n, rows, pixels, w * 4);
    // A memory copy of the texels, when present, is kept matching the upload at 4 bytes per pixel.
    if (t->pixels)
        for (int r = 0; r < rows; ++r)
            std::memcpy(t->pixels + (static_cast<size_t>(y + r) * t->width + x) * 4, pixels + static_cast<size_t>(r) * w,
                        static_cast<size_t>(n) * 4);
}

void GR_Surface_CopyRect(DeviceTexture* dst, int dx, int dy, DeviceTexture* src, int sx, int sy, int w, int h) {
    if (!dst || !src || !g_D3D.device) return;
    GR_Texture_Ensure(dst);
    GR_Texture_Ensure(src);
    GR_Draw_Flush();
    if (!dst->texture || !src->texture) return;
    // A negative offset on either side moves both positions and shrinks the size: sx = -3, w = 10
    // gives SX = 0, DX + 3 and W = 7. The copy is then clipped to both textures.
    int64_t W = w, H = h, DX = dx, DY = dy, SX = sx, SY = sy;
    if (SX < 0) { W += SX; DX -= SX; SX = 0; }
    if (SY < 0) { H += SY; DY -= SY; SY = 0; }
    if (DX < 0) { W += DX; SX -= DX; DX = 0; }
    if (DY < 0) { H += DY; SY -= DY; DY = 0; }
    if (DX + W > dst->width) W = dst->width - DX;
    if (DY + H > dst->height) H = dst->height - DY;
    if (SX + W > src->width) W = src->width - SX;
    if (SY + H > src->height) H = src->height - SY;
    if (W <= 0 || H <= 0) return;
    if (src->flags & GR_TEX_RESOLVE) GR_Texture_Resolve(src);
    g_D3D.device->copy(dst->texture, static_cast<int>(DX), static_cast<int>(DY), src->texture, static_cast<int>(SX),
                       static_cast<int>(SY), static_cast<int>(W), static_cast<int>(H));
    // Marks the destination so that a later read or copy resolves it first.
    dst->flags |= GR_TEX_RESOLVE;
}

// ---------------------------------------------------------------------------------------------
// Colours

int GR_Colour_AlphaToByte(float alpha) {
    if (!(alpha >= 0)) alpha = 0;   // NaN too
    if (alpha > 1) alpha = 1;
    return static_cast<int>(alpha * 255.0f);
}

// Swaps red from the low byte to bits 16..23: red 0x0000FF with alpha 255 gives 0xFFFF0000.
uint32_t GR_Colour_ToARGBByte(uint32_t bgr, uint32_t alphaByte) {
    return (alphaByte & 0xFF) << 24 | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

uint32_t GR_Colour_SetAlphaByte(uint32_t argb, uint32_t alphaByte) { return (argb & 0xFFFFFF) | (alphaByte & 0xFF) << 24; }

namespace {
// Mixes only the low three bytes; the top byte of the result is always 0. nearbyint rounds in the
// current mode, which by default sends ties to even: black and 0xFF at 0.5 give 127.5, which
// becomes 128.
uint32_t MergeWith(uint32_t c1, uint32_t c2, double keep, double amount) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double v = ((c1 >> shift) & 0xFF) * keep + ((c2 >> shift) & 0xFF) * amount;
        out |= (static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(v))) & 0xFF) << shift;
    }
    return out;
}

// The whole part of v + 0.5, limited to a byte.
uint8_t ByteOf(float v) {
    int b = static_cast<int>(std::floor(v + 0.5f));
    return static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
}
}  // namespace

// keep is rounded to float before widening, so the result can differ from GR_Colour_MergeExact by
// a rounding step.
uint32_t GR_Colour_Merge(uint32_t c1, uint32_t c2, float amount) {
    return MergeWith(c1, c2, static_cast<float>(1.0f - amount), amount);
}

uint32_t GR_Colour_MergeExact(uint32_t c1, uint32_t c2, double amount) { return MergeWith(c1, c2, 1.0 - amount, amount); }

// Takes red in bits 16..23 and scales hue so the full circle is 255. Pure red gives (0, 255, 255);
// pure blue has hue 240, so it gives (170, 255, 255).
GR_ColourTriple GR_Colour_RGBToHSV(uint32_t rgb) {
    float r = ((rgb >> 16) & 0xFF) / 255.0f, g = ((rgb >> 8) & 0xFF) / 255.0f, b = (rgb & 0xFF) / 255.0f;
    float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b)), d = mx - mn;
    float h = 0, s = 0;
    if (mx != 0) {
        s = d / mx;
        if (s != 0) {
            if (r == mx) h = 60 * (g - b) / d;
            else if (g == mx) h = 60 * (b - r) / d + 120;
            else h = 60 * (r - g) / d + 240;
            if (h < 0) h += 360;
        }
    }
    return GR_ColourTriple{ByteOf(h * 255 / 360), ByteOf(s * 255), ByteOf(mx * 255)};
}

// The triple holds h, s and v in that order and comes back as blue, green, red. (170, 255, 255)
// gives h = 240, sector 4 and f = 0, so blue is 1: the result is {255, 0, 0}.
GR_ColourTriple GR_Colour_HSVToRGB(GR_ColourTriple hsv) {
    float s = hsv.b / 255.0f, v = hsv.c / 255.0f;
    float r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        float h = hsv.a * 360.0f / 255.0f;
        // A hue byte of 255 gives exactly 360, which would be sector 6; it is wrapped to 0
        // instead.
        if (h >= 360) h = 0;
        h /= 60;
        int sector = static_cast<int>(h);
        float f = h - static_cast<float>(sector);
        float p = (1 - s) * v, q = (1 - f * s) * v, t = (1 - (1 - f) * s) * v;
        switch (sector) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    return GR_ColourTriple{ByteOf(b * 255), ByteOf(g * 255), ByteOf(r * 255)};
}

// Script colours keep red in the low byte, so red and blue are swapped before conversion.
GR_ColourTriple GR_Colour_ToHSV(uint32_t bgr) {
    return GR_Colour_RGBToHSV((bgr & 0xFF) << 16 | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

uint32_t GR_Colour_FromHSV(GR_ColourTriple hsv) {
    GR_ColourTriple bgr = GR_Colour_HSVToRGB(hsv);
    // Puts red (c) back into the low byte, which gives a script colour.
    return static_cast<uint32_t>(bgr.c) | static_cast<uint32_t>(bgr.b) << 8 | static_cast<uint32_t>(bgr.a) << 16;
}

GR_ColourTriple GR_Colour_MakeTriple(uint8_t a, uint8_t b, uint8_t c) { return GR_ColourTriple{a, b, c}; }
// Takes the same bytes in reverse order from GR_Colour_MakeTriple.
GR_ColourTriple GR_Colour_SetTriple(uint8_t a, uint8_t b, uint8_t c) { return GR_ColourTriple{c, b, a}; }
uint32_t GR_Colour_PackTriple(GR_ColourTriple t) {
    return static_cast<uint32_t>(t.a) * 65536u + static_cast<uint32_t>(t.b) * 256u + t.c;
}

// Returns a unchanged when b is zero, negative or NaN. a = -1 with b = 360 gives 359.
float Math_WrapF(float a, float b) {
    if (!(b > 0.0f)) return a;
    const float q = a / b;
    return (q - std::floor(q)) * b;
}

// Barycentric weights from dot products: s goes toward b and w toward c. Points on the edges from
// a count as inside, but points on the edge bc do not. In the triangle (0, 0), (1, 0), (0, 1), the
// point (0.25, 0.25) gives s = w = 0.25, so it is inside.
bool Math_PointInTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy) {
    const float cax = cx - ax, cay = cy - ay, bax = bx - ax, bay = by - ay, pax = px - ax, pay = py - ay;
    const float bb = bax * bax + bay * bay, cc = cax * cax + cay * cay, cb = cax * bax + cay * bay;
    const float pc = pax * cax + pay * cay, pb = pax * bax + pay * bay;
    const float d = bb * cc - cb * cb;
    const float w = (bb * pc - pb * cb) / d;
    const float s = (pb * cc - pc * cb) / d;
    // NaN from a degenerate triangle fails every comparison.
    return w >= 0.0f && s >= 0.0f && w + s < 1.0f;
}
