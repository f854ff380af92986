// The game controller's display in the rig: window and GUI size per filter, the filtered present
// and its guard, the fade overlay, and the Draw event's freeze picture, notice and frame-rate line.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Debug/Debug_Overlay.h"
#include "Support/Support_Timer.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Gpu/Gpu.h"
#include "Host/Gpu/GpuRecording.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/Options.h"
#include "ShellRig.h"
#include "kit/Kit.h"

namespace ZK_UNITY_ID {

using builtin::N;

namespace {

// The log lines of one step, without the step stamp.
std::vector<std::string> StepLines(const gamerig::GameRig& rig, int step) {
    std::vector<std::string> out;
    // The stamp ends in ": ", so a prefix test for step 3 ("3: ") matches "3: call …" but neither
    // "30: …" nor "13: …"; the stamp is then cut off the kept line.
    const std::string stamp = std::to_string(step) + ": ";
    for (const std::string& line : rig.Log())
        if (line.rfind(stamp, 0) == 0) out.push_back(line.substr(stamp.size()));
    return out;
}

// Wraps a call as the rig logs it for the controller, e.g. "draw_surface(5, 0, 0)" becomes "call
// draw_surface(5, 0, 0) obj_persistent".
std::string Call(const std::string& what) { return "call " + what + " obj_persistent"; }

// Holds the rig by pointer so that each table row can build a fresh game with its own list of
// failing shaders and drop it before the next row.
class ShellDisplayTest : public ::testing::Test {
protected:
    // Starts the game on a 1920 × 1080 display with the named shaders made to fail, then finds the
    // one controller instance; both asserts end the test early if the start or the lookup fails.
    void Begin(std::vector<std::string> broken = {}) {
        gamerig::Options o = shelltest::ControllerOptions();
        o.displayWidth = 1920;
        o.displayHeight = 1080;
        o.brokenShaders = std::move(broken);
        rig = std::make_unique<gamerig::GameRig>(o);
        ASSERT_TRUE(rig->Start());
        c = shelltest::Controller(*rig);
        ASSERT_NE(c, nullptr);
    }
    std::unique_ptr<gamerig::GameRig> rig;
    CInstance* c = nullptr;
};

}  // namespace

TEST_F(ShellDisplayTest, DrawGuiPresentsThePictureUnblendedAtTheFilterOrUnfilteredWhenItsShaderFailed) {
    struct Row {
        int filter;
        std::vector<std::string> broken;
        std::vector<std::string> want;   // %S: the application surface
    };
    const Row rows[] = {
        {0, {}, {"draw_surface(%S, 0, 0)"}},
        {1, {}, {"shader_set(0)", "draw_surface_stretched(%S, 0, 0, 768, 432)", "shader_reset()"}},
        {2, {}, {"shader_set(1)", "draw_surface_stretched(%S, 0, 0, 1536, 864)", "shader_reset()"}},
        {2, {"sha_hq4x"}, {"draw_surface_stretched(%S, 0, 0, 1536, 864)"}},
        {1, {"sha_hq2x"}, {"draw_surface_stretched(%S, 0, 0, 768, 432)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.filter) + (row.broken.empty() ? "" : " broken " + row.broken[0]));
        Begin(row.broken);
        rig->Set(c, "filter", kit::Value(row.filter));
        // Two steps first, so that the application surface exists and is a valid id before the
        // third step's present is logged.
        rig->Step(2);
        const std::string surface = std::to_string(rig->Get(c, "application_surface").Int());
        ASSERT_GE(rig->Get(c, "application_surface").Real(), 0);
        rig->LogCalls({"draw_enable_alphablend", "draw_surface", "draw_surface_stretched", "shader_set", "shader_reset"});
        rig->Step(1);
        // Every present is expected inside an alpha-blend switch off and back on, whatever the
        // filter or shader outcome.
        std::vector<std::string> want{Call("draw_enable_alphablend(0)")};
        // Puts the surface id into each expected line: with surface 5, "draw_surface(%S, 0, 0)"
        // becomes "call draw_surface(5, 0, 0) obj_persistent".
        for (std::string w : row.want) want.push_back(Call(std::regex_replace(w, std::regex("%S"), surface)));
        want.push_back(Call("draw_enable_alphablend(1)"));
        EXPECT_EQ(StepLines(*rig, 3), want);
        // The window and the GUI have the filter's size whether or not the shader works; no error.
        EXPECT_EQ(builtin::Number("display_get_gui_width", {}), 384 << row.filter);
        EXPECT_EQ(builtin::Number("display_get_gui_height", {}), 216 << row.filter);
        for (const std::string& line : rig->Log()) EXPECT_EQ(line.find("dialog"), std::string::npos) << line;
        for (const std::string& line : rig->ConsoleLines()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
        // Destroys this row's game before the next row's Begin starts another.
        rig.reset();
    }
}

TEST_F(ShellDisplayTest, UserEventOneSizesWindowAndGuiForTheFilterAndCentresNextStep) {
    Begin();
    rig->Step(3);
    struct Row {
        int filter, vsync, width, height;
    };
    const Row rows[] = {{0, 0, 384, 216}, {1, 1, 768, 432}, {2, 0, 1536, 864}};
    rig->LogCalls({"display_reset", "window_set_size", "display_set_gui_size", "window_center"});
    rig->Step(1);   // the call log follows from here
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        rig->Set(c, "filter", kit::Value(row.filter));
        rig->Set(c, "vsync", kit::Value(row.vsync));
        // Only the log lines added by the user event are compared, so everything logged earlier in
        // this step is skipped by starting at this mark.
        const size_t mark = rig->Log().size();
        // Runs user event 1 at once, inside the current step, which is why the expected lines
        // carry the current step's stamp.
        kit::EventUser(c, c, 1);
        const std::string w = std::to_string(row.width), h = std::to_string(row.height);
        const std::string stamp = std::to_string(rig->StepNumber()) + ": ";
        EXPECT_EQ(std::vector<std::string>(rig->Log().begin() + static_cast<long>(mark), rig->Log().end()),
                  (std::vector<std::string>{stamp + Call("display_reset(0, " + std::to_string(row.vsync) + ")"),
                                            stamp + Call("window_set_size(" + w + ", " + h + ")"),
                                            stamp + Call("display_set_gui_size(" + w + ", " + h + ")")}));
        EXPECT_EQ(builtin::Number("display_get_gui_width", {}), row.width);
        EXPECT_EQ(builtin::Number("display_get_gui_height", {}), row.height);
        // The centring is put off by alarm 2 set to 1, so window_center appears only in the
        // following step's log.
        EXPECT_EQ(rig->Get(c, "alarm", 2).Real(), 1);
        rig->Step(1);
        EXPECT_EQ(builtin::Number("window_get_width", {}), row.width);
        EXPECT_EQ(builtin::Number("window_get_height", {}), row.height);
        // The swap interval the device presents with follows vsync.
        EXPECT_EQ(g_D3D.vsync, row.vsync == 1);
        EXPECT_EQ(g_D3D.pp.presentationInterval,
                  row.vsync == 1 ? GR_PRESENT_INTERVAL_DEFAULT : GR_PRESENT_INTERVAL_IMMEDIATE);
        EXPECT_EQ(StepLines(*rig, rig->StepNumber()), std::vector<std::string>{Call("window_center()")});
    }
}

TEST_F(ShellDisplayTest, TheOverlayIsDrawnInThirtyFramesAndThenStops) {
    Begin();
    // Forty steps let the fade started by Create finish before each mode's fade is restarted from
    // done = 0.
    rig->Step(40);   // the fade-in from Create's done = 0 runs out first
    EXPECT_EQ(rig->Get(c, "done").Real(), 0.9999999999999996);
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        rig->Set(c, "mode", kit::Value(mode));
        rig->Set(c, "done", kit::Value(0));
        rig->LogCalls({"draw_rectangle", "draw_set_alpha", "draw_set_colour"});
        const int first = rig->StepNumber() + 1;
        rig->Step(40);
        std::vector<int> filled;
        std::vector<double> alphas;
        // Only steps with logged lines count as drawn; the expected result is steps 0 to 29 after
        // the restart and nothing in the remaining ten.
        for (int s = first; s < first + 40; ++s) {
            const std::vector<std::string> lines = StepLines(*rig, s);
            if (lines.empty()) continue;
            filled.push_back(s - first);
            // Each drawn step sets the alpha, fills the whole area in colour 0, then restores
            // alpha 1 and the colour the test expects.
            ASSERT_EQ(lines.size(), 5u);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(lines[0], m, std::regex(R"(call draw_set_alpha\(([-0-9.e]+)\) obj_persistent)")));
            alphas.push_back(std::stod(m[1]));
            EXPECT_EQ(lines[1], Call("draw_set_colour(0)"));
            EXPECT_EQ(lines[2], Call("draw_rectangle(0, 0, 5000, 5000, 0)"));
            EXPECT_EQ(lines[3], Call("draw_set_alpha(1)"));
            EXPECT_EQ(lines[4], Call("draw_set_colour(1.67772e+07)"));
        }
        std::vector<int> consecutive(30);
        for (int i = 0; i < 30; ++i) consecutive[i] = i;
        EXPECT_EQ(filled, consecutive);
        ASSERT_EQ(alphas.size(), 30u);
        for (size_t i = 1; i < alphas.size(); ++i) {
            if (mode == 1) EXPECT_GT(alphas[i], alphas[i - 1]);
            else EXPECT_LT(alphas[i], alphas[i - 1]);
        }
        // Mode 1 rises from 1/30 and mode 0 falls from 29/30, so the alpha is already one
        // thirtieth along in the first drawn step.
        EXPECT_NEAR(alphas.front(), mode == 1 ? 1.0 / 30 : 29.0 / 30, 1e-5);
        EXPECT_EQ(rig->Get(c, "done").Real(), 0.9999999999999996);
        rig->LogCalls({});
    }
}

TEST_F(ShellDisplayTest, DrawShowsTheFreezePictureNoticeAndFrameRateLineAtTheViewCorner) {
    Begin();
    rig->Step(2);
    rig->Set(c, "view_xview", kit::Value(100), 0);
    rig->Set(c, "view_yview", kit::Value(8), 0);
    rig->Set(c, "message", kit::Value("HQ2X FILTERING"));
    rig->LogCalls({"draw_enable_alphablend", "draw_background", "draw_text", "draw_set_halign", "draw_set_font"});
    rig->Step(1);
    // No freeze picture (back -1): the notice only; the Draw GUI's switches follow.
    std::vector<std::string> lines = StepLines(*rig, 3);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], Call("draw_set_font(1)"));
    EXPECT_EQ(lines[1], Call("draw_text(100, 8, \"HQ2X FILTERING\")"));

    rig->Set(c, "back", kit::Value(R::bg_logo));
    rig->Set(c, "showfps", kit::Value(1));
    rig->Step(1);
    lines = StepLines(*rig, 4);
    // With a freeze picture and the frame-rate line on, eight lines at least: the picture drawn
    // unblended at the view corner (100, 8), the notice, then the right-aligned FPS text and the
    // alignment reset.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], Call("draw_enable_alphablend(0)"));
    EXPECT_EQ(lines[1], Call("draw_background(" + std::to_string(R::bg_logo) + ", 100, 8)"));
    EXPECT_EQ(lines[2], Call("draw_enable_alphablend(1)"));
    EXPECT_EQ(lines[3], Call("draw_set_font(1)"));
    EXPECT_EQ(lines[4], Call("draw_text(100, 8, \"HQ2X FILTERING\")"));
    EXPECT_EQ(lines[5], Call("draw_set_halign(2)"));
    // The FPS text sits at (482, 214), 382 right of and 206 below the view corner; MAX FPS may be
    // a whole number or carry two decimals.
    EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(call draw_text\(482, 214, "FPS: \d+ MAX FPS: \d+(\.\d\d)?"\) obj_persistent)")))
        << lines[6];
    EXPECT_EQ(lines[7], Call("draw_set_halign(0)"));
}

// MAX FPS is fps_real: what the last frame's work alone would allow (1,000,000 / 5,000 µs here), not
// the paced rate. The clock is ours: it moves only over the frame's work, between the overlay's frame
// begin and end.
uint64_t g_workClock = 1000000;
// Replaces the timer's clock, so time passes only where the test adds to g_workClock.
uint64_t WorkClock() { return g_workClock; }

TEST_F(ShellDisplayTest, MaxFpsIsTheRateOfTheLastFramesWork) {
    Begin();
    rig->Step(2);
    rig->Set(c, "showfps", kit::Value(1));
    // From here the frame work measured between BeginFrame and EndFrame is exactly the 5000 added
    // between them.
    Timer_SetClock(WorkClock);
    DebugOverlay_BeginFrame();
    g_workClock += 5000;
    DebugOverlay_EndFrame();
    rig->LogCalls({"draw_text"});
    rig->Step(1);
    rig->LogCalls({});
    bool seen = false;
    for (const std::string& line : StepLines(*rig, 3))
        if (line.find("FPS: ") != std::string::npos) {
            seen = true;
            // The closing quote must follow "200" directly, so only a whole 200 passes, not
            // 200.00.
            EXPECT_NE(line.find("MAX FPS: 200\")"), std::string::npos) << line;
        }
    EXPECT_TRUE(seen);
}

// The debug panel opens by its taps in the game, whose view port (384 × 216) is smaller than its
// window: the taps are made through the rig's pointer at the cells of the window's 10 × 10 grid.
TEST_F(ShellDisplayTest, TheDebugPanelOpensAndClosesByTapsThroughThePointer) {
    Begin();
    rig->Step(2);
    // The overlay flags are global and outlive the game, so they are saved here and restored at
    // the end; starting from 0 makes each check exact.
    const int savedFlags = g_OptDebugOverlayFlags;
    g_OptDebugOverlayFlags = 0;
    const int w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
    ASSERT_GT(w, 0);
    ASSERT_EQ(w, g_GRWindow.clientW) << "the drawing area is the window here";
    ASSERT_NE(g_RunRoom, nullptr);
    const RoomView& port = g_RunRoom->views[0];
    ASSERT_TRUE(g_RunRoom->enableViews && port.visible);
    // The view port must be narrower than the window, so that taps placed by window size land
    // where a port-sized mapping would miss them.
    EXPECT_LT(port.wport, w) << "the case of the fault: a port smaller than the window";
    // A tap takes two steps: the press is seen in one step and the release in the next.
    const auto tap = [&](int x, int y) {
        rig->MovePointer(x, y);
        rig->PressButton(1);
        rig->Step(1);
        rig->ReleaseButton(1);
        rig->Step(1);
    };
    // Taps the centre of a 10 × 10 grid cell; the product comes before the division, so with w =
    // 400 column 0 gives x = 20 and column 9 gives x = 380.
    const auto cell = [&](int column, int row) { tap((2 * column + 1) * w / 20, (2 * row + 1) * h / 20); };
    for (const auto& c : std::vector<std::pair<int, int>>{{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 9}, {0, 9}})
        cell(c.first, c.second);
    // The corner sequence turns on bit 1 only.
    EXPECT_EQ(g_OptDebugOverlayFlags, 1);
    for (const auto& c : std::vector<std::pair<int, int>>{{5, 5}, {0, 5}, {5, 5}, {9, 5}, {5, 5}, {5, 0}, {5, 5}, {5, 9}})
        cell(c.first, c.second);
    // The cross sequence through the centre adds bit 8 to the open panel.
    EXPECT_EQ(g_OptDebugOverlayFlags, 1 | 8);
    tap(40, 18);   // FPS : OFF
    EXPECT_EQ(g_OptDebugOverlayFlags, 1 | 2 | 8);
    tap(w - 50, 88);   // CLOSE
    // CLOSE clears bits 1 and 8 and leaves the FPS bit 2 set.
    EXPECT_EQ(g_OptDebugOverlayFlags, 2);
    g_OptDebugOverlayFlags = savedFlags;
}

TEST_F(ShellDisplayTest, AlphaBlendSwitchDrawsWhatWasBatchedFirstAndOnlyOnAChange) {
    Begin();
    rig->Step(1);
    // The recording device keeps every GPU call, so the order of draws and blend-state changes can
    // be read back.
    gpu::RecordingDevice* d = rig->Recording();
    ASSERT_NE(d, nullptr);
    // Keeps only draws and alpha-blend render-state changes, with the new state (0 or 1) beside
    // each change and 0 beside draws.
    auto blendOps = [&] {
        std::vector<std::pair<gpu::Op, uint32_t>> ops;
        for (const gpu::Call& call : d->calls()) {
            if (call.op == gpu::Op::Draw) ops.push_back({call.op, 0});
            if (call.op == gpu::Op::RenderState && call.a == gpu::RS_ALPHABLENDENABLE) ops.push_back({call.op, call.e});
        }
        return ops;
    };
    using Ops = std::vector<std::pair<gpu::Op, uint32_t>>;
    const auto rect = [] { builtin::Number("draw_rectangle", {N(0), N(0), N(10), N(10), N(0)}); };
    const auto blend = [](int on) { builtin::Number("draw_enable_alphablend", {N(on)}); };
    const std::pair<gpu::Op, uint32_t> draw{gpu::Op::Draw, 0}, off{gpu::Op::RenderState, 0}, on{gpu::Op::RenderState, 1};
    d->clearCalls();
    rect();
    // Switching blend off draws the batched rectangle first, but the state change itself is
    // recorded only when the next batch starts.
    blend(0);
    EXPECT_EQ(blendOps(), Ops{draw});   // what was batched is drawn with blending still on
    rect();
    EXPECT_EQ(blendOps(), (Ops{draw, off}));   // the device is switched before the next batch
    blend(0);
    EXPECT_EQ(blendOps(), (Ops{draw, off}));   // no change: the batch stays open
    blend(1);
    // Turning blend on draws the second rectangle with blend off, then records the change; the
    // third rectangle stays batched, so no third draw appears.
    rect();
    EXPECT_EQ(blendOps(), (Ops{draw, off, draw, on}));
}

}  // namespace ZK_UNITY_ID
