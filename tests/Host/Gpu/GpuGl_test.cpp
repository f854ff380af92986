// Pixel tests of the OpenGL device on the offscreen driver, on both orientation paths: with clip
// control and with the vertex-program flip that contexts without it take.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Graphics_API/GpuRig.h"

namespace ZK_UNITY_ID {

using rig::GpuRig;
using rig::Vertex;
using rig::kBlack;
using rig::kBlue;
using rig::kGreen;
using rig::kRed;
using rig::kWhite;

namespace {

// Back-buffer size; pixel indices below are y * W + x.
constexpr int W = 64, H = 48;

class GpuGl : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The parameter asks the rig for clip control or not. The next line checks that the device
        // really took that path, so each instantiation tests what its name says.
        ASSERT_TRUE(r.Open(W, H, gpu::DeviceSettings{}, GetParam())) << r.error;
        ASSERT_EQ(r.device->caps().clipControl, GetParam());
        bb = r.device->backBuffer();
    }
    GpuRig r;
    gpu::Texture* bb = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Orientation, GpuGl, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ClipControl" : "FlippedInProgram"; });

TEST_P(GpuGl, ClearReadsBackEverywhereOnBackBufferAndTarget) {
    r.device->clear(gpu::ClearColour, 0x80112233u, 1, 0);
    // An empty result from Differences means every pixel of the W-wide readback equals the colour.
    EXPECT_TRUE(rig::Differences(r.ReadAll(bb), W, 0x80112233u).empty());

    // A spec gives width, height, format, a flag, and a sample count. The flag is set here and on
    // every texture these tests use as a colour target.
    gpu::Texture* t = r.device->createTexture({20, 10, gpu::PixelFormat::BGRA8, true, 0});
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(rig::Differences(r.ReadAll(t), 20, 0u).empty()) << "new targets start transparent black";
    r.device->setColourTarget(0, t);
    // Clears are limited to the viewport, so the viewport is set to the target's 20 × 10 before
    // clearing it.
    r.device->setViewport(0, 0, 20, 10, 0, 1);
    r.device->clear(gpu::ClearColour, kGreen, 1, 0);
    EXPECT_TRUE(rig::Differences(r.ReadAll(t), 20, kGreen).empty());
    EXPECT_TRUE(rig::Differences(r.ReadAll(bb), W, 0x80112233u).empty()) << "the back buffer is untouched";
}

TEST_P(GpuGl, ClearIsLimitedToTheViewportAndIgnoresWriteMasks) {
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    // Colour writes are off, yet the clear below still writes red, but only into the 20 × 20
    // viewport from (10, 10).
    r.device->setRenderState(gpu::RS_COLORWRITEENABLE, 0);
    r.device->setViewport(10, 10, 20, 20, 0, 1);
    r.device->clear(gpu::ClearColour, kRed, 1, 0);
    std::vector<uint32_t> px = r.ReadAll(bb);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            ASSERT_EQ(px[y * W + x], inside ? kRed : kBlack) << x << "," << y;
        }
    // The write mask still holds for drawing.
    r.Use2D(W, H);
    // With writes still off, a full-screen green rectangle leaves (0, 0) black.
    r.Rect(0, 0, W, H, kGreen);
    EXPECT_EQ(r.Pixel(bb, 0, 0), kBlack);
}

TEST_P(GpuGl, TriangleAtTopLeftLandsInRowZeroOfTargetAndOfWindowAfterPresent) {
    gpu::Texture* t = r.device->createTexture({W, H, gpu::PixelFormat::BGRA8, true, 0});
    ASSERT_NE(t, nullptr);
    for (gpu::Texture* target : {t, bb}) {
        r.device->setColourTarget(0, target);
        r.device->clear(gpu::ClearColour, kBlack, 1, 0);
        // The triangle's long edge runs along x + y = 16. Pixel 14 of row 0 has its centre at sum
        // 15 and is drawn, while pixel 0 of row 15 has its centre on the edge at sum 16 and is
        // not.
        r.Draw(gpu::Primitive::TriangleList, {{0, 0, 0, kRed, 0, 0}, {16, 0, 0, kRed, 0, 0}, {0, 16, 0, kRed, 0, 0}});
        std::vector<uint32_t> px = r.ReadAll(target);
        EXPECT_EQ(px[0], kRed);
        EXPECT_EQ(px[14], kRed);
        EXPECT_EQ(px[(H - 1) * W], kBlack) << "nothing at the bottom-left";
        EXPECT_EQ(px[15 * W], kBlack);
    }
    ASSERT_TRUE(r.device->present());
    // After present, the window's row 0 must still be red and its bottom row black, so nothing is
    // flipped between the back buffer and the window.
    std::vector<uint32_t> win = r.ReadWindow(W, H);
    EXPECT_EQ(win[0], kRed);
    EXPECT_EQ(win[(H - 1) * W], kBlack);
    EXPECT_EQ(win, r.ReadAll(bb)) << "the window shows the back buffer as it is";
}

TEST_P(GpuGl, UnitQuadAtTenTenLightsExactlyThatPixel) {
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    // The unit quad from (10, 10) to (11, 11) covers exactly one pixel.
    r.Rect(10, 10, 11, 11, kWhite);
    EXPECT_EQ(rig::PixelsOf(r.ReadAll(bb), W, kWhite), std::vector<std::string>{"10,10"});
}

TEST_P(GpuGl, PointOnAPixelEdgeGoesToTheTopLeftPixel) {
    // The engine draws a point at (10, 10) one unit further on; with the half-pixel shift it sits on
    // the corner of four pixels, and the top-left one lights.
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    r.Draw(gpu::Primitive::PointList, {{11, 11, 0, kWhite, 0, 0}});
    EXPECT_EQ(rig::PixelsOf(r.ReadAll(bb), W, kWhite), std::vector<std::string>{"10,10"});
}

// Edges at n.5 in room units pass through pixel centres once the projection's half-pixel shift is
// taken back out. As the top-left rule has it, a pixel whose centre is on a left or top edge is drawn
// and one on a right or bottom edge is not, on both axes alike.
TEST_P(GpuGl, EdgesThroughPixelCentresKeepTheTopAndLeftPixels) {
    std::vector<std::string> square;
    for (int y = 10; y <= 12; ++y)
        for (int x = 10; x <= 12; ++x) square.push_back(std::to_string(x) + "," + std::to_string(y));
    // The .5 is on y, then on x, then on both, and every case must give the same 3 × 3 block from
    // 10 to 12.
    const float corners[][4] = {{10, 10.5f, 13, 13.5f}, {10.5f, 10, 13.5f, 13}, {10.5f, 10.5f, 13.5f, 13.5f}};
    for (const auto& c : corners) {
        r.device->clear(gpu::ClearColour, kBlack, 1, 0);
        r.Rect(c[0], c[1], c[2], c[3], kWhite);
        EXPECT_EQ(rig::PixelsOf(r.ReadAll(bb), W, kWhite), square) << c[0] << "," << c[1];
    }

    // A frame of four rows (red, green, white, red) between blue rows above and below on an 8-row
    // texture: drawn at y = 10.5 it shows its own four rows in order and nothing of the blue ones.
    const uint32_t rows[8] = {kBlue, kBlue, kRed, kGreen, kWhite, kRed, kBlue, kBlue};
    std::vector<uint32_t> texels;
    // Each texture row is 4 texels of one colour, so the pitch below is 4 × 4 = 16 bytes.
    for (uint32_t c : rows) texels.insert(texels.end(), 4, c);
    gpu::Texture* tex = r.device->createTexture({4, 8, gpu::PixelFormat::BGRA8, false, 0});
    ASSERT_TRUE(r.device->upload(tex, 0, 0, 4, 8, texels.data(), 16));
    r.device->bindTexture(0, tex);
    r.device->setStageCombine(gpu::Combine::TextureOnly);
    for (const float x : {20.0f, 20.5f}) {
        r.device->clear(gpu::ClearColour, kBlack, 1, 0);
        // v runs from 0.25 to 0.75 on the 8-row texture, which is texel rows 2 to 5. The quad must
        // cover screen rows 10 to 13 and columns 20 to 23 whether x is 20 or 20.5.
        r.Draw(gpu::Primitive::TriangleStrip, {{x, 10.5f, 0, kWhite, 0, 0.25f},
                                              {x + 4, 10.5f, 0, kWhite, 1, 0.25f},
                                              {x, 14.5f, 0, kWhite, 0, 0.75f},
                                              {x + 4, 14.5f, 0, kWhite, 1, 0.75f}});
        const std::vector<uint32_t> px = r.ReadAll(bb);
        EXPECT_TRUE(rig::PixelsOf(px, W, kBlue).empty()) << "x " << x;
        for (int y = 9; y <= 15; ++y) {
            // Screen row y shows texel row y - 8, so row 10 is red and row 13 is the second red.
            const uint32_t want = y >= 10 && y <= 13 ? rows[y - 8] : kBlack;
            for (int col = 19; col <= 24; ++col)
                EXPECT_EQ(px[y * W + col], col >= 20 && col <= 23 ? want : kBlack) << "x " << x << ": " << col << "," << y;
        }
    }
    // The default combine is put back and the texture unbound before it is destroyed.
    r.device->setStageCombine(gpu::Combine::Modulate);
    r.device->bindTexture(0, nullptr);
    r.device->destroy(tex);
}

TEST_P(GpuGl, CullModesRemoveTrianglesByTheirWindingOnScreen) {
    // Clockwise on screen (y down): (0,0) -> (16,0) -> (0,16); the second runs the other way.
    struct Case {
        uint32_t mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    } cases[] = {{1, true, true}, {2, false, true}, {3, true, false}};
    gpu::Texture* t = r.device->createTexture({W, H, gpu::PixelFormat::BGRA8, true, 0});
    // The same winding must hold on the back buffer and on an offscreen target.
    for (gpu::Texture* target : {bb, t}) {
        r.device->setColourTarget(0, target);
        for (const Case& c : cases) {
            r.device->setRenderState(gpu::RS_CULLMODE, c.mode);
            r.device->clear(gpu::ClearColour, kBlack, 1, 0);
            r.Draw(gpu::Primitive::TriangleList, {{0, 0, 0, kRed, 0, 0}, {16, 0, 0, kRed, 0, 0}, {0, 16, 0, kRed, 0, 0}});
            r.Draw(gpu::Primitive::TriangleList,
                   {{32, 0, 0, kGreen, 0, 0}, {32, 16, 0, kGreen, 0, 0}, {48, 0, 0, kGreen, 0, 0}});
            EXPECT_EQ(r.Pixel(target, 2, 2) == kRed, c.clockwiseDrawn) << "mode " << c.mode;
            // (34, 2) lies inside the second triangle: 2 right of its vertical edge and 2 down, a
            // sum of 4, less than 16.
            EXPECT_EQ(r.Pixel(target, 34, 2) == kGreen, c.counterClockwiseDrawn) << "mode " << c.mode;
        }
    }
}

TEST_P(GpuGl, TexturesAreUploadedTopRowFirstAndCombineModesDiffer) {
    // 2 × 2: top row red, green; bottom row blue, white.
    const uint32_t texels[4] = {kRed, kGreen, kBlue, kWhite};
    gpu::Texture* tex = r.device->createTexture({2, 2, gpu::PixelFormat::BGRA8, false, 0});
    // The pitch is 8: two texels of four bytes per row.
    ASSERT_TRUE(r.device->upload(tex, 0, 0, 2, 2, texels, 8));
    EXPECT_EQ(r.ReadAll(tex), std::vector<uint32_t>(texels, texels + 4));
    r.device->bindTexture(0, tex);
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    const uint32_t grey = 0xFF808080u;
    r.Rect(0, 0, 8, 8, grey);   // u, v run 0..1 over the quad
    // Modulate multiplies texel by vertex colour: red 0xFF times grey 0x80 gives 0x80, and alpha
    // 0xFF times 0xFF stays 0xFF. Pixel (1, 1) lies in the quad's top-left quarter, on the red
    // texel.
    EXPECT_EQ(r.Pixel(bb, 1, 1), 0xFF800000u) << "modulate: red texel times grey";
    EXPECT_EQ(r.Pixel(bb, 6, 1), 0xFF008000u);
    EXPECT_EQ(r.Pixel(bb, 1, 6), 0xFF000080u);
    r.device->setStageCombine(gpu::Combine::TextureOnly);
    r.Rect(0, 0, 8, 8, grey);
    EXPECT_EQ(r.Pixel(bb, 6, 6), kWhite) << "texture only ignores the vertex colour";
    r.device->bindTexture(0, nullptr);
    r.Rect(0, 0, 8, 8, grey);
    // With no texture bound, TextureOnly yields white, and Modulate then gives the vertex colour
    // unchanged.
    EXPECT_EQ(r.Pixel(bb, 1, 1), kWhite) << "no texture samples as opaque white";
    r.device->setStageCombine(gpu::Combine::Modulate);
    r.Rect(0, 0, 8, 8, grey);
    EXPECT_EQ(r.Pixel(bb, 1, 1), grey) << "untextured drawing shows the vertex colour";
}

TEST_P(GpuGl, AlphaTestComparesTheAlphaByte) {
    r.device->setRenderState(gpu::RS_ALPHATESTENABLE, 1);
    r.device->setRenderState(gpu::RS_ALPHAREF, 128);
    r.device->setRenderState(gpu::RS_ALPHAFUNC, 5);   // greater
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    // Three one-pixel rects with alpha 0x7F, 0x80 and 0x81 are tested against reference 128. Only
    // 0x81 is greater, and the rejected 0x80 shows the test is strict.
    r.Rect(0, 0, 1, 1, 0x7FFFFFFFu);
    r.Rect(1, 0, 2, 1, 0x80FFFFFFu);
    r.Rect(2, 0, 3, 1, 0x81FFFFFFu);
    std::vector<uint32_t> px = r.Read(bb, 0, 0, 3, 1);
    EXPECT_EQ(px, (std::vector<uint32_t>{kBlack, kBlack, 0x81FFFFFFu}));
}

TEST_P(GpuGl, BlendingUsesTheSameFactorsForAlpha) {
    // A half-alpha sprite over transparent black leaves alpha a * a, not a.
    r.device->setRenderState(gpu::RS_ALPHABLENDENABLE, 1);
    // With the factors set here, red comes out 0xFF × 0x80 / 255 = 0x80 and alpha 0x80 × 0x80 /
    // 255 = 64, each within one.
    r.device->setRenderState(gpu::RS_SRCBLEND, 5);
    r.device->setRenderState(gpu::RS_DESTBLEND, 6);
    r.device->clear(gpu::ClearColour, 0, 1, 0);
    r.Rect(0, 0, 4, 4, 0x80FF0000u);
    uint32_t p = r.Pixel(bb, 1, 1);
    EXPECT_NEAR(static_cast<int>(p >> 24), 0x80 * 0x80 / 255, 1);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x80, 1);
}

TEST_P(GpuGl, DepthTestUsesTheZeroToOneRange) {
    gpu::Texture* t = r.device->createTexture({W, H, gpu::PixelFormat::BGRA8, true, 0});
    // A 24-bit depth with stencil, the size of the target, takes the place of the back buffer's
    // depth.
    gpu::DepthBuffer* d = r.device->createDepthBuffer(W, H, gpu::DepthFormat::D24S8, 0);
    ASSERT_NE(d, nullptr);
    r.device->setColourTarget(0, t);
    r.device->setDepthTarget(d);
    r.device->setRenderState(gpu::RS_ZENABLE, 1);
    r.device->setRenderState(gpu::RS_ZFUNC, 2);   // less
    r.device->clear(gpu::ClearColour | gpu::ClearDepth, kBlack, 1, 0);
    // Room z runs towards the viewer's far side: larger z is further away.
    r.Draw(gpu::Primitive::TriangleStrip, {{0, 0, -100, kRed, 0, 0}, {8, 0, -100, kRed, 0, 0},
                                           {0, 8, -100, kRed, 0, 0}, {8, 8, -100, kRed, 0, 0}});
    r.Draw(gpu::Primitive::TriangleStrip, {{0, 0, 100, kGreen, 0, 0}, {16, 0, 100, kGreen, 0, 0},
                                           {0, 16, 100, kGreen, 0, 0}, {16, 16, 100, kGreen, 0, 0}});
    EXPECT_EQ(r.Pixel(t, 2, 2), kRed);
    EXPECT_EQ(r.Pixel(t, 12, 12), kGreen);
    // Clearing depth to 0 inside the viewport only: nothing draws there afterwards.
    r.device->setViewport(0, 0, 8, 8, 0, 1);
    // Depth is cleared to 0 in the 8 × 8 viewport only; nothing is less than 0, so blue cannot
    // land there.
    r.device->clear(gpu::ClearDepth, 0, 0.0f, 0);
    r.Use2D(W, H);
    // Blue covers the whole target yet reaches only (12, 12), outside the cleared area.
    r.Rect(0, 0, W, H, kBlue);
    EXPECT_EQ(r.Pixel(t, 2, 2), kRed);
    EXPECT_EQ(r.Pixel(t, 12, 12), kBlue);
}

TEST_P(GpuGl, LinearTableFogMixesByClipDepth) {
    r.device->setRenderState(gpu::RS_FOGENABLE, 1);
    r.device->setRenderState(gpu::RS_FOGTABLEMODE, 3);
    r.device->setRenderState(gpu::RS_FOGCOLOR, 0xFFFF0000u);
    float start = 0, end = 1;
    uint32_t bits;
    // Fog start and end are floats passed as their bit patterns through the 32-bit state value.
    std::memcpy(&bits, &start, 4);
    r.device->setRenderState(gpu::RS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    r.device->setRenderState(gpu::RS_FOGEND, bits);
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    r.Rect(0, 0, 4, 4, kBlue);   // z = 0 sits half-way between the planes at 1 and 32000
    uint32_t p = r.Pixel(bb, 1, 1);
    // At half fog, the fog's red and the rectangle's blue each come out near 128.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 1);
    EXPECT_EQ(p >> 24, 0xFFu) << "fog leaves alpha alone";
}

TEST_P(GpuGl, CopyIsOneToOneAndIgnoresPipelineState) {
    gpu::Texture* a = r.device->createTexture({8, 8, gpu::PixelFormat::BGRA8, true, 0});
    gpu::Texture* b = r.device->createTexture({8, 8, gpu::PixelFormat::BGRA8, false, 0});
    r.device->setColourTarget(0, a);
    r.device->setViewport(0, 0, 8, 8, 0, 1);
    r.device->clear(gpu::ClearColour, kRed, 1, 0);
    // Writes are off before the copy, and the copy must still land.
    r.device->setRenderState(gpu::RS_COLORWRITEENABLE, 0);
    ASSERT_TRUE(r.device->copy(b, 2, 3, a, 0, 0, 2, 2));
    std::vector<uint32_t> px = r.ReadAll(b);
    // The 2 × 2 block from (0, 0) of a lands at (2, 3) through (3, 4) of b.
    EXPECT_EQ(rig::PixelsOf(px, 8, kRed), (std::vector<std::string>{"2,3", "3,3", "2,4", "3,4"}));
    // At (7, 7) a 2 × 2 block would reach column and row 8 of an 8 × 8 texture, so the copy is
    // refused.
    EXPECT_FALSE(r.device->copy(b, 7, 7, a, 0, 0, 2, 2)) << "outside the destination";
}

TEST_P(GpuGl, PretransformedVerticesUseScreenPixels) {
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    // Each vertex carries x, y, z, rhw and a colour, and the stride passed below is sizeof(V).
    struct V { float x, y, z, rhw; uint32_t c; } v[4] = {
        {10, 10, 0, 1, kWhite}, {11, 10, 0, 1, kWhite}, {10, 11, 0, 1, kWhite}, {11, 11, 0, 1, kWhite}};
    const gpu::VertexLayout* l = r.device->layoutFromFlags(0x44);
    ASSERT_NE(l, nullptr);
    // The layout must be marked pretransformed, so x and y are screen pixels and the quad from 10
    // to 11 lights only pixel (10, 10).
    ASSERT_TRUE(l->pretransformed);
    r.device->drawInline(gpu::Primitive::TriangleStrip, l, v, sizeof(V), 4);
    EXPECT_EQ(rig::PixelsOf(r.ReadAll(bb), W, kWhite), std::vector<std::string>{"10,10"});
}

TEST(GpuGlDevice, MultisampledBackBufferResolvesForReadbackAndPresent) {
    GpuRig r;
    gpu::DeviceSettings s;
    s.samples = 4;
    ASSERT_TRUE(r.Open(W, H, s)) << r.error;
    // The test needs 4 samples to be offered, and the settings must then report them.
    ASSERT_TRUE(r.device->caps().sampleCountMask & 4);
    EXPECT_EQ(r.device->settings().samples, 4);
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    r.Rect(0, 0, 8, 8, kRed);
    gpu::Texture* bb = r.device->backBuffer();
    // Reading the multisampled back buffer gives resolved pixels, and so does the window after
    // present.
    EXPECT_EQ(r.Pixel(bb, 4, 4), kRed);
    ASSERT_TRUE(r.device->present());
    EXPECT_EQ(r.ReadWindow(W, H)[4 * W + 4], kRed);
}

// Pixels written into a multisampled target's texture reach the storage it draws into: a draw
// after them keeps them, and the next resolve does not bring back what was there before.
TEST(GpuGlDevice, UploadsAndCopiesReachAMultisampledTargetsDrawingStorage) {
    GpuRig r;
    ASSERT_TRUE(r.Open(W, H)) << r.error;
    if (!(r.device->caps().sampleCountMask & 4)) GTEST_SKIP() << "no 4 samples";
    gpu::TextureSpec spec{8, 8, gpu::PixelFormat::BGRA8, true, 4};
    gpu::Texture* target = r.device->createTexture(spec);
    gpu::Texture* source = r.device->createTexture(gpu::TextureSpec{8, 8});
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->samples, 4);
    const std::vector<uint32_t> green(64, kGreen), blue(64, kBlue);
    ASSERT_TRUE(r.device->upload(source, 0, 0, 8, 8, blue.data(), 32));
    r.device->setColourTarget(0, target);
    r.device->setDepthTarget(nullptr);   // the back buffer's depth has no samples
    r.Use2D(8, 8);
    r.device->clear(gpu::ClearColour, kBlack, 1, 0);
    // Columns 0 to 3 get green by upload; the pitch of 32 is 8 texels of four bytes.
    ASSERT_TRUE(r.device->upload(target, 0, 0, 4, 8, green.data(), 32));
    // Columns 4 and 5 get blue by copy from the source, column 6 keeps the clear's black, and the
    // rect below paints column 7.
    ASSERT_TRUE(r.device->copy(target, 4, 0, source, 0, 0, 2, 8));
    r.Rect(7, 0, 8, 8, kRed);   // drawing resolves the storage into the texture afterwards
    // The back buffer and its depth are set as targets again before target is read.
    r.device->setColourTarget(0, r.device->backBuffer());
    r.device->setDepthTarget(r.device->backBufferDepth());
    std::vector<uint32_t> row = r.Read(target, 0, 3, 8, 1);
    // Row 3 shows each source in its own columns: green, blue, black, red.
    EXPECT_EQ(row, (std::vector<uint32_t>{kGreen, kGreen, kGreen, kGreen, kBlue, kBlue, kBlack, kRed}));
}

TEST(GpuGlDevice, SixteenBitAndFloatFormatsUploadInTheirOwnLayout) {
    GpuRig r;
    ASSERT_TRUE(r.Open(W, H)) << r.error;
    gpu::Texture* t16 = r.device->createTexture(gpu::TextureSpec{2, 1, gpu::PixelFormat::BGRA4444});
    const uint16_t words[2] = {0xDCBA, 0xF00F};
    // The pitch is 4: two 16-bit words. Each 4-bit channel is widened by repeating it, so 0xDCBA
    // reads back as 0xDDCCBBAA and 0xF00F as 0xFF0000FF.
    ASSERT_TRUE(r.device->upload(t16, 0, 0, 2, 1, words, 4));
    EXPECT_EQ(r.Read(t16, 0, 0, 2, 1), (std::vector<uint32_t>{0xDDCCBBAAu, 0xFF0000FFu}));
    gpu::Texture* f32 = r.device->createTexture(gpu::TextureSpec{1, 1, gpu::PixelFormat::R32F, true});
    const float v = 0.2f;
    ASSERT_TRUE(r.device->upload(f32, 0, 0, 1, 1, &v, 4));
    // 0.2 × 255 = 51, which is 0x33, goes in red; green, blue and alpha read as 1, which is 0xFF.
    EXPECT_EQ(r.Pixel(f32, 0, 0), 0xFF33FFFFu) << "red from the value, the rest 1";
}

TEST(GpuGlDevice, UnofferedSampleCountFallsBackToNone) {
    GpuRig r;
    gpu::DeviceSettings s;
    s.samples = 16;
    ASSERT_TRUE(r.Open(W, H, s)) << r.error;
    if (r.device->caps().sampleCountMask & 16) GTEST_SKIP() << "this driver offers 16 samples";
    // Asking for 16 samples the driver does not offer leaves the device with none rather than
    // failing Open.
    EXPECT_EQ(r.device->settings().samples, 0);
}

TEST(GpuGlDevice, InjectedFaultsAndLossDriveCreationResetAndHealth) {
    GpuRig r;
    ASSERT_TRUE(r.Open(W, H)) << r.error;
    // FailNext makes one call at that point fail. Here device creation fails with an error text,
    // and the two texture creations at the end show that later calls are not affected.
    gpu::FailNext(gpu::FaultPoint::CreateDevice);
    std::string error;
    EXPECT_EQ(r.driver->createDevice(gpu::DeviceSettings{W, H}, &error), nullptr);
    EXPECT_FALSE(error.empty());

    // A simulated loss puts the device in NeedsReset, and present then fails.
    r.device->injectLoss(gpu::Health::NeedsReset);
    EXPECT_EQ(r.device->health(), gpu::Health::NeedsReset);
    EXPECT_FALSE(r.device->present()) << "a lost device presents nothing";
    gpu::FailNext(gpu::FaultPoint::Reset);
    gpu::DeviceSettings s{32, 16};
    // The injected reset fault makes this reconfigure fail and keeps NeedsReset. The next
    // reconfigure succeeds, clears the loss and resizes the back buffer to 32 × 16.
    EXPECT_FALSE(r.device->reconfigure(s));
    EXPECT_EQ(r.device->health(), gpu::Health::NeedsReset);
    EXPECT_TRUE(r.device->reconfigure(s));
    EXPECT_EQ(r.device->health(), gpu::Health::Ok);
    EXPECT_EQ(r.device->backBuffer()->width, 32);
    EXPECT_EQ(r.device->backBuffer()->height, 16);

    gpu::FailNext(gpu::FaultPoint::CreateTexture);
    EXPECT_EQ(r.device->createTexture({4, 4}), nullptr);
    EXPECT_NE(r.device->createTexture({4, 4}), nullptr);
}

}  // namespace

}  // namespace ZK_UNITY_ID
