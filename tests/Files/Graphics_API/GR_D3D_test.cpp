// Device creation, reset, recovery, the frame cycle, pacing, views and culling, on the recording
// device (no GL needed for the logic).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics_API/Graphics_API.h"
#include "Services/Console.h"

namespace ZK_UNITY_ID {

namespace {

using rig::EngineRig;
using Lines = std::vector<std::string>;

// The log of a successful 320×200 creation with default options. Other tests copy it and insert a
// line, or index into it: entry 0 is the interface, entry 3 the resolution and entry 5 the device
// line.
const Lines kCreation = {
    "Enable DwmEnableMMCSS",
    "Create D3D9Ex interface",
    "Enumerate Adapters",
    "Selected Resolution: 320x200",
    "Prepare to create device",
    "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing",
    "Creating screen render target",
    "Get Device Caps",
    "Graphics initialisation end...",
};

// Counts the recorded device calls of one kind, for example how many Reconfigure calls a recovery
// made.
int Count(const gpu::RecordingDevice* d, gpu::Op op) {
    int n = 0;
    for (const gpu::Call& c : d->calls()) n += c.op == op;
    return n;
}

// With default options the run takes the D3D9Ex path, uses copy swap, one back buffer, immediate
// presentation and D24S8. The recording device reports one adapter with three modes. A requestedW
// of -1 means no resize is pending. The multisample mask 2|4 is the offer that the reset test
// relies on.
TEST(DeviceCreation, PrintsItsStepsInOrder) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(320, 200));
    EXPECT_EQ(r.Lines(), kCreation);
    EXPECT_FALSE(g_D3D.plainD3D9);
    EXPECT_EQ(g_D3D.pp.swapEffect, GR_SWAPEFFECT_COPY);
    EXPECT_EQ(g_D3D.pp.backBufferCount, 1);
    EXPECT_EQ(g_D3D.pp.presentationInterval, GR_PRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(g_D3D.pp.autoDepthStencilFormat, gpu::DepthFormat::D24S8);
    EXPECT_EQ(g_D3D.backBufferWidth, 320);
    EXPECT_EQ(g_D3D.backBufferHeight, 200);
    EXPECT_EQ(g_D3D.device->backBuffer()->width, 320);
    EXPECT_EQ(g_D3D.renderTargetCount, 4);
    EXPECT_EQ(g_D3D.multisampleMask, 2u | 4u);
    EXPECT_EQ(g_GRWindow.requestedW, -1);
    EXPECT_EQ(g_D3D.adapterCount, 1);
    EXPECT_EQ(g_D3D.adapters[0].modeCount, 3);
    EXPECT_EQ(g_D3D.viewportW, 320);
}

// The software option changes only the wording of log entry 5 and the behaviour flag. The VSYNC
// flag changes the presentation interval to the default and gives the device a swap interval of 1.
TEST(DeviceCreation, SoftwareVertexProcessingAndVsyncFromTheFlags) {
    EngineRig r(GR_Backend::Recording);
    g_GROptions.software = true;
    ASSERT_TRUE(r.Open(320, 200, GR_OPTION_VSYNC));
    EXPECT_EQ(r.Lines()[5], "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Software vertex processing");
    EXPECT_EQ(g_D3D.behaviour, GR_CREATE_SOFTWARE_VERTEX);
    EXPECT_EQ(g_D3D.pp.presentationInterval, GR_PRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(g_D3D.device->settings().swapInterval, 1);
}

// Without the compositor, log entry 0 names the plain D3D9 interface, and alternate sync ends up
// off even though it was requested.
TEST(DeviceCreation, WithoutTheCompositorAlternateSyncIsForcedOff) {
    EngineRig r(GR_Backend::Recording);
    g_GROptions.desktopCompositor = false;
    g_GROptions.alternateSyncMethod = true;
    ASSERT_TRUE(r.Open(320, 200));
    EXPECT_TRUE(g_D3D.plainD3D9);
    EXPECT_FALSE(g_D3D.alternateSync);
    EXPECT_EQ(r.Lines()[0], "Create D3D9 interface");
    EXPECT_EQ(g_D3D.pp.swapEffect, GR_SWAPEFFECT_COPY);
}

// The single injected creation failure is absorbed by a retry that writes no log line. That retry
// ends on copy swap, one back buffer and no flip model.
TEST(DeviceCreation, AlternateSyncFallsBackToCopySilently) {
    EngineRig r(GR_Backend::Recording);
    g_GROptions.manualVsync = true;
    gpu::FailNext(gpu::FaultPoint::CreateDevice);
    ASSERT_TRUE(r.Open(320, 200));
    EXPECT_EQ(r.Lines(), kCreation) << "no extra line";
    EXPECT_FALSE(g_D3D.alternateSync);
    EXPECT_EQ(g_D3D.pp.swapEffect, GR_SWAPEFFECT_COPY);
    EXPECT_EQ(g_D3D.pp.backBufferCount, 1);
    EXPECT_FALSE(g_D3D.device->settings().flipModel);
}

// Without alternate sync, one failure is enough to reach the last resort; with it, two are needed,
// so alternate sync adds one attempt in front. The last resort logs its own line right after the
// normal device line (index 6) and uses D16, discard and software processing.
TEST(DeviceCreation, LastResortIsD16DiscardAndSoftwareProcessing) {
    struct Case {
        bool alternateSync;
        int failures;
    } cases[] = {{false, 1}, {true, 2}};
    for (const Case& c : cases) {
        EngineRig r(GR_Backend::Recording);
        g_GROptions.alternateSyncMethod = c.alternateSync;
        gpu::FailNext(gpu::FaultPoint::CreateDevice, c.failures);
        ASSERT_TRUE(r.Open(320, 200));
        Lines want = kCreation;
        want.insert(want.begin() + 6,
                    "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing");
        EXPECT_EQ(r.Lines(), want) << c.failures;
        EXPECT_EQ(g_D3D.pp.autoDepthStencilFormat, gpu::DepthFormat::D16);
        EXPECT_EQ(g_D3D.pp.swapEffect, GR_SWAPEFFECT_DISCARD);
        EXPECT_EQ(g_D3D.chosenSwapEffect, GR_SWAPEFFECT_DISCARD);
        EXPECT_EQ(g_D3D.behaviour, GR_CREATE_SOFTWARE_VERTEX);
        EXPECT_EQ(g_D3D.device->settings().depth, gpu::DepthFormat::D16);
    }
}

// Sends console output to stderr, which is the stream EXPECT_EXIT matches its regular expression
// against.
class StderrConsole : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override { vfprintf(stderr, fmt, ap); }
};

// The threadsafe style re-runs the test in a fresh child process. With alternate sync on, three
// creation failures exhaust every fallback, so the child must exit with code 1 after printing the
// fatal error text.
TEST(DeviceCreationDeathTest, FailureOfEveryFallbackEndsTheRunThroughTheErrorPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EngineRig r(GR_Backend::Recording);
            StderrConsole err;
            main_csol = &err;
            g_GROptions.alternateSyncMethod = true;
            gpu::FailNext(gpu::FaultPoint::CreateDevice, 3);
            r.Open(320, 200);
        },
        ::testing::ExitedWithCode(1), "ERROR!!! :: #+\nFATAL ERROR in(.|\n)*\nFailed to create Direct3D Device. Please check");
}

// In full screen the back buffer takes the adapter mode's 1024×768, not the 384×216 requested, and
// both the window flags and the device setting record full screen.
TEST(DeviceCreation, FullScreenTakesTheAdapterModeSize) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(384, 216, GR_OPTION_FULLSCREEN));
    EXPECT_EQ(r.Lines()[3], "Selected Resolution: 1024x768");
    EXPECT_EQ(g_D3D.backBufferWidth, 1024);
    EXPECT_EQ(g_D3D.backBufferHeight, 768);
    EXPECT_FALSE(g_D3D.pp.windowed);
    EXPECT_TRUE(g_GRWindow.fullscreenWanted);
    EXPECT_EQ(g_GRWindow.shared.fullscreen, 1);
    EXPECT_TRUE(g_D3D.device->settings().fullscreen);
}

// Both description spellings, "Intel" and "INTEL", switch the device to manual clears and log a
// line; llvmpipe does not switch. The vanilla option blocks the switch. The intel option forces
// the switch without logging. Both flags are reset before each detection, so only the detection
// can set them.
TEST(DeviceCreation, IntelAdaptersSwitchToManualClearsUnlessVanilla) {
    struct Case {
        const char* description;
        bool intelOption, vanilla, manual, line;
    } cases[] = {
        {"Mesa Intel(R) UHD Graphics 620", false, false, true, true},
        {"Mesa INTEL(R) HD Graphics", false, false, true, true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, false, false, false},
        {"Mesa Intel(R) UHD Graphics 620", false, true, false, false},
        {"llvmpipe", true, false, true, false},
    };
    for (const Case& c : cases) {
        EngineRig r(GR_Backend::Recording);
        ASSERT_TRUE(r.Open(64, 64));
        g_D3D.manualClear = g_D3D.singleUseBuffers = false;
        g_GROptions.intel = c.intelOption;
        g_GROptions.vanillaGFX = c.vanilla;
        std::snprintf(g_D3D.adapters[0].description, sizeof g_D3D.adapters[0].description, "%s", c.description);
        size_t before = r.Lines().size();
        GR_D3D_DetectIntelAdapter();
        EXPECT_EQ(g_D3D.manualClear, c.manual) << c.description;
        EXPECT_EQ(g_D3D.singleUseBuffers, c.manual) << c.description;
        EXPECT_EQ(r.Lines().size() - before, c.line ? 1u : 0u) << c.description;
        if (c.line) {
            EXPECT_EQ(r.Lines().back(), "Switching to manual clears");
        }
    }
}

// With the compositor, either kind of loss is repaired by the next BeginFrame: one Reconfigure
// call and one surface release. Without the compositor, Lost is not repaired and the device's
// health stays as injected. BeginFrame still succeeds and opens one scene in every case.
TEST(DeviceLoss, TheNextFrameRecoversByTheRulesOfEachDevicePath) {
    struct Case {
        bool compositor;
        gpu::Health loss;
        bool recovers;
    } cases[] = {
        {true, gpu::Health::Lost, true},
        {true, gpu::Health::NeedsReset, true},
        {false, gpu::Health::Lost, false},
        {false, gpu::Health::NeedsReset, true},
    };
    for (const Case& c : cases) {
        EngineRig r(GR_Backend::Recording);
        g_GROptions.desktopCompositor = c.compositor;
        // A lambda with no captures can reach only static storage, so the counter is static and is
        // zeroed at the start of each case.
        static int released;
        released = 0;
        g_GRServices.releaseSurfaces = [] { ++released; };
        ASSERT_TRUE(r.Open(64, 32));
        gpu::RecordingDevice* d = r.Recording();
        d->injectLoss(c.loss);
        ASSERT_TRUE(GR_D3D_BeginFrame());
        EXPECT_EQ(Count(d, gpu::Op::Reconfigure), c.recovers ? 1 : 0) << c.compositor;
        EXPECT_EQ(released, c.recovers ? 1 : 0);
        EXPECT_EQ(d->health(), c.recovers ? gpu::Health::Ok : c.loss);
        EXPECT_EQ(g_D3D.sceneDepth, 1);
        GR_D3D_EndFrame(true);
    }
}

TEST(DeviceLoss, FailedResetsWalkTheirFallbacksAndLeaveTheDeviceLost) {
    EngineRig r(GR_Backend::Recording);
    g_GROptions.alternateSyncMethod = true;
    ASSERT_TRUE(r.Open(64, 32, GR_OPTION_VSYNC));
    gpu::RecordingDevice* d = r.Recording();
    g_D3D.pp.swapEffect = GR_SWAPEFFECT_COPY;   // as after a first reset without the flip model
    // Asks for 4 samples, so the first retry can be shown to keep multisampling.
    GR_D3D_SetMultisample(4);
    size_t before = r.Lines().size();

    // One failure: the retry without alternate sync works.
    d->injectLoss(gpu::Health::NeedsReset);
    gpu::FailNext(gpu::FaultPoint::Reset, 1);
    EXPECT_TRUE(GR_D3D_RecoverDevice());
    Lines all = r.Lines();
    Lines tail(all.begin() + before, all.end());
    EXPECT_EQ(tail, Lines{"Reset() Failed: 8876086C"});
    EXPECT_FALSE(g_D3D.alternateSync);
    EXPECT_EQ(d->settings().samples, 4);

    // Two failures without alternate sync: discard and no multisampling.
    before = r.Lines().size();
    // With alternate sync now off, a call makes at most two attempts. A failed first attempt logs
    // both lines, then retries with discard and no multisampling. Two failures therefore make the
    // call return false; a following call with one failure logs the same two lines and succeeds,
    // which gives the four lines below.
    gpu::FailNext(gpu::FaultPoint::Reset, 2);
    EXPECT_FALSE(GR_D3D_RecoverDevice());
    gpu::FailNext(gpu::FaultPoint::Reset, 1);
    EXPECT_TRUE(GR_D3D_RecoverDevice());
    all = r.Lines();
    tail.assign(all.begin() + before, all.end());
    EXPECT_EQ(tail, (Lines{"Reset() Failed: 8876086C", "Change SWAP+Multisample type effect, try Reset() again",
                           "Reset() Failed: 8876086C", "Change SWAP+Multisample type effect, try Reset() again"}));
    EXPECT_EQ(g_D3D.pp.swapEffect, GR_SWAPEFFECT_DISCARD);
    EXPECT_EQ(g_D3D.multisample, 0);
    EXPECT_EQ(d->settings().samples, 0);

    // Every attempt failing: the device stays lost and the next frame tries again.
    d->injectLoss(gpu::Health::NeedsReset);
    // Two failures use up every attempt of one recovery, so the first BeginFrame leaves the device
    // needing a reset. The next BeginFrame, with no failures left, repairs it.
    gpu::FailNext(gpu::FaultPoint::Reset, 2);
    GR_D3D_BeginFrame();
    EXPECT_EQ(d->health(), gpu::Health::NeedsReset);
    GR_D3D_EndFrame(false);
    GR_D3D_BeginFrame();
    EXPECT_EQ(d->health(), gpu::Health::Ok);
    GR_D3D_EndFrame(false);
}

// A placed user resize is consumed by the reset: the request goes back to -1 and placed is
// cleared. Going to full screen uses the mode size; coming back restores the saved 400×300 and
// clears restoreW to -1.
TEST(DeviceReset, SizesFollowTheRequestAndFullScreenRoundTrips) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(320, 200));
    // A user resize: the requested size becomes the back buffer and the windowed size.
    g_GRWindow.requestedW = 400;
    g_GRWindow.requestedH = 300;
    g_GRWindow.placed = true;
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(g_D3D.backBufferWidth, 400);
    EXPECT_EQ(g_D3D.backBufferHeight, 300);
    EXPECT_EQ(g_GRWindow.windowedW, 400);
    EXPECT_EQ(g_GRWindow.requestedW, -1);
    EXPECT_FALSE(g_GRWindow.placed);
    EXPECT_EQ(r.Recording()->backBuffer()->width, 400);
    EXPECT_EQ(g_D3D.viewportW, 400);

    // To full screen and back: the back buffer takes the mode size, then the saved size again.
    GR_Window_SetFullscreen(true);
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(g_D3D.backBufferWidth, 1024);
    EXPECT_EQ(g_GRWindow.shared.fullscreen, 1);
    EXPECT_TRUE(r.Recording()->settings().fullscreen);
    GR_Window_SetFullscreen(false);
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(g_D3D.backBufferWidth, 400);
    EXPECT_EQ(g_D3D.backBufferHeight, 300);
    EXPECT_EQ(g_GRWindow.restoreW, -1);
    EXPECT_EQ(g_GRWindow.shared.fullscreen, 0);
    EXPECT_FALSE(r.Recording()->settings().fullscreen);

    // A sample count the device does not offer (2 and 4 here) is dropped at the reset; counts that
    // are no power of two never count as offered, whatever bits they share with the offer.
    struct Case {
        int count, kept;
    } counts[] = {{8, 0}, {4, 4}, {6, 0}, {3, 0}, {-2, 0}, {2, 2}, {16, 0}};
    for (const Case& c : counts) {
        GR_D3D_SetMultisample(c.count);
        ASSERT_TRUE(GR_D3D_Reset());
        EXPECT_EQ(g_D3D.multisample, c.kept) << c.count;
        EXPECT_EQ(r.Recording()->settings().samples, c.kept) << c.count;
        EXPECT_EQ(r.Recording()->backBuffer()->samples, c.kept) << c.count;
    }
}

// The recorded calls between the pending reset and its return must be end frame, reconfigure,
// begin frame, with no present. The scene is left open, and the reset also leaves full screen at
// the original 320×200.
TEST(DeviceReset, ApplyPendingResetLeavesFullScreenAndReopensTheFrame) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(320, 200, GR_OPTION_FULLSCREEN));
    ASSERT_TRUE(GR_D3D_BeginFrame());
    r.Recording()->clearCalls();
    GR_D3D_ApplyPendingReset();
    EXPECT_FALSE(g_GRWindow.fullscreenWanted);
    EXPECT_FALSE(r.Recording()->settings().fullscreen);
    EXPECT_EQ(g_D3D.backBufferWidth, 320);
    EXPECT_EQ(g_D3D.sceneDepth, 1);
    std::vector<gpu::Op> ops;
    for (const gpu::Call& c : r.Recording()->calls())
        if (c.op == gpu::Op::EndFrame || c.op == gpu::Op::Reconfigure || c.op == gpu::Op::BeginFrame ||
            c.op == gpu::Op::Present)
            ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<gpu::Op>{gpu::Op::EndFrame, gpu::Op::Reconfigure, gpu::Op::BeginFrame}));
}

// Ending a frame without presenting still closes the scene but presents nothing. Script blue
// 0x00FF0000 reads back as 0x000000FF. The later clear to 0x0000FF, made outside any frame, leaves
// that pixel unchanged.
TEST(FrameCycle, EndWithoutPresentStillEndsTheSceneAndPacesButShowsNothing) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(64, 32));
    EXPECT_TRUE(GR_D3D_BeginFrame());
    EXPECT_EQ(g_D3D.sceneDepth, 1);
    GR_D3D_Clear(0x00FF0000, 1, 0, 0x1);   // script blue
    EXPECT_TRUE(GR_D3D_EndFrame(false));
    EXPECT_EQ(g_D3D.sceneDepth, 0);
    EXPECT_EQ(r.Recording()->presents(), 0);
    EXPECT_EQ(r.Screen(0, 0, 1, 1), std::vector<uint32_t>{0x000000FFu}) << "red and blue change places";
    GR_D3D_Clear(0x0000FF, 1, 0, 0x1);
    EXPECT_EQ(r.Screen(0, 0, 1, 1), std::vector<uint32_t>{0x000000FFu}) << "no clear outside a frame";
    GR_D3D_BeginFrame();
    EXPECT_TRUE(GR_D3D_EndFrame(true));
    EXPECT_EQ(r.Recording()->presents(), 1);
}

// GR_Screen_GetPixel returns 0 past the right or bottom edge, including at INT32_MAX, and clamps
// negative coordinates to 0. For grabs: (60,30) asking 100×100 is cut to 64-60 = 4 by 32-30 = 2.
// (10,10) asking INT32_MAX keeps 54×22. A start at x = 64 returns null. A negative start keeps its
// requested size.
TEST(ScreenReadback, PixelsOutsideTheScreenReadAsZeroAndGrabsClipAtEveryEdge) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(64, 32));
    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(0x563412, 1, 0, 0x1);
    EXPECT_EQ(GR_Screen_GetPixel(0, 0), 0x00563412u);
    EXPECT_EQ(GR_Screen_GetPixel(63, 31), 0x00563412u);
    struct Case {
        int x, y;
    } outside[] = {{64, 0}, {0, 32}, {INT32_MAX, 0}, {0, INT32_MAX}};
    for (const Case& c : outside) EXPECT_EQ(GR_Screen_GetPixel(c.x, c.y), 0u) << c.x << "," << c.y;
    // A negative position reads from 0.
    for (const Case& c : {Case{-1, 0}, Case{0, -1}, Case{INT32_MIN, INT32_MIN}})
        EXPECT_EQ(GR_Screen_GetPixel(c.x, c.y), 0x00563412u) << c.x << "," << c.y;

    // A rectangle starting left of or above the screen reads from 0 and keeps its size.
    struct Grab {
        int x, y, w, h, wantW, wantH;
    } grabs[] = {
        {-10, -5, 20, 10, 20, 10}, {-5, -5, 10, 10, 10, 10}, {60, 30, 100, 100, 4, 2}, {-10, 0, 5, 5, 5, 5},
        {10, 10, INT32_MAX, INT32_MAX, 54, 22}, {64, 0, 5, 5, 0, 0},
    };
    for (const Grab& g : grabs) {
        int w = g.w, h = g.h;
        uint32_t* block = GR_Screen_ReadPixels(64, 32, g.x, g.y, &w, &h);
        if (g.wantW == 0) {
            EXPECT_EQ(block, nullptr) << g.x;
            continue;
        }
        ASSERT_NE(block, nullptr) << g.x;
        EXPECT_EQ(w, g.wantW) << g.x;
        EXPECT_EQ(h, g.wantH) << g.x;
        // Each returned block belongs to the caller and is released with MM_Free.
        MM_Free(block);
    }
    GR_D3D_EndFrame(false);
}

// No Open call is made, so no device exists. Every step must fail or do nothing, and the viewport
// width stays 0.
TEST(FrameCycle, WithoutADeviceEveryStepDeclines) {
    EngineRig r(GR_Backend::Recording);
    EXPECT_FALSE(GR_D3D_BeginFrame());
    EXPECT_FALSE(GR_D3D_EndFrame(true));
    EXPECT_FALSE(GR_D3D_Reset());
    EXPECT_EQ(GR_Screen_GetPixel(0, 0), 0u);
    GR_D3D_Clear(0, 1, 0, 7);
    GR_Viewport_Set(0, 0, 1, 1);
    EXPECT_EQ(g_D3D.viewportW, 0);
}

// A clock that moves only when told to and when slept on.
struct FakeClock {
    static inline int64_t now = 0;
    static inline std::vector<int64_t> sleeps;
    static int64_t Now() { return now; }
    static void Sleep(int64_t us) {
        sleeps.push_back(us);
        now += us;
    }
    static double Speed() { return 50.0; }   // T = 20000
};

TEST(FramePacing, RefreshPeriodComesFromTheFirstAdapter) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(64, 32));
    g_D3D.adapters[0].refreshRate = 59;
    g_D3D.adapters[0].interlaced = true;
    // An interlaced rate of 59 counts double: 1,000,000 / 118 = 8474.576 µs.
    EXPECT_NEAR(GR_D3D_RefreshPeriod(), 8474.576, 0.001);
    g_D3D.adapters[0].interlaced = false;
    g_D3D.adapters[0].refreshRate = 0;
    // A rate of 0 falls back to 60 Hz: 1,000,000 / 60 = 16666.666 µs.
    EXPECT_FLOAT_EQ(GR_D3D_RefreshPeriod(), 16666.666f);
}

TEST(FramePacing, WaitsTheFrameLessNineTenthsOfARefreshAndCarriesTheError) {
    EngineRig r(GR_Backend::Recording);
    g_GROptions.alternateSyncMethod = true;
    ASSERT_TRUE(r.Open(64, 32, GR_OPTION_VSYNC));
    ASSERT_TRUE(g_D3D.alternateSync && g_D3D.vsync);
    // With a 10000 µs refresh, nine tenths of a refresh is 9000 µs, which is subtracted from the
    // 20000 µs frame time T.
    g_D3D.adapters[0].refreshRate = 100;   // P = 10000
    g_D3D.adapters[0].interlaced = false;
    FakeClock::now = 1000000;
    FakeClock::sleeps.clear();
    g_GRServices.nowMicros = FakeClock::Now;
    g_GRServices.sleepMicros = FakeClock::Sleep;
    g_GRServices.roomSpeed = FakeClock::Speed;

    // First frame: the start is unset, elapsed 0: wait 20000 - 9000 = 11000.
    GR_D3D_WaitFrameTime();
    EXPECT_EQ(FakeClock::sleeps, std::vector<int64_t>{11000});
    EXPECT_EQ(g_D3D.carry, 0);
    EXPECT_EQ(g_D3D.frameStart, 1011000);

    // 5000 of work: wait 20000 - 9000 - 5000 = 6000; the frame took 11000, so 9000 is carried.
    FakeClock::now += 5000;
    GR_D3D_WaitFrameTime();
    EXPECT_EQ(FakeClock::sleeps.back(), 6000);
    EXPECT_EQ(g_D3D.carry, 9000);

    // 12000 of work: wait 20000 - 9000 - 12000 + 9000 = 8000; carry 9000 + (20000 - 20000) stays.
    FakeClock::now += 12000;
    GR_D3D_WaitFrameTime();
    EXPECT_EQ(FakeClock::sleeps.back(), 8000);
    EXPECT_EQ(g_D3D.carry, 9000);

    // A long frame: no sleep; the carry goes negative, at most by P.
    size_t sleeps = FakeClock::sleeps.size();
    FakeClock::now += 100000;
    GR_D3D_WaitFrameTime();
    EXPECT_EQ(FakeClock::sleeps.size(), sleeps);
    // The carry is held at -P, here -10000, however long the frame ran.
    EXPECT_EQ(g_D3D.carry, -10000);

    // Nothing while a reset is due, or without vsync.
    g_GRWindow.resetCountdown = 1;
    int64_t start = g_D3D.frameStart;
    FakeClock::now += 10;
    GR_D3D_WaitFrameTime();
    EXPECT_EQ(g_D3D.frameStart, start);
    g_GRWindow.resetCountdown = 0;
    GR_D3D_SetVsync(false);
    GR_D3D_WaitFrameTime();
    EXPECT_EQ(g_D3D.frameStart, start);
}

// Each case scripts the device's vertical-blank answers. Polling stops at the first Inside or at
// the first Unsupported, so the expected counts are 1, 3, 1 and 2. A frame longer than T makes no
// poll at all.
TEST(FramePacing, RasterPollStopsAtTheFirstAnswerInsideTheBlankOrOnFailure) {
    struct Case {
        std::vector<gpu::VBlank> answers;
        int polls;
    } cases[] = {
        {{gpu::VBlank::Inside, gpu::VBlank::Outside, gpu::VBlank::Inside}, 1},
        {{gpu::VBlank::Outside, gpu::VBlank::Outside, gpu::VBlank::Inside, gpu::VBlank::Outside}, 3},
        {{gpu::VBlank::Unsupported, gpu::VBlank::Outside, gpu::VBlank::Inside}, 1},
        {{gpu::VBlank::Outside, gpu::VBlank::Unsupported, gpu::VBlank::Inside}, 2},
    };
    for (const Case& c : cases) {
        EngineRig r(GR_Backend::Recording);
        g_GROptions.alternateSyncMethod = true;
        ASSERT_TRUE(r.Open(64, 32, GR_OPTION_VSYNC));
        FakeClock::now = 1000000;
        g_GRServices.nowMicros = FakeClock::Now;
        g_GRServices.sleepMicros = FakeClock::Sleep;
        g_GRServices.roomSpeed = FakeClock::Speed;
        r.Recording()->scriptVerticalBlank(c.answers);
        GR_D3D_WaitFrameTime();
        EXPECT_EQ(r.Recording()->verticalBlankPolls(), c.polls) << c.answers.size() << " answers";
        // A frame longer than T polls nothing.
        r.Recording()->scriptVerticalBlank(c.answers);
        FakeClock::now += 100000;
        GR_D3D_WaitFrameTime();
        EXPECT_EQ(r.Recording()->verticalBlankPolls(), 0);
    }
}

// The view at (100,50), 400×300, is centred at (300,200), and that centre is negated in the view
// matrix. Depth sits at 16000, half of depthFar 32000. The projection scales by 2/400 and -2/300,
// the negative sign putting y downward. The half-pixel shift is 2/800 ÷ 2 = 1/800 and 1/600 of the
// 800×600 viewport. The projection sent to the device must match it exactly.
TEST(Views, TwoDViewIsOrthographicWithYDownAndTheHalfPixelShift) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(800, 600));
    GR_View_Set(100, 50, 400, 300, 0);
    float view[16], proj[16];
    GR_Matrix_Get(GR_MATRIX_VIEW, view);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, proj);
    EXPECT_FLOAT_EQ(view[12], -300);   // centre x
    EXPECT_FLOAT_EQ(view[13], -200);
    EXPECT_FLOAT_EQ(view[14], 16000);
    EXPECT_FLOAT_EQ(proj[0], 2.0f / 400);
    EXPECT_FLOAT_EQ(proj[5], -2.0f / 300);
    EXPECT_FLOAT_EQ(proj[10], 1.0f / 31999);
    EXPECT_FLOAT_EQ(proj[12], -1.0f / 800) << "shifted for the 800 x 600 viewport";
    EXPECT_FLOAT_EQ(proj[13], 1.0f / 600);
    EXPECT_FALSE(g_D3D.perspectiveProjection);
    EXPECT_EQ(g_D3D.depthFar, 32000);
    const float* sent = r.Recording()->transform(gpu::Transform::Projection);
    EXPECT_EQ(std::vector<float>(sent, sent + 16), std::vector<float>(proj, proj + 16));

    // In 3D the projection becomes perspective: the y scale is x scale ÷ (300/400) and proj[11] is
    // 1.
    GR_3D_Enable(true);
    GR_View_Set(0, 0, 400, 300, 0);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, proj);
    GR_Matrix_Get(GR_MATRIX_VIEW, view);
    EXPECT_TRUE(g_D3D.perspectiveProjection);
    EXPECT_FLOAT_EQ(proj[0], 2.0f);
    EXPECT_FLOAT_EQ(proj[5], 2.0f / 0.75f);
    EXPECT_FLOAT_EQ(proj[11], 1.0f);
    EXPECT_FLOAT_EQ(view[14], 400) << "the eye stands back by the view width";
}

// The output is left, top, right, bottom. At 30° the box of the rotated view is centred at
// (50,25): 50 ± 55.80 and 25 ± 46.65 give -5.8, 105.8, -21.65 and 71.65. Truncated toward zero
// these become -5, 105, -21 and 71. A -30° angle yields the same box.
TEST(Views, VisibleAreaGrowsWithTheAngle) {
    int a[4];
    GR_View_ComputeVisibleArea(0, 0, 100, 50, 0, a);
    EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{0, 0, 100, 50}));
    GR_View_ComputeVisibleArea(10.5f, -20.5f, 100, 50, 0.0005f, a);
    EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{9, -21, 111, 30}));
    GR_View_ComputeVisibleArea(0, 0, 100, 50, 30, a);
    // W = 100 cos 30 + 50 sin 30 = 111.60, H = 100 sin 30 + 50 cos 30 = 93.30.
    EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{-5, -21, 105, 71}));
    GR_View_ComputeVisibleArea(0, 0, 100, 50, -30, a);
    EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{-5, -21, 105, 71}));
}

// An x of 3e9 or NaN cannot be held in an int, so left and right come out as INT32_MIN while top
// and bottom are computed normally.
TEST(Views, AreasBeyondTheIntegerRangeTruncateToTheIndefiniteValue) {
    const int kIndefinite = INT32_MIN;
    int a[4];
    GR_View_ComputeVisibleArea(3e9f, 0, 100, 50, 0, a);
    EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{kIndefinite, 0, kIndefinite, 50}));
    GR_View_ComputeVisibleArea(std::nanf(""), 0, 100, 50, 30, a);
    EXPECT_EQ(a[0], kIndefinite);
    EXPECT_EQ(a[2], kIndefinite);

    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(100, 50));
    GR_View_Set(0, 0, 100, 50, 0);
    float world[16];
    GR_Matrix_Identity(world);
    // The inverse of a 1e-9 scale multiplies the view by 1e9.
    world[0] = world[5] = 1e-9f;   // its inverse stretches the area far past the integer range
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    GR_Matrix_MarkDirty();
    GR_View_UpdateCullRect();
    EXPECT_EQ((std::vector<int>{g_D3D.cullLeft, g_D3D.cullTop, g_D3D.cullRight, g_D3D.cullBottom}),
              (std::vector<int>{kIndefinite, kIndefinite, 0, 0}));
}

// The 30° view's box (-5,-21,105,71) pulled back through a (10,20) translation gives
// (-15,-41,95,51). Through a scale of 2 it gives -2.5, -10.5, 52.5 and 35.5, truncated toward zero
// to (-2,-10,52,35). The rectangle is recomputed only while cullDirty is set, and computing it
// clears the flag.
TEST(Views, CullRectangleIsTheVisibleAreaThroughTheInverseWorld) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(100, 50));
    GR_View_Set(0, 0, 100, 50, 30);
    float world[16];
    GR_Matrix_Identity(world);
    world[12] = 10;
    world[13] = 20;
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    g_D3D.cullDirty = false;
    GR_View_UpdateCullRect();
    EXPECT_EQ(g_D3D.cullRight, 0) << "nothing without the dirty mark";
    GR_Matrix_MarkDirty();
    GR_View_UpdateCullRect();
    EXPECT_FALSE(g_D3D.cullDirty);
    EXPECT_EQ((std::vector<int>{g_D3D.cullLeft, g_D3D.cullTop, g_D3D.cullRight, g_D3D.cullBottom}),
              (std::vector<int>{-15, -41, 95, 51}));
    // A world scaled by 2 halves the area in world units.
    GR_Matrix_Identity(world);
    world[0] = world[5] = 2;
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    GR_Matrix_MarkDirty();
    GR_View_UpdateCullRect();
    EXPECT_EQ((std::vector<int>{g_D3D.cullLeft, g_D3D.cullTop, g_D3D.cullRight, g_D3D.cullBottom}),
              (std::vector<int>{-2, -10, 52, 35}));
}

// The second row of s is twice the first, so s is singular. Invert must report false and leave the
// matrix as it was; inverting the identity must give it back exactly.
TEST(Matrices, InvertHandlesSingularAndIdentity) {
    float m[16];
    GR_Matrix_Identity(m);
    EXPECT_TRUE(GR_Matrix_Invert(m));
    float id[16];
    GR_Matrix_Identity(id);
    EXPECT_EQ(std::vector<float>(m, m + 16), std::vector<float>(id, id + 16));
    float s[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    float copy[16];
    std::memcpy(copy, s, sizeof s);
    EXPECT_FALSE(GR_Matrix_Invert(s));
    EXPECT_EQ(std::vector<float>(s, s + 16), std::vector<float>(copy, copy + 16));
}

// Without a device, Set stores nothing, and Get gives 0 in place of the identity's 1.
TEST(Matrices, NothingIsStoredWithoutADevice) {
    EngineRig r(GR_Backend::Recording);
    float m[16], out[16];
    GR_Matrix_Identity(m);
    GR_Matrix_Set(GR_MATRIX_WORLD, m);
    GR_Matrix_Get(GR_MATRIX_WORLD, out);
    EXPECT_EQ(out[0], 0.0f);
}

// With the interpolate option, reapplying must send 16 mag/min filter calls with value 2 and 16
// U/V address calls with value 3, besides the blend and normalise states. Depth testing follows
// the 3D switch: it is 0 at first and 1 once 3D is enabled.
TEST(DeviceState, ReapplySendsTheSwitchSettings) {
    EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(64, 32, GR_OPTION_INTERPOLATE));
    gpu::RecordingDevice* d = r.Recording();
    d->clearCalls();
    GR_D3D_ReapplyState();
    EXPECT_EQ(d->renderState(gpu::RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(d->renderState(gpu::RS_NORMALIZENORMALS), 1u);
    EXPECT_EQ(d->renderState(gpu::RS_ZENABLE), 0u);
    // The default fog end 1.0 in the orthographic depth range 1..32000 of the default view.
    EXPECT_EQ(d->renderState(gpu::RS_FOGEND), 0u);
    int linear = 0, clamp = 0;
    for (const gpu::Call& c : d->calls()) {
        if (c.op != gpu::Op::SamplerState) continue;
        if ((c.b == gpu::SS_MAGFILTER || c.b == gpu::SS_MINFILTER) && c.e == 2) ++linear;
        if ((c.b == gpu::SS_ADDRESSU || c.b == gpu::SS_ADDRESSV) && c.e == 3) ++clamp;
    }
    EXPECT_EQ(linear, 16);
    EXPECT_EQ(clamp, 16);
    GR_3D_Enable(true);
    GR_D3D_ReapplyState();
    EXPECT_EQ(d->renderState(gpu::RS_ZENABLE), 1u);
}

}  // namespace

}  // namespace ZK_UNITY_ID
