// The 3D primitive builder, its shapes and the geometry recorder, as the recording device receives
// their 36-byte vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Prim3D.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GraphicsRecorder.h"
#include "Graphics_API/Graphics_Texture.h"

namespace ZK_UNITY_ID {

namespace {

// The tests store each vertex's index in x, so reading x back as an int lists the recorded
// vertices in order.
std::vector<int> ListIdsOf(const CGraphicsRecorder::List& l) {
    std::vector<int> out;
    for (int i = 0; i < l.count; ++i) out.push_back(static_cast<int>(l.vertices[i].x));
    return out;
}

// kind and stride come from the Draw call's a and c. textured records whether the last texture
// bound to stage 0 before that draw was non-zero.
struct DeviceDraw {
    int kind;
    int stride;
    std::vector<Vertex3D> vertices;   // only for 36-byte draws
    bool textured;
};

class Prim3D : public ::testing::Test {
protected:
    // Sets the draw colour to white and flushes, then clears the recorded calls, so Draws() sees
    // only the calls each test makes.
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 48));
        d = r.Recording();
        ASSERT_TRUE(GR_D3D_BeginFrame());
        GR_Draw_SetColourWord(0xFFFFFFFFu);
        GR_Draw_Flush();
        d->clearCalls();
    }
    void TearDown() override {
        // The recording pointer is cleared before the frame ends, so a test that set it cannot
        // send the end-of-frame drawing into its recorder.
        g_CurrentRecording = nullptr;
        GR_D3D_EndFrame(false);
    }
    // Every draw since the last look (the batch drawn first); the device forgets them.
    std::vector<DeviceDraw> Draws() {
        // Flushing first makes any pending batch appear as a draw before the calls are read.
        GR_Draw_Flush();
        std::vector<DeviceDraw> out;
        size_t n = 0;
        bool textured = false;
        for (const gpu::Call& c : d->calls()) {
            if (c.op == gpu::Op::BindTexture && c.a == 0) textured = c.b != 0;
            if (c.op != gpu::Op::Draw) continue;
            DeviceDraw draw{c.a, c.c, {}, textured};
            // n counts every Draw call, whatever its stride, because drawVertices is indexed by
            // the position of the draw among all draws.
            if (c.c == 36) {
                std::vector<uint8_t> bytes = d->drawVertices(n);
                // This relies on Vertex3D having the same 36-byte layout the device receives.
                draw.vertices.resize(bytes.size() / 36);
                if (!bytes.empty()) std::memcpy(draw.vertices.data(), bytes.data(), draw.vertices.size() * 36);
            }
            out.push_back(std::move(draw));
            ++n;
        }
        // Clearing the calls here means each call to Draws() returns only what came after the
        // previous one.
        d->clearCalls();
        return out;
    }
    static std::vector<int> Ids(const std::vector<Vertex3D>& v) {
        std::vector<int> out;
        for (const Vertex3D& x : v) out.push_back(static_cast<int>(x.x));
        return out;
    }
    // Both ends are included, so Range(0, 998) holds 999 values.
    static std::vector<int> Range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i) out.push_back(i);
        return out;
    }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

// Vertices numbered by their x: what reaches the device when a primitive outgrows the builder.
TEST_F(Prim3D, LongPrimitivesContinueWithoutLosingOrDoublingVertices) {
    struct Case {
        const char* name;
        int kind, n;
        std::vector<std::vector<int>> draws;
        // left is the builder's count after End, which equals the size of the final chunk. For the
        // strip that is 998, 999 and 1000, after its first 1000 vertices were drawn.
        int left;   // vertices the builder holds after the end
    };
    // A strip continues from its last two vertices and a fan from its centre plus its last vertex,
    // so no triangle is lost. For example, fan 1002 ends with 0, 999, 1000 and 1001.
    const Case cases[] = {
        // The list's 999 and its last 2 share one batch; the device draws whole triangles only.
        {"list 1001", GR_PRIM_TRIANGLELIST, 1001, {Range(0, 998)}, 2},
        {"strip 1001", GR_PRIM_TRIANGLESTRIP, 1001, {Range(0, 999), {998, 999, 1000}}, 3},
        {"fan 1002", GR_PRIM_TRIANGLEFAN, 1002, {Range(0, 999), {0, 999, 1000, 1001}}, 4},
        {"line strip 1001", GR_PRIM_LINESTRIP, 1001, {Range(0, 999), {999, 1000}}, 2},
        {"point list 1000", GR_PRIM_POINTLIST, 1000, {Range(0, 999)}, 1000},
        // Kinds outside 1..6 stay inside the builder's array and emit nothing.
        {"kind 0", 0, 1500, {}, 500},
        {"kind 9", 9, 1500, {}, 500},
    };
    for (const Case& c : cases) {
        GR_Prim3D_Begin(c.kind, -1);
        for (int i = 0; i < c.n; ++i) GR_Prim3D_Vertex(static_cast<float>(i), 0, 0);
        GR_Prim3D_End();
        EXPECT_EQ(GR_Prim3D_Count(), c.left) << c.name;
        std::vector<std::vector<int>> got;
        for (const DeviceDraw& dd : Draws()) got.push_back(Ids(dd.vertices));
        EXPECT_EQ(got, c.draws) << c.name;
    }
    // Into a recording the split strip gives each of its 999 triangles once, with the whole strip's
    // winding: triangle k of the strip is (k, k+1, k+2) for even k and reversed for odd k.
    CGraphicsRecorder rec;
    // While g_CurrentRecording is set, primitives go into the recorder's lists instead of the
    // device, with strips turned into plain triangles.
    g_CurrentRecording = &rec;
    GR_Prim3D_Begin(GR_PRIM_TRIANGLESTRIP, -1);
    for (int i = 0; i < 1001; ++i) GR_Prim3D_Vertex(static_cast<float>(i), 0, 0);
    GR_Prim3D_End();
    g_CurrentRecording = nullptr;
    std::vector<int> got = ListIdsOf(rec.lists[CGraphicsRecorder::TRIANGLES]);
    std::vector<int> want;
    // 1001 strip vertices give 999 triangles, so the expected list holds 2997 ids.
    for (int k = 0; k < 999; ++k) {
        std::vector<int> t = k % 2 == 0 ? std::vector<int>{k, k + 1, k + 2} : std::vector<int>{k + 2, k + 1, k};
        want.insert(want.end(), t.begin(), t.end());
    }
    EXPECT_EQ(got, want);
}

TEST_F(Prim3D, AnEndWithoutABeginEmitsTheLastPrimitiveAgain) {
    GR_Prim3D_Begin(GR_PRIM_TRIANGLELIST, -1);
    for (int i = 0; i < 3; ++i) GR_Prim3D_Vertex(static_cast<float>(i), 0, 0);
    GR_Prim3D_End();
    // The flush ends the first draw, so the repeated emission from the lone End arrives as a
    // separate second draw.
    GR_Draw_Flush();
    GR_Prim3D_End();
    std::vector<DeviceDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Ids(draws[1].vertices), (std::vector<int>{0, 1, 2}));
}

// The handle is the registered entry's address. Coordinates map into the entry's 16x16 area of the
// 256-wide page: u = (32 + 16 * 1) / 256 = 0.1875 and v = (64 + 16) / 256 = 0.3125.
TEST_F(Prim3D, VerticesCarryTheirColourMarkNormalAndMappedCoordinates) {
    std::vector<uint32_t> white(256 * 256, 0xFFFFFFFFu);
    const int page = GR_Texture_CreatePageFromPixels(256, 256, white.data(), white.size() * 4);
    ASSERT_GE(page, 0);
    TexturePageEntry entry{};
    entry.x = 32;
    entry.y = 64;
    entry.target_width = 16;
    entry.target_height = 16;
    entry.texture_page = static_cast<int16_t>(page);
    GR_TPE_Register(&entry);
    const auto handle = static_cast<int64_t>(reinterpret_cast<uintptr_t>(&entry));

    GR_Draw_SetColourWord(0xFFFFFFFFu);
    GR_Prim3D_Begin(GR_PRIM_POINTLIST, handle);
    GR_Prim3D_Vertex(0, 0, 0);
    GR_Prim3D_VertexColour(1, 0, 0, 0x000000, 1);
    GR_Prim3D_VertexTexture(2, 0, 0, 1, 1);
    // The arguments are position, normal (0.5, 2, -3), coordinates (0, 0), colour 0xFF8000 and
    // alpha 0.5.
    GR_Prim3D_VertexNormalTextureColour(3, 0, 0, 0.5f, 2, -3, 0, 0, 0xFF8000, 0.5f);
    GR_Prim3D_VertexNormal(4, 0, 0, 0, 0, 7);
    GR_Prim3D_End();
    std::vector<DeviceDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<Vertex3D>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 5u);
    EXPECT_TRUE(draws[0].textured);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFEu) << "the draw colour with its lowest bit cleared";
    EXPECT_EQ(v[1].colour, 0xFF010000u) << "own black: alpha 255, red 1";
    EXPECT_FLOAT_EQ(v[2].u, 0.1875f);
    EXPECT_FLOAT_EQ(v[2].v, 0.3125f);
    EXPECT_FLOAT_EQ(v[0].u, 32.0f / 256) << "(0, 0) maps to the entry's corner";
    // The colour is passed as 0xFF8001 because the builder sets the lowest bit of the colour's low
    // (red) byte to mark it as the vertex's own colour.
    EXPECT_EQ(v[3].colour, GR_Colour_ToARGBByte(0xFF8001, static_cast<uint32_t>(GR_Colour_AlphaToByte(0.5f))));
    EXPECT_EQ(v[3].colour & 0x00010000u, 0x00010000u) << "own colours set the lowest bit of red";
    EXPECT_EQ((std::vector<float>{v[3].nx, v[3].ny, v[3].nz}), (std::vector<float>{0.5f, 2, -3})) << "not normalised";
    EXPECT_EQ((std::vector<float>{v[0].nx, v[0].ny, v[0].nz}), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(v[4].nz, 7);

    // Values that are no texture: a forged number, a freed entry's old handle, a freed page's id.
    GR_TPE_Unregister(&entry);
    // forged points at a real page but was never registered, so it is no texture.
    TexturePageEntry forged{};
    forged.texture_page = static_cast<int16_t>(page);
    const int64_t none[] = {handle, static_cast<int64_t>(reinterpret_cast<uintptr_t>(&forged)), 0x7FFF1234,
                            123456789012LL};
    for (int64_t t : none) {
        GR_Prim3D_Begin(GR_PRIM_POINTLIST, t);
        GR_Prim3D_VertexTexture(0, 0, 0, 1, 1);
        GR_Prim3D_End();
        draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << t;
        EXPECT_FALSE(draws[0].textured) << t;
        EXPECT_EQ(draws[0].vertices[0].u, 1) << "coordinates stay as given";
    }
    GR_Texture_FreePage(page);
    // A freed page's id passed as the texture also gives an untextured draw.
    GR_Prim3D_Begin(GR_PRIM_POINTLIST, page);
    GR_Prim3D_Vertex(0, 0, 0);
    GR_Prim3D_End();
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FALSE(draws[0].textured);
}

// The vertex counts show the step limits. Cylinder steps go up to at least 3 and down to at most
// 128; a strip holds 2 * (steps + 1) vertices and a cap fan holds steps + 2. An ellipsoid of 24
// steps draws 12 strips of 50, and a block draws 6 faces of 6 vertices. A wall with equal ends in
// x and y, or a floor with equal ends in x and z, draws nothing.
TEST_F(Prim3D, ShapesTessellateByTheirStepsAndRestoreTheRepeatSetting) {
    struct Case {
        const char* name;
        void (*draw)();
        std::vector<std::pair<int, int>> draws;   // kind and vertex count
    };
    const Case cases[] = {
        {"cylinder steps 2 uses 3", [] { GR_3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, false, 2); },
         {{GR_PRIM_TRIANGLESTRIP, 8}}},
        {"cylinder steps 500 uses 128", [] { GR_3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, false, 500); },
         {{GR_PRIM_TRIANGLESTRIP, 258}}},
        {"closed cylinder 128", [] { GR_3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 128); },
         {{GR_PRIM_TRIANGLEFAN, 130}, {GR_PRIM_TRIANGLESTRIP, 258}, {GR_PRIM_TRIANGLEFAN, 130}}},
        {"closed cone 4", [] { GR_3D_DrawCone(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 4); },
         {{GR_PRIM_TRIANGLESTRIP, 10}, {GR_PRIM_TRIANGLEFAN, 6}}},
        {"ellipsoid 24", [] { GR_3D_DrawEllipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, 24); },
         std::vector<std::pair<int, int>>(12, {GR_PRIM_TRIANGLESTRIP, 50})},
        {"block", [] { GR_3D_DrawBlock(0, 0, 0, 10, 10, 10, -1, 1, 1); }, {{GR_PRIM_TRIANGLELIST, 36}}},
        {"wall", [] { GR_3D_DrawWall(0, 0, 0, 10, 0, 10, -1, 1, 1); }, {{GR_PRIM_TRIANGLEFAN, 4}}},
        {"floor", [] { GR_3D_DrawFloor(0, 0, 0, 10, 10, 0, -1, 1, 1); }, {{GR_PRIM_TRIANGLEFAN, 4}}},
        {"wall of length 0", [] { GR_3D_DrawWall(0, 0, 0, 0, 0, 10, -1, 1, 1); }, {}},
        {"floor of length 0", [] { GR_3D_DrawFloor(5, 0, 3, 5, 10, 3, -1, 1, 1); }, {}},
    };
    // Every shape runs under both repeat settings, to show it leaves the setting as it found it.
    for (bool repeat : {false, true}) {
        GR_Texture_SetRepeat(repeat);
        GR_Draw_Flush();
        d->clearCalls();
        for (const Case& c : cases) {
            c.draw();
            std::vector<std::pair<int, int>> got;
            for (const DeviceDraw& dd : Draws()) got.emplace_back(dd.kind, static_cast<int>(dd.vertices.size()));
            EXPECT_EQ(got, c.draws) << c.name;
            EXPECT_EQ(GR_Texture_GetRepeat(), repeat) << c.name;
        }
    }
}

TEST_F(Prim3D, ShapeVerticesFollowTheirFaceTablesAndTakeTheDrawColour) {
    // The draw colour reaches the vertices with its lowest bit cleared: 0x80112233 becomes
    // 0x80112232. This is the mark that sets it apart from own colours.
    GR_Draw_SetColourWord(0x80112233u);
    GR_3D_DrawBlock(1, 2, 3, 11, 12, 13, -1, 2, 3);
    std::vector<DeviceDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<Vertex3D>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 36u);
    for (const Vertex3D& x : v) EXPECT_EQ(x.colour, 0x80112232u);
    // One vertex per face: the second of each (its normal, position and coordinates).
    struct Probe {
        int index;
        float x, y, z, nx, ny, nz, u, vv;
    };
    // Faces come in the order -z, +z, +y, +x, -y, -x, and each face spans six vertices, so the
    // probes sit at 1, 7, 13 and so on. The repeats 2 and 3 are the largest u and v.
    const Probe probes[] = {
        {1, 1, 12, 3, 0, 0, -1, 0, 3},   {7, 11, 2, 13, 0, 0, 1, 2, 0},  {13, 1, 12, 13, 0, 1, 0, 0, 3},
        {19, 11, 12, 13, 1, 0, 0, 0, 3}, {25, 11, 2, 13, 0, -1, 0, 0, 3}, {31, 1, 2, 13, -1, 0, 0, 0, 3},
    };
    for (const Probe& p : probes) {
        const Vertex3D& x = v[static_cast<size_t>(p.index)];
        EXPECT_EQ((std::vector<float>{x.x, x.y, x.z, x.nx, x.ny, x.nz, x.u, x.v}),
                  (std::vector<float>{p.x, p.y, p.z, p.nx, p.ny, p.nz, p.u, p.vv}))
            << "vertex " << p.index;
    }
    // A wall's normal is horizontal and at right angles to it; the floor rises from z1 at x1 to z2.
    GR_3D_DrawWall(0, 0, 0, 3, 4, 10, -1, 1, 1);
    GR_3D_DrawFloor(0, 0, 0, 3, 5, 4, -1, 1, 1);
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // The wall runs (3, 4) with length 5, so its normal is (4/5, -3/5) = (0.8, -0.6).
    EXPECT_FLOAT_EQ(draws[0].vertices[0].nx, 0.8f);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].ny, -0.6f);
    // The floor runs from x 0 to 3 while z rises from 0 to 4, again a length of 5, giving the
    // normal (-0.8, 0, 0.6).
    EXPECT_FLOAT_EQ(draws[1].vertices[0].nx, -0.8f);
    EXPECT_FLOAT_EQ(draws[1].vertices[0].nz, 0.6f);
    EXPECT_FLOAT_EQ(draws[1].vertices[2].z, 4);
    // Ellipsoid normals are those of the unit sphere whatever the radii.
    GR_3D_DrawEllipsoid(0, 0, 0, 100, 10, 2, -1, 1, 1, 8);
    draws = Draws();
    // Eight steps give four strips: half the step count, as 24 steps gave 12.
    ASSERT_EQ(draws.size(), 4u);
    for (const DeviceDraw& dd : draws)
        for (const Vertex3D& x : dd.vertices)
            EXPECT_NEAR(x.nx * x.nx + x.ny * x.ny + x.nz * x.nz, 1.0f, 1e-5f);
}

// --- the recorder ---------------------------------------------------------------------------------

TEST(Recorder, PrimitivesBecomePlainListsKeepingTheirWinding) {
    struct Case {
        const char* name;
        int kind, n;
        int list;
        std::vector<int> ids;
    };
    // In a strip, every odd triangle is stored reversed: 5 vertices give (0,1,2), (3,2,1),
    // (2,3,4). A fan gives (0,1,2), (0,2,3). Primitives too short for one triangle or line add
    // nothing, and an unknown kind is stored as points.
    const Case cases[] = {
        {"strip of 5", GR_PRIM_TRIANGLESTRIP, 5, CGraphicsRecorder::TRIANGLES, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
        {"fan of 4", GR_PRIM_TRIANGLEFAN, 4, CGraphicsRecorder::TRIANGLES, {0, 1, 2, 0, 2, 3}},
        {"line strip of 3", GR_PRIM_LINESTRIP, 3, CGraphicsRecorder::LINES, {0, 1, 1, 2}},
        {"strip of 2", GR_PRIM_TRIANGLESTRIP, 2, CGraphicsRecorder::TRIANGLES, {}},
        {"fan of 2", GR_PRIM_TRIANGLEFAN, 2, CGraphicsRecorder::TRIANGLES, {}},
        {"line strip of 1", GR_PRIM_LINESTRIP, 1, CGraphicsRecorder::LINES, {}},
        {"line list of 4", GR_PRIM_LINELIST, 4, CGraphicsRecorder::LINES, {0, 1, 2, 3}},
        {"triangle list of 3", GR_PRIM_TRIANGLELIST, 3, CGraphicsRecorder::TRIANGLES, {0, 1, 2}},
        {"points", GR_PRIM_POINTLIST, 2, CGraphicsRecorder::POINTS, {0, 1}},
        {"kind 9 as points", 9, 2, CGraphicsRecorder::POINTS, {0, 1}},
    };
    Vertex3D v[8]{};
    for (int i = 0; i < 8; ++i) v[i].x = static_cast<float>(i);
    for (const Case& c : cases) {
        CGraphicsRecorder rec;
        rec.AddPrimitive(c.kind, c.n, v);
        EXPECT_EQ(ListIdsOf(rec.lists[c.list]), c.ids) << c.name;
        // All the other lists must stay empty, so each kind lands in exactly one list.
        int others = 0;
        for (int l = 0; l < CGraphicsRecorder::LIST_COUNT; ++l)
            if (l != c.list) others += rec.lists[l].count;
        EXPECT_EQ(others, 0) << c.name;
    }
}

TEST(Recorder, GrowStartsAtTheAskAndDoublesAndShrinksToTheCount) {
    CGraphicsRecorder rec;
    CGraphicsRecorder::List& l = rec.lists[CGraphicsRecorder::POINTS];
    // The first Grow allocates exactly the requested 5 slots. Each Grow adds n to the count and
    // returns a pointer to the new slots, which start at the old count.
    Vertex3D* first = rec.Grow(CGraphicsRecorder::POINTS, 5);
    EXPECT_EQ(first, l.vertices);
    EXPECT_EQ(l.capacity, 5);
    Vertex3D* next = rec.Grow(CGraphicsRecorder::POINTS, 1);
    EXPECT_EQ(l.capacity, 10);
    EXPECT_EQ(next, l.vertices + 5);
    // 6 + 20 needs 26 slots. Doubling from 10 gives 20, which is too few, so it doubles again to
    // 40.
    rec.Grow(CGraphicsRecorder::POINTS, 20);
    EXPECT_EQ(l.capacity, 40);
    EXPECT_EQ(l.count, 26);
    // A negative request shrinks the capacity to the count without changing the count.
    rec.Grow(CGraphicsRecorder::POINTS, -1);
    EXPECT_EQ(l.capacity, 26);
    EXPECT_EQ(l.count, 26);
}

TEST(Recorder, RecolourTouchesOnlyTheRecordedColourUnlessMarkedNever) {
    CGraphicsRecorder rec;
    // Recolour changes only vertices whose colour equals the recorder's colour, which has its
    // lowest bit clear. The own white has its lowest bit set, so it is left alone. The new colour
    // is stored with its lowest bit cleared (0xFF102031 becomes 0xFF102030), and setting that bit
    // afterwards makes the stored colour match no vertex.
    rec.colour = 0xFFFFFFFEu;
    Vertex3D v[3]{};
    v[0].colour = 0xFFFFFFFEu;
    v[1].colour = 0xFFFFFFFFu;   // own white
    v[2].colour = 0xFFFFFFFEu;
    rec.AddPrimitive(GR_PRIM_TRIANGLELIST, 3, v);
    rec.AddPrimitive(GR_PRIM_LINELIST, 2, v);
    rec.Recolour(0xFF102031u);
    const CGraphicsRecorder::List& t = rec.lists[CGraphicsRecorder::TRIANGLES];
    EXPECT_EQ((std::vector<uint32_t>{t.vertices[0].colour, t.vertices[1].colour, t.vertices[2].colour}),
              (std::vector<uint32_t>{0xFF102030u, 0xFFFFFFFFu, 0xFF102030u}));
    EXPECT_EQ(rec.lists[CGraphicsRecorder::LINES].vertices[0].colour, 0xFF102030u);
    EXPECT_EQ(rec.colour, 0xFF102030u);
    rec.colour |= 1;
    rec.Recolour(0xFF000000u);
    EXPECT_EQ(t.vertices[0].colour, 0xFF102030u) << "never recoloured";
}

TEST_F(Prim3D, ARecordingMakesItsBuffersOnceAndAgainAfterARecolourOrARefusal) {
    CGraphicsRecorder rec;
    rec.colour = 0xFFFFFFFEu;
    Vertex3D v[4]{};
    for (int i = 0; i < 4; ++i) {
        v[i].x = static_cast<float>(i);
        v[i].colour = 0xFFFFFFFEu;
    }
    rec.AddPrimitive(GR_PRIM_TRIANGLEFAN, 4, v);
    rec.AddPrimitive(GR_PRIM_LINELIST, 2, v);
    const int before = g_GRBatchStats.buffersCreated;
    // Two draws at different offsets reuse the buffers made on the first draw, so only two are
    // created. Each draw issues one device draw per list, four in all, with the fan stored as the
    // triangle list 0, 1, 2, 0, 2, 3.
    rec.Draw(0, 0, 0);
    rec.Draw(5, 0, 0);
    EXPECT_EQ(g_GRBatchStats.buffersCreated - before, 2) << "triangles and lines, once";
    std::vector<DeviceDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].kind, GR_PRIM_TRIANGLELIST);
    EXPECT_EQ(Ids(draws[0].vertices), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(draws[1].kind, GR_PRIM_LINELIST);
    // A recolour makes both buffers again on the next draw, and the new colour reaches the
    // vertices with its lowest bit cleared.
    rec.Recolour(0xFF0000FFu);
    rec.Draw(0, 0, 0);
    EXPECT_EQ(g_GRBatchStats.buffersCreated - before, 4);
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertices[0].colour, 0xFF0000FEu);

    // A buffer the device refuses: nothing drawn that time, made and drawn at the next draw.
    rec.ReleaseBuffers();
    // The fault hits the first stream created after the release, which is the triangles. The lines
    // still get their buffer and are drawn.
    gpu::FailNext(gpu::FaultPoint::CreateStream, 1);
    rec.Draw(0, 0, 0);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u) << "the triangles were refused, the lines drawn";
    EXPECT_EQ(draws[0].kind, GR_PRIM_LINELIST);
    EXPECT_FALSE(rec.lists[CGraphicsRecorder::TRIANGLES].hasBuffer);
    rec.Draw(0, 0, 0);
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].kind, GR_PRIM_TRIANGLELIST);
}

// The rectangle batched before the recording is drawn first, with a 24-byte stride. The
// recording's 36-byte draw follows. The next rectangle starts a new 24-byte triangle-list batch,
// while the world matrix and repeat setting are back as they were.
TEST_F(Prim3D, ARecordingDrawLeavesTheWorldRepeatAndBatchAsTheyWere) {
    CGraphicsRecorder rec;
    Vertex3D v[3]{};
    rec.AddPrimitive(GR_PRIM_TRIANGLELIST, 3, v);
    float world[16], after[16];
    GR_Matrix_BuildScaling(world, 2, 2, 2);
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    GR_Texture_SetRepeat(false);
    GR_Draw_Rectangle(1, 1, 4, 4, false);   // batched before the recording
    rec.Draw(10, 20, 30);
    GR_Matrix_Get(GR_MATRIX_WORLD, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(world, world + 16));
    EXPECT_FALSE(GR_Texture_GetRepeat());
    GR_Draw_Rectangle(5, 5, 8, 8, false);
    std::vector<DeviceDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].stride, 24) << "the batch drawn first";
    EXPECT_EQ(draws[1].stride, 36);
    EXPECT_EQ(draws[2].stride, 24) << "the batch sets up its own layout again";
    EXPECT_EQ(draws[2].kind, GR_PRIM_TRIANGLELIST);
}

}  // namespace

}  // namespace ZK_UNITY_ID
