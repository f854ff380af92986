// The shader table on the recording device: loading from the SHDR chunk, selection, fatal reports of
// unusable shaders, the uniform search, packing and the engine's own uniforms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics_API/ShaderFixture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Run/Run_Event.h"

namespace ZK_UNITY_ID {

using shaderfixture::Desktop;
using shaderfixture::Fragment;
using shaderfixture::Vertex;

namespace {

// Fixture for the shader tests on the recording device; its helpers read back what the device
// recorded, not what the engine intended to send.
class ShaderTable : public shaderfixture::ShaderTest {
protected:
    gpu::RecordingDevice* Device() { return engine.Recording(); }
    // What the recording device holds for a uniform of a loaded shader.
    std::vector<float> Values(int shader, const char* name) {
        // The cast holds only while the engine records, so only this fixture's tests may call it.
        // The name must be a uniform the shader declares, because the index is used without a
        // check.
        auto* p = static_cast<gpu::RecordingProgram*>(Shader_Get(shader)->program);
        return p->values[static_cast<size_t>(UniformIndex(shader, name))];
    }
    // Counts calls of one kind since the last clearCalls, so a test clears first to count only
    // what a single step sent.
    int Count(gpu::Op op) {
        int n = 0;
        for (const gpu::Call& c : Device()->calls()) n += c.op == op;
        return n;
    }
};

// Five entries go in and five slots come out: an entry's id is its position, even when the entry
// is absent or unusable.
TEST_F(ShaderTable, LoadingKeepsIdsAndKeepsUnusableEntries) {
    // An entry marked not present still takes up its id, but no shader exists there.
    zkdata::ShaderEntry absent;
    absent.present = false;
    // Only sources 0 and 1 are filled here; the check further down shows this pair is used when no
    // desktop pair is given.
    zkdata::ShaderEntry es;
    es.name = "es_only";
    es.sources[0] = Vertex();
    es.sources[1] = Fragment();
    // A name with no sources at all loads as an unusable entry with the text "Invalid shader", and
    // loading goes on.
    zkdata::ShaderEntry none;
    none.name = "none";
    // The fragment source has no main, so the error is on stage 1 (the fragment shader) with the
    // text "no main function".
    ASSERT_TRUE(Load({Desktop("first", Vertex(), Fragment()), absent, es, none,
                      Desktop("broken", Vertex(), "uniform float x;\n")}));

    ASSERT_EQ(Shader_Count(), 5);
    EXPECT_FALSE(Shader_Exists(1)) << "an absent entry keeps its slot empty";
    EXPECT_EQ(Shader_FindByName("es_only"), 2);
    EXPECT_EQ(Shader_FindByName("nothing"), -1);
    const Shader* first = Shader_Get(0);
    ASSERT_NE(first->program, nullptr);
    EXPECT_FALSE(first->hasError);
    EXPECT_GE(first->matrices, 0);
    EXPECT_EQ(first->baseTextureStage, 0);
    EXPECT_EQ((std::vector<std::string>{"in_Position", "in_Colour", "in_TextureCoord"}), first->attributes);
    EXPECT_NE(Shader_Get(2)->program, nullptr) << "the ES pair stands in for a missing desktop pair";

    const Shader* n = Shader_Get(3);
    EXPECT_TRUE(n->hasError);
    EXPECT_EQ(n->errorText, "Invalid shader");
    const Shader* b = Shader_Get(4);
    EXPECT_TRUE(b->hasError);
    EXPECT_EQ(b->errorStage, 1);
    EXPECT_EQ(b->errorText, "no main function");
    // The console lines are matched exactly, with the quoted name and the trailing newlines.
    const std::string log = engine.console.Text();
    EXPECT_NE(log.find("Invalid shader (is it marked as incompatible type for this target?) \"none\":\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error in fragment shader \"broken\"\n\n no main function\n"), std::string::npos) << log;
}

TEST_F(ShaderTable, AnEntryReachingOutsideTheBlockIsInvalidAndLoadingGoesOn) {
    Build({Desktop("damaged", Vertex(), Fragment()), Desktop("fine", Vertex(), Fragment())});
    // The chunk body starts with the entry count, and the first entry's offset follows at +4.
    // Overwriting that entry's attribute count makes it read past the block.
    const uint32_t entry = zkdata::ReadU32(block, Body() + 4);
    zkdata::WriteU32(block, entry + 40, 0x3FFFFFFFu);   // attribute count far past the end
    // The whole load still succeeds: only the damaged entry turns invalid, and the next entry
    // loads as normal.
    ASSERT_TRUE(LoadBlock());
    ASSERT_EQ(Shader_Count(), 2);
    EXPECT_EQ(Shader_Get(0)->errorText, "Invalid shader");
    EXPECT_FALSE(Shader_Get(1)->hasError);
    EXPECT_NE(Shader_Get(1)->program, nullptr);

    // A count that does not fit the chunk is a broken chunk.
    zkdata::WriteU32(block, Body(), 1000);
    // An entry count of 1000 cannot fit the chunk, so this time the whole load fails.
    EXPECT_FALSE(LoadBlock());
}

TEST_F(ShaderTable, SelectionAppliesOnlyWhatChanges) {
    ASSERT_TRUE(Load({Desktop("a", Vertex(), Fragment()), Desktop("b", Vertex(), Fragment())}));
    // The calls are cleared so that the counts below hold only what the first selection sent.
    Device()->clearCalls();
    GR_Shader_Set(0);
    EXPECT_EQ(Count(gpu::Op::UseProgram), 1);
    // Applying a program also uploads the matrix uniforms, so uniform calls follow the UseProgram.
    EXPECT_GT(Count(gpu::Op::Uniform), 0) << "the matrices go with the apply";
    EXPECT_EQ(Device()->currentProgram(), Shader_Get(0)->program);

    Device()->clearCalls();
    // Selecting the shader that is already applied sends nothing to the device.
    GR_Shader_Set(0);
    EXPECT_TRUE(Device()->calls().empty()) << "setting the applied shader again does nothing";

    GR_Shader_Set(1);
    EXPECT_EQ(GR_Shader_Selected(), 1);
    // An id of -1 selects no shader and unbinds the device's program.
    GR_Shader_Set(-1);
    EXPECT_EQ(GR_Shader_Selected(), -1);
    EXPECT_EQ(Device()->currentProgram(), nullptr);

    GR_Shader_Set(0);
    // The bad id 7 reports "Illegal shader handle" and leaves the earlier selection of 0 in place.
    GR_Shader_Set(7);
    EXPECT_NE(std::string(Error_LastText()).find("\nIllegal shader handle\n"), std::string::npos) << Error_LastText();
    EXPECT_EQ(GR_Shader_Selected(), 0) << "a bad id changes nothing";
    GR_Shader_Reset();
    EXPECT_EQ(GR_Shader_Applied(), -1);
}

TEST_F(ShaderTable, ApplyingAnUnusableShaderIsFatalAndNamesItsStage) {
    zkdata::ShaderEntry none;
    none.name = "none";
    ASSERT_TRUE(Load({Desktop("broken", Vertex(), "void nothing() {}\n"), none}));
    // Each case pairs an unusable id with the fatal report its apply must raise; the stage named
    // there comes from the entry's error stage.
    struct Case {
        int id;
        const char* header;
    } cases[] = {
        {0, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: broken\n\n\nno main function\n"},
        {1, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: none\n\n\nInvalid shader\n"},
    };
    for (const Case& c : cases) {
        // The error state is reset for each case, and event_type is set to 3 so the test can check
        // it is restored after the fatal report.
        Error_Init();
        event_type = 3;
        GR_Shader_Set(c.id);
        EXPECT_NE(std::string(Error_LastText()).find(c.header), std::string::npos) << Error_LastText();
        EXPECT_TRUE(g_ErrorAborting);
        EXPECT_EQ(event_type, 3) << "the event context comes back";
        EXPECT_EQ(Device()->currentProgram(), nullptr);
        // Reset so the next case starts with no shader applied.
        GR_Shader_Reset();
    }
    // The error state and the event context are restored so that later tests start clean.
    Error_Init();
    event_type = 0;
}

TEST_F(ShaderTable, UniformSearchTriesTheUnderscoredNameFirst) {
    ASSERT_TRUE(Load({Desktop("s", Vertex(),
                              Fragment("uniform float u_time;\nuniform float _u_time;\nuniform sampler2D u_tex;\n"))}));
    const Shader* s = Shader_Get(0);
    // "u_time" resolves to the index of "_u_time", because the underscored form is tried first
    // when both are declared.
    EXPECT_EQ(Shader_FindUniform(s, "u_time"), UniformIndex(0, "_u_time"));
    EXPECT_EQ(Shader_FindUniform(s, "missing"), -1);
    EXPECT_EQ(Shader_FindSampler(s, "qv_BaseTexture"), 0);
    // The base texture takes unit 0 (baseTextureStage), so the next sampler, u_tex, gets unit 1.
    EXPECT_EQ(Shader_FindSampler(s, "u_tex"), 1) << "other samplers take the units after the base texture's";
    EXPECT_EQ(Shader_FindSampler(s, "missing"), -1);
}

TEST_F(ShaderTable, ValuesArePackedIntoZeroPaddedRegisters) {
    ASSERT_TRUE(Load({Desktop("s", Vertex(),
                              Fragment("uniform vec4 u_v4;\nuniform vec4 u_v4s[3];\nuniform vec3 u_v3s[2];\n"
                                       "uniform vec4 u_pairs[2];\nuniform mat2 u_m2;\nuniform float u_f2[2];\n"
                                       "uniform mat4 u_m4;\nuniform ivec2 u_i2;\n"))}));
    // Setters act only on the applied shader, so it is applied first; the last check shows they
    // fail once it is reset.
    GR_Shader_Set(0);
    const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int32_t iv[3] = {7, 8, 9};
    struct Case {
        const char* name;
        bool (*set)(int, const float*, const int32_t*);
        // Each expected value is the whole stored register block: every register holds 4 floats
        // and any part not written is zero.
        std::vector<float> expected;
    } cases[] = {
        {"u_v4", [](int u, const float* v, const int32_t*) { return Shader_SetUniformF(u, 2, v); }, {1, 2, 0, 0}},
        {"u_v4s", [](int u, const float* v, const int32_t*) { return Shader_SetUniformF(u, 1, v); },
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"u_v3s", [](int u, const float* v, const int32_t*) { return Shader_SetUniformFArray(u, 6, v); },
         {1, 2, 3, 0, 4, 5, 6, 0}},
        {"u_pairs", [](int u, const float* v, const int32_t*) { return Shader_SetUniformFArray(u, 8, v); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"u_m2", [](int u, const float* v, const int32_t*) { return Shader_SetUniformFArray(u, 4, v); },
         {1, 2, 0, 0, 3, 4, 0, 0}},
        {"u_f2", [](int u, const float* v, const int32_t*) { return Shader_SetUniformFArray(u, 5, v); },
         {1, 0, 0, 0, 2, 0, 0, 0}},
        {"u_i2", [](int u, const float*, const int32_t* i) { return Shader_SetUniformIArray(u, 3, i); },
         {7, 8, 0, 0}},
    };
    // Worked cases: 6 floats into vec3[2] fill 3 per register and leave each 4th lane 0. A mat2
    // stores its two columns in two registers. float[2] given 5 values keeps only 1 and 2, one per
    // register. The three ints 7, 8, 9 into an ivec2 keep 7 and 8.
    for (const Case& c : cases) {
        const int u = UniformIndex(0, c.name);
        ASSERT_GE(u, 0) << c.name;
        EXPECT_TRUE(c.set(u, v, iv)) << c.name;
        EXPECT_EQ(Values(0, c.name), c.expected) << c.name;
    }
    float m[20];
    for (int i = 0; i < 20; ++i) m[i] = static_cast<float>(i + 1);
    // Twenty floats are offered with a count of 1, and one mat4 takes exactly the first 16.
    EXPECT_TRUE(Shader_SetUniformMatrices(UniformIndex(0, "u_m4"), 1, m));
    EXPECT_EQ(Values(0, "u_m4"), std::vector<float>(m, m + 16));

    // Indices of -1 and 1000 are out of range, and the setter reports failure instead of writing.
    EXPECT_FALSE(Shader_SetUniformF(-1, 1, v));
    EXPECT_FALSE(Shader_SetUniformF(1000, 1, v));
    GR_Shader_Reset();
    EXPECT_FALSE(Shader_SetUniformF(UniformIndex(0, "u_v4"), 1, v)) << "no applied shader";
}

TEST_F(ShaderTable, TheEngineMatricesFollowEveryMatrixStore) {
    ASSERT_TRUE(Load({Desktop("s", Vertex(), Fragment())}));
    GR_Shader_Set(0);
    float world[16];
    // The world matrix is the identity with a translation of (5, -3).
    GR_Matrix_Identity(world);
    world[12] = 5;
    world[13] = -3;
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    std::vector<float> expected;
    // The five engine matrices, read in index order and joined, make the 80 floats that
    // qv_Matrices must hold after the store.
    for (int i = 0; i < 5; ++i) {
        float m[16];
        GR_Matrix_Get(i, m);
        expected.insert(expected.end(), m, m + 16);
    }
    // The third stored matrix carries the world's x translation of 5, so the uniform comparison
    // below tests the values after the store.
    EXPECT_EQ(expected[2 * 16 + 12], 5);
    EXPECT_EQ(Values(0, "qv_Matrices"), expected);
}

}  // namespace

namespace {

// The same fixture on the OpenGL back end, which draws real pixels instead of recording calls.
class ShaderTableGl : public shaderfixture::ShaderTest {
protected:
    ShaderTableGl() : ShaderTest(GR_Backend::OpenGL) {}
};

TEST_F(ShaderTableGl, AMatrixStoredWhileAShaderIsAppliedMovesWhatItDraws) {
    ASSERT_TRUE(Load({Desktop("s", Vertex(), Fragment())}));
    ASSERT_FALSE(Shader_Get(0)->hasError) << Shader_Get(0)->errorText;
    gpu::Device* d = g_D3D.device;
    d->setRenderState(gpu::RS_ZENABLE, 0);
    d->setRenderState(gpu::RS_CULLMODE, 1);
    GR_Viewport_Set(0, 0, 64, 64);
    GR_View_Set(0, 0, 64, 64, 0);
    float world[16];
    GR_Matrix_Identity(world);
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    // Cleared to black, so any red pixel found later can only come from the drawn quad.
    d->clear(gpu::ClearColour, rig::kBlack, 1, 0);
    // The shader is applied before the world matrix changes, so the (10, 20) move must reach the
    // shader that is already applied.
    GR_Shader_Set(0);
    world[12] = 10;
    world[13] = 20;
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    // A unit quad at the origin covers one pixel, so after the move only pixel (10, 20) may be
    // red.
    const rig::Vertex quad[] = {{0, 0, 0, rig::kRed, 0, 0}, {1, 0, 0, rig::kRed, 1, 0}, {0, 1, 0, rig::kRed, 0, 1},
                                {1, 1, 0, rig::kRed, 1, 1}};
    d->drawInline(gpu::Primitive::TriangleStrip, d->layoutFromFlags(rig::kVertexFlags), quad, sizeof(rig::Vertex), 4);
    GR_Shader_Reset();
    std::vector<uint32_t> px(64 * 64);
    ASSERT_TRUE(d->download(d->colourTarget(0), 0, 0, 64, 64, px.data()));
    EXPECT_EQ(rig::PixelsOf(px, 64, rig::kRed), (std::vector<std::string>{"10,20"}));
}

}  // namespace

}  // namespace ZK_UNITY_ID
