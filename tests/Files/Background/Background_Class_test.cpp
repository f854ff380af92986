// BGND entries read into backgrounds, and background draws through the batch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Code/Code_DataView.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"

namespace {

// Byte buffer for fake chunks; the 16 leading zero bytes keep every entry offset above zero, so a
// record whose entry word is 0 can mean no entry.
struct Block {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16, 0);
    // Appends the word least significant byte first, as a chunk stores it.
    void U32(uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    // Copies the entry's raw bytes, plus two padding bytes, and remembers its offset so View can
    // register it; only the most recent entry is remembered.
    uint32_t Entry(const TexturePageEntry& e) {
        const auto at = static_cast<uint32_t>(bytes.size());
        bytes.resize(bytes.size() + sizeof e + 2);
        std::memcpy(bytes.data() + at, &e, sizeof e);
        entry = at;
        return at;
    }
    size_t Record(std::initializer_list<uint32_t> words) {
        const size_t at = bytes.size();
        for (uint32_t w : words) U32(w);
        return at;
    }
    // Call after every Entry and Record: resizing can move the buffer, so the entry is registered
    // only once its address is final.
    DataView View() {
        DataView v;
        v.base = bytes.data();
        v.size = bytes.size();
        v.writable = bytes.data();
        GR_TPE_Register(reinterpret_cast<TexturePageEntry*>(bytes.data() + entry));
        return v;
    }
    uint32_t entry = 0;
};

class BackgroundLoad : public ::testing::Test {
protected:
    rig::EngineRig r{GR_Backend::Recording};
};

// The same entry is reached through records of different majors and versions; only a major 2 chunk
// with a version 2 record reads the tile set.
TEST_F(BackgroundLoad, EntryLengthFollowsMajorAndVersion) {
    Block b;
    // Bounds of 20 by 10 differ from the 16 by 8 source, so the size checks below show that width
    // and height come from the bounding size.
    const uint32_t e = b.Entry({0, 0, 16, 8, 0, 0, 16, 8, 20, 10, 0});
    // 20-byte form; the words after it would be a tile set if they were read.
    const size_t plain = b.Record({0, 1, 0, 1, e, 2, 4, 4, 1, 1, 2, 1, 2, 0, 7, 8, 3, 5});
    // The words 1, 1, 0 set transparent and smooth but not preload; version 2 with the frame table
    // 3, 5 gives two tiles.
    const size_t tiles = b.Record({0, 1, 1, 0, e, 2, 4, 4, 1, 1, 2, 1, 2, 0, 7, 8, 3, 5});
    // A version 1 record stops after the version word, so the trailing 99 is never read as tile
    // data.
    const size_t version1 = b.Record({0, 0, 0, 0, e, 1, 99});
    // An entry offset of 0 still loads, with no entry and a width of 0.
    const size_t none = b.Record({0, 0, 0, 0, 0});
    DataView v = b.View();
    struct Case {
        size_t rec;
        int major;
        int tileCount;
    } cases[] = {{plain, 1, 0}, {version1, 2, 0}, {tiles, 2, 2}};
    for (const Case& c : cases) {
        CBackground bg;
        ASSERT_TRUE(bg.LoadFromChunk(v, c.rec, c.major)) << c.rec;
        EXPECT_EQ(bg.GetWidth(), 20) << "the bounding size";
        EXPECT_EQ(bg.GetHeight(), 10);
        EXPECT_EQ(bg.tileCount, c.tileCount) << c.rec;
    }
    CBackground t;
    ASSERT_TRUE(t.LoadFromChunk(v, tiles, 2));
    EXPECT_TRUE(t.GetTransparent());
    EXPECT_TRUE(t.GetSmooth());
    EXPECT_FALSE(t.GetPreload());
    EXPECT_EQ(t.tileWidth, 4);
    EXPECT_EQ(t.tileColumns, 2);
    EXPECT_EQ(t.framesPerTile, 1);
    EXPECT_EQ(t.tileWord0, 7u);
    EXPECT_EQ(t.tileWord1, 8u);
    uint32_t first;
    // The frame table sits inside the byte buffer and may be unaligned, so it is copied out.
    std::memcpy(&first, t.tileFrames, 4);
    EXPECT_EQ(first, 3u);
    CBackground n;
    ASSERT_TRUE(n.LoadFromChunk(v, none, 1));
    EXPECT_EQ(n.GetWidth(), 0);
    EXPECT_EQ(n.GetEntry(), nullptr);
}

TEST_F(BackgroundLoad, ATileFrameTableThatDoesNotFitIsRefused) {
    Block b;
    const uint32_t e = b.Entry({0, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0});
    // Counts of 0x10000 by 0x10000 overflow 32 bits.
    const size_t rec = b.Record({0, 1, 0, 0, e, 2, 4, 4, 0, 0, 4, 0x10000, 0x10000, 0, 0, 0});
    // 0xFFFFFFFF is a negative count when read as signed.
    const size_t negative = b.Record({0, 1, 0, 0, e, 2, 4, 4, 0, 0, 4, 1, 0xFFFFFFFF, 0, 0, 0});
    DataView v = b.View();
    for (size_t at : {rec, negative}) {
        CBackground bg;
        // A refused record must leave no frame table, entry or tile count behind.
        EXPECT_FALSE(bg.LoadFromChunk(v, at, 2));
        EXPECT_EQ(bg.tileFrames, nullptr);
        EXPECT_EQ(bg.GetEntry(), nullptr);
        EXPECT_EQ(bg.tileCount, 0);
    }
    EXPECT_NE(std::string(r.console.Text()).find("Damaged BGND entry"), std::string::npos);
}

TEST_F(BackgroundLoad, DrawsFromTheEntryAndWithoutOneDrawsNothing) {
    ASSERT_TRUE(r.Open(64, 32));
    gpu::RecordingDevice* d = r.Recording();
    std::vector<uint32_t> px(16 * 8, 0xFFFFFFFFu);
    const int page = GR_Texture_CreatePageFromPixels(16, 8, px.data(), px.size() * 4);
    Block b;
    const uint32_t e = b.Entry({0, 0, 16, 8, 0, 0, 16, 8, 16, 8, static_cast<int16_t>(page)});
    const size_t rec = b.Record({0, 0, 0, 0, e});
    const size_t none = b.Record({0, 0, 0, 0, 0});
    DataView v = b.View();
    CBackground bg, empty;
    ASSERT_TRUE(bg.LoadFromChunk(v, rec, 1));
    ASSERT_TRUE(empty.LoadFromChunk(v, none, 1));
    // Flushes setup work first so that clearCalls leaves only this test's draws to count.
    GR_Draw_Flush();
    d->clearCalls();
    // A background without an entry queues nothing, even for a stretched draw.
    empty.Draw(0, 0);
    empty.DrawStretched(0, 0, 10, 10, 0xFFFFFF, 1);
    GR_Draw_Flush();
    EXPECT_EQ(d->drawCount(), 0u);
    bg.DrawStretched(2, 3, 32, 4, 0xFFFFFF, 1);
    // A zero width adds no quad, so exactly one draw of six vertices is expected.
    bg.DrawStretched(2, 3, 0, 4, 0xFFFFFF, 1);
    GR_Draw_Flush();
    ASSERT_EQ(d->drawCount(), 1u);
    std::vector<uint8_t> bytes = d->drawVertices(0);
    ASSERT_EQ(bytes.size(), 6 * sizeof(BatchVertex));
    BatchVertex v0, v2;
    std::memcpy(&v0, bytes.data(), sizeof v0);
    // Vertex 2 is the corner opposite vertex 0: (2 + 32, 3 + 4) = (34, 7).
    std::memcpy(&v2, bytes.data() + 2 * sizeof v0, sizeof v2);
    EXPECT_EQ(v0.x, 2.0f);
    EXPECT_EQ(v0.y, 3.0f);
    EXPECT_EQ(v2.x, 34.0f);
    EXPECT_EQ(v2.y, 7.0f);
}

}  // namespace
