// SPRT entries read into sprites, and the sprite back ends drawing them through the batch.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Sprite/Sprite_Class.h"

namespace {

// A data block holding texture page entries (registered as the loader's pre-pass would) and SPRT
// entry bodies written after them.
struct Block {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16, 0);
    void U32(uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    void S32(int32_t w) { U32(static_cast<uint32_t>(w)); }
    void F32(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        U32(w);
    }
    uint32_t Entry(const TexturePageEntry& e) {
        const auto at = static_cast<uint32_t>(bytes.size());
        bytes.resize(bytes.size() + sizeof e + 2);  // keeps later words aligned
        std::memcpy(bytes.data() + at, &e, sizeof e);
        entryOffsets.push_back(at);
        return at;
    }
    // Header of a SPRT entry up to the frame count word.
    size_t Header(int w, int h, int l, int r, int b, int t, int collision, int xo, int yo, int32_t n) {
        const size_t at = bytes.size();
        for (int32_t word : {0, w, h, l, r, b, t, 1, 0, 1, 2, collision, xo, yo, n}) S32(word);
        return at;
    }
    DataView View() {
        DataView v;
        v.base = bytes.data();
        v.size = bytes.size();
        v.writable = bytes.data();
        for (uint32_t off : entryOffsets) GR_TPE_Register(reinterpret_cast<TexturePageEntry*>(bytes.data() + off));
        return v;
    }
    std::vector<uint32_t> entryOffsets;
};

class SpriteLoad : public ::testing::Test {
protected:
    rig::EngineRig r{GR_Backend::Recording};
};

TEST_F(SpriteLoad, PlainEntryKeepsBoxWordOrderFlagsEntriesAndMasks) {
    Block b;
    const uint32_t e0 = b.Entry({0, 0, 9, 2, 0, 0, 9, 2, 9, 2, 0});
    const uint32_t e1 = b.Entry({9, 0, 9, 2, 0, 0, 9, 2, 9, 2, 0});
    const size_t rec = b.Header(9, 2, 1, 7, 1, 0, 1, 4, 1, 2);
    b.U32(e0);
    b.U32(e1);
    b.U32(2);  // m = n: separate masks
    // Width 9 takes two bytes a row; the second byte's bit 7 is column 8.
    for (uint8_t row : {0x80, 0x80, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00}) b.bytes.push_back(row);
    CSprite s;
    DataView v = b.View();
    ASSERT_TRUE(s.LoadFromChunk(v, rec, 1));
    EXPECT_EQ(s.width, 9);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.bboxLeft, 1);
    EXPECT_EQ(s.bboxRight, 7);
    EXPECT_EQ(s.bboxBottom, 1);
    EXPECT_EQ(s.bboxTop, 0);
    EXPECT_EQ(s.bboxMode, 2);
    EXPECT_TRUE(s.transparent);
    EXPECT_TRUE(s.precise);
    EXPECT_EQ(s.frameCount, 2);
    EXPECT_EQ(s.FrameEntry(1), reinterpret_cast<TexturePageEntry*>(b.bytes.data() + e1));
    EXPECT_EQ(s.FrameEntry(-1), s.FrameEntry(1));
    EXPECT_TRUE(s.separateMasks);
    s.UnpackMasks(0);
    ASSERT_EQ(s.maskCount, 2);
    EXPECT_EQ(s.masks[0].bytes[0], 1);
    EXPECT_EQ(s.masks[0].bytes[8], 1) << "column 8 of row 0";
    EXPECT_EQ(s.masks[0].bytes[9 + 8], 1) << "column 8 of row 1";
    EXPECT_EQ(s.masks[1].bytes[7], 1) << "bit 0 of the first byte is column 7";
    EXPECT_EQ(s.masks[1].bytes[8], 0);
    // Radius from origin (4, 1) on 9 x 2: the far corner is sqrt(25 + 1) = 5.099, rounded up.
    EXPECT_EQ(s.radius, 6);
}

TEST_F(SpriteLoad, OneMaskServesEveryFrameAndNoFramesMeansEmpty) {
    Block b;
    const uint32_t e = b.Entry({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    const size_t shared = b.Header(1, 1, 0, 0, 0, 0, 1, 0, 0, 4);
    for (int i = 0; i < 4; ++i) b.U32(e);
    b.U32(1);
    b.U32(0x80);
    const size_t empty = b.Header(3, 3, 0, 2, 2, 0, 0, 0, 0, 0);
    b.U32(0);
    DataView v = b.View();
    CSprite s;
    ASSERT_TRUE(s.LoadFromChunk(v, shared, 1));
    EXPECT_FALSE(s.separateMasks);
    s.UnpackMasks(3);
    EXPECT_EQ(s.MaskForFrame(3), s.MaskForFrame(0));
    CSprite none;
    ASSERT_TRUE(none.LoadFromChunk(v, empty, 1));
    EXPECT_EQ(none.frameCount, 0);
    EXPECT_EQ(none.packedMaskCount, 0);
    EXPECT_EQ(none.FrameEntry(0), nullptr);
    EXPECT_FALSE(none.precise);
}

TEST_F(SpriteLoad, ExtendedFormsByMajorVersion) {
    Block b;
    const uint32_t e = b.Entry({0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0});
    // Major 1: version, kind 0, then no frame count word: the frames list is read as in the plain form.
    const size_t m1 = b.Header(2, 2, 0, 1, 1, 0, 0, 1, 1, -1);
    b.U32(1);
    b.S32(SPRITE_KIND_BITMAP);
    b.U32(0);  // mask count read where the frame offsets start: no frames at major 1
    // Major 2: version, kind, speed, speed type, frame count.
    const size_t m2 = b.Header(2, 2, 0, 1, 1, 0, 0, 1, 1, -1);
    b.U32(1);
    b.S32(SPRITE_KIND_BITMAP);
    b.F32(15.0f);
    b.S32(1);
    b.U32(1);
    b.U32(e);
    b.U32(0);
    const size_t skel = b.Header(2, 2, 0, 1, 1, 0, 0, 1, 1, -1);
    b.U32(1);
    b.S32(SPRITE_KIND_SKELETON);
    b.F32(30.0f);
    b.S32(0);
    DataView v = b.View();
    CSprite s1, s2, sk;
    ASSERT_TRUE(s1.LoadFromChunk(v, m1, 1));
    EXPECT_EQ(s1.frameCount, 0);
    EXPECT_EQ(s1.playbackSpeed, 30.0f);
    ASSERT_TRUE(s2.LoadFromChunk(v, m2, 2));
    EXPECT_EQ(s2.frameCount, 1);
    EXPECT_EQ(s2.playbackSpeed, 15.0f);
    EXPECT_EQ(s2.playbackSpeedType, 1);
    EXPECT_NE(s2.FrameEntry(0), nullptr);
    ASSERT_TRUE(sk.LoadFromChunk(v, skel, 2));
    EXPECT_EQ(sk.kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(sk.frameCount, 0x7FFFFFFF);
    EXPECT_EQ(sk.FrameEntry(0), nullptr);
}

TEST_F(SpriteLoad, DamagedEntriesLeaveAnEmptySpriteAndALine) {
    Block b;
    const size_t unregistered = b.Header(1, 1, 0, 0, 0, 0, 0, 0, 0, 1);
    b.U32(4);  // not a registered entry
    b.U32(0);
    const size_t hugeCount = b.Header(1, 1, 0, 0, 0, 0, 0, 0, 0, 0x7FFFFFF0);
    const size_t masksPastEnd = b.Header(64, 64, 0, 0, 0, 0, 1, 0, 0, 0);
    b.U32(0x10000);  // mask count whose bytes do not fit
    const size_t truncated = b.bytes.size();
    b.S32(0);
    b.S32(8);
    DataView v = b.View();
    CSprite s;
    ASSERT_TRUE(s.LoadFromChunk(v, unregistered, 1));
    EXPECT_EQ(s.frameCount, 1);
    EXPECT_EQ(s.FrameEntry(0), nullptr);
    EXPECT_NE(std::string(r.console.Text()).find("SPRT names no texture page entry at 4"), std::string::npos);
    for (size_t rec : {hugeCount, masksPastEnd, truncated, b.bytes.size() + 100}) {
        CSprite d;
        EXPECT_FALSE(d.LoadFromChunk(v, rec, 1)) << rec;
        EXPECT_EQ(d.frameCount, 0);
        EXPECT_EQ(d.packedMasks, nullptr);
        EXPECT_EQ(d.entries, nullptr);
    }
    EXPECT_NE(std::string(r.console.Text()).find("damaged SPRT entry"), std::string::npos);
}

TEST(SpriteRadius, RoundsUpAndSquaresInSixtyFourBits) {
    CSprite s;
    s.width = 3;
    s.height = 4;
    s.ComputeRadius();
    EXPECT_EQ(s.radius, 5) << "exact distance stays";
    s.xorigin = 1;
    s.ComputeRadius();
    EXPECT_EQ(s.radius, 5) << "sqrt(20) rounds up";
    s.width = 100000;
    s.height = 100000;
    s.xorigin = s.yorigin = 0;
    s.ComputeRadius();
    EXPECT_GT(s.radius, 141421) << "the squares overflow 32 bits";
    EXPECT_LT(s.radius, 141425);
}

class SpriteDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        std::vector<uint32_t> px(32 * 16, 0xFFFFFFFFu);
        page = GR_Texture_CreatePageFromPixels(32, 16, px.data(), px.size() * 4);
        // Four 4 x 4 frames; frame i is drawn i pixels to the right of its place.
        for (int i = 0; i < 4; ++i)
            frames[i] = {static_cast<int16_t>(4 * i), 0, 4, 4, static_cast<int16_t>(i), 0, 4, 4, 8, 4,
                         static_cast<int16_t>(page)};
        s.width = 8;
        s.height = 4;
        s.xorigin = 2;
        s.yorigin = 2;
        s.frameCount = 4;
        s.name = "spr_test";
        s.entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*) * 4));
        for (int i = 0; i < 4; ++i) s.entries[i] = &frames[i];
        s.ComputeRadius();
        SetCull(0, 0, 63, 31);
        GR_Draw_Flush();
        d->clearCalls();
    }
    void TearDown() override { GR_3D_Enable(false); }
    void SetCull(int l, int t, int rr, int b) {
        g_D3D.cullLeft = l;
        g_D3D.cullTop = t;
        g_D3D.cullRight = rr;
        g_D3D.cullBottom = b;
        g_D3D.cullDirty = false;
    }
    std::vector<BatchVertex> Vertices() {
        GR_Draw_Flush();
        std::vector<BatchVertex> out;
        for (size_t i = 0; i < d->drawCount(); ++i) {
            std::vector<uint8_t> bytes = d->drawVertices(i);
            for (size_t k = 0; k + sizeof(BatchVertex) <= bytes.size(); k += sizeof(BatchVertex)) {
                BatchVertex v;
                std::memcpy(&v, bytes.data() + k, sizeof v);
                out.push_back(v);
            }
        }
        d->clearCalls();
        return out;
    }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
    int page = -1;
    TexturePageEntry frames[4];
    CSprite s;
};

TEST_F(SpriteDraw, FramesWrapBothWays) {
    struct Case {
        int frame;
        float left;
    } cases[] = {{-1, 13.0f}, {9, 11.0f}, {4, 10.0f}, {-4, 10.0f}};
    for (const Case& c : cases) {
        s.Draw(c.frame, 12, 12);
        std::vector<BatchVertex> v = Vertices();
        ASSERT_EQ(v.size(), 6u) << c.frame;
        EXPECT_EQ(v[0].x, c.left) << c.frame;
    }
    CSprite empty;
    empty.Draw(0, 10, 10);
    EXPECT_TRUE(Vertices().empty());
}

TEST_F(SpriteDraw, CullingByTheBoundingCircle) {
    // Radius from (2, 2) on 8 x 4: sqrt(36 + 4) = 6.32, so 7.
    ASSERT_EQ(s.radius, 7);
    s.Draw(0, -8, 10);
    EXPECT_TRUE(Vertices().empty()) << "one pixel beyond the edge";
    s.Draw(0, -7, 10);
    EXPECT_EQ(Vertices().size(), 6u) << "R exactly reaching the edge is drawn";
    s.DrawExt(0, -14, 10, 2, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Vertices().size(), 6u) << "the larger scaled radius counts";
    s.DrawExt(0, -15, 10, -1, -2, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Vertices().empty());
    GR_3D_Enable(true);
    s.DrawExt(0, 500, 500, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_FALSE(Vertices().empty()) << "3D mode: the extended draw never culls";
    s.Draw(0, 500, 500);
    EXPECT_TRUE(Vertices().empty()) << "3D mode: the plain draw still culls";
    GR_3D_Enable(false);
    GR_3D_SetProjectionFlag(true);
    s.Draw(0, 500, 500);
    EXPECT_FALSE(Vertices().empty()) << "the projection flag turns culling off";
    GR_3D_SetProjectionFlag(false);
}

TEST_F(SpriteDraw, GeneralCullsAroundThePartCentreAndStretchedNeedsASize) {
    // Both scales negative: m = -1 puts the centre up and left of (x, y).
    s.DrawGeneral(0, 0, 0, 4, 4, 70, 10, -1, -1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_TRUE(Vertices().empty()) << "centre at 68: R = 2.83 does not reach 63";
    s.DrawGeneral(0, 0, 0, 4, 4, 67, 10, -1, -1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_FALSE(Vertices().empty()) << "centre at 65: the circle reaches 63";
    for (float w : {0.0f, -3.0f}) {
        s.DrawStretched(0, 0, 0, w, 10, 0xFFFFFF, 1);
        EXPECT_TRUE(Vertices().empty()) << w;
    }
    s.DrawStretched(0, 0, 0, 16, 8, 0xFFFFFF, 1);
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[2].x - v[0].x, 8.0f) << "a 4-pixel entry at xscale 16 / 8";
}

TEST_F(SpriteDraw, AMissingPageWritesTheErrorLineAndGoesOn) {
    frames[1].texture_page = 200;
    s.Draw(1, 10, 10);
    s.DrawExt(1, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    s.Draw(2, 10, 10);
    EXPECT_EQ(Vertices().size(), 6u);
    size_t lines = 0;
    for (const std::string& l : r.Lines()) lines += l == "Error attempting to draw sprite spr_test";
    EXPECT_EQ(lines, 2u);
}

}  // namespace
