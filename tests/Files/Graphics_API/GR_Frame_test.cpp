// The frame render on the recording device: the legacy depth merge with its tie rules and depth
// limits, views with view_current and their follow rules, the draw events around them, the late
// clear, the unbalanced surface stack, and the letterboxed present.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Files/Object/EventTestSupport.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gpu/GpuRecording.h"
#include "Object/Instance.h"
#include "Object/Object_EventLists.h"
#include "Files/Graphics_API/ParticleProbe.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Class.h"
#include "Services/RunSettings.h"
#include "Script/Script_Main.h"

namespace ZK_UNITY_ID {

namespace {

using eventtest::g_hook;
using eventtest::g_runs;

// Frame tests on the recording device, using the event-test objects and instances.
class FrameRender : public eventtest::EventTest {
protected:
    // w x h is the window; aw x ah is both the application surface and the room. Options and
    // window sizes are set before GR_D3D_Init, and the surface starts not in use.
    void Open(int w, int h, int aw, int ah, uint32_t flags = 0) {
        g_GROptions.backend = GR_Backend::Recording;
        g_GROptions.gameOptionFlags = flags;
        g_GRWindow.clientW = g_GRWindow.windowedW = w;
        g_GRWindow.clientH = g_GRWindow.windowedH = h;
        ASSERT_TRUE(GR_D3D_Init(w, h, flags));
        g_GRAppSurface.requestedW = aw;
        g_GRAppSurface.requestedH = ah;
        g_GRAppSurface.inUse = false;
        ASSERT_TRUE(GR_D3D_BeginFrame());
        g_RunRoom->width = aw;
        g_RunRoom->height = ah;
        g_RunRoom->showColour = false;
    }
    void TearDown() override {
        // The device may be gone, so the frame is ended only if it exists.
        if (g_D3D.device) GR_D3D_EndFrame(false);
        Particle_Shutdown();   // the systems' shape textures go with the device
        EventTest::TearDown();
    }
    // Null if the device is not the recording one.
    gpu::RecordingDevice* Device() { return dynamic_cast<gpu::RecordingDevice*>(g_D3D.device); }

    // Make inserts the instance at its old depth; it is taken out and put back by depth so the
    // room's list order follows the new depth.
    CInstance* MakeAt(int id, int object, float depth) {
        CInstance* p = Make(id, object);
        InstanceList_Remove(&g_RunRoom->activeInstances, p);
        p->depth = depth;
        p->visible = true;
        InstanceList_InsertByDepth(&g_RunRoom->activeInstances, p);
        return p;
    }

    // The quads drawn since the last clear of the record: colour (BGR of the ARGB word) and depth,
    // one entry per run of vertices with the same colour.
    struct Run {
        uint32_t bgr;
        float z;
        bool operator==(const Run&) const = default;
    };
    // Reads every vertex of every draw since the log was cleared, drops the probe's vertices,
    // swaps red and blue so colours compare as they were set, and starts a new run only when the
    // colour changes. A blend 0x0000AA reaches the vertex as 0x..AA0000 and is listed as 0x0000AA.
    std::vector<Run> Runs() {
        GR_Draw_Flush();
        std::vector<Run> out;
        gpu::RecordingDevice* d = Device();
        for (size_t n = 0; n < d->drawCount(); ++n) {
            std::vector<uint8_t> bytes = d->drawVertices(n);
            for (size_t at = 0; at + sizeof(BatchVertex) <= bytes.size(); at += sizeof(BatchVertex)) {
                BatchVertex v;
                std::memcpy(&v, bytes.data() + at, sizeof v);
                if (probe::IsProbe(v.colour)) continue;
                uint32_t rgb = v.colour & 0xFFFFFF;
                uint32_t bgr = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
                if (out.empty() || out.back().bgr != bgr) out.push_back({bgr, v.z});
            }
        }
        return out;
    }

    // Draw events of the given numbers, all on handler 0.
    static std::vector<Ev> DrawEvents(std::initializer_list<uint32_t> numbers) {
        std::vector<Ev> out;
        for (uint32_t n : numbers) out.push_back({8, n, 0});
        return out;
    }

    // An 8 x 8 background of one colour; returns its index.
    int SolidBackground(uint32_t colour) {
        int index = Background_CreateEmpty();
        Background_Find(index)->CreateFromColour(8, 8, colour, false);
        return index;
    }
};


TEST_F(FrameRender, TheLegacyMergeOrdersByDepthWithInstancesThenParticlesThenTilesAtTies) {
    ASSERT_TRUE(LoadObjects({Obj("drawn", -100, DrawEvents({0}))}));
    Open(384, 216, 384, 216);
    // Background 0 is behind and 1 in front, both the grey image, told apart by their blends 0xAA
    // and 0xBB.
    const int bg = SolidBackground(0x808080);
    CRoom* room = g_RunRoom;
    room->backgrounds[0].visible = true;
    room->backgrounds[0].index = bg;
    room->backgrounds[0].blend = 0x0000AA;
    room->backgrounds[1].visible = true;
    room->backgrounds[1].foreground = true;
    room->backgrounds[1].index = bg;
    room->backgrounds[1].blend = 0x0000BB;
    auto tile = [&](float depth, int blend) {
        RoomTile t;
        t.background = bg;
        t.width = t.height = 8;
        t.x = 16, t.y = 16;
        t.depth = depth;
        t.blend = blend;
        room->tiles.push_back(t);
    };
    // Tiles at depths -5, 20000 and 10, told apart by blends 3, 1 and 2; the hidden and off-view
    // ones, 4 and 5, must not appear.
    tile(-5, 0x03);
    tile(20000, 0x01);
    tile(10, 0x02);
    RoomTile hidden;
    hidden.background = bg;
    hidden.width = hidden.height = 8;
    hidden.depth = 15;
    hidden.blend = 0x04;
    hidden.visible = false;
    room->tiles.push_back(hidden);
    RoomTile outside = room->tiles[0];
    outside.x = 1000;   // off the view
    outside.blend = 0x05;
    room->tiles.push_back(outside);
    // Instances draw as 0x10 at depth 10 and 0x20 at 20, from the colour (id - 100000) << 4; the
    // one at 30 is invisible.
    CInstance* near = MakeAt(100001, 0, 10);
    MakeAt(100002, 0, 20);
    MakeAt(100003, 0, 30)->visible = false;
    const int system = probe::ParticleSystem();
    // The system shares depth 10 with an instance and a tile, to show the order at ties.
    Particle_SystemDepth(system, 10);
    // A system at -1e8 or below is never drawn by the merge.
    Particle_SystemDepth(probe::ParticleSystem(), -100000000.0f);
    probe::Clear();
    bool particlesBeforeNear = true;
    // Records, when the depth-10 instance draws, whether any particles are already out; false
    // shows the instance comes first.
    g_hook = [&](int, CInstance* self) {
        if (self == near) particlesBeforeNear = !probe::Drawn().empty();
        GR_Draw_SetColour(static_cast<uint32_t>(self->id - 100000) << 4);
        GR_Draw_Rectangle(0, 0, 4, 4, false);
    };
    // Newer data keeps each draw's depth on its vertices, which shows the depth every run drew at;
    // the merge order is the same for both.
    const uint32_t major = g_General.major;
    // major is raised to 2 for the render only and restored before any assertion.
    g_General.major = 2;
    Device()->clearCalls();
    probe::Clear();
    GR_Frame_Render();
    g_General.major = major;
    std::vector<Run> runs = Runs();
    ASSERT_FALSE(runs.empty());
    runs.pop_back();   // the application surface shown in the window
    // From back to front: background 0 at 12000, the 20000 tile held at 11000, instances 0x20 and
    // 0x10, then (particles filtered out) the tile at 10, the tile at -5, and the foreground at
    // -12000.
    EXPECT_EQ(runs, (std::vector<Run>{{0x0000AA, 12000},
                                      {0x01, 11000},
                                      {0x20, 20},
                                      {0x10, 10},
                                      {0x02, 10},
                                      {0x03, -5},
                                      {0x0000BB, -12000}}));
    EXPECT_FALSE(particlesBeforeNear);
    // Only the system at depth 10 was drawn.
    EXPECT_EQ(probe::Drawn(), std::vector<int>{system});
}

TEST_F(FrameRender, ViewsDrawInOrderWithViewCurrentAndTheEventsAroundThem) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, DrawEvents({0, 64, 72, 73, 76, 77}))}));
    Open(640, 480, 640, 480);
    CRoom* room = g_RunRoom;
    room->enableViews = true;
    // Views 0 and 2, each 320 wide, at x 0 and 320; view 1 stays hidden.
    for (int j : {0, 2}) {
        room->views[j].visible = true;
        room->views[j].wport = 320;
        room->views[j].xport = j * 160;
    }
    MakeAt(100001, 0, 0);
    std::vector<int> current;
    g_hook = [&](int, CInstance*) {
        if (event_number == 0) current.push_back(g_GRFrame.currentView);
    };
    GR_Frame_Render();
    // Event 0 sees view_current 0 then 2, and after the frame it is back at 0.
    EXPECT_EQ(current, (std::vector<int>{0, 2}));
    EXPECT_EQ(g_GRFrame.currentView, 0);
    std::vector<int> numbers;
    for (const eventtest::HandlerRun& r : g_runs) numbers.push_back(r.number);
    // 76 once before the views, then 72, 0, 73 for each view, then 77 and 64 once.
    EXPECT_EQ(numbers, (std::vector<int>{76, 72, 0, 73, 72, 0, 73, 77, 64}));
    // Ports 0..320 and 320..640 fill the surface: scale 1; both records filled for the mouse.
    EXPECT_FLOAT_EQ(g_GRFrame.portScaleX, 1);
    EXPECT_TRUE(g_ViewConversions[0].inUse);
    EXPECT_FALSE(g_ViewConversions[1].inUse);
    EXPECT_TRUE(g_ViewConversions[2].inUse);
}

TEST_F(FrameRender, ARoomWithoutViewsIsDrawnOnceOverTheApplicationSurface) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, DrawEvents({0}))}));
    // Window 800 x 600, surface 400 x 200.
    Open(800, 600, 400, 200);
    MakeAt(100001, 0, 0);
    int viewportW = 0;
    g_hook = [&](int, CInstance*) { viewportW = g_D3D.viewportW; };
    GR_Frame_Render();
    EXPECT_EQ(g_runs.size(), 1u);
    // The Draw event runs once, with a viewport as wide as the 400 surface rather than the 800
    // window, and no view conversion record is filled.
    EXPECT_EQ(viewportW, 400);
    EXPECT_EQ(g_GRAppSurface.width, 400);
    EXPECT_TRUE(g_GRAppSurface.inUse);
    for (int j = 0; j < 8; ++j) EXPECT_FALSE(g_ViewConversions[j].inUse);
}

TEST_F(FrameRender, FollowRulesKeepTheTargetInsideTheBorderAndTheRoom) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    Open(640, 480, 640, 480);
    struct Case {
        const char* what;
        float roomW, viewW, start;
        int border, speed;
        float targetX, expected;
    } cases[] = {
        {"border 100 on 200 centres", 1000, 200, 0, 100, -1, 500, 400},
        {"wider than the room ends at room width minus view width", 300, 400, 0, 32, -1, 150, -100},
        {"speed 4 moves 4", 1000, 200, 0, 32, 4, 250, 4},
        {"speed -1 jumps", 1000, 200, 0, 32, -1, 250, 82},
        {"inside the border stays", 1000, 200, 100, 32, -1, 200, 100},
        {"left of the border", 1000, 200, 100, 32, 2, 110, 98},
        {"kept at 0", 1000, 200, 50, 32, -1, 10, 0},
    };
    CRoom* room = g_RunRoom;
    room->enableViews = true;
    CInstance* target = MakeAt(100001, 0, 0);
    // Each case sets the view, moves the target and updates once. Speed -1 with border 32 on a
    // 200-wide view at 0: the target at 250 must be within 200 - 32 = 168 of the left edge, so
    // xview jumps to 250 - 168 = 82, while speed 4 moves it only 4.
    for (const Case& c : cases) {
        // Border 100 on a 200 view centres the target: 500 - 100 = 400. A target at 110 left of a
        // view at 100 wants 110 - 32 = 78, and speed 2 brings it to 98.
        room->width = static_cast<int>(c.roomW);
        RoomView& v = room->views[0];
        v = RoomView{};
        v.visible = true;
        v.wview = c.viewW;
        v.xview = c.start;
        v.hborder = c.border;
        v.hspeed = c.speed;
        v.object = 0;
        target->x = c.targetX + 0.75f;   // followed at the whole pixel below
        GR_View_UpdateAll();
        // A target at 10 would need xview -22 and is held at 0; a 400 view in a 300 room goes to
        // 300 - 400 = -100.
        EXPECT_FLOAT_EQ(v.xview, c.expected) << c.what;
    }
    // Following an instance id; a missing one leaves the view alone.
    RoomView& v = room->views[0];
    // Following by instance id with the last case's 1000 room, 200 view and border 32: target 600
    // gives 600 - 168 = 432, and the missing id 100099 leaves it there.
    v.object = 100001;
    v.xview = 0;
    target->x = 600;
    GR_View_UpdateAll();
    EXPECT_FLOAT_EQ(v.xview, 432);
    v.object = 100099;
    target->x = 100;
    GR_View_UpdateAll();
    EXPECT_FLOAT_EQ(v.xview, 432);
}

TEST_F(FrameRender, AnUnbalancedSurfaceStackSkipsTheGuiAndSaysSo) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, DrawEvents({0, 64}))}));
    Open(320, 240, 320, 240);
    MakeAt(100001, 0, 0);
    // The surface is set as target in event 0 and never reset.
    const int s = GR_Surface_Create(8, 8, -1);
    g_hook = [&](int, CInstance*) {
        if (event_number == 0) GR_Surface_SetTarget(0, s);
    };
    GR_Frame_Render();
    // The frame reports the unbalanced stack and skips event 64: only event 0 ran.
    EXPECT_STREQ(Error_LastText(), "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].number, 0);
    // Resets until the call returns false, emptying the stack before the next frame.
    while (GR_Surface_ResetTarget()) {
    }
    g_runs.clear();
    g_hook = nullptr;
    GR_Frame_Render();
    EXPECT_EQ(g_runs.size(), 2u);   // Draw and GUI again
}

// In a room without layers the draw events other than Draw reach an inherited handler on the heir's
// instances, in the room's instance order, and skip objects whose handler has no instance.
TEST_F(FrameRender, DrawEventsInARoomWithoutLayersReachInheritedHandlers) {
    // Objects 0 to 3: parent with 72 and 64, heir inheriting from it, idle with 73 but no
    // instance, plain with none.
    ASSERT_TRUE(LoadObjects({Obj("parent", -100, DrawEvents({72, 64})), Obj("heir", 0), Obj("idle", -100, DrawEvents({73})),
                             Obj("plain")}));
    Object_RebuildEventLists();   // as the game's start does
    Open(320, 240, 320, 240);
    ASSERT_EQ(g_RunRoom->layers.first, nullptr);
    // Two heir instances at -10 and 10 around a plain one at 0; far, at 10, comes first in the
    // room's order, so each event runs far then near, and 73 never runs.
    CInstance* near = MakeAt(100001, 1, -10);
    MakeAt(100002, 3, 0);
    CInstance* far = MakeAt(100003, 1, 10);
    GR_Frame_Render();
    std::vector<std::pair<int, CInstance*>> seen;
    for (const eventtest::HandlerRun& r : g_runs) seen.emplace_back(r.number, r.self);
    EXPECT_EQ(seen, (std::vector<std::pair<int, CInstance*>>{{72, far}, {72, near}, {64, far}, {64, near}}));
}

TEST_F(FrameRender, WithoutAPreDrawInstanceTheWindowIsClearedAfterTheViews) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, DrawEvents({0, 77}))}));
    Open(320, 240, 320, 240);
    // The window colour 0x123456 is cleared as the ARGB word 0xFF563412, its bytes reversed under
    // full alpha.
    g_RunRoom->clearDisplayBuffer = true;
    GR_Window_SetColour(0x123456);
    MakeAt(100001, 0, 0);
    std::vector<size_t> eventAt;
    // Each hook call records how many device calls were logged so far, placing the events among
    // the calls.
    g_hook = [&](int, CInstance*) { eventAt.push_back(Device()->calls().size()); };
    Device()->clearCalls();
    GR_Frame_Render();
    ASSERT_EQ(eventAt.size(), 2u);
    std::vector<size_t> clears;
    const std::vector<gpu::Call>& calls = Device()->calls();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].op == gpu::Op::Clear && calls[i].e == 0xFF563412u) clears.push_back(i);
    // Exactly one clear is in the window colour.
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_GT(clears[0], eventAt[0]);   // after the Draw event
    EXPECT_LT(clears[0], eventAt[1]);   // before Post-Draw
}

TEST_F(FrameRender, TheApplicationSurfaceIsLetterboxedWhenShown) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    struct Case {
        uint32_t flags;
        float x0, y0, x1, y1;
    } cases[] = {
        {GR_OPTION_KEEP_ASPECT, 0, 100, 800, 500},
        {0, 0, 0, 800, 600},
    };
    // Window 800 x 600 and surface 400 x 200: keeping the 2:1 aspect scales by 2 to 800 x 400,
    // centred at y 100 to 500; without it the surface stretches over the whole window.
    Open(800, 600, 400, 200);
    for (const Case& c : cases) {
        g_GROptions.gameOptionFlags = c.flags;
        Device()->clearCalls();
        GR_Frame_Render();
        GR_Draw_Flush();
        ASSERT_GE(Device()->drawCount(), 1u);
        // The last draw of the frame is the surface shown in the window; its vertices' bounds are
        // compared.
        std::vector<uint8_t> bytes = Device()->drawVertices(Device()->drawCount() - 1);
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (size_t at = 0; at + sizeof(BatchVertex) <= bytes.size(); at += sizeof(BatchVertex)) {
            BatchVertex v;
            std::memcpy(&v, bytes.data() + at, sizeof v);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
        EXPECT_EQ((std::vector<float>{minX, minY, maxX, maxY}), (std::vector<float>{c.x0, c.y0, c.x1, c.y1}))
            << c.flags;
    }
}

TEST_F(FrameRender, AViewWithASurfaceDrawsIntoItAndAMissingOneDrawsToItsPort) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, DrawEvents({0}))}));
    Open(640, 480, 640, 480);
    CRoom* room = g_RunRoom;
    room->enableViews = true;
    RoomView& v = room->views[0];
    v.visible = true;
    // The port is 300 x 200 at (10, 20); the surface is 32 x 16.
    v.xport = 10, v.yport = 20, v.wport = 300, v.hport = 200;
    const int s = GR_Surface_Create(32, 16, -1);
    v.surfaceId = s;
    MakeAt(100001, 0, 0);
    struct Seen {
        int target, viewportW, viewportH;
        bool viewTarget;
    };
    std::vector<Seen> seen;
    g_hook = [&](int, CInstance*) {
        seen.push_back({GR_Surface_CurrentTarget(0), g_D3D.viewportW, g_D3D.viewportH,
                        g_GRFrame.currentViewTarget != nullptr});
    };
    GR_Frame_Render();
    // The view keeps the id of the freed surface for the second frame.
    GR_Surface_Free(s, false);
    GR_Frame_Render();
    ASSERT_EQ(seen.size(), 2u);
    // First frame: the target is the view's surface, the viewport its 32 x 16, and a view target
    // is set.
    EXPECT_EQ(seen[0].target, s);
    EXPECT_EQ(seen[0].viewportW, 32);
    EXPECT_EQ(seen[0].viewportH, 16);
    EXPECT_TRUE(seen[0].viewTarget);
    EXPECT_EQ(seen[1].target, g_GRAppSurface.id);
    // The only visible port is scaled to fill the application surface.
    EXPECT_NEAR(seen[1].viewportW, 640, 1);
    EXPECT_NEAR(seen[1].viewportH, 480, 1);
    EXPECT_FALSE(seen[1].viewTarget);
    // After both frames the surface stack is empty and no view target is left.
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    EXPECT_EQ(g_GRFrame.currentViewTarget, nullptr);
}

TEST_F(FrameRender, TheWindowIsSizedForTheVisiblePortsOrTheRoom) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    Open(640, 480, 640, 480);
    CRoom* room = g_RunRoom;
    // Room 500 x 300.
    room->width = 500;
    room->height = 300;
    struct Case {
        bool views;
        std::vector<std::array<int, 5>> ports;   // visible, x, y, w, h
        int w, h;
    } cases[] = {
        {false, {}, 500, 300},
        {true, {{1, 0, 0, 320, 240}, {1, 320, 0, 300, 260}, {0, 0, 0, 900, 900}}, 620, 260},
        {true, {}, 8, 8},
    };
    // Without views the window is the room; with views it is the span of the visible ports, 320 +
    // 300 = 620 wide and 260 high, the hidden 900 x 900 one left out; views on but none visible
    // gives 8 x 8.
    for (const Case& c : cases) {
        room->enableViews = c.views;
        for (RoomView& v : room->views) v.visible = false;
        for (size_t j = 0; j < c.ports.size(); ++j) {
            RoomView& v = room->views[j];
            v.visible = c.ports[j][0] != 0;
            v.xport = c.ports[j][1], v.yport = c.ports[j][2], v.wport = c.ports[j][3], v.hport = c.ports[j][4];
        }
        // Requests are reset to -1 so a value left by the previous case cannot pass.
        g_GRWindow.requestedW = g_GRWindow.requestedH = -1;
        GR_Window_SizeForRoom();
        EXPECT_EQ(g_GRWindow.requestedW, c.w) << c.views << c.ports.size();
        EXPECT_EQ(g_GRWindow.requestedH, c.h) << c.views << c.ports.size();
    }
}

}  // namespace

namespace {

// Layer mode with the camera manager ready: a default camera and the script instance.
class CameraFrame : public FrameRender {
protected:
    // Layer mode on, the frame set up, a default camera made and recorded, and the room prepared
    // for cameras; TearDown undoes these in reverse.
    void SetUp() override {
        FrameRender::SetUp();
        g_General.layerMode = true;
        GR_Frame_Init();
        g_DefaultCameraId = Camera_Create()->id;
        Camera_PrepareRoom();
    }
    void TearDown() override {
        Camera_Release();
        g_General.layerMode = false;
        FrameRender::TearDown();
    }
    // Makes a camera on the rectangle (x, y, w, h) at angle, its 2D view looking at the centre.
    CCamera* Camera(float x, float y, float w, float h, float angle = 0) {
        CCamera* c = Camera_Create();
        Camera_SetViewX(c, x);
        Camera_SetViewY(c, y);
        Camera_SetViewWidth(c, w);
        Camera_SetViewHeight(c, h);
        Camera_SetAngle(c, angle);
        Camera_BuildView2D(c, x + w / 2, y + h / 2);
        return c;
    }
    // Counts pool entries whose stamp is not -1, the unused mark.
    int UsedPoolEntries() {
        int n = 0;
        for (const GR_CameraPoolEntry& p : g_GRFrame.cameraPool) n += p.stamp != -1;
        return n;
    }
};

TEST_F(CameraFrame, EachVisibleViewIsDrawnThroughItsCameraWithItsScriptsAroundIt) {
    // A data file with one script, "s", so index 0 names a script for the cameras.
    zkdata::DataFileWriter w;
    zkdata::General g;
    w.GeneralChunk(g);
    w.ScriptChunk({{"s", 8}});
    w.StringPoolChunk();
    block_ = w.Finish();
    ASSERT_TRUE(LoadChunk("SCPT", g.version, Script_Load));
    ASSERT_TRUE(LoadObjects({Obj("o", -100, DrawEvents({0, 72, 73, 76, 77}))}));
    Open(640, 480, 640, 480);
    CRoom* room = g_RunRoom;
    room->enableViews = true;
    // The views' own rectangles are not what is drawn in layer mode: the cameras' are.
    CCamera* scripted = Camera(100, 50, 200, 100);
    // Script 0 runs as the scripted camera's begin and end scripts and as the followed camera's
    // update script.
    scripted->beginScript = scripted->endScript = 0;
    CCamera* followed = Camera(10, 20, 320, 240);
    followed->updateScript = 0;
    for (int j : {0, 2}) {
        room->views[j].visible = true;
        room->views[j].wport = 320;
        room->views[j].xport = j * 160;
        room->views[j].xview = room->views[j].yview = 0;
        room->views[j].wview = 640;
        room->views[j].hview = 480;
    }
    // View 0 draws through the scripted camera, view 2 through the followed one.
    room->views[0].camera = scripted->id;
    room->views[2].camera = followed->id;
    MakeAt(100001, 0, 0);
    std::vector<GR_VisibleRect> drawn;
    std::vector<int> active;
    g_hook = [&](int, CInstance*) {
        if (event_number != 0) return;
        drawn.push_back({g_D3D.visibleLeft, g_D3D.visibleTop, g_D3D.visibleRight, g_D3D.visibleBottom});
        active.push_back(Camera_GetActiveId());
    };
    // Two frames, so the second must show the same order and rectangles as the first.
    for (int frame = 0; frame < 2; ++frame) {
        g_runs.clear();
        drawn.clear();
        active.clear();
        GR_Frame_Render();
        // Scripts record as 100 with the camera as the event object; draw events with the object.
        std::vector<std::pair<int, int>> seen;
        for (const eventtest::HandlerRun& r : g_runs)
            seen.push_back(r.handler == 100 ? std::pair{100, r.object} : std::pair{r.number, -1});
        const int s = scripted->id, f = followed->id;
        // 76, then the followed camera's update, then view 0 as s begin, 72, 0, 73, s end, then
        // view 2 as 72, 0, 73 with no begin or end, then 77.
        EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{76, -1}, {100, f}, {100, s}, {72, -1}, {0, -1}, {73, -1},
                                                          {100, s}, {72, -1}, {0, -1}, {73, -1}, {77, -1}}));
        ASSERT_EQ(drawn.size(), 2u);
        // Visible areas match the cameras' rectangles within 1, 100, 50 to 300, 150 and 10, 20 to
        // 330, 260, not the views' 640 x 480.
        const GR_VisibleRect want[2] = {{99, 49, 300, 150}, {9, 19, 330, 260}};
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(drawn[k].left, want[k].left, 1);
            EXPECT_NEAR(drawn[k].top, want[k].top, 1);
            EXPECT_NEAR(drawn[k].right, want[k].right, 1);
            EXPECT_NEAR(drawn[k].bottom, want[k].bottom, 1);
        }
        // The active camera in event 0 is the view's own.
        EXPECT_EQ(active, (std::vector<int>{s, f}));
    }
}

TEST_F(CameraFrame, TheDefaultCameraReusesAPooledSetUpOfTheSameRectangle) {
    Open(640, 480, 640, 480);
    CCamera* def = Camera_Find(g_DefaultCameraId);
    // Setting the default camera to a rectangle makes it active with that rectangle and takes a
    // pool entry; a second rectangle at angle 30 takes another.
    GR_View_SetCamera(10, 20, 300, 200, 0);
    EXPECT_EQ(Camera_GetActiveId(), g_DefaultCameraId);
    EXPECT_FLOAT_EQ(Camera_GetViewX(def), 10);
    float first[16];
    Camera_GetViewProjMat(def, first);
    GR_View_SetCamera(0, 0, 64, 48, 30);
    EXPECT_FLOAT_EQ(Camera_GetAngle(def), 30);
    EXPECT_EQ(UsedPoolEntries(), 2);
    // The same rectangle again: the first set-up is copied back, no new entry.
    GR_View_SetCamera(10, 20, 300, 200, 0);
    EXPECT_EQ(UsedPoolEntries(), 2);
    EXPECT_FLOAT_EQ(Camera_GetViewWidth(def), 300);
    EXPECT_FLOAT_EQ(Camera_GetAngle(def), 0);
    float again[16];
    Camera_GetViewProjMat(def, again);
    // The matrices match the first set-up exactly.
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(again[k], first[k]) << k;
    // A full pool gives the entry used longest ago to the next new rectangle.
    for (int k = 2; k < 16; ++k) GR_View_SetCamera(static_cast<float>(k), 0, 64, 48, 0);
    EXPECT_EQ(UsedPoolEntries(), 16);
    // Stamp -2 makes entry 5 the oldest without marking it unused; the next new rectangle lands
    // there and gets the same stamp as entry 0.
    g_GRFrame.cameraPool[5].stamp = -2;
    GR_View_SetCamera(500, 0, 64, 48, 0);
    EXPECT_FLOAT_EQ(g_GRFrame.cameraPool[5].camera.viewX, 500);
    EXPECT_EQ(g_GRFrame.cameraPool[5].stamp, g_GRFrame.cameraPool[0].stamp);
}

// A default camera with a 3D view takes the new width but no pool entry, and stays active.
TEST_F(CameraFrame, APerspectiveDefaultCameraIsNotPooledAndAMissingOneChangesNothing) {
    Open(640, 480, 640, 480);
    CCamera* def = Camera_Find(g_DefaultCameraId);
    Camera_SetViewWidth(def, 100);
    Camera_SetViewHeight(def, 100);
    Camera_BuildView3D(def, 50, 50);
    GR_View_SetCamera(0, 0, 320, 240, 0);
    EXPECT_TRUE(Camera_IsPerspective(def));
    EXPECT_FLOAT_EQ(Camera_GetViewWidth(def), 320);
    EXPECT_EQ(UsedPoolEntries(), 0);
    EXPECT_EQ(Camera_GetActiveId(), g_DefaultCameraId);
    // With no active camera and the default one destroyed, setting a rectangle changes nothing.
    Camera_SetActive(-1);
    Camera_Destroy(g_DefaultCameraId);
    GR_View_SetCamera(0, 0, 320, 240, 0);
    EXPECT_EQ(Camera_GetActiveId(), -1);
    EXPECT_EQ(UsedPoolEntries(), 0);
}

}  // namespace

// The GUI pass draws in 2D; 3D comes back after the cursor with the depth test on, while the
// perspective choice of the script is kept.
TEST_F(FrameRender, ThreeDComesBackAfterTheGuiWithTheDepthTestAndTheScriptsPerspective) {
    // Only event 64 is handled, to see whether 3D is on inside it.
    ASSERT_TRUE(LoadObjects({Obj("drawn", -100, DrawEvents({64}))}));
    Open(320, 240, 320, 240);
    MakeAt(100001, 0, 0);
    bool threeDInGui = true;
    g_hook = [&](int, CInstance*) { threeDInGui = GR_3D_IsEnabled(); };
    // 3D on, depth test off and orthographic, so the frame must turn the test back on and keep
    // perspective off.
    GR_3D_Enable(true);
    GR_3D_SetHidden(false);
    GR_3D_SetPerspective(false);
    GR_Frame_Render();
    EXPECT_FALSE(threeDInGui);
    EXPECT_TRUE(GR_3D_IsEnabled());
    EXPECT_TRUE(g_GRSwitches.hidden) << "the next frame starts with the depth test on";
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_ZTESTENABLE), 1u);
    EXPECT_FALSE(g_GRSwitches.perspective);
    // 3D off again for later tests.
    GR_3D_Enable(false);
}

}  // namespace ZK_UNITY_ID
