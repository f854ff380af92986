// The surface built-ins on the recording device: sizes and the application surface, the depth switch,
// draws of missing surfaces, pixels read back as script colours, copies and PNG files in the save area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BuiltinCall.h"
#include "Code/Code_Function.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Graphics_API/GpuRig.h"
#include "Function/Function_Graphics.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"
#include "Services/Paths.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;
using builtin::S;

namespace {

// Drives the surface built-ins by name through builtin calls on a recording graphics rig opened at
// 320 by 240, and checks results, the last error text, console output and recorded vertices. The
// fixture's SetUp opens the rig and begins a frame before it registers only the surface built-ins,
// and TearDown ends the frame and frees them, so each test runs inside one frame with a fresh
// function table. Fill paints a surface through the set-target, clear and reset-target sequence,
// and pixels are read back through surface_getpixel_ext. SurfaceFiles adds a per-process save
// directory so that saved PNG files can be decoded and checked.
constexpr const char* kNoSurface = "Trying to use non-existing surface.";

class SurfaceBuiltins : public ::testing::Test {
protected:
    // The rig must be open and a frame begun before any surface call. Clearing the error text lets
    // Reported see only messages raised by the test itself.
    void SetUp() override {
        ASSERT_TRUE(r.Open(320, 240));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        Function_FreeAll();
        Function_Graphics_AddSurfaces();
        Error_SetLastText("");
    }
    // Closes the frame that SetUp opened and drops the registered built-ins, so the next test
    // registers its own.
    void TearDown() override {
        GR_D3D_EndFrame(false);
        Function_FreeAll();
    }
    double Num(const char* name, Args&& args) { return builtin::Number(name, std::move(args)); }
    // True when the call left the result as the caller set it.
    bool NoResult(const char* name, Args&& args) {
        // -12345 is a sentinel. A built-in that returns early without writing its result leaves
        // this real value in place, which tells a refused call apart from one that returns 0 or
        // -1.
        RValue start = RValue_MakeReal(-12345);
        RValue res = builtin::Result(name, args, start);
        const bool untouched = RValue_Kind(&res) == VALUE_REAL && res.val == -12345;
        RValue_Free(&res);
        return untouched;
    }
    std::string LastError() const { return Error_LastText() ? Error_LastText() : ""; }
    // The last error report carries the message.
    bool Reported(const std::string& message) const { return LastError().find(message) != std::string::npos; }
    // Some failures go to the rig's console and not to the error report; surface_create with a
    // negative size is checked this way.
    bool ConsoleHas(const std::string& text) { return std::string(r.console.Text()).find(text) != std::string::npos; }
    // Fills the surface with a script colour (alpha in the top byte).
    void Fill(int id, uint32_t colour) {
        // The surface must become target 0 for the clear to land on it. The reset returns drawing
        // to the previous target so later draws are unaffected.
        ASSERT_TRUE(GR_Surface_SetTarget(0, id));
        GR_D3D_Clear(colour, 1, 0, 7);
        ASSERT_TRUE(GR_Surface_ResetTarget());
    }

    // The recording backend keeps the device calls, so rig::DrawnVertices can read back what a
    // draw produced.
    rig::EngineRig r{GR_Backend::Recording};
};

// Each side may be at most 8192: 8192 by 1 and 1 by 8192 resize, while 8193 either way, 0 and -1
// are refused with the dimension message and no result. A resize of the application surface only
// records pendingW and pendingH and sets resizePending, so its width stays at 64 until a later
// frame, and surface_free leaves it existing.
TEST_F(SurfaceBuiltins, SizesAreCheckedAndTheApplicationSurfaceWaitsForTheNextFrame) {
    const int s = static_cast<int>(Num("surface_create", {N(16), N(8)}));
    ASSERT_GE(s, 0);
    EXPECT_EQ(Num("surface_exists", {N(s)}), 1);
    EXPECT_EQ(Num("surface_get_width", {N(s)}), 16);
    EXPECT_EQ(Num("surface_get_height", {N(s)}), 8);
    // surface_get_texture returns the same texture id the graphics layer holds for the surface,
    // and an unknown id 99 gives -1 for both width and texture.
    EXPECT_EQ(Num("surface_get_texture", {N(s)}), GR_Surface_GetTexture(s));
    EXPECT_EQ(Num("surface_get_width", {N(99)}), -1);
    EXPECT_EQ(Num("surface_get_texture", {N(99)}), -1);

    struct Case {
        int w, h;
        bool accepted;
    } cases[] = {{8192, 1, true}, {1, 8192, true}, {8193, 10, false}, {10, 8193, false}, {0, 5, false},
                 {5, -1, false}};
    for (const Case& c : cases) {
        // Cleared each round so a message from a refused size is not credited to the next case.
        Error_SetLastText("");
        if (c.accepted) {
            EXPECT_EQ(Num("surface_resize", {N(s), N(c.w), N(c.h)}), 1) << c.w << "x" << c.h;
            EXPECT_EQ(Num("surface_get_width", {N(s)}), c.w);
        } else {
            EXPECT_TRUE(NoResult("surface_resize", {N(s), N(c.w), N(c.h)})) << c.w << "x" << c.h;
            EXPECT_TRUE(Reported("Invalid surface dimensions")) << c.w << "x" << c.h;
        }
    }
    EXPECT_TRUE(NoResult("surface_resize", {N(99), N(4), N(4)}));
    EXPECT_TRUE(Reported("Surface does not exist"));

    // Negative sizes reach the surface table, which makes none.
    EXPECT_EQ(Num("surface_create", {N(-4), N(4)}), -1);
    EXPECT_TRUE(ConsoleHas("Invalid surface dimensions"));
    EXPECT_EQ(Num("surface_create_ext", {S("x"), N(4), N(4)}), -1);
    EXPECT_TRUE(Reported("surface_create_ext() not supported"));

    // The application surface: resized at the next frame, never freed here.
    g_GRAppSurface.id = static_cast<int>(Num("surface_create", {N(64), N(32)}));
    // before is 64, the width the surface was created with.
    const double before = Num("surface_get_width", {N(g_GRAppSurface.id)});
    EXPECT_EQ(Num("surface_resize", {N(g_GRAppSurface.id), N(100), N(50)}), 1);
    EXPECT_EQ(Num("surface_get_width", {N(g_GRAppSurface.id)}), before);
    EXPECT_TRUE(g_GRAppSurface.resizePending);
    EXPECT_EQ(g_GRAppSurface.pendingW, 100);
    EXPECT_EQ(g_GRAppSurface.pendingH, 50);
    // surface_free ignores the application surface id, so that surface still exists. The unknown
    // id 12345 changes nothing, and only the plain surface s is removed.
    builtin::Number("surface_free", {N(g_GRAppSurface.id)});
    EXPECT_EQ(Num("surface_exists", {N(g_GRAppSurface.id)}), 1);
    builtin::Number("surface_free", {N(12345)});   // unknown: nothing
    builtin::Number("surface_free", {N(s)});
    EXPECT_EQ(Num("surface_exists", {N(s)}), 0);
}

TEST_F(SurfaceBuiltins, AZeroSizeEndsTheGame) {
    // A zero width or height is fatal and not merely reported: the process exits with code 1 and
    // prints the message on stderr. The call therefore runs inside EXPECT_EXIT's child process.
    EXPECT_EXIT(
        {
            valtest::RouteErrorsToStderr();
            builtin::Number("surface_create", {N(0), N(100)});
        },
        ::testing::ExitedWithCode(1), valtest::ErrorLine("Can't create a surface with either a width or height of 0"));
}

// surface_depth_disable is a global switch read when a surface is made. With the switch off, the
// surface's texture object carries a depth buffer; with it on, depth is null.
TEST_F(SurfaceBuiltins, SurfacesMadeWhileDepthIsDisabledHaveNoDepthBuffer) {
    EXPECT_EQ(Num("surface_get_depth_disable", {}), 0);
    const int with = static_cast<int>(Num("surface_create", {N(8), N(8)}));
    builtin::Number("surface_depth_disable", {N(1)});
    EXPECT_EQ(Num("surface_get_depth_disable", {}), 1);
    const int without = static_cast<int>(Num("surface_create", {N(8), N(8)}));
    EXPECT_NE(GR_Texture_GetObject(GR_Surface_GetTexture(with))->depth, nullptr);
    EXPECT_EQ(GR_Texture_GetObject(GR_Surface_GetTexture(without))->depth, nullptr);
    // A resize remakes the surface under the switch as it is now.
    builtin::Number("surface_depth_disable", {N(0)});
    EXPECT_EQ(Num("surface_get_depth_disable", {}), 0);
    // Resizing the surface to 4 by 4 with the switch back at 0 gives it a depth buffer it was made
    // without.
    EXPECT_EQ(Num("surface_resize", {N(without), N(4), N(4)}), 1);
    EXPECT_NE(GR_Texture_GetObject(GR_Surface_GetTexture(without))->depth, nullptr);
}

// Each built-in gets 77 as the surface id, 1 for every other argument and exactly its own argument
// count. It is called through the function table directly so the result sentinel can be checked.
// Every one must report kNoSurface, leave -12345 in place and record no vertices.
TEST_F(SurfaceBuiltins, DrawsOfAMissingSurfaceReportAndDrawNothing) {
    struct Case {
        const char* name;
        int argc;
    } cases[] = {{"draw_surface", 3},     {"draw_surface_ext", 8},        {"draw_surface_stretched", 5},
                 {"draw_surface_stretched_ext", 7}, {"draw_surface_part", 7}, {"draw_surface_part_ext", 11},
                 {"draw_surface_general", 15},      {"draw_surface_tiled", 3}, {"draw_surface_tiled_ext", 7},
                 {"surface_save", 2},     {"surface_save_part", 6},       {"surface_getpixel", 3},
                 {"surface_getpixel_ext", 3}};
    // Flushing first and clearing the recorded calls keeps earlier batched draws out of the vertex
    // check at the end.
    GR_Draw_Flush();
    r.Recording()->clearCalls();
    for (const Case& c : cases) {
        Error_SetLastText("");
        std::vector<RValue> values(static_cast<size_t>(c.argc), N(1));
        values[0] = N(77);
        RValue res = RValue_MakeReal(-12345);
        int id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        Function_Entry(id)->function(res, nullptr, nullptr, c.argc, values.data());
        EXPECT_TRUE(Reported(kNoSurface)) << c.name;
        EXPECT_EQ(res.val, -12345) << c.name << " gives no result";
    }
    EXPECT_TRUE(rig::DrawnVertices(r.Recording()).empty());
}

TEST_F(SurfaceBuiltins, DrawsPlaceTheSurfaceWithCurrentAlphaOrTheirOwnColour) {
    const int s = static_cast<int>(Num("surface_create", {N(16), N(8)}));
    GR_Draw_Flush();
    r.Recording()->clearCalls();
    // The 16 by 8 surface drawn at 10,20 becomes two triangles, six vertices, spanning x 10 to 26
    // and y 20 to 28. The vertices are white at the current alpha, which is full here.
    builtin::Number("draw_surface", {N(s), N(10), N(20)});
    std::vector<BatchVertex> v = rig::DrawnVertices(r.Recording());
    ASSERT_EQ(v.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const BatchVertex& b : v) {
        minX = std::min(minX, b.x), maxX = std::max(maxX, b.x);
        minY = std::min(minY, b.y), maxY = std::max(maxY, b.y);
        EXPECT_EQ(b.colour, 0xFFFFFFFFu);
    }
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(maxX, 26);
    EXPECT_EQ(minY, 20);
    EXPECT_EQ(maxY, 28);

    // Script colour 0x0000FF is red held in the low byte. The device word puts alpha on top and
    // red next, and alpha 0.5 of 255 lands on 0x7F, which gives 0x7FFF0000. The quad is stretched
    // from 0,0 to 32,32.
    builtin::Number("draw_surface_stretched_ext", {N(s), N(0), N(0), N(32), N(32), N(0x0000FF), N(0.5)});
    v = rig::DrawnVertices(r.Recording());
    ASSERT_EQ(v.size(), 6u);
    maxX = maxY = -1e9f;
    for (const BatchVertex& b : v) {
        maxX = std::max(maxX, b.x), maxY = std::max(maxY, b.y);
        EXPECT_EQ(b.colour, 0x7FFF0000u);   // red at half alpha, as the device takes it
    }
    EXPECT_EQ(maxX, 32);
    EXPECT_EQ(maxY, 32);
}

TEST_F(SurfaceBuiltins, PixelsReadBackAsScriptColours) {
    // Script colours keep alpha on top and blue in the third byte. The blue fill 0xFFFF0000 reads
    // back from surface_getpixel_ext as the same bits, 4294901760. surface_getpixel drops alpha
    // and gives 16711680, which is 0xFF0000.
    const int s = static_cast<int>(Num("surface_create", {N(4), N(4)}));
    Fill(s, 0xFFFF0000u);   // opaque pure blue
    EXPECT_EQ(Num("surface_getpixel_ext", {N(s), N(1), N(1)}), 4294901760.0);
    EXPECT_EQ(Num("surface_getpixel", {N(s), N(1), N(1)}), 16711680.0);
    // The half-alpha mixed colour returns unchanged at another pixel, so no channel is swapped or
    // rounded on the way back.
    Fill(s, 0x80123456u);
    EXPECT_EQ(Num("surface_getpixel_ext", {N(s), N(0), N(3)}), static_cast<double>(0x80123456u));
    // Outside the surface the read-back fails and the result stays 0.
    EXPECT_EQ(Num("surface_getpixel_ext", {N(s), N(4), N(0)}), 0);
}

TEST_F(SurfaceBuiltins, CopiesLandInTheDestinationAndLeaveTargetAndStateAsTheyWere) {
    // The 4 by 2 red source copied to 2,3 covers x 2 to 5 and y 3 to 4 of the black destination.
    // The probes check two opposite corners inside that area and three pixels just outside it, at
    // x 1, x 6 and y 5.
    const int dst = static_cast<int>(Num("surface_create", {N(8), N(8)}));
    const int src = static_cast<int>(Num("surface_create", {N(4), N(2)}));
    Fill(dst, 0xFF000000u);
    Fill(src, 0xFF0000FFu);   // red
    // Blending is switched on first so the later check shows that the copy leaves it as it was
    // set.
    GR_State_SetRenderState(GR_RS_BLENDENABLE, 1);
    builtin::Number("surface_copy", {N(dst), N(2), N(3), N(src)});
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_BLENDENABLE), 1u);
    struct Probe {
        int x, y;
        double colour;
    } probes[] = {{2, 3, 0xFF0000FF}, {5, 4, 0xFF0000FF}, {1, 3, 0xFF000000}, {6, 3, 0xFF000000}, {2, 5, 0xFF000000}};
    for (const Probe& p : probes)
        EXPECT_EQ(Num("surface_getpixel_ext", {N(dst), N(p.x), N(p.y)}), p.colour) << p.x << "," << p.y;

    Fill(src, 0xFF00FF00u);   // green
    // Copying the 2 by 1 region at 1,1 of the green source to 0,0 paints destination pixels 0 and
    // 1 of row 0, while pixel 2 stays black.
    builtin::Number("surface_copy_part", {N(dst), N(0), N(0), N(src), N(1), N(1), N(2), N(1)});
    EXPECT_EQ(Num("surface_getpixel_ext", {N(dst), N(1), N(0)}), static_cast<double>(0xFF00FF00u));
    EXPECT_EQ(Num("surface_getpixel_ext", {N(dst), N(2), N(0)}), static_cast<double>(0xFF000000u));

    // A missing destination or source: the message, and the target stays where it was.
    ASSERT_TRUE(GR_Surface_SetTarget(0, src));
    // With src as target 0 and one entry on the stack, both a missing destination and a missing
    // source report kNoSurface and leave the target and the stack depth untouched.
    for (auto pair : {std::pair{99, src}, std::pair{dst, 99}}) {
        Error_SetLastText("");
        builtin::Number("surface_copy", {N(pair.first), N(0), N(0), N(pair.second)});
        EXPECT_TRUE(Reported(kNoSurface));
        EXPECT_EQ(GR_Surface_CurrentTarget(0), src);
        EXPECT_EQ(GR_Surface_StackDepth(), 1);
    }
    GR_Surface_ResetTarget();
}

// Each successful surface_set_target moves the viewport to the new target's width, which is 4 for
// b. Id 99 and target slot 4 are refused with 0, while slot 1 accepts a. Two resets step back to a
// and then to no target, with the rig's 320 viewport again. A third reset has nothing left and
// returns 0.
TEST_F(SurfaceBuiltins, TargetsAreSetAndResetInPairs) {
    const int a = static_cast<int>(Num("surface_create", {N(8), N(8)}));
    const int b = static_cast<int>(Num("surface_create", {N(4), N(4)}));
    EXPECT_EQ(Num("surface_set_target", {N(a)}), 1);
    EXPECT_EQ(Num("surface_set_target", {N(b)}), 1);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), b);
    EXPECT_EQ(g_D3D.viewportW, 4);
    EXPECT_EQ(Num("surface_set_target", {N(99)}), 0);
    EXPECT_EQ(Num("surface_set_target_ext", {N(1), N(a)}), 1);
    EXPECT_EQ(GR_Surface_CurrentTarget(1), a);
    EXPECT_EQ(Num("surface_set_target_ext", {N(4), N(a)}), 0);
    EXPECT_EQ(Num("surface_reset_target", {}), 1);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), a);
    EXPECT_EQ(Num("surface_reset_target", {}), 1);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
    EXPECT_EQ(g_D3D.viewportW, 320);
    EXPECT_EQ(Num("surface_reset_target", {}), 0);   // nothing left to reset
    // Freeing the current target resets to what was before it.
    EXPECT_EQ(Num("surface_set_target", {N(a)}), 1);
    // Freeing a while it is the target drops it as the target, leaving target 0 at -1.
    builtin::Number("surface_free", {N(a)});
    EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
    EXPECT_EQ(Num("surface_exists", {N(a)}), 0);
}

TEST_F(SurfaceBuiltins, ShortCallsReadMissingArgumentsAsZero) {
    // The first surface made in a fresh table has id 0, so a call with only N(0) names it. Every
    // listed built-in must run with its missing arguments read as zero. Afterwards the pixel at
    // 0,0, read with both coordinates missing, still holds the red fill.
    const int s = static_cast<int>(Num("surface_create", {N(4), N(4)}));
    ASSERT_EQ(s, 0);
    Fill(s, 0xFF0000FFu);
    // Each built-in with one argument (surface 0) reads nothing past it.
    for (const char* name : {"draw_surface", "draw_surface_ext", "draw_surface_stretched", "draw_surface_stretched_ext",
                             "draw_surface_part", "draw_surface_part_ext", "draw_surface_general",
                             "draw_surface_tiled", "draw_surface_tiled_ext", "surface_save_part", "surface_copy",
                             "surface_copy_part", "surface_set_target_ext", "surface_depth_disable"}) {
        RValue res = builtin::Result(name, Args{N(0)});
        RValue_Free(&res);
    }
    EXPECT_EQ(Num("surface_getpixel_ext", {N(0)}), static_cast<double>(0xFF0000FFu));
    EXPECT_EQ(Num("surface_get_depth_disable", {}), 0);   // a missing flag is false
}

// Adds a save area under TEST_TMPDIR, or /tmp when that is unset, named by the process id. SetUp
// points the save prefix at its save folder with a trailing slash, and file names are appended
// after that slash.
class SurfaceFiles : public SurfaceBuiltins {
protected:
    void SetUp() override {
        SurfaceBuiltins::SetUp();
        const char* tmp = std::getenv("TEST_TMPDIR");
        root = std::filesystem::path(tmp ? tmp : "/tmp") / ("surface_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "save");
        save = (root / "save").string() + "/";
        Runner_SetSavePrePend(save.c_str());
    }
    // Releases the PNG coder's buffer and clears the prefix before it removes the directory tree
    // and runs the base teardown.
    void TearDown() override {
        GR_PNG_Release();
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(root);
        SurfaceBuiltins::TearDown();
    }
    // The decoded PNG file (words A, R, G, B) and its size.
    std::vector<uint32_t> Png(const std::string& path, int* w, int* h) {
        // Returns an empty vector when the file cannot be read. The decoded pixels are copied out
        // before GR_PNG_Release, and the file bytes are then freed with MM_Free.
        size_t n = 0;
        uint8_t* b = LoadSave_ReadWholeFile(path.c_str(), &n);
        std::vector<uint32_t> out;
        if (b == nullptr) return out;
        uint32_t* px = GR_PNG_Decode(b, n, w, h, false);
        if (px) out.assign(px, px + static_cast<size_t>(*w) * *h);
        GR_PNG_Release();
        MM_Free(b);
        return out;
    }
    std::filesystem::path root;
    std::string save;
};

TEST_F(SurfaceFiles, SavesKeepAlphaAndStayInTheSaveArea) {
    // The script colour 0x800000FF is red at alpha 0x80, and it is saved with its alpha intact.
    // Decoded as A, R, G, B words, each of the 8 pixels of the 4 by 2 surface is 0x80FF0000, and
    // the 1 by 1 part at 3,1 holds the same word. The shots folder did not exist before the save.
    const int s = static_cast<int>(Num("surface_create", {N(4), N(2)}));
    Fill(s, 0x800000FFu);   // red at half alpha
    builtin::Number("surface_save", {N(s), S("shots/whole.png")});
    int w = 0, h = 0;
    std::vector<uint32_t> px = Png(save + "shots/whole.png", &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(px, std::vector<uint32_t>(8, 0x80FF0000u));

    builtin::Number("surface_save_part", {N(s), S("part.png"), N(3), N(1), N(1), N(1)});
    px = Png(save + "part.png", &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(px, std::vector<uint32_t>{0x80FF0000u});

    // Names leading out of the save area, and a rectangle past any surface, write nothing.
    const std::string outside = (root / "outside.png").string();
    // A parent-relative name and an absolute path to the same file under root both leave no file.
    // A rectangle of 2147483647 by 2147483647 also writes nothing.
    builtin::Number("surface_save", {N(s), S("../outside.png")});
    builtin::Number("surface_save", {N(s), S(outside.c_str())});
    EXPECT_FALSE(std::filesystem::exists(outside));
    builtin::Number("surface_save_part", {N(s), S("huge.png"), N(0), N(0), N(2147483647), N(2147483647)});
    EXPECT_FALSE(std::filesystem::exists(save + "huge.png"));
}

}  // namespace

}  // namespace ZK_UNITY_ID
