// Vector sprites on the offscreen OpenGL device: clip layers and draw_shape masks seen in the pixels
// and in the stencil buffer, and a picture of a rotated, scaled sprite with a gradient fill, a bitmap
// fill and a clip layer kept for a person to look at.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Animation/Animation_Vector.h"
#include "Files/Animation/VectorFixture.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Host/GR_D3D.h"

namespace ZK_UNITY_ID {

namespace {

using namespace vtest;

constexpr int kSize = 64;
constexpr uint32_t kRedFill = 0xFFFF0000u, kGreenFill = 0xFF00FF00u, kBlueFill = 0xFF0000FFu;

// A rectangle in pixels (twips inside) as two fill triangles.
VectorList Rect(float x0, float y0, float x1, float y1, int32_t fill = 0) {
    VectorList l;
    l.fillStyle = fill;
    l.fillPoints = {{x0 * 20, y0 * 20}, {x1 * 20, y0 * 20}, {x1 * 20, y1 * 20}, {x0 * 20, y1 * 20}};
    l.fillTriangles = {{0, 1, 2}, {0, 2, 3}};
    l.fillEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const float k = 0.70710677f;
    l.fillOffsets = {{-k, -k}, {k, -k}, {k, k}, {-k, k}};
    return l;
}

// Mostly red (or blue) and nothing else: the colour after blending over black.
bool Red(uint32_t c) { return (c >> 16 & 0xFF) > 0xF0 && (c & 0xFFFF) == 0; }
bool Blue(uint32_t c) { return (c & 0xFF) > 0xF0 && (c & 0xFFFF00) == 0; }
bool Black(uint32_t c) { return (c & 0xFFFFFF) == 0; }

VectorCharacter RectShape(uint32_t id, float x0, float y0, float x1, float y1, uint32_t colour) {
    VectorCharacter c;
    c.id = id;
    VectorStyleGroup g;
    g.fills.push_back(Solid(colour));
    g.lists.push_back(Rect(x0, y0, x1, y1));
    c.groups.push_back(g);
    return c;
}

VectorPlaced Place(int32_t character, int32_t depth, int32_t clipDepth = 0) {
    VectorPlaced p;
    p.character = character;
    p.depth = depth;
    p.clipDepth = clipDepth;
    return p;
}

class VectorGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!r.Open(kSize, kSize)) GTEST_SKIP() << "no OpenGL device";
        opened = true;
        ASSERT_TRUE(GR_D3D_BeginFrame());
        float view[16], proj[16], world[16];
        rig::View2D(0, 0, kSize, kSize, view, proj);
        GR_Matrix_Identity(world);
        GR_Matrix_Set(GR_MATRIX_VIEW, view);
        GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
        GR_Matrix_Set(GR_MATRIX_WORLD, world);
        Vector_ResetSettings();
        GR_D3D_Clear(0, 1, 0, 0x7);
    }
    void TearDown() override {
        if (opened) GR_D3D_EndFrame(false);
        Vector_ResetSettings();
    }
    std::vector<uint32_t> Stencil() {
        GR_Draw_Flush();
        std::vector<uint32_t> s(static_cast<size_t>(kSize) * kSize, 0xDEADu);
        EXPECT_TRUE(g_D3D.device->readStencil(0, 0, kSize, kSize, s.data()));
        return s;
    }
    std::vector<uint32_t> Screen() {
        GR_Draw_Flush();
        return r.Screen(0, 0, kSize, kSize);
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y) * kSize + x]; }

    rig::EngineRig r;
    bool opened = false;
};

// The sprite: characters 0.. as given, one frame placing them.
std::unique_ptr<Loaded> FrameSprite(std::vector<VectorCharacter> characters, std::vector<VectorPlaced> placed) {
    VectorSpriteEntry e;
    e.body.version = 8;
    e.body.characters = std::move(characters);
    VectorFrameDef f;
    f.objects = std::move(placed);
    e.body.frames.push_back(f);
    return Load(e);
}

TEST_F(VectorGl, AClipLayerShowsItsItemsOnlyInsideAndLeavesTheStencilAsItWas) {
    auto s = FrameSprite({RectShape(1, 0, 0, 32, 64, kGreenFill), RectShape(2, 0, 0, 64, 64, kRedFill)},
                         {Place(0, 1, 2), Place(1, 2)});
    ASSERT_TRUE(s->ok);
    s->sprite->DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> px = Screen();
    EXPECT_TRUE(Red(At(px, 10, 30))) << "the masked item inside the layer";
    EXPECT_TRUE(Black(At(px, 50, 30))) << "nothing outside the layer";
    EXPECT_TRUE(Red(At(px, 28, 5)));
    EXPECT_TRUE(Black(At(px, 36, 5)));
    for (uint32_t v : Stencil()) ASSERT_EQ(v, 0u);

    // With a stencil of 1 over the left half (a draw_shape mask left open), the frame gives back
    // exactly what it added.
    CSprite& sp = *s->sprite;
    sp.DrawShape(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    sp.DrawShape(1, 0, 100, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    const std::vector<uint32_t> before = Stencil();
    EXPECT_EQ(At(before, 10, 10), 1u);
    EXPECT_EQ(At(before, 50, 10), 0u);
    sp.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Stencil(), before) << "the stencil after the frame is the stencil before it";
    sp.DrawShape(-2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

TEST_F(VectorGl, NestedLayersShowTheirCommonItemsWhereBothOverlap) {
    // Layer A: left half, clip depth 10; layer B: top half, clip depth 10; a full red item at 3;
    // then at depth 11 a blue bottom strip that closes both.
    auto s = FrameSprite({RectShape(1, 0, 0, 32, 64, kGreenFill), RectShape(2, 0, 0, 64, 32, kGreenFill),
                          RectShape(3, 0, 0, 64, 64, kRedFill), RectShape(4, 0, 56, 64, 64, kBlueFill)},
                         {Place(0, 1, 10), Place(1, 2, 10), Place(2, 3), Place(3, 11)});
    ASSERT_TRUE(s->ok);
    s->sprite->DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> px = Screen();
    EXPECT_TRUE(Red(At(px, 10, 10))) << "inside both";
    for (auto p : {std::pair<int, int>{50, 10}, {10, 40}, {50, 40}})
        EXPECT_TRUE(Black(At(px, p.first, p.second))) << p.first << "," << p.second;
    EXPECT_TRUE(Blue(At(px, 50, 60))) << "depth 11 closed both layers";
    for (uint32_t v : Stencil()) ASSERT_EQ(v, 0u);

    // The same two layers left open by draw_shape: the stencil counts 2 where they overlap.
    CSprite& sp = *s->sprite;
    sp.DrawShape(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    sp.DrawShape(1, 1, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    sp.DrawShape(2, 2, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    const std::vector<uint32_t> st = Stencil();
    EXPECT_EQ(At(st, 10, 10), 2u);
    EXPECT_EQ(At(st, 50, 10), 1u);
    EXPECT_EQ(At(st, 10, 40), 1u);
    EXPECT_EQ(At(st, 50, 40), 0u);
    sp.DrawShape(-2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (uint32_t v : Stencil()) ASSERT_EQ(v, 0u) << "-2 gives back what the masks added";
}

TEST_F(VectorGl, AnItemAtTheClipDepthIsMaskedAndTheFirstDeeperOneClosesTheLayer) {
    auto s = FrameSprite({RectShape(1, 0, 0, 32, 64, kGreenFill), RectShape(2, 0, 0, 64, 32, kRedFill),
                          RectShape(3, 0, 32, 64, 64, kBlueFill)},
                         {Place(0, 1, 2), Place(1, 2), Place(2, 3)});
    ASSERT_TRUE(s->ok);
    s->sprite->DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> px = Screen();
    EXPECT_TRUE(Red(At(px, 10, 10))) << "depth 2 = clip depth: masked, inside";
    EXPECT_TRUE(Black(At(px, 50, 10))) << "depth 2 = clip depth: masked, outside";
    EXPECT_TRUE(Blue(At(px, 50, 50))) << "depth 3 draws everywhere";
    EXPECT_TRUE(Blue(At(px, 10, 50)));
}

TEST_F(VectorGl, DrawShapeMasksHoldShapesUpToTheirClipDepth) {
    auto s = FrameSprite({RectShape(1, 0, 0, 32, 64, kGreenFill), RectShape(2, 0, 0, 64, 20, kRedFill),
                          RectShape(3, 0, 20, 64, 40, kBlueFill), RectShape(4, 0, 40, 64, 64, kRedFill)},
                         {});
    ASSERT_TRUE(s->ok);
    CSprite& sp = *s->sprite;
    sp.DrawShape(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    sp.DrawShape(1, 0, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);  // the mask
    sp.DrawShape(2, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);  // depth 0: inside only
    sp.DrawShape(3, 1, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);  // depth 1: inside only
    sp.DrawShape(4, 2, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);  // depth 2: closes the mask first
    sp.DrawShape(-2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::vector<uint32_t> px = Screen();
    EXPECT_EQ(At(px, 10, 10) & 0x00FFFFFFu, 0x00FD0000u);
    EXPECT_EQ(At(px, 50, 10) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(At(px, 10, 30) & 0x00FFFFFFu, 0x000000FDu);
    EXPECT_EQ(At(px, 50, 30) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(At(px, 50, 50) & 0x00FFFFFFu, 0x00FD0000u) << "after the mask closed";
    EXPECT_EQ(At(px, 10, 50) & 0x00FFFFFFu, 0x00FD0000u);
    for (uint32_t v : Stencil()) ASSERT_EQ(v, 0u);
}

void KeepPicture(const std::string& name, const std::vector<uint32_t>& argb, int w, int h) {
    std::filesystem::create_directories(ZK_VECTOR_ARTEFACTS);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;  // ARGB words in memory on a little-endian machine
    const std::string path = std::string(ZK_VECTOR_ARTEFACTS) + "/" + name;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, argb.data(), 0, nullptr)) << path;
}

TEST_F(VectorGl, APictureOfGradientBitmapAndClipLayerTurnedAndScaled) {
    // A 4 x 4 checker of two greens (no red, no blue), a linear gradient red to blue masked by a
    // triangle, and the bitmap-filled square beside it, unmasked.
    VectorCharacter checker;
    checker.type = 2;
    checker.id = 50;
    checker.bitmapType = 6;
    checker.width = checker.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t g = (x + y) % 2 ? 0xFF : 0xA0;
            checker.data.insert(checker.data.end(), {0, g, 0, 0xFF});
        }
    VectorCharacter gradient;
    gradient.id = 1;
    VectorStyleGroup gg;
    VectorFillStyle grad;
    grad.type = 2;
    grad.matrix = {1.6f, 0, 0, 1.6f, 0, 0};
    grad.stops = {{0, 0xFFFF0000u}, {255, 0xFF0000FFu}};
    gg.fills.push_back(grad);
    gg.lists.push_back(Rect(-8, -8, 8, 8));
    gradient.groups.push_back(gg);
    VectorCharacter bitmapShape;
    bitmapShape.id = 2;
    VectorStyleGroup bg;
    VectorFillStyle bf;
    bf.type = 3;
    bf.fillMode = 0;
    bf.bitmapId = 50;
    bf.matrix = {0.05f, 0, 0, 0.05f, 0, 0};  // one bitmap pixel per pixel
    bg.fills.push_back(bf);
    bg.lists.push_back(Rect(-6, 9, 6, 15));
    bitmapShape.groups.push_back(bg);
    VectorCharacter mask;
    mask.id = 3;
    VectorStyleGroup mg;
    mg.fills.push_back(Solid(0xFFFFFFFFu));
    VectorList tri;
    tri.fillStyle = 0;
    tri.fillPoints = {{-160, -160}, {160, -160}, {-160, 160}};
    tri.fillTriangles = {{0, 1, 2}};
    mg.lists.push_back(tri);
    mask.groups.push_back(mg);
    VectorSpriteEntry e;
    e.body.version = 6;
    e.body.characters = {checker, gradient, bitmapShape, mask};
    VectorFrameDef f;
    f.objects = {Place(3, 1, 2), Place(1, 2), Place(2, 3)};
    e.body.frames.push_back(f);
    auto s = Load(e);
    ASSERT_TRUE(s->ok);
    Vector_SetAntiAlias(true);
    Vector_SetAntiAliasLevel(1.0f);
    s->sprite->DrawVectorFrame(0, 0, 0, 28, 24, 3, 3, 30, 0xFFFFFF, 1);
    const std::vector<uint32_t> px = Screen();
    KeepPicture("vector_sprite.png", px, kSize, kSize);

    // Outside the clip region (with a pixel of margin) nothing has the gradient's red or blue.
    int outside = 0, masked = 0, fringe = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    near |= s->sprite->ShapeCollision(3, 28, 24, 30, 3, 3, x + dx + 0.5f, y + dy + 0.5f);
            const uint32_t c = At(px, x, y);
            const uint32_t red = c >> 16 & 0xFF, green = c >> 8 & 0xFF, blue = c & 0xFF;
            if (!near) {
                ++outside;
                if (red != 0 || blue != 0) ++masked;
            }
            if (red == 0 && blue == 0 && green > 0 && green < 0x9A) ++fringe;
        }
    EXPECT_GT(outside, 1000);
    EXPECT_EQ(masked, 0) << "gradient colours outside the clip region";
    EXPECT_GT(fringe, 10) << "the bitmap square's edges fade into the background";
    // The gradient shows inside the triangle.
    int gradientPixels = 0;
    for (uint32_t c : px) gradientPixels += (c >> 16 & 0xFF) > 0 && (c >> 8 & 0xFF) == 0;
    EXPECT_GT(gradientPixels, 50);
}

}  // namespace

}  // namespace ZK_UNITY_ID
