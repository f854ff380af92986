// Window and room coordinates through the views of the last frame: the letterboxed application
// surface, both directions through one view with their thresholds, the view under a point, the
// fallbacks, and the GUI transform.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_GUI.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/GR_View.h"
#include "IO/IO_Main.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

namespace {

class ViewConversion : public ::testing::Test {
protected:
    void Open(int w, int h, int aw, int ah, bool keepAspect = true) {
        ASSERT_TRUE(r.Open(w, h, keepAspect ? int{GR_OPTION_KEEP_ASPECT} : 0));
        g_GRAppSurface.width = aw;
        g_GRAppSurface.height = ah;
        g_GRAppSurface.inUse = true;
    }
    void TearDown() override {
        delete g_RunRoom;
        g_RunRoom = nullptr;
    }
    CRoom* Room(int w, int h) {
        g_RunRoom = new CRoom;
        g_RunRoom->width = w;
        g_RunRoom->height = h;
        g_RunRoom->enableViews = true;
        return g_RunRoom;
    }
    // View j of the room: visible, with its record filled as the frame render does.
    void View(int j, float vx, float vy, float vw, float vh, int px, int py, int pw, int ph, float angle = 0,
              int surface = -1) {
        RoomView& v = g_RunRoom->views[j];
        v = RoomView{};
        v.visible = true;
        v.xview = vx, v.yview = vy, v.wview = vw, v.hview = vh;
        v.xport = px, v.yport = py, v.wport = pw, v.hport = ph;
        v.angle = angle;
        v.surfaceId = surface;
        GR_View_SetConversion(j, static_cast<float>(px), static_cast<float>(py), static_cast<float>(pw),
                              static_cast<float>(ph), vx, vy, vw, vh, angle, surface, -1);
    }
    rig::EngineRig r{GR_Backend::Recording};
};

TEST_F(ViewConversion, TheApplicationSurfaceIsLetterboxedOrPillarboxedInTheBackBuffer) {
    struct Case {
        int aw, ah;
        bool keep, inUse;
        int l, t, rr, b;
    } cases[] = {
        {400, 200, true, true, 0, 100, 800, 500},
        {400, 600, true, true, 200, 0, 600, 600},
        {800, 600, true, true, 0, 0, 800, 600},
        {400, 200, false, true, 0, 0, 800, 600},
        {400, 200, true, false, 0, 0, 800, 600},
    };
    Open(800, 600, 400, 200);
    for (const Case& c : cases) {
        g_GROptions.gameOptionFlags = c.keep ? int{GR_OPTION_KEEP_ASPECT} : 0;
        g_GRAppSurface.width = c.aw;
        g_GRAppSurface.height = c.ah;
        g_GRAppSurface.inUse = c.inUse;
        int l, t, rr, b;
        GR_Window_GetAppSurfaceRect(&l, &t, &rr, &b);
        EXPECT_EQ((std::vector<int>{l, t, rr, b}), (std::vector<int>{c.l, c.t, c.rr, c.b})) << c.aw << "x" << c.ah;
    }
}

TEST_F(ViewConversion, WithoutARoomTheLetterboxOffsetIsTakenOff) {
    Open(800, 600, 400, 200);
    int x, y;
    GR_Window_ToRoomCoords(10, 20, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, -80);
}

TEST_F(ViewConversion, SmallAnglesAreIgnoredByDifferentThresholdsEachWay) {
    Open(640, 480, 640, 480, false);
    Room(2000, 2000);
    View(0, 100, 100, 640, 480, 0, 0, 640, 480, 0.00005f);
    int x, y;
    ASSERT_TRUE(GR_View_WindowToRoom(0, 0, 0, &x, &y));
    EXPECT_EQ(x, 100);  // the corner stays where an unrotated view has it
    EXPECT_EQ(y, 100);

    // 0.005 degrees: rotated one way (the corner moves by about 0.02 room units either side,
    // so the rounding of a point far from the centre shows it) and not the other.
    View(0, 100, 100, 64000, 48000, 0, 0, 640, 480, 0.005f);
    ASSERT_TRUE(GR_View_WindowToRoom(0, 0, 0, &x, &y));
    EXPECT_NE(y, 100);
    int wx, wy;
    GR_View_RoomToWindow(0, 100, 100, &wx, &wy);
    EXPECT_EQ(wx, 0);
    EXPECT_EQ(wy, 0);
}

TEST_F(ViewConversion, ThroughOneViewAndBack) {
    Open(640, 480, 640, 480, false);
    Room(2000, 2000);
    View(0, 200, 300, 320, 240, 0, 0, 640, 480);  // zoom 2
    int x, y;
    ASSERT_TRUE(GR_View_WindowToRoom(0, 100, 50, &x, &y));
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 325);
    int wx, wy;
    GR_View_RoomToWindow(0, 250, 325, &wx, &wy);
    EXPECT_EQ(wx, 100);
    EXPECT_EQ(wy, 50);
    // Records not in use or without a port leave the outputs alone; the other way gives the rounded input.
    x = y = 77;
    EXPECT_FALSE(GR_View_WindowToRoom(40, 1, 1, &x, &y));
    EXPECT_FALSE(GR_View_WindowToRoom(3, 1, 1, &x, &y));
    EXPECT_EQ(x, 77);
    GR_View_RoomToWindow(5, 2.5f, 3.5f, &wx, &wy);
    EXPECT_EQ(wx, 2);  // ties to even
    EXPECT_EQ(wy, 4);
}

TEST_F(ViewConversion, TheHighestViewHoldingThePointWinsAndOtherwiseTheLowestConverts) {
    Open(640, 480, 640, 480, false);
    Room(2000, 2000);
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    View(1, 1000, 1000, 100, 100, 0, 0, 100, 100);
    View(2, 500, 500, 100, 100, 100, 0, 100, 100, 0, 7);  // draws to a surface: never chosen
    EXPECT_EQ(GR_Window_ViewAtPoint(50, 50), 1);
    EXPECT_EQ(GR_Window_ViewAtPoint(150, 50), 0);
    int x, y;
    GR_Window_ToRoomCoords(150, 50, &x, &y);
    EXPECT_EQ(x, 150);
    // A point outside every view: no view, and the conversion through view 0.
    View(0, 5000, 0, 600, 480, 0, 0, 600, 480);
    EXPECT_EQ(GR_Window_ViewAtPoint(620, 50), -1);
    GR_Window_ToRoomCoords(620, 50, &x, &y);
    EXPECT_EQ(x, 5620);
    EXPECT_EQ(y, 50);
}

TEST_F(ViewConversion, MouseReadersFallBackWhereAViewCannotConvert) {
    Open(640, 480, 640, 480, false);
    Room(1280, 960);
    g_RunRoom->enableViews = false;
    g_IOStep.mouseX[0] = 100;
    g_IOStep.mouseY[0] = 40;
    // No views: the room scale of the window.
    EXPECT_EQ(GR_Window_ViewMouseX(40), 200);
    EXPECT_EQ(GR_Window_ViewMouseY(40), 80);
    g_RunRoom->enableViews = true;
    View(0, 10, 20, 640, 480, 0, 0, 0, 480);  // a port without width
    EXPECT_EQ(GR_Window_ViewMouseX(0), 200);  // a view without a port converts nothing: the room scale
    int x = 5, y = 5;
    GR_Window_DeviceMouseToRoom(10, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(ViewConversion, AMinimisedWindowConvertsWithoutUndefinedArithmetic) {
    Open(640, 480, 640, 480, false);
    Room(640, 480);
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    g_GRWindow.clientW = g_GRWindow.clientH = 0;
    int x = 1, y = 1;
    // Infinite factors truncate to the lowest value (the sanitizers trap any undefined conversion).
    EXPECT_EQ(GR_Window_ViewAtPoint(10, 10), -1);
    g_RunRoom->enableViews = false;
    GR_View_ClearConversion(0);
    GR_Window_ToRoomCoords(10, 10, &x, &y);
    EXPECT_EQ(x, INT32_MIN);
    EXPECT_EQ(y, INT32_MIN);
}

TEST_F(ViewConversion, TheGuiTransformScalesToTheShownRectangleOrTheMaximiseSettings) {
    Open(800, 600, 400, 200);
    g_GRAppSurface.id = GR_Surface_Create(400, 200, -1);
    ASSERT_GE(g_GRAppSurface.id, 0);
    GR_GUI_ResetDisplay();
    GR_GUITransform t = GR_GUI_BuildTransform();
    EXPECT_FLOAT_EQ(t.scaleX, 2);   // 800 × 400 shown for a 400 × 200 GUI
    EXPECT_FLOAT_EQ(t.scaleY, 2);
    EXPECT_FLOAT_EQ(t.offsetX, -400);
    EXPECT_FLOAT_EQ(t.offsetY, -200);
    float gx, gy;
    GR_GUI_WindowToGui(0, 100, &gx, &gy);   // the shown image's corner is the GUI origin
    EXPECT_FLOAT_EQ(gx, 0);
    EXPECT_FLOAT_EQ(gy, 0);
    GR_GUI_SetProjection();
    EXPECT_EQ(g_D3D.visibleLeft, 0);
    EXPECT_EQ(g_D3D.visibleTop, -50);      // the letterbox bands lie outside the GUI
    EXPECT_EQ(g_D3D.visibleRight, 400);
    EXPECT_EQ(g_D3D.visibleBottom, 250);

    g_GUIDisplay.width = 200;
    g_GUIDisplay.height = 100;
    t = GR_GUI_BuildTransform();
    EXPECT_FLOAT_EQ(t.scaleX, 4);

    g_GUIDisplay.maximise = true;
    g_GUIDisplay.maximiseXScale = 3;
    g_GUIDisplay.maximiseYScale = 1.5f;
    g_GUIDisplay.maximiseXOffset = 10;
    t = GR_GUI_BuildTransform();
    EXPECT_FLOAT_EQ(t.scaleX, 3);
    EXPECT_FLOAT_EQ(t.scaleY, 1.5f);
    EXPECT_FLOAT_EQ(t.offsetX, 10 - 400);
    EXPECT_FLOAT_EQ(t.offsetY, -300);   // no y offset given

    // A GUI size of 0 stays defined.
    g_GUIDisplay = GUIDisplayState{};
    g_GUIDisplay.width = 0;
    g_GUIDisplay.height = 0;
    GR_GUI_SetProjection();
    EXPECT_EQ(g_D3D.visibleLeft, g_D3D.visibleRight);
}

}  // namespace

namespace {

TEST_F(ViewConversion, InLayerModeTheViewsCameraConvertsBothWays) {
    Open(400, 200, 400, 200, false);
    Room(1000, 1000);
    View(0, 0, 0, 400, 200, 0, 0, 400, 200);
    // The camera shows (100, 50, 200, 100) turned by 90 degrees about its centre (200, 100).
    CCamera* c = Camera_Create();
    Camera_SetViewX(c, 100);
    Camera_SetViewY(c, 50);
    Camera_SetViewWidth(c, 200);
    Camera_SetViewHeight(c, 100);
    Camera_SetAngle(c, 90);
    Camera_BuildView2D(c, 200, 100);
    g_ViewConversions[0].camera = c->id;
    g_General.layerMode = true;
    struct Case {
        int wx, wy, rx, ry;
    };
    // Window (1, 1) is (-99.5, -49.5) from the centre in the camera's axes, which the turn maps to
    // (+49.5, -99.5) in the room.
    for (const Case& k : {Case{101, 51, 224, 50}, Case{1, 1, 249, 0}, Case{399, 199, 150, 199}}) {
        int rx = -1, ry = -1;
        EXPECT_TRUE(GR_View_WindowToRoom(0, k.wx, k.wy, &rx, &ry));
        EXPECT_EQ(rx, k.rx) << k.wx;
        EXPECT_EQ(ry, k.ry) << k.wy;
    }
    int wx = -1, wy = -1;
    GR_View_RoomToWindow(0, 249.5f, 0.5f, &wx, &wy);
    EXPECT_NEAR(wx, 1, 1);
    EXPECT_NEAR(wy, 1, 1);
    // A view whose camera is gone converts by the port alone.
    g_ViewConversions[0].camera = c->id + 1;
    int rx = -1, ry = -1;
    EXPECT_TRUE(GR_View_WindowToRoom(0, 30, 40, &rx, &ry));
    EXPECT_EQ(rx, 30);
    EXPECT_EQ(ry, 40);
    g_General.layerMode = false;
    Camera_Release();
}

}  // namespace

}  // namespace ZK_UNITY_ID
