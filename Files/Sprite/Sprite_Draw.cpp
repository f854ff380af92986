// The sprite back ends: pick the frame, cull by the bounding circle against the visible area, and
// hand the frame's texture page entry to the textured-quad family. Culling happens before any vertex
// is made, so an off-view sprite costs only the comparisons.
#include <cmath>

#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Runner/Runner_Console.h"
#include "Sprite/Sprite_Class.h"

namespace {
constexpr double kPiF = 3.1415927;  // the single-precision pi, applied in double and stored as f32

float ToRadians(float degrees) { return static_cast<float>(degrees * kPiF / 180.0); }

// True when a circle of radius r at (x, y) touches the visible area (its edge included).
bool CircleVisible(float x, float y, float r) {
    GR_View_UpdateCullRect();
    return r >= g_D3D.cullTop - y && r >= y - g_D3D.cullBottom && r >= g_D3D.cullLeft - x &&
           r >= x - g_D3D.cullRight;
}
}  // namespace

void CSprite::ReportDrawError() const { dbg_csol->Output("Error attempting to draw sprite %s\n", name ? name : ""); }

void CSprite::Draw(int frame, float x, float y) {
    if (!WrapFrame(&frame)) return;
    if (kind != SPRITE_KIND_BITMAP) return;  // vector and skeleton frames are drawn by their owners
    if (!GR_3D_GetProjectionFlag() && !CircleVisible(x, y, static_cast<float>(radius))) return;
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_Draw(e, x - static_cast<float>(xorigin), y - static_cast<float>(yorigin))) ReportDrawError();
}

void CSprite::DrawExt(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                      float alpha) {
    if (!WrapFrame(&frame)) return;
    if (kind != SPRITE_KIND_BITMAP) return;
    if (!GR_3D_IsEnabled() && !GR_3D_GetProjectionFlag()) {
        const float rx = std::fabs(static_cast<float>(radius) * xscale);
        const float ry = std::fabs(static_cast<float>(radius) * yscale);
        if (!CircleVisible(x, y, rx > ry ? rx : ry)) return;
    }
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_DrawExt(e, static_cast<float>(xorigin), static_cast<float>(yorigin), x, y, xscale, yscale,
                        ToRadians(angle), colour, alpha))
        ReportDrawError();
}

void CSprite::DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    if (!WrapFrame(&frame) || kind != SPRITE_KIND_BITMAP) return;
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_DrawExt(e, 0, 0, x, y, w / static_cast<float>(width), h / static_cast<float>(height), 0, colour,
                        alpha))
        ReportDrawError();
}

void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float rx,
                        float ry, float rw, float rh, uint32_t colour, float alpha) {
    if (!WrapFrame(&frame) || kind != SPRITE_KIND_BITMAP) return;
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_DrawTiled(e, static_cast<float>(xorigin), static_cast<float>(yorigin), x, y, xscale, yscale, htiled,
                          vtiled, rx, ry, rw, rh, colour, alpha))
        ReportDrawError();
}

void CSprite::DrawPart(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) {
    if (!WrapFrame(&frame) || kind != SPRITE_KIND_BITMAP) return;
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_DrawPart(e, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)) ReportDrawError();
}

void CSprite::DrawGeneral(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) {
    if (!WrapFrame(&frame) || kind != SPRITE_KIND_BITMAP) return;
    const float rad = ToRadians(angle);
    if (!GR_3D_GetProjectionFlag()) {
        const float c = std::cos(rad), s = std::sin(rad);
        const float m = xscale > yscale ? xscale : yscale;
        const float cx = x + (c * w + s * h) * 0.5f * m;
        const float cy = y + (c * h - s * w) * 0.5f * m;
        const float ax = std::fabs(xscale), ay = std::fabs(yscale);
        const float r = std::sqrt(w * w + h * h) * 0.5f * (ax > ay ? ax : ay);
        if (!CircleVisible(cx, cy, r)) return;
    }
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_DrawGeneral(e, left, top, w, h, x, y, xscale, yscale, rad, c1, c2, c3, c4, alpha))
        ReportDrawError();
}

void CSprite::DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) {
    if (!WrapFrame(&frame) || kind != SPRITE_KIND_BITMAP || entries == nullptr) return;
    if (!GR_TPE_DrawPos(entries[frame], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportDrawError();
}
