// A vector shape into the batch. The shapes come triangulated: per subshape the points are placed
// once into static buffers, and the fill's fringe, the fill, the line's fringe and the line go
// straight into batch memory in chunks no larger than one allocation. Nothing here allocates.
#include <algorithm>
#include <cstring>

#include "Animation/Animation_Vector.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/Console.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"

namespace {

// Placed fill points, the outer points of their fringe, placed line points and their outer points.
float g_fillPoints[2 * kVectorMaxPoints];
// Each buffer stores x at index 2k and y at 2k+1, so point k needs k < kVectorMaxPoints; one
// list's points are placed and emitted before the next list overwrites them.
float g_fillOuter[2 * kVectorMaxPoints];
float g_linePoints[2 * kVectorMaxPoints];
float g_lineOuter[2 * kVectorMaxPoints];

// The vertex for untextured pieces: placed position, depth and packed colour. It is copied byte by
// byte into batch memory allocated with a 16-byte stride, so its layout must stay exactly 16
// bytes.
struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(Vertex16) == 16, "plain vertices are 16 bytes");

// Saturates a channel into 0..255, so 300 gives 255 and -5 gives 0.
uint8_t Clamp(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Channel 0 goes in the lowest byte and channel 3 (alpha) in the highest, the same order ColourOf
// reads them out.
uint32_t Pack(const uint8_t ch[4]) {
    return uint32_t{ch[3]} << 24 | uint32_t{ch[2]} << 16 | uint32_t{ch[1]} << 8 | ch[0];
}

// A packed colour c through the blend and the colour transform, channel by channel (blue, green,
// red, alpha) in integers.
uint32_t ColourOf(uint32_t c, const int32_t blend[4], const int32_t mult[4], const int32_t add[4]) {
    uint8_t out[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t ci = (c >> (8 * i)) & 0xFFu;
        // Worked through for one channel: ci 200, blend 128, mult 256, add 10 gives (200·128)/256
        // = 100, then (256·100)>>8 = 100, plus 10 = 110. The 64-bit products keep large
        // multipliers from overflowing before the clamp.
        out[i] = Clamp(((int64_t{mult[i]} * ((ci * blend[i]) / 256)) >> 8) + add[i]);
    }
    return Pack(out);
}

// The colour of a textured fill: the texture brings the colour.
uint32_t TexturedColour(const int32_t blend[4], const int32_t mult[4], const int32_t add[4]) {
    uint8_t out[4];
    // With no fill colour, only blend, multiplier and add decide the channel: blend 128 and mult
    // 256 give 128·256/256 = 128, plus the add.
    for (int i = 0; i < 4; ++i) out[i] = Clamp((int64_t{mult[i]} * blend[i]) / 256 + add[i]);
    return Pack(out);
}

// Applies only the 2D affine part of the row-vector matrix (entries 0, 1, 4, 5, 12, 13). With m0 =
// m5 = 0.05, m12 = 100 and m13 = 0, the point (200, 40) lands at (110, 2).
void Place(const float m[16], const VectorTriangleList& l, int part, uint32_t n, float* out) {
    for (uint32_t k = 0; k < n; ++k) {
        const float x = l.X(part, k), y = l.Y(part, k);
        out[2 * k] = m[0] * x + m[4] * y + m[12];
        out[2 * k + 1] = m[1] * x + m[5] * y + m[13];
    }
}

// Outer point k = placed point k + offset k × width through the matrix's linear part.
void PlaceOuter(const float m[16], float width, const VectorTriangleList& l, int part, uint32_t n,
                const float* placed, float* out) {
    // The offsets are directions, so they take the linear part but no translation; offset k is
    // added to placed point k.
    for (uint32_t k = 0; k < n; ++k) {
        const float dx = l.X(part, k) * width, dy = l.Y(part, k) * width;
        out[2 * k] = placed[2 * k] + m[0] * dx + m[4] * dy;
        out[2 * k + 1] = placed[2 * k + 1] + m[1] * dx + m[5] * dy;
    }
}

// One piece of a subshape: its placed points, colours and how its vertices are textured.
struct Piece {
    // The list together with the parts holding its points and offsets, so Writer can work out
    // texture coordinates from unplaced shape points.
    const VectorTriangleList* list;
    int pointPart, offsetPart;
    const float* inner;
    const float* outer;
    uint32_t innerColour, outerColour;
    float z;
    float aaWidth;
    // Null for untextured pieces; otherwise the texture handed to the batch allocation.
    DeviceTexture* texture;
    bool wide;             // 24-byte vertices
    const float* uvm;      // texture coordinates from the shape points, or null for the fixed u, v
    float u, v;
};

// Writes consecutive vertices into one batch allocation, advancing at by 16 or 24 bytes. The
// caller must allocate exactly as many vertices as it puts.
struct Writer {
    const Piece& p;
    uint8_t* at;
    void Put(const float* pts, uint32_t k, uint32_t colour, bool outer) {
        const float x = pts[2 * k], y = pts[2 * k + 1];
        if (!p.wide) {
            const Vertex16 vx{x, y, p.z, colour};
            std::memcpy(at, &vx, sizeof vx);
            at += sizeof vx;
            return;
        }
        // Texture coordinates are taken from the shape-space point, not the placed one. For an
        // outer vertex the same offset × aaWidth used by PlaceOuter is added first, so the texture
        // stays put across the fringe.
        float u = p.u, v = p.v;
        if (p.uvm != nullptr) {
            const VectorTriangleList& l = *p.list;
            float sx = l.X(p.pointPart, k), sy = l.Y(p.pointPart, k);
            if (outer) {
                sx += l.X(p.offsetPart, k) * p.aaWidth;
                sy += l.Y(p.offsetPart, k) * p.aaWidth;
            }
            const float* m = p.uvm;
            u = m[0] * sx + m[4] * sy + m[12];
            v = m[1] * sx + m[5] * sy + m[13];
        }
        // memcpy writes through a byte pointer without needing aligned stores.
        const BatchVertex vx{x, y, p.z, colour, u, v};
        std::memcpy(at, &vx, sizeof vx);
        at += sizeof vx;
    }
};

// Edge (a, b) gives (inner a, inner b, outer a) and (outer a, inner b, outer b).
int EmitFringe(const Piece& p, int edgePart) {
    // Each edge stores two indices, a and b, into the placed points.
    const uint32_t count = p.list->Count(edgePart);
    const uint32_t* e = p.list->Part(edgePart);
    // Each edge becomes two triangles, six vertices, so kPer is the most edges one allocation
    // holds. If the limit were 600 vertices, 250 edges would go out as 100, 100 and 50.
    constexpr uint32_t kPer = static_cast<uint32_t>(GR_Draw_MaxBatchVerts / 6);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kPer, count - done);
        Writer w{p, static_cast<uint8_t*>(GR_Draw_AllocVerts(GR_PRIM_TRIANGLELIST, p.texture, p.wide ? 24 : 16,
                                                              static_cast<int>(n * 6)))};
        for (uint32_t i = done; i < done + n; ++i) {
            // Masking to 16 bits keeps every index below 65536 = kVectorMaxPoints, inside the
            // static buffers.
            const uint32_t a = e[2 * i] & 0xFFFFu, b = e[2 * i + 1] & 0xFFFFu;
            w.Put(p.inner, a, p.innerColour, false);
            w.Put(p.inner, b, p.innerColour, false);
            w.Put(p.outer, a, p.outerColour, true);
            w.Put(p.outer, a, p.outerColour, true);
            w.Put(p.inner, b, p.innerColour, false);
            w.Put(p.outer, b, p.outerColour, true);
        }
        done += n;
    }
    // The number of triangles added: two per edge.
    return static_cast<int>(2 * count);
}

// Draws the list's triangles from the inner points only, with three indices per triangle, in
// chunks of at most GR_Draw_MaxBatchVerts / 3 triangles. It returns the triangle count.
int EmitTriangles(const Piece& p, int trianglePart) {
    const uint32_t count = p.list->Count(trianglePart);
    const uint32_t* t = p.list->Part(trianglePart);
    constexpr uint32_t kPer = static_cast<uint32_t>(GR_Draw_MaxBatchVerts / 3);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kPer, count - done);
        Writer w{p, static_cast<uint8_t*>(GR_Draw_AllocVerts(GR_PRIM_TRIANGLELIST, p.texture, p.wide ? 24 : 16,
                                                              static_cast<int>(n * 3)))};
        // i runs over index positions, so the chunk [done, done + n) of triangles covers entries
        // 3·done up to 3·(done + n).
        for (uint32_t i = 3 * done; i < 3 * (done + n); ++i) w.Put(p.inner, t[i] & 0xFFFFu, p.innerColour, false);
        done += n;
    }
    return static_cast<int>(count);
}

void Scale(float out[16], float x, float y) { GR_Matrix_BuildScaling(out, x, y, 1.0f); }
void Translate(float out[16], float x, float y) { GR_Matrix_BuildTranslation(out, x, y, 0.0f); }
// m becomes m × next; with row vectors, next acts after whatever m already does.
void Then(float m[16], const float next[16]) { GR_Matrix_Multiply(m, m, next); }

// Sets both texture axes of sampler 0 to the same addressing mode, immediately and not per piece.
void SetAddressing(uint32_t mode) {
    GR_State_SetSamplerState(0, GR_SS_ADDRESSU, mode);
    GR_State_SetSamplerState(0, GR_SS_ADDRESSV, mode);
}

// Drawn emits the fill; LeftOut skips only this list's fill; EndGroup skips the rest of the
// subshape, including this list's line.
enum class Fill { Drawn, LeftOut, EndGroup };

}  // namespace

// Returns the number of triangles added to the batch; items that are not type 1, or that have no
// subshapes, add none.
int CSprite::DrawSWFShape(const VectorItem& shape, const VectorShapeDraw& d) const {
    if (shape.type != 1 || shape.subshapes.empty()) return 0;
    const CVectorData& body = *vector;
    const float* m = d.matrix;
    // Every vertex of the shape gets the same depth.
    const float z = GR_Draw_GetDepth();
    int made = 0;
    for (const VectorSubshape& group : shape.subshapes) {
        for (const VectorTriangleList& l : group.lists) {
            if (l.bad) continue;
            if (l.FillStyle() >= 0 && l.Count(kVectorFillTriangles) > 0) {
                const uint32_t n = l.Count(kVectorFillPoints);
                // More points than the buffers hold: the continue skips this whole list, its line
                // included.
                if (n > static_cast<uint32_t>(kVectorMaxPoints)) {
                    dbg_csol->Output("SWF subshape has too many verts!!");
                    continue;
                }
                Place(m, l, kVectorFillPoints, n, g_fillPoints);
                // Without anti-aliasing there are no outer points, and so no fringe.
                const uint32_t offsets = d.aa ? l.Count(kVectorFillOffsets) : 0;
                if (offsets > static_cast<uint32_t>(kVectorMaxPoints)) {
                    dbg_csol->Output("SWF subshape has too many aa verts!!");
                    continue;
                }
                if (offsets > 0) PlaceOuter(m, d.aaWidth, l, kVectorFillOffsets, offsets, g_fillPoints, g_fillOuter);
                const auto style = static_cast<size_t>(l.FillStyle());
                // A style outside the subshape's fill table gives no fill, and the list's fill is
                // left out.
                const VectorFill* f = style < group.fills.size() ? &group.fills[style] : nullptr;
                // Starts untextured, with 16-byte vertices and fixed coordinates; the branches
                // below set the colours and texturing.
                Piece p{&l, kVectorFillPoints, kVectorFillOffsets, g_fillPoints, g_fillOuter, 0, 0, z, d.aaWidth,
                        nullptr, false, nullptr, 0, 0};
                float uvm[16];
                Fill fill = f != nullptr && !f->bad ? Fill::Drawn : Fill::LeftOut;
                if (fill == Fill::Drawn && f->type == 1) {
                    p.innerColour = ColourOf(f->colour, d.innerBlend, d.mult, d.innerAdd);
                    p.outerColour = ColourOf(f->colour, d.outerBlend, d.mult, d.outerAdd);
                    // A custom shader gets the sprite's first page with one fixed u, v for every
                    // vertex of the solid fill.
                    if (d.shaderTexture) {
                        p.texture = d.spriteTexture;
                        p.wide = true;
                        p.u = d.u;
                        p.v = d.v;
                    }
                } else if (fill == Fill::Drawn && (f->type == 2 || f->type == 3)) {
                    int page = -1;
                    const TexturePageEntry* e = nullptr;
                    float step[16];
                    f->Matrix(uvm);
                    // Gradient: the fill matrix, then the mapping into texture space, then, for a
                    // page entry, into the entry's rectangle on its page.
                    if (f->type == 2) {
                        const int32_t entry = f->GradientEntry(body.version);
                        Then(uvm, d.mapping);
                        if (entry < 0) {
                            page = f->texturePage;
                        } else {
                            e = body.entries[static_cast<size_t>(entry)];
                            page = GR_Texture_FromPageField(static_cast<uint16_t>(e->texture_page));
                        }
                        const TexturePage* tp = GR_Texture_Exists(page) ? GR_Texture_GetPage(page) : nullptr;
                        // A missing gradient page ends the whole subshape.
                        if (tp == nullptr) fill = Fill::EndGroup;
                        else if (e != nullptr) {
                            const float tw = tp->width, th = tp->height;
                            // Entry at (64, 32), 129×65, on a 256×256 page: u 0..1 becomes
                            // 0.25..0.75 (128/256 scale, 64/256 shift) and v becomes 0.125..0.375.
                            Scale(step, static_cast<float>(e->width - 1) / tw, static_cast<float>(e->height - 1) / th);
                            Then(uvm, step);
                            Translate(step, static_cast<float>(e->x) / tw, static_cast<float>(e->y) / th);
                            Then(uvm, step);
                        }
                        if (fill == Fill::Drawn) SetAddressing(1);
                    } else {
                        const VectorItem* bm =
                            f->bitmapIndex >= 0 ? &body.items[static_cast<size_t>(f->bitmapIndex)] : nullptr;
                        if (bm == nullptr) {
                            fill = Fill::LeftOut;
                        } else if (bm->entryIndex < 0) {
                            page = bm->texturePage;
                            const TexturePage* tp = GR_Texture_Exists(page) ? GR_Texture_GetPage(page) : nullptr;
                            // Here a missing page leaves out only this fill, while the entry
                            // branch below ends the subshape.
                            if (tp == nullptr) fill = Fill::LeftOut;
                            else {
                                Scale(step, 1.0f / static_cast<float>(tp->width), 1.0f / static_cast<float>(tp->height));
                                Then(uvm, step);
                            }
                        } else {
                            e = body.entries[static_cast<size_t>(bm->entryIndex)];
                            page = GR_Texture_FromPageField(static_cast<uint16_t>(e->texture_page));
                            const TexturePage* tp = GR_Texture_Exists(page) ? GR_Texture_GetPage(page) : nullptr;
                            if (tp == nullptr) fill = Fill::EndGroup;
                            else {
                                // The ratio between the stored and the target size. Width 50
                                // against target 100 gives sx 0.5, and with x = 40 bitmap pixel 10
                                // maps to (10 + 80)·0.5 = 45, which is page pixel 40 + 10·0.5.
                                const float sx = e->target_width > 0 ? static_cast<float>(e->width) / e->target_width : 1.0f;
                                const float sy = e->target_height > 0 ? static_cast<float>(e->height) / e->target_height : 1.0f;
                                Translate(step, static_cast<float>(e->x) / sx, static_cast<float>(e->y) / sy);
                                Then(uvm, step);
                                Scale(step, sx / static_cast<float>(tp->width), sy / static_cast<float>(tp->height));
                                Then(uvm, step);
                            }
                        }
                        // Fill modes 1 and 3 take addressing mode 1; every other mode takes 0.
                        if (fill == Fill::Drawn) SetAddressing(f->fillMode == 1 || f->fillMode == 3 ? 1 : 0);
                    }
                    if (fill == Fill::Drawn) {
                        p.texture = GR_Texture_GetObject(page);
                        p.wide = true;
                        p.uvm = uvm;
                        // Textured fills take colours that do not depend on the fill's colour
                        // value.
                        p.innerColour = TexturedColour(d.innerBlend, d.mult, d.innerAdd);
                        p.outerColour = TexturedColour(d.outerBlend, d.mult, d.outerAdd);
                    }
                } else {
                    fill = Fill::LeftOut;
                }
                // break leaves the list loop, so the drawing carries on with the next subshape.
                if (fill == Fill::EndGroup) break;  // a missing page ends the rest of the style group
                if (fill == Fill::Drawn) {
                    // The fringe goes before the fill triangles, so the fill is batched after its
                    // fringe.
                    if (offsets > 0) made += EmitFringe(p, kVectorFillEdges);
                    made += EmitTriangles(p, kVectorFillTriangles);
                }
            }
            const auto line = static_cast<size_t>(l.LineStyle());
            // A line style with no entry in lineColours skips the line with no message.
            if (l.LineStyle() >= 0 && l.Count(kVectorLineTriangles) > 0 && line < group.lineColours.size()) {
                // Unlike fills, line counts are capped at the buffer size instead of skipping the
                // list.
                const uint32_t n = std::min<uint32_t>(l.Count(kVectorLinePoints), kVectorMaxPoints);
                Place(m, l, kVectorLinePoints, n, g_linePoints);
                const uint32_t offsets = d.aa ? std::min<uint32_t>(l.Count(kVectorLineOffsets), kVectorMaxPoints) : 0;
                if (offsets > 0) PlaceOuter(m, d.aaWidth, l, kVectorLineOffsets, offsets, g_linePoints, g_lineOuter);
                const uint32_t c = group.lineColours[line];
                Piece p{&l, kVectorLinePoints, kVectorLineOffsets, g_linePoints, g_lineOuter,
                        ColourOf(c, d.innerBlend, d.mult, d.innerAdd), ColourOf(c, d.outerBlend, d.mult, d.outerAdd),
                        z, d.aaWidth, nullptr, false, nullptr, 0, 0};
                if (d.shaderTexture) {
                    p.texture = d.spriteTexture;
                    p.wide = true;
                    p.u = d.u;
                    p.v = d.v;
                }
                if (offsets > 0) made += EmitFringe(p, kVectorLineEdges);
                made += EmitTriangles(p, kVectorLineTriangles);
            }
        }
    }
    return made;
}
