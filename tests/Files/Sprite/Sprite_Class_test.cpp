// SPRT entries read into sprites, and the sprite back ends drawing them through the batch.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_DataView.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"
#include "datafile/VectorSpriteWriter.h"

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
    // Version, JSON length 2, atlas length 3, three loader words, then the texts and texture data.
    for (uint32_t w : {1u, 2u, 3u, 0u, 0u, 0u}) b.U32(w);
    for (char ch : std::string("{}abc...")) b.bytes.push_back(static_cast<uint8_t>(ch));
    // A skeleton whose texts pass the end of the data is damage.
    const size_t longSkel = b.Header(2, 2, 0, 1, 1, 0, 0, 1, 1, -1);
    b.U32(1);
    b.S32(SPRITE_KIND_SKELETON);
    b.F32(30.0f);
    b.S32(0);
    for (uint32_t w : {1u, 0xFFFFFFF0u, 0x20u, 0u, 0u, 0u}) b.U32(w);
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
    EXPECT_EQ(sk.skeleton, nullptr) << "texts that are no skeleton load none";
    CSprite damaged;
    EXPECT_FALSE(damaged.LoadFromChunk(v, longSkel, 2));
    EXPECT_EQ(damaged.frameCount, 0);
}

TEST_F(SpriteLoad, AVectorBodyGivesSizeBoxMasksAndATruncatedRadius) {
    using namespace zkdata;
    ASSERT_TRUE(r.Open(64, 32));
    VectorSpriteEntry e;
    e.width = 4;   // the entry's size, which its masks match
    e.height = 2;
    e.collision = 1;
    e.xorigin = 2;
    e.yorigin = 3;
    e.speed = 15;
    e.body.version = 6;
    // A shape with one solid fill, one line colour and one triangle list (3 points, 1 triangle).
    VectorCharacter shape;
    shape.id = 10;
    shape.bounds = {0, 0, 200, 100};
    VectorStyleGroup g;
    VectorFillStyle solid;
    solid.colour = 0xFF112233u;
    g.fills.push_back(solid);
    g.lineColours.push_back(0xFF000000u);
    VectorList l;
    l.fillStyle = 0;
    l.lineStyle = 0;
    l.fillPoints = {{0, 0}, {10, 0}, {0, 5}};
    l.fillTriangles = {{0, 1, 2}};
    g.lists.push_back(l);
    shape.groups.push_back(g);
    // A raw 2 x 1 bitmap, bytes R, G, B, A.
    VectorCharacter bitmap;
    bitmap.type = 2;
    bitmap.id = 11;
    bitmap.bitmapType = 6;
    bitmap.width = 2;
    bitmap.height = 1;
    bitmap.data = {0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF};
    e.body.characters = {shape, bitmap};
    // The timeline: two frames, bounds 0..10 x 0..5 (in twentieths), one 4 x 2 mask.
    e.body.bounds = {0, 200, 0, 100};
    e.body.maskWidth = 4;
    e.body.maskHeight = 2;
    VectorFrameDef f0;
    f0.bounds = {0, 200, 0, 100};
    f0.objects.push_back(VectorPlaced{});
    VectorFrameDef f1;
    f1.bounds = {20, 40, 60, 80};
    e.body.frames = {f0, f1};
    // One run-length mask: four solid then a run of 100 empty that stops at width x height.
    e.body.masks = {{0x83, 0x63}};

    DataFileWriter w;
    const Label rec = VectorSpriteChunk(w, 2, {e})[0];
    const uint32_t at = w.OffsetOf(rec);
    w.StringPoolChunk();
    std::vector<uint8_t> bytes = w.Finish();
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    CSprite s;
    ASSERT_TRUE(s.LoadFromChunk(v, at, 2));
    ASSERT_NE(s.vector, nullptr);
    EXPECT_TRUE(s.vectorLoaded);
    EXPECT_EQ(s.kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(s.playbackSpeed, 15.0f);
    EXPECT_EQ(s.frameCount, 2);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 2);
    EXPECT_TRUE(s.precise);
    EXPECT_EQ((std::vector<int>{s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}), (std::vector<int>{0, 0, 10, 5}));
    // The farthest corner (10, 0) from the origin (2, 3) is 8.54 away: truncated.
    EXPECT_EQ(s.radius, 8);
    const SpriteMask* m = s.MaskForFrame(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(m->bytes, m->bytes + m->byteCount), (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
    ASSERT_EQ(s.vector->items.size(), 2u);
    const VectorItem& shapeItem = s.vector->items[0];
    ASSERT_EQ(shapeItem.subshapes.size(), 1u);
    EXPECT_EQ(shapeItem.subshapes[0].fills[0].colour, 0xFF112233u);
    EXPECT_EQ(shapeItem.subshapes[0].lists[0].words.size(), 9u);
    const VectorItem& bitmapItem = s.vector->items[1];
    EXPECT_EQ(bitmapItem.width, 2);
    EXPECT_TRUE(GR_Texture_Exists(bitmapItem.texturePage));
    EXPECT_EQ(s.vector->timeline.frames[0].ObjectCount(), 1);
    const IntRect f1r = s.GetFrameRect(1);
    EXPECT_EQ((std::vector<int>{f1r.left, f1r.top, f1r.right, f1r.bottom}), (std::vector<int>{1, 3, 2, 4}));

    // Cut inside the timeline: the body is refused and the sprite left empty. The body starts after
    // the 15 header words, the version, kind, speed, speed type and vector version.
    const size_t bodyEnd = at + 4 * 20 + VectorBodyBytes(e.body).size();
    DataView cut = v;
    cut.size = bodyEnd - 40;
    CSprite damaged;
    EXPECT_FALSE(damaged.LoadFromChunk(cut, at, 2));
    EXPECT_EQ(damaged.vector, nullptr);
    EXPECT_EQ(damaged.frameCount, 0);
}

// Vector entries written word by word: the header of a precise vector sprite of `w` x `h`, an empty
// body with `frames` empty frames, bounds 0..w x 0..h, and masks of mw x mh each given by its run bytes.
size_t VectorEntry(Block& b, int w, int h, uint32_t frames, int32_t mw, int32_t mh,
                   const std::vector<std::vector<uint8_t>>& masks, uint32_t lengthOverride = 0) {
    const size_t at = b.Header(w, h, 0, 0, 0, 0, 1, 0, 0, -1);
    b.U32(1);      // version
    b.S32(1);      // kind: vector
    b.F32(30.0f);  // speed
    b.S32(0);      // speed type
    b.U32(6);      // vector version
    b.S32(0);      // no tables
    b.U32(0);      // no items
    b.U32(0);      // timeline word
    b.U32(frames);
    for (float bound : {0.0f, 20.0f * w, 0.0f, 20.0f * h}) b.F32(bound);
    b.U32(static_cast<uint32_t>(masks.size()));
    b.S32(mw);
    b.S32(mh);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t word : {0u, 0u, 0u, 0u, 0u}) b.U32(word);
    for (const std::vector<uint8_t>& m : masks) {
        b.U32(lengthOverride ? lengthOverride : static_cast<uint32_t>(m.size()));
        for (uint8_t run : m) b.bytes.push_back(run);
        while (b.bytes.size() % 4) b.bytes.push_back(0);
    }
    return at;
}

TEST_F(SpriteLoad, VectorMasksAreBoundByTheSpriteAndTheirOwnRuns) {
    // Run bytes: bit 7 the value, low 7 bits the length less one.
    struct Case {
        const char* what;
        int w, h;
        uint32_t frames;
        int32_t mw, mh;
        std::vector<std::vector<uint8_t>> masks;
        uint32_t lengthOverride;
    };
    const std::vector<Case> refused = {
        {"a 60000 x 60000 mask on a 4 x 2 sprite", 4, 2, 1, 60000, 60000, {{0xFF}}, 0},
        {"a mask wider than the sprite", 4, 2, 1, 8, 1, {{0x87}}, 0},
        {"a 60000 x 60000 sprite whose runs describe 4 pixels", 60000, 60000, 1, 60000, 60000, {{0x83}}, 0},
        {"runs that stop short of the mask", 4, 2, 1, 4, 2, {{0x83, 0x02}}, 0},
        {"three masks for two frames", 4, 2, 2, 4, 2, {{0x87}, {0x87}, {0x87}}, 0},
        {"two masks with no frame", 4, 2, 0, 4, 2, {{0x87}, {0x87}}, 0},
        {"a mask length past the data", 4, 2, 1, 4, 2, {{0x87}}, 0x7FFFFFFFu},
    };
    for (const Case& c : refused) {
        Block b;
        const size_t at = VectorEntry(b, c.w, c.h, c.frames, c.mw, c.mh, c.masks, c.lengthOverride);
        DataView v = b.View();
        CSprite s;
        EXPECT_FALSE(s.LoadFromChunk(v, at, 2)) << c.what;
        EXPECT_EQ(s.vector, nullptr) << c.what;
        EXPECT_EQ(s.masks, nullptr) << c.what;
    }
    EXPECT_NE(std::string(r.console.Text()).find("vector body refused"), std::string::npos);

    // A mask per frame and one shared mask, each run list covering its 4 x 2 exactly or past it.
    Block b;
    const size_t perFrame = VectorEntry(b, 4, 2, 2, 4, 2, {{0x83, 0x03}, {0x01, 0x85}});
    const size_t shared = VectorEntry(b, 4, 2, 3, 4, 2, {{0x80, 0x7F}});
    DataView v = b.View();
    CSprite s;
    ASSERT_TRUE(s.LoadFromChunk(v, perFrame, 2));
    ASSERT_EQ(s.maskCount, 2);
    EXPECT_EQ(std::vector<uint8_t>(s.masks[0].bytes, s.masks[0].bytes + 8), (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(s.masks[1].bytes, s.masks[1].bytes + 8), (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
    CSprite one;
    ASSERT_TRUE(one.LoadFromChunk(v, shared, 2));
    EXPECT_EQ(one.frameCount, 3);
    ASSERT_EQ(one.maskCount, 1);
    EXPECT_EQ(std::vector<uint8_t>(one.masks[0].bytes, one.masks[0].bytes + 8), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(VectorGradient, RampBetweenStops) {
    const std::vector<VectorGradientStop> stops = {{64, 0xFF000000u}, {192, 0xFFFFFFFFu}};
    EXPECT_EQ(Vector_GradientColour(stops, 0), 0xFF000000u);
    EXPECT_EQ(Vector_GradientColour(stops, 255), 0xFFFFFFFFu);
    // d = (128 - 64) x 256 / 128 = 128: each byte (c0 x 128) >> 8 + (c1 x 128) >> 8, alpha included.
    EXPECT_EQ(Vector_GradientColour(stops, 128), 0xFE7F7F7Fu);
    const std::vector<VectorGradientStop> same = {{10, 0xFF0000FFu}, {10, 0xFFFF0000u}};
    EXPECT_EQ(Vector_GradientColour(same, 10), 0xFF0000FFu) << "equal ratios blend nothing";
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

// Origins are data-file words: corners 2^32 away square past int64, and the radius saturates.
TEST_F(SpriteLoad, OriginsFarOutsideTheFrameGiveTheWidestRadius) {
    struct Case {
        int32_t w, h, xo, yo;
    };
    const Case cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
        {0, 0, INT32_MAX, INT32_MAX},
        {INT32_MAX, 1, INT32_MIN, 0},
        {1, 1, -2000000000, -2000000000},
    };
    Block b;
    std::vector<size_t> recs;
    for (const Case& k : cases) {
        recs.push_back(b.Header(k.w, k.h, 0, 0, 0, 0, 0, k.xo, k.yo, 0));
        b.U32(0);  // no masks
    }
    DataView v = b.View();
    for (size_t i = 0; i < recs.size(); ++i) {
        CSprite s;
        ASSERT_TRUE(s.LoadFromChunk(v, recs[i], 1)) << i;
        EXPECT_EQ(s.radius, INT32_MAX) << i;
    }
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
    std::vector<BatchVertex> Vertices() { return rig::DrawnVertices(d); }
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

// On the OpenGL device: a frame drawn half a pixel down (or right) shows each of its rows and
// columns once, and nothing of the page around it.
TEST(SpritePixels, AFrameAtAHalfPixelShowsAllOfItselfAndNothingAroundIt) {
    rig::EngineRig r;
    if (!r.Open(32, 32)) GTEST_SKIP() << "no OpenGL device";
    constexpr uint32_t kAround = 0xFF0000FFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu,
                       kYellow = 0xFFFFFF00u;
    // A 16 × 16 page of blue; the frame at (4, 4) is 4 × 4: rows red, green, white, yellow, and its
    // left column white.
    const uint32_t rowColour[4] = {kRed, kGreen, kWhite, kYellow};
    auto framePixel = [&](int x, int y) { return x == 0 ? kWhite : rowColour[y]; };
    std::vector<uint32_t> page(16 * 16, kAround);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) page[static_cast<size_t>(4 + y) * 16 + 4 + x] = framePixel(x, y);
    TexturePageEntry frame{4, 4, 4, 4, 0, 0, 4, 4, 4, 4, 0};
    frame.texture_page = static_cast<int16_t>(GR_Texture_CreatePageFromPixels(16, 16, page.data(), page.size() * 4));
    CSprite s;
    s.width = s.height = 4;
    s.frameCount = 1;
    s.name = "spr_half";
    s.entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*)));
    s.entries[0] = &frame;
    s.ComputeRadius();
    g_D3D.cullLeft = g_D3D.cullTop = 0;
    g_D3D.cullRight = g_D3D.cullBottom = 31;
    g_D3D.cullDirty = false;
    ASSERT_TRUE(GR_D3D_BeginFrame());
    for (const auto& at : {std::pair<float, float>{10, 10.5f}, {10.5f, 10}, {10.5f, 10.5f}}) {
        GR_D3D_Clear(0, 1, 0, 0x7);
        s.Draw(0, at.first, at.second);
        GR_Draw_Flush();
        const std::vector<uint32_t> px = r.Screen(0, 0, 32, 32);
        ASSERT_EQ(px.size(), 32u * 32);
        for (int y = 8; y <= 15; ++y)
            for (int x = 8; x <= 15; ++x) {
                const bool inside = x >= 10 && x <= 13 && y >= 10 && y <= 13;
                ASSERT_EQ(px[static_cast<size_t>(y) * 32 + x], inside ? framePixel(x - 10, y - 10) : 0u)
                    << "drawn at " << at.first << "," << at.second << ": pixel " << x << "," << y;
            }
    }
    GR_D3D_EndFrame(false);
}

}  // namespace
