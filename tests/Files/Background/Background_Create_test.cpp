// Backgrounds made at run time: from bitmaps (with the oversize clamp), colours, gradients, data by
// signature and files; copies sharing data-file entries and the read-back by the integer scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Files/Graphics/ImageFixtures.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Platform/TBitmap.h"
#include "Services/Paths.h"

namespace {

class RunTimeBackground : public ::testing::Test {
protected:
    // Each process gets its own save directory, and the save prefix ends in a slash so file names
    // can be appended to it.
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        const char* tmp = std::getenv("TEST_TMPDIR");
        root = std::filesystem::path(tmp ? tmp : "/tmp") / ("bg_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "save");
        Runner_SetSavePrePend(((root / "save").string() + "/").c_str());
    }
    void TearDown() override {
        // The prefix is cleared before the directory it points to is deleted.
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(root);
    }
    // Reads a row-major pixel at y times width plus x, without a bounds check.
    static uint32_t Pixel(const CBackground& b, int x, int y) {
        return b.bitmap->GetPixels()[static_cast<size_t>(y) * b.bitmap->GetWidth() + x];
    }
    rig::EngineRig r{GR_Backend::Recording};
    std::filesystem::path root;
};

TEST_F(RunTimeBackground, ColoursAndGradientsGetATextureAndAnOwnEntry) {
    CBackground b;
    b.CreateFromColour(3, 2, 0x00FF00u, true);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 2);
    EXPECT_FALSE(b.GetTransparent());
    // The colour 0x00FF00 is stored with a full alpha of 0xFF.
    EXPECT_EQ(Pixel(b, 2, 1), 0xFF00FF00u);
    ASSERT_TRUE(GR_Texture_Exists(b.GetTexture()));
    ASSERT_NE(b.GetEntry(), nullptr);
    EXPECT_TRUE(b.ownEntry);
    EXPECT_TRUE(GR_TPE_IsRegistered(b.GetEntry()));
    EXPECT_EQ(b.GetEntry()->texture_page, b.GetTexture());
    EXPECT_EQ(b.GetEntry()->bounding_width, 3);

    // Regenerating the bitmap keeps the same entry registered, as checked after the alpha change.
    b.CreateGradient(4, 1, 0x000000u, 0xFFFFFFu, 0, false);
    EXPECT_EQ(Pixel(b, 3, 0), 0xFFBFBFBFu);
    CBackground alpha;
    alpha.CreateGradient(4, 1, 0x000000u, 0xFFFFFFu, 0, false);
    // Each pixel's alpha is taken from the other gradient's pixel at the same place, giving 0x40
    // at x = 1.
    b.SetAlphaFromBackground(alpha);
    EXPECT_EQ(Pixel(b, 1, 0) >> 24, 0x40u);
    EXPECT_TRUE(GR_TPE_IsRegistered(b.GetEntry()));

    CBackground none;
    // A background with no bitmap only logs a message.
    none.SetAlphaFromBackground(b);
    EXPECT_EQ(r.Lines().back(), "Both bitmaps need to be duplicated first");
}

TEST_F(RunTimeBackground, OversizeBitmapsBecomeBlueAtTheLargestSize) {
    gpu::Caps caps = g_D3D.device->caps();
    caps.maxTextureWidth = caps.maxTextureHeight = 64;
    // A maximum texture size of 64 makes the 100 by 10 image too wide.
    g_D3D.device->overrideCaps(caps);
    std::vector<uint32_t> px(100 * 10, 0xFFFF0000u);
    CBackground b;
    // Creation still succeeds, but the red image is replaced by blue, clamped to 64 by 10.
    ASSERT_TRUE(b.CreateFromPixels(px.data(), 100, 10, false, false, false, false));
    EXPECT_EQ(r.Lines().back(), "Error creating background: image width or height exceeds maximum texture size of 64");
    EXPECT_EQ(b.GetWidth(), 64);
    EXPECT_EQ(b.GetHeight(), 10);
    EXPECT_EQ(Pixel(b, 63, 9), 0xFF0000FFu);
}

TEST_F(RunTimeBackground, DataBySignatureFallsThroughAndFilesAlwaysSucceed) {
    const std::vector<uint8_t> gif = fixtures::Gif({2, 2, 0, 0, 2, 2, {0, 1, 1, 0}, {0x000000u, 0xFFFFFFu}});
    const std::vector<uint8_t> jpeg = fixtures::Jpeg(5, 3, 1, {0x80});
    CBackground b;
    // In this GIF, palette index 1 is white, and that is the colour pixel (1, 0) reads back.
    EXPECT_TRUE(b.LoadFromData("g", gif.data(), gif.size(), false, false, false, true));
    EXPECT_EQ(Pixel(b, 1, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(b.LoadFromData("j", jpeg.data(), jpeg.size(), false, false, false, false));
    EXPECT_EQ(b.GetWidth(), 5);
    // A JPEG signature on data that does not decode falls through; nothing else matches.
    const uint8_t broken[] = {0xFF, 0xD8, 0xFF, 0x00, 0x01};
    EXPECT_FALSE(b.LoadFromData("broken", broken, sizeof broken, false, false, false, false));
    EXPECT_EQ(r.Lines().back(), "Failed to decode background data in broken");

    const uint8_t rgba[4] = {1, 2, 3, 255};
    ASSERT_TRUE(write_png_file("bg.png", rgba, 1, 1));
    CBackground file;
    EXPECT_TRUE(file.LoadFromFile("bg.png", false, false, false, true));
    // The RGBA bytes 1, 2, 3, 255 read back as 0xFF010203.
    EXPECT_EQ(Pixel(file, 0, 0), 0xFF010203u);
    CBackground missing;
    // A missing file reports success but leaves no entry and a width of 0.
    EXPECT_TRUE(missing.LoadFromFile("missing.png", false, false, false, true)) << "reported as success";
    EXPECT_EQ(missing.GetEntry(), nullptr);
    EXPECT_EQ(missing.GetWidth(), 0);
}

TEST_F(RunTimeBackground, CopiesShareTheDataFileEntryAndReadBackByTheScale) {
    // A 2 x 2 page drawn as 4 x 4 at target (2, 0) in 8 x 4 bounds: scale 2.
    const std::vector<uint32_t> px = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const int page = GR_Texture_CreatePageFromPixels(2, 2, px.data(), px.size() * 4);
    TexturePageEntry e{0, 0, 2, 2, 2, 0, 4, 4, 8, 4, static_cast<int16_t>(page)};
    GR_TPE_Register(&e);
    CBackground data;
    // Fields are set by hand to match a background read from a data file.
    data.entry = &e;
    data.width = 8;
    data.height = 4;
    CBackground copy;
    // The copy points at the same entry but does not own it.
    copy.Assign(data);
    EXPECT_EQ(copy.GetEntry(), &e);
    EXPECT_FALSE(copy.ownEntry);

    // The read-back bitmap is the bounds divided by the scale, 8 by 4 over 2, giving 4 by 2; x = 1
    // maps to target x 2, the page's red first pixel; x = 0 lies outside the target and stays 0.
    ASSERT_TRUE(copy.CreateBitmapFromTexture());
    ASSERT_NE(copy.bitmap, nullptr);
    EXPECT_EQ(copy.bitmap->GetWidth(), 4);
    EXPECT_EQ(copy.bitmap->GetHeight(), 2);
    EXPECT_EQ(Pixel(copy, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(copy, 2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(copy, 0, 0), 0u);
    // The read-back gives the copy its own entry, with the original's target and bounds, while the
    // shared entry stays registered.
    ASSERT_TRUE(copy.ownEntry);
    EXPECT_EQ(copy.GetEntry()->target_width, 8);
    EXPECT_EQ(copy.GetEntry()->bounding_height, 4);
    EXPECT_FALSE(copy.CreateBitmapFromTexture()) << "a bitmap is there already";
    EXPECT_TRUE(GR_TPE_IsRegistered(&e));

    // A source width of 0 leaves no scale to read back by.
    TexturePageEntry zero{0, 0, 0, 2, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(page)};
    CBackground bad;
    bad.entry = &zero;
    EXPECT_FALSE(bad.CreateBitmapFromTexture()) << "a zero width cannot be read back";
    bad.entry = nullptr;
}

}  // namespace
