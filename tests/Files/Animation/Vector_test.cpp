// Vector sprites on the recording device: the body as the writer lays it out and the loader reads
// it, the vertices and colours of the shapes, fringes, fills and chunks, frames and their draw forms,
// draw_shape's masks, the shape point test, and damaged indices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Animation/Animation_Vector.h"
#include "Files/Animation/VectorFixture.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"

namespace ZK_UNITY_ID {

namespace {

using namespace vtest;

// Each test draws on a 64 × 64 recording device with a pixel view and an identity world. At scale
// 1, a shape's twips divided by 20 plus the draw position give its pixel coordinates.
class VectorDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 64));
        d = r.Recording();
        float view[16], proj[16], world[16];
        rig::View2D(0, 0, 64, 64, view, proj);
        GR_Matrix_Identity(world);
        GR_Matrix_Set(GR_MATRIX_VIEW, view);
        GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
        GR_Matrix_Set(GR_MATRIX_WORLD, world);
        GR_3D_SetProjectionFlag(true);  // no culling: the tests place sprites anywhere
        Vector_ResetSettings();
        // Flushes and forgets whatever setup recorded, so a test's first Drawn sees only its own
        // draws.
        Drawn(d);
    }
    // Anti-alias switches and levels are global settings, so those a test turns on are reset for
    // the next one.
    void TearDown() override { Vector_ResetSettings(); }

    // Draws frame 0 at (x, y) with scale 1, white, alpha 1, and reads the vertices back.
    std::vector<DrawnVertex> DrawAt(CSprite& s, float x = 0, float y = 0) {
        s.DrawVectorFrame(0, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1);
        return Drawn(d);
    }

    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

// Reads a little-endian 32-bit word at byte offset at. The caller keeps at + 4 within the vector.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// ---------------------------------------------------------------- the body's layout

TEST(VectorBody, TheWriterLaysTheBodyOutWordByWordAndTheLoaderReadsEveryPart) {
    VectorBody b;
    b.version = 6;
    VectorCharacter c;
    c.id = 7;
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFF112233u));
    g.lineColours.push_back(0x80445566u);
    VectorList l;
    l.spare = 5;
    l.fillStyle = 0;
    l.lineStyle = 0;
    l.fillPoints = {{0, 0}, {20, 0}, {0, 40}};
    l.fillTriangles = {{0, 1, 2}};
    l.linePoints = {{1, 2}};
    l.fillEdges = {{2, 1}};
    l.fillOffsets = {{-1, 0}, {0.5f, 0}, {0, 2}};
    g.lists.push_back(l);
    c.groups.push_back(g);
    b.characters.push_back(c);
    b.bounds = {0, 400, 0, 200};
    VectorFrameDef f;
    VectorPlaced p;
    p.character = 0;
    p.depth = 3;
    p.clipDepth = 9;
    p.mult = {256, 128, 64, 32};
    // The alpha add of -4 appears in the expected layout as its two's-complement word 0xFFFFFFFC.
    p.add = {1, 2, 3, -4};
    p.matrix = {2, 0.5f, 0.25f, 3, 100, -60};
    f.objects.push_back(p);
    b.frames.push_back(f);

    // Returns the bit pattern of a float, for comparing float fields against raw words.
    const auto F = [](float v) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
    };
    const std::vector<uint32_t> expected = {
        0x80000000u, 6,             // no JPEG tables, version 6
        1,                          // one item
        1, 7, 0, 0, 0, 0,           // a shape, id 7, four bound words
        1,                          // one style group
        1, 1, 1,                    // one fill, one line colour, one list
        1, 0xFF332211u,             // solid, bytes R, G, B, A
        0x80665544u,                // the line colour's bytes
        5, 0, 0, 3, 0, 1, 1, 0, 1, 3, 0, 0,  // c0..c11
        F(0), F(0), F(20), F(0), F(0), F(40),           // fill points
        0, 1, 2,                                        // fill triangle
        F(1), F(2),                                     // line point
        2, 1,                                           // fill edge
        F(-1), F(0), F(0.5f), F(0), F(0), F(2),         // fill offsets
        0, 1, F(0), F(400), F(0), F(200), 0, 0, 0,      // timeline: word, frames, bounds, no masks
        1, F(0), F(0), F(0), F(0),                      // one object
        1, 0, 3, 9, 256, 128, 64, 32, 1, 2, 3, 0xFFFFFFFCu, F(0), F(0), F(0), F(0),
        F(2), F(0.5f), F(0.25f), F(3), F(100), F(-60), 0, 0, 0,
    };
    const std::vector<uint8_t> bytes = VectorBodyBytes(b);
    // A size mismatch would shift every word after it, so it stops the test before the per-word
    // compare.
    ASSERT_EQ(bytes.size(), expected.size() * 4);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Word(bytes, 4 * i), expected[i]) << "word " << i;

    rig::EngineRig r{GR_Backend::Recording};
    ASSERT_TRUE(r.Open(16, 16));
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    CSprite s;
    // The body bytes alone, with no sprite record around them, are loaded from offset 0.
    ASSERT_TRUE(s.LoadVectorData(v, 0, 0, 0, true, nullptr, 0));
    const VectorTriangleList& list = s.vector->items[0].subshapes[0].lists[0];
    EXPECT_FALSE(list.bad);
    EXPECT_EQ(list.FillStyle(), 0);
    EXPECT_EQ(list.LineStyle(), 0);
    EXPECT_EQ(list.Count(kVectorFillPoints), 3u);
    EXPECT_EQ(list.Y(kVectorFillPoints, 2), 40.0f);
    EXPECT_EQ(list.Part(kVectorFillTriangles)[2], 2u);
    EXPECT_EQ(list.X(kVectorLinePoints, 0), 1.0f);
    EXPECT_EQ(list.Part(kVectorFillEdges)[0], 2u);
    EXPECT_EQ(list.X(kVectorFillOffsets, 1), 0.5f);
    EXPECT_EQ(list.Y(kVectorFillOffsets, 2), 2.0f);
    ASSERT_EQ(s.vector->timeline.frames[0].items.size(), 1u);
    const VectorFrameItem& it = s.vector->timeline.frames[0].items[0];
    EXPECT_TRUE(it.present);
    EXPECT_EQ(it.depth, 3);
    EXPECT_EQ(it.clipDepth, 9);
    EXPECT_EQ(it.mult[2], 64);
    EXPECT_EQ(it.add[3], -4);
    // x' = a x + b y + tx and y' = c x + d y + ty: a at m00, b at m10, c at m01, d at m11.
    EXPECT_EQ(it.matrix[0], 2.0f);
    EXPECT_EQ(it.matrix[4], 0.5f);
    EXPECT_EQ(it.matrix[1], 0.25f);
    EXPECT_EQ(it.matrix[5], 3.0f);
    EXPECT_EQ(it.matrix[12], 100.0f);
    EXPECT_EQ(it.matrix[13], -60.0f);
}

// Every seed loads with three frames. Frame 1 is drawn with anti-aliasing on, and the vertex total
// depends on the seed's version.
TEST_F(VectorDraw, TheFuzzSeedsLoadAtOffsetZeroAndDrawEveryPart) {
    for (const std::vector<uint8_t>& seed : VectorSpriteSeeds()) {
        DataView v;
        v.base = seed.data();
        v.size = seed.size();
        CSprite s;
        ASSERT_TRUE(s.LoadFromChunk(v, 0, 2));
        ASSERT_NE(s.vector, nullptr);
        EXPECT_EQ(s.frameCount, 3);
        Vector_SetAntiAlias(true);
        s.DrawVectorFrame(1, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        std::vector<int> counts;
        const std::vector<DrawnVertex> drawn = Drawn(d, &counts);
        // Open and close the mask (no fringes: 3 fills of 6 and a line of 3, twice), then two items
        // with fills of 6, a line of 3 and, from version 5 on, fringes of 24 per fill and 6 for the
        // line. A version-8 bitmap has no pixels of its own and no entry here: no bitmap fill.
        const uint32_t version = s.vector->version;
        // Worked totals: version 6 has 3 fills, so perItem = 18 + 3 + 72 + 6 = 99, mask = 42, and
        // the draw gives 42 + 198 = 240 vertices. Version 8 has 2 fills, giving 30 + 2 × 69 = 168.
        const size_t fills = version >= 8 ? 2 : 3;
        const size_t perItem = fills * 6 + 3 + (version >= 5 ? fills * 24 + 6 : 0);
        const size_t mask = 2 * (fills * 6 + 3);
        EXPECT_EQ(drawn.size(), mask + 2 * perItem) << "version " << s.vector->version;
    }
}

// ---------------------------------------------------------------- colours

TEST_F(VectorDraw, ColoursComeOutOfTheIntegerTransformExactly) {
    struct Case {
        const char* what;
        uint32_t fill;
        std::array<int32_t, 4> mult, add;
        uint32_t expected;
    };
    // mult and add act on blue, green, red and alpha in that order. In the third case, 128 on blue
    // gives 0x7F, 512 on red clamps to 0xFF, and alpha 0 plus 10 gives 0x0A.
    const Case cases[] = {
        {"plain", 0x80FF4020u, {256, 256, 256, 256}, {0, 0, 0, 0}, 0x7FFE3F1Fu},
        {"add terms clamp", 0x80FF4020u, {256, 256, 256, 256}, {300, -300, 0, 0}, 0x7FFE00FFu},
        {"multipliers", 0xFFFFFFFFu, {128, 256, 512, 0}, {0, 0, 0, 10}, 0x0AFFFE7Fu},
    };
    // Plain: each byte only loses the white blend, as 0x80 × 255 / 256 = 0x7F and 0x40 becomes
    // 0x3F. The add comes after the blend: blue 0x1F + 300 clamps to 0xFF and green 0x3F - 300 to
    // 0.
    for (const Case& k : cases) {
        VectorStyleGroup g;
        g.fills.push_back(Solid(k.fill));
        g.lists.push_back(Square(200));
        VectorSpriteEntry e = OneShape(g);
        e.body.frames[0].objects[0].mult = k.mult;
        e.body.frames[0].objects[0].add = k.add;
        auto s = Load(e);
        ASSERT_TRUE(s->ok) << k.what;
        const std::vector<DrawnVertex> v = DrawAt(*s->sprite);
        ASSERT_EQ(v.size(), 6u) << k.what;
        for (const DrawnVertex& x : v) {
            EXPECT_EQ(x.colour, k.expected) << k.what;
            // A solid fill's vertex is 16 bytes: position and colour, with no texture coordinates.
            EXPECT_EQ(x.stride, 16) << k.what;
        }
    }
}

TEST_F(VectorDraw, TexturedFillsTakeTheTransformOfTheBlendAlone) {
    VectorStyleGroup g;
    VectorFillStyle grad;
    grad.type = 2;
    grad.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    g.fills.push_back(grad);
    g.lists.push_back(Square(200));
    VectorSpriteEntry e = OneShape(g);
    e.body.frames[0].objects[0].mult = {128, 256, 512, 256};
    e.body.frames[0].objects[0].add = {10, 0, 0, -20};
    auto s = Load(e);
    ASSERT_TRUE(s->ok);
    const std::vector<DrawnVertex> v = DrawAt(*s->sprite);
    ASSERT_EQ(v.size(), 6u);
    // blue 128 × 255 / 256 + 10, green 255, red 510 clamped, alpha 255 - 20.
    for (const DrawnVertex& x : v) {
        EXPECT_EQ(x.colour, 0xEBFFFF89u);
        // A gradient's vertex is 24 bytes, since it also carries u and v.
        EXPECT_EQ(x.stride, 24);
    }
}

TEST_F(VectorDraw, DrawShapeMultipliesBy255) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    g.lists.push_back(Square(200));
    auto s = Load(OneShape(g));
    ASSERT_TRUE(s->ok);
    // The first arguments are character, depth and clip depth, then the x and y position (10, 10).
    s->sprite->DrawShape(1, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 0x000000, 1);
    const std::vector<DrawnVertex> v = Drawn(d);
    ASSERT_EQ(v.size(), 6u);
    // 255 × (255 × 255 / 256) >> 8 = 253; the add colour's alpha fills the alpha.
    for (const DrawnVertex& x : v) EXPECT_EQ(x.colour, 0xFFFDFDFDu);
    EXPECT_FLOAT_EQ(v[1].x, 20.0f) << "200 twips from x 10";
}

// ---------------------------------------------------------------- emission

TEST_F(VectorDraw, EachSubshapeEmitsFillFringeFillLineFringeLineInThatOrder) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFF0000u));
    g.lineColours.push_back(0xFF0000FFu);
    // Fill style 0 and line style 0 name the group's single fill and single line colour.
    VectorList l = Square(200, 0, 0);
    l.linePoints = {{0, 0}, {200, 0}, {200, 20}};
    l.lineTriangles = {{0, 1, 2}};
    l.lineEdges = {{0, 1}};
    l.lineOffsets = {{0, -1}, {0, -1}, {0, 1}};
    g.lists.push_back(l);
    auto s = Load(OneShape(g));
    ASSERT_TRUE(s->ok);

    // Nine vertices: the square's two fill triangles and the one line triangle.
    const std::vector<DrawnVertex> plain = DrawAt(*s->sprite, 20, 20);
    ASSERT_EQ(plain.size(), 9u) << "without anti-aliasing: triangles only";
    // White at alpha 1 blends each byte by 255/256.
    EXPECT_EQ(plain[0].colour, 0xFEFE0000u);
    EXPECT_EQ(plain[6].colour, 0xFE0000FEu);

    Vector_SetAntiAlias(true);
    const std::vector<DrawnVertex> v = DrawAt(*s->sprite, 20, 20);
    // Four fill edges × 6 fringe vertices, 6 fill, one line edge × 6, and 3 line vertices. They
    // occupy indices 0-23, 24-29, 30-35 and 36-38 in that order.
    ASSERT_EQ(v.size(), 24u + 6u + 6u + 3u);
    const auto alpha = [](const DrawnVertex& x) { return x.colour >> 24; };
    // Fill fringe: edge (0, 1) gives inner 0, inner 1, outer 0, outer 0, inner 1, outer 1.
    const float k = 0.70710677f * 1.0f;  // level 1 at scale 1: one pixel along the diagonal offset
    // 200 twips is 10 pixels, so edge (0, 1) runs from x 20 to x 30 at draw position (20, 20).
    EXPECT_FLOAT_EQ(v[0].x, 20.0f);
    EXPECT_FLOAT_EQ(v[0].y, 20.0f);
    EXPECT_FLOAT_EQ(v[1].x, 30.0f);
    EXPECT_NEAR(v[2].x, 20.0f - k, 1e-4);
    EXPECT_NEAR(v[2].y, 20.0f - k, 1e-4);
    EXPECT_EQ(v[3].x, v[2].x);
    EXPECT_EQ(v[4].x, v[1].x);
    EXPECT_NEAR(v[5].x, 30.0f + k, 1e-4);
    for (int i : {0, 1, 4}) EXPECT_EQ(v[i].colour, 0xFEFE0000u) << i;
    for (int i : {2, 3, 5}) EXPECT_EQ(v[i].colour, 0x00FE0000u) << i << ": outer alpha 0";
    for (int i = 24; i < 30; ++i) EXPECT_EQ(v[i].colour, 0xFEFE0000u) << "fill triangles";
    for (int i = 30; i < 36; ++i) EXPECT_EQ(v[i].colour & 0xFFFFFF, 0x0000FEu) << "line fringe";
    EXPECT_EQ(alpha(v[32]), 0u);
    EXPECT_NEAR(v[32].y, 20.0f - 1.0f, 1e-4) << "line outer point 0 moves up one pixel";
    for (int i = 36; i < 39; ++i) EXPECT_EQ(v[i].colour, 0xFE0000FEu) << "line triangles";
}

TEST_F(VectorDraw, PointLimitsAndChunks) {
    // Builds one fill triangle and one line triangle over point arrays of the requested size. Only
    // points 0 to 2 are referenced.
    const auto shape = [](uint32_t fillPoints, uint32_t linePoints) {
        VectorStyleGroup g;
        g.fills.push_back(Solid(0xFFFFFFFFu));
        g.lineColours.push_back(0xFF000000u);
        VectorList l;
        l.fillStyle = 0;
        l.lineStyle = 0;
        l.fillPoints.assign(fillPoints, VectorPoint{0, 0});
        l.fillPoints[1] = {20, 0};
        l.fillPoints[2] = {0, 20};
        l.fillTriangles = {{0, 1, 2}};
        l.linePoints.assign(linePoints, VectorPoint{0, 0});
        l.lineTriangles = {{0, 1, 2}};
        g.lists.push_back(l);
        return OneShape(g);
    };
    auto full = Load(shape(65536, 70000));
    ASSERT_TRUE(full->ok);
    EXPECT_EQ(DrawAt(*full->sprite).size(), 6u) << "65,536 fill points draw; line points past 65,536 are ignored";
    auto over = Load(shape(65537, 3));
    ASSERT_TRUE(over->ok);
    // The console text length before the draw, so the comparison sees only what the draw printed.
    const size_t mark = std::string(r.console.Text()).size();
    EXPECT_EQ(DrawAt(*over->sprite).size(), 0u) << "neither fill nor lines";
    EXPECT_EQ(std::string(r.console.Text()).substr(mark), "SWF subshape has too many verts!!");

    // 30,000 triangles and 20,000 fringe edges: no allocation over the batch's limit.
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    VectorList l = Square(200);
    // The same triangle 30,000 times and the same edge 20,000 times give 90,000 fill and 120,000
    // fringe vertices, 210,000 in all.
    l.fillTriangles.assign(30000, {0, 1, 2});
    l.fillEdges.assign(20000, {0, 1});
    g.lists.push_back(l);
    auto big = Load(OneShape(g));
    ASSERT_TRUE(big->ok);
    Vector_SetAntiAlias(true);
    big->sprite->DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    std::vector<int> counts;
    const std::vector<DrawnVertex> v = Drawn(d, &counts);
    EXPECT_EQ(v.size(), 20000u * 6 + 30000u * 3);
    EXPECT_GT(counts.size(), 2u);
    // However many vertices the shape emits, each draw call stays at or below the batch limit.
    for (int n : counts) EXPECT_LE(n, GR_Draw_MaxBatchVerts);
}

// ---------------------------------------------------------------- fills

TEST_F(VectorDraw, GradientCoordinatesMapTheGradientSquareOntoTheTexture) {
    VectorStyleGroup g;
    VectorFillStyle grad;
    grad.type = 2;
    grad.matrix = {2, 0, 0, 1, 0, 0};  // the gradient runs twice as fast along x
    grad.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    grad.entry = -1;
    g.fills.push_back(grad);
    VectorList l;
    l.fillStyle = 0;
    l.fillPoints = {{0, 0}, {8192, 0}, {0, -16384}};
    l.fillTriangles = {{0, 1, 2}};
    g.lists.push_back(l);
    auto s = Load(OneShape(g));
    ASSERT_TRUE(s->ok);
    VectorShapeDraw draw;
    GR_Matrix_Identity(draw.matrix);
    float sc[16], tr[16];
    GR_Matrix_BuildScaling(sc, 1.0f / 32768, 1.0f / 32768, 1);
    GR_Matrix_BuildTranslation(tr, 0.5f, 0.5f, 0);
    // The mapping scales by 1/32768, then shifts by 0.5. Point (8192, 0) doubled to 16384 gives u
    // = 0.5 + 0.5 = 1, and y -16384 gives v = -0.5 + 0.5 = 0.
    GR_Matrix_Multiply(draw.mapping, sc, tr);
    for (int i = 0; i < 4; ++i) {
        draw.innerBlend[i] = draw.outerBlend[i] = 255;
        draw.mult[i] = 256;
        draw.innerAdd[i] = draw.outerAdd[i] = 0;
    }
    // Set to 0 beforehand, so reading 1 afterwards shows the draw itself chose clamping.
    GR_State_SetSamplerState(0, GR_SS_ADDRESSU, 0);
    // Draws item 0 straight through DrawSWFShape with the hand-filled settings, bypassing frame
    // placement.
    s->sprite->DrawSWFShape(s->sprite->vector->items[0], draw);
    EXPECT_EQ(GR_State_GetSamplerState(0, GR_SS_ADDRESSU), 1u) << "clamped";
    EXPECT_EQ(GR_State_GetSamplerState(0, GR_SS_ADDRESSV), 1u);
    const std::vector<DrawnVertex> v = Drawn(d);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v, 0.0f);
}

TEST_F(VectorDraw, BitmapFillKindsChooseWrapOrClampAndMissingPagesEndTheGroup) {
    struct Case {
        uint32_t fillMode, addressing;
    };
    // Fill modes 0 and 2 leave address mode 0, while modes 1 and 3 set 1, the value the gradient
    // test reads as clamped.
    for (const Case& k : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 1}}) {
        VectorSpriteEntry e;
        e.body.version = 6;
        VectorCharacter bm;
        bm.type = 2;
        bm.id = 9;
        bm.bitmapType = 6;  // raw R, G, B, A
        bm.width = bm.height = 2;
        // 2 × 2 pixels of four bytes each, all 0xFF.
        bm.data.assign(16, 0xFF);
        e.body.characters.push_back(bm);
        VectorCharacter shape;
        shape.id = 1;
        VectorStyleGroup g;
        VectorFillStyle f;
        f.type = 3;
        f.fillMode = k.fillMode;
        f.bitmapId = 9;
        f.matrix = {1, 0, 0, 1, 0, 0};
        g.fills.push_back(f);
        VectorList l;
        l.fillStyle = 0;
        l.fillPoints = {{0, 0}, {4, 0}, {0, 2}};
        l.fillTriangles = {{0, 1, 2}};
        g.lists.push_back(l);
        shape.groups.push_back(g);
        e.body.characters.push_back(shape);
        auto s = Load(e);
        ASSERT_TRUE(s->ok);
        VectorShapeDraw draw;
        GR_Matrix_Identity(draw.matrix);
        GR_Matrix_Identity(draw.mapping);
        for (int i = 0; i < 4; ++i) {
            draw.innerBlend[i] = draw.outerBlend[i] = draw.mult[i] = 255;
            draw.innerAdd[i] = draw.outerAdd[i] = 0;
        }
        // 7 is none of the values the cases expect, so each case proves the draw wrote the address
        // mode.
        GR_State_SetSamplerState(0, GR_SS_ADDRESSU, 7);
        // Item 1 is the shape: items follow the character order, and the bitmap was pushed first.
        s->sprite->DrawSWFShape(s->sprite->vector->items[1], draw);
        EXPECT_EQ(GR_State_GetSamplerState(0, GR_SS_ADDRESSU), k.addressing) << "fill kind " << k.fillMode;
        const std::vector<DrawnVertex> v = Drawn(d);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_FLOAT_EQ(v[1].u, 2.0f) << "bitmap pixels over the 2-pixel texture";
        EXPECT_FLOAT_EQ(v[2].v, 1.0f);
    }

    // A gradient whose entry's page is missing ends its group; a missing fill style leaves only the
    // fill out; the next group still draws.
    std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    const int page = GR_Texture_CreatePageFromPixels(2, 2, px.data(), px.size() * 4);
    VectorStyleGroup first;
    VectorFillStyle missing;
    missing.type = 2;
    missing.entry = 0;
    missing.stops = {{0, 0xFF000000u}};
    first.fills = {missing, Solid(0xFF00FF00u)};
    first.lineColours.push_back(0xFF0000FFu);
    VectorList noStyle = Square(200, 7, 0);  // fill style 7 of 2
    noStyle.linePoints = {{0, 0}, {10, 0}, {0, 10}};
    noStyle.lineTriangles = {{0, 1, 2}};
    // The first list has fill style 7 of 2, so only its line draws. The second uses the gradient
    // whose page does not exist, which ends the group, so the third, green, never draws.
    first.lists = {noStyle, Square(200, 0), Square(200, 1)};
    VectorStyleGroup second;
    second.fills.push_back(Solid(0xFFFF0000u));
    second.lists.push_back(Square(200));
    VectorSpriteEntry e = OneShape(first);
    e.body.characters[0].groups.push_back(second);
    // The entry names page + 40 rather than the page just made, so the gradient's entry leads to
    // no texture.
    auto s = Load(e, {{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(page + 40)}});
    ASSERT_TRUE(s->ok);
    const std::vector<DrawnVertex> v = DrawAt(*s->sprite);
    // 3 line vertices from the first group and 6 from the second group's red square.
    ASSERT_EQ(v.size(), 3u + 6u);
    EXPECT_EQ(v[0].colour, 0xFE0000FEu) << "the line of the subshape without its fill style";
    EXPECT_EQ(v[3].colour, 0xFEFE0000u) << "the second group; the green square after the gradient is gone";
}

// ---------------------------------------------------------------- anti-aliasing width

TEST_F(VectorDraw, FringesAreTheLevelInPixelsAlongTheMostStretchedAxis) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    VectorList l = Square(200);
    // Every offset is horizontal and of length 1, so v[0].x - v[2].x measures the fringe width
    // directly.
    l.fillOffsets = {{-1, 0}, {1, 0}, {1, 0}, {-1, 0}};
    g.lists.push_back(l);
    auto s = Load(OneShape(g));
    ASSERT_TRUE(s->ok);
    Vector_SetAntiAlias(true);
    Vector_SetAntiAliasLevel(0.5f);
    struct Case {
        float xs, ys, dx;
    };
    // Level 0.5 is fitted to the most stretched axis. At scales 1 × 4 the local offset is 0.5 / 4,
    // and x, scaled by 1, moves 0.125 pixel. At 4 × 1 it is 0.5 / 4 × 4 = 0.5.
    for (const Case& k : {Case{1, 1, 0.5f}, Case{4, 4, 0.5f}, Case{4, 1, 0.5f}, Case{1, 4, 0.125f}}) {
        s->sprite->DrawVectorFrame(0, 0, 0, 16, 16, k.xs, k.ys, 0, 0xFFFFFF, 1);
        const std::vector<DrawnVertex> v = Drawn(d);
        ASSERT_EQ(v.size(), 24u + 6u);
        EXPECT_NEAR(v[0].x - v[2].x, k.dx, 1e-4) << k.xs << " x " << k.ys;
    }
    Vector_SetAntiAliasLevel(0.0f);
    s->sprite->DrawVectorFrame(0, 0, 0, 16, 16, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<DrawnVertex> v = Drawn(d);
    ASSERT_EQ(v.size(), 30u);
    EXPECT_EQ(v[0].x, v[2].x) << "level 0: no width";
}

// ---------------------------------------------------------------- frames

TEST_F(VectorDraw, FramesWrapAndEveryDrawFormPlacesTheFrame) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    g.lists.push_back(Square(200));
    VectorSpriteEntry e = OneShape(g);
    // A 10 × 10 sprite with origin (2, 4). Frame i shifts its square 200 × i twips, that is 10 × i
    // pixels, to the right.
    e.width = e.height = 10;
    e.xorigin = 2;
    e.yorigin = 4;
    e.body.bounds = {0, 200, 0, 200};
    e.body.frames.clear();
    for (int i = 0; i < 4; ++i) {
        VectorFrameDef f;
        VectorPlaced p;
        p.matrix = {1, 0, 0, 1, 200.0f * static_cast<float>(i), 0};
        f.objects.push_back(p);
        e.body.frames.push_back(f);
    }
    auto s = Load(e);
    ASSERT_TRUE(s->ok);
    CSprite& sp = *s->sprite;
    ASSERT_EQ(sp.frameCount, 4);
    struct Case {
        const char* what;
        std::function<void()> draw;
        float x0, y0, x1;  // first vertex and second vertex x
    };
    // Frame 3 drawn at 100 starts at 100 - 2 + 30 = 128. Scaled 2 × 3, x = 100 - 2 × 2 = 96 and y
    // = 100 - 4 × 3 = 88. Stretching to 20 × 10 ignores the origin and doubles frame 1's 10-pixel
    // shift to 120.
    const Case cases[] = {
        {"frame -1 is frame 3", [&] { sp.DrawExt(-1, 100, 100, 1, 1, 0, 0xFFFFFF, 1); }, 128, 96, 138},
        {"draw", [&] { sp.Draw(0, 100, 100); }, 98, 96, 108},
        {"ext scaled", [&] { sp.DrawExt(0, 100, 100, 2, 3, 0, 0xFFFFFF, 1); }, 96, 88, 116},
        {"stretched: no origin", [&] { sp.DrawStretched(1, 100, 100, 20, 10, 0xFFFFFF, 1); }, 120, 100, 140},
        {"tiled once", [&] { sp.DrawTiled(0, 100, 100, 1, 1, false, false, 0, 0, 64, 64, 0xFFFFFF, 1); }, 98, 96, 108},
    };
    for (const Case& k : cases) {
        k.draw();
        const std::vector<DrawnVertex> v = Drawn(d);
        ASSERT_EQ(v.size(), 6u) << k.what;
        EXPECT_FLOAT_EQ(v[0].x, k.x0) << k.what;
        EXPECT_FLOAT_EQ(v[0].y, k.y0) << k.what;
        EXPECT_FLOAT_EQ(v[1].x, k.x1) << k.what;
    }

    // A sprite with no frames still loads, and drawing frame 0 emits nothing.
    VectorSpriteEntry none = OneShape(g);
    none.body.frames.clear();
    auto empty = Load(none);
    ASSERT_TRUE(empty->ok);
    empty->sprite->DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn(d).empty());
}

TEST_F(VectorDraw, VectorTilingStepsByTheTileFromTheWrappedStart) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    VectorList l;
    l.fillStyle = 0;
    l.fillPoints = {{0, 0}, {20, 0}, {0, 20}};
    l.fillTriangles = {{0, 1, 2}};
    g.lists.push_back(l);
    VectorSpriteEntry e = OneShape(g);
    e.xorigin = 2;
    e.body.bounds = {0, 200, 0, 100};  // 10 x 5
    auto s = Load(e);
    ASSERT_TRUE(s->ok);
    ASSERT_EQ(s->sprite->width, 10);
    // xscale -1: ox = 2 x -1 + 10 = 8; w = wrap(25 - 0 - 8, 10) = 7, less 10: the first copy at 8 - 3 = 5.
    s->sprite->DrawTiled(0, 25, 3, -1, 1, true, false, 0, 0, 20, 20, 0xFFFFFF, 1);
    const std::vector<DrawnVertex> v = Drawn(d);
    // Single-precision wrapping leaves a few ulps. The shape's corner (0, 0) lies 2 pixels from the
    // origin, mirrored.
    ASSERT_EQ(v.size(), 9u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(v[3 * i].x, 7.0f + 10.0f * static_cast<float>(i), 1e-4f) << i;
        EXPECT_EQ(v[3 * i].y, 3.0f);
    }
    EXPECT_FLOAT_EQ(Math_WrapF(-3, 10), 7);
    // A zero period leaves the value as it is.
    EXPECT_FLOAT_EQ(Math_WrapF(-3, 0), -3);
}

// ---------------------------------------------------------------- clip layers and masks (states)

TEST_F(VectorDraw, AFrameLeavesTheStencilStatesAsItFoundThem) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    g.lists.push_back(Square(200));
    VectorSpriteEntry e = OneShape(g);
    VectorPlaced mask;
    mask.depth = 1;
    mask.clipDepth = 2;
    VectorPlaced inside;
    inside.depth = 2;
    e.body.frames[0].objects = {mask, inside};
    auto s = Load(e);
    ASSERT_TRUE(s->ok);
    // Non-default values are set first, so the checks prove the frame restored these values rather
    // than device defaults.
    GR_State_SetRenderState(GR_RS_STENCILREF, 5);
    GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, 7);
    GR_State_SetSamplerState(0, GR_SS_ADDRESSU, 0);
    s->sprite->DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_STENCILREF), 5u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_STENCILENABLE), 0u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_COLORWRITEENABLE), 7u);
    EXPECT_EQ(GR_State_GetSamplerState(0, GR_SS_ADDRESSU), 0u);
    // The mask twice (open and close) and the masked item once.
    EXPECT_EQ(Drawn(d).size(), 18u);
}

TEST_F(VectorDraw, DrawShapeRunsKeepColourWritesAndCloseMasksByDepth) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    g.lists.push_back(Square(200));
    auto s = Load(OneShape(g));
    ASSERT_TRUE(s->ok);
    CSprite& sp = *s->sprite;
    // Without -1, a mask closing puts back the device defaults.
    sp.DrawShape(1, 0, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(Vector_MaskCount(), 1);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_COLORWRITEENABLE), 15u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_STENCILFUNC), 3u) << "equal";
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_STENCILREF), 1u);
    // Depth 2 lies past clip depth 1, so this draw closes the mask.
    sp.DrawShape(1, 2, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(Vector_MaskCount(), 0) << "depth 2 closes the mask of clip depth 1";
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_COLORWRITEENABLE), 15u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_STENCILENABLE), 0u);
    // With nothing saved, closing puts back colour writes 15, stencil off and depth writes on.
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_ZWRITEENABLE), 1u);
    Drawn(d);

    // -1 saves, -2 closes every mask (drawn again) and restores the six states.
    GR_State_SetRenderState(GR_RS_STENCILREF, 3);
    GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, 9);
    // -1 saves the render states, including the stencil reference 3 and colour mask 9 set just
    // above.
    sp.DrawShape(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    sp.DrawShape(1, 0, 5, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    sp.DrawShape(1, 0, 6, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    // Two masks are open, and the stencil reference counts them.
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_STENCILREF), 2u);
    sp.DrawShape(1, 4, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(Vector_MaskCount(), 2) << "depth 4 is inside both";
    Drawn(d);
    // -2 draws both masks again to take their stencil back, then restores the saved states.
    sp.DrawShape(-2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Vector_MaskCount(), 0);
    EXPECT_EQ(Drawn(d).size(), 12u) << "both masks drawn again";
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_STENCILREF), 3u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_COLORWRITEENABLE), 9u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_STENCILENABLE), 0u);
}

TEST_F(VectorDraw, The257thMaskIsDrawnUnmaskedAndNotStacked) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    g.lists.push_back(Square(200));
    auto s = Load(OneShape(g));
    ASSERT_TRUE(s->ok);
    CSprite& sp = *s->sprite;
    const size_t lines = r.Lines().size();
    sp.DrawShape(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // 258 masks of clip depth 1000. The count stops at kVectorMaxMasks, and the masks past it are
    // drawn without being stacked.
    for (int i = 0; i < 258; ++i) sp.DrawShape(1, 0, 1000, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(Vector_MaskCount(), kVectorMaxMasks);
    EXPECT_EQ(r.Lines().size(), lines + 1) << "one line per run";
    // Depth 1 lies below clip depth 1000, so this draw closes nothing, and -2 empties the stack.
    sp.DrawShape(1, 1, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    sp.DrawShape(-2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Vector_MaskCount(), 0);
}

// ---------------------------------------------------------------- the point test

TEST(PointInTriangle, BarycentricWeightsInSinglePrecision) {
    struct Case {
        float px, py;
        bool inside;
        const char* what;
    };
    // Triangle a (0, 0), b (10, 0), c (0, 10).
    const Case cases[] = {
        {1, 1, true, "inside"},     {0, 0, true, "the first corner"},  {5, 0, true, "edge a-b"},
        {0, 5, true, "edge a-c"},   {5, 5, false, "edge b-c, opposite the first corner"},
        {10, 0, false, "corner b"}, {-0.001f, 1, false, "just outside a-c"}, {6, 6, false, "beyond b-c"},
    };
    for (const Case& k : cases) EXPECT_EQ(Math_PointInTriangle(k.px, k.py, 0, 0, 10, 0, 0, 10), k.inside) << k.what;
    EXPECT_FALSE(Math_PointInTriangle(1, 1, 0, 0, 5, 5, 10, 10)) << "degenerate: a line";
    // Zero-area triangles contain no point, not even their own corner.
    EXPECT_FALSE(Math_PointInTriangle(0, 0, 0, 0, 0, 0, 0, 0)) << "degenerate: a point";
}

TEST_F(VectorDraw, ShapeCollisionTestsFillsOnlyWithTheArgumentsInOrder) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    g.lineColours.push_back(0xFF000000u);
    VectorList tri;
    tri.fillStyle = 0;
    tri.fillPoints = {{0, 0}, {200, 0}, {200, 200}};  // 10 pixels at scale 1
    tri.fillTriangles = {{0, 1, 2}};
    VectorList line;
    line.lineStyle = 0;
    line.linePoints = {{-400, -400}, {0, -400}, {-400, 0}};
    line.lineTriangles = {{0, 1, 2}};
    g.lists = {tri, line};
    auto s = Load(OneShape(g));
    ASSERT_TRUE(s->ok);
    const CSprite& sp = *s->sprite;
    struct Case {
        float x, y, angle, xs, ys, px, py;
        bool hit;
        const char* what;
    };
    const Case cases[] = {
        {100, 100, 0, 1, 1, 108, 102, true, "inside"},
        {100, 100, 0, 1, 1, 110, 105, false, "on the edge opposite the first corner"},
        {100, 100, 0, 2, 1, 118, 102, true, "x scale 2"},
        {100, 100, 0, 1, 2, 118, 102, false, "y scale 2 leaves x alone"},
        {100, 100, 180, 1, 1, 92, 98, true, "turned half way"},
        {100, 100, 0, 1, 1, 90, 90, false, "lines never count"},
        {100, 100, 90, 1, 1, 0, 0, false, ""},
    };
    for (const Case& k : cases) {
        // Direct check: the triangle's corners placed by the same matrix parts.
        float m[16], t[16];
        // The matrix is built as scale by 1/20 times the draw scale, then rotation, then
        // translation. Both answers must come from the same placement to agree.
        GR_Matrix_BuildScaling(m, 0.05f * k.xs, 0.05f * k.ys, 1);
        GR_Matrix_BuildRotationZ(t, k.angle);
        GR_Matrix_Multiply(m, m, t);
        GR_Matrix_BuildTranslation(t, k.x, k.y, 0);
        GR_Matrix_Multiply(m, m, t);
        float c[3][2];
        const float pts[3][2] = {{0, 0}, {200, 0}, {200, 200}};
        for (int i = 0; i < 3; ++i) {
            // Row-vector layout: x' = m00 x + m10 y + m30, as in the matrix comment of the layout
            // test.
            c[i][0] = m[0] * pts[i][0] + m[4] * pts[i][1] + m[12];
            c[i][1] = m[1] * pts[i][0] + m[5] * pts[i][1] + m[13];
        }
        const bool direct = Math_PointInTriangle(k.px, k.py, c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1]);
        const bool got = sp.ShapeCollision(1, k.x, k.y, k.angle, k.xs, k.ys, k.px, k.py);
        EXPECT_EQ(got, direct) << k.what;
        // Cases with an empty label are checked only against the direct computation.
        if (k.what[0] != '\0') { EXPECT_EQ(got, k.hit) << k.what; }
    }
    // A quarter turn: the point test follows the rotation however it turns.
    for (const auto& p : {std::pair<float, float>{102, 108}, {98, 108}, {102, 92}, {98, 92}}) {
        float m[16];
        GR_Matrix_BuildRotationZ(m, 90);
        const float cx = 100 + m[0] * 8 + m[4] * 2, cy = 100 + m[1] * 8 + m[5] * 2;  // (8, 2) in the triangle
        const bool expect = std::fabs(p.first - cx) < 0.01f && std::fabs(p.second - cy) < 0.01f;
        EXPECT_EQ(sp.ShapeCollision(1, 100, 100, 90, 1, 1, p.first, p.second), expect) << p.first << "," << p.second;
    }
    EXPECT_FALSE(sp.ShapeCollision(2, 100, 100, 0, 1, 1, 108, 102)) << "no character with id 2";
}

// ---------------------------------------------------------------- damaged indices

TEST_F(VectorDraw, BadIndicesAreCaughtAtLoadAndOnlyTheirSubshapeIsSkipped) {
    VectorStyleGroup g;
    g.fills.push_back(Solid(0xFFFFFFFFu));
    VectorFillStyle onShape;  // a bitmap fill naming the shape itself
    onShape.type = 3;
    onShape.bitmapId = 1;
    g.fills.push_back(onShape);
    VectorList good = Square(200);
    VectorList badTriangle = Square(200);
    badTriangle.fillTriangles[1] = {0, 2, 9};
    VectorList badEdge = Square(200);
    badEdge.fillEdges[2] = {3, 4};
    VectorList offsetsPastPoints = Square(200);
    offsetsPastPoints.fillOffsets.push_back({0, 1});
    VectorList badLine = Square(200, -1, 0);
    badLine.linePoints = {{0, 0}};
    badLine.lineTriangles = {{0, 0, 1}};
    VectorList bitmapOnShape = Square(200, 1);
    g.lineColours.push_back(0xFF000000u);
    // Lists 0 to 3 each carry one out-of-range index or an extra offset. List 4 is good. List 5
    // fills with the bitmap style that names the shape itself.
    g.lists = {badTriangle, badEdge, offsetsPastPoints, badLine, good, bitmapOnShape};
    VectorSpriteEntry e = OneShape(g);
    VectorCharacter bitmap;
    bitmap.type = 2;
    bitmap.id = 5;
    bitmap.entry = 3;  // the sprite has one entry
    e.body.characters.push_back(bitmap);
    VectorPlaced beyond;
    beyond.character = 17;
    e.body.frames[0].objects.push_back(beyond);
    std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    const int page = GR_Texture_CreatePageFromPixels(2, 2, px.data(), px.size() * 4);
    auto s = Load(e, {{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(page)}});
    ASSERT_TRUE(s->ok);
    const CVectorData& body = *s->sprite->vector;
    const std::vector<VectorTriangleList>& lists = body.items[0].subshapes[0].lists;
    const bool bad[] = {true, true, true, true, false, false};
    // Each list gets its own flag at load, so the good lists beside damaged ones stay drawable.
    for (size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(lists[i].bad, bad[i]) << "subshape " << i;
    EXPECT_EQ(body.items[0].subshapes[0].fills[1].bitmapIndex, -1) << "a shape is no bitmap";
    EXPECT_EQ(body.items[1].entryIndex, -1) << "entry 3 of 1";
    EXPECT_FALSE(body.timeline.frames[0].items[1].present);

    Vector_SetAntiAlias(true);
    const std::vector<DrawnVertex> v = DrawAt(*s->sprite, 10, 10);
    // The bitmap-on-shape list is not flagged, yet it draws no vertices because its fill resolved
    // to no bitmap.
    EXPECT_EQ(v.size(), 24u + 6u) << "the good square alone";
    // The point test still finds the good square, which spans 10 to 20 pixels from draw position
    // (10, 10).
    EXPECT_TRUE(s->sprite->ShapeCollision(1, 10, 10, 0, 1, 1, 12, 18));
}

}  // namespace

}  // namespace ZK_UNITY_ID
