// The game's programs on both back ends: compile and link under the offscreen driver (both
// orientation paths), the interface's attributes, matrices and alpha test, uniform listing and writes;
// the recording device's listing from declarations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics_API/GpuRig.h"
#include "Host/Gpu/GpuRecording.h"

namespace ZK_UNITY_ID {

using rig::GpuRig;

namespace {

// Compiles small GLSL programs on the rig's offscreen device and checks the pixels they draw, once
// for each orientation path chosen by the suite's bool parameter. It ends with a check of the
// recording device's uniform listing for the same sources. Source pairs the shared vertex shader
// with a fragment body and optional declarations, and Compile returns null with the driver's log
// on failure. Each drawing test calls useProgram, then SendMatrices, then draws, because the
// vertex shader places every vertex with qv_Matrices[4]. W and H size the back buffer and
// SendMatrices' 2D view.
constexpr int W = 32, H = 24;

// Positions come only from the fifth matrix, the product of all, and the colour is passed through
// unchanged; in_TextureCoord is declared but never read.
const char kVertex[] = R"(#version 330 core
in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TextureCoord;
uniform mat4 qv_Matrices[5];
out vec4 v_colour;
void main() {
    gl_Position = qv_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = in_Colour;
}
)";

// The fragment never declares qv_FragColour, so these tests rely on the device supplying that
// output; declarations land between the fixed header and main so a test can add uniforms.
gpu::ProgramSource Source(const std::string& fragmentBody, const std::string& declarations = "") {
    gpu::ProgramSource s;
    s.vertex = kVertex;
    s.fragment = "#version 330 core\nin vec4 v_colour;\n" + declarations + "void main() {\n" + fragmentBody + "\n}\n";
    // The names follow the vertex shader's inputs in the order position, colour, texture
    // coordinate.
    s.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return s;
}

// Linear search by name that returns -1 when the program lists no such uniform, so a missing name
// shows up as a bad index rather than a crash here.
int UniformIndex(const gpu::Program* p, const char* name) {
    for (size_t i = 0; i < p->uniforms.size(); ++i)
        if (p->uniforms[i].name == name) return static_cast<int>(i);
    return -1;
}

// The bool parameter goes straight to GpuRig::Open; the instantiation below names true ClipControl
// and false FlippedInProgram.
class GpuProgram : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(W, H, gpu::DeviceSettings{}, GetParam())) << r.error;
        bb = r.device->backBuffer();
        // Starting from all black lets a test count the drawn pixels as those that differ from
        // black.
        r.device->clear(gpu::ClearColour, rig::kBlack, 1, 0);
    }
    gpu::Program* Compile(const gpu::ProgramSource& s) {
        gpu::ProgramError e;
        gpu::Program* p = r.device->compileProgram(s, &e);
        // EXPECT rather than ASSERT so the log is reported and null is still returned; callers
        // stop with ASSERT_NE.
        EXPECT_NE(p, nullptr) << e.log;
        return p;
    }
    // The engine's five matrices for the rig's 2D view: view, projection, world, world-view and the
    // product of all.
    void SendMatrices(gpu::Program* p) {
        // The world matrix is the identity, so world-view is just the view again and the product
        // is view times projection.
        float view[16], proj[16], id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, wvp[16];
        rig::View2D(0, 0, W, H, view, proj);
        // Row i, column j of wvp is the sum over k of view[i][k] times proj[k][j], with both
        // arrays read as four rows of four.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += view[i * 4 + k] * proj[k * 4 + j];
                wvp[i * 4 + j] = s;
            }
        std::vector<float> all;
        // Five 16-float matrices in the engine's order give 80 floats.
        for (const float* m : {view, proj, id, view, wvp}) all.insert(all.end(), m, m + 16);
        // The count is in four-float registers: five matrices of four registers each make 20.
        r.device->setUniformFloats(p, UniformIndex(p, "qv_Matrices"), all.data(), 20);
    }
    GpuRig r;
    gpu::Texture* bb = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Orientation, GpuProgram, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ClipControl" : "FlippedInProgram"; });

TEST_P(GpuProgram, AOneByOneQuadLightsOnePixelAndAnInvertingProgramKeepsAlpha) {
    gpu::Program* p = Compile(Source("qv_FragColour = vec4(vec3(1.0) - v_colour.rgb, v_colour.a);"));
    ASSERT_NE(p, nullptr);
    r.device->useProgram(p);
    SendMatrices(p);
    // The rect from (10,10) to (11,11) covers only pixel (10,10). Colour 0x80FF4000 has alpha
    // 0x80, red 0xFF, green 0x40 and blue 0x00; inverting the RGB gives 0x00, 0xBF and 0xFF, so
    // the expected pixel is 0x8000BFFF.
    r.Rect(10, 10, 11, 11, 0x80FF4000u);
    std::vector<uint32_t> px = r.ReadAll(bb);
    EXPECT_EQ(rig::PixelsOf(px, W, 0x8000BFFFu), (std::vector<std::string>{"10,10"}));
    // Exactly one pixel differs from the black clear, so the program drew nothing outside the
    // quad.
    EXPECT_EQ(rig::Differences(px, W, rig::kBlack).size(), 1u);

    r.device->useProgram(nullptr);
    r.Rect(0, 0, 1, 1, rig::kRed);
    EXPECT_EQ(r.Pixel(bb, 0, 0), rig::kRed) << "back to the fixed pipeline";
}

TEST_P(GpuProgram, TheAlphaTestAppliesToWhatTheProgramWrote) {
    gpu::Program* p = Compile(Source("qv_FragColour = v_colour;"));
    ASSERT_NE(p, nullptr);
    r.device->useProgram(p);
    SendMatrices(p);
    // The alpha test runs on the alpha the fragment program wrote, and 128 is the reference the
    // three rects are compared against.
    r.device->setRenderState(gpu::RS_ALPHATESTENABLE, 1);
    r.device->setRenderState(gpu::RS_ALPHAFUNC, 7);   // greater or equal
    r.device->setRenderState(gpu::RS_ALPHAREF, 128);
    const uint32_t alphas[] = {127, 128, 129};
    for (int i = 0; i < 3; ++i)
        r.Rect(static_cast<float>(i * 4), 0, static_cast<float>(i * 4 + 2), 2, alphas[i] << 24 | 0x00FFFFFFu);
    EXPECT_EQ(r.Pixel(bb, 0, 0), rig::kBlack) << "alpha 127 fails";
    EXPECT_EQ(r.Pixel(bb, 4, 0), 0x80FFFFFFu);
    EXPECT_EQ(r.Pixel(bb, 8, 0), 0x81FFFFFFu);
}

TEST_P(GpuProgram, UniformsAreListedOnceWithTheirShapesAndWrittenAsRegisters) {
    // u_v3 is never written, so the branch is not taken; it exists only so that u_v3, u_other and
    // qv_BaseTexture are used and so are listed.
    gpu::Program* p = Compile(Source("qv_FragColour = vec4(u_m[0], u_m[1]);\n"
                                     "if (u_v3[1].x > 1e30) qv_FragColour = texture(u_other, vec2(0.0)) + "
                                     "texture(qv_BaseTexture, vec2(0.0));",
                                     "uniform mat2 u_m;\nuniform vec3 u_v3[2];\nuniform sampler2D u_other;\n"
                                     "uniform sampler2D qv_BaseTexture;\n"));
    ASSERT_NE(p, nullptr);
    // Expected shape of each listed uniform. A vec3 array takes one register per element, a mat2
    // takes one per column, and qv_BaseTexture gets unit 0 even though u_other is declared first.
    struct Shape {
        const char* name;
        gpu::UniformKind kind;
        int columns, rows, elements, registers, unit;
    } shapes[] = {
        {"qv_Matrices", gpu::UniformKind::Float, 4, 4, 5, 20, -1},
        {"u_m", gpu::UniformKind::Float, 2, 2, 1, 2, -1},
        {"u_v3", gpu::UniformKind::Float, 3, 1, 2, 2, -1},
        {"qv_BaseTexture", gpu::UniformKind::Sampler, 1, 1, 1, 1, 0},
        {"u_other", gpu::UniformKind::Sampler, 1, 1, 1, 1, 1},
    };
    // Five entries means the listing holds exactly the uniforms in the table and nothing the
    // device declares for itself.
    EXPECT_EQ(p->uniforms.size(), 5u) << "the device's own uniforms are not listed";
    for (const Shape& s : shapes) {
        int i = UniformIndex(p, s.name);
        ASSERT_GE(i, 0) << s.name;
        const gpu::UniformInfo& u = p->uniforms[static_cast<size_t>(i)];
        EXPECT_EQ(u.kind, s.kind) << s.name;
        EXPECT_EQ(u.columns, s.columns) << s.name;
        EXPECT_EQ(u.rows, s.rows) << s.name;
        EXPECT_EQ(u.elements, s.elements) << s.name;
        EXPECT_EQ(u.registers, s.registers) << s.name;
        EXPECT_EQ(u.unit, s.unit) << s.name;
    }
    // A 2 × 2 matrix of values a, b, c, d in two registers: GL's columns are (a, b) and (c, d).
    r.device->useProgram(p);
    SendMatrices(p);
    // Each register holds four floats, and only the first two of each are used. Column 0 becomes
    // (0.2, 0.4) and column 1 becomes (0.6, 1.0).
    const float m[8] = {0.2f, 0.4f, 0, 0, 0.6f, 1.0f, 0, 0};
    r.device->setUniformFloats(p, UniformIndex(p, "u_m"), m, 2);
    r.Rect(0, 0, 2, 2, rig::kWhite);
    // The fragment is (0.2, 0.4, 0.6, 1.0); times 255 that is 51, 102, 153 and 255, which is
    // 0xFF336699 in ARGB.
    EXPECT_EQ(r.Pixel(bb, 0, 0), 0xFF336699u);
}

// Floats written to an integer uniform are truncated and held to the int range; NaN gives 0.
TEST_P(GpuProgram, FloatsOutsideTheIntRangeReachAnIntegerUniformHeldToIt) {
    // Each channel is 1.0 only when its component got the expected converted value, so a white
    // pixel means all four conversions held.
    gpu::Program* p = Compile(Source("qv_FragColour = vec4(u_i.x == 2147483647 ? 1.0 : 0.0, "
                                     "u_i.y < -2147483000 ? 1.0 : 0.0, u_i.z == 0 ? 1.0 : 0.0, "
                                     "u_i.w == 7 ? 1.0 : 0.0);",
                                     "uniform ivec4 u_i;\n"));
    ASSERT_NE(p, nullptr);
    r.device->useProgram(p);
    SendMatrices(p);
    // 1e30 is expected to become 2147483647, -1e30 something below -2147483000, NaN 0, and 7.9 is
    // truncated to 7.
    const float v[4] = {1e30f, -1e30f, std::nanf(""), 7.9f};
    r.device->setUniformFloats(p, UniformIndex(p, "u_i"), v, 1);
    r.Rect(0, 0, 2, 2, rig::kWhite);
    EXPECT_EQ(r.Pixel(bb, 0, 0), rig::kWhite);
}

TEST_P(GpuProgram, FailuresNameTheirStageAndCarryTheLog) {
    gpu::ProgramError e;
    gpu::ProgramSource bad = Source("qv_FragColour = v_colour;");
    // Stage 0 means the vertex shader failed, because it names an undeclared variable.
    bad.vertex = "#version 330 core\nvoid main() { gl_Position = undefined_thing; }\n";
    EXPECT_EQ(r.device->compileProgram(bad, &e), nullptr);
    EXPECT_EQ(e.stage, 0);
    EXPECT_FALSE(e.log.empty());

    e = {};
    // Stage 1 is the fragment shader, and the log names the undeclared identifier.
    EXPECT_EQ(r.device->compileProgram(Source("qv_FragColour = nothing;"), &e), nullptr);
    EXPECT_EQ(e.stage, 1);
    EXPECT_NE(e.log.find("nothing"), std::string::npos) << e.log;

    // Both stages compile, the link fails: reported as the fragment stage.
    e = {};
    // The declared function has no body, so each stage compiles alone and the error comes only at
    // link time.
    gpu::ProgramSource unlinked = Source("qv_FragColour = defined_nowhere();", "vec4 defined_nowhere();\n");
    EXPECT_EQ(r.device->compileProgram(unlinked, &e), nullptr);
    EXPECT_EQ(e.stage, 1);
    EXPECT_FALSE(e.log.empty());
}

TEST_P(GpuProgram, EsSourcesAndSourcesWithoutAVersionCompile) {
    gpu::ProgramSource es;
    // The ES flag lets the older attribute, varying and gl_FragColor syntax compile on this back
    // end.
    es.es = true;
    es.vertex = "attribute vec3 in_Position;\nattribute vec4 in_Colour;\nuniform mat4 qv_Matrices[5];\n"
                "varying vec4 v_c;\nvoid main() { gl_Position = qv_Matrices[4] * vec4(in_Position, 1.0); v_c = in_Colour; }\n";
    // The bgra swizzle swaps red and blue, so a red rect should come out blue.
    es.fragment = "precision mediump float;\nvarying vec4 v_c;\nvoid main() { gl_FragColor = v_c.bgra; }\n";
    es.attributes = {"in_Position", "in_Colour"};
    gpu::Program* p = Compile(es);
    ASSERT_NE(p, nullptr);
    r.device->useProgram(p);
    SendMatrices(p);
    r.Rect(3, 3, 4, 4, rig::kRed);
    EXPECT_EQ(r.Pixel(bb, 3, 3), rig::kBlue);

    gpu::ProgramSource plain = Source("qv_FragColour = v_colour;");
    // Erasing up to and past the first newline drops each shader's version line; the device is
    // expected to supply one.
    plain.vertex.erase(0, plain.vertex.find('\n') + 1);
    plain.fragment.erase(0, plain.fragment.find('\n') + 1);
    EXPECT_NE(Compile(plain), nullptr) << "#version 330 core is added";
}

TEST(RecordingProgram, ListsDeclaredUniformsAndKeepsWrites) {
    auto device = gpu::OpenRecordingDriver()->createDevice(gpu::DeviceSettings{16, 16}, nullptr);
    auto* d = static_cast<gpu::RecordingDevice*>(device.get());
    // The fragment's declarations include a highp qualifier and repeat qv_Matrices, which the
    // vertex shader already declares.
    gpu::ProgramSource s = Source("qv_FragColour = v_colour;", "uniform highp vec4 u_a[3];\nuniform mat4 qv_Matrices[5];\n");
    gpu::ProgramError e;
    auto* p = static_cast<gpu::RecordingProgram*>(d->compileProgram(s, &e));
    ASSERT_NE(p, nullptr);
    // qv_Matrices comes first because the vertex shader declares it, and its repeat in the
    // fragment shader is not listed again.
    ASSERT_EQ(p->uniforms.size(), 2u) << "each name once, the vertex program's first";
    EXPECT_EQ(p->uniforms[0].name, "qv_Matrices");
    EXPECT_EQ(p->uniforms[0].registers, 20);
    EXPECT_EQ(p->uniforms[1].name, "u_a");
    EXPECT_EQ(p->uniforms[1].registers, 3);
    const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    d->useProgram(p);
    d->setUniformFloats(p, 1, v, 2);
    // Two registers of u_a fill the first 8 of its 12 floats (3 elements times 4), and the rest
    // stay zero.
    EXPECT_EQ(p->values[1], (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    // Only useProgram and the uniform write are logged; compiling adds no call.
    ASSERT_EQ(d->calls().size(), 2u);
    EXPECT_EQ(d->calls()[0].op, gpu::Op::UseProgram);
    EXPECT_EQ(d->calls()[1].op, gpu::Op::Uniform);

    // A fragment with no main fails, and the failure is reported as stage 1.
    s.fragment = "uniform float x;\n";
    EXPECT_EQ(d->compileProgram(s, &e), nullptr);
    EXPECT_EQ(e.stage, 1);
    d->destroy(p);
    // Destroying the bound program leaves no current program.
    EXPECT_EQ(d->currentProgram(), nullptr);
}

}  // namespace

}  // namespace ZK_UNITY_ID
