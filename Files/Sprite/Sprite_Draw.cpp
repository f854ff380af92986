// The sprite back ends: pick the frame, cull by the bounding circle against the visible area, and
// hand the frame's texture page entry to the textured-quad family. Culling happens before any vertex
// is made, so an off-view sprite costs only the comparisons.
#include <algorithm>
#include <cmath>

#include "Animation/Animation_Skeleton.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Room/Room_Camera.h"
#include "Services/Console.h"
#include "Services/ProfileHook.h"
#include "Sprite/Sprite_Class.h"

namespace {
constexpr double kPiF = 3.1415927;  // the single-precision pi, applied in double and stored as f32

float ToRadians(float degrees) { return static_cast<float>(degrees * kPiF / 180.0); }

// The visible-area test: a circle of radius r around the drawn position must touch the area (its
// edges included). Each side's test is monotonic in the position.
struct CullCircle {
    float r;
    int left, top, right, bottom;
    bool ClearOfLeft(float x) const { return r >= left - x; }
    bool ClearOfRight(float x) const { return r >= x - right; }
    bool ClearOfRows(float y) const { return r >= top - y && r >= y - bottom; }
    bool Touches(float x, float y) const { return ClearOfRows(y) && ClearOfLeft(x) && ClearOfRight(x); }
};

CullCircle CullArea(float r) {
    GR_View_UpdateCullRect();
    return CullCircle{r, g_D3D.cullLeft, g_D3D.cullTop, g_D3D.cullRight, g_D3D.cullBottom};
}

// The test DrawExt at this scale drops a frame by; false where it draws without one (3D, a
// projection, a 3D camera, skeletons).
bool ExtCull(const CSprite& s, float xscale, float yscale, CullCircle* cull) {
    const CCamera* camera = Camera_GetActive();
    const bool cameraNot2D = camera != nullptr && !Camera_Is2D(camera);
    if (GR_3D_IsEnabled() || GR_3D_GetProjectionFlag() || s.kind == SPRITE_KIND_SKELETON || cameraNot2D) return false;
    const float rx = std::fabs(static_cast<float>(s.radius) * xscale);
    const float ry = std::fabs(static_cast<float>(s.radius) * yscale);
    *cull = CullArea(rx > ry ? rx : ry);
    return true;
}

// One side of the clip volume (clip w plus or minus clip x, y or z) for a frame's quad drawn at (X, y)
// at scale 1 and angle 0: the quad lies wholly beyond it when the largest value the side takes on the
// quad, a × X + k, is below 0 (or not a number). A margin of 1e-5 of the terms keeps the device's own
// rounding on the drawn side; the test stays monotonic in X.
struct ClipSide {
    double a, k, slack;
    bool Beyond(float x) const { return !(a * x + k + 1e-5 * (std::fabs(a * x) + slack) >= 0); }
};

// The six sides of world × view × projection for the quad of the frame's entry, or false where the
// quad is not known (no entry, a vector or skeleton sprite).
bool QuadClipSides(const CSprite& s, int frame, float y, ClipSide sides[6]) {
    if (s.kind != SPRITE_KIND_BITMAP || s.entries == nullptr || s.entries[frame] == nullptr) return false;
    const TexturePageEntry& e = *s.entries[frame];
    // The quad about the drawn position as GR_TPE_DrawExt places it: a zero size draws one unit.
    const double l = static_cast<double>(e.target_x) - s.xorigin;
    const double t = static_cast<double>(e.target_y) - s.yorigin;
    const double r = l + (e.target_width != 0 ? e.target_width : 1);
    const double b = t + (e.target_height != 0 ? e.target_height : 1);
    float m[16];
    GR_Matrix_Get(GR_MATRIX_WORLD_VIEW_PROJECTION, m);
    const double z = GR_Draw_GetDepth();
    // Depth from -w to w: the device's own depth range lies inside it.
    for (int side = 0; side < 6; ++side) {
        const double sign = side % 2 ? -1 : 1;
        double c[4];  // the side's coefficients of X, Y, Z and 1
        for (int row = 0; row < 4; ++row) c[row] = static_cast<double>(m[row * 4 + 3]) + sign * m[row * 4 + side / 2];
        const double k = std::max(c[0] * l, c[0] * r) + std::max(c[1] * (y + t), c[1] * (y + b)) + c[2] * z + c[3];
        const double slack = std::fabs(c[0]) * std::max(std::fabs(l), std::fabs(r)) +
                             std::fabs(c[1]) * (std::fabs(y) + std::max(std::fabs(t), std::fabs(b))) +
                             std::fabs(c[2] * z) + std::fabs(c[3]);
        sides[side] = ClipSide{c[0], k, slack};
    }
    return true;
}

// The end of the run at the start of [from, to) where `holds` is true, found by halving.
template <class Holds>
int64_t RunEnd(int64_t from, int64_t to, Holds holds) {
    while (from < to) {
        const int64_t mid = from + (to - from) / 2;
        if (holds(mid)) from = mid + 1;
        else to = mid;
    }
    return from;
}
}  // namespace

void CSprite::ReportDrawError() const { dbg_csol->Output("Error attempting to draw sprite %s\n", name ? name : ""); }

void CSprite::Draw(int frame, float x, float y) {
    ProfileHookScope section(6, 16);
    if (!WrapFrame(&frame)) return;
    if (!GR_3D_GetProjectionFlag() && !CullArea(static_cast<float>(radius)).Touches(x, y)) return;
    if (kind == SPRITE_KIND_SKELETON) {
        if (skeleton != nullptr) skeleton->DrawFrame(frame, x, y, 1, 1, 0, 0xFFFFFF, 1);
        return;
    }
    if (kind == SPRITE_KIND_VECTOR) {
        DrawVectorFrame(frame, static_cast<float>(xorigin), static_cast<float>(yorigin), x, y, 1, 1, 0, 0xFFFFFF, 1);
        return;
    }
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_Draw(e, x - static_cast<float>(xorigin), y - static_cast<float>(yorigin))) ReportDrawError();
}

void CSprite::DrawExt(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                      float alpha) {
    ProfileHookScope section(6, 15);
    if (!WrapFrame(&frame)) return;
    CullCircle cull;
    if (ExtCull(*this, xscale, yscale, &cull) && !cull.Touches(x, y)) return;
    if (kind == SPRITE_KIND_SKELETON) {
        if (skeleton != nullptr) skeleton->DrawFrame(frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (kind == SPRITE_KIND_VECTOR) {
        DrawVectorFrame(frame, static_cast<float>(xorigin), static_cast<float>(yorigin), x, y, xscale, yscale, angle,
                        colour, alpha);
        return;
    }
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_DrawExt(e, static_cast<float>(xorigin), static_cast<float>(yorigin), x, y, xscale, yscale,
                        ToRadians(angle), colour, alpha))
        ReportDrawError();
}

void CSprite::DrawRow(int frame, float x, float y, int64_t count) {
    if (count <= 0 || !WrapFrame(&frame)) return;
    const float step = static_cast<float>(width);
    const auto at = [&](int64_t i) { return x + static_cast<float>(i) * step; };
    int64_t first = 0, end = step > 0 ? count : 1;
    // The images DrawExt drops are the runs before and after the ones it keeps, as x only grows with i.
    // Where it tests no area (3D, a projection) an image still cannot show once its quad lies beyond a
    // side of the clip volume, and those too are runs at the ends.
    CullCircle cull;
    ClipSide sides[6];
    if (ExtCull(*this, 1, 1, &cull)) {
        if (!cull.ClearOfRows(y)) return;
        first = RunEnd(first, end, [&](int64_t i) { return !cull.ClearOfLeft(at(i)); });
        end = RunEnd(first, end, [&](int64_t i) { return cull.ClearOfRight(at(i)); });
    } else if (QuadClipSides(*this, frame, y, sides)) {
        for (const ClipSide& side : sides) {
            if (side.a > 0) first = RunEnd(first, end, [&](int64_t i) { return side.Beyond(at(i)); });
            else if (side.a < 0) end = RunEnd(first, end, [&](int64_t i) { return !side.Beyond(at(i)); });
            else if (side.Beyond(0)) return;
        }
    }
    for (int64_t i = first; i < end; ++i) DrawExt(frame, at(i), y, 1, 1, 0, 0xFFFFFF, 1);
}

void CSprite::DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    if (!WrapFrame(&frame) || kind == SPRITE_KIND_SKELETON) return;
    if (kind == SPRITE_KIND_VECTOR) {
        DrawVectorFrame(frame, 0, 0, x, y, w / static_cast<float>(width), h / static_cast<float>(height), 0, colour,
                        alpha);
        return;
    }
    TexturePageEntry* e = entries ? entries[frame] : nullptr;
    if (!GR_TPE_DrawExt(e, 0, 0, x, y, w / static_cast<float>(width), h / static_cast<float>(height), 0, colour,
                        alpha))
        ReportDrawError();
}

void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float rx,
                        float ry, float rw, float rh, uint32_t colour, float alpha) {
    if (!WrapFrame(&frame) || kind == SPRITE_KIND_SKELETON) return;
    if (kind == SPRITE_KIND_VECTOR) {
        DrawVectorTiled(frame, x, y, xscale, yscale, htiled, vtiled, rx, ry, rw, rh, colour, alpha);
        return;
    }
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
        if (!CullArea(r).Touches(cx, cy)) return;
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

void CSprite::DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                              float rx, float ry, float rw, float rh, uint32_t colour, float alpha) {
    if (xscale == 0.0f || yscale == 0.0f) return;
    const float tw = std::fabs(xscale) * static_cast<float>(width), th = std::fabs(yscale) * static_cast<float>(height);
    // A tile without size would never advance.
    if (!(tw > 0.0f) || !(th > 0.0f)) return;
    float ox = static_cast<float>(xorigin) * xscale, oy = static_cast<float>(yorigin) * yscale;
    if (ox < 0.0f) ox += tw;
    if (oy < 0.0f) oy += th;
    // The first copy and the number of copies on one axis.
    const auto axis = [](bool tiled, float pos, float start, float offset, float tile, float extent, float* first,
                         int64_t* count) {
        if (!tiled) {
            *first = pos;
            *count = 1;
            return;
        }
        float w = Math_WrapF(pos - start - offset, tile);
        if (w > 0.0f) w -= tile;
        *first = start + offset + w;
        const double n = std::ceil(static_cast<double>(extent) / tile) + 1.0;
        *count = n > 0.0 ? (n < 1e7 ? static_cast<int64_t>(n) : 10000000) : 0;
    };
    float x0, y0;
    int64_t nx, ny;
    axis(htiled, x, rx, ox, tw, rw, &x0, &nx);
    axis(vtiled, y, ry, oy, th, rh, &y0, &ny);
    for (int64_t j = 0; j < ny; ++j)
        for (int64_t i = 0; i < nx; ++i)
            DrawVectorFrame(frame, static_cast<float>(xorigin), static_cast<float>(yorigin), x0 + static_cast<float>(i) * tw,
                            y0 + static_cast<float>(j) * th, xscale, yscale, 0, colour, alpha);
}
