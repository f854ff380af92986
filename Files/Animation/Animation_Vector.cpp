// Vector sprite frames and the script's single shapes. A frame's clip layers live in the stencil
// buffer: opening a layer draws its shape with increment and no colour, the items it covers draw
// where the stencil equals the number of open layers, and closing draws it again with decrement, so
// the stencil ends as it began. draw_shape keeps its masks on a fixed stack between calls.
#include "Animation/Animation_Vector.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/Console.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"

namespace {

// Device values of the states the clip layers switch.
constexpr uint32_t kCmpAlways = 8, kCmpEqual = 3;
constexpr uint32_t kOpKeep = 1, kOpIncrement = 7, kOpDecrement = 8;
// A pixel is 20 twips: Placement divides the origin by this and scales by it.
constexpr float kTwip = 0.05f;  // twips to pixels

// Anti-aliasing off at level 1 until changed; Vector_ResetSettings restores these.
struct Settings {
    bool aa = false;
    float level = 1.0f;
};
Settings g_settings;

// The stencil states a run of masks changes.
struct StencilStates {
    // Defaults: stencil off, test always passing, keep, all four colour channels written (mask
    // 15), depth written.
    uint32_t ref = 0, enable = 0, func = kCmpAlways, pass = kOpKeep, colourWrite = 15, depthWrite = 1;
};

StencilStates ReadStencilStates() {
    // Read in the order of the fields, which the brace initialisation relies on.
    return {GR_State_GetRenderState(GR_RS_STENCILREF), GR_State_GetRenderState(GR_RS_STENCILENABLE),
            GR_State_GetRenderState(GR_RS_STENCILFUNC), GR_State_GetRenderState(GR_RS_STENCILPASS),
            GR_State_GetRenderState(GR_RS_COLORWRITEENABLE), GR_State_GetRenderState(GR_RS_ZWRITEENABLE)};
}

void WriteStencilStates(const StencilStates& s) {
    GR_State_SetRenderState(GR_RS_STENCILREF, s.ref);
    GR_State_SetRenderState(GR_RS_STENCILENABLE, s.enable);
    GR_State_SetRenderState(GR_RS_STENCILFUNC, s.func);
    GR_State_SetRenderState(GR_RS_STENCILPASS, s.pass);
    GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, s.colourWrite);
    GR_State_SetRenderState(GR_RS_ZWRITEENABLE, s.depthWrite);
}

// A layer being drawn into the stencil: every pixel it covers counts up or down, nothing is seen.
void StencilWrite(uint32_t op) {
    GR_State_SetRenderState(GR_RS_STENCILENABLE, 1);
    GR_State_SetRenderState(GR_RS_STENCILFUNC, kCmpAlways);
    GR_State_SetRenderState(GR_RS_STENCILPASS, op);
    GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, 0);
    GR_State_SetRenderState(GR_RS_ZWRITEENABLE, 0);
}

// Drawing inside `layers` open layers, with the colour and depth writes of `saved`.
void StencilTest(int layers, const StencilStates& saved) {
    // The reference is the open-layer count and the test is equal, so only pixels inside every
    // open layer pass: with two open, only pixels both layers incremented hold 2.
    GR_State_SetRenderState(GR_RS_STENCILREF, static_cast<uint32_t>(layers));
    GR_State_SetRenderState(GR_RS_STENCILFUNC, kCmpEqual);
    GR_State_SetRenderState(GR_RS_STENCILPASS, kOpKeep);
    GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, saved.colourWrite);
    GR_State_SetRenderState(GR_RS_ZWRITEENABLE, saved.depthWrite);
}

// Bytes from lowest up, so out holds blue, green, red, alpha: 0x80FF0000 gives {0, 0, 255, 128}.
void SplitARGB(uint32_t argb, int32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<int32_t>((argb >> (8 * i)) & 0xFFu);
}

// Gradient space (-16384..16384) onto texture space (0..1).
void GradientMapping(float out[16]) {
    float s[16], t[16];
    GR_Matrix_BuildScaling(s, 1.0f / 32768.0f, 1.0f / 32768.0f, 1.0f);
    GR_Matrix_BuildTranslation(t, 0.5f, 0.5f, 0.0f);
    // Scale first, then shift: -16384 maps to -0.5 + 0.5 = 0 and 16384 to 1.
    GR_Matrix_Multiply(out, s, t);
}

// scale(0.05 sx, 0.05 sy) × rotation × translate(x, y), after translate(-origin) when given.
void Placement(float out[16], float xorig, float yorig, float x, float y, float xscale, float yscale, float angle) {
    float m[16];
    // The origin is in pixels and is turned into twips so the 0.05 scale brings it back: an origin
    // of 10 becomes -200 twips, then -10 pixels.
    GR_Matrix_BuildTranslation(out, -xorig / kTwip, -yorig / kTwip, 0.0f);
    GR_Matrix_BuildScaling(m, kTwip * xscale, kTwip * yscale, 1.0f);
    GR_Matrix_Multiply(out, out, m);
    GR_Matrix_BuildRotationZ(m, angle);
    GR_Matrix_Multiply(out, out, m);
    GR_Matrix_BuildTranslation(m, x, y, 0.0f);
    GR_Matrix_Multiply(out, out, m);
}

// Shape units per pixel of fringe: the level over the pixels one shape unit covers along the axis
// the placement stretches most; the level itself when that is not positive.
float AntiAliasWidth(const float shape[16]) {
    float world[16], view[16], proj[16], m[16];
    GR_Matrix_Get(GR_MATRIX_WORLD, world);
    GR_Matrix_Get(GR_MATRIX_VIEW, view);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, proj);
    GR_Matrix_Multiply(m, shape, world);
    GR_Matrix_Multiply(m, m, view);
    GR_Matrix_Multiply(m, m, proj);
    const float z = GR_Draw_GetDepth();
    float px[3], py[3];
    const float in[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const float x = in[i][0], y = in[i][1];
        const float cx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float cy = x * m[1] + y * m[5] + z * m[9] + m[13];
        float w = x * m[3] + y * m[7] + z * m[11] + m[15];
        if (w == 0.0f) w = 1.0f;
        px[i] = cx / w * static_cast<float>(g_D3D.viewportW);
        py[i] = cy / w * static_cast<float>(g_D3D.viewportH);
    }
    const float a = std::hypot(px[1] - px[0], py[1] - py[0]);
    const float b = std::hypot(px[2] - px[0], py[2] - py[0]);
    // Clip space spans 2 across the viewport, so half the scaled step is pixels per shape unit: a
    // unit step of 0.1 on an 800-wide viewport is 40 pixels, and level 1 gives a width of 1/40.
    const float p = std::max(a, b) * 0.5f;
    const float level = g_settings.level;
    return p > 0.0f && std::isfinite(p) ? level / p : level;
}

// The sprite's first page, for shaders that read a texture under plain geometry.
void ShaderTexture(const CSprite& s, VectorShapeDraw& d) {
    d.shaderTexture = false;
    d.spriteTexture = nullptr;
    d.u = d.v = 0.0f;
    // Without a selected shader, or with no usable first frame or page, the flags stay cleared.
    if (GR_Shader_Selected() < 0 || s.entries == nullptr || s.frameCount <= 0) return;
    const TexturePageEntry* e = s.entries[0];
    if (e == nullptr) return;
    const int page = GR_Texture_FromPageField(static_cast<uint16_t>(e->texture_page));
    const TexturePage* tp = GR_Texture_Exists(page) ? GR_Texture_GetPage(page) : nullptr;
    if (tp == nullptr || tp->width <= 0 || tp->height <= 0) return;
    d.shaderTexture = true;
    d.spriteTexture = GR_Texture_GetObject(page);
    // The entry's place on its page in 0..1: x 256 on a 1024-wide page gives 0.25.
    d.u = static_cast<float>(e->x) / static_cast<float>(tp->width);
    d.v = static_cast<float>(e->y) / static_cast<float>(tp->height);
}

// The draw_shape mask stack: what drawing a mask again needs.
struct MaskEntry {
    // The whole draw is kept so closing redraws the mask at the same placement as when it opened.
    int32_t id, depth, clipDepth;
    VectorShapeDraw draw;
};
// Holds at most kVectorMaxMasks; saved is what id -1 captured, and the overflow line prints once
// until Vector_ResetSettings.
struct MaskStack {
    MaskEntry entries[kVectorMaxMasks];
    int count = 0;
    StencilStates saved;
    bool overflowReported = false;
};
MaskStack g_masks;

// Redraws a mask with decrement, with the character of its id in `sprite`.
void CloseMask(const CSprite& sprite, const MaskEntry& mask) {
    StencilWrite(kOpDecrement);
    if (const VectorItem* c = sprite.FindSWFCharacter(mask.id)) sprite.DrawSWFShape(*c, mask.draw);
}

// Open clip layers of the frame being drawn (indices into its items); grows only with larger frames.
std::vector<int> g_layers;

}  // namespace

void Vector_SetAntiAlias(bool on) { g_settings.aa = on; }
bool Vector_GetAntiAlias() { return g_settings.aa; }
// Clamped to 0..1: 1.5 becomes 1, -0.2 becomes 0.
void Vector_SetAntiAliasLevel(float level) { g_settings.level = level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level; }
float Vector_GetAntiAliasLevel() { return g_settings.level; }
int Vector_MaskCount() { return g_masks.count; }
void Vector_ResetSettings() {
    g_settings = Settings{};
    // The stack is dropped without redrawing its masks.
    g_masks.count = 0;
    g_masks.saved = StencilStates{};
    g_masks.overflowReported = false;
}

// Linear search returning the first item whose id matches.
const VectorItem* CSprite::FindSWFCharacter(int32_t id) const {
    if (vector == nullptr) return nullptr;
    for (const VectorItem& item : vector->items)
        if (item.id == static_cast<uint32_t>(id)) return &item;
    return nullptr;
}

void CSprite::DrawSWFItem(const VectorFrameItem& item, const float spriteMatrix[16], const float mapping[16],
                          const int32_t innerBlend[4], const int32_t outerBlend[4], bool aa) {
    // Items not present in this frame draw nothing.
    if (!item.present) return;
    VectorShapeDraw d;
    // The item's own matrix comes before the sprite's placement.
    GR_Matrix_Multiply(d.matrix, item.matrix, spriteMatrix);
    d.aa = aa;
    d.aaWidth = aa ? AntiAliasWidth(d.matrix) : 1.0f;
    ShaderTexture(*this, d);
    std::copy(mapping, mapping + 16, d.mapping);
    for (int i = 0; i < 4; ++i) {
        d.innerBlend[i] = innerBlend[i];
        d.outerBlend[i] = outerBlend[i];
        d.mult[i] = item.mult[i];
        d.innerAdd[i] = item.add[i];
        // The item's add colour serves both inner and outer; blends come from the caller.
        d.outerAdd[i] = item.add[i];
    }
    DrawSWFShape(vector->items[static_cast<size_t>(item.character)], d);
}

void CSprite::DrawVectorFrame(int frame, float xorig, float yorig, float x, float y, float xscale, float yscale,
                              float angle, uint32_t colour, float alpha) {
    if (vector == nullptr || vector->items.empty() || vector->timeline.frames.empty()) return;
    const auto count = static_cast<int>(vector->timeline.frames.size());
    // Frames wrap both ways: with 10 frames, -3 becomes 7 and 23 becomes 3.
    frame %= count;
    if (frame < 0) frame += count;
    const VectorFrame& f = vector->timeline.frames[static_cast<size_t>(frame)];

    // Stencil and sampler address states are put back once the frame is drawn.
    const StencilStates saved = ReadStencilStates();
    const uint32_t savedU = GR_State_GetSamplerState(0, GR_SS_ADDRESSU);
    const uint32_t savedV = GR_State_GetSamplerState(0, GR_SS_ADDRESSV);
    int32_t inner[4], outer[4];
    SplitARGB(GR_Colour_ToARGB(colour, alpha), inner);
    std::copy(inner, inner + 4, outer);
    // The outer colour is the inner one with zero alpha.
    outer[3] = 0;
    float sprite[16], mapping[16];
    Placement(sprite, xorig, yorig, x, y, xscale, yscale, angle);
    GradientMapping(mapping);
    const bool aa = g_settings.aa;

    if (g_layers.capacity() < f.items.size()) g_layers.reserve(f.items.size());
    g_layers.clear();
    for (size_t k = 0; k < f.items.size(); ++k) {
        const VectorFrameItem& item = f.items[k];
        if (!g_layers.empty()) {
            // Close the layers this depth has left, oldest first.
            size_t keep = 0;
            int active = static_cast<int>(g_layers.size());
            for (size_t i = 0; i < g_layers.size(); ++i) {
                const VectorFrameItem& l = f.items[static_cast<size_t>(g_layers[i])];
                // A layer covers depths up to its clip depth: with A (clip depth 5) and B (8)
                // open, an item at depth 6 closes A, the reference drops from 2 to 1, and B stays.
                if (l.clipDepth < item.depth) {
                    StencilWrite(kOpDecrement);
                    // Closing redraws without anti-aliasing, as the opening draw was, so the
                    // decrement covers exactly what the increment did.
                    DrawSWFItem(l, sprite, mapping, inner, outer, false);
                    StencilTest(--active, saved);
                } else {
                    g_layers[keep++] = g_layers[i];
                }
            }
            g_layers.resize(keep);
        }
        // A positive clip depth makes the item a layer rather than something seen.
        const bool opens = item.clipDepth > 0;
        if (opens) {
            g_layers.push_back(static_cast<int>(k));
            StencilWrite(kOpIncrement);
        }
        // With no layer open, plain items draw with the stencil off.
        if (g_layers.empty()) GR_State_SetRenderState(GR_RS_STENCILENABLE, 0);
        DrawSWFItem(item, sprite, mapping, inner, outer, aa && !opens);
        // After the increment, what follows must lie inside the new layer as well.
        if (opens) StencilTest(static_cast<int>(g_layers.size()), saved);
    }
    // Layers still open give back what they added.
    for (int layer : g_layers) {
        // Each remaining layer is drawn again with decrement so the stencil ends as it began.
        StencilWrite(kOpDecrement);
        DrawSWFItem(f.items[static_cast<size_t>(layer)], sprite, mapping, inner, outer, false);
    }
    g_layers.clear();
    WriteStencilStates(saved);
    GR_State_SetSamplerState(0, GR_SS_ADDRESSU, savedU);
    GR_State_SetSamplerState(0, GR_SS_ADDRESSV, savedV);
}

void CSprite::DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, uint32_t addColour, float alpha) {
    if (vector == nullptr || vector->items.empty()) return;
    MaskStack& ms = g_masks;
    // -1 opens a run of draw_shape calls by saving the states; -2 closes every mask oldest first
    // and restores them.
    if (id == -1) {
        ms.saved = ReadStencilStates();
        return;
    }
    if (id == -2) {
        for (int i = 0; i < ms.count; ++i) CloseMask(*this, ms.entries[i]);
        ms.count = 0;
        WriteStencilStates(ms.saved);
        return;
    }
    const uint32_t savedU = GR_State_GetSamplerState(0, GR_SS_ADDRESSU);
    const uint32_t savedV = GR_State_GetSamplerState(0, GR_SS_ADDRESSV);
    VectorShapeDraw d;
    SplitARGB(GR_Colour_ToARGB(colour, alpha), d.innerBlend);
    SplitARGB(GR_Colour_ToARGB(addColour, alpha), d.innerAdd);
    std::copy(d.innerBlend, d.innerBlend + 4, d.outerBlend);
    std::copy(d.innerAdd, d.innerAdd + 4, d.outerAdd);
    d.outerBlend[3] = d.outerAdd[3] = 0;
    for (int32_t& m : d.mult) m = 255;
    // draw_shape places with no origin.
    Placement(d.matrix, 0, 0, x, y, xscale, yscale, angle);
    GradientMapping(d.mapping);
    ShaderTexture(*this, d);

    // Close the masks this depth has left, oldest first.
    int keep = 0;
    for (int i = 0; i < ms.count; ++i) {
        if (ms.entries[i].clipDepth < depth) {
            CloseMask(*this, ms.entries[i]);
            // The count still open once this mask closes: with three, closing the first gives 2;
            // keeping the second and closing the third gives 3 - 1 - (2 - 1) = 1.
            StencilTest(ms.count - 1 - (i - keep), ms.saved);
        } else {
            ms.entries[keep++] = ms.entries[i];
        }
    }
    ms.count = keep;

    const VectorItem* c = FindSWFCharacter(id);
    // Only characters of type 1 are drawn; masks the depth has left are closed even when nothing
    // draws.
    if (c != nullptr && c->type == 1) {
        bool mask = clipDepth >= 1;
        if (mask && ms.count == kVectorMaxMasks) {
            // The stack is full: this shape is drawn as a plain shape instead.
            if (!ms.overflowReported) dbg_csol->Output("draw_shape: more than %d masks, drawn unmasked\n", kVectorMaxMasks);
            ms.overflowReported = true;
            mask = false;
        }
        if (mask) {
            d.aa = false;
            // Stored with anti-aliasing off, so the closing redraw matches the incrementing draw.
            ms.entries[ms.count++] = MaskEntry{id, depth, clipDepth, d};
            StencilWrite(kOpIncrement);
        } else if (ms.count == 0) {
            // With masks open and this shape plain, the last test stays and it is clipped by them.
            GR_State_SetRenderState(GR_RS_STENCILENABLE, 0);
        }
        d.aa = !mask && g_settings.aa;
        d.aaWidth = d.aa ? AntiAliasWidth(d.matrix) : 1.0f;
        DrawSWFShape(*c, d);
        if (mask) StencilTest(ms.count, ms.saved);
    }
    GR_State_SetSamplerState(0, GR_SS_ADDRESSU, savedU);
    GR_State_SetSamplerState(0, GR_SS_ADDRESSV, savedV);
}

// Whether the point lies in any filled triangle of the placed shape, using only the placement's x
// and y terms; the angle comes before the scales here, unlike DrawShape.
bool CSprite::ShapeCollision(int32_t id, float x, float y, float angle, float xscale, float yscale, float px,
                             float py) const {
    const VectorItem* c = FindSWFCharacter(id);
    if (c == nullptr || c->type != 1 || c->subshapes.empty()) return false;
    float m[16];
    Placement(m, 0, 0, x, y, xscale, yscale, angle);
    for (const VectorSubshape& group : c->subshapes)
        for (const VectorTriangleList& l : group.lists) {
            // Lists marked bad, without a fill style or without triangles are skipped.
            if (l.bad || l.FillStyle() < 0 || l.Count(kVectorFillTriangles) == 0) continue;
            const uint32_t n = std::min<uint32_t>(l.Count(kVectorFillPoints), kVectorMaxPoints);
            const uint32_t* t = l.Part(kVectorFillTriangles);
            const auto placed = [&](uint32_t k, float* ox, float* oy) {
                const float sx = l.X(kVectorFillPoints, k), sy = l.Y(kVectorFillPoints, k);
                *ox = m[0] * sx + m[4] * sy + m[12];
                *oy = m[1] * sx + m[5] * sy + m[13];
            };
            for (uint32_t i = 0; i < l.Count(kVectorFillTriangles); ++i) {
                // Only the low 16 bits of each index are used.
                const uint32_t a = t[3 * i] & 0xFFFFu, b = t[3 * i + 1] & 0xFFFFu, cc = t[3 * i + 2] & 0xFFFFu;
                if (a >= n || b >= n || cc >= n) continue;  // beyond the points the test places
                float ax, ay, bx, by, cx, cy;
                placed(a, &ax, &ay);
                placed(b, &bx, &by);
                placed(cc, &cx, &cy);
                if (Math_PointInTriangle(px, py, ax, ay, bx, by, cx, cy)) return true;
            }
        }
    return false;
}
