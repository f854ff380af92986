#include "Graphics_API/GR_Matrix.h"

#include <cmath>
#include <cstring>

#include "Graphics_API/Host/GR_D3D.h"

namespace {
float g_store[5][16];
bool g_halfPixel = true;
bool g_3d = false;

void Normalise(float v[3]) {
    double s = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] + static_cast<double>(v[2]) * v[2];
    float l = std::sqrt(static_cast<float>(s));
    if (l == 0) return;
    float f = 1.0f / l;
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

void GR_Matrix_Init() {
    std::memset(g_store, 0, sizeof g_store);
    g_halfPixel = true;
    g_3d = false;
}

void GR_Matrix_Identity(float out[16]) {
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = out[5] = out[10] = out[15] = 1;
}

void GR_Matrix_Multiply(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof r);
}

void GR_Matrix_Set(int index, const float m[16]) {
    if (!g_D3D.device || index < 0 || index > 2) return;
    float* dst = g_store[index];
    std::memcpy(dst, m, sizeof(float) * 16);
    if (index == GR_MATRIX_PROJECTION && g_halfPixel) {
        // Half a pixel left and up in clip space: the device's pixel centres sit on integer room
        // coordinates.
        double w = g_D3D.viewportW > 0 ? g_D3D.viewportW : 1, h = g_D3D.viewportH > 0 ? g_D3D.viewportH : 1;
        dst[12] = static_cast<float>(dst[12] - 1.0 / w);
        dst[13] = static_cast<float>(dst[13] + 1.0 / h);
    }
    GR_Matrix_Multiply(g_store[GR_MATRIX_WORLD_VIEW], g_store[GR_MATRIX_WORLD], g_store[GR_MATRIX_VIEW]);
    GR_Matrix_Multiply(g_store[GR_MATRIX_WORLD_VIEW_PROJECTION], g_store[GR_MATRIX_WORLD_VIEW],
                       g_store[GR_MATRIX_PROJECTION]);
    gpu::Transform which = index == GR_MATRIX_VIEW ? gpu::Transform::View
                         : index == GR_MATRIX_PROJECTION ? gpu::Transform::Projection : gpu::Transform::World;
    g_D3D.device->setTransform(which, dst);
}

void GR_Matrix_Get(int index, float out[16]) {
    if (index < 0 || index > 4) return;
    std::memcpy(out, g_store[index], sizeof(float) * 16);
}

void GR_Matrix_SetHalfPixel(bool on) { g_halfPixel = on; }
bool GR_Matrix_HalfPixel() { return g_halfPixel; }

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
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0) return false;
    double f = 1.0 / det;
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(inv[i] * f);
    return true;
}

void GR_Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]) {
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(z);
    float x[3];
    Cross(up, z, x);
    Normalise(x);
    float y[3];
    Cross(z, x, y);
    const float m[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
                         -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    std::memcpy(out, m, sizeof m);
}

void GR_Matrix_BuildOrtho(float out[16], float width, float height, float zNear, float zFar) {
    GR_Matrix_Identity(out);
    if (width == 0 || height == 0 || zNear == zFar) return;
    out[0] = 2 / width;
    out[5] = 2 / height;
    out[10] = 1 / (zFar - zNear);
    out[14] = zNear / (zNear - zFar);
    out[15] = 1;
}

void GR_Matrix_BuildPerspective(float out[16], float width, float height, float zNear, float zFar) {
    GR_Matrix_Identity(out);
    if (width == 0 || height == 0 || zNear == zFar) return;
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = 2 * zNear / width;
    out[5] = 2 * zNear / height;
    out[10] = zFar / (zFar - zNear);
    out[11] = 1;
    out[14] = -zNear * zFar / (zFar - zNear);
}

void GR_3D_Enable(bool on) { g_3d = on; }
bool GR_3D_IsEnabled() { return g_3d; }
