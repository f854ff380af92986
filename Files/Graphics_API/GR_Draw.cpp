/*
 * Draws immediate-mode shapes in the current colour by asking the batcher for vertices (16-byte
 * position-and-colour or 24-byte BatchVertex) with the white texture page's texture, then writing
 * them at once. Colours come in as BGR and are stored and written as ARGB, taking the alpha byte
 * of the current colour word. Circles, ellipses and rounded corners read cosine and sine tables
 * rebuilt whenever the circle precision changes. The script primitive gathers vertices between
 * GR_Prim_Begin and GR_Prim_End, then copies them into one batch allocation.
 */
#include "Graphics_API/GR_Draw.h"

#include <cmath>
#include <cstring>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/ErrorReport.h"

namespace {

// The full circle that BuildTables divides into precision steps.
constexpr float kTwoPi = 6.28318530717958647692f;

struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};

// The script primitive under construction. page -1 means untextured. entry is set only for
// texture-page-entry handles, and texW and texH are then the page size used to map its
// coordinates.
struct Prim {
    int kind;
    int page;
    TexturePageEntry* entry;
    int texW, texH;
    int count;
    BatchVertex vertices[GR_PRIM_MAX_VERTICES];
};

struct DrawState {
    uint32_t colour;
    int precision;
    // 65 entries allow the largest precision, 64, plus the closing entry at 2π.
    float cosines[65], sines[65];
    Prim prim;
};
DrawState g_draw;

// Untextured shapes still batch with this texture, so they join batches that use the same texture.
DeviceTexture* White() { return GR_Texture_GetObject(g_D3D.whiteTexturePage); }

// The BGR colour takes the current alpha byte, the top byte of the stored ARGB word.
uint32_t WithAlpha(uint32_t bgr) { return GR_Colour_ToARGBByte(bgr, g_draw.colour >> 24); }

// The layout argument is the vertex size in bytes, as GR_Draw_AllocBatch passes 24 for
// BatchVertex.
Vertex16* Alloc16(int type, int n) { return static_cast<Vertex16*>(GR_Draw_AllocVerts(type, White(), 16, n)); }
BatchVertex* Alloc24(int type, int n) { return GR_Draw_AllocBatch(type, White(), n); }

// Every shape vertex takes the current draw depth.
void Put(Vertex16* v, float x, float y, uint32_t c) { *v = Vertex16{x, y, GR_Draw_GetDepth(), c}; }
void Put(BatchVertex* v, float x, float y, uint32_t c) { *v = BatchVertex{x, y, GR_Draw_GetDepth(), c, 0, 0}; }

void Order(float* a, float* b) {
    if (*a > *b) {
        float t = *a;
        *a = *b;
        *b = t;
    }
}

void BuildTables() {
    // Entry n is at angle 2π, so shapes read entries 0 to n and end where they started.
    int n = g_draw.precision;
    for (int i = 0; i <= n; ++i) {
        float a = static_cast<float>(i) * kTwoPi / static_cast<float>(n);
        g_draw.cosines[i] = std::cos(a);
        g_draw.sines[i] = std::sin(a);
    }
}

}  // namespace

void GR_Draw_InitState() {
    std::memset(&g_draw, 0, sizeof g_draw);
    g_draw.colour = 0xFF000000u;
    g_draw.precision = 24;
    g_draw.prim.page = -1;
    BuildTables();
}

// ---------------------------------------------------------------------------------------------
// Colour state and clears

uint32_t GR_Colour_MakeRGB(uint32_t r, uint32_t g, uint32_t b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16; }

void GR_Draw_SetColour(uint32_t bgr) { g_draw.colour = WithAlpha(bgr); }

void GR_Draw_SetAlpha(float alpha) {
    g_draw.colour = GR_Colour_SetAlphaByte(g_draw.colour, static_cast<uint32_t>(GR_Colour_AlphaToByte(alpha)));
}

uint32_t GR_Draw_GetColour() {
    uint32_t c = g_draw.colour;
    // Swaps the red and blue bytes and drops alpha: the stored word 0xFF112233 returns 0x332211.
    return ((c >> 16) & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16;
}

float GR_Draw_GetAlpha() { return static_cast<float>(g_draw.colour >> 24) / 255.0f; }
uint32_t GR_Draw_GetColourWord() { return g_draw.colour; }
void GR_Draw_SetColourWord(uint32_t argb) { g_draw.colour = argb; }

void GR_Draw_Clear(uint32_t bgr) { GR_Draw_ClearAlpha(bgr, 1.0f); }

void GR_Draw_ClearAlpha(uint32_t bgr, float alpha) {
    // Pending batched vertices are drawn first; otherwise they would be drawn over the cleared
    // target afterwards.
    GR_Draw_Flush();
    uint32_t a = static_cast<uint32_t>(GR_Colour_AlphaToByte(alpha));
    GR_D3D_Clear((bgr & 0xFFFFFF) | a << 24, 1.0f, 0, 0x7);
}

// ---------------------------------------------------------------------------------------------
// Shapes

void GR_Draw_Point(float x, float y) { GR_Draw_PointColour(x, y, GR_Draw_GetColour()); }

void GR_Draw_PointColour(float x, float y, uint32_t colour) {
    Put(Alloc16(GR_PRIM_POINTLIST, 1), x + GR_PRIM_OFFSET, y + GR_PRIM_OFFSET, WithAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    uint32_t c = GR_Draw_GetColour();
    GR_Draw_LineColour(x1, y1, x2, y2, c, c);
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    Vertex16* v = Alloc16(GR_PRIM_LINELIST, 2);
    Put(v, x1 + GR_PRIM_OFFSET, y1 + GR_PRIM_OFFSET, WithAlpha(c1));
    Put(v + 1, x2 + GR_PRIM_OFFSET, y2 + GR_PRIM_OFFSET, WithAlpha(c2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    uint32_t c = GR_Draw_GetColour();
    GR_Draw_LineWidthColour(x1, y1, x2, y2, width, c, c);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    x1 += GR_PRIM_OFFSET;
    y1 += GR_PRIM_OFFSET;
    x2 += GR_PRIM_OFFSET;
    y2 += GR_PRIM_OFFSET;
    float m = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (m == 0) return;
    // Half the width, turned perpendicular to the line: from (0,0) to (10,0) with width 4, tx = 0
    // and ty = 2. The fan is then (0,2), (10,2), (10,-2), (0,-2), before the offset.
    float tx = (y2 - y1) * (width / 2) / m, ty = (x2 - x1) * (width / 2) / m;
    uint32_t a = WithAlpha(c1), b = WithAlpha(c2);
    Vertex16* v = Alloc16(GR_PRIM_TRIANGLEFAN, 4);
    Put(v, x1 - tx, y1 + ty, a);
    Put(v + 1, x2 - tx, y2 + ty, b);
    Put(v + 2, x2 + tx, y2 - ty, b);
    Put(v + 3, x1 + tx, y1 - ty, a);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    uint32_t c = GR_Draw_GetColour();
    GR_Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline) {
    const float o = GR_PRIM_OFFSET;
    // The outline repeats the first vertex so the strip closes.
    BatchVertex* v = Alloc24(outline ? GR_PRIM_LINESTRIP : GR_PRIM_TRIANGLELIST, outline ? 4 : 3);
    Put(v, x1 + o, y1 + o, WithAlpha(c1));
    Put(v + 1, x2 + o, y2 + o, WithAlpha(c2));
    Put(v + 2, x3 + o, y3 + o, WithAlpha(c3));
    if (outline) Put(v + 3, x1 + o, y1 + o, WithAlpha(c1));
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    Order(&x1, &x2);
    Order(&y1, &y2);
    const float o = GR_PRIM_OFFSET;
    uint32_t c = g_draw.colour;
    if (outline) {
        BatchVertex* v = Alloc24(GR_PRIM_LINESTRIP, 5);
        Put(v, x1 + o, y1 + o, c);
        Put(v + 1, x2 + o, y1 + o, c);
        Put(v + 2, x2 + o, y2 + o, c);
        Put(v + 3, x1 + o, y2 + o, c);
        Put(v + 4, x1 + o, y1 + o, c);
        // Points are added at the four corners after the line strip.
        BatchVertex* p = Alloc24(GR_PRIM_POINTLIST, 4);
        Put(p, x1 + o, y1 + o, c);
        Put(p + 1, x2 + o, y1 + o, c);
        Put(p + 2, x2 + o, y2 + o, c);
        Put(p + 3, x1 + o, y2 + o, c);
        return;
    }
    // The filled form offsets only the right and bottom edges.
    float r = x2 + o, b = y2 + o;
    BatchVertex* v = Alloc24(GR_PRIM_TRIANGLELIST, 6);
    Put(v, x1, y1, c);
    Put(v + 1, r, y1, c);
    Put(v + 2, r, b, c);
    Put(v + 3, r, b, c);
    Put(v + 4, x1, b, c);
    Put(v + 5, x1, y1, c);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline) {
    float r = x2 + GR_PRIM_OFFSET, b = y2 + GR_PRIM_OFFSET;
    Order(&x1, &r);
    Order(&y1, &b);
    // An edge on a whole number moves 0.01 past it (10.0 becomes 10.01); an edge with a fraction
    // stays. The outline and the fill both use five vertices: the fan repeats its first vertex,
    // which closes the strip.
    if (r == std::floor(r)) r += 0.01f;
    if (b == std::floor(b)) b += 0.01f;
    BatchVertex* v = Alloc24(outline ? GR_PRIM_LINESTRIP : GR_PRIM_TRIANGLEFAN, 5);
    Put(v, x1, y1, WithAlpha(c1));
    Put(v + 1, r, y1, WithAlpha(c2));
    Put(v + 2, r, b, WithAlpha(c3));
    Put(v + 3, x1, b, WithAlpha(c4));
    Put(v + 4, x1, y1, WithAlpha(c1));
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
    GR_Draw_EllipseGeneral(x - r, y - r, x + r, y + r, g_draw.colour, g_draw.colour, outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline) {
    GR_Draw_EllipseGeneral(x - r, y - r, x + r, y + r, WithAlpha(centre), WithAlpha(edge), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    GR_Draw_EllipseGeneral(x1, y1, x2, y2, g_draw.colour, g_draw.colour, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    GR_Draw_EllipseGeneral(x1, y1, x2, y2, WithAlpha(centre), WithAlpha(edge), outline);
}

void GR_Draw_EllipseGeneral(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    x1 += GR_PRIM_OFFSET;
    y1 += GR_PRIM_OFFSET;
    x2 += GR_PRIM_OFFSET;
    y2 += GR_PRIM_OFFSET;
    // Both the radii and the centre come from the box, so corners given in any order give the same
    // ellipse.
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
    const int n = g_draw.precision;
    auto px = [&](int i) { return cx + g_draw.cosines[i] * rx; };
    auto py = [&](int i) { return cy + g_draw.sines[i] * ry; };
    if (outline) {
        // n + 1 strip vertices close the outline; at precision 24 that is 25.
        Vertex16* v = Alloc16(GR_PRIM_LINESTRIP, n + 1);
        for (int i = 0; i <= n; ++i) Put(v + i, px(i), py(i), edge);
        return;
    }
    // One triangle per step from the centre: 72 vertices at precision 24. The centre and edge
    // colours blend across each triangle.
    Vertex16* v = Alloc16(GR_PRIM_TRIANGLELIST, 3 * n);
    for (int i = 0; i < n; ++i) {
        Put(v + 3 * i, cx, cy, centre);
        Put(v + 3 * i + 1, px(i), py(i), edge);
        Put(v + 3 * i + 2, px(i + 1), py(i + 1), edge);
    }
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cx, float cy, bool outline) {
    GR_Draw_RoundRectColour(x1, y1, x2, y2, cx, cy, GR_Draw_GetColour(), GR_Draw_GetColour(), outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cx, float cy, uint32_t centre,
                             uint32_t edge, bool outline) {
    Order(&x1, &x2);
    Order(&y1, &y2);
    if (x2 == std::floor(x2)) x2 += 0.01f;
    if (y2 == std::floor(y2)) y2 += 0.01f;
    GR_Draw_RoundRectGeneral(x1, y1, x2, y2, cx, cy, WithAlpha(centre), WithAlpha(edge), outline);
}

void GR_Draw_RoundRectGeneral(float x1, float y1, float x2, float y2, float cornerX, float cornerY, uint32_t centre,
                              uint32_t edge, bool outline) {
    x1 += GR_PRIM_OFFSET;
    y1 += GR_PRIM_OFFSET;
    x2 += GR_PRIM_OFFSET;
    y2 += GR_PRIM_OFFSET;
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    // Corner sizes are capped at the box size, and each corner's radius is half its size.
    if (cornerX > w) cornerX = w;
    if (cornerY > h) cornerY = h;
    float mx = (x1 + x2) / 2, my = (y1 + y2) / 2, rx = cornerX / 2, ry = cornerY / 2;
    float dx = (w - cornerX) / 2, dy = (h - cornerY) / 2;
    const int n = g_draw.precision, q = n / 4;
    // Quarter centres: bottom-right, bottom-left, top-left, top-right.
    const float ax[4] = {mx + dx, mx - dx, mx - dx, mx + dx}, ay[4] = {my + dy, my + dy, my - dy, my - dy};
    // Centre, then q + 1 points for each of the 4 quarters, then a closing copy: 1 + n + 4 + 1 = n
    // + 6. This holds because the precision is always a multiple of 4.
    BatchVertex* v = Alloc24(outline ? GR_PRIM_LINESTRIP : GR_PRIM_TRIANGLEFAN, n + 6);
    Put(v, mx, my, centre);
    int k = 1;
    for (int quarter = 0; quarter < 4; ++quarter)
        for (int i = quarter * q; i <= (quarter + 1) * q; ++i, ++k)
            Put(v + k, ax[quarter] + g_draw.cosines[i] * rx, ay[quarter] + g_draw.sines[i] * ry, edge);
    v[k] = v[1];
    // The outline strip starts on the first edge point instead of the centre, so no line runs to
    // the middle.
    if (outline) v[0] = v[1];
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    float m = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (m == 0) return;
    // The head is never longer than the shaft.
    if (size > m) size = m;
    const float o = GR_PRIM_OFFSET;
    uint32_t c = g_draw.colour;
    Vertex16* l = Alloc16(GR_PRIM_LINELIST, 2);
    Put(l, x1 + o, y1 + o, c);
    Put(l + 1, x2 + o, y2 + o, c);
    // The head's base lies size back along the line, and its half-width is a third of size: from
    // (0,0) to (10,0) with size 3, the head points are (10,0), (7,1) and (7,-1).
    float dx = size * (x2 - x1) / m, dy = size * (y2 - y1) / m;
    BatchVertex* t = Alloc24(GR_PRIM_TRIANGLELIST, 3);
    Put(t, x2 + o, y2 + o, c);
    Put(t + 1, x2 - dx - dy / 3 + o, y2 - dy + dx / 3 + o, c);
    Put(t + 2, x2 - dx + dy / 3 + o, y2 - dy - dx / 3 + o, c);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    uint32_t light = WithAlpha(0xFFFFFF), dark = WithAlpha(0x808080);
    uint32_t a = up ? light : dark, b = up ? dark : light;
    const float o = GR_PRIM_OFFSET;
    BatchVertex* v = Alloc24(GR_PRIM_TRIANGLELIST, 6);
    // When up, the top-left triangle is light and the bottom-right one dark; the inner rectangle,
    // inset by 2, then takes the current colour.
    Put(v, x1 + o, y1 + o, a);
    Put(v + 1, x2 + o, y1 + o, a);
    Put(v + 2, x1 + o, y2 + o, a);
    Put(v + 3, x1 + o, y2 + o, b);
    Put(v + 4, x2 + o, y1 + o, b);
    Put(v + 5, x2 + o, y2 + o, b);
    GR_Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int direction, bool showBack, bool showBorder) {
    if (showBack) GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
    // The border is drawn again after the bar so the bar does not cover it.
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    if (amount < 0) amount = 0;
    if (amount > 100) amount = 100;
    if (amount <= 0) return;
    float w = x2 - x1, h = y2 - y1, f = amount / 100;
    float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
    // Direction 1 fills from the right, 2 from the top, 3 from the bottom, and any other value
    // from the left. With amount 75 from the left, the bar ends at x1 + 0.75w.
    switch (direction) {
    case 1: bx1 = x2 - w * f; break;
    case 2: by2 = y1 + h * f; break;
    case 3: by1 = y2 - h * f; break;
    default: bx2 = x1 + w * f; break;
    }
    // At 50 or below, the colour goes from min to mid; above 50, from mid to max. Amount 75 takes
    // the colour halfway from mid to max.
    uint32_t c = amount <= 50 ? GR_Colour_MergeExact(minColour, midColour, amount / 50.0)
                              : GR_Colour_MergeExact(midColour, maxColour, (amount - 50) / 50.0);
    GR_Draw_RectangleColour(bx1, by1, bx2, by2, c, c, c, c, false);
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void GR_Draw_SetCirclePrecision(int n) {
    if (n < 4) n = 4;
    if (n > 64) n = 64;
    // The value is clamped to 4-64, then rounded down to a multiple of 4 so the rounded-rectangle
    // quarters divide evenly: 30 becomes 28.
    g_draw.precision = n & ~3;
    BuildTables();
}

int GR_Draw_GetCirclePrecision() { return g_draw.precision; }

// ---------------------------------------------------------------------------------------------
// Script primitive

bool GR_Prim_Begin(int kind, int64_t texture) {
    Prim& p = g_draw.prim;
    p.count = 0;
    p.kind = kind;
    p.page = -1;
    p.entry = nullptr;
    // -1 means untextured. A number in int range is taken as a page index when that page exists.
    // Anything else is treated as an entry handle.
    if (texture == -1) return true;
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists(static_cast<int>(texture))) {
        p.page = static_cast<int>(texture);
        return true;
    }
    // Entry handles are checked against the live entries before anything is read through them.
    auto* e = reinterpret_cast<TexturePageEntry*>(static_cast<uintptr_t>(texture));
    if (texture > 16384 && GR_TPE_IsRegistered(e)) {
        TexturePage* page = GR_Texture_GetPage(static_cast<uint16_t>(e->texture_page));
        if (page) {
            p.entry = e;
            p.page = static_cast<uint16_t>(e->texture_page);
            p.texW = page->texture ? page->texture->width : 1;
            p.texH = page->texture ? page->texture->height : 1;
            return true;
        }
    }
    // Kind 0 makes GR_Prim_End draw nothing until the next successful begin.
    p.kind = 0;
    ZKError("Illegal texture supplied.");
    return false;
}

namespace {
void AddVertex(float x, float y, float u, float v, uint32_t argb) {
    Prim& p = g_draw.prim;
    // Vertices past the limit are dropped without notice.
    if (p.count >= GR_PRIM_MAX_VERTICES) return;
    if (p.entry) {
        // Maps entry-relative coordinates onto the page: entry x 64, target width 32 and page
        // width 256 turn u = 0.5 into (64 + 16) / 256 = 0.3125.
        u = (p.entry->x + u * p.entry->target_width) / static_cast<float>(p.texW);
        v = (p.entry->y + v * p.entry->target_height) / static_cast<float>(p.texH);
    }
    p.vertices[p.count++] = BatchVertex{x, y, GR_Draw_GetDepth(), argb, u, v};
}

uint32_t ColourOf(uint32_t bgr, float alpha) {
    return GR_Colour_ToARGBByte(bgr, static_cast<uint32_t>(GR_Colour_AlphaToByte(alpha)));
}
}  // namespace

void GR_Prim_Vertex(float x, float y) {
    Prim& p = g_draw.prim;
    if (p.count >= GR_PRIM_MAX_VERTICES) return;
    // Plain vertices take the current ARGB colour word directly, with zero texture coordinates.
    p.vertices[p.count++] = BatchVertex{x, y, GR_Draw_GetDepth(), g_draw.colour, 0, 0};
}

void GR_Prim_VertexColour(float x, float y, uint32_t colour, float alpha) {
    Prim& p = g_draw.prim;
    if (p.count >= GR_PRIM_MAX_VERTICES) return;
    p.vertices[p.count++] = BatchVertex{x, y, GR_Draw_GetDepth(), ColourOf(colour, alpha), 0, 0};
}

void GR_Prim_VertexTexture(float x, float y, float u, float v) { AddVertex(x, y, u, v, g_draw.colour); }

void GR_Prim_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
    AddVertex(x, y, u, v, ColourOf(colour, alpha));
}

void GR_Prim_End() {
    Prim& p = g_draw.prim;
    // The list stays: a second end draws it again, the next begin empties it.
    const int n = p.count;
    // Only kinds 1-6, the GR_PRIM_ types, are drawn, and only when the vertex count makes at least
    // one primitive, so a triangle list with 2 vertices draws nothing.
    if (p.kind < 1 || p.kind > 6 || GR_Draw_PrimitiveCount(p.kind, n) < 1) return;
    // An untextured primitive is batched with a null texture, not the white texture the shapes
    // use.
    DeviceTexture* t = p.page >= 0 ? GR_Texture_GetObject(p.page) : nullptr;
    BatchVertex* v = GR_Draw_AllocBatch(p.kind, t, n);
    std::memcpy(v, p.vertices, sizeof(BatchVertex) * static_cast<size_t>(n));
}

int GR_Prim_VertexCount() { return g_draw.prim.count; }
