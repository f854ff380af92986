// The 3D family's built-ins: registration by the data's major version, script matrices and the
// matrix stack, and the GPU state block as the gpu_* built-ins read and write it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Support/Support_Data_Structures.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;
using builtin::S;

namespace {

// The three groups as "name count flag", in registration order.
const char* const kOlder[] = {
    "d3d_start 0 1",
    "d3d_end 0 1",
    "d3d_set_perspective 1 1",
    "d3d_set_hidden 1 1",
    "d3d_set_depth 1 1",
    "d3d_set_shading 1 1",
    "d3d_set_fog 4 1",
    "d3d_set_culling 1 1",
    "d3d_set_zwriteenable 1 1",
    "d3d_primitive_begin 1 1",
    "d3d_primitive_begin_texture 2 1",
    "d3d_primitive_end 0 1",
    "d3d_vertex 3 1",
    "d3d_vertex_color 5 1",
    "d3d_vertex_colour 5 1",
    "d3d_vertex_texture 5 1",
    "d3d_vertex_texture_color 7 1",
    "d3d_vertex_texture_colour 7 1",
    "d3d_vertex_normal 6 1",
    "d3d_vertex_normal_color 8 1",
    "d3d_vertex_normal_colour 8 1",
    "d3d_vertex_normal_texture 8 1",
    "d3d_vertex_normal_texture_color 10 1",
    "d3d_vertex_normal_texture_colour 10 1",
    "d3d_draw_block 9 1",
    "d3d_draw_cylinder 11 1",
    "d3d_draw_cone 11 1",
    "d3d_draw_ellipsoid 10 1",
    "d3d_draw_wall 9 1",
    "d3d_draw_floor 9 1",
    "d3d_set_projection 9 1",
    "d3d_set_projection_ext 13 1",
    "d3d_set_projection_ortho 5 1",
    "d3d_set_projection_perspective 5 1",
    "d3d_transform_set_identity 0 1",
    "d3d_transform_set_translation 3 1",
    "d3d_transform_set_scaling 3 1",
    "d3d_transform_set_rotation_x 1 1",
    "d3d_transform_set_rotation_y 1 1",
    "d3d_transform_set_rotation_z 1 1",
    "d3d_transform_set_rotation_axis 4 1",
    "d3d_transform_add_translation 3 1",
    "d3d_transform_add_scaling 3 1",
    "d3d_transform_add_rotation_x 1 1",
    "d3d_transform_add_rotation_y 1 1",
    "d3d_transform_add_rotation_z 1 1",
    "d3d_transform_add_rotation_axis 4 1",
    "d3d_transform_stack_clear 0 1",
    "d3d_transform_stack_empty 0 1",
    "d3d_transform_stack_push 0 1",
    "d3d_transform_stack_pop 0 1",
    "d3d_transform_stack_top 0 1",
    "d3d_transform_stack_discard 0 1",
    "d3d_transform_vertex 3 1",
    "d3d_model_create 0 1",
    "d3d_model_destroy 1 1",
    "d3d_model_clear 1 1",
    "d3d_model_load 2 1",
    "d3d_model_save 2 1",
    "d3d_model_load_buffer 2 1",
    "d3d_model_save_buffer 2 1",
    "d3d_model_draw 5 1",
    "d3d_model_primitive_begin 2 1",
    "d3d_model_primitive_end 1 1",
    "d3d_model_vertex 4 1",
    "d3d_model_vertex_color 6 1",
    "d3d_model_vertex_colour 6 1",
    "d3d_model_vertex_texture 6 1",
    "d3d_model_vertex_texture_color 8 1",
    "d3d_model_vertex_texture_colour 8 1",
    "d3d_model_vertex_normal 7 1",
    "d3d_model_vertex_normal_color 9 1",
    "d3d_model_vertex_normal_colour 9 1",
    "d3d_model_vertex_normal_texture 9 1",
    "d3d_model_vertex_normal_texture_color 11 1",
    "d3d_model_vertex_normal_texture_colour 11 1",
    "d3d_model_block 9 1",
    "d3d_model_cylinder 11 1",
    "d3d_model_cone 11 1",
    "d3d_model_ellipsoid 10 1",
    "d3d_model_wall 9 1",
    "d3d_model_floor 9 1",
    "d3d_light_define_ambient 1 1",
    "d3d_light_define_direction 5 1",
    "d3d_light_define_point 6 1",
    "d3d_light_enable 2 1",
    "d3d_set_lighting 1 1",
    "Zeko_EnableAlphaBlend 1 0",
    "draw_enable_alphablend 1 0",
};
// These names are registered under both majors: after the older group for major 1 and before the
// newer group for major 2, as the Join calls in the first test expect.
const char* const kAlways[] = {
    "matrix_get 1 1",
    "matrix_set 2 1",
    "matrix_build_identity 0 1",
    "matrix_build 9 1",
    "matrix_build_lookat 9 1",
    "matrix_build_projection_ortho 4 1",
    "matrix_build_projection_perspective 4 1",
    "matrix_build_projection_perspective_fov 4 1",
    "matrix_multiply 2 1",
    "matrix_transform_vertex 4 1",
    "frustum_build 0 1",
    "frustum_test_sphere 4 1",
    "draw_texture_flush 0 0",
    "draw_flush 0 0",
};
// A count of -1 appears on some setters that the tests call with four arguments, such as
// gpu_set_fog and gpu_set_colourwriteenable.
const char* const kNewer[] = {
    "matrix_stack_push 0 1",
    "matrix_stack_pop 0 1",
    "matrix_stack_set 1 1",
    "matrix_stack_clear 0 1",
    "matrix_stack_top 0 1",
    "matrix_stack_is_empty 0 1",
    "gpu_set_blendenable 1 1",
    "gpu_set_ztestenable 1 1",
    "gpu_set_zfunc 1 1",
    "gpu_set_zwriteenable 1 1",
    "gpu_set_fog -1 1",
    "gpu_set_cullmode 1 1",
    "gpu_set_blendmode 1 1",
    "gpu_set_blendmode_ext -1 1",
    "gpu_set_blendmode_ext_sepalpha -1 1",
    "gpu_set_colorwriteenable -1 1",
    "gpu_set_colourwriteenable -1 1",
    "gpu_set_alphatestenable 1 1",
    "gpu_set_alphatestref 1 1",
    "gpu_set_alphatestfunc 1 1",
    "gpu_set_texfilter 1 1",
    "gpu_set_texfilter_ext 2 1",
    "gpu_set_texrepeat 1 1",
    "gpu_set_texrepeat_ext 2 1",
    "gpu_set_tex_filter 1 1",
    "gpu_set_tex_filter_ext 2 1",
    "gpu_set_tex_repeat 1 1",
    "gpu_set_tex_repeat_ext 2 1",
    "gpu_set_tex_mip_filter 1 1",
    "gpu_set_tex_mip_filter_ext 2 1",
    "gpu_set_tex_mip_bias 1 1",
    "gpu_set_tex_mip_bias_ext 2 1",
    "gpu_set_tex_min_mip 1 1",
    "gpu_set_tex_min_mip_ext 2 1",
    "gpu_set_tex_max_mip 1 1",
    "gpu_set_tex_max_mip_ext 2 1",
    "gpu_set_tex_max_aniso 1 1",
    "gpu_set_tex_max_aniso_ext 2 1",
    "gpu_set_tex_mip_enable 1 1",
    "gpu_set_tex_mip_enable_ext 2 1",
    "gpu_get_blendenable 0 1",
    "gpu_get_ztestenable 0 1",
    "gpu_get_zfunc 0 1",
    "gpu_get_zwriteenable 0 1",
    "gpu_get_fog 0 1",
    "gpu_get_cullmode 0 1",
    "gpu_get_blendmode 0 1",
    "gpu_get_blendmode_ext 0 1",
    "gpu_get_blendmode_ext_sepalpha 0 1",
    "gpu_get_blendmode_src 0 1",
    "gpu_get_blendmode_dest 0 1",
    "gpu_get_blendmode_srcalpha 0 1",
    "gpu_get_blendmode_destalpha 0 1",
    "gpu_get_colorwriteenable 0 1",
    "gpu_get_colourwriteenable 0 1",
    "gpu_get_alphatestenable 0 1",
    "gpu_get_alphatestref 0 1",
    "gpu_get_alphatestfunc 0 1",
    "gpu_get_texfilter 0 1",
    "gpu_get_texfilter_ext 1 1",
    "gpu_get_texrepeat 0 1",
    "gpu_get_texrepeat_ext 1 1",
    "gpu_get_tex_filter 0 1",
    "gpu_get_tex_filter_ext 1 1",
    "gpu_get_tex_repeat 0 1",
    "gpu_get_tex_repeat_ext 1 1",
    "gpu_get_tex_mip_filter 0 1",
    "gpu_get_tex_mip_filter_ext 1 1",
    "gpu_get_tex_mip_bias 0 1",
    "gpu_get_tex_mip_bias_ext 1 1",
    "gpu_get_tex_min_mip 0 1",
    "gpu_get_tex_min_mip_ext 1 1",
    "gpu_get_tex_max_mip 0 1",
    "gpu_get_tex_max_mip_ext 1 1",
    "gpu_get_tex_max_aniso 0 1",
    "gpu_get_tex_max_aniso_ext 1 1",
    "gpu_get_tex_mip_enable 0 1",
    "gpu_get_tex_mip_enable_ext 1 1",
    "gpu_push_state 0 1",
    "gpu_pop_state 0 1",
    "gpu_get_state 0 1",
    "gpu_set_state 1 1",
    "draw_light_define_ambient 1 1",
    "draw_light_define_direction 5 1",
    "draw_light_define_point 6 1",
    "draw_light_enable 2 1",
    "draw_set_lighting 1 1",
    "draw_light_get_ambient 0 1",
    "draw_light_get 1 1",
    "draw_get_lighting 0 1",
};

// Opens a 320x240 recording rig and registers the major 2 table by default; TearDown frees the
// table, clears the error flags and text, and restores the major version.
class D3DBuiltins : public ::testing::Test {
protected:
    // The major version is set before Function_D3D_Init, because registration reads it; the table
    // is emptied first so only one version's names are present.
    void Register(uint32_t major) {
        g_General.major = major;
        Function_FreeAll();
        Function_D3D_Init();
    }
    void SetUp() override {
        ASSERT_TRUE(r.Open(320, 240));
        savedMajor = g_General.major;
        Register(2);
        Error_SetLastText(nullptr);
    }
    void TearDown() override {
        Function_FreeAll();
        g_ErrorAborting = g_ErrorAbort = false;
        Error_SetLastText(nullptr);
        g_General.major = savedMajor;
    }
    static double Call(const char* name, Args&& args) { return builtin::Number(name, std::move(args)); }
    // Reads the first row of an array result until a cell is missing; a result that is not an
    // array yields an empty vector, and the result is always freed.
    static std::vector<double> Row(const char* name, Args&& args) {
        RValue r = builtin::Result(name, args);
        std::vector<double> out;
        for (int32_t i = 0; RValue_Kind(&r) == VALUE_ARRAY; ++i) {
            RValue* cell = RValue_ArrayCell(&r, ArrayIndex_Pack(0, i));
            if (cell == nullptr) break;
            out.push_back(cell->val);
        }
        RValue_Free(&r);
        return out;
    }
    // Packs 16 floats into a script number array through Function_SetNumbers, the form the matrix
    // built-ins take as a matrix argument.
    static RValue Matrix(const float m[16]) {
        RValue a = RValue_MakeUndefined();
        std::vector<double> v(m, m + 16);
        Function_SetNumbers(a, v);
        return a;
    }
    static std::string LastError() { return Error_LastText() ? Error_LastText() : ""; }
    // (x, y, z) through a 16-element row.
    static std::vector<double> Apply(const std::vector<double>& m, double x, double y, double z) {
        float f[16];
        for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m.at(i));
        return Row("matrix_transform_vertex", {Matrix(f), N(x), N(y), N(z)});
    }
    rig::EngineRig r{GR_Backend::Recording};
    uint32_t savedMajor = 0;
};

// Renders the live table in the same "name count flag" text as the arrays, in table order, so the
// two compare directly.
std::vector<std::string> Table() {
    std::vector<std::string> out;
    for (int i = 0; i < Function_Count(); ++i) {
        const FunctionEntry* e = Function_Entry(i);
        out.push_back(std::string(e->name) + " " + std::to_string(e->argc) + " " + std::to_string(e->flag));
    }
    return out;
}

// Concatenates the two arrays in order into one list of strings.
template <size_t N1, size_t N2>
std::vector<std::string> Join(const char* const (&a)[N1], const char* const (&b)[N2]) {
    std::vector<std::string> out(std::begin(a), std::end(a));
    out.insert(out.end(), std::begin(b), std::end(b));
    return out;
}

// Major 1 must register the older group then the common one and leave the draw colour alone. Major
// 2 must register the common group then the newer one, reset the colour to white and reset the
// base matrix stack entry to identity.
TEST_F(D3DBuiltins, EachMajorVersionRegistersItsGroupsInOrderAndNewerDataStartsWhite) {
    GR_Draw_SetColourWord(0xFF123456u);
    Register(1);
    EXPECT_EQ(Table(), Join(kOlder, kAlways));
    EXPECT_EQ(GR_Draw_GetColourWord(), 0xFF123456u) << "older data keeps the draw colour";
    // Element 5 of the base entry is spoiled, so the identity check after Register(2) proves the
    // entry is reset.
    GR_MatrixStack_Entry(0)[5] = 7;
    Register(2);
    EXPECT_EQ(Table(), Join(kAlways, kNewer));
    EXPECT_EQ(GR_Draw_GetColourWord(), 0xFFFFFFFFu);
    float id[16];
    GR_Matrix_Identity(id);
    EXPECT_EQ(std::memcmp(GR_MatrixStack_Entry(0), id, sizeof id), 0);
    // Twin names share their worker.
    int a = -1, b = -1;
    ASSERT_TRUE(Function_Find("gpu_set_texfilter", &a));
    ASSERT_TRUE(Function_Find("gpu_set_tex_filter", &b));
    EXPECT_EQ(Function_Entry(a)->function, Function_Entry(b)->function);
    ASSERT_TRUE(Function_Find("gpu_get_colorwriteenable", &a));
    ASSERT_TRUE(Function_Find("gpu_get_colourwriteenable", &b));
    EXPECT_EQ(Function_Entry(a)->function, Function_Entry(b)->function);
}

TEST_F(D3DBuiltins, ScriptMatricesRotateScaleAndStackWithTheGivenMatrixFirst) {
    // Worked case: a 90 degree z rotation sends (1, 0, 0) to (0, -1, 0). With x scale 2, (0, 1, 0)
    // first turns to (1, 0, 0) and is then scaled to (2, 0, 0), so rotation comes before scaling.
    std::vector<double> p = Apply(Row("matrix_build", {N(0), N(0), N(0), N(0), N(0), N(90), N(1), N(1), N(1)}), 1, 0, 0);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[0], 0, 1e-6);
    EXPECT_NEAR(p[1], -1, 1e-6);
    p = Apply(Row("matrix_build", {N(0), N(0), N(0), N(0), N(0), N(90), N(2), N(1), N(1)}), 0, 1, 0);
    EXPECT_NEAR(p[0], 2, 1e-6);
    EXPECT_NEAR(p[1], 0, 1e-6);
    // push(S = scale 2), push(M = translate 10): M first, then S.
    Call("matrix_stack_clear", {});
    float s[16], m[16];
    GR_Matrix_BuildScaling(s, 2, 2, 2);
    GR_Matrix_BuildTranslation(m, 10, 0, 0);
    // With S pushed then M, the top maps (1, 0, 0) through M to (11, 0, 0) and then through S to
    // (22, 0, 0).
    Call("matrix_stack_push", {Matrix(s)});
    Call("matrix_stack_push", {Matrix(m)});
    EXPECT_EQ(Call("matrix_stack_is_empty", {}), 0);
    p = Apply(Row("matrix_stack_top", {}), 1, 0, 0);
    EXPECT_FLOAT_EQ(p[0], 22);
    // A rejected matrix leaves the top where it was.
    const int top = GR_MatrixStack_Top();
    // A plain number is not a matrix, so the push is rejected with a message.
    Call("matrix_stack_push", {N(3)});
    EXPECT_NE(LastError().find("matrix_stack_push() - argument must be matrix"), std::string::npos);
    EXPECT_EQ(GR_MatrixStack_Top(), top);
    // Popping below the base resets it.
    for (int i = 0; i < 4; ++i) Call("matrix_stack_pop", {});
    EXPECT_EQ(GR_MatrixStack_Top(), 0);
    EXPECT_EQ(Row("matrix_stack_top", {}), Row("matrix_build_identity", {}));
    EXPECT_EQ(Call("matrix_stack_is_empty", {}), 1);
    // Fifty argument-free pushes bring the top to 50; the next push reports a full stack and the
    // top stays at 50.
    for (int i = 0; i < 50; ++i) Call("matrix_stack_push", {});
    Error_SetLastText(nullptr);
    Call("matrix_stack_push", {});
    EXPECT_NE(LastError().find("matrix_stack_push() - stack is full"), std::string::npos);
    EXPECT_EQ(GR_MatrixStack_Top(), 50);
    Call("matrix_stack_clear", {});
    // Without any frustum built, even a sphere at x = 1e9 tests as inside.
    EXPECT_EQ(Call("frustum_test_sphere", {N(1e9), N(0), N(0), N(1)}), 1) << "before any frustum_build";
}

TEST_F(D3DBuiltins, MatrixErrorsCarryTheirTexts) {
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    const Case cases[] = {
        {"matrix_get", {3}, "Illegal matrix type"},
        {"matrix_set", {-1, 0}, "Illegal matrix type"},
        {"matrix_set", {1, 5}, "Illegal matrix"},
        {"matrix_build_projection_perspective", {0, 10, 1, 100},
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov", {60, 0, 1, 100},
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
        {"matrix_transform_vertex", {1, 0, 0, 0}, "Illegal argument type"},
        {"matrix_stack_set", {1}, "matrix_stack_set() - expects matrix"},
    };
    for (const Case& c : cases) {
        Error_SetLastText(nullptr);
        g_ErrorAborting = g_ErrorAbort = false;   // a fatal report silences the ones after it
        std::vector<RValue> values;
        for (double d : c.args) values.push_back(N(d));
        RValue result = RValue_MakeUndefined();
        int id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        // The worker is called directly with the raw arguments and no self or other.
        Function_Entry(id)->function(result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        // The result is freed each time, so no case leaks into the next.
        RValue_Free(&result);
        EXPECT_NE(LastError().find(c.message), std::string::npos) << c.name << ": " << LastError();
    }
}

TEST_F(D3DBuiltins, GpuGettersStartFromTheDefaultBlock) {
    struct Case {
        const char* name;
        double want;
    };
    const Case cases[] = {
        {"gpu_get_blendenable", 1}, {"gpu_get_ztestenable", 0},   {"gpu_get_zwriteenable", 1},
        {"gpu_get_alphatestenable", 0}, {"gpu_get_blendmode", 0}, {"gpu_get_blendmode_src", 5},
        {"gpu_get_blendmode_dest", 6}, {"gpu_get_cullmode", 0},   {"gpu_get_texrepeat", 0},
    };
    // Every getter takes no arguments here; the expected values are the starting block the
    // fixture's Register(2) leaves.
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, {}), c.want) << c.name;
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {N(8)}), -1) << "a stage outside 0-7 keeps the starting -1";
    EXPECT_EQ(Call("gpu_get_texfilter_ext", {N(-1)}), 0);
    EXPECT_EQ(Call("gpu_set_zfunc", {N(3)}), -1) << "setters answer -1";
    // The value stored by the setter is the one the getter answers.
    EXPECT_EQ(Call("gpu_get_zfunc", {}), 3);
}

TEST_F(D3DBuiltins, GpuSettersWriteTheBlock) {
    Call("gpu_set_blendmode", {N(7)});
    // Mode 7 is not a known mode, so the block falls back to mode 0.
    EXPECT_EQ(Call("gpu_get_blendmode", {}), 0) << "an unknown mode is normal";
    Call("gpu_set_blendmode", {N(1)});
    EXPECT_EQ(Call("gpu_get_blendmode", {}), 1);
    Call("gpu_set_blendmode_ext_sepalpha", {N(5), N(6), N(2), N(2)});
    // A source and destination pair set through the ext call that matches no plain mode reads back
    // as -1, while the ext getters still report the factors.
    EXPECT_EQ(Call("gpu_get_blendmode", {}), -1);
    EXPECT_EQ(Row("gpu_get_blendmode_ext", {}), (std::vector<double>{5, 6}));
    EXPECT_EQ(Row("gpu_get_blendmode_ext_sepalpha", {}), (std::vector<double>{5, 6, 2, 2}));
    Call("gpu_set_fog", {N(1), N(0x0000FF), N(10), N(20)});
    const std::vector<double> fog = Row("gpu_get_fog", {});
    // Fog is turned off with a different colour, start and end; the row afterwards must still hold
    // the values from the earlier call.
    Call("gpu_set_fog", {N(0), N(0xFF0000), N(1), N(2)});
    std::vector<double> off = Row("gpu_get_fog", {});
    ASSERT_EQ(off.size(), 4u);
    EXPECT_EQ(off[0], 0);
    EXPECT_EQ(std::vector<double>(off.begin() + 1, off.end()), std::vector<double>(fog.begin() + 1, fog.end()))
        << "fog off keeps colour, start and end";
    EXPECT_EQ(fog[1], 0xFFFF0000u) << "red as the device word";
    Call("gpu_set_colourwriteenable", {N(1), N(0), N(1), N(0)});
    // Worked mask: red 1 sets bit 0 and blue 1 sets bit 2, giving 1 + 4 = 5.
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_COLORWRITEENABLE), 5u);
    EXPECT_EQ(Row("gpu_get_colourwriteenable", {}), (std::vector<double>{1, 0, 1, 0}));
    Call("gpu_set_tex_mip_bias_ext", {N(3), N(0.25)});
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {N(3)}), 0.25);
    // The ext setter wrote only stage 3, so the plain getter reading stage 0 still sees 0.
    EXPECT_EQ(Call("gpu_get_tex_mip_bias", {}), 0) << "stage 0 untouched";
    {
        // The range line goes to the debug console.
        auto since = [this](size_t at) { return std::string(r.console.Text() ? r.console.Text() + at : ""); };
        size_t at = r.console.Text() ? std::strlen(r.console.Text()) : 0;
        const uint32_t before = GR_State_GetSamplerState(0, GR_SS_MAXANISO);
        // Zero is outside 1-16, so a range line is printed and the sampler value stays unchanged.
        Call("gpu_set_tex_max_aniso", {N(0)});
        EXPECT_NE(since(at).find("gpu_set_tex_max_aniso() - value must be between 1 and 16"), std::string::npos);
        EXPECT_EQ(GR_State_GetSamplerState(0, GR_SS_MAXANISO), before);
        at = r.console.Text() ? std::strlen(r.console.Text()) : 0;
        // Stage 9 is outside the block; the call prints nothing.
        Call("gpu_set_tex_max_aniso_ext", {N(9), N(4)});
        EXPECT_EQ(since(at), "");
        Call("gpu_set_tex_max_aniso", {N(8)});
        // The plain setter reached stage 7 as well, since the ext getter for stage 7 answers 8.
        EXPECT_EQ(Call("gpu_get_tex_max_aniso_ext", {N(7)}), 8);
    }
}

TEST_F(D3DBuiltins, GpuErrorTextsHoldAFormFeedBetweenTrueAndAlse) {
    Call("gpu_set_blendenable", {N(1), N(2)});
    // The literal is split because "\x0calse" would take the a as a further hex digit of the
    // escape.
    EXPECT_NE(LastError().find("(takes a single true\x0c" "alse parameter)"), std::string::npos) << LastError();
    Error_SetLastText(nullptr);
    Call("gpu_get_zfunc", {N(1)});
    EXPECT_NE(LastError().find("gpu_get_zfunc() - shouldn't take any arguments"), std::string::npos);
    Error_SetLastText(nullptr);
    Call("gpu_set_texrepeat_ext", {N(1)});
    EXPECT_NE(LastError().find("gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"),
              std::string::npos);
}

// The snapshot is a ds_map of 98 keys, with per-stage keys ending in the stage number. Applying it
// after a defaults reset restores the listed render entries and every sampler entry of every
// stage.
TEST_F(D3DBuiltins, TheStateSnapshotHas98KeysAndRestoresEveryEntry) {
    Call("gpu_set_zfunc", {N(6)});
    Call("gpu_set_fog", {N(1), N(0x00FF00), N(5.5), N(99)});
    Call("gpu_set_tex_min_mip_ext", {N(2), N(1.5)});
    Call("gpu_set_texrepeat_ext", {N(7), N(1)});
    // gpu_get_state answers the index of a new ds_map.
    const int map = static_cast<int>(Call("gpu_get_state", {}));
    uint32_t render[GR_STATE_RENDER_COUNT], sampler[GR_STATE_STAGES][GR_STATE_SAMPLER_PER_STAGE];
    for (int i = 0; i < GR_STATE_RENDER_COUNT; ++i) render[i] = GR_State_GetRenderState(i);
    for (int s = 0; s < GR_STATE_STAGES; ++s)
        for (int e = 0; e < GR_STATE_SAMPLER_PER_STAGE; ++e) sampler[s][e] = GR_State_GetSamplerState(s, e);
    {
        // The guard holds the data-structure lock while the map is inspected.
        DsMutexGuard lock;
        CDS_Map* m = DS_FindMap(map);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Size(), 98);
        for (const char* key : {"zfunc", "fogstart", "magfilter0", "magfilter7", "mipmip2", "alphatestfunc"}) {
            RValue k = S(key);
            EXPECT_TRUE(m->Exists(&k)) << key;
            RValue_Free(&k);
        }
        RValue k = S("fogstart");
        EXPECT_EQ(m->Find(&k)->val, 5.5);
        RValue_Free(&k);
    }
    // Change everything, then put the snapshot back.
    GR_State_InitDefaults();
    Call("gpu_set_blendmode", {N(3)});
    Call("gpu_set_tex_filter", {N(1)});
    EXPECT_EQ(Call("gpu_set_state", {N(map)}), -1);
    for (int i = 0; i < GR_STATE_RENDER_COUNT; ++i) {
        // Only these render indices are compared, as the ones the snapshot covers; other render
        // entries are not checked.
        const bool inSnapshot = i == 1 || (i >= 4 && i <= 13) || i == 15 || i == 17 || i == 18 || i == 24 ||
                                (i >= 33 && i <= 35);
        if (inSnapshot) { EXPECT_EQ(GR_State_GetRenderState(i), render[i]) << "render state " << i; }
    }
    for (int s = 0; s < GR_STATE_STAGES; ++s)
        for (int e = 0; e < GR_STATE_SAMPLER_PER_STAGE; ++e)
            EXPECT_EQ(GR_State_GetSamplerState(s, e), sampler[s][e]) << "stage " << s << " entry " << e;
}

// The map holds a key for stage 9, a key without a stage number and a numeric key. Applying it
// must leave every render and sampler entry unchanged, and an index with no map must report an
// error.
TEST_F(D3DBuiltins, AStateMapSkipsStagesOutsideTheBlockAndKeysThatAreNotText) {
    const int map = DS_CreateMapFromPairs(0);
    {
        DsMutexGuard lock;
        CDS_Map* m = DS_FindMap(map);
        m->AddEntry("magfilter9", 1, nullptr);
        m->AddEntry("magfilter", 1, nullptr);
        RValue key = N(12), value = N(1);
        m->Add(&key, &value);
    }
    // Room for every render entry followed by every sampler entry, in the order the snapshot
    // lambda writes them.
    uint32_t before[GR_STATE_SAMPLER_COUNT + GR_STATE_RENDER_COUNT];
    auto snapshot = [](uint32_t* out) {
        for (int i = 0; i < GR_STATE_RENDER_COUNT; ++i) *out++ = GR_State_GetRenderState(i);
        for (int s = 0; s < GR_STATE_STAGES; ++s)
            for (int e = 0; e < GR_STATE_SAMPLER_PER_STAGE; ++e) *out++ = GR_State_GetSamplerState(s, e);
    };
    snapshot(before);
    Call("gpu_set_state", {N(map)});
    uint32_t after[GR_STATE_SAMPLER_COUNT + GR_STATE_RENDER_COUNT];
    snapshot(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    Call("gpu_set_state", {N(map + 100)});
    EXPECT_NE(LastError().find("gpu_set_state() - ds_map index is invalid"), std::string::npos);
}

// Under major 1, d3d_start answers 1 each time it is called. In 3D, a depth of 20000 reads back as
// 16000, and after d3d_end the same call leaves depth 0. Set-transform calls replace the transform
// and add calls apply after it.
TEST_F(D3DBuiltins, OlderDataSwitches3DAndTransformsThroughItsBuiltIns) {
    Register(1);
    EXPECT_EQ(Call("d3d_start", {}), 1);
    EXPECT_EQ(Call("d3d_start", {}), 1);
    EXPECT_TRUE(GR_3D_IsEnabled());
    Call("d3d_set_depth", {N(20000)});
    EXPECT_EQ(GR_Draw_GetDepth(), 16000);
    Call("d3d_transform_set_rotation_axis", {N(0), N(0), N(1), N(90)});
    // Worked case: a 90 degree turn about the axis (0, 0, 1) must match the z rotation, sending
    // (1, 0, 0) to (0, -1, 0).
    std::vector<double> axis = Row("d3d_transform_vertex", {N(1), N(0), N(0)});
    Call("d3d_transform_set_rotation_z", {N(90)});
    std::vector<double> z = Row("d3d_transform_vertex", {N(1), N(0), N(0)});
    ASSERT_EQ(z.size(), 3u);
    EXPECT_NEAR(z[1], -1, 1e-6);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(axis.at(i), z[i], 1e-6) << "axis (0, 0, 1) turns as the z rotation";
    Call("d3d_transform_set_translation", {N(10), N(0), N(0)});
    Call("d3d_transform_add_scaling", {N(2), N(2), N(2)});
    // Translation 10 is applied first, then the added scaling of 2, so (1, 0, 0) goes to 11 and
    // then to 22.
    EXPECT_EQ(Row("d3d_transform_vertex", {N(1), N(0), N(0)}), (std::vector<double>{22, 0, 0}));
    // Popping the empty transform stack answers 0.
    EXPECT_EQ(Call("d3d_transform_stack_pop", {}), 0);
    EXPECT_EQ(Call("d3d_end", {}), 1);
    Call("d3d_set_depth", {N(20000)});
    EXPECT_EQ(GR_Draw_GetDepth(), 0);
    Call("d3d_transform_set_identity", {});
}

}  // namespace

}  // namespace ZK_UNITY_ID
