// The engine's device on the OpenGL back end: clears, views and present, read back as pixels.
#include <gtest/gtest.h>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

namespace {

using rig::EngineRig;
using rig::Vertex;

constexpr int W = 64, H = 48;

// Sends the vertices straight to the device, bypassing batching. The layout comes from
// rig::kVertexFlags, the stride is sizeof(Vertex) and the count is the number of initialisers, so
// each braced entry is one Vertex.
void Draw(gpu::Primitive kind, std::initializer_list<Vertex> v) {
    g_D3D.device->drawInline(kind, g_D3D.device->layoutFromFlags(rig::kVertexFlags), v.begin(), sizeof(Vertex),
                             static_cast<int>(v.size()));
}

// Each test starts with a W×H window open and a frame already begun, so clears and draws take
// effect without calling GR_D3D_BeginFrame. An ASSERT failing in SetUp stops the test before its
// body runs.
class EngineGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(W, H));
        ASSERT_TRUE(GR_D3D_BeginFrame());
    }
    EngineRig r;
};

// Clearing to 0xFF123456 reads back through r.Screen as 0xFF563412, with the low and high colour
// bytes swapped. GR_Screen_GetPixel returns the same order that was passed to the clear. x = W is
// one column past the right edge, so it reads 0.
TEST_F(EngineGl, ClearFillsTheScreenAndReadsBackAsAScriptColour) {
    GR_D3D_Clear(0xFF123456u, 1, 0, 0x7);
    std::vector<uint32_t> px = r.Screen(0, 0, W, H);
    ASSERT_EQ(px.size(), static_cast<size_t>(W * H));
    EXPECT_TRUE(rig::Differences(px, W, 0xFF563412u).empty());
    EXPECT_EQ(GR_Screen_GetPixel(W - 1, H - 1), 0xFF123456u);
    EXPECT_EQ(GR_Screen_GetPixel(W, 0), 0u) << "outside the window";
}

// Runs once with the device clear and once with the drawn clear. The full-window black clear first
// wipes what the previous pass left. The second clear is limited to the 20×20 view at (10,10), so
// only 10 <= x < 30 and 10 <= y < 30 may be red.
TEST_F(EngineGl, ClearIsLimitedToTheViewportInBothClearModes) {
    for (bool manual : {false, true}) {
        g_D3D.manualClear = manual;
        GR_Viewport_Set(0, 0, W, H);
        GR_D3D_Clear(0xFF000000u, 1, 0, 0x7);
        GR_Viewport_Set(10, 10, 20, 20);
        GR_D3D_Clear(0xFF0000FFu, 1, 0, 0x3);   // script red
        std::vector<uint32_t> px = r.Screen(0, 0, W, H);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // For example, (29,29) counts as inside, while (30,10) and (10,30) are the first
                // pixels outside on each axis.
                bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
                wrong += px[y * W + x] != (inside ? rig::kRed : rig::kBlack);
            }
        EXPECT_EQ(wrong, 0) << (manual ? "drawn clear" : "device clear");
    }
}

// The drawn clear changes device state to paint its quad. Afterwards the projection matrix and
// half-pixel flag must match what they were before, alpha blending must still be on, and depth
// test and culling must be back at 0 and 1.
TEST_F(EngineGl, DrawnClearRestoresStatesAndMatrices) {
    g_D3D.manualClear = true;
    GR_D3D_SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
    GR_D3D_SetRenderState(gpu::RS_COLORWRITEENABLE, 0xF);
    float before[16], after[16];
    GR_Matrix_Get(GR_MATRIX_PROJECTION, before);
    GR_D3D_Clear(0xFF00FF00u, 1, 0, 0x1);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(before, before + 16));
    EXPECT_TRUE(GR_Matrix_HalfPixel());
    EXPECT_EQ(g_D3D.renderStates[gpu::RS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(g_D3D.renderStates[gpu::RS_ZENABLE], 0u);
    EXPECT_EQ(g_D3D.renderStates[gpu::RS_CULLMODE], 1u) << "the block's default, no culling, restored";
}

// With blending off and a black background, the unit quad from (10,10) to (11,11) must light
// exactly one pixel, the one listed as "10,10". A neighbour lit by an off-by-half view would show
// up as a second entry.
TEST_F(EngineGl, EngineViewPutsAUnitQuadOnExactlyOnePixel) {
    GR_D3D_SetRenderState(gpu::RS_ALPHABLENDENABLE, 0);
    GR_D3D_Clear(0xFF000000u, 1, 0, 0x1);
    Draw(gpu::Primitive::TriangleStrip, {{10, 10, 0, rig::kWhite, 0, 0}, {11, 10, 0, rig::kWhite, 0, 0},
                                         {10, 11, 0, rig::kWhite, 0, 0}, {11, 11, 0, rig::kWhite, 0, 0}});
    EXPECT_EQ(rig::PixelsOf(r.Screen(0, 0, W, H), W, rig::kWhite), std::vector<std::string>{"10,10"});
}

// Reads the window itself after present rather than the back buffer. The triangle's corner must
// show red in row 0, while column 0 of row 15 and the last row stay black, so the presented image
// is not upside down.
TEST_F(EngineGl, TopLeftTriangleIsInRowZeroOfTheWindowAfterPresent) {
    GR_D3D_Clear(0xFF000000u, 1, 0, 0x1);
    Draw(gpu::Primitive::TriangleList,
         {{0, 0, 0, rig::kRed, 0, 0}, {16, 0, 0, rig::kRed, 0, 0}, {0, 16, 0, rig::kRed, 0, 0}});
    ASSERT_TRUE(GR_D3D_EndFrame(true));
    EXPECT_TRUE(g_GRWindow.window->shown());
    std::vector<uint32_t> win(W * H);
    ASSERT_TRUE(g_D3D.device->readWindow(0, 0, W, H, win.data()));
    EXPECT_EQ(win[0], rig::kRed);
    EXPECT_EQ(win[15 * W], rig::kBlack);
    EXPECT_EQ(win[(H - 1) * W], rig::kBlack);
    // Leaves a frame open again, the same state that SetUp left.
    ASSERT_TRUE(GR_D3D_BeginFrame());
}

// The frame must be ended before the device is recovered at the requested 40×30. The window client
// area, back buffer and viewport all follow that size, and a new frame is begun before the clear
// so the clear is not ignored.
TEST_F(EngineGl, ResetToANewSizeRebuildsTheBackBufferAndView) {
    ASSERT_TRUE(GR_D3D_EndFrame(true));
    g_GRWindow.requestedW = 40;
    g_GRWindow.requestedH = 30;
    ASSERT_TRUE(GR_D3D_RecoverDevice());
    int cw = 0, ch = 0;
    g_GRWindow.window->clientSize(&cw, &ch);
    EXPECT_EQ(cw, 40);
    EXPECT_EQ(ch, 30);
    EXPECT_EQ(g_D3D.device->backBuffer()->width, 40);
    EXPECT_EQ(g_D3D.viewportW, 40);
    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(0xFF00FF00u, 1, 0, 0x1);
    EXPECT_TRUE(rig::Differences(r.Screen(0, 0, 40, 30), 40, rig::kGreen).empty());
}

// A window resized by the game (here ×2 and ×4, as a filter asks) resets the device a few frames
// later, which frees every surface: the application surface is made again at its own size, not the
// window's, and application_surface_enable then keeps that size.
TEST(AppSurfaceGl, KeepsItsOwnSizeThroughWindowResizesAndTheDeviceReset) {
    EngineRig r;
    // The game's own size is set before the window opens at that same size, so the application
    // surface starts at 384×216.
    g_General.width = 384;
    g_General.height = 216;
    ASSERT_TRUE(r.Open(384, 216));
    GR_AppSurface_Reset();
    // Each pass ticks the reset countdown, then runs one whole frame. An ASSERT inside the lambda
    // leaves only the lambda, not the test.
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) {
            GR_Window_ServiceResetCountdown();
            ASSERT_TRUE(GR_D3D_BeginFrame());
            GR_Frame_Render();
            ASSERT_TRUE(GR_D3D_EndFrame(true));
        }
    };
    // Checks the surface record and both getters, so the stored size and the size reported to
    // callers cannot drift apart.
    auto expectSize = [](int w, int h) {
        const GR_SurfaceRecord* s = GR_Surface_Find(g_GRAppSurface.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, w);
        EXPECT_EQ(s->height, h);
        EXPECT_EQ(GR_Surface_GetWidth(g_GRAppSurface.id), w);
        EXPECT_EQ(GR_Surface_GetHeight(g_GRAppSurface.id), h);
    };
    frames(1);
    expectSize(384, 216);
    for (int scale : {2, 4}) {
        SCOPED_TRACE(scale);
        // The id is kept so the test can show that the reset freed the old surface and a new one
        // was made.
        const int before = g_GRAppSurface.id;
        GR_Window_SetSize(384 * scale, 216 * scale);
        // Twelve frames give the countdown time to run out. The back-buffer asserts that follow
        // confirm the reset has happened at the new window size.
        frames(12);
        ASSERT_EQ(g_D3D.backBufferWidth, 384 * scale);
        ASSERT_EQ(g_D3D.backBufferHeight, 216 * scale);
        EXPECT_NE(g_GRAppSurface.id, before);   // made again after the reset
        expectSize(384, 216);
        // Once enabled, the surface must keep 384×216 through a further frame instead of taking
        // the window's size.
        GR_AppSurface_SetEnabled(true);
        frames(1);
        expectSize(384, 216);
    }
}

}  // namespace

namespace {

// Switching blending off mid-frame: what was queued before keeps blending, what follows writes its
// own colour.
TEST_F(EngineGl, AQuadQueuedBeforeBlendingGoesOffStillBlends) {
    GR_D3D_Clear(0xFF0000FFu, 1, 0, 0x7);   // script red
    GR_Draw_SetColour(0xFF0000);            // script blue
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_Rectangle(0, 0, 10, 10, false);
    GR_Draw_EnableAlphaBlend(0);
    GR_Draw_Rectangle(20, 0, 30, 10, false);
    GR_Draw_Flush();
    const std::vector<uint32_t> px = r.Screen(0, 0, W, H);
    GR_Draw_EnableAlphaBlend(1);
    GR_Draw_SetAlpha(1);
    // Pixel (5,5) lies in the blended rectangle and (25,5) in the unblended one, and the mask
    // drops alpha. Read-back order puts script red in bits 16–23 and script blue in bits 0–7. Half
    // alpha gives about 0xFF/2 = 0x80 of each, allowed to differ by 2.
    const uint32_t blended = px[5 * W + 5] & 0xFFFFFF, own = px[5 * W + 25] & 0xFFFFFF;
    EXPECT_NEAR(static_cast<int>(blended >> 16), 0x80, 2) << std::hex << blended << ": half the red";
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 0x80, 2) << std::hex << blended << ": half the blue";
    EXPECT_EQ(own, 0x0000FFu) << std::hex << own << ": blue, no red left";
}

}  // namespace

}  // namespace ZK_UNITY_ID
