// The recording device and what both back ends share: vertex layouts and injected faults.
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

#include "Host/Gpu/GpuRecording.h"
#include "Host/Host_KeptBlocks.h"

namespace ZK_UNITY_ID {

namespace {

// Checks the layout code that both back ends share and the recording device's own behaviour. Tests
// cover layouts built from flexible vertex flag words, with offsets and strides in declaration
// order, and the device's caching of those layouts. They also cover the call log and its on/off
// switch, clears and copies kept inside their targets, zeroed new textures even in reused kept
// memory, sample-count filtering, and injected faults. KeptBlocks_Keep is process-wide, so each
// test that turns it on turns it off again at its end. Fault injection works through free
// functions before the driver or device calls it affects.
struct LayoutCase {
    uint32_t fvf;
    bool ok;
    int stride;
    std::vector<std::array<int, 4>> elements;   // offset, type, usage, usage index
};

// Each element's offset is the running sum of the sizes before it. In 0x142, the three-float
// position takes bytes 0 to 11, the colour takes 12 to 15 and the two-float texture set takes 16
// to 23, giving stride 24.
TEST(GpuLayout, FlexibleFlagsGiveElementsInDeclarationOrder) {
    using namespace gpu;
    // In 0x0D2 a normal follows the position, and two colours share usage COLOUR with indices 0
    // and 1, giving 12 + 12 + 4 + 4 = 32 bytes. In 0x40202 the texture sets take 8 and 12 bytes
    // after the position, also giving 32.
    const LayoutCase cases[] = {
        {0x142, true, 24, {{0, VT_FLOAT3, VU_POSITION, 0}, {12, VT_COLOUR, VU_COLOUR, 0}, {16, VT_FLOAT2, VU_TEXCOORD, 0}}},
        {0x042, true, 16, {{0, VT_FLOAT3, VU_POSITION, 0}, {12, VT_COLOUR, VU_COLOUR, 0}}},
        {0x044, true, 20, {{0, VT_FLOAT4, VU_POSITIONT, 0}, {16, VT_COLOUR, VU_COLOUR, 0}}},
        {0x0D2, true, 32, {{0, VT_FLOAT3, VU_POSITION, 0}, {12, VT_FLOAT3, VU_NORMAL, 0}, {24, VT_COLOUR, VU_COLOUR, 0},
                           {28, VT_COLOUR, VU_COLOUR, 1}}},
        // Two texture sets, the second of three floats (size code 1 in bits 18-19).
        {0x40202, true, 32, {{0, VT_FLOAT3, VU_POSITION, 0}, {12, VT_FLOAT2, VU_TEXCOORD, 0},
                             {20, VT_FLOAT3, VU_TEXCOORD, 1}}},
        {0x006, false, 0, {}},    // blend weights
        {0x902, false, 0, {}},    // nine texture sets
    };
    for (const LayoutCase& c : cases) {
        VertexLayout l;
        // When LayoutFromFlags returns false the case is not supported and the layout's contents
        // are not checked; the flag word is printed in hex on any mismatch.
        ASSERT_EQ(LayoutFromFlags(c.fvf, &l), c.ok) << std::hex << c.fvf;
        if (!c.ok) continue;
        EXPECT_EQ(l.stride, c.stride) << std::hex << c.fvf;
        ASSERT_EQ(l.count, static_cast<int>(c.elements.size())) << std::hex << c.fvf;
        for (int i = 0; i < l.count; ++i) {
            std::array<int, 4> got = {l.elements[i].offset, l.elements[i].type, l.elements[i].usage,
                                      l.elements[i].usageIndex};
            EXPECT_EQ(got, c.elements[i]) << std::hex << c.fvf << " element " << i;
        }
    }
}

TEST(GpuLayout, DeviceKeepsOneLayoutPerFlagWordAndChecksDeclarations) {
    gpu::RecordingDevice d(gpu::DeviceSettings{8, 8});
    // Equal pointers for the same flag word show that the device builds each layout once and hands
    // back the same object afterwards; a word it cannot convert gives null.
    EXPECT_EQ(d.layoutFromFlags(0x142), d.layoutFromFlags(0x142));
    EXPECT_EQ(d.layoutFromFlags(0x006), nullptr);
    // Stride is the end of the last element: a two-float position at 0 (8 bytes) plus a four-byte
    // colour at 8 gives 12.
    gpu::VertexElement e[2] = {{0, gpu::VT_FLOAT2, gpu::VU_POSITION, 0}, {8, gpu::VT_UBYTE4, gpu::VU_COLOUR, 0}};
    const gpu::VertexLayout* l = d.createLayout(e, 2);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->stride, 12);
    // Type 9 is not accepted, so the whole declaration is refused.
    e[1].type = 9;
    EXPECT_EQ(d.createLayout(e, 2), nullptr);
}

// Binding a texture at colour target 1 leaves the back buffer bound as well, so one clear must
// reach both, and only inside the viewport.
TEST(GpuRecording, ClearCoversTheViewportOfEveryBoundTarget) {
    gpu::RecordingDevice d(gpu::DeviceSettings{8, 6});
    gpu::Texture* t = d.createTexture({8, 6, gpu::PixelFormat::BGRA8, true, 0});
    d.setColourTarget(1, t);
    d.setViewport(2, 1, 3, 2, 0, 1);
    d.clear(gpu::ClearColour, 0xFF00FF00u, 1, 0);
    for (gpu::Texture* target : {d.backBuffer(), t}) {
        std::vector<uint32_t> px(48);
        ASSERT_TRUE(d.download(target, 0, 0, 8, 6, px.data()));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(px[y * 8 + x], (x >= 2 && x < 5 && y >= 1 && y < 3) ? 0xFF00FF00u : 0u) << x << "," << y;
    }
}

TEST(GpuRecording, RecordsCallsInOrderAndKeepsStates) {
    gpu::RecordingDevice d(gpu::DeviceSettings{8, 8});
    d.beginFrame();
    d.setRenderState(gpu::RS_ZENABLE, 1);
    d.clear(gpu::ClearColour | gpu::ClearDepth, 0x12345678u, 1, 0);
    const uint8_t vertices[4 * 24] = {};
    // Four vertices of 24 bytes each match the stride of the 0x142 layout.
    d.drawInline(gpu::Primitive::TriangleStrip, d.layoutFromFlags(0x142), vertices, 24, 4);
    d.endFrame();
    EXPECT_TRUE(d.present());
    std::vector<gpu::Op> ops;
    for (const gpu::Call& c : d.calls()) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<gpu::Op>{gpu::Op::BeginFrame, gpu::Op::RenderState, gpu::Op::Clear, gpu::Op::Draw,
                                         gpu::Op::EndFrame, gpu::Op::Present}));
    // Field e of a clear call keeps its colour, so the third call carries 0x12345678.
    EXPECT_EQ(d.calls()[2].e, 0x12345678u);
    EXPECT_EQ(d.renderState(gpu::RS_ZENABLE), 1u);
    // Frame statistics count one draw call and its four vertices.
    EXPECT_EQ(d.frameStats().drawCalls, 1u);
    EXPECT_EQ(d.frameStats().verticesSubmitted, 4u);
    EXPECT_EQ(d.presents(), 1);
}

// With the log off the device still draws, counts and keeps its states, and logs nothing; turned on
// again it logs from there, the draws' bytes with them.
TEST(GpuRecording, TheLogSwitchStopsOnlyTheLog) {
    gpu::RecordingDevice d(gpu::DeviceSettings{8, 8});
    const uint8_t vertices[4 * 24] = {1, 2, 3};
    // Bit 0 of the colour sets the depth-enable state, so each frame leaves a state that tells the
    // two frames apart.
    const auto frame = [&](uint32_t colour) {
        d.beginFrame();
        d.setRenderState(gpu::RS_ZENABLE, colour & 1);
        d.clear(gpu::ClearColour, colour, 1, 0);
        d.drawInline(gpu::Primitive::TriangleStrip, d.layoutFromFlags(0x142), vertices, 24, 4);
        d.endFrame();
        EXPECT_TRUE(d.present());
    };
    // Only the log is turned off; the frame below still changes the device's states and pixels.
    d.keepCalls(false);
    frame(0xFF000001u);
    EXPECT_TRUE(d.calls().empty());
    // No draw bytes are kept while logging is off.
    EXPECT_EQ(d.drawCount(), 0u);
    EXPECT_EQ(d.renderState(gpu::RS_ZENABLE), 1u);
    EXPECT_EQ(d.frameStats().drawCalls, 1u);
    EXPECT_EQ(d.presents(), 1);
    uint32_t px = 0;
    ASSERT_TRUE(d.download(d.backBuffer(), 3, 3, 1, 1, &px));
    // 0xFF000001 has bit 0 set, which explains the depth state of 1 above, and the unlogged clear
    // still coloured the back buffer.
    EXPECT_EQ(px, 0xFF000001u);

    d.keepCalls(true);
    frame(0xFF000002u);
    // The six calls are only the second frame's, in the same order as in the test above.
    EXPECT_EQ(d.calls().size(), 6u);
    EXPECT_EQ(d.calls()[2].e, 0xFF000002u);
    ASSERT_EQ(d.drawCount(), 1u);
    EXPECT_EQ(d.drawVertices(0), std::vector<uint8_t>(vertices, vertices + sizeof vertices));
    // 0xFF000002 has bit 0 clear, so the state is now 0.
    EXPECT_EQ(d.renderState(gpu::RS_ZENABLE), 0u);
}

TEST(GpuRecording, UploadDownloadAndCopyStayInsideTheirTextures) {
    gpu::RecordingDevice d(gpu::DeviceSettings{8, 8});
    gpu::Texture* a = d.createTexture({4, 4});
    gpu::Texture* b = d.createTexture({4, 4});
    // The third value of each row is padding that the 12-byte pitch skips, so the uploaded rows
    // are (1, 2) and (3, 4).
    const uint32_t src[2 * 3] = {1, 2, 0xEE, 3, 4, 0xEE};   // two pixels a row, rows 12 bytes apart
    ASSERT_TRUE(d.upload(a, 1, 1, 2, 2, src, 12));
    // A 2 by 2 block at (3,3) would reach column and row 4 of a 4 by 4 texture, so the upload is
    // refused.
    EXPECT_FALSE(d.upload(a, 3, 3, 2, 2, src, 12));
    // Copying a's block at (1,1) to b's corner moves the uploaded 2 by 2 block unchanged.
    ASSERT_TRUE(d.copy(b, 0, 0, a, 1, 1, 2, 2));
    uint32_t out[4];
    ASSERT_TRUE(d.download(b, 0, 0, 2, 2, out));
    EXPECT_EQ(std::vector<uint32_t>(out, out + 4), (std::vector<uint32_t>{1, 2, 3, 4}));
    // Columns 3 and 4 exceed b's width of 4, so the download fails.
    EXPECT_FALSE(d.download(b, 3, 0, 2, 1, out));
}

// A new texture reads back zero everywhere, also where a destroyed one's written pixels were.
TEST(GpuRecording, ANewTextureIsClearEvenInAFreedTexturesMemory) {
    gpu::RecordingDevice d(gpu::DeviceSettings{8, 8});
    // With large blocks kept, the 1024-sided texture's storage is the freed one's.
    for (bool keep : {false, true}) {
        KeptBlocks_Keep(keep);
        for (int side : {4, 64, 1024}) {
            // The old texture is filled entirely with a marker value before it is freed, so any
            // leftover would show in the fresh one.
            gpu::Texture* old = d.createTexture({side, side});
            ASSERT_NE(old, nullptr);
            const std::vector<uint32_t> full(static_cast<size_t>(side) * side, 0xDEADBEEFu);
            ASSERT_TRUE(d.upload(old, 0, 0, side, side, full.data(), side * 4));
            d.destroy(old);
            if (keep && side == 1024) {
                EXPECT_EQ(KeptBlocks_Held(), 1u) << "the freed storage is held";
            }
            gpu::Texture* fresh = d.createTexture({side, side});
            ASSERT_NE(fresh, nullptr);
            // The buffer starts at 1 so a download that left it untouched cannot pass as zeros.
            std::vector<uint32_t> out(full.size(), 1);
            ASSERT_TRUE(d.download(fresh, 0, 0, side, side, out.data()));
            EXPECT_EQ(std::count(out.begin(), out.end(), 0u), static_cast<std::ptrdiff_t>(out.size()))
                << side << (keep ? ", blocks kept" : "");
            d.destroy(fresh);
        }
    }
    // Kept blocks are switched back off because the setting outlives this test.
    KeptBlocks_Keep(false);
}

// In a freed texture's kept memory, a new texture shows what was written into it and zero
// elsewhere, whether the first write covers every pixel (an upload or a clear of the whole texture,
// which skip clearing it first) or only some.
TEST(GpuRecording, InAFreedTexturesMemoryANewTextureShowsOnlyWhatItsFirstWriteWrote) {
    // One 1024 by 1024 texture is 4 MiB, the size this test expects to be held as a kept block.
    constexpr int kSide = 1024;
    constexpr uint32_t kOld = 0xDEADBEEFu, kNew = 0xFF102030u;
    struct Case {
        const char* what;
        int x, y, w, h;   // the part the first write covers
        bool upload;      // an upload; otherwise a clear of that viewport
    };
    const Case cases[] = {
        {"an upload of every pixel", 0, 0, kSide, kSide, true},
        {"an upload of two rows", 0, 5, kSide, 2, true},
        {"an upload of a small square", 3, 4, 2, 2, true},
        {"a clear of every pixel", 0, 0, kSide, kSide, false},
        {"a clear of a viewport", 10, 20, 30, 40, false},
    };
    // Keeping is turned on before the device exists, so every texture it creates and frees here
    // can be held.
    KeptBlocks_Keep(true);
    gpu::RecordingDevice d(gpu::DeviceSettings{8, 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reuses the same spec for the old and fresh texture so the fresh one can take
        // the freed storage; the fourth field is set only for the clear cases.
        const gpu::TextureSpec spec{kSide, kSide, gpu::PixelFormat::BGRA8, !c.upload, 0};
        gpu::Texture* old = d.createTexture(spec);
        ASSERT_NE(old, nullptr);
        const std::vector<uint32_t> dirty(static_cast<size_t>(kSide) * kSide, kOld);
        ASSERT_TRUE(d.upload(old, 0, 0, kSide, kSide, dirty.data(), kSide * 4));
        d.destroy(old);
        // Exactly one block held confirms the fresh texture below can reuse the dirty storage.
        ASSERT_EQ(KeptBlocks_Held(), 1u);
        gpu::Texture* fresh = d.createTexture(spec);
        ASSERT_NE(fresh, nullptr);
        if (c.upload) {
            const std::vector<uint32_t> part(static_cast<size_t>(c.w) * c.h, kNew);
            ASSERT_TRUE(d.upload(fresh, c.x, c.y, c.w, c.h, part.data(), c.w * 4));
        } else {
            // The fresh texture is bound as target 0 only for this clear, then unbound, so later
            // cases start without a bound target.
            d.setColourTarget(0, fresh);
            d.setViewport(c.x, c.y, c.w, c.h, 0, 1);
            d.clear(gpu::ClearColour, kNew, 1, 0);
            d.setColourTarget(0, nullptr);
        }
        // Again 1 rather than 0, so untouched output would be caught.
        std::vector<uint32_t> out(dirty.size(), 1);
        ASSERT_TRUE(d.download(fresh, 0, 0, kSide, kSide, out.data()));
        size_t wrong = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // Every pixel must be kNew inside the written part and 0 outside; any leftover
                // kOld, or a missed write, adds to the count.
                wrong += out[static_cast<size_t>(y) * kSide + x] != (inside ? kNew : 0u);
            }
        EXPECT_EQ(wrong, 0u);
        d.destroy(fresh);
    }
    KeptBlocks_Keep(false);
}

// The device offers only 2 and 4 samples. Any other request, including 8, the non-powers of two 6
// and 3, and 0 or -4, is taken as 0, while the request itself still succeeds.
TEST(GpuRecording, OnlyOfferedPowerOfTwoSampleCountsAreTaken) {
    auto driver = gpu::OpenRecordingDriver();
    std::string error;
    auto d = driver->createDevice({8, 8}, &error);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->caps().sampleCountMask, 2u | 4u);
    struct Case {
        int samples, taken;
    } cases[] = {{2, 2}, {4, 4}, {8, 0}, {6, 0}, {3, 0}, {0, 0}, {-4, 0}};
    for (const Case& c : cases) {
        gpu::DeviceSettings s{8, 8};
        s.samples = c.samples;
        // Reconfiguring succeeds even when the sample count is refused, and the settings then
        // record 0.
        ASSERT_TRUE(d->reconfigure(s));
        EXPECT_EQ(d->settings().samples, c.taken) << c.samples;
        gpu::TextureSpec t{4, 4};
        t.colourTarget = true;
        t.samples = c.samples;
        // The same filtering applies to colour-target textures and depth buffers as to the device
        // settings.
        gpu::Texture* target = d->createTexture(t);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->samples, c.taken) << c.samples;
        gpu::DepthBuffer* depth = d->createDepthBuffer(4, 4, gpu::DepthFormat::D24S8, c.samples);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->samples, c.taken) << c.samples;
        d->destroy(target);
        d->destroy(depth);
    }
}

TEST(GpuRecording, FaultsFailTheNextOperationsOnly) {
    auto driver = gpu::OpenRecordingDriver();
    std::string error;
    // A count of 2 fails exactly the next two device creations; the third succeeds.
    gpu::FailNext(gpu::FaultPoint::CreateDevice, 2);
    EXPECT_EQ(driver->createDevice({8, 8}, &error), nullptr);
    EXPECT_EQ(driver->createDevice({8, 8}, &error), nullptr);
    auto d = driver->createDevice({8, 8}, &error);
    ASSERT_NE(d, nullptr);
    gpu::FailNext(gpu::FaultPoint::Reset);
    // A failed reset leaves the back buffer at its old width of 8; the next attempt has no fault
    // pending and resizes it to 16.
    EXPECT_FALSE(d->reconfigure({16, 16}));
    EXPECT_EQ(d->backBuffer()->width, 8);
    EXPECT_TRUE(d->reconfigure({16, 16}));
    EXPECT_EQ(d->backBuffer()->width, 16);
    gpu::FailNext(gpu::FaultPoint::CreateTexture);
    // Clearing faults cancels the pending texture failure before any creation uses it.
    gpu::ClearFaults();
    EXPECT_NE(d->createTexture({2, 2}), nullptr);
}

}  // namespace

}  // namespace ZK_UNITY_ID
