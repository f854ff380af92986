// The vertex batcher: draws as the recording device receives them (with their vertex bytes), the
// storage methods, and the same pixels from every method on OpenGL.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

namespace {

// Kind and vertex count of one recorded draw, taken from its a and b fields.
struct Draw {
    int kind, count;
};

class Batcher : public ::testing::Test {
protected:
    // The texture upload is flushed and the recorded calls are cleared, so each test sees only its
    // own calls; the frame begun here is ended in TearDown.
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        ASSERT_TRUE(GR_D3D_BeginFrame());
        const uint32_t px[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        tex = GR_Texture_CreateFromPixels(px, 2, 2, nullptr);
        GR_Draw_Flush();
        d->clearCalls();
    }
    void TearDown() override { GR_D3D_EndFrame(false); }
    std::vector<Draw> Draws() const {
        std::vector<Draw> out;
        for (const gpu::Call& c : d->calls())
            if (c.op == gpu::Op::Draw) out.push_back(Draw{c.a, c.b});
        return out;
    }
    // Six vertices with x = x + i and colour low byte i, so in Quad(0) then Quad(10), vertex 7 is
    // the second quad's vertex 1: x 11, colour 0xFF000001.
    void Quad(float x, DeviceTexture* t) {
        BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, t, 6);
        for (int i = 0; i < 6; ++i) v[i] = BatchVertex{x + i, 0, 0, 0xFF000000u | static_cast<uint32_t>(i), 0, 0};
    }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
    DeviceTexture* tex = nullptr;
};

TEST_F(Batcher, SamePageQuadsJoinAndTheirBytesReachTheDraw) {
    for (int method : {0, 1, 2}) {
        GR_Draw_SetMethod(method);
        d->clearCalls();
        Quad(0, tex);
        Quad(10, tex);
        GR_Draw_Flush();
        std::vector<Draw> draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << method;
        EXPECT_EQ(draws[0].count, 12) << method;
        std::vector<uint8_t> bytes = d->drawVertices(0);
        // Twelve vertices of 24 bytes each, the BatchVertex stride.
        ASSERT_EQ(bytes.size(), 12u * 24) << method;
        BatchVertex v7;
        std::memcpy(&v7, bytes.data() + 7 * 24, sizeof v7);
        EXPECT_EQ(v7.x, 11.0f) << method;
        EXPECT_EQ(v7.colour, 0xFF000001u) << method;
    }
}

TEST_F(Batcher, AStateChangeClosesTheBatchAndIsSentAfterItsDraw) {
    Quad(0, tex);
    GR_Draw_SetBlendMode(1);
    Quad(0, tex);
    GR_Draw_Flush();
    std::vector<gpu::Op> ops;
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Draw || c.op == gpu::Op::RenderState) ops.push_back(c.op);
    // The first quad's batch is drawn before the render state call, and the second quad's batch
    // after it.
    const std::vector<gpu::Op> want = {gpu::Op::Draw, gpu::Op::RenderState, gpu::Op::Draw};
    EXPECT_EQ(ops, want);
}

TEST_F(Batcher, StripsNeverJoinAndCountsFollowThePrimitiveType) {
    struct Case {
        int type, allocs, each;
        std::vector<int> drawn;   // vertices of each draw
    };
    // Lists round down to whole primitives: 5 line vertices draw 4 and 7 triangle vertices draw 6;
    // a one-vertex line strip draws nothing, and strips and fans give one draw per allocation.
    const Case cases[] = {
        {GR_PRIM_TRIANGLESTRIP, 2, 4, {4, 4}},
        {GR_PRIM_TRIANGLEFAN, 2, 4, {4, 4}},
        {GR_PRIM_LINELIST, 1, 5, {4}},
        {GR_PRIM_TRIANGLELIST, 1, 7, {6}},
        {GR_PRIM_LINESTRIP, 1, 1, {}},
        {9, 1, 3, {3}},   // unknown types are drawn as points
    };
    for (const Case& c : cases) {
        d->clearCalls();
        for (int i = 0; i < c.allocs; ++i) std::memset(GR_Draw_AllocVerts(c.type, tex, 24, c.each), 0, 24u * c.each);
        GR_Draw_Flush();
        std::vector<int> drawn;
        for (const Draw& dr : Draws()) drawn.push_back(dr.count);
        EXPECT_EQ(drawn, c.drawn) << "type " << c.type;
    }
}

TEST_F(Batcher, GivingBackEveryVertexDrawsNothing) {
    for (int method : {0, 1, 2}) {
        GR_Draw_SetMethod(method);
        d->clearCalls();
        Quad(0, tex);
        // Giving back all six vertices of the quad leaves an empty batch, so the flush sends no
        // draw with any of the three methods.
        GR_Draw_GiveBackVerts(6);
        GR_Draw_Flush();
        EXPECT_TRUE(Draws().empty()) << method;
    }
}

TEST_F(Batcher, SingleBufferGrowsByDoublingAndWrapsWithADiscard) {
    GR_Draw_SetMethod(0);
    d->clearCalls();
    // 12,500 vertices of 24 bytes: 300,000 bytes.
    std::memset(GR_Draw_AllocVerts(GR_PRIM_TRIANGLELIST, tex, 24, 12500), 0, 300000);
    GR_Draw_Flush();
    std::vector<gpu::Call> maps;
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Map) maps.push_back(c);
    ASSERT_EQ(maps.size(), 1u);
    // The first stream size, 294,912 bytes (12,288 vertices of 24), is too small for 300,000 bytes
    // and is doubled once to 589,824.
    EXPECT_EQ(maps[0].d, 589824) << "the stream's size";
    // 200,000 bytes still fit after the first 300,000; the next 200,000 start again at 0.
    d->clearCalls();
    for (int i = 0; i < 2; ++i) {
        std::memset(GR_Draw_AllocVerts(GR_PRIM_TRIANGLELIST, tex, 16, 12500), 0, 200000);
        GR_Draw_Flush();
    }
    std::memset(GR_Draw_AllocVerts(GR_PRIM_TRIANGLELIST, tex, 16, 6), 0, 96);
    GR_Draw_Flush();
    maps.clear();
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Map) maps.push_back(c);
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps[0].a, static_cast<int>(gpu::MapMode::NoOverwrite));
    // The first 200,000 bytes end at 500,000, within 589,824, so they are mapped without a discard
    // at the old offset.
    EXPECT_EQ(maps[0].b, 300000);
    EXPECT_EQ(maps[1].a, static_cast<int>(gpu::MapMode::Discard)) << "the wrap";
    // The second 200,000 bytes would end at 700,000, so the stream is discarded and writing starts
    // again at 0; the 96 bytes then follow at 200,000.
    EXPECT_EQ(maps[1].b, 0);
    EXPECT_EQ(maps[2].a, static_cast<int>(gpu::MapMode::NoOverwrite));
    EXPECT_EQ(maps[2].b, 200000);
}

TEST_F(Batcher, PoolBuffersRestForFourFramesAfterUse) {
    GR_Draw_SetMethod(1);
    // buffersCreated is a running total, so only the difference counts.
    int start = g_GRBatchStats.buffersCreated;
    for (int frame = 0; frame < 6; ++frame) {
        Quad(0, tex);
        GR_Draw_Flush();
        GR_Draw_EndFrameBuffers();
    }
    // Each buffer waits four frames after the one it was used in: frames 0 to 4 create one each,
    // and frame 5 takes back frame 0's buffer.
    EXPECT_EQ(g_GRBatchStats.buffersCreated - start, 5) << "the first buffer comes back in the sixth frame";
}

TEST_F(Batcher, WithManualClearsEveryFlushFillsItsPoolBuffer) {
    GR_Draw_SetMethod(1);
    g_D3D.singleUseBuffers = true;
    int start = g_GRBatchStats.buffersCreated;
    int64_t bytes = g_GRBatchStats.bytesCreated;
    Quad(0, tex);
    GR_Draw_Flush();
    Quad(0, tex);
    GR_Draw_Flush();
    EXPECT_EQ(g_GRBatchStats.buffersCreated - start, 2);
    // In the first frame each flush got its own fresh buffer of 16,384 vertices of 24 bytes.
    EXPECT_EQ(g_GRBatchStats.bytesCreated - bytes, 2 * 16384 * 24);
    GR_Draw_EndFrameBuffers();
    Quad(0, tex);
    GR_Draw_Flush();
    EXPECT_EQ(g_GRBatchStats.bytesCreated - bytes, 2 * 16384 * 24 + 4096 * 24) << "4,096 vertices after the first frame";
    // Reset because g_D3D is global and later tests share it.
    g_D3D.singleUseBuffers = false;
}

// The limit is the callers' contract (each splits its draws at it), checked in debug builds: a
// release build takes an oversize request whole, its memory grown to fit, so nothing is overwritten.
TEST(BatcherDeathTest, OversizeRequestsTripTheLimit) {
#ifdef NDEBUG
    GTEST_SKIP() << "the limit is checked in debug builds only";
#endif
    // threadsafe runs the death statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 65,537 vertices is one over the limit; the assertion text must contain 65,536.
    EXPECT_DEATH(
        {
            rig::EngineRig r(GR_Backend::Recording);
            r.Open(64, 32);
            GR_Draw_AllocVerts(GR_PRIM_TRIANGLELIST, nullptr, 24, 65537);
        },
        "65,536");
}

class StderrConsole : public tagIConsole {
public:
    // Console output goes to stderr, where EXPECT_EXIT matches the fatal message.
    void OutputV(const char* fmt, va_list ap) override { vfprintf(stderr, fmt, ap); }
};

TEST(BatcherDeathTest, TwoFailedBufferCreationsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both attempts to create the stream fail; the message shows the 294,912 bytes asked for with
    // nothing allocated, and the process exits with code 1.
    EXPECT_EXIT(
        {
            rig::EngineRig r(GR_Backend::Recording);
            StderrConsole err;
            main_csol = &err;
            r.Open(64, 32);
            gpu::FailNext(gpu::FaultPoint::CreateStream, 2);
            GR_Draw_SetMethod(0);
            GR_Draw_AllocVerts(GR_PRIM_TRIANGLELIST, nullptr, 24, 6);
        },
        ::testing::ExitedWithCode(1),
        "Fatal Error: Can not create vertex buffer of size 294912 bytes\n0 vertex buffers allocated with total size of 0 KB");
}

// The same drawing with each storage method gives the same pixels on OpenGL.
TEST(BatcherGl, EveryMethodDrawsTheSamePixels) {
    // Method 0 sets the reference, and methods 1 and 2 must match it pixel for pixel; each pass
    // opens its own OpenGL rig.
    std::vector<uint32_t> reference;
    for (int method : {0, 1, 2}) {
        rig::EngineRig r;
        ASSERT_TRUE(r.Open(48, 32));
        GR_Draw_SetMethod(method);
        ASSERT_TRUE(GR_D3D_BeginFrame());
        GR_D3D_Clear(0, 1, 0, 0x7);
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(2, 2, 20, 12, false);
        GR_Draw_SetColour(0x00FF00);
        GR_Draw_Circle(30, 20, 8, false);
        GR_Draw_Line(0, 30, 47, 25);
        GR_Draw_LineWidth(5, 16, 20, 28, 3);
        std::vector<uint32_t> px = r.Screen(0, 0, 48, 32);
        GR_D3D_EndFrame(false);
        ASSERT_EQ(px.size(), 48u * 32);
        // (5, 5) lies inside the rectangle from 2,2 to 20,12, drawn with 0x0000FF, which comes out
        // as rig::kRed.
        EXPECT_EQ(px[5 * 48 + 5], rig::kRed) << method;
        if (reference.empty()) reference = px;
        else EXPECT_EQ(px, reference) << "method " << method;
    }
}

}  // namespace

namespace {

// A fixed frame: 400 quads from 4 pages in runs of 100, a shape after each run, one blend change and
// one strip. Its draw calls and texture switches, as the device counts them.
gpu::FrameStats FixedFrame(GR_Backend backend) {
    rig::EngineRig r(backend);
    EXPECT_TRUE(r.Open(64, 48));
    // Each 8 x 8 page is filled with full alpha and 0x40 in byte i % 3.
    int pages[4];
    for (int i = 0; i < 4; ++i) {
        std::vector<uint32_t> px(8 * 8, 0xFF000000u | (0x40u << (8 * (i % 3))));
        pages[i] = GR_Texture_CreatePageFromPixels(8, 8, px.data(), px.size() * 4);
    }
    EXPECT_TRUE(GR_D3D_BeginFrame());
    for (int run = 0; run < 4; ++run) {
        // The blend change comes where the page changes anyway, so it adds no draw of its own.
        if (run == 2) GR_Draw_SetBlendMode(1);
        // The 100 quads of a run share one page and so join into one batch; they are placed on an
        // 8-wide grid.
        for (int q = 0; q < 100; ++q) GR_Texture_Draw(pages[run], static_cast<float>(q % 8), static_cast<float>(q / 8));
        GR_Draw_Rectangle(1, 1, 5, 5, false);
    }
    GR_Prim_Begin(GR_PRIM_TRIANGLESTRIP, -1);
    for (int i = 0; i < 4; ++i) GR_Prim_Vertex(static_cast<float>(i % 2) * 10, static_cast<float>(i / 2) * 10);
    GR_Prim_End();
    GR_D3D_EndFrame(false);
    // Stats are read after the frame ends, from whichever device the rig opened.
    return g_D3D.device->frameStats();
}

TEST(FrameCounters, AFixedFrameCountsTheSameOnBothDevices) {
    gpu::FrameStats recorded = FixedFrame(GR_Backend::Recording);
    gpu::FrameStats gl = FixedFrame(GR_Backend::OpenGL);
    // Four runs, four shapes on the white page, one strip.
    EXPECT_EQ(recorded.drawCalls, 9u);
    EXPECT_EQ(gl.drawCalls, 9u);
    // Unit 0: page, white, page, white, page, white, page, white, none.
    EXPECT_EQ(recorded.textureSwitches, 9u);
    EXPECT_EQ(gl.textureSwitches, 9u);
    EXPECT_EQ(recorded.verticesSubmitted, gl.verticesSubmitted);
    // Six vertices for each of the 400 quads and the 4 rectangles, plus the strip's 4: 2,428 in
    // all.
    EXPECT_EQ(recorded.verticesSubmitted, 400u * 6 + 4 * 6 + 4);
}

}  // namespace

}  // namespace ZK_UNITY_ID
