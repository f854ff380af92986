// Surfaces: the table and its ids, the target stack over the device's eight levels, the grab with
// its zero fill, and freeing every surface when the device is lost.
#include <gtest/gtest.h>

#include <string>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_GUI.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"

namespace ZK_UNITY_ID {

namespace {

// Compared whole with STREQ, so the exact wording matters.
constexpr const char* kStackFull =
    "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().";

// Each test runs inside a frame: SetUp begins one and TearDown ends it.
class Surfaces : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(320, 240));
        ASSERT_TRUE(GR_D3D_BeginFrame());
    }
    void TearDown() override { GR_D3D_EndFrame(false); }
    bool ConsoleHas(const std::string& text) { return std::string(r.console.Text()).find(text) != std::string::npos; }
    rig::EngineRig r{GR_Backend::Recording};
};

TEST_F(Surfaces, IdsGrowAndBadSizesOrIdsMakeNone) {
    // A third argument of -1 asks for a new id. A given id must already be in the table, so 99
    // fails further down.
    int a = GR_Surface_Create(16, 8, -1);
    int b = GR_Surface_Create(4, 4, -1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(GR_Surface_GetWidth(a), 16);
    EXPECT_EQ(GR_Surface_GetHeight(a), 8);
    GR_Surface_Free(a, false);
    EXPECT_FALSE(GR_Surface_Exists(a));
    // Ids only grow: after a is freed, the next surface gets 2, not 0.
    EXPECT_EQ(GR_Surface_Create(4, 4, -1), 2);   // freed ids are not reused
    EXPECT_EQ(GR_Surface_Create(4, 4, 99), -1);   // an id not in the table
    EXPECT_EQ(GR_Surface_Create(0, 4, -1), -1);
    EXPECT_EQ(GR_Surface_Create(4, GR_Texture_MaxSize() + 1, -1), -1);
    EXPECT_TRUE(ConsoleHas("Invalid surface dimensions"));
    EXPECT_EQ(GR_Surface_GetWidth(99), -1);
    EXPECT_EQ(GR_Surface_GetTexture(99), -1);
    GR_Surface_Free(99, false);   // unknown: nothing
    GR_Surface_Free(-1, true);
    // Two live surfaces remain: b and the one with id 2.
    EXPECT_EQ(GR_Surface_Count(), 2);
    // Resizing keeps the id.
    EXPECT_TRUE(GR_Surface_Resize(b, 32, 2));
    EXPECT_EQ(GR_Surface_GetWidth(b), 32);
    EXPECT_FALSE(GR_Surface_Resize(99, 32, 2));
}

TEST_F(Surfaces, TheApplicationSurfaceIsFreedOnlyByForceAndResizesItsSize) {
    g_GRAppSurface.id = GR_Surface_Create(64, 32, -1);
    // Without force, freeing the application surface is ignored.
    GR_Surface_Free(g_GRAppSurface.id, false);
    EXPECT_TRUE(GR_Surface_Exists(g_GRAppSurface.id));
    EXPECT_TRUE(GR_Surface_Resize(g_GRAppSurface.id, 100, 50));
    // Resizing the application surface also updates the size kept in g_GRAppSurface.
    EXPECT_EQ(g_GRAppSurface.width, 100);
    EXPECT_EQ(g_GRAppSurface.height, 50);
    EXPECT_EQ(GR_Surface_GetWidth(g_GRAppSurface.id), 100);
}

TEST_F(Surfaces, TheNinthNestedTargetFindsTheDeviceStackFull) {
    int ids[9];
    for (int& id : ids) id = GR_Surface_Create(8, 8, -1);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_Surface_SetTarget(0, ids[i])) << i;
    EXPECT_FALSE(ConsoleHas(kStackFull));
    // The device holds eight nested targets, so the ninth set fails with the stack-full message.
    EXPECT_FALSE(GR_Surface_SetTarget(0, ids[8]));
    EXPECT_STREQ(Error_LastText(), kStackFull);
    // The frame pushed for the failed set still wants its reset.
    EXPECT_EQ(GR_Surface_StackDepth(), 9);
    // The failed set still pushed a frame, so nine resets are needed, and all of them succeed.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(GR_Surface_ResetTarget()) << i;
    EXPECT_EQ(GR_Target_Depth(), 0);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
}

TEST_F(Surfaces, SettingTheCurrentTargetAgainPushesAFrameOnly) {
    int s = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s));
    // Setting a target makes the viewport the surface's size, 8 wide.
    EXPECT_EQ(g_D3D.viewportW, 8);
    EXPECT_EQ(GR_Target_Depth(), 1);
    GR_Viewport_Set(1, 1, 2, 2);
    // The same surface again pushes a frame without pushing a device target, so the target depth
    // stays 1.
    EXPECT_TRUE(GR_Surface_SetTarget(0, s));
    EXPECT_EQ(GR_Target_Depth(), 1);
    EXPECT_EQ(GR_Surface_StackDepth(), 2);
    EXPECT_TRUE(GR_Surface_ResetTarget());   // nothing changed: nothing restored
    EXPECT_EQ(g_D3D.viewportW, 2);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), s);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    // The last reset restores the viewport saved before the first set.
    EXPECT_EQ(g_D3D.viewportW, 320);          // the viewport before the first set
    EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
    // An empty stack: false, and the stage-0 target is cleared.
    EXPECT_FALSE(GR_Surface_ResetTarget());
    EXPECT_FALSE(GR_Surface_SetTarget(4, s));
    EXPECT_FALSE(GR_Surface_SetTarget(0, 12345));
}

TEST_F(Surfaces, ResettingTheLastTargetInTheGuiRestoresTheGuiProjection) {
    int s = GR_Surface_Create(8, 8, -1);
    g_GRFrame.inGUI = true;
    GR_GUI_Begin();
    // The GUI projection's visible bounds are kept so they can be compared after the reset.
    const int left = g_D3D.visibleLeft, right = g_D3D.visibleRight;
    ASSERT_TRUE(GR_Surface_SetTarget(0, s));
    EXPECT_EQ(g_D3D.visibleRight, 8);   // the surface's view
    GR_Viewport_Set(0, 0, 1, 1);
    // Resetting the last target inside the GUI restores the window viewport and the GUI bounds,
    // not the surface's.
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(g_D3D.viewportW, 320);
    EXPECT_EQ(g_D3D.visibleLeft, left);
    EXPECT_EQ(g_D3D.visibleRight, right);
    // Set back so later tests do not run in GUI mode.
    g_GRFrame.inGUI = false;
}

TEST_F(Surfaces, GrabbingOutsideTheSurfaceFillsWithTransparentBlack) {
    int s = GR_Surface_Create(64, 64, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s));
    GR_D3D_Clear(0xFF332211u, 1, 0, 7);   // a script colour: red 0x11
    GR_Surface_ResetTarget();
    // The grab starts at x = -2 with width 4, so columns 0 and 1 lie outside and read 0. Columns 2
    // and 3 read the cleared colour, whose red and blue bytes come back swapped as 0xFF112233.
    uint32_t* px = GR_Surface_GrabPixels(s, -2, 0, 4, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_TRUE(ConsoleHas("Trying to grab data from outside surface bounds: x = -2, y = 0, w = 4, h = 4\n"));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(px[y * 4 + x], x < 2 ? 0u : 0xFF112233u) << x << "," << y;
    // The caller owns the grabbed buffer and frees it with MM_Free.
    MM_Free(px);
    // A zero width and an unknown id both give no buffer at all.
    EXPECT_EQ(GR_Surface_GrabPixels(s, 0, 0, 0, 4), nullptr);
    EXPECT_EQ(GR_Surface_GrabPixels(99, 0, 0, 4, 4), nullptr);
    // Far outside, sized past 32 bits in its corner arithmetic: zeros, no overflow.
    px = GR_Surface_GrabPixels(s, 2147483600, 2147483600, 2, 2);
    ASSERT_NE(px, nullptr);
    // Every pixel lies outside the surface, so the last of the four reads 0.
    EXPECT_EQ(px[3], 0u);
    MM_Free(px);
}

TEST_F(Surfaces, ALostDeviceFreesEverySurfaceAndTheApplicationSurface) {
    g_GRAppSurface.id = GR_Surface_Create(64, 32, -1);
    int s = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s));
    // The frame is ended before a reset fault is injected and the device is recovered.
    GR_D3D_EndFrame(false);
    gpu::FailNext(gpu::FaultPoint::Reset, 1);
    GR_D3D_RecoverDevice();
    // Recovery frees every surface, clears the application surface id and empties the target
    // stack.
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_EQ(g_GRAppSurface.id, -1);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
    // A frame is begun again so that TearDown's EndFrame has one to end.
    ASSERT_TRUE(GR_D3D_BeginFrame());
}

}  // namespace

namespace {

// On the GL device: the application surface of 400 × 200 in an 800 × 600 window, keep aspect on,
// shows at (0, 100) sized 800 × 400.
TEST(SurfacesGl, TheApplicationSurfaceIsLetterboxedInTheWindow) {
    rig::EngineRig r;
    // 400 × 200 scaled by 2 fills 800 × 400, centred with (600 − 400) / 2 = 100 rows above and
    // below.
    ASSERT_TRUE(r.Open(800, 600, GR_OPTION_KEEP_ASPECT));
    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(0xFF000000u, 1, 0, 7);
    g_GRAppSurface.id = GR_Surface_Create(400, 200, -1);
    g_GRAppSurface.requestedW = 400;
    g_GRAppSurface.requestedH = 200;
    g_GRAppSurface.inUse = false;   // the wanted size is taken at the frame
    ASSERT_TRUE(GR_Surface_SetTarget(0, g_GRAppSurface.id));
    GR_D3D_Clear(0xFF0000FFu, 1, 0, 7);   // red
    ASSERT_TRUE(GR_Surface_ResetTarget());
    // Rendering the frame draws the application surface into the window; the flush then sends the
    // batched draw.
    GR_Frame_Render();
    GR_Draw_Flush();
    struct Probe {
        int x, y;
        uint32_t expected;
    } probes[] = {{400, 99, 0xFF000000u}, {400, 100, 0xFFFF0000u}, {0, 300, 0xFFFF0000u},
                  {799, 499, 0xFFFF0000u}, {400, 500, 0xFF000000u}};
    for (const Probe& p : probes) EXPECT_EQ(r.Screen(p.x, p.y, 1, 1), std::vector<uint32_t>{p.expected}) << p.x << "," << p.y;
    GR_D3D_EndFrame(false);
}

}  // namespace

}  // namespace ZK_UNITY_ID
