// A two-bone skeleton with two regions on one page, drawn at two frames side by side on the offscreen
// OpenGL device and kept as a picture for a person: the second bone's region sits elsewhere in the
// second pose, and the background stays clear around both.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Animation/Animation_Skeleton.h"
#include "Animation/Skeleton_Instance.h"
#include "Code/Code_DataView.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Sprite/Sprite_Class.h"
#include "datafile/SkeletonSpriteWriter.h"

namespace ZK_UNITY_ID {

namespace {

constexpr int kSize = 64;

std::vector<uint8_t> PagePng() {
    // 16 × 8: the left half red (the upper arm), the right half green (the lower arm).
    std::vector<uint32_t> px(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) px[static_cast<size_t>(y) * 16 + x] = x < 8 ? 0xFFFF0000u : 0xFF00FF00u;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 8;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    return out;
}

int Speed60() { return 60; }

TEST(SkeletonPicture, TheSecondBoneMovesBetweenTwoFrames) {
    rig::EngineRig r;
    if (!r.Open(kSize, kSize)) GTEST_SKIP() << "no OpenGL device";
    ASSERT_TRUE(GR_D3D_BeginFrame());
    float view[16], proj[16], world[16];
    rig::View2D(0, 0, kSize, kSize, view, proj);
    GR_Matrix_Identity(world);
    GR_Matrix_Set(GR_MATRIX_VIEW, view);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    GR_D3D_Clear(0, 1, 0, 0x7);
    Skeleton_SetGameSpeedSource(Speed60);

    zkdata::SkeletonSpriteEntry e;
    e.atlas = "zkatlas 1\npage arm.png 16 8\nregion upper 0 0 0 8 8 0\nregion lower 0 8 0 8 8 0\n";
    e.json = R"({"format": "zkskeleton", "version": 1,
      "bones": [{"name": "root"}, {"name": "upper", "parent": "root", "length": 10},
                {"name": "lower", "parent": "upper", "length": 10, "x": 10}],
      "slots": [{"name": "upper", "bone": "upper", "attachment": "upper"},
                {"name": "lower", "bone": "lower", "attachment": "lower"}],
      "skins": [{"name": "default", "attachments": {"upper": {"upper": {"x": 5, "width": 10, "height": 4}},
                                                      "lower": {"lower": {"x": 5, "width": 10, "height": 4}}}}],
      "animations": [{"name": "bend", "bones": {"lower": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]}}}]})";
    e.png = PagePng();
    e.textureWidth = 16;
    e.textureHeight = 8;
    zkdata::DataFileWriter w;
    const uint32_t at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
    w.StringPoolChunk();
    std::vector<uint8_t> bytes = w.Finish();
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromChunk(v, at, 2));
    ASSERT_TRUE(sprite.skeleton != nullptr && sprite.skeleton->IsValid());
    // Frame 0 at (8, 40); frame 45 (0.75 s: the lower arm turned 67.5 degrees) at (40, 40).
    sprite.skeleton->Draw(nullptr, nullptr, 0, 8, 40, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    sprite.skeleton->Draw(nullptr, nullptr, 45, 40, 40, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    GR_Draw_Flush();
    const std::vector<uint32_t> px = r.Screen(0, 0, kSize, kSize);
    ASSERT_EQ(px.size(), static_cast<size_t>(kSize) * kSize);

    std::filesystem::create_directories(ZK_VECTOR_ARTEFACTS);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_BGRA;
    const std::string path = std::string(ZK_VECTOR_ARTEFACTS) + "/skeleton_two_frames.png";
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0, nullptr)) << path;

    // The green (lower arm) pixels of each pose, relative to its root.
    const auto greenCentre = [&](int x0, int x1, float* cx, float* cy) {
        int n = 0;
        float sx = 0, sy = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = px[static_cast<size_t>(y) * kSize + x];
                if ((c >> 8 & 0xFF) > 0x80 && (c >> 16 & 0xFF) < 0x40) {
                    ++n;
                    sx += static_cast<float>(x);
                    sy += static_cast<float>(y);
                }
            }
        *cx = n ? sx / static_cast<float>(n) : -1;
        *cy = n ? sy / static_cast<float>(n) : -1;
        return n;
    };
    float ax, ay, bx, by;
    ASSERT_GT(greenCentre(0, 32, &ax, &ay), 10);
    ASSERT_GT(greenCentre(32, 64, &bx, &by), 10);
    // Straight: the lower arm's middle lies 15 along x at y 40. Bent: 10 + 5 cos 67.5 along x and
    // 5 sin 67.5 up the screen (y down).
    EXPECT_NEAR(ay, 40.0f, 2.0f);
    EXPECT_NEAR(ax - 8.0f, 15.0f, 2.0f);
    EXPECT_NEAR(by, 40.0f - 4.6f, 2.0f);
    EXPECT_NEAR(bx - 40.0f, 11.9f, 2.0f);
    // The background away from both arms stays clear.
    for (int y = 50; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) ASSERT_EQ(px[static_cast<size_t>(y) * kSize + x] & 0xFFFFFF, 0u) << x << "," << y;
    GR_D3D_EndFrame(false);
    Skeleton_SetGameSpeedSource(nullptr);
    Skeleton_SetYDown(false);
}

}  // namespace

}  // namespace ZK_UNITY_ID
