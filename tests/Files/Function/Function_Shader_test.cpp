// The shader built-ins: registration, handles, array arguments, uniform writes between draws and the
// texel sizes of texture arguments, on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Code/Code_Function.h"
#include "Files/Graphics_API/ShaderFixture.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;
using builtin::S;
using shaderfixture::Desktop;
using shaderfixture::Fragment;
using shaderfixture::Vertex;

namespace {

// Each test starts with a function table holding only the shader built-ins and two loaded entries.
// Entry 0, "sha_a", has a fragment source that declares u_tint and the two-matrix array u_m. Entry
// 1, "none", has a name and no sources. The ASSERT stops the test before any built-in runs if
// loading fails.
class ShaderBuiltins : public shaderfixture::ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        // Clearing the table first means Function_Shader_Init's entries are all that Registrations
        // lists.
        Function_FreeAll();
        Function_Shader_Init();
        // An entry with only a name is what makes shader_is_compiled answer 0 for handle 1.
        zkdata::ShaderEntry none;
        none.name = "none";
        ASSERT_TRUE(Load({Desktop("sha_a", Vertex(), Fragment("uniform vec4 u_tint;\nuniform mat4 u_m[2];\n")), none}));
    }
    void TearDown() override {
        Function_FreeAll();
        ShaderTest::TearDown();
    }
    // Builds an array value holding 1..n; for example, Array(3) is [1,2,3]. This lets the written
    // uniform floats be checked by position. Array(0) is an empty array, which is still an array
    // and not a number.
    static RValue Array(size_t n) {
        RValue a = RValue_MakeUndefined();
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i + 1);
        Function_SetNumbers(a, v);
        return a;
    }
    // Reads the floats the recording program holds for a uniform of shader 0. It looks the uniform
    // up by the same index that shader_get_uniform returns. The cast relies on the fixture's
    // device being the recording one.
    std::vector<float> Values(const char* name) {
        auto* p = static_cast<gpu::RecordingProgram*>(Shader_Get(0)->program);
        return p->values[static_cast<size_t>(UniformIndex(0, name))];
    }
    static std::string LastError() { return Error_LastText(); }
    // The last error report carries the message.
    static bool Reported(const char* message) { return LastError().find(std::string("\n") + message + "\n") != std::string::npos; }
};

// Each registered built-in is listed with its argument count, in registration order. The two
// variadic uniform setters, shader_set_uniform_i and shader_set_uniform_f, show -1.
TEST_F(ShaderBuiltins, RegistersTheSeventeenInOrderWithFlagOne) {
    EXPECT_EQ(builtin::Registrations(1),
              "shader_set 1,shader_get_name 1,shader_reset 1,shader_current 0,shader_get_uniform 2,"
              "shader_get_sampler_index 2,shader_set_uniform_i -1,shader_set_uniform_i_array 2,"
              "shader_set_uniform_f -1,shader_set_uniform_f_array 2,shader_set_uniform_matrix 1,"
              "shader_set_uniform_matrix_array 2,shader_is_compiled 1,shaders_are_supported 0,"
              "texture_set_stage 2,texture_get_texel_width 1,texture_get_texel_height 1,");
}

TEST_F(ShaderBuiltins, HandlesNamesAndCompiledState) {
    EXPECT_EQ(builtin::Text("shader_get_name", {N(0)}), "sha_a");
    // An unknown handle in shader_get_name ends the process with exit code 1. The lookups below
    // instead report an error and return a value.
    EXPECT_EXIT(builtin::Text("shader_get_name", {N(7)}), ::testing::ExitedWithCode(1), "") << "a fatal error";
    EXPECT_EQ(builtin::Number("shader_is_compiled", {N(0)}), 1);
    EXPECT_EQ(builtin::Number("shader_is_compiled", {N(1)}), 0) << "an entry without sources";
    EXPECT_EQ(builtin::Number("shaders_are_supported", {}), 1);

    // Error_Init clears the last report, so each Reported check sees only what the next call
    // wrote.
    Error_Init();
    EXPECT_EQ(builtin::Number("shader_is_compiled", {N(5)}), 0);
    EXPECT_TRUE(Reported("Illegal shader handle")) << LastError();
    Error_Init();
    EXPECT_EQ(builtin::Number("shader_get_uniform", {N(-3), S("u_tint")}), -1);
    EXPECT_TRUE(Reported("Illegal shader handle")) << LastError();
    Error_Init();
    EXPECT_EQ(builtin::Number("shader_get_sampler_index", {N(9), S("qv_BaseTexture")}), -1);
    EXPECT_TRUE(Reported("Illegal shader handle")) << LastError();
    // With a valid handle, the sampler lookup gives 0 and the uniform lookup agrees with
    // UniformIndex. Invalid handles above give -1.
    EXPECT_EQ(builtin::Number("shader_get_sampler_index", {N(0), S("qv_BaseTexture")}), 0);
    EXPECT_EQ(builtin::Number("shader_get_uniform", {N(0), S("u_tint")}), UniformIndex(0, "u_tint"));

    // No shader is current until shader_set. Passing -1 to shader_set goes back to -1.
    EXPECT_EQ(builtin::Number("shader_current", {}), -1);
    builtin::Number("shader_set", {N(0)});
    EXPECT_EQ(builtin::Number("shader_current", {}), 0);
    builtin::Number("shader_set", {N(-1)});
    EXPECT_EQ(builtin::Number("shader_current", {}), -1) << "shader_set(-1) resets";
}

TEST_F(ShaderBuiltins, ArrayArgumentsAreCheckedAndMatricesTakeWholeGroupsOf16) {
    builtin::Number("shader_set", {N(0)});
    const double m = UniformIndex(0, "u_m");
    Error_Init();
    // Fifteen numbers are one short of a single 4x4 matrix, so nothing is written and the count is
    // reported.
    builtin::Number("shader_set_uniform_matrix_array", {N(m), Array(15)});
    EXPECT_TRUE(Reported("Illegal array count")) << LastError();
    Error_Init();
    // A plain number where an array is expected is reported as the wrong argument type.
    builtin::Number("shader_set_uniform_f_array", {N(m), N(3)});
    EXPECT_TRUE(Reported("Illegal argument type")) << LastError();
    Error_Init();
    builtin::Number("shader_set_uniform_i_array", {N(m), Array(0)});
    EXPECT_TRUE(Reported("Illegal array count")) << LastError();

    Error_Init();
    // Twenty numbers hold one whole group of 16 (20 / 16 = 1, remainder 4). Only matrix u_m[0]
    // receives 1..16. The four leftover numbers are dropped, and u_m[1]'s 16 floats stay zero.
    builtin::Number("shader_set_uniform_matrix_array", {N(m), Array(20)});
    EXPECT_EQ(LastError(), "");
    std::vector<float> expected(32, 0.0f);
    for (int i = 0; i < 16; ++i) expected[static_cast<size_t>(i)] = static_cast<float>(i + 1);
    EXPECT_EQ(Values("u_m"), expected) << "20 numbers make one matrix; the second stays zero";
}

TEST_F(ShaderBuiltins, AUniformWrittenBetweenTwoQuadsSplitsTheDrawing) {
    builtin::Number("shader_set", {N(0)});
    const double tint = UniformIndex(0, "u_tint");
    gpu::RecordingDevice* d = engine.Recording();
    // Flushing and clearing first leaves only this test's two rectangles and uniform write in the
    // recorded calls.
    GR_Draw_Flush();
    d->clearCalls();
    GR_Draw_Rectangle(0, 0, 4, 4, false);
    builtin::Number("shader_set_uniform_f", {N(tint), N(0.25), N(0.5)});
    GR_Draw_Rectangle(8, 8, 12, 12, false);
    GR_Draw_Flush();
    std::vector<gpu::Op> ops;
    // Only draws and uniform uploads matter here; every other recorded call is skipped.
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Draw || c.op == gpu::Op::Uniform) ops.push_back(c.op);
    // A single Draw here would mean both rectangles had been batched under one tint.
    EXPECT_EQ(ops, (std::vector<gpu::Op>{gpu::Op::Draw, gpu::Op::Uniform, gpu::Op::Draw}));
    EXPECT_EQ(Values("u_tint"), (std::vector<float>{0.25f, 0.5f, 0, 0}));
}

// A page's texel size is 1 divided by its size: 1/1024 wide and 1/256 high for this page. Any
// handle that names no texture answers 1.
TEST_F(ShaderBuiltins, TexelSizesOfPagesAndOfWhatIsNoTexture) {
    const int page = GR_Texture_CreatePageEmpty(1024, 256, false, 0);
    ASSERT_GE(page, 0);
    EXPECT_EQ(builtin::Number("texture_get_texel_width", {N(page)}), 1.0 / 1024);
    EXPECT_EQ(builtin::Number("texture_get_texel_height", {N(page)}), 1.0 / 256);
    EXPECT_EQ(builtin::Number("texture_get_texel_width", {N(-1)}), 1);
    EXPECT_EQ(builtin::Number("texture_get_texel_height", {N(40000)}), 1) << "a number that is no page or entry";

    // An entry handle stands for its page while the entry is registered.
    TexturePageEntry entry{};
    // The entry handle resolves through the registry to this page only while it is registered.
    entry.texture_page = static_cast<int16_t>(page);
    GR_TPE_Register(&entry);
    EXPECT_EQ(builtin::Number("texture_get_texel_width", {RValue_MakePtr(&entry)}), 1.0 / 1024);
    GR_TPE_Unregister(&entry);
    // After unregistering, the same pointer answers 1, like any other invalid handle.
    EXPECT_EQ(builtin::Number("texture_get_texel_width", {RValue_MakePtr(&entry)}), 1) << "a handle no longer live";

    gpu::RecordingDevice* d = engine.Recording();
    // A valid page binds at stage 3, while the unknown number 12345 leaves stage 4 empty.
    builtin::Number("texture_set_stage", {N(3), N(page)});
    EXPECT_NE(d->boundTexture(3), nullptr);
    builtin::Number("texture_set_stage", {N(4), N(12345)});
    EXPECT_EQ(d->boundTexture(4), nullptr) << "an invalid texture binds nothing";
    // Frees the page created at the top of the test.
    GR_Texture_FreePage(page);
}

}  // namespace

}  // namespace ZK_UNITY_ID
