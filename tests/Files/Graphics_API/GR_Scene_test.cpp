// A 384 x 216 legacy room written by the data-file writer and started as the runner starts it: a
// tiled background strip, a foreground, tiles at three depths, instances tied with tiles and a
// particle system, and a view following an instance. On the recording device the drawn vertices give
// the merge order and draw depths; on the OpenGL device a few pixels of the presented frame are
// checked.
#include <gtest/gtest.h>

#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Files/Graphics_API/RepresentativeRoom.h"
#include "Files/Room/RoomTestSupport.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Files/Graphics_API/ParticleProbe.h"
#include "Particle/Particle_Main.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

using namespace roomtest;

namespace {

constexpr int kW = 384, kH = 216;
// Colours: script colours (BGR) as set, and as the device reads them back (ARGB).
constexpr uint32_t kPlayerBgr = 0x00FF00, kDeepBgr = 0xFF00FF;
constexpr uint32_t kRoomColour = 0x102040;

class LegacyScene : public RoomTest {
protected:
    void TearDown() override {
        if (g_D3D.device && g_D3D.sceneDepth > 0) GR_D3D_EndFrame(false);
        Particle_Shutdown();   // the systems' shape textures go with the device
        RoomTest::TearDown();
    }

    // Opens the device, loads and starts the room. Returns false when no device could be made.
    bool Start(GR_Backend backend) {
        g_GROptions.backend = backend;
        g_GROptions.gameOptionFlags = 0;
        if (backend == GR_Backend::OpenGL) {
            GR_Window_Create(kW, kH);
            if (!g_GRWindow.window) return false;
        } else {
            g_GRWindow.clientW = g_GRWindow.windowedW = kW;
            g_GRWindow.clientH = g_GRWindow.windowedH = kH;
        }
        if (!GR_D3D_Init(kW, kH, 0)) return false;
        g_GRAppSurface.requestedW = kW;
        g_GRAppSurface.requestedH = kH;
        g_GRAppSurface.inUse = false;

        const int back = Solid(8, 8, 0x808080), fore = Solid(8, 8, 0x00FFFF), white = Solid(16, 16, 0xFFFFFF);
        zkdata::ObjectEntry player = Object("player", {{8, 0}});
        player.depth = 10;
        zkdata::ObjectEntry deep = Object("deep", {{8, 0}});
        deep.depth = 20000;
        zkdata::RoomEntry r;
        r.name = "scene";
        r.width = 768;
        r.height = kH;
        r.colour = kRoomColour;
        r.flags = 1;   // views on
        // visible, foreground, index, x, y, htiled, vtiled, hspeed, vspeed, stretch
        r.backgrounds = {{1, 0, back, 0, 200, 1, 0, 0, 0, 0}, {1, 1, fore, 404, 24, 0, 0, 0, 0, 0}};
        // visible, view x y w h, port x y w h, borders, speeds, followed object
        r.views = {{1, 0, 0, kW, kH, 0, 0, kW, kH, 100, 0, -1, -1, 0}};
        r.instances = {Inst(0, 100001, 500, 100), Inst(1, 100002, 300, 150)};
        auto tile = [&](int x, int y, int depth, int id, uint32_t colour) {
            zkdata::RoomTileRecord t;
            t.x = x, t.y = y, t.background = white, t.depth = depth, t.id = id, t.colour = colour;
            return t;
        };
        r.tiles = {tile(400, 20, -5, 10000001, 0xFFFFFF00u), tile(496, 96, 10, 10000002, 0xFFFF0000u),
                   tile(296, 146, 20000, 10000003, 0xFF0000FFu)};
        LoadGame({player, deep}, {r}, {0});
        if (HasFatalFailure()) return false;
        hook_ = [](int, CInstance* self) {
            if (event_type != 8 || event_number != 0) return;
            GR_Draw_SetColour(self->object_index == 0 ? kPlayerBgr : kDeepBgr);
            GR_Draw_Rectangle(self->x - 8, self->y - 8, self->x + 7, self->y + 7, false);
        };
        Run_GameStart();
        system_ = probe::ParticleSystem();
        Particle_SystemDepth(system_, 10);
        probe::Clear();
        return g_RunRoom != nullptr && GR_D3D_BeginFrame();
    }

    static int Solid(int w, int h, uint32_t bgr) {
        int index = Background_CreateEmpty();
        Background_Find(index)->CreateFromColour(w, h, bgr, false);
        return index;
    }

    int system_ = -1;
};

TEST_F(LegacyScene, TheDrawLogMergesByDepthWithTheCapAndTheBackgroundsAroundIt) {
    ASSERT_TRUE(Start(GR_Backend::Recording));
    gpu::RecordingDevice* d = dynamic_cast<gpu::RecordingDevice*>(g_D3D.device);
    bool particlesBeforePlayer = true;
    hook_ = [&, draw = hook_](int h, CInstance* self) {
        if (self->object_index == 0 && event_type == 8 && event_number == 0)
            particlesBeforePlayer = !probe::Drawn().empty();
        draw(h, self);
    };
    // Newer data keeps each draw's depth on its vertices, which shows the depth every run drew at;
    // the merge order is the same for both.
    const uint32_t major = g_General.major;
    g_General.major = 2;
    d->clearCalls();
    probe::Clear();
    GR_Frame_Render();
    g_General.major = major;
    const std::vector<int> drawnSystems = probe::Drawn();
    // One entry per run of vertices of one colour (BGR of the vertex) and depth.
    struct Run {
        uint32_t bgr;
        float z;
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;
    for (const BatchVertex& v : rig::DrawnVertices(d)) {
        if (probe::IsProbe(v.colour)) continue;
        const uint32_t rgb = v.colour & 0xFFFFFF, bgr = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
        if (runs.empty() || runs.back().bgr != bgr || runs.back().z != v.z) runs.push_back({bgr, v.z});
    }
    // Back strip at 12000; the deep instance before its tied tile, both capped at 11000; the player
    // before the particles and its tied tile; the shallow tile; the foreground at -12000; then the
    // application surface shown in the window at the depth the room left (-13000).
    EXPECT_EQ(runs, (std::vector<Run>{{0xFFFFFF, 12000},
                                      {kDeepBgr, 11000},
                                      {0x0000FF, 11000},
                                      {kPlayerBgr, 10},
                                      {0xFF0000, 10},
                                      {0xFFFF00, -5},
                                      {0xFFFFFF, -12000},
                                      {0xFFFFFF, -13000}}));
    EXPECT_FALSE(particlesBeforePlayer);
    EXPECT_EQ(drawnSystems, std::vector<int>{system_});
    // The view followed the player at x 500 to keep it 100 pixels inside its right edge.
    EXPECT_FLOAT_EQ(g_RunRoom->views[0].xview, 216);
    EXPECT_FLOAT_EQ(g_RunRoom->views[0].yview, 0);
}

TEST_F(LegacyScene, ThePresentedFrameShowsTheViewOfTheRoom) {
    if (!Start(GR_Backend::OpenGL)) GTEST_SKIP() << "no OpenGL device";
    GR_Frame_Render();
    GR_Draw_Flush();
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
    int rw = kW, rh = kH;
    uint32_t* block = GR_Screen_ReadPixels(kW, kH, 0, 0, &rw, &rh);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(rw * rh, kW * kH);
    px.assign(block, block + px.size());
    MM_Free(block);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * kW + x]; };
    // Window x = room x - 216.
    struct Case {
        int x, y;
        uint32_t argb;
        const char* what;
    } cases[] = {
        {10, 190, 0xFF402010u, "room colour"},
        {10, 204, 0xFF808080u, "background strip, first tile"},
        {370, 204, 0xFF808080u, "background strip, far tile"},
        {278, 94, 0xFF00FF00u, "player outside its tile"},
        {284, 100, 0xFF0000FFu, "tile over the player at the same depth"},
        {78, 144, 0xFFFF00FFu, "deep instance outside its tile"},
        {84, 150, 0xFFFF0000u, "tile over the deep instance at the same depth"},
        {186, 22, 0xFF00FFFFu, "shallow tile"},
        {190, 26, 0xFFFFFF00u, "foreground over the shallow tile"},
        {300, 100, 0xFF402010u, "nothing drawn right of the player's tile"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.argb) << c.what << " at " << c.x << "," << c.y;
}

}  // namespace

namespace {

// The benchmark's representative room stays within 40 draw calls and 20 texture switches a frame.
TEST(RepresentativeRoomFrame, StaysWithinItsDrawCallsAndTextureSwitches) {
    rig::EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(1536, 864, GR_OPTION_INTERPOLATE | GR_OPTION_KEEP_ASPECT));
    rig::RepresentativeRoom room;
    ASSERT_TRUE(room.Build());
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(GR_D3D_BeginFrame());
        r.Recording()->clearCalls();
        GR_Frame_Render();
        GR_Draw_Flush();
        const gpu::FrameStats stats = g_D3D.device->frameStats();
        std::vector<BatchVertex> drawn = rig::DrawnVertices(r.Recording());
        GR_D3D_EndFrame(false);
        // Every tile, sprite and glyph is drawn: 650 quads plus the background and the present.
        EXPECT_GE(drawn.size(), 6u * (rig::RepresentativeRoom::kTiles + rig::RepresentativeRoom::kSprites +
                                      rig::RepresentativeRoom::kGlyphs));
        EXPECT_LE(stats.drawCalls, 40u);
        EXPECT_LE(stats.textureSwitches, 20u);
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
