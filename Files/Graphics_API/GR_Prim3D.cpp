/*
 * Builds 3D primitives one at a time in a single global vertex buffer and hands each finished one
 * either to the active recording or to the draw batch. Calls must run in the order Begin, vertex
 * calls, End; Begin resets the buffer and resolves the texture, and Add maps texture coordinates
 * into a page entry's rectangle. When the buffer fills, Continue draws what it holds and carries
 * over the vertices a strip or fan needs to go on unbroken. The shape builders (block, cylinder,
 * cone, ellipsoid, wall, floor) emit their primitives inside a ShapeScope, which flushes the batch
 * around them and turns texture repeat on meanwhile.
 */
#include "Graphics_API/GR_Prim3D.h"

#include <cmath>
#include <cstring>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"

namespace {

struct Prim3D {
    // Primitive kind, page index and optional page entry for the primitive being built; Begin
    // resets all of them.
    int kind = 0;
    int page = -1;
    const TexturePageEntry* entry = nullptr;
    // Page size in pixels, used by Map; Begin keeps it at least 1 so Map never divides by zero.
    float pageW = 1, pageH = 1;
    int count = 0;
    Vertex3D v[GR_PRIM3D_MAX_VERTICES];
};
Prim3D g_prim;

constexpr float kPi = 3.1415927f;
// Upper bound on ring subdivisions; Ring's arrays hold kMaxSteps + 1 angles.
constexpr int kMaxSteps = 128;

// Vertices taking the current draw colour have bit 0 of the colour word cleared.
uint32_t DrawColour() { return GR_Draw_GetColourWord() & ~1u; }

// Vertices with their own colour have bit 0 of the script colour set before it is converted with
// the alpha byte.
uint32_t OwnColour(uint32_t colour, float alpha) {
    return GR_Colour_ToARGBByte(colour | 1u, static_cast<uint32_t>(GR_Colour_AlphaToByte(alpha)));
}

// Turns u, v given over the entry's rectangle into page coordinates. Example: entry x = 64,
// target_width = 32 on a 256-wide page maps u = 0.5 to (64 + 16) / 256 = 0.3125. Without an entry,
// u and v pass unchanged.
void Map(float& u, float& v) {
    const TexturePageEntry* e = g_prim.entry;
    if (!e) return;
    u = (e->x + u * e->target_width) / g_prim.pageW;
    v = (e->y + v * e->target_height) / g_prim.pageH;
}

void Add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v) {
    // A full buffer is drawn and restarted with its carried-over vertices before this vertex is
    // stored, so long strips and fans continue seamlessly.
    if (g_prim.count >= GR_Prim3D_MaxVertices(g_prim.kind)) GR_Prim3D_Continue();
    Map(u, v);
    g_prim.v[g_prim.count++] = Vertex3D{x, y, z, nx, ny, nz, colour, u, v};
}

// Every shape draws the batch first and last, with texture repeat on in between.
class ShapeScope {
public:
    // The previous repeat setting is saved, so the destructor restores whatever the caller had.
    ShapeScope() : m_repeat(GR_Texture_GetRepeat()) {
        GR_Draw_Flush();
        GR_Texture_SetRepeat(true);
    }
    ~ShapeScope() {
        GR_Draw_Flush();
        GR_Texture_SetRepeat(m_repeat);
    }

private:
    bool m_repeat;
};

// Keeps steps in 3 .. kMaxSteps, so the Ring arrays are never overrun and a ring has at least
// three sides.
int ClampSteps(int steps) { return steps < 3 ? 3 : steps > kMaxSteps ? kMaxSteps : steps; }

struct Ring {
    float c[kMaxSteps + 1], s[kMaxSteps + 1];
    // Fills steps + 1 entries; the last angle is 2π, repeating the first point so that strips and
    // fans close the loop.
    explicit Ring(int steps) {
        for (int i = 0; i <= steps; ++i) {
            const float a = static_cast<float>(i) * 2.0f * kPi / static_cast<float>(steps);
            c[i] = std::cos(a);
            s[i] = std::sin(a);
        }
    }
};

void BottomFan(const Ring& r, int steps, float cx, float cy, float rx, float ry, float z1, int64_t texture) {
    GR_Prim3D_Begin(GR_PRIM_TRIANGLEFAN, texture);
    const uint32_t c = DrawColour();
    Add(cx, cy, z1, 0, 0, -1, c, 0, 0);
    // Walks the ring backwards, from steps down to 0, giving the bottom cap the opposite winding
    // to the top cap, with normal -z and texture coordinates 0, 0.
    for (int i = steps; i >= 0; --i) Add(cx + r.c[i] * rx, cy + r.s[i] * ry, z1, 0, 0, -1, c, 0, 0);
    GR_Prim3D_End();
}

}  // namespace

// 999 is a multiple of 3, so a split triangle list never cuts a triangle in two.
int GR_Prim3D_MaxVertices(int kind) { return kind == GR_PRIM_TRIANGLELIST ? 999 : GR_PRIM3D_MAX_VERTICES; }
int GR_Prim3D_Count() { return g_prim.count; }

void GR_Prim3D_Begin(int kind, int64_t texture) {
    g_prim.kind = kind;
    g_prim.count = 0;
    g_prim.page = -1;
    g_prim.entry = nullptr;
    g_prim.pageW = g_prim.pageH = 1;
    // -1 means untextured; page stays -1.
    if (texture == -1) return;
    // An existing page index is used directly. Any other value, including a non-page number in
    // this range, is tried next as a page-entry handle.
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists(static_cast<int>(texture))) {
        g_prim.page = static_cast<int>(texture);
        return;
    }
    // An entry handle is read only once the registry knows it and its page is live: a forged
    // number or a freed entry's old handle is no texture.
    const int page = GR_Texture_PageOfArgument(texture);
    if (page < 0) return;
    const TexturePage* p = GR_Texture_GetPage(page);
    if (!p) return;
    g_prim.page = page;
    g_prim.entry = reinterpret_cast<const TexturePageEntry*>(static_cast<uintptr_t>(texture));
    // The device texture's size is preferred to the page's recorded size; a zero side falls back
    // to 1.
    const float w = p->texture ? static_cast<float>(p->texture->width) : static_cast<float>(p->width);
    const float h = p->texture ? static_cast<float>(p->texture->height) : static_cast<float>(p->height);
    g_prim.pageW = w > 0 ? w : 1;
    g_prim.pageH = h > 0 ? h : 1;
}

void GR_Prim3D_Vertex(float x, float y, float z) { Add(x, y, z, 0, 0, 0, DrawColour(), 0, 0); }

void GR_Prim3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha) {
    Add(x, y, z, 0, 0, 0, OwnColour(colour, alpha), 0, 0);
}

void GR_Prim3D_VertexTexture(float x, float y, float z, float u, float v) {
    Add(x, y, z, 0, 0, 0, DrawColour(), u, v);
}

void GR_Prim3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha) {
    Add(x, y, z, 0, 0, 0, OwnColour(colour, alpha), u, v);
}

void GR_Prim3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
    Add(x, y, z, nx, ny, nz, DrawColour(), 0, 0);
}

void GR_Prim3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                                  float alpha) {
    Add(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0, 0);
}

void GR_Prim3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Add(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

void GR_Prim3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                         uint32_t colour, float alpha) {
    Add(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v);
}

void GR_Prim3D_Continue() {
    Prim3D& p = g_prim;
    // The carried-over vertices are copied before End, and the buffer is then rebuilt from these
    // copies. Point, line and triangle lists carry nothing over.
    const int emitted = p.count;
    Vertex3D a{}, b{};
    if (emitted > 0) {
        switch (p.kind) {
        case GR_PRIM_LINESTRIP: a = p.v[emitted - 1]; break;
        case GR_PRIM_TRIANGLESTRIP:
            a = p.v[emitted >= 2 ? emitted - 2 : 0];
            b = p.v[emitted - 1];
            break;
        case GR_PRIM_TRIANGLEFAN:
            a = p.v[0];
            b = p.v[emitted - 1];
            break;
        default: break;
        }
    }
    GR_Prim3D_End();
    p.count = 0;
    if (emitted == 0) return;
    switch (p.kind) {
    case GR_PRIM_LINESTRIP:
        p.v[0] = a;
        p.count = 1;
        break;
    // Example with 5 vertices emitted: the buffer becomes v3, v3, v4. Its triangle 0 is
    // degenerate, and the next vertex x forms triangle 1 (v3, v4, x) at the same odd position, and
    // so winding, that v5 would have had. With 4 emitted, v2, v3 alone keep the parity.
    case GR_PRIM_TRIANGLESTRIP:
        // An odd count would swap the winding of the next triangle: a repeated vertex keeps it.
        p.v[0] = a;
        if (emitted % 2 == 0) {
            p.v[1] = b;
            p.count = 2;
        } else {
            p.v[1] = a;
            p.v[2] = b;
            p.count = 3;
        }
        break;
    // A fan keeps its centre and its last rim vertex.
    case GR_PRIM_TRIANGLEFAN:
        p.v[0] = a;
        p.v[1] = b;
        p.count = 2;
        break;
    default: break;
    }
}

void GR_Prim3D_End() {
    Prim3D& p = g_prim;
    // Unknown kinds and empty buffers draw nothing. End leaves count as it is; Begin and Continue
    // reset it.
    if (p.kind < GR_PRIM_POINTLIST || p.kind > GR_PRIM_TRIANGLEFAN || p.count <= 0) return;
    // While a recording is active, the vertices go to it instead of the batch.
    if (g_CurrentRecording) {
        g_CurrentRecording->AddPrimitive(p.kind, p.count, p.v);
        return;
    }
    // 36 is the byte size of one vertex of nine 4-byte fields. When the batch returns no space,
    // the vertices are dropped.
    void* out = GR_Draw_AllocVerts(p.kind, GR_Texture_GetObject(p.page), 36, p.count);
    if (out) std::memcpy(out, p.v, sizeof(Vertex3D) * static_cast<size_t>(p.count));
}

void GR_Prim3D_PutBlockVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    // Unlike Add, this never continues into a new primitive: vertices past the buffer's capacity
    // are dropped.
    if (g_prim.count >= GR_PRIM3D_MAX_VERTICES) return;
    Map(u, v);
    g_prim.v[g_prim.count++] = Vertex3D{x, y, z, nx, ny, nz, DrawColour(), u, v};
}

// Six faces of two triangles each, 36 vertices in total. g and h are the texture extents across
// each face, so values above 1 repeat it under the scope's repeat mode.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float g, float h) {
    ShapeScope scope;
    GR_Prim3D_Begin(GR_PRIM_TRIANGLELIST, texture);
    struct Corner {
        float a, b, u, v;
    };
    // Two varying coordinates and the texture coordinates of each face's six vertices.
    const Corner zFaceLow[6] = {{x1, y1, 0, 0}, {x1, y2, 0, h}, {x2, y2, g, h},
                                {x2, y2, g, h}, {x2, y1, g, 0}, {x1, y1, 0, 0}};
    const Corner zFaceHigh[6] = {{x1, y1, 0, 0}, {x2, y1, g, 0}, {x2, y2, g, h},
                                 {x2, y2, g, h}, {x1, y2, 0, h}, {x1, y1, 0, 0}};
    const Corner yFaceHigh[6] = {{x1, z1, 0, 0}, {x1, z2, 0, h}, {x2, z2, g, h},
                                 {x2, z2, g, h}, {x2, z1, g, 0}, {x1, z1, 0, 0}};
    const Corner xFaceHigh[6] = {{y2, z1, 0, 0}, {y2, z2, 0, h}, {y1, z2, g, h},
                                 {y1, z2, g, h}, {y1, z1, g, 0}, {y2, z1, 0, 0}};
    const Corner yFaceLow[6] = {{x2, z1, 0, 0}, {x2, z2, 0, h}, {x1, z2, g, h},
                                {x1, z2, g, h}, {x1, z1, g, 0}, {x2, z1, 0, 0}};
    const Corner xFaceLow[6] = {{y1, z1, 0, 0}, {y1, z2, 0, h}, {y2, z2, g, h},
                                {y2, z2, g, h}, {y2, z1, g, 0}, {y1, z1, 0, 0}};
    for (const Corner& c : zFaceLow) GR_Prim3D_PutBlockVertex(c.a, c.b, z1, 0, 0, -1, c.u, c.v);
    for (const Corner& c : zFaceHigh) GR_Prim3D_PutBlockVertex(c.a, c.b, z2, 0, 0, 1, c.u, c.v);
    for (const Corner& c : yFaceHigh) GR_Prim3D_PutBlockVertex(c.a, y2, c.b, 0, 1, 0, c.u, c.v);
    for (const Corner& c : xFaceHigh) GR_Prim3D_PutBlockVertex(x2, c.a, c.b, 1, 0, 0, c.u, c.v);
    for (const Corner& c : yFaceLow) GR_Prim3D_PutBlockVertex(c.a, y1, c.b, 0, -1, 0, c.u, c.v);
    for (const Corner& c : xFaceLow) GR_Prim3D_PutBlockVertex(x1, c.a, c.b, -1, 0, 0, c.u, c.v);
    GR_Prim3D_End();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float g,
                        float h, bool closed, int steps) {
    ShapeScope scope;
    steps = ClampSteps(steps);
    const Ring r(steps);
    // Centre and half extents of the box's x-y rectangle; rx and ry may be negative when x2 < x1
    // or y2 < y1.
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    const uint32_t c = DrawColour();
    if (closed) {
        GR_Prim3D_Begin(GR_PRIM_TRIANGLEFAN, texture);
        // Top cap at z2: centre first, then the ring forwards, all at texture coordinate 0, h.
        Add(cx, cy, z2, 0, 0, 1, c, 0, h);
        for (int i = 0; i <= steps; ++i) Add(cx + r.c[i] * rx, cy + r.s[i] * ry, z2, 0, 0, 1, c, 0, h);
        GR_Prim3D_End();
    }
    GR_Prim3D_Begin(GR_PRIM_TRIANGLESTRIP, texture);
    // Side strip pairing top and bottom at each ring angle, with u running from 0 to g. The
    // normals are the ring's unit directions, not adjusted for unequal radii.
    for (int i = 0; i <= steps; ++i) {
        const float u = static_cast<float>(i) * g / static_cast<float>(steps);
        const float px = cx + r.c[i] * rx, py = cy + r.s[i] * ry;
        Add(px, py, z2, r.c[i], r.s[i], 0, c, u, h);
        Add(px, py, z1, r.c[i], r.s[i], 0, c, u, 0);
    }
    GR_Prim3D_End();
    if (closed) BottomFan(r, steps, cx, cy, rx, ry, z1, texture);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float g, float h,
                    bool closed, int steps) {
    ShapeScope scope;
    steps = ClampSteps(steps);
    const Ring r(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    const uint32_t c = DrawColour();
    GR_Prim3D_Begin(GR_PRIM_TRIANGLESTRIP, texture);
    for (int i = 0; i <= steps; ++i) {
        const float u = static_cast<float>(i) * g / static_cast<float>(steps);
        // The apex at the centre of z2 is repeated for every step, so each strip pair spans from
        // the apex to the base ring at z1.
        Add(cx, cy, z2, 0, 0, 1, c, u, h);
        Add(cx + r.c[i] * rx, cy + r.s[i] * ry, z1, r.c[i], r.s[i], 0, c, u, 0);
    }
    GR_Prim3D_End();
    if (closed) BottomFan(r, steps, cx, cy, rx, ry, z1, texture);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float g,
                         float h, int steps) {
    ShapeScope scope;
    steps = ClampSteps(steps);
    const Ring r(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    // Number of latitude bands from pole to pole. Example: steps 24 gives 12 bands of 15° each,
    // from the top pole at z2 down to z1.
    const int rings = (steps + 1) / 2;
    const uint32_t c = DrawColour();
    for (int k = 0; k < rings; ++k) {
        const float a0 = static_cast<float>(k) * kPi / static_cast<float>(rings);
        const float a1 = static_cast<float>(k + 1) * kPi / static_cast<float>(rings);
        // A band at angle 0 has s0 = 0, which collapses its upper ring to the pole (cx, cy, cz +
        // rz).
        const float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        const float v0 = static_cast<float>(k) * h / static_cast<float>(rings);
        const float v1 = static_cast<float>(k + 1) * h / static_cast<float>(rings);
        // Each band is its own strip, with v running from 0 at the top pole to h at the bottom.
        GR_Prim3D_Begin(GR_PRIM_TRIANGLESTRIP, texture);
        for (int i = 0; i <= steps; ++i) {
            const float u = static_cast<float>(i) * g / static_cast<float>(steps);
            // The normal is the direction on a unit sphere, not scaled by rx, ry, rz.
            Add(cx + r.c[i] * s0 * rx, cy + r.s[i] * s0 * ry, cz + c0 * rz, r.c[i] * s0, r.s[i] * s0, c0, c, u, v0);
            Add(cx + r.c[i] * s1 * rx, cy + r.s[i] * s1 * ry, cz + c1 * rz, r.c[i] * s1, r.s[i] * s1, c1, c, u, v1);
        }
        GR_Prim3D_End();
    }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float g, float h) {
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A wall whose ends coincide in x-y returns before the scope, so nothing is flushed or drawn.
    if (!(length != 0)) return;
    ShapeScope scope;
    // Horizontal unit normal perpendicular to the wall: (dy, -dx) / length.
    const float nx = (y2 - y1) / length, ny = -(x2 - x1) / length;
    const uint32_t c = DrawColour();
    // A fan of four vertices is one quad: bottom edge from end 1 to end 2 at z1, then back along
    // z2.
    GR_Prim3D_Begin(GR_PRIM_TRIANGLEFAN, texture);
    Add(x1, y1, z1, nx, ny, 0, c, 0, 0);
    Add(x2, y2, z1, nx, ny, 0, c, g, 0);
    Add(x2, y2, z2, nx, ny, 0, c, g, h);
    Add(x1, y1, z2, nx, ny, 0, c, 0, h);
    GR_Prim3D_End();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float g, float h) {
    // Length over x and z only: a floor with x1 = x2 and z1 = z2 draws nothing whatever its y
    // extent.
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (!(length != 0)) return;
    ShapeScope scope;
    // Normal (-dz, 0, dx) / length is perpendicular to the floor's x-z slope.
    const float nx = -(z2 - z1) / length, nz = (x2 - x1) / length;
    const uint32_t c = DrawColour();
    GR_Prim3D_Begin(GR_PRIM_TRIANGLEFAN, texture);
    Add(x1, y1, z1, nx, 0, nz, c, 0, 0);
    Add(x1, y2, z1, nx, 0, nz, c, 0, h);
    Add(x2, y2, z2, nx, 0, nz, c, g, h);
    Add(x2, y1, z2, nx, 0, nz, c, g, 0);
    GR_Prim3D_End();
}
