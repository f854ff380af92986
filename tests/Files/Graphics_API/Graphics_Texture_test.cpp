// Texture pages and the textured-quad family, read back as the vertices the batch draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"
#include "datafile/DataFileWriter.h"

namespace ZK_UNITY_ID {

namespace {

// Each test gets the engine on the recording back end and one 32 x 16 white page; its draws are
// read back as batch vertices.
class Quads : public ::testing::Test {
protected:
    void SetUp() override {
        // On the recording back end Open sets the window sizes without creating a window, then
        // runs GR_D3D_Init.
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        std::vector<uint32_t> px(32 * 16, 0xFFFFFFFFu);
        // The byte count is the pixel count times 4, since each pixel is one 32-bit word: 512
        // pixels give 2048 bytes.
        page = GR_Texture_CreatePageFromPixels(32, 16, px.data(), px.size() * 4);
        // Flushing and then clearing the device record means a test sees only its own draws.
        GR_Draw_Flush();
        d->clearCalls();
    }
    // The vertices of every draw since the last look.
    std::vector<BatchVertex> Vertices() { return rig::DrawnVertices(d); }
    // As the tests read it: source (2, 3) 4 x 5 on the page, drawn at target offset (6, 7) as 4 x
    // 5 inside a 20 x 20 frame, on the fixture page.
    TexturePageEntry Entry() {
        TexturePageEntry e{2, 3, 4, 5, 6, 7, 4, 5, 20, 20, static_cast<int16_t>(page)};
        return e;
    }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
    int page = -1;
};

// Ids 3 and 1 are freed in that order, yet the next two pages get id 1 first and then id 3. The
// bad ids are negative, one past the count, and far past the last page.
TEST_F(Quads, IdsAreReusedLowestFirstAndBadIdsDrawNothing) {
    int ids[5];
    for (int& id : ids) id = GR_Texture_CreatePageEmpty(4, 4, false, 0);
    GR_Texture_FreePage(ids[3]);
    GR_Texture_FreePage(ids[1]);
    EXPECT_EQ(GR_Texture_CreatePageEmpty(4, 4, false, 0), ids[1]);
    EXPECT_EQ(GR_Texture_CreatePageEmpty(4, 4, false, 0), ids[3]);
    for (int bad : {-1, GR_Texture_Count(), ids[0] + 100}) {
        EXPECT_FALSE(GR_Texture_Draw(bad, 0, 0)) << bad;
        EXPECT_FALSE(GR_Texture_DrawExt(bad, 0, 0, 0, 0, 1, 1, 0, 0, 1)) << bad;
        EXPECT_EQ(GR_Texture_GetUVWidth(bad), 1.0f);
    }
    GR_Texture_FreePage(ids[0]);
    // ids[0] has just been freed, so it counts as a bad id.
    EXPECT_FALSE(GR_Texture_DrawTiled(ids[0], 0, 0, 0, 0, 1, 1, true, true, 0, 0, 10, 10, 0, 1));
    TexturePageEntry e = Entry();
    e.texture_page = static_cast<int16_t>(ids[0]);
    EXPECT_FALSE(GR_TPE_Draw(&e, 0, 0));
    EXPECT_FALSE(GR_TPE_Draw(nullptr, 0, 0));
    // None of the refused draws may leave vertices behind.
    EXPECT_TRUE(Vertices().empty());
    EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(page), 1.0f);
}

// At (100, 200) the top-left is (100 + 6, 200 + 7) = (106, 207) and the bottom-right is (106 + 4,
// 207 + 5) = (110, 212). u starts at 2/32, and v ends at (3 + 5)/16 = 8/16.
TEST_F(Quads, TrimmedEntriesDrawAtTheirTargetOffsetAndZeroTargetsBecomeOne) {
    TexturePageEntry e = Entry();
    ASSERT_TRUE(GR_TPE_Draw(&e, 100, 200));
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 106.0f);
    EXPECT_EQ(v[0].y, 207.0f);
    EXPECT_EQ(v[2].x, 110.0f) << "bottom-right";
    EXPECT_EQ(v[2].y, 212.0f);
    EXPECT_FLOAT_EQ(v[0].u, 2.0f / 32);
    EXPECT_FLOAT_EQ(v[2].v, 8.0f / 16);
    // The draw writes the 1 back into the entry, and the quad comes out 1 unit wide.
    e.target_width = 0;
    GR_TPE_Draw(&e, 0, 0);
    v = Vertices();
    EXPECT_EQ(e.target_width, 1);
    EXPECT_EQ(v[1].x - v[0].x, 1.0f);
}

// A page made from no texture is 8 x 8, so its texel width is 1/8 = 0.125.
TEST_F(Quads, AnEmptyPageBecomesEightByEight) {
    int id = GR_Texture_CreatePageFromTexture(nullptr, 0, 0);
    ASSERT_TRUE(GR_Texture_DrawExt(id, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    std::vector<BatchVertex> v = Vertices();
    EXPECT_EQ(v[2].x - v[0].x, 8.0f);
    EXPECT_EQ(GR_Texture_GetPage(id)->texelWidth, 0.125f);
}

// An angle of 0.0009 is treated as zero by the part and ext draws, but the general draw rotates.
// Its second vertex, 10 units along the rotated edge, lands at y = -sin(a) * 10.
TEST_F(Quads, RotationThresholdsDifferBetweenMembers) {
    const float a = 0.0009f;
    GR_Texture_DrawPart(page, 0, 0, 10, 10, 0, 0, 1, 1, a, 0xFFFFFF, 1);
    std::vector<BatchVertex> part = Vertices();
    EXPECT_EQ(part[1].y, part[0].y) << "part: not rotated";
    GR_Texture_DrawExt(page, 0, 0, 0, 0, 1, 1, a, 0xFFFFFF, 1);
    std::vector<BatchVertex> ext = Vertices();
    EXPECT_EQ(ext[1].y, ext[0].y) << "ext: not rotated";
    GR_Texture_DrawGeneral(page, 0, 0, 10, 10, 0, 0, 1, 1, a, 0, 0, 0, 0, 1);
    std::vector<BatchVertex> general = Vertices();
    EXPECT_NE(general[1].y, general[0].y) << "general: rotated";
    EXPECT_FLOAT_EQ(general[1].y, -std::sin(a) * 10);
}

// The first part, 0..5 on both axes, lies wholly in the margin before the target at (6, 7); the
// call still succeeds. The second part covers 4..14, which meets the target 6..10 x 7..12 in 4 x
// 5.
TEST_F(Quads, PartsClipToTheTargetRectangle) {
    TexturePageEntry e = Entry();   // target (6, 7) 4 x 5 inside a 20 x 20 frame
    EXPECT_TRUE(GR_TPE_DrawPart(&e, 0, 0, 5, 5, 0, 0, 1, 1, 0, 0xFFFFFF, 1)) << "inside the margin";
    EXPECT_TRUE(Vertices().empty());
    ASSERT_TRUE(GR_TPE_DrawPart(&e, 4, 4, 10, 10, 50, 50, 1, 1, 0, 0xFFFFFF, 1));
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    // Anchor moved by the clipped margin (2, 3); 4 x 5 remain.
    EXPECT_EQ(v[0].x, 52.0f);
    EXPECT_EQ(v[0].y, 53.0f);
    EXPECT_EQ(v[4].x, 56.0f) << "bottom-right is the fifth vertex of a part";
    EXPECT_EQ(v[4].y, 58.0f);
    EXPECT_FLOAT_EQ(v[0].u, 2.0f / 32);
}

// A page part reaching past the page is cut at its edges, the anchor moving by what was cut on the
// left and top; a part wholly outside draws nothing. The page is 32 x 16.
TEST_F(Quads, PagePartsClipToThePage) {
    // In the second case, left 24 + width 20 exceeds 32, leaving 8 wide (100..108); top 10 + 20
    // exceeds 16, leaving 6 (100..106). In the third, the cuts of 5 and 3 move the anchor to (105,
    // 103), and 5 x 7 remain.
    struct Case {
        float left, top, width, height;
        float x0, y0, x1, y1;   // the drawn rectangle, anchored at (100, 100)
        float u0, v0, u1, v1;
    } cases[] = {
        {4, 2, 8, 6, 100, 100, 108, 106, 4.0f / 32, 2.0f / 16, 12.0f / 32, 8.0f / 16},   // inside: as asked
        {24, 10, 20, 20, 100, 100, 108, 106, 24.0f / 32, 10.0f / 16, 1, 1},            // past right and bottom
        {-5, -3, 10, 10, 105, 103, 110, 110, 0, 0, 5.0f / 32, 7.0f / 16},              // before left and top
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(GR_Texture_DrawPart(page, c.left, c.top, c.width, c.height, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
        std::vector<BatchVertex> v = Vertices();
        ASSERT_EQ(v.size(), 6u) << c.left << "," << c.top;
        EXPECT_EQ(v[0].x, c.x0);
        EXPECT_EQ(v[0].y, c.y0);
        EXPECT_EQ(v[2].x, c.x1) << "bottom-right";
        EXPECT_EQ(v[2].y, c.y1);
        EXPECT_FLOAT_EQ(v[0].u, c.u0);
        EXPECT_FLOAT_EQ(v[0].v, c.v0);
        EXPECT_FLOAT_EQ(v[2].u, c.u1);
        EXPECT_FLOAT_EQ(v[2].v, c.v1);
    }
    // Left 40 is past the 32-wide page, and top -20 + height 8 ends above the page; both calls
    // succeed and draw nothing.
    EXPECT_TRUE(GR_Texture_DrawPart(page, 40, 0, 8, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(GR_Texture_DrawPart(page, 0, -20, 8, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Vertices().empty()) << "wholly outside the page";
}

// With ids on, a white quad at alpha 1 carries its corner in the low bits of red and blue. The six
// vertices of the two triangles have both bits clear, blue set, red set (twice), both set, and
// both clear again.
TEST_F(Quads, CornerIdsGoToTheLowBitsOfBlueAndRed) {
    GR_Texture_SetCornerIds(true);
    GR_Draw_SetAlpha(1);
    TexturePageEntry e = Entry();
    GR_TPE_Draw(&e, 0, 0);
    std::vector<uint32_t> colours;
    for (const BatchVertex& v : Vertices()) colours.push_back(v.colour);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFEFFFEu}));
    GR_Texture_DrawExt(page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Vertices()[1].colour, 0xFFFFFFFFu) << "the page ext draw writes no ids";
    // The setting persists between draws, so it is turned off to keep later colours plain.
    GR_Texture_SetCornerIds(false);
}

// An x scale of 0.00005 makes the tiled draw fail; with tiling off in both directions, exactly one
// quad is drawn.
TEST_F(Quads, TiledEntriesCoverTheVisibleAreaInWholeColumns) {
    TexturePageEntry e{0, 0, 32, 16, 0, 0, 32, 16, 32, 16, static_cast<int16_t>(page)};
    EXPECT_FALSE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 0.00005f, 1, true, true, 0, 0, 0, 0, 0, 1));
    EXPECT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 5, 5, 1, 1, false, false, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(Vertices().size(), 6u) << "neither direction: one quad";

    // Tiling now depends on this view: 100 wide, starting at x = 0.
    GR_View_Set(0, 0, 100, 16, 0);   // visible area 0 .. 100
    ASSERT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 10, 0, 1, 1, true, false, 0, 0, 0, 0, 0, 1));
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 6u * 6) << "trunc((100 + 31) / 32 + 2) = 6 columns";
    // Tiled entries start with the bottom-left corner; the first column starts left of the view.
    float firstLeft = v[1].x;
    EXPECT_LT(firstLeft, 0.0f);
    EXPECT_GT(firstLeft, -2.0f * 32);
}

// A 1 x 1 entry over a 200 x 100 view needs 202 x 102 quads of 6 vertices each, 123624 vertices in
// all. Adding up the b field of every recorded Draw checks that no piece was lost.
TEST_F(Quads, HugeTilingsAreReservedInPiecesWithinTheBatchLimit) {
    TexturePageEntry e{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, static_cast<int16_t>(page)};
    GR_View_Set(0, 0, 200, 100, 0);
    ASSERT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0, 1));
    // 202 columns x 102 rows, more than one allocation may hold.
    size_t total = 0;
    GR_Draw_Flush();
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Draw) total += static_cast<size_t>(c.b);
    EXPECT_EQ(total, 202u * 102 * 6);
}

// The chunk has three images at version 1; the third, stray, has no entry, and only the first page
// entry is registered.
TEST_F(Quads, EmbeddedImagesNeedVersionOneAndRegisteredEntries) {
    zkdata::DataFileWriter w;
    auto entries = w.TpagChunk({zkdata::TexturePageEntry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0},
                                zkdata::TexturePageEntry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0}});
    w.EmbiChunk(1, {{"pt_shape_disk_big", entries[0]}, {"pt_shape_disk", entries[1]}, {"stray", zkdata::kNone}});
    w.StringPoolChunk();
    std::vector<uint8_t> block = w.Finish();
    DataView v{block.data(), block.size(), block.data()};
    size_t embi = *zkdata::FindChunk(block, "EMBI") + 8;
    size_t tpag = *zkdata::FindChunk(block, "TPAG") + 8;
    // Only the first entry is registered.
    GR_TPE_Register(reinterpret_cast<const TexturePageEntry*>(block.data() + zkdata::ReadU32(block, tpag + 4)));
    ASSERT_TRUE(GR_EmbeddedImage_Load(v, embi, block.size() - embi));
    ASSERT_EQ(GR_EmbeddedImage_Count(), 3);
    EmbeddedImage* partial = GR_EmbeddedImage_Find("shape_disk", true);
    ASSERT_NE(partial, nullptr);
    EXPECT_STREQ(partial->name, "pt_shape_disk_big");
    EXPECT_NE(partial->entry, nullptr);
    // The partial match needs the flag; an exact lookup of the fragment finds nothing.
    EXPECT_EQ(GR_EmbeddedImage_Find("shape_disk", false), nullptr);
    EmbeddedImage* exact = GR_EmbeddedImage_Find("pt_shape_disk", false);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->entry, nullptr) << "an entry nobody registered is no entry";

    // This overwrites the version word at the start of the EMBI body; the load still succeeds but
    // leaves the three images in place.
    zkdata::WriteU32(block, embi, 2);
    ASSERT_TRUE(GR_EmbeddedImage_Load(v, embi, block.size() - embi));
    EXPECT_EQ(GR_EmbeddedImage_Count(), 3) << "version 2 loads nothing and keeps what was there";
}

}  // namespace

}  // namespace ZK_UNITY_ID
