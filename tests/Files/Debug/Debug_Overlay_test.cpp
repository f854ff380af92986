// The debug overlay on the recording device with an injected clock: the frame's statistics, what it
// draws, the state it leaves and the taps that open its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Debug/Debug_Overlay.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/Graphics_Texture.h"
#include "IO/IO_Main.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"
#include "Support/Support_Timer.h"

namespace ZK_UNITY_ID {

namespace {

// The fake clock's time in microseconds. Clock hands it to Timer_SetClock, so a frame lasts
// exactly what a test adds to g_now.
uint64_t g_now = 0;
uint64_t Clock() { return g_now; }

class OverlayTest : public ::testing::Test {
protected:
    // The clock is injected before anything reads the time. The overlay flags are saved and zeroed
    // so that each test starts with the overlay off. The font image is registered before the rig
    // opens, because the font texture is made along with the device. lastFrameDuration is zeroed
    // so the display rate counts only the frame's work unless a test sets a present time.
    void SetUp() override {
        Timer_SetClock(Clock);
        g_now = 1000000;
        flags_ = g_OptDebugOverlayFlags;
        g_OptDebugOverlayFlags = 0;
        GR_BuiltinImages_Register();   // the font image
        ASSERT_TRUE(rig_.Open(kW, kH));
        device_ = rig_.Recording();
        ASSERT_NE(device_, nullptr);
        g_D3D.lastFrameDuration = 0;
    }
    void TearDown() override {
        g_OptDebugOverlayFlags = flags_;
        Timer_SetClock(nullptr);
        // OverlayTaps points g_RunRoom at a room owned by the fixture, so it is cleared before
        // that room goes away.
        g_RunRoom = nullptr;
    }
    // One frame whose work lasts `micros`, with the markers the frame step places.
    void Frame(uint64_t micros) {
        DebugOverlay_BeginFrame();
        DebugOverlay_PushMarker(0xFF00FF00u, "IO&Zeko");
        // The work is split so that its two parts add back to exactly `micros`: 1001 gives 500,
        // then 1001 - 500 = 501.
        g_now += micros / 2;
        DebugOverlay_PopMarker();
        DebugOverlay_PushMarker(0xFF00FFFFu, "Draw");
        g_now += micros - micros / 2;
        DebugOverlay_PopMarker();
        DebugOverlay_EndFrame();
    }
    static constexpr int kW = 640, kH = 480;
    // The recording backend keeps what is drawn, so the tests read back vertices and bound
    // textures instead of pixels.
    rig::EngineRig rig_{GR_Backend::Recording};
    gpu::RecordingDevice* device_ = nullptr;
    int flags_ = 0;
};

TEST_F(OverlayTest, AFrameOf16666MicrosecondsFillsAQuarterOfTheBar) {
    // Flag 2 is the FPS bar.
    g_OptDebugOverlayFlags = 2;
    rig::DrawnVertices(device_);
    Frame(16666);
    EXPECT_FLOAT_EQ(DebugOverlay_FpsReal(), 1000000.0f / 16666.0f);
    // 1000000 / 16666 = 60.0024 frames a second, which the integer rate shows as 60.
    EXPECT_NEAR(DebugOverlay_FpsReal(), 60.0024f, 0.0001f);
    EXPECT_EQ(g_RunLoop.fpsReal, DebugOverlay_FpsReal());
    EXPECT_EQ(DebugOverlay_Rate(), 60);
    const std::vector<BatchVertex> v = rig::DrawnVertices(device_);
    // "Total" (0xFF000080, red and blue exchanged for the batch) is the first quad.
    std::vector<BatchVertex> total, ticks;
    for (const BatchVertex& p : v) {
        if (p.colour == 0xFF800000u) total.push_back(p);
        if (p.colour == 0xFFFFFFFFu && p.z == 0.4f) ticks.push_back(p);
    }
    // One quad is two triangles, so six vertices.
    ASSERT_EQ(total.size(), 6u);
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const BatchVertex& p : total) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    EXPECT_FLOAT_EQ(left, 0.0f);
    // A 16666 µs frame reaches a quarter of the 640-pixel width, x = 160, so the full bar spans
    // four such frames.
    EXPECT_NEAR(right, kW / 4.0f, 0.05f);
    EXPECT_FLOAT_EQ(top, 10.0f);
    EXPECT_FLOAT_EQ(bottom, 20.0f);
    // Ten white vertices at z 0.4 are five tick lines of two ends each, at x = 0, 160, 320, 480
    // and 640, running from y 8 to y 20.
    ASSERT_EQ(ticks.size(), 10u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(ticks[static_cast<size_t>(k * 2)].x, static_cast<float>(k * (kW / 4)));
        EXPECT_FLOAT_EQ(ticks[static_cast<size_t>(k * 2)].y, 8.0f);
        EXPECT_FLOAT_EQ(ticks[static_cast<size_t>(k * 2 + 1)].y, 20.0f);
    }
}

// The display rate counts the previous frame's present time; fps_real only the frame's work. A frame
// the clock does not see pass counts as one microsecond.
TEST_F(OverlayTest, RatesOfFramesWithAndWithoutPresentTime) {
    // The rate is 1000000 / (work + present) and fps_real is 1000000 / work. For example, 20000 +
    // 30000 gives 20 and 1000000 / 20000 gives 50. Zero work is taken as 1 µs, which gives 1000000
    // for both.
    struct Case {
        uint64_t work;
        int64_t present;
        int rate;
        float fpsReal;
    } cases[] = {
        {10000, 0, 100, 100.0f},
        {5000, 5000, 100, 200.0f},
        {0, 0, 1000000, 1000000.0f},
        {20000, 30000, 20, 50.0f},
    };
    for (const Case& c : cases) {
        // This is the previous frame's present time, set before the frame that counts it.
        g_D3D.lastFrameDuration = c.present;
        Frame(c.work);
        EXPECT_EQ(DebugOverlay_Rate(), c.rate) << c.work << " + " << c.present;
        EXPECT_FLOAT_EQ(DebugOverlay_FpsReal(), c.fpsReal) << c.work;
    }
}

TEST_F(OverlayTest, StatisticsCountFromTheHundredAndFirstFrame) {
    TErrStreamConsole summary;
    tagIConsole* saved = dbg_output_csol;
    dbg_output_csol = &summary;
    const std::string dashes(63, '-');
    // After only 50 frames the statistics have not started, so the summary shows the starting
    // value 30 for min, max and average.
    for (int i = 0; i < 50; ++i) Frame(10000);
    DebugOverlay_PrintFpsSummary();
    EXPECT_EQ(std::string(summary.Text()), dashes + "\nminFPS, maxFPS, avgFPS\n30, 30, 30\n" + dashes + "\n");

    DebugOverlay_Reset();
    // Frames 101 to 300 run at 100 fps. The average halves its distance to 100 on each step: 30,
    // 65, 82, 91, 95, 97, 98, 99, and then it stays at 99 because (99 + 100) / 2 = 99 in integers.
    for (int i = 0; i < 300; ++i) Frame(10000);
    int lowest, highest, average;
    DebugOverlay_Statistics(&lowest, &highest, &average);
    EXPECT_EQ(lowest, 100);
    EXPECT_EQ(highest, 100);
    EXPECT_EQ(average, 99) << "halved towards 100 from 30 in integers";
    EXPECT_EQ(DebugOverlay_FrameNumber(), 300);
    dbg_output_csol = saved;
}

TEST_F(OverlayTest, OffItStillMeasuresAndDrawsNothing) {
    rig::DrawnVertices(device_);
    for (uint64_t work : {8000u, 25000u}) {
        Frame(work);
        // With the overlay off, markers are still recorded. Marker 0 is the frame's "Total", which
        // spans the whole work, and the two pushed markers follow it.
        ASSERT_EQ(DebugOverlay_MarkerCount(), 3);
        EXPECT_STREQ(DebugOverlay_Marker(0)->name, "Total");
        EXPECT_EQ(DebugOverlay_Marker(0)->end - DebugOverlay_Marker(0)->start, work);
        EXPECT_STREQ(DebugOverlay_Marker(2)->name, "Draw");
        EXPECT_FLOAT_EQ(DebugOverlay_FpsReal(), 1000000.0f / static_cast<float>(work));
    }
    EXPECT_EQ(device_->drawCount(), 0u);
}

TEST_F(OverlayTest, MarkersBeyond1024AreDroppedAndTheirPopsCloseTheInnermost) {
    DebugOverlay_BeginFrame();
    // Total plus 1023 pushes fills the 1024 places, and the remaining 76 pushes are dropped.
    for (int i = 0; i < 1100; ++i) DebugOverlay_PushMarker(0xFF112233u, "m");
    EXPECT_EQ(DebugOverlay_MarkerCount(), 1024);
    g_now += 7;
    DebugOverlay_PopMarker();
    // The pop belonging to a dropped push closes the innermost stored marker, so marker 1023 gets
    // the 7 µs.
    EXPECT_EQ(DebugOverlay_Marker(1023)->end - DebugOverlay_Marker(1023)->start, 7u);
    DebugOverlay_EndFrame();
}

// The game's next frame starts from the state it left, whatever the overlay drew.
TEST_F(OverlayTest, EndFrameLeavesTheDrawingStateAsItFoundIt) {
    DeviceTexture* gameTexture = GR_Texture_CreateBuiltin(1);
    ASSERT_NE(gameTexture, nullptr);
    // Flags 0x13 are the bits the tap test calls panel (1), FPS (2) and audio (0x10), so the
    // overlay draws the most here.
    for (int flags : {0, 0x13}) {
        g_OptDebugOverlayFlags = flags;
        DebugOverlay_BeginFrame();
        float view[16], proj[16], world[16];
        rig::View2D(32, 16, 320, 240, view, proj);
        GR_Matrix_Identity(world);
        world[12] = 5;
        GR_Matrix_Set(GR_MATRIX_VIEW, view);
        GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
        GR_Matrix_Set(GR_MATRIX_WORLD, world);
        GR_State_SetRenderState(GR_RS_ZTESTENABLE, 1);
        GR_State_SetRenderState(GR_RS_CULLMODE, 2);
        GR_Texture_Bind(0, gameTexture);
        // As stored: the projection carries the device's half-pixel shift.
        GR_Matrix_Get(GR_MATRIX_PROJECTION, proj);
        uint8_t before[35 * 4], after[35 * 4];
        // The whole 140-byte render state is compared byte for byte. The bound texture is checked
        // both on the engine side and on the device.
        GR_State_WriteToBuffer(before);
        gpu::Texture* boundBefore = device_->boundTexture(0);
        DebugOverlay_EndFrame();
        GR_State_WriteToBuffer(after);
        EXPECT_EQ(std::vector<uint8_t>(before, before + sizeof before), std::vector<uint8_t>(after, after + sizeof after))
            << flags;
        float m[16];
        GR_Matrix_Get(GR_MATRIX_VIEW, m);
        EXPECT_TRUE(std::equal(m, m + 16, view)) << flags;
        GR_Matrix_Get(GR_MATRIX_PROJECTION, m);
        EXPECT_TRUE(std::equal(m, m + 16, proj)) << flags;
        GR_Matrix_Get(GR_MATRIX_WORLD, m);
        EXPECT_TRUE(std::equal(m, m + 16, world)) << flags;
        EXPECT_EQ(GR_Texture_Bound(0), gameTexture) << flags;
        EXPECT_EQ(device_->boundTexture(0), boundBefore) << flags;
    }
    GR_Texture_Free(gameTexture);
}

class OverlayTaps : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // Twice the window is the default port size for these tests. The loop in the first tap
        // test also tries other sizes.
        UsePort(2);
        g_RunRoom = &room_;
    }
    // View 0's port at `scale` times the window: the taps must not depend on it.
    void UsePort(float scale) {
        room_.enableViews = true;
        room_.views[0].visible = true;
        // The port is made different from the window so that the taps are shown to map through the
        // window and the drawing area, not through view 0's port.
        room_.views[0].wport = static_cast<int>(scale * kW);
        room_.views[0].hport = static_cast<int>(scale * kH);
    }
    // A release of button 1 at a pixel of the drawing area (here the window's size), then the frame.
    void TapAt(float x, float y) {
        g_IOStep.mouseX[0] = static_cast<int32_t>(x);
        g_IOStep.mouseY[0] = static_cast<int32_t>(y);
        g_IOStep.mouseReleased[0] = 1;
        Frame(1000);
        g_IOStep.mouseReleased[0] = 0;
    }
    // The centre of a cell of the window's 10 × 10 grid.
    void TapCell(int column, int row) { TapAt((column + 0.5f) * kW / 10, (row + 0.5f) * kH / 10); }
    void Panel() {
        // The seven corner taps that open the panel (flag 1): top left, top right, bottom right,
        // bottom left, top left, bottom right, bottom left.
        const int cells[7][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 9}, {0, 9}};
        for (const auto& c : cells) TapCell(c[0], c[1]);
    }
    CRoom room_;
};

TEST_F(OverlayTaps, SequencesOpenThePanelAndTheMenuAndCloseShutsBoth) {
    // The whole grid and CLOSE are reachable whatever view 0's port is: half the window (the game's
    // case, where the corner cells used to be out of reach), the window's size and twice it.
    for (float scale : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        UsePort(scale);
        g_OptDebugOverlayFlags = 0;
        // A wrong tap in the middle starts the sequence over.
        TapCell(0, 0), TapCell(9, 0), TapCell(9, 9), TapCell(5, 5);
        TapCell(0, 9), TapCell(0, 0), TapCell(9, 9), TapCell(0, 9);
        EXPECT_EQ(g_OptDebugOverlayFlags, 0);
        // Tolerance of one cell.
        TapCell(1, 1), TapCell(8, 0), TapCell(9, 8), TapCell(0, 9), TapCell(0, 0), TapCell(9, 9);
        EXPECT_EQ(g_OptDebugOverlayFlags, 0);
        TapCell(1, 8);
        EXPECT_EQ(g_OptDebugOverlayFlags, 1);

        // Centre, then each edge's middle (left, right, top, bottom) with the centre in between,
        // sets the menu bit 8.
        const int menu[8][2] = {{5, 5}, {0, 5}, {5, 5}, {9, 5}, {5, 5}, {5, 0}, {5, 5}, {5, 9}};
        for (const auto& c : menu) TapCell(c[0], c[1]);
        EXPECT_EQ(g_OptDebugOverlayFlags, 1 | 8);
        TapAt(40, 18);  // FPS
        EXPECT_EQ(g_OptDebugOverlayFlags, 1 | 2 | 8);
        TapAt(40, 38);  // AUDIO
        EXPECT_EQ(g_OptDebugOverlayFlags, 1 | 2 | 8 | 0x10);
        // A second tap on AUDIO turns it off again. CLOSE then clears the panel and menu bits but
        // leaves FPS (2) on.
        TapAt(40, 38);
        TapAt(kW - 50, 88);  // CLOSE
        EXPECT_EQ(g_OptDebugOverlayFlags, 2);
    }
}

// No tap is taken while the window or the drawing area has no size (headless, minimised).
TEST_F(OverlayTaps, NoTapsWithoutAWindowSize) {
    for (int which = 0; which < 2; ++which) {
        const GR_WindowState saved = g_GRWindow;
        // Case 0 zeroes the client area and case 1 zeroes the windowed size. With either one zero,
        // the panel sequence and the far-off tap at 2e9 change nothing.
        if (which == 0) g_GRWindow.clientW = g_GRWindow.clientH = 0;
        else g_GRWindow.windowedW = g_GRWindow.windowedH = 0;
        Panel();
        TapAt(2e9f, 2e9f);
        EXPECT_EQ(g_OptDebugOverlayFlags, 0) << which;
        g_GRWindow = saved;
    }
    // Once the sizes are restored, the same sequence opens the panel, which shows the earlier
    // refusals came from the zero sizes.
    Panel();
    EXPECT_EQ(g_OptDebugOverlayFlags, 1);
}

TEST_F(OverlayTest, PanelLines) {
    const GeneralInfo saved = g_General;
    char name[] = "Vorlo";
    g_General.gameName = name;
    g_General.major = 1;
    g_General.minor = 4;
    // Panel and menu are on but FPS (2) and audio (0x10) are off, so their lines read OFF.
    g_OptDebugOverlayFlags = 1 | 8;
    for (bool marked : {false, true}) {
        // The data mark shows as the version line's last character: '*' when marked, a space when
        // not.
        Object_SetDataMarked(marked);
        DebugOverlay_Record(true);
        Frame(1000);
        std::vector<std::string> texts;
        for (const DebugOverlayCall& c : DebugOverlay_Recorded()) texts.push_back(c.text);
        const std::string version = std::string("Zeko Games Runner v1.0(999)[r32908]") + (marked ? '*' : ' ');
        EXPECT_NE(std::find(texts.begin(), texts.end(), version), texts.end()) << marked;
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Game : Vorlo v1.4"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "CLOSE"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "FPS : OFF"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "AUDIO : OFF"), texts.end());
    }
    DebugOverlay_Record(false);
    Object_SetDataMarked(false);
    // Only the three fields the test changed are put back.
    g_General.gameName = saved.gameName;
    g_General.major = saved.major;
    g_General.minor = saved.minor;
}

TEST_F(OverlayTest, OneFontTextureForTheOverlayAndTheDefaultFont) {
    DeviceTexture* font = DebugOverlay_FontTexture();
    ASSERT_NE(font, nullptr) << "made when the device was";
    EXPECT_EQ(font->width, 256);
    EXPECT_EQ(font->height, 128);
    // Init and creating the default font both reuse the 256 × 128 texture made with the device,
    // and shutting down the text drops it for both.
    DebugOverlay_Init();
    EXPECT_EQ(DebugOverlay_FontTexture(), font);
    EXPECT_FLOAT_EQ(DebugOverlay_LineHeight(), 15.0f);
    GR_Text_CreateDefaultFont();
    EXPECT_EQ(DebugOverlay_FontTexture(), font);
    GR_Text_Shutdown();
    EXPECT_EQ(DebugOverlay_FontTexture(), nullptr);
}

TEST(OverlayText, WidthsAreTheGlyphsOfAtMostTheLimit) {
    // Each glyph is 7 pixels wide: "MMM" is 21, a limit of 2 characters gives 14, and 0x90 (144)
    // adds nothing, so "a", 0x90, "b" is 14.
    EXPECT_FLOAT_EQ(DebugOverlay_TextWidth("MMM"), 21.0f);
    EXPECT_FLOAT_EQ(DebugOverlay_TextWidth("MMMMM", 2), 14.0f);
    EXPECT_FLOAT_EQ(DebugOverlay_TextWidth("a\x90" "b"), 14.0f) << "codes above 136 have no glyph";
    EXPECT_FLOAT_EQ(DebugOverlay_TextWidth(nullptr), 0.0f);
}

}  // namespace

}  // namespace ZK_UNITY_ID
