// Sprites made at run time: strips, colour key against kept alpha, file sniffing, merging, copies
// sharing data-file entries, read-back, bounds, getters and setters, and the collision masks built
// from frames and shapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Function/Function_Math.h"
#include "Files/Graphics/ImageFixtures.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Platform/TBitmap.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Sprite/Sprite_Class.h"

namespace {

// Each test gets a recording-backend rig of 64 x 32 and a per-process temporary folder whose save
// subfolder becomes the save prefix, so save-file writes land there. g_OptNoErrors is set for the
// test, and TearDown restores it and the prefix before deleting the folder.
class RunTimeSprite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        const char* tmp = std::getenv("TEST_TMPDIR");
        root = std::filesystem::path(tmp ? tmp : "/tmp") / ("sprite_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "save");
        // The trailing slash matters because the prefix is prepended directly to file names.
        Runner_SetSavePrePend(((root / "save").string() + "/").c_str());
        savedNoErrors = g_OptNoErrors;
        g_OptNoErrors = true;
    }
    void TearDown() override {
        g_OptNoErrors = savedNoErrors;
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(root);
    }
    // The pixel count is computed in size_t so the width times height product is not formed in
    // int.
    static std::vector<uint32_t> Frame(const CSprite& s, int i) {
        const CBitmap32* b = s.bitmaps[i];
        return std::vector<uint32_t>(b->GetPixels(), b->GetPixels() + static_cast<size_t>(b->GetWidth()) * b->GetHeight());
    }
    static std::vector<int> Box(const CSprite& s) { return {s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}; }
    // An empty vector stands for a frame that has no mask.
    static std::vector<uint8_t> Mask(const CSprite& s, int frame) {
        const SpriteMask* m = s.MaskForFrame(frame);
        return m ? std::vector<uint8_t>(m->bytes, m->bytes + m->byteCount) : std::vector<uint8_t>{};
    }
    // A page of w x h pixels and a data-file style sprite of one frame drawing from it.
    void DataFileSprite(CSprite& s, const std::vector<uint32_t>& px, int w, int h, TexturePageEntry e) {
        // The entry is copied into the fixture member so its address stays valid after this call.
        // The sprite's one-pointer entries array points at it, and width and height come from the
        // entry's bounding size. Entry fields run x, y, width, height, target x, y, width, height,
        // bounding width, height, then page.
        const int page = GR_Texture_CreatePageFromPixels(w, h, px.data(), px.size() * 4);
        e.texture_page = static_cast<int16_t>(page);
        entry = e;
        GR_TPE_Register(&entry);
        s.entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*)));
        s.entries[0] = &entry;
        s.frameCount = 1;
        s.width = e.bounding_width;
        s.height = e.bounding_height;
    }
    rig::EngineRig r{GR_Backend::Recording};
    std::filesystem::path root;
    bool savedNoErrors = false;
    TexturePageEntry entry{};
};

TEST_F(RunTimeSprite, StripsAreCutByIntegerWidthIntoOwnTexturesAndEntries) {
    // Each pixel's low byte holds its column, so a frame's first pixel reveals where it was cut.
    // 100 / 3 gives width 33, so frame i starts at column 33 * i and column 99 is dropped.
    std::vector<uint32_t> px(100 * 2);
    for (int i = 0; i < 200; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i % 100);
    CSprite s;
    ASSERT_TRUE(s.CreateFromPixels(px.data(), 100, 2, 3, false, false, false, 4, 1, false));
    EXPECT_EQ(s.frameCount, 3);
    EXPECT_EQ(s.width, 33);
    EXPECT_EQ(s.height, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame(s, i)[0], 0xFF000000u | static_cast<uint32_t>(33 * i)) << i;
        ASSERT_NE(s.entries[i], nullptr);
        EXPECT_TRUE(GR_TPE_IsRegistered(s.entries[i]));
        EXPECT_EQ(s.entries[i]->texture_page, s.GetTexture(i));
        EXPECT_TRUE(GR_Texture_Exists(s.GetTexture(i)));
    }
    // Index -1 yields the same texture as the last frame, 2.
    EXPECT_EQ(s.GetTexture(-1), s.GetTexture(2));
    EXPECT_TRUE(s.ownEntries);
    EXPECT_EQ(Box(s), (std::vector<int>{0, 0, 32, 1}));
    EXPECT_EQ(s.xorigin, 4);

    CSprite one;
    // A frame count of 0 is taken as one whole-strip frame.
    ASSERT_TRUE(one.CreateFromPixels(px.data(), 100, 2, 0, false, false, false, 0, 0, false));
    EXPECT_EQ(one.frameCount, 1);
    EXPECT_EQ(one.width, 100);
    // A strip narrower than its frame count has no frames to cut.
    CSprite none;
    // 101 frames in 100 columns gives width 0, so the load fails, logs the LoadStrip line, and
    // leaves frameCount 0.
    EXPECT_FALSE(none.CreateFromPixels(px.data(), 100, 2, 101, false, false, false, 0, 0, false));
    EXPECT_EQ(r.Lines().back(), "CSprite::LoadStrip :: Unable to load sprite data");
    EXPECT_EQ(none.frameCount, 0);
}

TEST_F(RunTimeSprite, ColourKeyAgainstKeptAlphaAndTheDefaultMasks) {
    // The bottom-left pixel is the key.
    const std::vector<uint32_t> px = {0x80445566u, 0xFFFF00FFu, 0xFF112233u,  //
                                      0xFFFF00FFu, 0x00000000u, 0xFF112233u};
    CSprite keyed;
    // With keying on, pixels equal to the key 0xFFFF00FF (indices 1 and 3) get alpha 0 and every
    // other pixel is forced opaque, even the all-zero one at index 4. Hence the mask 1 0 1 / 0 1
    // 1.
    ASSERT_TRUE(keyed.CreateFromPixels(px.data(), 3, 2, 1, true, true, false, 0, 0, false));
    EXPECT_EQ(Frame(keyed, 0)[0] >> 24, 0xFFu) << "forced opaque";
    EXPECT_EQ(Frame(keyed, 0)[1] >> 24, 0u);
    EXPECT_EQ(Frame(keyed, 0)[4] >> 24, 0xFFu) << "black is not the key";
    EXPECT_EQ(Mask(keyed, 0), (std::vector<uint8_t>{1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(Box(keyed), (std::vector<int>{0, 0, 2, 1}));

    CSprite kept;
    // Keeping alpha disables the key; the mask then follows alpha, and only index 4, with alpha 0,
    // is empty.
    ASSERT_TRUE(kept.CreateFromPixels(px.data(), 3, 2, 1, true, true, false, 0, 0, true));
    EXPECT_EQ(Frame(kept, 0), px) << "alpha kept, no key";
    EXPECT_EQ(Mask(kept, 0), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));

    CSprite imprecise;
    // Without precise collision no mask is built until SetPrecise(true) asks for one.
    ASSERT_TRUE(imprecise.CreateFromPixels(px.data(), 3, 2, 1, false, true, false, 0, 0, true));
    EXPECT_FALSE(imprecise.masksBuilt);
    imprecise.SetPrecise(true);
    EXPECT_EQ(Mask(imprecise, 0), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
}

TEST_F(RunTimeSprite, FilesAreSniffedBySignature) {
    const std::vector<uint8_t> jpeg = fixtures::Jpeg(8, 4, 3, {0x20, 0x40, 0x60});
    fixtures::GifSpec spec{6, 2, 0, 0, 6, 2, std::vector<uint8_t>(12, 1), {0x000000u, 0xFFFFFFu}};
    const std::vector<uint8_t> gif = fixtures::Gif(spec);
    const uint8_t rgba[4 * 4] = {};
    ASSERT_TRUE(write_png_file("p.dat", rgba, 2, 2));
    ASSERT_TRUE(LoadSave_WriteSaveFile("j.png", jpeg.data(), jpeg.size()));  // the name does not decide
    ASSERT_TRUE(LoadSave_WriteSaveFile("g.png", gif.data(), gif.size()));
    ASSERT_TRUE(LoadSave_WriteSaveFile("junk.png", "not an image", 12));
    struct Case {
        const char* name;
        bool ok;
        int width;
    };
    // The signature, not the name, picks the decoder. The JPEG gives width 8, the 6-wide GIF split
    // into 2 frames gives 3, and the PNG named .dat gives 2. Failed loads are expected to leave
    // width 1.
    for (const Case& c : {Case{"j.png", true, 8}, Case{"g.png", true, 3}, Case{"p.dat", true, 2},
                          Case{"junk.png", false, 1}, Case{"missing.png", false, 1}}) {
        CSprite s;
        EXPECT_EQ(s.LoadFromFile(c.name, c.name[0] == 'g' ? 2 : 1, false, false, false, true, 0, 0, false), c.ok)
            << c.name;
        EXPECT_EQ(s.width, c.width) << c.name;
    }
}

TEST_F(RunTimeSprite, MergeResamplesAndNeedsFrameBitmapsOnBothSides) {
    std::vector<uint32_t> big(32 * 32, 0xFF0000FFu), small(16 * 16);
    for (int i = 0; i < 256; ++i) small[i] = 0xFF000000u | static_cast<uint32_t>(i);
    CSprite a, b;
    ASSERT_TRUE(a.CreateFromPixels(big.data(), 32, 32, 1, false, false, false, 0, 0, false));
    ASSERT_TRUE(b.CreateFromPixels(small.data(), 16, 16, 1, false, false, false, 0, 0, false));
    // b is resampled to a's 32 x 32 by nearest pixel: (7, 5) takes small (3, 2), whose value is 2
    // * 16 + 3.
    a.Merge(b);
    ASSERT_EQ(a.frameCount, 2);
    ASSERT_EQ(a.bitmaps[1]->GetWidth(), 32);
    // Nearest pixel: (x, y) of the 32 x 32 frame takes (x / 2, y / 2).
    EXPECT_EQ(Frame(a, 1)[5 * 32 + 7], 0xFF000000u | (2 * 16 + 3));
    EXPECT_EQ(a.ownEntryCount, 2);

    CSprite data;
    DataFileSprite(data, big, 32, 32, TexturePageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0});
    // A data-file sprite has no frame bitmaps. Merging or copying alpha with it on either side
    // reports an error and, as a's frame count shows, changes nothing.
    data.Merge(b);
    EXPECT_STREQ(Error_LastText(), "sprite_merge() requires the destination sprite to have been duplicated");
    a.Merge(data);
    EXPECT_STREQ(Error_LastText(), "sprite_merge() requires the source sprite to have been duplicated");
    EXPECT_EQ(a.frameCount, 2);
    a.SetAlphaFromSprite(data);
    EXPECT_STREQ(Error_LastText(), "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    data.SetAlphaFromSprite(a);
    EXPECT_STREQ(Error_LastText(),
                 "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
}

TEST_F(RunTimeSprite, CopiesShareDataFileEntriesAndReadBackByTheIntegerScale) {
    // A 4 x 2 page drawn as an 8 x 4 image at target (2, 2) inside 12 x 8 bounds: scale 2.
    std::vector<uint32_t> px(8, 0xFF00FF00u);
    px[0] = 0xFFFF0000u;
    CSprite src;
    DataFileSprite(src, px, 4, 2, TexturePageEntry{0, 0, 4, 2, 2, 2, 8, 4, 12, 8, 0});
    CSprite copy;
    // Assign shares the data file's entry pointer instead of copying it, so the copy owns no
    // entries and has no texture of its own, which is why GetTexture gives -1.
    ASSERT_TRUE(copy.Assign(src));
    EXPECT_EQ(copy.entries[0], &entry) << "shared, not copied";
    EXPECT_FALSE(copy.ownEntries);
    EXPECT_EQ(copy.GetTexture(0), -1);

    // Read-back divides by the integer scale 2: bounds 12 x 8 become 6 x 4, and target (2, 2)
    // becomes (1, 1), where the red pixel px[0] lands. Pixels outside the target stay 0.
    ASSERT_TRUE(copy.CreateBitmapsFromTextures());
    ASSERT_EQ(copy.bitmapCount, 1);
    const CBitmap32& b = *copy.bitmaps[0];
    EXPECT_EQ(b.GetWidth(), 6);
    EXPECT_EQ(b.GetHeight(), 4);
    EXPECT_EQ(b.GetPixels()[1 * 6 + 1], 0xFFFF0000u) << "placed at the target offset / 2";
    EXPECT_EQ(b.GetPixels()[0], 0u);

    // Adding a frame to a data-file sprite reads its frames back first; a frame that cannot be read
    // leaves the sprite as it was.
    std::unique_ptr<TBitmap> extra(b.ToTBitmap());
    CSprite bad;
    // An entry of width 0 cannot be read back, so adding a frame fails and the sprite keeps its
    // single shared entry.
    DataFileSprite(bad, px, 4, 2, TexturePageEntry{0, 0, 0, 2, 0, 0, 8, 4, 8, 4, 0});
    EXPECT_FALSE(bad.AddFrameFromBitmap(*extra, false, false, true));
    EXPECT_EQ(bad.frameCount, 1);
    EXPECT_EQ(bad.entries[0], &entry);
    CSprite good;
    DataFileSprite(good, px, 4, 2, TexturePageEntry{0, 0, 4, 2, 0, 0, 4, 2, 4, 2, 0});
    // The 6 x 4 extra frame is resampled to the sprite's 4 x 2 before it is appended.
    ASSERT_TRUE(good.AddFrameFromBitmap(*extra, false, false, true));
    EXPECT_EQ(good.frameCount, 2);
    EXPECT_TRUE(good.ownEntries);
    EXPECT_EQ(good.bitmaps[1]->GetWidth(), 4) << "resampled to the sprite's size";
    EXPECT_TRUE(GR_TPE_IsRegistered(&entry)) << "the data file's entry is never freed";
}

TEST_F(RunTimeSprite, BoundsGettersAndSetters) {
    const std::vector<uint32_t> px = {0, 0, 0, 0,  //
                                      0, 0xFF000000u, 0, 0,  //
                                      0, 0, 0, 0};
    CSprite s;
    // The only opaque pixel is at (1, 1), so the automatic box shrinks to it.
    ASSERT_TRUE(s.CreateFromPixels(px.data(), 4, 3, 1, true, false, false, 0, 0, true));
    EXPECT_EQ(Box(s), (std::vector<int>{1, 1, 1, 1}));
    const IntRect fr = s.GetFrameRect(0);
    EXPECT_EQ((std::vector<int>{fr.left, fr.top, fr.right, fr.bottom}), (std::vector<int>{0, 0, 4, 3}));
    const IntRect out = s.GetFrameRect(1);
    EXPECT_EQ((std::vector<int>{out.left, out.top, out.right, out.bottom}), (std::vector<int>{0, 0, 0, 0}));
    // SetBBox takes effect only in mode 2. Mode 1 spans the full frame, 0 to 3 by 0 to 2, and an
    // unknown mode such as 7 leaves the mode at 2.
    s.SetBBox(0, 0, 9, 9);
    EXPECT_EQ(Box(s), (std::vector<int>{1, 1, 1, 1})) << "only in manual mode";
    s.SetBBoxMode(1);
    EXPECT_EQ(Box(s), (std::vector<int>{0, 0, 3, 2}));
    s.SetBBoxMode(2);
    s.SetBBox(0, 0, 9, 9);
    EXPECT_EQ(Box(s), (std::vector<int>{0, 0, 9, 9}));
    s.SetBBoxMode(7);
    EXPECT_EQ(s.bboxMode, 2);
    std::unique_ptr<TBitmap> copy(s.GetFrameBitmap(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 4);
    EXPECT_EQ(s.GetFrameBitmap(1), nullptr);
    // A transparent frame without opaque pixels keeps the inverted start box.
    const std::vector<uint32_t> clear(4, 0);
    CSprite empty;
    ASSERT_TRUE(empty.CreateFromPixels(clear.data(), 2, 2, 1, false, false, false, 0, 0, true));
    EXPECT_EQ(Box(empty), (std::vector<int>{1, 1, 0, 0}));
}

// ---- Collision masks from shapes -------------------------------------------------------------

class MaskShapes : public RunTimeSprite {
protected:
    // Two 4 x 3 frames: frame 0 has alpha 255 at (1, 1); frame 1 alpha 1 at (3, 2).
    void Make(CSprite& s) {
        // An 8 x 3 strip cut into two 4 x 3 frames: strip index 1 * 8 + 1 is frame 0 (1, 1), and 2
        // * 8 + 7 is frame 1 (3, 2).
        std::vector<uint32_t> px(8 * 3, 0);
        px[1 * 8 + 1] = 0xFF000000u;
        px[2 * 8 + 7] = 0x01000000u;
        ASSERT_TRUE(s.CreateFromPixels(px.data(), 8, 3, 2, true, false, false, 0, 0, true));
    }
};

TEST_F(MaskShapes, ShapesBoxesAndTolerance) {
    struct Case {
        const char* what;
        int mode;
        IntRect rect;
        int shape;
        int64_t tolerance;
        std::vector<int> box;
        std::vector<uint8_t> frame0;
    };
    const std::vector<uint8_t> none(12, 0);
    const Case cases[] = {
        {"precise, automatic box over both frames", 0, {}, 0, 0, {1, 1, 3, 2},
         {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"tolerance 255 still takes alpha 1", 0, {}, 0, 255, {1, 1, 3, 2}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"tolerance above every pixel", 0, {}, 0, 0xFF000000, {0, 0, 0, 0}, none},
        {"rectangle, manual box clamped", 2, {-5, 1, 2, 99}, 1, 0, {0, 1, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0}},
        {"ellipse on a one-pixel box", 2, {2, 1, 2, 1}, 2, 0, {2, 1, 2, 1}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"diamond over the full frame", 1, {}, 3, 0, {0, 0, 3, 2}, {0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0}},
        {"unknown shape is empty", 1, {}, 9, 0, {0, 0, 3, 2}, none},
    };
    for (const Case& c : cases) {
        CSprite s;
        Make(s);
        // Arguments are separate masks, box mode (0 automatic, 1 full frame, 2 manual rectangle),
        // shape (0 precise, 1 rectangle, 2 ellipse, 3 diamond) and tolerance. The automatic box
        // joins both frames' pixels into {1, 1, 3, 2}. The manual {-5, 1, 2, 99} is clamped to the
        // 4 x 3 frame. Tolerance 255 still keeps the alpha-1 pixel, while 0xFF000000 keeps none
        // and leaves box {0, 0, 0, 0}.
        s.CreateCollisionMask(true, c.mode, c.rect, c.shape, c.tolerance);
        EXPECT_TRUE(s.masksBuilt) << c.what;
        EXPECT_EQ(s.maskCount, 2) << c.what;
        EXPECT_EQ(Box(s), c.box) << c.what;
        EXPECT_EQ(Mask(s, 0), c.frame0) << c.what;
    }
}

TEST_F(MaskShapes, AutomaticModeTrimsOwnEntriesAndSharedMasksTakeFrameZero) {
    CSprite s;
    Make(s);
    // With shared masks in automatic mode, frame 0's own entry is cut down to the 1 x 1 area at
    // (1, 1) holding its only opaque pixel.
    s.CreateCollisionMask(false, 0, {}, 0, 0);
    const TexturePageEntry& e0 = *s.entries[0];
    EXPECT_EQ((std::vector<int>{e0.x, e0.y, e0.width, e0.height, e0.target_x, e0.target_y, e0.target_width,
                                e0.target_height}),
              (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}));
    // Frame 1 keeps its own pixel and takes frame 0's.
    EXPECT_EQ(Mask(s, 1), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(s.separateMasks) << "the flag stays as it was";

    // Data-file frames are left alone.
    CSprite data;
    const std::vector<uint32_t> px(4, 0xFF000000u);
    DataFileSprite(data, px, 2, 2, TexturePageEntry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0});
    // Entries the sprite does not own are left alone, so no masks are built.
    data.CreateCollisionMask(true, 1, {}, 1, 0);
    EXPECT_FALSE(data.masksBuilt);
}

}  // namespace
