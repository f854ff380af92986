// Drawing primitives: pixels on OpenGL, vertex counts and colours on the recording device, the
// script primitive, and the colour and matrix tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Texture.h"

namespace ZK_UNITY_ID {

namespace {

// A 32 x 24 screen keeps the list of lit pixels short.
constexpr int W = 32, H = 24;

// Draws through the rig's default backend and reads real pixels back; each test starts in a begun
// frame on a cleared screen with white as the drawing colour.
class PrimitivesGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(W, H));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        GR_D3D_Clear(0, 1, 0, 0x7);
        GR_Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override { GR_D3D_EndFrame(false); }
    // Returns "x,y" for each white pixel, in rows top to bottom and left to right as Square builds
    // them, then clears so the next draw starts blank.
    std::vector<std::string> Lit() {
        std::vector<std::string> lit = rig::PixelsOf(r.Screen(0, 0, W, H), W, rig::kWhite);
        GR_D3D_Clear(0, 1, 0, 0x7);
        return lit;
    }
    rig::EngineRig r;
};

// Both corners are inclusive: (10, 10) to (12, 12) gives nine pixels.
std::vector<std::string> Square(int x0, int y0, int x1, int y1) {
    std::vector<std::string> out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
}

TEST_F(PrimitivesGl, FilledRectanglesCoverTheirCornersInclusiveEitherWayRound) {
    GR_Draw_Rectangle(10, 10, 12, 12, false);
    EXPECT_EQ(Lit(), Square(10, 10, 12, 12));
    GR_Draw_Rectangle(12, 12, 10, 10, false);
    // Corners given in reverse order cover the same 3 x 3 pixels.
    EXPECT_EQ(Lit(), Square(10, 10, 12, 12));
    // Corners at n.5 put the edges through pixel centres: the top and left pixels are kept.
    const float halves[][4] = {{10, 10.5f, 12, 12.5f}, {10.5f, 10, 12.5f, 12}, {10.5f, 10.5f, 12.5f, 12.5f}};
    for (const auto& c : halves) {
        GR_Draw_Rectangle(c[0], c[1], c[2], c[3], false);
        EXPECT_EQ(Lit(), Square(10, 10, 12, 12)) << c[0] << "," << c[1];
    }
}

// Lines and points with the primitive offset land on pixel edges; the device settles them on the
// top-left pixel, so an outline is the border of the filled rectangle with the same corners.
TEST_F(PrimitivesGl, OutlinesLightTheirCorners) {
    // Corners (10, 10) and (14, 13) give a 5 x 4 square whose border is 14 pixels, all four
    // corners among them.
    GR_Draw_Rectangle(10, 10, 14, 13, true);
    std::vector<std::string> lit = Lit();
    for (const char* corner : {"10,10", "14,10", "14,13", "10,13"})
        EXPECT_NE(std::find(lit.begin(), lit.end(), corner), lit.end()) << corner;
    std::vector<std::string> ring;
    for (const std::string& p : Square(10, 10, 14, 13)) {
        int x = std::stoi(p), y = std::stoi(p.substr(p.find(',') + 1));
        if (x == 10 || x == 14 || y == 10 || y == 13) ring.push_back(p);
    }
    EXPECT_EQ(lit, ring);
}

TEST_F(PrimitivesGl, APointLightsOnePixel) {
    GR_Draw_Point(5, 6);
    EXPECT_EQ(Lit(), std::vector<std::string>{"5,6"});
    // The first and last pixels, (0, 0) and (W-1, H-1), each light on their own.
    GR_Draw_Point(0, 0);
    GR_Draw_Point(31, 23);
    EXPECT_EQ(Lit(), (std::vector<std::string>{"0,0", "31,23"}));
}

// Counts flushes, collects the b field of each Draw call, checked here as vertex counts, and
// clears the log for the next check.
class PrimitivesRecorded : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        GR_Draw_Flush();
        d->clearCalls();
    }
    std::vector<int> Counts() {
        GR_Draw_Flush();
        std::vector<int> out;
        for (const gpu::Call& c : d->calls())
            if (c.op == gpu::Op::Draw) out.push_back(c.b);
        d->clearCalls();
        return out;
    }
    // Despite the name, this is the full ARGB word of each drawn vertex, alpha included.
    std::vector<uint32_t> Colours24() {
        std::vector<uint32_t> out;
        for (const BatchVertex& v : rig::DrawnVertices(d)) out.push_back(v.colour);
        return out;
    }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

TEST_F(PrimitivesRecorded, CirclesAndRoundedRectanglesFollowThePrecision) {
    struct Clamp {
        int in, out;
    };
    // Precision lands in 4..64 and, in these cases, on a multiple of 4: 30 gives 28, 2 and 3 give
    // 4, 100 gives 64.
    for (Clamp c : {Clamp{30, 28}, Clamp{2, 4}, Clamp{3, 4}, Clamp{100, 64}, Clamp{24, 24}}) {
        GR_Draw_SetCirclePrecision(c.in);
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), c.out) << c.in;
    }
    // At precision 24 the filled circle is 24 triangles, 3 x 24 = 72 vertices, and the outline 24
    // + 1 = 25.
    GR_Draw_Circle(20, 20, 5, false);
    EXPECT_EQ(Counts(), std::vector<int>{72});
    GR_Draw_Circle(20, 20, 5, true);
    EXPECT_EQ(Counts(), std::vector<int>{25});
    GR_Draw_RoundRect(0, 0, 10, 10, 40, 40, false);
    EXPECT_EQ(Counts(), std::vector<int>{30});
}

TEST_F(PrimitivesRecorded, HealthBarsDrawOnlyBackAndBorderAtZeroAndTheMidColourAtFifty) {
    // At 0 health only the back and border are drawn, one 5-vertex draw each.
    GR_Draw_Healthbar(0, 0, 10, 4, 0, 0x111111, 0x0000FF, 0x00FF00, 0xFF0000, 0, true, true);
    EXPECT_EQ(Counts(), (std::vector<int>{5, 5}));
    GR_Draw_SetAlpha(1);
    // At 50 with no back or border only the bar is drawn, in the middle colour 0x00FF00 at alpha
    // 1.
    GR_Draw_Healthbar(0, 0, 10, 4, 50, 0x111111, 0x0000FF, 0x00FF00, 0xFF0000, 0, false, false);
    std::vector<uint32_t> c = Colours24();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0], 0xFF00FF00u);
}

TEST_F(PrimitivesRecorded, ScriptPrimitivesKeepAThousandAndOneVertices) {
    // Kind 4 with no texture (-1); of 1005 vertices only 1001 are kept, and drawing rounds down to
    // 999, whole triangles.
    ASSERT_TRUE(GR_Prim_Begin(4, -1));
    for (int i = 0; i < 1005; ++i) GR_Prim_Vertex(static_cast<float>(i), 0);
    EXPECT_EQ(GR_Prim_VertexCount(), 1001);
    GR_Prim_End();
    EXPECT_EQ(Counts(), std::vector<int>{999}) << "333 triangles";

    // An entry handle maps (u, v) into the entry's rectangle on its page.
    std::vector<uint32_t> px(16 * 8, 0xFFFFFFFFu);
    // A 16 x 8 white page; the entry places an 8 x 4 rectangle at (4, 2) on it, as the expected u
    // and v show.
    int page = GR_Texture_CreatePageFromPixels(16, 8, px.data(), px.size() * 4);
    // Static so the registered pointer stays valid; registering it is what lets its address pass
    // as a handle.
    static TexturePageEntry e{4, 2, 8, 4, 0, 0, 8, 4, 8, 4, 0};
    e.texture_page = static_cast<int16_t>(page);
    GR_TPE_Register(&e);
    ASSERT_TRUE(GR_Prim_Begin(5, static_cast<int64_t>(reinterpret_cast<uintptr_t>(&e))));
    for (int i = 0; i < 4; ++i) GR_Prim_VertexTexture(0, 0, 0.5f, 1.0f);
    GR_Prim_End();
    GR_Draw_Flush();
    std::vector<uint8_t> b = d->drawVertices(0);
    ASSERT_EQ(b.size(), 96u);
    BatchVertex v;
    std::memcpy(&v, b.data(), sizeof v);
    // u = (4 + 0.5 x 8) / 16 = 0.5 and v = (2 + 1 x 4) / 8 = 0.75: the entry's offset plus the
    // fraction of its size, over the page size.
    EXPECT_FLOAT_EQ(v.u, (4 + 0.5f * 8) / 16);
    EXPECT_FLOAT_EQ(v.v, (2 + 1.0f * 4) / 8);
    GR_TPE_Unregister(&e);
}

// Threadsafe style runs each death statement in a fresh process; the small number 5 and an address
// never registered both end it with exit code 1.
TEST(PrimitivesDeathTest, IllegalTexturesAreFatalWithoutBeingRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    rig::EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(64, 32));
    EXPECT_EXIT(GR_Prim_Begin(4, 5), ::testing::ExitedWithCode(1), "");
    // A forged handle: a value that points nowhere must not be read.
    EXPECT_EXIT(GR_Prim_Begin(4, 0x7fff12345678), ::testing::ExitedWithCode(1), "");
}

TEST(ColourTables, AlphaArgbMergeAndHsv) {
    struct Alpha {
        float in;
        int out;
    };
    // Alpha is clamped to 0..1 and truncated after scaling by 255: 0.5 gives 127, 0.999 gives 254.
    for (Alpha a : {Alpha{1.5f, 255}, Alpha{-0.2f, 0}, Alpha{0.5f, 127}, Alpha{0.999f, 254}, Alpha{1.0f, 255}})
        EXPECT_EQ(GR_Colour_AlphaToByte(a.in), a.out) << a.in;
    // The low byte of a colour is red: 0x0000FF becomes the ARGB word 0xFFFF0000.
    EXPECT_EQ(GR_Colour_ToARGBByte(0x0000FF, 255), 0xFFFF0000u);
    // Halfway from black to white gives 0x80 in each channel; at 0 the first colour comes back
    // without its top byte.
    EXPECT_EQ(GR_Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(GR_Colour_Merge(0xFF123456, 0xFFFFFF, 0.0f), 0x123456u);
    struct Hsv {
        uint32_t colour;
        GR_ColourTriple hsv;
    };
    // Hue runs 0 to 255: red is 0 and the blue colour 0xFF0000 is 170, while grey has saturation 0
    // and value 128.
    for (Hsv h : {Hsv{0x0000FF, {0, 255, 255}}, Hsv{0xFF0000, {170, 255, 255}}, Hsv{0x808080, {0, 0, 128}}}) {
        GR_ColourTriple t = GR_Colour_ToHSV(h.colour);
        EXPECT_EQ(t.a, h.hsv.a) << std::hex << h.colour;
        EXPECT_EQ(t.b, h.hsv.b) << std::hex << h.colour;
        EXPECT_EQ(t.c, h.hsv.c) << std::hex << h.colour;
    }
    EXPECT_EQ(GR_Colour_FromHSV({0, 0, 77}), 0x4D4D4Du);
    // Hue 255 gives the same colour as hue 0.
    EXPECT_EQ(GR_Colour_FromHSV({255, 255, 255}), GR_Colour_FromHSV({0, 255, 255}));
    EXPECT_EQ(GR_Colour_FromHSV({0, 255, 255}), 0x0000FFu);
    // Packing puts the first component in the low byte.
    EXPECT_EQ(GR_Colour_PackTriple(GR_Colour_SetTriple(1, 2, 3)), 0x030201u);
    GR_Draw_InitState();
    // The drawing alpha uses the same clamp and truncation.
    GR_Draw_SetAlpha(1.5f);
    EXPECT_EQ(GR_Draw_GetColourWord() >> 24, 255u);
    GR_Draw_SetAlpha(0.999f);
    EXPECT_EQ(GR_Draw_GetColourWord() >> 24, 254u);
}

TEST(MatrixTables, HalfPixelShiftAndNormalise) {
    rig::EngineRig r(GR_Backend::Recording);
    // On 800 x 600 half a pixel is 1/800 = 0.00125 in x and 1/600 in y of the 2-unit clip range,
    // so the identity projection gets -0.00125 and +1/600.
    ASSERT_TRUE(r.Open(800, 600));
    float m[16], out[16];
    GR_Matrix_Identity(m);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, m);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, out);
    EXPECT_FLOAT_EQ(out[12], -0.00125f);
    EXPECT_FLOAT_EQ(out[13], 1.0f / 600);
    GR_Matrix_SetHalfPixel(false);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, m);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, out);
    EXPECT_EQ(out[12], 0.0f);
    // Half-pixel shifting is switched back on for later tests.
    GR_Matrix_SetHalfPixel(true);
    float v[3] = {3, 0, 4};
    GR_Vec3_Normalise(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    float z[3] = {0, 0, 0};
    // A zero vector divides 0 by 0, and its components come out NaN.
    GR_Vec3_Normalise(z);
    EXPECT_TRUE(std::isnan(z[0]));
}

}  // namespace

}  // namespace ZK_UNITY_ID
