// The graphics built-in family: its registration table, short calls, display and window settings,
// colour maths, drawing state, primitives, texture values and text, sprite and background draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BuiltinCall.h"
#include "Code/Code_Array.h"
#include "Code/Code_DataView.h"
#include "Code/Code_Function.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Function/Function_Draw.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Host/Host_Dialog.h"
#include "Services/LoadSave.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"
#include "Services/Paths.h"
#include "Runner/Runner_StartUp.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "datafile/VectorSpriteWriter.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;
using builtin::S;

namespace {

// The family's table as registered: name and recorded argument count, in order. Tile, surface and
// skeleton rows are registered from their own files at their place.
const char* const kDisplayToShapes =
    "display_get_width 0,display_get_height 0,display_get_colordepth 0,display_get_frequency 0,"
    "display_get_orientation 0,display_set_size 2,display_set_colordepth 1,display_set_frequency 1,"
    "display_set_all 4,display_test_all 4,display_reset 1,display_mouse_get_x 0,display_mouse_get_y 0,"
    "display_mouse_set 2,draw_enable_drawevent 1,display_get_windows_vertex_buffer_method 0,"
    "display_get_windows_alternate_sync 0,display_set_windows_vertex_buffer_method 1,"
    "display_set_windows_alternate_sync 1,display_set_ui_visibility 1,display_set_timing_method 1,"
    "display_get_timing_method 0,display_set_sleep_margin 1,display_get_sleep_margin 0,window_set_visible 1,"
    "window_get_visible 0,window_set_fullscreen 1,window_get_fullscreen 0,window_set_showborder 1,"
    "window_get_showborder 0,window_set_showicons 1,window_get_showicons 0,window_set_stayontop 1,"
    "window_get_stayontop 0,window_set_sizeable 1,window_get_sizeable 0,window_set_caption 1,"
    "window_get_caption 0,window_set_cursor 1,window_get_cursor 0,window_set_color 1,window_set_colour 1,"
    "window_get_color 0,window_get_colour 0,window_set_min_width 1,window_set_max_width 1,"
    "window_set_min_height 1,window_set_max_height 1,window_set_position 2,window_set_size 2,"
    "window_set_rectangle 4,window_center 0,window_default 0,window_get_x 0,window_get_y 0,window_get_width 0,"
    "window_get_height 0,window_get_visible_rects 4,window_mouse_get_x 0,window_mouse_get_y 0,window_mouse_set 2,"
    "window_view_mouse_get_x 1,window_view_mouse_get_y 1,window_view_mouse_set 3,window_views_mouse_get_x 0,"
    "window_views_mouse_get_y 0,window_views_mouse_set 2,screen_save 1,screen_save_part 5,draw_getpixel 2,"
    "draw_getpixel_ext 2,"
    "draw_set_color 1,draw_set_colour 1,draw_set_alpha 1,draw_get_color 0,draw_get_colour 0,draw_get_alpha 0,"
    "make_color 3,make_colour 3,make_color_rgb 3,make_colour_rgb 3,make_color_hsv 3,make_colour_hsv 3,"
    "color_get_red 1,colour_get_red 1,color_get_green 1,colour_get_green 1,color_get_blue 1,colour_get_blue 1,"
    "color_get_hue 1,colour_get_hue 1,color_get_saturation 1,colour_get_saturation 1,color_get_value 1,"
    "colour_get_value 1,merge_color 3,merge_colour 3,draw_set_blend_mode 1,draw_set_blend_mode_ext 2,"
    "draw_set_color_write_enable 4,draw_set_colour_write_enable 4,draw_set_alpha_test 1,"
    "draw_set_alpha_test_ref_value 1,draw_get_alpha_test 0,draw_get_alpha_test_ref_value 0,draw_clear 1,"
    "draw_clear_alpha 2,"
    "draw_point 2,draw_line 4,draw_line_width 5,draw_rectangle 5,draw_roundrect 5,draw_roundrect_ext 5,"
    "draw_triangle 7,draw_circle 4,draw_ellipse 5,draw_arrow 5,draw_button 5,draw_healthbar 11,draw_path 4,"
    "draw_point_color 3,draw_point_colour 3,draw_line_color 6,draw_line_colour 6,draw_line_width_color 7,"
    "draw_line_width_colour 7,draw_rectangle_color 9,draw_rectangle_colour 9,draw_roundrect_color 7,"
    "draw_roundrect_colour 7,draw_roundrect_color_ext 7,draw_roundrect_colour_ext 7,draw_triangle_color 10,"
    "draw_triangle_colour 10,draw_circle_color 6,draw_circle_colour 6,draw_ellipse_color 7,"
    "draw_ellipse_colour 7,draw_set_circle_precision 1,"
    "draw_primitive_begin 1,draw_primitive_begin_texture 2,draw_primitive_end 0,draw_vertex 2,"
    "draw_vertex_color 4,draw_vertex_colour 4,draw_vertex_texture 4,draw_vertex_texture_color 6,"
    "draw_vertex_texture_colour 6,";
// The second section follows kDisplayToShapes directly in the registered table, running from the
// texture queries through text, shapes, sprites and backgrounds to shader_enable_corner_id.
const char* const kTexturesToCornerId =
    "sprite_get_uvs 2,background_get_uvs 2,font_get_uvs 2,sprite_get_texture 2,background_get_texture 1,"
    "font_get_texture 1,texture_exists 1,texture_set_interpolation 1,texture_set_interpolation_ext 2,"
    "texture_set_blending 1,texture_set_repeat 1,texture_set_repeat_ext 2,texture_get_width 1,"
    "texture_get_height 1,texture_preload 1,texture_set_priority 2,texture_global_scale 1,texture_get_uvs 1,"
    "draw_set_font 1,draw_set_halign 1,draw_set_valign 1,string_width 1,string_height 1,string_width_ext 3,"
    "string_height_ext 3,draw_text 3,draw_text_ext 5,draw_text_transformed 6,draw_text_ext_transformed 8,"
    "draw_text_color 8,draw_text_colour 8,draw_text_transformed_color 11,draw_text_transformed_colour 11,"
    "draw_text_ext_color 10,draw_text_ext_colour 10,draw_text_ext_transformed_color 13,"
    "draw_text_ext_transformed_colour 13,collision_shape 9,draw_self 0,draw_sprite 4,draw_shape 12,"
    "draw_shape_string 11,draw_sprite_ext 9,draw_sprite_pos 11,draw_sprite_stretched 6,"
    "draw_sprite_stretched_ext 8,draw_sprite_part 8,draw_sprite_part_ext 12,draw_sprite_general 16,"
    "draw_sprite_tiled 4,draw_sprite_tiled_ext 8,draw_background 3,draw_background_ext 8,"
    "draw_background_stretched 5,draw_background_stretched_ext 7,draw_background_part 7,"
    "draw_background_part_ext 11,draw_background_general 15,draw_background_tiled 3,"
    "draw_background_tiled_ext 7,shader_enable_corner_id 1,";
// The tile rows come after the texture section in the expected listing, although another file
// registers them.
const char* const kTiles =
    "tile_get_x 1,tile_get_y 1,tile_get_left 1,tile_get_top 1,tile_get_width 1,tile_get_height 1,"
    "tile_get_depth 1,tile_get_visible 1,tile_get_xscale 1,tile_get_yscale 1,tile_get_blend 1,tile_get_alpha 1,"
    "tile_get_background 1,tile_set_visible 2,tile_set_background 2,tile_set_region 5,tile_set_position 3,"
    "tile_set_depth 2,tile_set_scale 3,tile_set_blend 2,tile_set_alpha 2,tile_get_count 0,tile_get_id 1,"
    "tile_get_ids 0,tile_get_ids_at_depth 1,tile_add 8,tile_exists 1,tile_delete 1,tile_layer_hide 1,"
    "tile_layer_show 1,tile_layer_delete 1,tile_layer_shift 3,tile_layer_find 3,tile_layer_delete_at 3,"
    "tile_layer_depth 2,";
// The surface rows follow the tile rows in the expected listing.
const char* const kSurfaces =
    "surface_create 2,surface_create_ext 3,surface_create_special 3,surface_resize 3,surface_free 1,"
    "surface_exists 1,surface_get_width 1,surface_get_height 1,surface_get_texture 1,surface_set_target 1,"
    "surface_set_target_ext 2,surface_reset_target 0,surface_depth_disable 1,surface_get_depth_disable 0,"
    "draw_surface 3,draw_surface_ext 8,draw_surface_stretched 5,draw_surface_stretched_ext 7,"
    "draw_surface_part 7,draw_surface_part_ext 11,draw_surface_general 15,draw_surface_tiled 3,"
    "draw_surface_tiled_ext 7,surface_save 2,surface_save_part 6,surface_getpixel 3,surface_getpixel_ext 3,"
    "surface_copy 4,surface_copy_part 8,";
// The skeleton rows follow the surface rows in the expected listing.
const char* const kSkeletons =
    "skeleton_animation_set 1,skeleton_animation_get 0,skeleton_animation_mix 3,skeleton_animation_set_ext 2,"
    "skeleton_animation_get_ext 1,skeleton_animation_get_duration 1,skeleton_animation_get_frames 1,"
    "skeleton_animation_clear 1,skeleton_skin_set 2,skeleton_skin_get 2,skeleton_attachment_set 2,"
    "skeleton_attachment_get 2,skeleton_attachment_create 1,skeleton_collision_draw_set 1,"
    "skeleton_bone_data_get 2,skeleton_bone_data_set 2,skeleton_bone_state_get 2,skeleton_bone_state_set 2,"
    "draw_skeleton 11,draw_skeleton_time 11,draw_skeleton_instance 4,draw_skeleton_collision 9,"
    "skeleton_animation_list 2,skeleton_skin_list 2,skeleton_slot_data 2,skeleton_animation_get_frame 1,"
    "skeleton_animation_set_frame 2,skeleton_get_minmax 0,skeleton_get_num_bounds 0,skeleton_get_bounds 1,";
// The last three rows are the ones VertexBufferMethodTimingAndSwfLevel reads back with
// draw_get_swf_aa_level and Function_Graphics_GetSwfAA.
const char* const kSwf = "draw_enable_swf_aa 1,draw_set_swf_aa_level 1,draw_get_swf_aa_level 0,";

// Counts rows by counting commas, which works because every listing ends each row, the last
// included, with a comma. For example "a 0,b 1," gives 2, and an empty string gives 0.
int Rows(const std::string& listing) {
    int n = 0;
    for (char c : listing) n += c == ',';
    return n;
}

// A family test on the recording device: no window, every draw call logged.
class GraphicsBuiltins : public ::testing::Test {
protected:
    // Only this family is registered: Function_FreeAll runs before Function_Graphics_Init, so the
    // table that TheTableKeepsItsOrderAndRecordedCounts walks holds nothing else. The flush and
    // clearCalls come last, so draws batched while opening never show up in a test's DrawCounts.
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        g_RunRoom = new CRoom;
        Function_FreeAll();
        Function_Graphics_Init();
        GR_Draw_Flush();
        d->clearCalls();
    }
    // Registrations are freed before the room is deleted, and the global is set to null so nothing
    // later reads a deleted room.
    void TearDown() override {
        Function_FreeAll();
        delete g_RunRoom;
        g_RunRoom = nullptr;
    }
    // Gives the numeric result of a built-in called by name, with the arguments moved in.
    double Call(const char* name, Args&& args) { return builtin::Number(name, std::move(args)); }
    // Reads row 0 of an array result from cell 0 up to the first null cell. A result that is not
    // an array gives an empty vector, because the loop condition fails at once. The result is
    // freed before returning.
    std::vector<double> Row(const char* name, Args&& args) {
        RValue res = builtin::Result(name, args);
        std::vector<double> out;
        for (int32_t i = 0; RValue_Kind(&res) == VALUE_ARRAY; ++i) {
            RValue* cell = RValue_ArrayCell(&res, ArrayIndex_Pack(0, i));
            if (cell == nullptr) break;
            out.push_back(cell->val);
        }
        RValue_Free(&res);
        return out;
    }
    // Flushes first so batched geometry reaches the recording device, then returns field b of each
    // Draw call. The primitive cases show b is the vertex count, 6 for two listed triangles. The
    // log is cleared, so the next look sees only new draws.
    std::vector<int> DrawCounts() {
        GR_Draw_Flush();
        std::vector<int> out;
        for (const gpu::Call& c : d->calls())
            if (c.op == gpu::Op::Draw) out.push_back(c.b);
        d->clearCalls();
        return out;
    }
    // Turns a missing error text into an empty string, so tests can call find on it even when
    // nothing was reported.
    static std::string LastError() { return Error_LastText() ? Error_LastText() : ""; }
    // Calls with the caller's own argument values (not released here); the caller frees the result.
    static RValue Invoke(const char* name, int argc, RValue* args, CInstance* self = nullptr) {
        // A built-in that never writes its result leaves it undefined.
        RValue res = RValue_MakeUndefined();
        int id = -1;
        // An unregistered name records a non-fatal failure and returns undefined instead of
        // calling through index -1.
        if (!Function_Find(name, &id)) {
            ADD_FAILURE() << name;
            return res;
        }
        // The call runs inside a FunctionCallScope for its entry, the same way the short-call test
        // calls each entry.
        FunctionCallScope scope(Function_Entry(id));
        // The one instance pointer is passed as both self and other.
        Function_Entry(id)->function(res, self, self, argc, args);
        return res;
    }

    // The rig runs on the recording backend, so no window opens; d is only set in SetUp.
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

// The registered names and counts must match the six sections joined in this exact order.
TEST_F(GraphicsBuiltins, TheTableKeepsItsOrderAndRecordedCounts) {
    const std::string expected =
        std::string(kDisplayToShapes) + kTexturesToCornerId + kTiles + kSurfaces + kSkeletons + kSwf;
    EXPECT_EQ(builtin::Registrations(1), expected);
    // The joined listing holds 306 rows, so a row added or dropped in any section changes this
    // count.
    EXPECT_EQ(Rows(expected), 306);

    // Each name finds its own index, and alias spellings share one built-in.
    for (int i = 0; i < Function_Count(); ++i) {
        int id = -1;
        ASSERT_TRUE(Function_Find(Function_Entry(i)->name, &id));
        EXPECT_EQ(id, i) << Function_Entry(i)->name;
    }
    // The British and American spellings must resolve to the same function pointer, not merely to
    // two built-ins that behave alike.
    int a = -1, b = -1;
    ASSERT_TRUE(Function_Find("draw_set_color", &a) && Function_Find("draw_set_colour", &b));
    EXPECT_EQ(Function_Entry(a)->function, Function_Entry(b)->function);
}

// Every built-in called with no arguments reads only what it was given (checked under ASan).
TEST_F(GraphicsBuiltins, ShortCallsReadNoArgumentTheyWereNotGiven) {
    // Most calls report a missing resource: the dialog answers as it does with no window to show
    // it in, without the settling pause a shown dialog takes.
    Host_SetDialogAnswerHook([](const char*, const char*, bool, void*) { return HOST_DIALOG_FAILED; }, nullptr);
    // Every entry is called with an argument count of 0 and a null argument pointer, so any read
    // past the given arguments shows up under the address sanitizer.
    for (int i = 0; i < Function_Count(); ++i) {
        const FunctionEntry* e = Function_Entry(i);
        // The scale check and the surface size check end the game for the missing argument's 0.
        if (std::strcmp(e->name, "texture_global_scale") == 0 || std::strcmp(e->name, "surface_create") == 0 ||
            std::strcmp(e->name, "surface_create_special") == 0)
            continue;
        // The trace names the entry being called when a failure occurs inside the loop.
        SCOPED_TRACE(e->name);
        RValue res = RValue_MakeUndefined();
        FunctionCallScope scope(e);
        e->function(res, nullptr, nullptr, 0, nullptr);
        RValue_Free(&res);
    }
    // The dialog hook is cleared so later tests get the default dialog behaviour.
    Host_SetDialogAnswerHook(nullptr, nullptr);
    // The game calls display_reset with two arguments although one is recorded.
    Call("display_reset", {N(4), N(1)});
    EXPECT_EQ(g_D3D.multisample, 4);
}

// Only the low byte of the antialias value counts. For example 260 & 0xFF is 4, so 260 gives 4
// samples, while 3 gives 0 samples. Each call also schedules a reset for the next frame by setting
// the countdown to 1.
TEST_F(GraphicsBuiltins, DisplayResetTakesTheLowByteAndResetsAtTheNextFrame) {
    struct Case { double aa; bool vsync; int samples; };
    for (const Case& c : {Case{4, true, 4}, Case{3, false, 0}, Case{260, false, 4}, Case{16, true, 16}}) {
        // The countdown is zeroed before each case, so the 1 read afterwards comes from this call
        // alone.
        g_GRWindow.resetCountdown = 0;
        Call("display_reset", {N(c.aa), N(c.vsync)});
        EXPECT_EQ(g_D3D.multisample, c.samples) << c.aa;
        EXPECT_EQ(g_D3D.vsync, c.vsync) << c.aa;
        EXPECT_EQ(g_GRWindow.resetCountdown, 1);
    }
}

// A mode change with zero width and height answers 0, yet a Reconfigure op is still recorded at
// once.
TEST_F(GraphicsBuiltins, RefusedModeChangesAnswer0AndStillResetTheDevice) {
    // The log is cleared so the scan below sees only this call's ops.
    d->clearCalls();
    EXPECT_EQ(Call("display_set_all", {N(0), N(0), N(0), N(32)}), 0);
    bool reset = false;
    for (const gpu::Call& c : d->calls()) reset = reset || c.op == gpu::Op::Reconfigure;
    EXPECT_TRUE(reset) << "the device is recovered at once";
}

// Vertex buffer method 7 is ignored, leaving the start-up method 0, while 2 and 1 are stored as
// given.
TEST_F(GraphicsBuiltins, VertexBufferMethodTimingAndSwfLevel) {
    Call("display_set_windows_vertex_buffer_method", {N(7)});
    EXPECT_EQ(Call("display_get_windows_vertex_buffer_method", {}), 0) << "7 leaves the start-up method";
    Call("display_set_windows_vertex_buffer_method", {N(2)});
    EXPECT_EQ(Call("display_get_windows_vertex_buffer_method", {}), 2);
    Call("display_set_windows_vertex_buffer_method", {N(1)});
    EXPECT_EQ(Call("display_get_windows_vertex_buffer_method", {}), 1);

    // The stored byte: 1 for method 0, 0 for method 1; other methods change nothing.
    Call("display_set_timing_method", {N(0)});
    EXPECT_EQ(Call("display_get_timing_method", {}), 1);
    Call("display_set_timing_method", {N(5)});
    EXPECT_EQ(Call("display_get_timing_method", {}), 1);
    Call("display_set_timing_method", {N(1)});
    EXPECT_EQ(Call("display_get_timing_method", {}), 0);

    // The SWF antialias level starts at 1. Setting 1.5 reads back 1 and setting -2 reads back 0,
    // so the level is stored as a whole number and kept at 0 or above.
    EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 1);
    Call("draw_set_swf_aa_level", {N(1.5)});
    EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 1);
    Call("draw_set_swf_aa_level", {N(-2)});
    EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 0);
    Call("draw_enable_swf_aa", {N(1)});
    EXPECT_TRUE(Function_Graphics_GetSwfAA());

    // draw_enable_drawevent writes straight into g_RunValues.drawEvents.
    Call("draw_enable_drawevent", {N(0)});
    EXPECT_FALSE(g_RunValues.drawEvents);
    Call("draw_enable_drawevent", {N(1)});
    EXPECT_TRUE(g_RunValues.drawEvents);
    // The rig's window reports itself as visible.
    EXPECT_EQ(Call("window_get_visible", {}), 1);
}

// On a device flagged plainD3D9, turning alternate sync on answers 0, leaves the getter at 0 and
// only writes a console line. On the other device the setting is kept and a reset is scheduled.
// The flag is restored at the end.
TEST_F(GraphicsBuiltins, AlternateSyncOnThePlainDeviceOnlyWritesAConsoleLine) {
    const bool saved = g_D3D.plainD3D9;
    g_D3D.plainD3D9 = true;
    g_D3D.alternateSync = false;
    EXPECT_EQ(Call("display_set_windows_alternate_sync", {N(1)}), 0);
    EXPECT_EQ(Call("display_get_windows_alternate_sync", {}), 0);
    EXPECT_NE(std::string(r.console.Text()).find("Alternate Vsync not supported on Windows XP\n"), std::string::npos);
    g_D3D.plainD3D9 = false;
    // The countdown is zeroed so the 1 checked below shows this call scheduled the reset.
    g_GRWindow.resetCountdown = 0;
    Call("display_set_windows_alternate_sync", {N(1)});
    EXPECT_EQ(Call("display_get_windows_alternate_sync", {}), 1);
    EXPECT_EQ(g_GRWindow.resetCountdown, 1);
    g_D3D.plainD3D9 = saved;
}

// Colours pack red in the low byte, green in the next and blue in the third, so rgb(0,0,255) is
// 255 × 65536 = 16711680. Nothing is clamped: red 300 stays 300 and spills into the green bits.
// merge_colour of 0 with 0x64 at amount 3 gives 300, which wraps within its byte to 300 − 256 =
// 44, that is 0x2C. Halfway between black and white gives 128 in each byte, 0x808080 = 8421504.
TEST_F(GraphicsBuiltins, ColourMathsUsesThirtyTwoBitIntegersWithoutClamping) {
    struct Case { const char* name; std::vector<double> args; double want; };
    const Case cases[] = {
        {"make_colour_rgb", {255, 0, 0}, 255},
        {"make_colour_rgb", {0, 0, 255}, 16711680},
        {"make_colour_rgb", {300, 0, 0}, 300},
        {"make_color", {1, 2, 3}, 1 + 2 * 256 + 3 * 65536},
        {"colour_get_green", {0x123456}, 0x34},
        {"colour_get_red", {-1}, -1},
        {"color_get_blue", {0x123456}, 0x12},
        {"merge_colour", {0, 0xFFFFFF, 0.5}, 8421504},
        {"merge_colour", {0, 0x000064, 3}, 0x00002C},   // 300 wraps within its byte
        {"make_colour_hsv", {0, 0, 255}, 0xFFFFFF},
        {"colour_get_value", {0x0000FF}, 255},
    };
    // Each case goes through Invoke, so the numbers are passed exactly as listed rather than
    // through the builtin helpers.
    for (const Case& c : cases) {
        std::vector<RValue> values;
        for (double v : c.args) values.push_back(N(v));
        RValue res = Invoke(c.name, static_cast<int>(values.size()), values.data());
        const double got = res.val;
        EXPECT_EQ(got, c.want) << c.name << " " << c.args[0];
    }
}

// Blend mode 7 is not a known mode and sets the same source and destination states (5 and 6) as
// normal. Mode 2 keeps source 5 and sets destination 4. draw_set_blend_mode_ext writes its two
// values into the alpha blend states unchanged.
TEST_F(GraphicsBuiltins, BlendModesWriteMaskAndCirclePrecision) {
    Call("draw_set_blend_mode", {N(7)});
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_SRCBLEND), 5u) << "any other mode is normal";
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_DESTBLEND), 6u);
    Call("draw_set_blend_mode", {N(2)});
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_SRCBLEND), 5u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_DESTBLEND), 4u);
    Call("draw_set_blend_mode_ext", {N(9), N(11)});
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_SRCBLENDALPHA), 9u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_DESTBLENDALPHA), 11u);

    // The write mask takes red as bit 0 and blue as bit 2, so red on, green off, blue on and alpha
    // off gives 1 + 4 = 5.
    Call("draw_set_colour_write_enable", {N(1), N(0), N(1), N(0)});
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_COLORWRITEENABLE), 5u);

    // Precision is rounded down to a multiple of 4 and kept between 4 and 64: 30 becomes 28, 2 is
    // raised to 4 and 100 is lowered to 64.
    for (auto [in, want] : {std::pair{30, 28}, {2, 4}, {100, 64}}) {
        Call("draw_set_circle_precision", {N(in)});
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), want) << in;
    }
}

// Kind 4 draws whole triangles only, so 2 vertices draw nothing and 6 vertices draw 6. Kind 6
// draws its 3 vertices as one fan triangle, and kind 7 draws nothing.
TEST_F(GraphicsBuiltins, PrimitivesDrawByKindAndASecondEndDrawsAgain) {
    struct Case { int kind; int vertices; std::vector<int> draws; };
    const Case cases[] = {
        {4, 2, {}},      // a triangle list of 2 vertices draws nothing
        {4, 6, {6}},     // two triangles
        {6, 3, {3}},     // one fan triangle
        {7, 5, {}},      // no such kind
    };
    for (const Case& c : cases) {
        Call("draw_primitive_begin", {N(c.kind)});
        // The vertices zig-zag between y 0 and y 1 as x steps by 1, so the triangles are not
        // degenerate.
        for (int i = 0; i < c.vertices; ++i) Call("draw_vertex", {N(i), N(i % 2)});
        Call("draw_primitive_end", {});
        EXPECT_EQ(DrawCounts(), c.draws) << c.kind << " " << c.vertices;
    }
    // Kind 5 takes the four coloured vertices as a strip. A second draw_primitive_end without a
    // new begin draws the same 4 vertices again.
    Call("draw_primitive_begin", {N(5)});
    for (int i = 0; i < 4; ++i) Call("draw_vertex_colour", {N(i), N(0), N(255), N(1)});
    Call("draw_primitive_end", {});
    Call("draw_primitive_end", {});
    EXPECT_EQ(DrawCounts(), (std::vector<int>{4, 4})) << "the second end draws the strip again";
}

// Each missing resource reports its own text. The last error is cleared between calls so each find
// sees only the latest report, and none of the calls records a draw.
TEST_F(GraphicsBuiltins, MissingResourcesReportTheirOwnTexts) {
    Call("draw_path", {N(3), N(0), N(0), N(1)});
    EXPECT_NE(LastError().find("Trying to drawn non-existing path."), std::string::npos);
    Error_SetLastText(nullptr);
    Call("draw_sprite", {N(99), N(0), N(0), N(0)});
    EXPECT_NE(LastError().find("Trying to draw non-existing sprite."), std::string::npos);
    Error_SetLastText(nullptr);
    // The direct call with no instance reports the same text as the built-in.
    F_DrawSprite(nullptr, 99, 0, 0, 0);
    EXPECT_NE(LastError().find("Trying to draw non-existing sprite."), std::string::npos);
    Error_SetLastText(nullptr);
    Call("draw_background", {N(99), N(0), N(0)});
    EXPECT_NE(LastError().find("Trying to draw non-existing background."), std::string::npos);
    Error_SetLastText(nullptr);
    Call("sprite_get_texture", {N(99), N(0)});
    EXPECT_NE(LastError().find("Trying to get texture from non-existing sprite."), std::string::npos);
    EXPECT_TRUE(DrawCounts().empty());
}

// The part, ext, general and pos sprite draws reject vector and skeleton sprites with a message
// that starts with the built-in's name. Every argument is 0 except the sprite index.
TEST_F(GraphicsBuiltins, VectorAndSkeletonSpritesAreRefusedByThePartDraws) {
    auto* vector = new CSprite;
    vector->kind = SPRITE_KIND_VECTOR;
    const int v = Sprite_AddRecord(vector);
    auto* skeleton = new CSprite;
    skeleton->kind = SPRITE_KIND_SKELETON;
    const int k = Sprite_AddRecord(skeleton);
    struct Case { const char* name; int argc; };
    for (const Case& c : {Case{"draw_sprite_part", 8}, Case{"draw_sprite_part_ext", 12},
                          Case{"draw_sprite_general", 16}, Case{"draw_sprite_pos", 11}}) {
        for (auto [index, kind] : {std::pair{v, "vector sprites"}, {k, "skeleton based sprites"}}) {
            Error_SetLastText(nullptr);
            std::vector<RValue> args(static_cast<size_t>(c.argc), N(0));
            args[0] = N(index);
            Invoke(c.name, c.argc, args.data());
            EXPECT_NE(LastError().find(std::string(c.name) + ": not supported for " + kind), std::string::npos)
                << LastError();
        }
    }
    Error_SetLastText(nullptr);
    // sprite_get_texture answers -1 for a vector sprite and reports an error text of the same
    // form.
    EXPECT_EQ(Call("sprite_get_texture", {N(v), N(0)}), -1);
    EXPECT_NE(LastError().find("sprite_get_texture: not supported for vector sprites"), std::string::npos);
    Sprite_Free();
}

// The shape built-ins: collision_shape reads (sprite, id, x, y, xscale, yscale, angle, px, py) and
// places the shape by scale, then angle, then position; draw_shape reads twelve arguments.
TEST_F(GraphicsBuiltins, ShapeBuiltInsReadTheirArgumentsInOrder) {
    using namespace zkdata;
    // Builds a vector sprite in memory whose character 4 holds one filled triangle at (0,0),
    // (400,0) and (0,200). At the 0.05 scale used below, that triangle is 20 by 10 pixels.
    VectorSpriteEntry e;
    e.body.version = 8;
    VectorCharacter c;
    c.id = 4;
    VectorStyleGroup g;
    g.fills.push_back(VectorFillStyle{});
    VectorList l;
    l.fillStyle = 0;
    l.fillPoints = {{0, 0}, {400, 0}, {0, 200}};  // 20 x 10 pixels
    l.fillTriangles = {{0, 1, 2}};
    g.lists.push_back(l);
    c.groups.push_back(g);
    e.body.characters.push_back(c);
    e.body.frames.push_back(VectorFrameDef{{}, {VectorPlaced{}}});
    DataFileWriter w;
    // The offset of the first written entry is where LoadFromChunk reads the sprite from.
    const uint32_t at = w.OffsetOf(VectorSpriteChunk(w, 2, {e})[0]);
    w.StringPoolChunk();
    // The buffer is static, so its storage outlives this test's scope.
    static std::vector<uint8_t> bytes;
    bytes = w.Finish();
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    auto* sprite = new CSprite;
    ASSERT_TRUE(sprite->LoadFromChunk(v, at, 2));
    const int index = Sprite_AddRecord(sprite);

    struct Case {
        float x, y, xs, ys, angle, px, py;
    };
    const Case cases[] = {
        {50, 20, 1, 1, 0, 55, 22}, {50, 20, 1, 1, 0, 45, 22},  {50, 20, 2, 1, 0, 85, 21},
        {50, 20, 1, 2, 0, 55, 35}, {50, 20, 1, 2, 0, 85, 21},  {50, 20, 1, 1, 90, 52, 15},
        {50, 20, 1, 1, 90, 45, 22}, {50, 20, 1, 1, 45, 60, 25}, {50, 20, 3, 0.5f, 200, 30, 18},
        {50, 20, -1, 1, 0, 45, 22},
    };
    // The expected answer is computed independently: scale by 0.05 times the instance scale, then
    // rotate, then translate, multiplying in that order.
    int hits = 0;
    for (const Case& k : cases) {
        float m[16], t[16];
        GR_Matrix_BuildScaling(m, 0.05f * k.xs, 0.05f * k.ys, 1);
        GR_Matrix_BuildRotationZ(t, k.angle);
        GR_Matrix_Multiply(m, m, t);
        GR_Matrix_BuildTranslation(t, k.x, k.y, 0);
        GR_Matrix_Multiply(m, m, t);
        const float p[3][2] = {{0, 0}, {400, 0}, {0, 200}};
        float q[3][2];
        for (int i = 0; i < 3; ++i) {
            // Points are treated as row vectors, with the translation in m[12] and m[13]. With x
            // 50, y 20 and scale 1, the triangle becomes (50,20), (70,20), (50,30): (55,22) is
            // inside and (45,22) is outside.
            q[i][0] = m[0] * p[i][0] + m[4] * p[i][1] + m[12];
            q[i][1] = m[1] * p[i][0] + m[5] * p[i][1] + m[13];
        }
        const bool direct = Math_PointInTriangle(k.px, k.py, q[0][0], q[0][1], q[1][0], q[1][1], q[2][0], q[2][1]);
        hits += direct;
        EXPECT_EQ(Call("collision_shape", {N(index), N(4), N(k.x), N(k.y), N(k.xs), N(k.ys), N(k.angle), N(k.px),
                                           N(k.py)}),
                  direct ? 1 : 0)
            << k.xs << " " << k.ys << " " << k.angle << " at " << k.px << "," << k.py;
    }
    // The hit count must land between 3 and 7, so the cases cannot all agree on inside or all
    // agree on outside.
    EXPECT_GT(hits, 2);
    EXPECT_LT(hits, 8);
    // Id 5 is not a character in the sprite, so the same point that hits character 4 answers 0.
    EXPECT_EQ(Call("collision_shape", {N(index), N(5), N(50), N(20), N(1), N(1), N(0), N(55), N(22)}), 0);

    Error_SetLastText(nullptr);
    // An index past the last sprite reports the sprite text used by the draws.
    Call("collision_shape", {N(index + 1), N(4), N(0), N(0), N(1), N(1), N(0), N(0), N(0)});
    EXPECT_NE(LastError().find("Trying to draw non-existing sprite."), std::string::npos);

    d->clearCalls();
    // Between the two calls, a single draw of three vertices is recorded: the one triangle.
    Call("draw_shape", {N(index), N(4), N(0), N(0), N(10), N(10), N(1), N(1), N(0), N(0xFFFFFF), N(0), N(1)});
    Call("draw_shape_string", {N(index), N(0), S("text"), N(0), N(0), N(1), N(1), N(0), N(0), N(0), N(1)});
    EXPECT_EQ(DrawCounts(), (std::vector<int>{3}));
    Sprite_Free();
}

// An 8-value UV row comes back only for a registered entry passed as a pointer. Entry x 64, y 0
// and size 32 on a 256 page give 64/256 = 0.25, 0, 96/256 = 0.375 and 32/256 = 0.125. A page id,
// -1 or an arbitrary number gives the default row instead.
TEST_F(GraphicsBuiltins, TextureValuesAreOnlyPageIdsOrLiveEntries) {
    std::vector<uint32_t> px(256 * 256, 0xFFFFFFFFu);
    const int page = GR_Texture_CreatePageFromPixels(256, 256, px.data(), px.size() * 4);
    ASSERT_GE(page, 0);
    static TexturePageEntry e{64, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0};
    // The page id is only known at run time, so it is written into the static entry after the page
    // is created.
    e.texture_page = static_cast<int16_t>(page);
    GR_TPE_Register(&e);
    RValue handle = RValue_MakePtr(&e);
    RValue res = Invoke("texture_get_uvs", 1, &handle);
    std::vector<double> uv;
    for (int32_t i = 0; i < 8; ++i) uv.push_back(RValue_ArrayCell(&res, ArrayIndex_Pack(0, i))->val);
    EXPECT_EQ(uv, (std::vector<double>{0.25, 0, 0.375, 0.125, 0, 0, 1, 1}));
    RValue_Free(&res);
    res = Invoke("texture_exists", 1, &handle);
    // texture_exists accepts page ids only, so the entry's pointer value answers 0.
    EXPECT_EQ(res.val, 0) << "an entry is not a page id";
    const std::vector<double> def{0, 0, 1, 1, 0, 0, 1, 1};
    EXPECT_EQ(Row("texture_get_uvs", {N(-1)}), def);
    EXPECT_EQ(Row("texture_get_uvs", {N(page)}), def);
    EXPECT_EQ(Row("texture_get_uvs", {N(123456789)}), def) << "a forged value is never read through";
    EXPECT_EQ(Call("texture_exists", {N(page)}), 1);
    EXPECT_EQ(Call("texture_exists", {N(123456789)}), 0);
    // texture_get_width answers 1 for -1.
    EXPECT_EQ(Call("texture_get_width", {N(-1)}), 1);
    // The entry is unregistered before its page is freed, the reverse of setup.
    GR_TPE_Unregister(&e);
    GR_Texture_FreePage(page);
}

// A scale of 4 is accepted, then the scale is set back to 1. Each bad value must end the process
// with code 1 and the stated message. The std::exit(0) makes a call that returns fail the
// exit-code check.
TEST_F(GraphicsBuiltins, TextureGlobalScaleTakesPowersOfTwo) {
    Call("texture_global_scale", {N(4)});
    EXPECT_EQ(GR_PNG_GetGlobalScale(), 4);
    Call("texture_global_scale", {N(1)});
    for (double bad : {3.0, 0.0, -2.0}) {
        EXPECT_EXIT(
            {
                Call("texture_global_scale", {N(bad)});
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "texture global scale needs to be a positive power of 2 integer")
            << bad;
    }
}

TEST(GraphicsHelpers, DisplayTextAndArrays) {
    // RunWide_Init and RunWide_Release bracket the helper calls.
    RunWide_Init();
    struct Case { RValue v; const char* text; };
    // Whole numbers show with no decimals, and other numbers show with two decimals, so 1.5
    // becomes "1.50".
    for (const Case& c : {Case{RValue_MakeReal(12), "12"}, Case{RValue_MakeReal(1.5), "1.50"}}) {
        char* text = nullptr;
        RValue_ToText(&c.v, 1024, &text);
        EXPECT_STREQ(text, c.text);
        MM_Free(text);
    }
    // A text longer than the starting block grows it.
    std::string longText(3000, 'x');
    RValue s = RValue_MakeUndefined();
    RValue_SetString(&s, longText.c_str());
    char* text = nullptr;
    // A starting block of 16 for a 3000-character text shows that the buffer grows to hold the
    // whole text.
    RValue_ToText(&s, 16, &text);
    EXPECT_EQ(std::string(text), longText);
    MM_Free(text);
    RValue_Free(&s);

    RValue res = RValue_MakeUndefined();
    // The entry with a null text becomes the number 3, and the entry with a text becomes the
    // string "name".
    const MixedValue mixed[] = {{3, nullptr}, {0, "name"}};
    F_ReturnMixedArray(res, 2, mixed);
    EXPECT_EQ(RValue_ArrayCell(&res, ArrayIndex_Pack(0, 0))->val, 3);
    EXPECT_STREQ(RValue_GetCString(RValue_ArrayCell(&res, ArrayIndex_Pack(0, 1))), "name");
    // A real array of zero values still makes the result an array kind, but with no cell 0.
    F_ReturnRealArray(res, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&res), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(RValue_ArrayCell(&res, ArrayIndex_Pack(0, 0)), nullptr);
    RValue_Free(&res);
    RunWide_Release();
}

// Pixels through the real device on the offscreen driver.
class GraphicsBuiltinsGl : public ::testing::Test {
protected:
    // A frame is begun so that clears and draws have a target on the offscreen driver.
    void SetUp() override {
        ASSERT_TRUE(r.Open(W, H));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        Function_FreeAll();
        Function_Graphics_Init();
    }
    void TearDown() override { Function_FreeAll(); }
    static constexpr int W = 64, H = 32;
    rig::EngineRig r{GR_Backend::OpenGL};
};

// Colour 255 is red in the low byte. draw_getpixel_ext adds alpha in the top byte: 0xFF0000FF =
// 4278190335. The rig's screen words put red at bit 16, so a clear with alpha 0 reads 0x00FF0000.
TEST_F(GraphicsBuiltinsGl, ClearsAndPixelReads) {
    builtin::Number("draw_clear", {N(255)});
    EXPECT_TRUE(rig::Differences(r.Screen(0, 0, W, H), W, rig::kRed).empty()) << "opaque red";
    EXPECT_EQ(builtin::Number("draw_getpixel", {N(3), N(3)}), 255);
    EXPECT_EQ(builtin::Number("draw_getpixel_ext", {N(3), N(3)}), 4278190335.0);
    builtin::Number("draw_clear_alpha", {N(255), N(0)});
    EXPECT_TRUE(rig::Differences(r.Screen(0, 0, W, H), W, 0x00FF0000u).empty()) << "transparent red";
}

}  // namespace

namespace {

// A sprite of three 8 × 8 frames side by side on one 32 × 8 page: the drawn u shows the frame.
class SpriteFrames : public GraphicsBuiltins {
protected:
    // Each frame's entry has x = i × 8 on the one 32 × 8 page. The entry pointer array comes from
    // MM_Alloc and is sized for three pointers to match frameCount.
    void SetUp() override {
        GraphicsBuiltins::SetUp();
        std::vector<uint32_t> px(32 * 8, 0xFFFFFFFFu);
        page = GR_Texture_CreatePageFromPixels(32, 8, px.data(), px.size() * 4);
        auto* s = new CSprite;
        s->width = s->height = 8;
        s->frameCount = 3;
        s->radius = 0;
        s->entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*) * 3));
        for (int i = 0; i < 3; ++i) {
            frames[i] = TexturePageEntry{static_cast<int16_t>(i * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8,
                                         static_cast<int16_t>(page)};
            GR_TPE_Register(&frames[i]);
            s->entries[i] = &frames[i];
        }
        sprite = Sprite_AddRecord(s);
        // The log is cleared so DrawnFrames sees only the test's own quads.
        d->clearCalls();
    }
    // Teardown runs in the reverse order of setup: the sprite first, then the entries, then the
    // page, then the base fixture.
    void TearDown() override {
        Sprite_Free();
        for (TexturePageEntry& e : frames) GR_TPE_Unregister(&e);
        GR_Texture_FreePage(page);
        GraphicsBuiltins::TearDown();
    }
    // The frames of the quads drawn since the last look.
    std::vector<int> DrawnFrames() {
        std::vector<int> out;
        std::vector<BatchVertex> v = rig::DrawnVertices(d);
        for (size_t i = 0; i + 5 < v.size(); i += 6) {
            float u = v[i].u;
            for (size_t k = 1; k < 6; ++k) u = std::min(u, v[i + k].u);
            out.push_back(static_cast<int>(u * 32 + 0.5f) / 8);
        }
        return out;
    }
    int page = -1;
    int sprite = -1;
    TexturePageEntry frames[3];
};

// Frame -1 means the instance's image_index. The built-in floors it, so -0.5 becomes -1, which
// wraps to frame 2. The direct calls truncate -0.5 to frame 0. For 2.7 and 1.0 both paths agree.
TEST_F(SpriteFrames, NegativeFramesFloorForBuiltinsAndTruncateForDirectCalls) {
    CInstance self(0, 0, 100001, -1, false);
    struct Case { float imageIndex; int builtin; int direct; };
    // -1 wraps to the last frame of three.
    for (const Case& c : {Case{2.7f, 2, 2}, Case{-0.5f, 2, 0}, Case{1.0f, 1, 1}}) {
        self.image_index = c.imageIndex;
        RValue args[4] = {N(sprite), N(-1), N(10), N(10)};
        Invoke("draw_sprite", 4, args, &self);
        F_DrawSprite(&self, sprite, -1, 10, 10);
        F_DrawSpriteExt(&self, sprite, -1, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        // The three quads come in call order: the built-in, then F_DrawSprite, then
        // F_DrawSpriteExt.
        EXPECT_EQ(DrawnFrames(), (std::vector<int>{c.builtin, c.direct, c.direct})) << c.imageIndex;
    }
    // The UV array of a frame, and the frame's entry as a pointer value.
    EXPECT_EQ(Row("sprite_get_uvs", {N(sprite), N(1)}), (std::vector<double>{0.25, 0, 0.5, 1, 0, 0, 1, 1}));
    // sprite_get_texture answers with a pointer to the frame's own entry, not a page id.
    RValue t = builtin::Result("sprite_get_texture", Args{N(sprite), N(2)});
    EXPECT_EQ(RValue_Kind(&t), static_cast<uint32_t>(VALUE_PTR));
    EXPECT_EQ(t.ptr, &frames[2]);
}

// With data major version 2, a background index names a sprite, and both draws use its frame 0
// without an error. With version 1 the same index is a missing background, which reports an error
// and draws nothing. The saved version is restored.
TEST_F(SpriteFrames, BackgroundIndicesNameSpritesFromMajorVersion2) {
    const int saved = g_GROptions.dataMajorVersion;
    g_GROptions.dataMajorVersion = 2;
    Error_SetLastText(nullptr);
    Call("draw_background", {N(sprite), N(0), N(0)});
    Call("draw_background_part", {N(sprite), N(0), N(0), N(4), N(4), N(0), N(0)});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(DrawnFrames(), (std::vector<int>{0, 0})) << "frame 0 of the sprite";
    g_GROptions.dataMajorVersion = 1;
    Call("draw_background", {N(sprite), N(0), N(0)});
    EXPECT_NE(LastError().find("Trying to draw non-existing background."), std::string::npos);
    EXPECT_TRUE(rig::DrawnVertices(d).empty());
    g_GROptions.dataMajorVersion = saved;
}

// Each DrawnVertices call returns only the vertices since the previous look. 12 is drawn as two
// glyphs, while 1.5 is drawn as four glyphs, the same count as the string "1.50".
TEST_F(GraphicsBuiltins, DrawTextShowsAnyValueAsItsDisplayText) {
    GR_BuiltinImages_Register();   // the default font's glyphs
    GR_Text_Reset();
    Call("draw_text", {N(0), N(0), N(12)});
    const size_t twelve = rig::DrawnVertices(d).size();
    Call("draw_text", {N(0), N(0), N(1.5)});
    const size_t onePointFive = rig::DrawnVertices(d).size();
    Call("draw_text", {N(0), N(0), S("1.50")});
    EXPECT_GT(twelve, 0u);
    EXPECT_EQ(onePointFive, rig::DrawnVertices(d).size()) << "1.5 is drawn as 1.50";
    EXPECT_EQ(twelve * 2, onePointFive) << "two glyphs against four";
    // string_width_ext with -1 for both separation and width measures the same as string_width.
    EXPECT_EQ(Call("string_width", {S("1.50")}), Call("string_width_ext", {S("1.50"), N(-1), N(-1)}));
}

}  // namespace

namespace {

// Screenshots of an 800 × 600 window into a save area of the test's own.
class Screenshots : public ::testing::Test {
protected:
    // The save area sits under TEST_TMPDIR, or /tmp when that is unset, in a directory named with
    // the process id. The prefix ends with a slash because it is prepended to each file name. The
    // window is cleared to red so every saved pixel is known.
    void SetUp() override {
        const char* tmp = std::getenv("TEST_TMPDIR");
        root = std::filesystem::path(tmp ? tmp : "/tmp") / ("shots_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        save = (root / "save").string() + "/";
        Runner_SetSavePrePend(save.c_str());
        ASSERT_TRUE(r.Open(800, 600));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        Function_FreeAll();
        Function_Graphics_Init();
        builtin::Number("draw_clear", {N(255)});
    }
    // Teardown resets the globals the tests change, clears the save prefix and deletes the whole
    // directory tree.
    void TearDown() override {
        Function_FreeAll();
        GR_PNG_Release();
        g_GRAppSurface.inUse = false;
        g_GROptions.gameOptionFlags = 0;
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(root);
    }
    // The saved image's size and first pixel (A, R, G, B), or -1 × -1 when there is no file.
    struct Shot { int w = -1, h = -1; uint32_t first = 0; };
    // Reads the file from the save area. A missing file leaves the -1 × -1 size. The first decoded
    // pixel is kept when decoding succeeds.
    Shot Saved(const char* name) {
        Shot s;
        size_t n = 0;
        uint8_t* b = LoadSave_ReadWholeFile((save + name).c_str(), &n);
        if (!b) return s;
        if (uint32_t* px = GR_PNG_Decode(b, n, &s.w, &s.h, false)) s.first = px[0];
        MM_Free(b);
        return s;
    }
    rig::EngineRig r{GR_Backend::OpenGL};
    std::filesystem::path root;
    std::string save;
};

// Parts are clipped to the 800 × 600 window. x -10 with width 50 keeps 40 columns. A part starting
// at x 900 saves no file. (780,590) sized 50 × 50 keeps 20 × 10.
TEST_F(Screenshots, PartsAreClippedToTheWindow) {
    struct Case { const char* name; double x, y, w, h; int wantW, wantH; };
    const Case cases[] = {
        {"a.png", -10, 0, 50, 10, 40, 10},
        {"b.png", 900, 0, 50, 10, -1, -1},
        {"c.png", 100, 100, 200, 200, 200, 200},
        {"d.png", 780, 590, 50, 50, 20, 10},
    };
    for (const Case& c : cases) {
        builtin::Number("screen_save_part", {S(c.name), N(c.x), N(c.y), N(c.w), N(c.h)});
        Shot s = Saved(c.name);
        EXPECT_EQ(s.w, c.wantW) << c.name;
        EXPECT_EQ(s.h, c.wantH) << c.name;
        if (s.w > 0) { EXPECT_EQ(s.first, 0xFFFF0000u) << "opaque red, red and blue in place"; }
    }
}

// With keep-aspect set and an 800 × 400 application surface in an 800 × 600 window, the saved
// image is 800 × 400.
TEST_F(Screenshots, TheLetterboxedApplicationSurfaceAreaIsSaved) {
    g_GROptions.gameOptionFlags |= GR_OPTION_KEEP_ASPECT;
    g_GRAppSurface.inUse = true;
    g_GRAppSurface.width = 800;
    g_GRAppSurface.height = 400;
    builtin::Number("screen_save", {S("shot.png")});
    Shot s = Saved("shot.png");
    EXPECT_EQ(s.w, 800);
    EXPECT_EQ(s.h, 400);
    EXPECT_EQ(s.first, 0xFFFF0000u);
}

// Both "../x.png" under the save area and the absolute path lead to root/x.png, and neither call
// may create that file.
TEST_F(Screenshots, NamesLeadingOutsideTheSaveAreaWriteNothing) {
    const std::string outside = (root / "x.png").string();
    builtin::Number("screen_save", {S("../x.png")});
    builtin::Number("screen_save_part", {S(outside.c_str()), N(0), N(0), N(10), N(10)});
    EXPECT_FALSE(std::filesystem::exists(root / "x.png"));
}

}  // namespace

namespace {

// The rectangle starts 100 pixels inside the first monitor and runs 3000 pixels past its right
// edge. The first 8 values are the rectangle clipped to that monitor, followed by the monitor's
// own bounds. Each adapter contributes 8 values.
TEST_F(GraphicsBuiltinsGl, VisibleRectsGiveThePartOnEachMonitorThenTheMonitor) {
    std::vector<HostDisplay> displays = HostWindow::displays();
    ASSERT_FALSE(displays.empty());
    const HostDisplay& m = displays[0];
    RValue res = builtin::Result("window_get_visible_rects",
                                 Args{N(m.x + 100), N(m.y + 100), N(m.x + m.width + 3000), N(m.y + 500)});
    std::vector<double> got;
    // Cells are read until the first null cell, so the count comes from the array itself.
    for (int32_t i = 0; RValue_ArrayCell(&res, ArrayIndex_Pack(0, i)); ++i)
        got.push_back(RValue_ArrayCell(&res, ArrayIndex_Pack(0, i))->val);
    RValue_Free(&res);
    ASSERT_EQ(got.size(), 8u * static_cast<size_t>(g_D3D.adapterCount));
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 8),
              (std::vector<double>{double(m.x + 100), double(m.y + 100), double(m.x + m.width), double(m.y + 500),
                                   double(m.x), double(m.y), double(m.x + m.width), double(m.y + m.height)}));
}

}  // namespace

}  // namespace ZK_UNITY_ID
