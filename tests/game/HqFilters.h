#pragma once
// The game's two smoothing filters as CPU references in double, over a 384 × 216 ARGB picture
// sampled as the device does (nearest texel, wrapping), and the draw of a texture through a shader
// of the table that the GL checks compare them with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Gpu/Gpu.h"

namespace {

struct Rgba {
    double c[4];   // r, g, b, a in 0..1
};
inline Rgba Channels(uint32_t w) {
    return Rgba{{((w >> 16) & 0xFF) / 255.0, ((w >> 8) & 0xFF) / 255.0, (w & 0xFF) / 255.0, (w >> 24) / 255.0}};
}
// Sum of absolute differences and sum of channels over the first n channels.
inline double D(const Rgba& a, const Rgba& b, int n = 4) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += std::fabs(a.c[i] - b.c[i]);
    return s;
}
inline double S(const Rgba& a, int n = 4) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += a.c[i];
    return s;
}

inline uint32_t Pack(const Rgba& r) {
    uint32_t out = 0;
    const int shift[4] = {16, 8, 0, 24};
    for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(std::lround(std::clamp(r.c[i], 0.0, 1.0) * 255)) << shift[i];
    return out;
}

// The texel under (u, v) of the 384 × 216 source, plus (du, dv), as the point sampler with
// wrapping picks it.
struct Source {
    const std::vector<uint32_t>& px;
    Rgba At(double u, double v, double du, double dv) const {
        int tx = static_cast<int>(std::floor((u + du) * 384)), ty = static_cast<int>(std::floor((v + dv) * 216));
        tx = (tx % 384 + 384) % 384;
        ty = (ty % 216 + 216) % 216;
        return Channels(px[static_cast<size_t>(ty) * 384 + tx]);
    }
};

// The HQ2X formula at one output pixel of a ×2 stretch.
inline uint32_t Hq2xReference(const std::vector<uint32_t>& src, int px, int py) {
    const Source s{src};
    const double u = (px + 0.5) / 768.0, v = (py + 0.5) / 432.0, x = 0.5 / 384, y = 0.5 / 216;
    auto at = [&](double du, double dv) { return s.At(u, v, du, dv); };
    const Rgba c00 = at(-x, -y), c10 = at(0, -y), c20 = at(x, -y), c01 = at(-x, 0), c21 = at(x, 0), c02 = at(-x, y),
               c12 = at(0, y), c22 = at(x, y);
    Rgba c11 = at(0, 0);
    const double md1 = D(c00, c22), md2 = D(c02, c20);
    double w1 = D(c22, c11) * md2, w2 = D(c02, c11) * md1, w3 = D(c00, c11) * md2, w4 = D(c20, c11) * md1;
    const double t1 = w1 + w3, t2 = w2 + w4, ww = std::max(t1, t2) + 0.0001;
    for (int i = 0; i < 4; ++i)
        c11.c[i] = (w1 * c00.c[i] + w2 * c20.c[i] + w3 * c22.c[i] + w4 * c02.c[i] + ww * c11.c[i]) / (t1 + t2 + ww);
    const double lc1 = -0.25 / (0.12 * (S(c10) + S(c12) + S(c11)) + 0.25);
    const double lc2 = -0.25 / (0.12 * (S(c01) + S(c21) + S(c11)) + 0.25);
    w1 = std::clamp(lc1 * D(c11, c10) + 0.325, -0.05, 0.25);
    w2 = std::clamp(lc2 * D(c11, c21) + 0.325, -0.05, 0.25);
    w3 = std::clamp(lc1 * D(c11, c12) + 0.325, -0.05, 0.25);
    w4 = std::clamp(lc2 * D(c11, c01) + 0.325, -0.05, 0.25);
    Rgba out;
    for (int i = 0; i < 4; ++i)
        out.c[i] = w1 * c10.c[i] + w2 * c21.c[i] + w3 * c12.c[i] + w4 * c01.c[i] + (1 - w1 - w2 - w3 - w4) * c11.c[i];
    return Pack(out);
}

// The HQ4X formula at one output pixel of a ×4 stretch: colour only, opaque.
inline uint32_t Hq4xReference(const std::vector<uint32_t>& src, int px, int py) {
    const Source s{src};
    const double u = (px + 0.5) / 1536.0, v = (py + 0.5) / 864.0, x = 0.5 / 384, y = 0.5 / 216;
    auto at = [&](double du, double dv) { return s.At(u, v, du, dv); };
    Rgba c = at(0, 0);
    const Rgba i1 = at(-x / 2, -y / 2), i2 = at(x / 2, -y / 2), i3 = at(x / 2, y / 2), i4 = at(-x / 2, y / 2);
    const Rgba o1 = at(-x, -y), o2 = at(x, -y), o3 = at(x, y), o4 = at(-x, y);
    const Rgba s1 = at(0, -y), s2 = at(x, 0), s3 = at(0, y), s4 = at(-x, 0);
    const double ko1 = D(o1, c, 3), ko2 = D(o2, c, 3), ko3 = D(o3, c, 3), ko4 = D(o4, c, 3);
    const double k1 = std::min(D(i1, i3, 3), std::max(ko1, ko3)), k2 = std::min(D(i2, i4, 3), std::max(ko2, ko4));
    double w1 = k2 * (ko3 < ko1 ? ko3 / ko1 : 1), w2 = k1 * (ko4 < ko2 ? ko4 / ko2 : 1);
    double w3 = k2 * (ko1 < ko3 ? ko1 / ko3 : 1), w4 = k1 * (ko2 < ko4 ? ko2 / ko4 : 1);
    for (int i = 0; i < 3; ++i)
        c.c[i] = (w1 * o1.c[i] + w2 * o2.c[i] + w3 * o3.c[i] + w4 * o4.c[i] + 0.001 * c.c[i]) / (w1 + w2 + w3 + w4 + 0.001);
    auto weight = [&](const Rgba& a, const Rgba& b) {
        const double sum = S(a, 3) + S(b, 3);
        return std::clamp(-1.10 * (D(a, c, 3) + D(b, c, 3)) / (0.125 * sum + 0.33) + 1.00, 0.03, 0.75);
    };
    w1 = weight(i1, i3);
    w2 = weight(i2, i4);
    w3 = weight(s1, s3);
    w4 = weight(s2, s4);
    Rgba out{{0, 0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        out.c[i] = (w1 * (i1.c[i] + i3.c[i]) + w2 * (i2.c[i] + i4.c[i]) + w3 * (s1.c[i] + s3.c[i]) + w4 * (s2.c[i] + s4.c[i]) +
                    c.c[i]) /
                   (2.0 * (w1 + w2 + w3 + w4) + 1.0);
    return Pack(out);
}

// Draws src stretched over the whole of dst through a shader of the table (null: none), with
// the engine's 2D view, nearest texels wrapping at the edges, no blending.
inline void DrawThrough(const char* shader, gpu::Texture* src, gpu::Texture* dst, uint32_t colour) {
    gpu::Device* d = g_D3D.device;
    d->setColourTarget(0, dst);
    d->setDepthTarget(nullptr);
    d->setRenderState(gpu::RS_ZENABLE, 0);
    d->setRenderState(gpu::RS_CULLMODE, 1);
    d->setRenderState(gpu::RS_ALPHABLENDENABLE, 0);
    GR_Viewport_Set(0, 0, dst->width, dst->height);
    const float w = static_cast<float>(dst->width), h = static_cast<float>(dst->height);
    GR_View_Set(0, 0, w, h, 0);
    float identity[16];
    GR_Matrix_Identity(identity);
    GR_Matrix_Set(GR_MATRIX_WORLD, identity);
    if (shader) GR_Shader_Set(Shader_FindByName(shader));
    d->bindTexture(0, src);
    d->setSamplerState(0, gpu::SS_ADDRESSU, 1);
    d->setSamplerState(0, gpu::SS_ADDRESSV, 1);
    d->setSamplerState(0, gpu::SS_MAGFILTER, 1);
    d->setSamplerState(0, gpu::SS_MINFILTER, 1);
    const rig::Vertex quad[] = {{0, 0, 0, colour, 0, 0}, {w, 0, 0, colour, 1, 0}, {0, h, 0, colour, 0, 1}, {w, h, 0, colour, 1, 1}};
    d->drawInline(gpu::Primitive::TriangleStrip, d->layoutFromFlags(rig::kVertexFlags), quad, sizeof(rig::Vertex), 4);
    if (shader) GR_Shader_Reset();
}

}  // namespace
