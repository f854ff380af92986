// Lights on the OpenGL device: the fixed pipeline's per-vertex lighting read back as pixels, and a
// lit 3D scene of shapes and a model kept as a picture for a person to judge.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Light.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Prim3D.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

namespace {

constexpr int W = 32, H = 32;

int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

class LightsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(W, H));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        GR_D3D_SetRenderState(gpu::RS_ALPHABLENDENABLE, 0);
    }
    void TearDown() override {
        GR_Light_SetLighting(false);
        GR_D3D_EndFrame(false);
    }
    // A quad over the middle of the screen facing the viewer (normal toward -z), in the draw colour;
    // the centre pixel as it reads back.
    uint32_t LitQuad(uint32_t argb) {
        GR_D3D_Clear(0, 1, 0, 0x7);
        GR_Draw_SetColourWord(argb);
        GR_Prim3D_Begin(GR_PRIM_TRIANGLEFAN, -1);
        GR_Prim3D_VertexNormal(4, 4, 0, 0, 0, -1);
        GR_Prim3D_VertexNormal(28, 4, 0, 0, 0, -1);
        GR_Prim3D_VertexNormal(28, 28, 0, 0, 0, -1);
        GR_Prim3D_VertexNormal(4, 28, 0, 0, 0, -1);
        GR_Prim3D_End();
        GR_Draw_Flush();
        return r.Screen(16, 16, 1, 1).at(0);
    }
    static void ExpectNear(uint32_t got, int red, int green, int blue, const char* what) {
        EXPECT_NEAR(Channel(got, 16), red, 2) << what;
        EXPECT_NEAR(Channel(got, 8), green, 2) << what;
        EXPECT_NEAR(Channel(got, 0), blue, 2) << what;
    }
    rig::EngineRig r;
};

TEST_F(LightsGl, VertexColoursAreLitByTheAngleTheAmbientAndTheDistance) {
    const uint32_t colour = 0xFFC86432u;   // red 200, green 100, blue 50
    // Travelling at 60 degrees to the quad's normal: N·L = 0.5.
    GR_Light_DefineAmbient(0);
    GR_Light_DefineDirection(0, -std::sqrt(3.0f) / 2, 0, 0.5f, 0xFFFFFF);
    GR_Light_Enable(0, true);
    ExpectNear(LitQuad(colour), 200, 100, 50, "lighting off: the vertex colour");
    GR_Light_SetLighting(true);
    ExpectNear(LitQuad(colour), 100, 50, 25, "half the vertex colour");
    GR_Light_DefineAmbient(0x404040);
    ExpectNear(LitQuad(colour), 164, 114, 89, "the ambient grey added");
    GR_Light_Enable(0, false);
    ExpectNear(LitQuad(colour), 64, 64, 64, "the ambient grey alone");
    GR_Light_DefineAmbient(0);
    // A zero direction lights nothing and breaks nothing.
    GR_Light_DefineDirection(0, 0, 0, 0, 0xFFFFFF);
    GR_Light_Enable(0, true);
    ExpectNear(LitQuad(colour), 0, 0, 0, "a zero direction");
    // A point light 10 in front of the centre with range 100.
    GR_Light_DefineDirection(0, 0, 0, 1, 0);
    GR_Light_DefinePoint(1, 16, 16, -10, 100, 0xFFFFFF);
    GR_Light_Enable(1, true);
    // Lit per vertex: the corners are 19.7 away, N·L = 10 / 19.7 and the attenuation 1 / (1 + 0.197).
    ExpectNear(LitQuad(colour), 85, 42, 21, "a point light");
    GR_Light_DefinePoint(1, 16, 16, -10, 5, 0xFFFFFF);
    ExpectNear(LitQuad(colour), 0, 0, 0, "beyond its range");
    // Layouts without normals keep their colours while lighting is on.
    GR_D3D_Clear(0, 1, 0, 0x7);
    GR_Draw_SetColourWord(colour);
    GR_Draw_Rectangle(4, 4, 28, 28, false);
    GR_Draw_Flush();
    ExpectNear(r.Screen(16, 16, 1, 1).at(0), 200, 100, 50, "a 2D rectangle");
}

TEST_F(LightsGl, ASpriteDrawnAfterAModelDrawsRight) {
    const int m = Model3D_Create();
    const double kind = GR_PRIM_TRIANGLEFAN;
    Model3D_AddCommand(m, MODEL_BEGIN, &kind, 1);
    const double corners[4][3] = {{2, 2, 0}, {12, 2, 0}, {12, 12, 0}, {2, 12, 0}};
    for (const auto& c : corners) Model3D_AddCommand(m, MODEL_VERTEX, c, 3);
    Model3D_AddCommand(m, MODEL_END, nullptr, 0);
    std::vector<uint32_t> green(16, 0xFF00FF00u);
    const int page = GR_Texture_CreatePageFromPixels(4, 4, green.data(), green.size() * 4);
    for (int frame = 0; frame < 2; ++frame) {   // the first draw records, the second reuses
        GR_D3D_Clear(0, 1, 0, 0x7);
        GR_Draw_SetColourWord(0xFFFF0000u);
        Model3D_Draw(m, 1, 0, 0, -1);   // moved one to the right
        GR_Draw_SetColourWord(0xFFFFFFFFu);
        GR_Texture_Draw(page, 20, 20);
        GR_Draw_Flush();
        std::vector<uint32_t> px = r.Screen(0, 0, W, H);
        EXPECT_EQ(px.at(7 * W + 12), rig::kRed) << frame;
        EXPECT_EQ(px.at(7 * W + 2), 0u) << "the model's translation: " << frame;
        EXPECT_EQ(px.at(21 * W + 21), rig::kGreen) << frame;
        EXPECT_EQ(px.at(21 * W + 25), 0u) << frame;
    }
    Model3D_FreeAll();
}

// --- the scene ------------------------------------------------------------------------------------

constexpr int SW = 192, SH = 144;

void KeepPicture(const std::string& name, const std::vector<uint32_t>& argb) {
    std::filesystem::create_directories(FromProgramFolder(ZK_3D_ARTEFACTS));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SW;
    image.height = SH;
    image.format = PNG_FORMAT_BGRA;   // ARGB words in memory on a little-endian machine
    const std::string path = FromProgramFolder(ZK_3D_ARTEFACTS) + "/" + name;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, argb.data(), 0, nullptr)) << path;
}

int SolidPage(uint32_t a, uint32_t b) {
    std::vector<uint32_t> px(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[static_cast<size_t>(y * 8 + x)] = ((x / 4 + y / 4) % 2) ? a : b;
    return GR_Texture_CreatePageFromPixels(8, 8, px.data(), px.size() * 4);
}

// Where a world point lands on the screen.
void Project(float x, float y, float z, int* px, int* py) {
    float m[16];
    GR_Matrix_Get(GR_MATRIX_WORLD_VIEW_PROJECTION, m);
    const float cx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float cy = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    *px = static_cast<int>((cx / w + 1) / 2 * SW);
    *py = static_cast<int>((1 - cy / w) / 2 * SH);
}

TEST(LightsScene, LitTexturedShapesAndAModelDrawnWithTwoTextures) {
    rig::EngineRig r;
    ASSERT_TRUE(r.Open(SW, SH));
    ASSERT_TRUE(GR_D3D_BeginFrame());
    const uint32_t background = 0xFF203040u;
    GR_D3D_Clear(0xFF403020u, 1, 0, 0x7);
    GR_3D_Enable(true);
    const float eye[3] = {0, -170, 110}, target[3] = {0, 0, 10}, up[3] = {0, 0, 1};
    GR_3D_SetProjectionExt(eye, target, up, 60, static_cast<float>(SW) / SH, 1, 1000);

    const int grey = SolidPage(0xFFD0D0D0u, 0xFFD0D0D0u);
    const int checker = SolidPage(0xFFFFFFFFu, 0xFF60A0FFu);
    const int red = SolidPage(0xFFFF4040u, 0xFFFF4040u);
    const int blue = SolidPage(0xFF4040FFu, 0xFF4040FFu);
    GR_Light_DefineAmbient(0x303030);
    GR_Light_DefineDirection(0, 0.4f, 0.8f, -0.6f, 0xFFFFFF);
    GR_Light_Enable(0, true);
    GR_Light_SetLighting(true);
    GR_Draw_SetColourWord(0xFFFFFFFFu);

    GR_3D_DrawBlock(-85, -15, 0, -55, 15, 30, grey, 1, 1);
    GR_3D_DrawCylinder(-45, -15, 0, -15, 15, 30, checker, 2, 1, true, 24);
    GR_3D_DrawCone(-5, -15, 0, 25, 15, 35, checker, 2, 1, true, 24);
    GR_3D_DrawEllipsoid(35, -15, 0, 65, 15, 30, checker, 2, 2, 24);
    const int m = Model3D_Create();
    const double block[8] = {-12, -12, 0, 12, 12, 24, 1, 1};
    Model3D_AddCommand(m, MODEL_BLOCK, block, 8);
    const double cone[10] = {-12, -12, 24, 12, 12, 40, 1, 1, 1, 12};
    Model3D_AddCommand(m, MODEL_CONE, cone, 10);
    Model3D_Draw(m, -120, 0, 0, red);
    Model3D_Draw(m, 120, 0, 0, blue);
    GR_Draw_Flush();

    std::vector<uint32_t> px = r.Screen(0, 0, SW, SH);
    ASSERT_EQ(px.size(), static_cast<size_t>(SW * SH));
    KeepPicture("lit_shapes_and_model.png", px);
    auto at = [&](int x, int y) { return px.at(static_cast<size_t>(y * SW + x)); };
    for (auto c : {std::pair{0, 0}, std::pair{SW - 1, 0}, std::pair{0, SH - 1}, std::pair{SW - 1, SH - 1}})
        EXPECT_EQ(at(c.first, c.second), background) << "corner " << c.first << "," << c.second;
    int ax, ay, bx, by;
    Project(-120, -12, 12, &ax, &ay);   // the front faces of the two model copies
    Project(120, -12, 12, &bx, &by);
    EXPECT_NE(at(ax, ay), at(bx, by));
    EXPECT_GT(Channel(at(ax, ay), 16), Channel(at(ax, ay), 0)) << "the red copy";
    EXPECT_GT(Channel(at(bx, by), 0), Channel(at(bx, by), 16)) << "the blue copy";
    // The block's front and top faces see the light at different angles: no pixel of one equals one
    // of the other.
    std::vector<uint32_t> front, top;
    for (int i = -3; i <= 3; ++i) {
        int x, y;
        Project(-70 + i * 2, -15, 15 + i, &x, &y);
        front.push_back(at(x, y));
        Project(-70 + i * 2, i, 30, &x, &y);
        top.push_back(at(x, y));
    }
    for (uint32_t f : front)
        for (uint32_t t : top) EXPECT_NE(f, t);
    for (uint32_t f : front) EXPECT_NE(f, background);
    Model3D_FreeAll();
    GR_D3D_EndFrame(false);
}

}  // namespace

}  // namespace ZK_UNITY_ID
