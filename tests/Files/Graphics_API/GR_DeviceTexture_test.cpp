// Device textures and texture pages on the recording device: image data, sizes, on-demand
// creation, binding, render targets.
#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Host_KeptBlocks.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "images/ImageFiles.h"

namespace ZK_UNITY_ID {

namespace {

// Fixture on the recording backend at 64 x 32: every device call is logged, so tests can count
// calls by kind and download what a texture holds.
class Textures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        // Pending batches are flushed before the log is cleared, so calls left over from Open do
        // not count against the first test.
        GR_Draw_Flush();
        d->clearCalls();
    }
    // The on-demand option is a global that outlives the fixture, so it is turned off here even
    // when a test fails with it on.
    void TearDown() override { g_OptCreateTexturesOnDemand = false; }
    // Downloads the top-left w x h block of the texture's device copy as 32-bit words; a failed
    // download is reported and leaves the zeros the vector started with.
    std::vector<uint32_t> Read(DeviceTexture* t, int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        EXPECT_TRUE(d->download(t->texture, 0, 0, w, h, px.data()));
        return px;
    }
    // Counts logged calls of one kind since the last clearCalls; each match adds the bool as 1.
    int Count(gpu::Op op) const {
        int n = 0;
        for (const gpu::Call& c : d->calls()) n += c.op == op;
        return n;
    }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

TEST_F(Textures, RawImagesReachTheDeviceInItsPixelOrder) {
    // Format 0 is four bytes a pixel and gives A8R8G8B8; the bytes 10, 20, 30, 40 come back from
    // the device as 30, 20, 10, 40, the first and third swapped.
    std::vector<uint8_t> raw32 = zkimage::Raw(1, 1, 0, {10, 20, 30, 40});
    DeviceTexture* t = GR_Texture_CreateFromImage(raw32.data(), raw32.size(), nullptr, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, GR_TEXFMT_A8R8G8B8);
    uint32_t word = Read(t, 1, 1)[0];
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{30, 20, 10, 40}));
    // The 10 at byte 16 of raw32 is still there after creation, so the swap into device order
    // leaves the caller's buffer as it was.
    EXPECT_EQ(raw32[16], 10) << "the data itself is left as it was";

    // Format 1 gives A4R4G4B4: the bytes CD, AB are kept as the word 0xDCBA, and the device widens
    // each nibble into a byte by repeating it, so the D nibble becomes 0xDD in the top byte.
    std::vector<uint8_t> raw16 = zkimage::Raw(1, 1, 1, {0xCD, 0xAB});
    DeviceTexture* t16 = GR_Texture_CreateFromImage(raw16.data(), raw16.size(), nullptr, 0);
    ASSERT_NE(t16, nullptr);
    EXPECT_EQ(t16->format, GR_TEXFMT_A4R4G4B4);
    uint16_t stored;
    std::memcpy(&stored, t16->pixels, 2);
    EXPECT_EQ(stored, 0xDCBA);
    EXPECT_EQ(Read(t16, 1, 1)[0], 0xDDCCBBAAu) << "each nibble in its own channel";

    struct Bad {
        const char* name;
        std::vector<uint8_t> data;
    };
    // Four by four at four bytes a pixel needs 64 bytes of pixels; 63 leaves the last one short.
    std::vector<uint8_t> shortRaw = zkimage::Raw(4, 4, 0, std::vector<uint8_t>(63));
    const Bad bad[] = {
        {"pixel format 2", zkimage::Raw(1, 1, 2, {1, 2, 3, 4})},
        {"pixels cut short", shortRaw},
        {"sizes whose product overflows 32 bits", zkimage::Raw(0x10000, 0x10000, 0, {1, 2, 3, 4})},
        {"a header only", {'R', 'A', 'W', ' ', 1, 0}},
        {"neither RAW nor PNG", {'G', 'I', 'F', '8', '9', 'a'}},
    };
    // Each bad input gives null: an unknown pixel format, too few pixel bytes, 0x10000 x 0x10000 =
    // 2^32 which wraps a 32-bit product to 0, a bare six-byte header, and data matching neither
    // the RAW nor the PNG signature.
    for (const Bad& b : bad) EXPECT_EQ(GR_Texture_CreateFromImage(b.data.data(), b.data.size(), nullptr, 0), nullptr) << b.name;
}

TEST_F(Textures, PagesRoundToPowersOfTwoWithinTheSmallerMaximumSide) {
    // A 100 x 60 white image becomes a page whose texture is 128 x 64, the next power of two on
    // each side, while the page keeps the image's width 100 and texel sizes of 1/128 and 1/64.
    std::vector<uint8_t> raw = zkimage::Raw(100, 60, 0, std::vector<uint8_t>(100 * 60 * 4, 0xFF));
    int id = GR_Texture_CreatePage(raw.data(), raw.size(), 0, false);
    TexturePage* p = GR_Texture_GetPage(id);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->texture, nullptr);
    EXPECT_EQ(p->texture->width, 128);
    EXPECT_EQ(p->texture->height, 64);
    EXPECT_EQ(p->width, 100);
    EXPECT_FLOAT_EQ(p->texelWidth, 1.0f / 128);
    EXPECT_FLOAT_EQ(p->texelHeight, 1.0f / 64);
    std::vector<uint32_t> px = Read(p->texture, 128, 64);
    // Pixel (99, 59) is the image's bottom-right corner and reads white; one column further, (100,
    // 59) is padding and reads zero.
    EXPECT_EQ(px[59 * 128 + 99], 0xFFFFFFFFu);
    EXPECT_EQ(px[59 * 128 + 100], 0u) << "the image fills the top-left 100 x 60";

    // With caps of 4096 x 2048 the maximum side is the smaller, 2048, and a 3000-wide request
    // comes out 2048 wide.
    gpu::Caps caps = d->caps();
    caps.maxTextureWidth = 4096;
    caps.maxTextureHeight = 2048;
    d->overrideCaps(caps);
    EXPECT_EQ(GR_Texture_MaxSize(), 2048);
    DeviceTexture* wide = GR_Texture_Create(3000, 10, 0, GR_TEXFMT_A8R8G8B8);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, 2048);
    // A maximum height of 0 does not make the maximum 0; the size reads 8192 here.
    caps.maxTextureHeight = 0;
    d->overrideCaps(caps);
    EXPECT_EQ(GR_Texture_MaxSize(), 8192);
}

// A texture made from an image, in a freed block's kept memory: its pixels and its device copy hold
// the image and zero wherever the image does not reach (a texture rounded up past the image), and
// nothing of what the memory held before.
TEST_F(Textures, AnImagesTextureInReusedMemoryHoldsTheImageAndZeroBesideIt) {
    struct Case {
        int width, height;   // the image's; the texture is 1024 x 1024
    };
    // One image fits the 1024 x 1024 texture exactly; the others leave a strip on the right, at
    // the bottom or both, which must come out zero.
    const Case cases[] = {{1024, 1024}, {1000, 1024}, {1024, 1000}, {600, 700}};
    // Kept-block mode is on only for the loop, so the block freed at the start of each case can be
    // the one the texture's pixels take; it is switched off afterwards for later tests.
    KeptBlocks_Keep(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        // The block a 1024-sided texture's pixels take, left full of another picture.
        void* before = MM_Alloc(1024 * 1024 * 4 + 16);
        // Filling with 0xA5 makes any byte the texture leaves unwritten differ from both the image
        // and the zero padding.
        std::memset(before, 0xA5, 1024 * 1024 * 4 + 16);
        MM_Free(before);
        std::vector<uint32_t> image(static_cast<size_t>(c.width) * c.height);
        // Each pixel is opaque and carries its index in the low bits, so pixels differ from each
        // other, and even index 0 (0xFF000000) differs from padding.
        for (size_t i = 0; i < image.size(); ++i) image[i] = 0xFF000000u | static_cast<uint32_t>(i);
        DeviceTexture* t = GR_Texture_CreateFromPixels(image.data(), c.width, c.height, nullptr);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->width, 1024);
        ASSERT_EQ(t->height, 1024);
        const std::vector<uint32_t> device = Read(t, 1024, 1024);
        size_t wrongPixels = 0, wrongDevice = 0;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x) {
                // Inside the image the wanted word is the image pixel at row stride c.width;
                // outside it is zero. For 600 x 700, (599, 699) wants image[699 * 600 + 599] and
                // (600, 0) wants 0.
                const uint32_t want = x < c.width && y < c.height ? image[static_cast<size_t>(y) * c.width + x] : 0u;
                uint32_t word;
                // The CPU-side pixels use the texture's 1024-pixel stride, 4 bytes a pixel, not
                // the image's width.
                std::memcpy(&word, t->pixels + (static_cast<size_t>(y) * 1024 + x) * 4, 4);
                // Mismatches are counted rather than asserted pixel by pixel, so a bad case gives
                // one message instead of up to a million.
                wrongPixels += word != want;
                wrongDevice += device[static_cast<size_t>(y) * 1024 + x] != want;
            }
        EXPECT_EQ(wrongPixels, 0u);
        EXPECT_EQ(wrongDevice, 0u);
        // Each texture is freed before the next case allocates and fills a new block.
        GR_Texture_Free(t);
    }
    KeptBlocks_Keep(false);
}

TEST_F(Textures, OnDemandTexturesAreMadeWhenUsedAndFlushedAgain) {
    // With the option on, creation keeps the data but makes no device texture, and the size stays
    // the image's 3 x 2 instead of rounding up.
    g_OptCreateTexturesOnDemand = true;
    std::vector<uint8_t> raw = zkimage::Raw(3, 2, 0, std::vector<uint8_t>(24, 0x80));
    DeviceTexture* t = GR_Texture_CreateFromImage(raw.data(), raw.size(), nullptr, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texture, nullptr);
    EXPECT_EQ(t->width, 3) << "no rounding on demand";
    // Binding creates the device texture; every byte was 0x80, so the pixel reads 0x80808080 in
    // any channel order.
    GR_Texture_Bind(0, t);
    ASSERT_NE(t->texture, nullptr);
    EXPECT_EQ(Read(t, 1, 1)[0], 0x80808080u);
    // A batch using t is queued before the flush; after the flush drops the device texture,
    // drawing the batch must leave stage 0 empty rather than bound to the dropped one.
    GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, t, 6);
    GR_Texture_Flush(t);
    EXPECT_EQ(t->texture, nullptr);
    GR_Draw_Flush();
    EXPECT_EQ(d->boundTexture(0), nullptr) << "the flushed texture is no longer the batch's";
    // Prefetch rebuilds the device texture without a bind.
    GR_Texture_Prefetch(t);
    EXPECT_NE(t->texture, nullptr);
    // With the option off again, a flush leaves the device texture in place.
    g_OptCreateTexturesOnDemand = false;
    GR_Texture_Flush(t);
    EXPECT_NE(t->texture, nullptr) << "flushing is for on-demand textures only";
}

TEST_F(Textures, BindingCoversStagesZeroToEightAndCountsSwitches) {
    const uint32_t px = 0xFFFFFFFFu;
    // Two 1 x 1 white textures that differ only by identity, which is what the switch count sees.
    DeviceTexture* a = GR_Texture_CreateFromPixels(&px, 1, 1, nullptr);
    DeviceTexture* b = GR_Texture_CreateFromPixels(&px, 1, 1, nullptr);
    // The five binds after this snapshot, one to the ignored stage 9 and one repeating b on stage
    // 0, must add three switches.
    int before = g_GRTextureSwitches;
    GR_Texture_Bind(8, a);
    EXPECT_EQ(d->boundTexture(8), a->texture);
    // The log is cleared after the stage-8 bind so only calls from the stage-9 bind are counted.
    d->clearCalls();
    GR_Texture_Bind(9, b);
    EXPECT_EQ(Count(gpu::Op::BindTexture), 0) << "stage 9 does nothing";
    GR_Texture_Bind(0, b);
    GR_Texture_Bind(0, b);
    GR_Texture_Bind(0, a);
    EXPECT_EQ(g_GRTextureSwitches - before, 3);
}

TEST_F(Textures, TargetsStackEightDeepAndResolveOncePerDrawing) {
    // A render target is made at its requested 16 x 16.
    DeviceTexture* rt = GR_Texture_Create(16, 16, GR_TEX_RENDERTARGET, GR_TEXFMT_A8R8G8B8);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width, 16);
    // Eight pushes succeed and the ninth is refused; PopAll then brings the depth back to 0.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_Target_Push()) << i;
    EXPECT_FALSE(GR_Target_Push()) << "the ninth";
    GR_Target_PopAll();
    EXPECT_EQ(GR_Target_Depth(), 0);

    // Drawing into rt while it is the target leaves it needing a resolve; the first bind of rt as
    // a texture does the one resolve and the second bind adds none.
    GR_Target_Push();
    ASSERT_TRUE(GR_Target_Set(0, rt));
    GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, nullptr, 6);
    GR_Target_Pop();
    d->clearCalls();
    GR_Texture_Bind(1, rt);
    GR_Texture_Bind(1, rt);
    EXPECT_EQ(Count(gpu::Op::Resolve), 1);

    // rt is set as a target with a second level pushed above it, so it is still on the stack when
    // freed.
    GR_Target_Push();
    GR_Target_Set(0, rt);
    GR_Target_Push();
    // Headless mode is on for the free; the refusal text is read back with Error_LastText and the
    // run carries on.
    g_OptHeadless = true;
    GR_Texture_Free(rt);
    EXPECT_NE(std::string(Error_LastText()).find("Cannot free this surface - call surface_reset_target before calling surface_free"),
              std::string::npos);
    EXPECT_NE(rt->texture, nullptr) << "kept";
    GR_Target_PopAll();
    // The free is repeated once no level is left on the stack.
    GR_Texture_Free(rt);
}

TEST_F(Textures, FloatSurfacesReadTheirChannelWithTheOthersAtOne) {
    // Format argument 2 gives a 32-bit float single-channel texture, and 1 below gives a 16-bit
    // one.
    int id = GR_Texture_CreatePageEmpty(4, 4, true, 2);
    DeviceTexture* t = GR_Texture_GetObject(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, GR_TEXFMT_R32F);
    // Only the first of the 16 floats is 0.2; the rest are zero, and only pixel (0, 0) is read.
    const float v[16] = {0.2f};
    ASSERT_TRUE(GR_Texture_Upload(t, 0, 4, 4, v));
    // The float channel is red: 0.2 x 255 = 51 = 0x33 in the red byte of the ARGB word, while
    // alpha, green and blue read 0xFF.
    EXPECT_EQ(Read(t, 1, 1)[0], 0xFF33FFFFu);
    EXPECT_EQ(GR_Texture_GetObject(GR_Texture_CreatePageEmpty(4, 4, true, 1))->format, GR_TEXFMT_R16F);
}

TEST_F(Textures, PngPagesDecodeWithTheImageSizeAndRefuseDamage) {
    // Three RGBA pixels: opaque red, half-transparent green, fully transparent blue.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
    std::vector<uint8_t> png = zkimage::Png(3, 1, rgba);
    // The 3 x 1 page keeps width 3 while its texture rounds to 4; RGBA bytes read back as ARGB
    // words, so (0, 255, 0, 128) becomes 0x8000FF00.
    int id = GR_Texture_CreatePage(png.data(), png.size(), 0, false);
    TexturePage* p = GR_Texture_GetPage(id);
    ASSERT_NE(p->texture, nullptr);
    EXPECT_EQ(p->width, 3);
    EXPECT_EQ(p->texture->width, 4);
    std::vector<uint32_t> px = Read(p->texture, 3, 1);
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0x000000FFu}));
    // Grey and palette-free RGB images get an opaque alpha.
    std::vector<uint8_t> grey = zkimage::PngOfType(2, 1, 0, 8, {0x40, 0xC0});
    int w, h;
    // The decoded buffer is read before GR_PNG_Release; grey 0xC0 fills all three colour channels,
    // giving 0xFFC0C0C0.
    uint32_t* g = GR_PNG_Decode(grey.data(), grey.size(), &w, &h, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g[1], 0xFFC0C0C0u);
    GR_PNG_Release();

    // The first half of a valid PNG, refused whole.
    std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    EXPECT_EQ(GR_Texture_CreateFromImage(cut.data(), cut.size(), nullptr, 0), nullptr);
    // By the PNG layout the header width sits big-endian in bytes 16 to 19 and the chunk's CRC in
    // bytes 29 to 32, taken over its 4-byte type and 13 data bytes from byte 12; recomputing the
    // CRC leaves the size as the only thing to refuse.
    std::vector<uint8_t> huge = zkimage::Png(1, 1, {0, 0, 0, 0});
    huge[16] = 0;
    huge[17] = 0;
    huge[18] = 0x40;   // width 16,385
    huge[19] = 1;
    uint32_t crc = static_cast<uint32_t>(crc32(0, huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    // The size query fails, leaves w at -1 and logs the decoder's error line.
    EXPECT_FALSE(GR_PNG_GetSize(huge.data(), huge.size(), &w, &h, false));
    EXPECT_EQ(w, -1);
    bool errorLine = false;
    for (const std::string& l : r.Lines()) errorLine |= l == "ReadPNG :: a PNG error occured";
    EXPECT_TRUE(errorLine);
}

// Without a device (a headless run) no texture can be made, so image data is not decoded for one:
// damaged data shows it, since a decode would report the damage.
TEST_F(Textures, WithoutADeviceImagesAreNotDecodedForTexturesThatCannotBeMade) {
    // Clears the device pointer for its scope and restores it in the destructor, which also runs
    // when an ASSERT in the loop returns early, so later tests keep the device.
    struct NoDevice {
        gpu::Device* kept = g_D3D.device;
        NoDevice() { g_D3D.device = nullptr; }
        ~NoDevice() { g_D3D.device = kept; }
    };
    const std::vector<uint8_t> png = zkimage::Png(3, 1, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0});
    const std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::vector<uint8_t> raw = zkimage::Raw(3, 2, 0, std::vector<uint8_t>(24, 0x80));
    const std::vector<uint8_t> other = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    {
        NoDevice headless;
        // Valid PNG, damaged PNG, RAW and unknown data alike: no texture from any, but a page is
        // still made for each with a null texture.
        for (const std::vector<uint8_t>* image : {&png, &cut, &raw, &other}) {
            EXPECT_EQ(GR_Texture_CreateFromImage(image->data(), image->size(), nullptr, 0), nullptr);
            const int id = GR_Texture_CreatePage(image->data(), image->size(), 0, false);
            ASSERT_TRUE(GR_Texture_Exists(id)) << "the page is made without its texture";
            EXPECT_EQ(GR_Texture_GetPage(id)->texture, nullptr);
        }
    }
    // No decode error was logged while headless, showing nothing was decoded.
    for (const std::string& l : r.Lines()) {
        EXPECT_NE(l, "ReadPNG :: a PNG error occured");
        EXPECT_NE(l, "Not a PNG");
    }
    // With the device back the same damaged data is decoded, and refused as before.
    EXPECT_EQ(GR_Texture_CreateFromImage(cut.data(), cut.size(), nullptr, 0), nullptr);
    const std::vector<std::string> lines = r.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ReadPNG :: a PNG error occured"), lines.end());
    // The undamaged PNG now gives a texture with the same ARGB words as the page test reads.
    DeviceTexture* t = GR_Texture_CreateFromImage(png.data(), png.size(), nullptr, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Read(t, 3, 1), (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0x000000FFu}));
}

TEST_F(Textures, PixelTransfersClipAsTheyShould) {
    const uint32_t px[4] = {1, 2, 3, 4};
    // The 2 x 2 texture holds 1, 2 on row 0 and 3, 4 on row 1.
    DeviceTexture* t = GR_Texture_CreateFromPixels(px, 2, 2, nullptr);
    // Past the right edge: zeros.
    uint32_t* block = GR_Surface_ReadPixels(t, 1, 0, 3, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(block, block + 6), (std::vector<uint32_t>{2, 0, 0, 4, 0, 0}));
    MM_Free(block);
    // Source x -3: from source 0 to destination x + 3, three pixels narrower.
    DeviceTexture* dst = GR_Texture_Create(8, 1, GR_TEX_RENDERTARGET, GR_TEXFMT_A8R8G8B8);
    // A 5-wide copy from source x -3 drops the three columns left of the source, leaving two
    // pixels, 1 and 2, written at destination x 3 and 4; the copy also sets GR_TEX_RESOLVE on the
    // target.
    GR_Surface_CopyRect(dst, 0, 0, t, -3, 0, 5, 1);
    std::vector<uint32_t> out = Read(dst, 8, 1);
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 0, 0, 1, 2, 0, 0, 0}));
    EXPECT_TRUE(dst->flags & GR_TEX_RESOLVE);
}

TEST_F(Textures, BuiltInImagesAreTheParticleShapesFontAndSplashImages) {
    GR_BuiltinImages_Register();
    // The table starts with a 4-byte entry count, 18; a pointer 100 bytes in is inside the table
    // and one byte before it is not.
    const uint8_t* table = GR_BuiltinImageTable();
    uint32_t count;
    std::memcpy(&count, table, 4);
    EXPECT_EQ(count, 18u);
    EXPECT_TRUE(GR_Texture_InBuiltinImages(table + 100));
    EXPECT_FALSE(GR_Texture_InBuiltinImages(table - 1));
    struct Case {
        int index, width, height;
    };
    // Valid indices run 0 to 17 with the sizes shown, and 18, one past the count, gives null.
    for (Case c : {Case{2, 64, 64}, Case{15, 256, 128}, Case{16, 1024, 1024}, Case{17, 2048, 2048}}) {
        DeviceTexture* t = GR_Texture_CreateBuiltin(c.index);
        ASSERT_NE(t, nullptr) << c.index;
        EXPECT_EQ(t->width, c.width) << c.index;
        EXPECT_EQ(t->height, c.height) << c.index;
        GR_Texture_Free(t);
    }
    EXPECT_EQ(GR_Texture_CreateBuiltin(18), nullptr);
    // A disk: opaque in the middle, clear in the corner.
    DeviceTexture* disk = GR_Texture_CreateBuiltin(2);
    std::vector<uint32_t> px = Read(disk, 64, 64);
    EXPECT_EQ(px[32 * 64 + 32], 0xFFFFFFFFu);
    EXPECT_EQ(px[0] >> 24, 0u);
}

// The particle shapes (entries 1-14): white, the shape in alpha, centred on (32, 32).
TEST_F(Textures, ParticleShapesHaveTheirLooksInAlpha) {
    GR_BuiltinImages_Register();
    // alpha reads the top byte of a pixel in a 64-wide image; most is the largest alpha anywhere
    // in it.
    auto alpha = [](const std::vector<uint32_t>& px, int x, int y) { return static_cast<int>(px[y * 64 + x] >> 24); };
    auto most = [](const std::vector<uint32_t>& px) {
        int m = 0;
        for (uint32_t p : px) m = std::max(m, static_cast<int>(p >> 24));
        return m;
    };
    struct Probe {
        int x, y, low, high;   // alpha within low..high
    };
    struct Case {
        int shape;
        const char* name;
        std::vector<Probe> probes;
        int mostLow, mostHigh;
    };
    // Shapes are numbered from 0 here and created as built-in entry shape + 1. Each probe bounds
    // alpha at one point and the last two numbers bound the brightest alpha: the cloud, for one,
    // must peak between 80 and 120.
    const Case cases[] = {
        {0, "pixel", {{32, 32, 255, 255}, {34, 30, 1, 60}, {35, 32, 0, 0}, {32, 29, 0, 0}}, 255, 255},
        {1, "disk", {{32, 32, 255, 255}, {5, 32, 200, 255}, {1, 32, 0, 0}, {61, 61, 0, 0}}, 255, 255},
        {2, "square", {{3, 3, 255, 255}, {60, 60, 255, 255}, {2, 32, 0, 0}, {61, 3, 0, 0}}, 255, 255},
        {3, "line", {{4, 31, 255, 255}, {59, 34, 255, 255}, {32, 29, 255, 255}, {32, 27, 1, 254},
                     {32, 5, 0, 0}, {3, 31, 0, 0}, {60, 31, 0, 0}, {32, 38, 0, 0}}, 255, 255},
        {4, "star", {{32, 32, 200, 235}, {0, 0, 0, 0}}, 215, 235},
        {5, "circle", {{32, 32, 0, 0}, {32 + 27, 32, 200, 255}, {32 + 20, 32, 0, 0}}, 255, 255},
        {6, "ring", {{32, 32, 0, 0}, {32 + 22, 32, 200, 255}, {32 + 29, 32, 0, 0}}, 240, 255},
        {7, "sphere", {{32, 32, 240, 255}, {32 + 20, 32, 40, 120}, {0, 0, 0, 0}}, 240, 255},
        {8, "flare", {{32, 32, 255, 255}, {63, 32, 1, 120}}, 255, 255},
        {9, "spark", {{32, 32, 255, 255}, {32 + 10, 32, 40, 255}, {32 + 10, 32 + 10, 0, 0}}, 255, 255},
        {10, "explosion", {{32, 32, 100, 255}, {0, 0, 0, 0}}, 150, 255},
        {11, "cloud", {{32, 32, 60, 120}}, 80, 120},
        {12, "smoke", {{32, 32, 120, 217}}, 160, 217},
        {13, "snow", {{32, 32, 255, 255}, {32 + 24, 32, 255, 255}, {32 + 30, 32, 1, 254}, {0, 0, 0, 0}}, 255, 255},
    };
    for (const Case& c : cases) {
        DeviceTexture* t = GR_Texture_CreateBuiltin(c.shape + 1);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->width, 64) << c.name;
        const std::vector<uint32_t> px = Read(t, 64, 64);
        // The ASSERT ends the run at the first pixel whose colour is not 0xFFFFFF, so one bad
        // shape gives one message.
        for (uint32_t p : px) ASSERT_EQ(p & 0xFFFFFF, 0xFFFFFFu) << c.name << ": white everywhere";
        for (const Probe& p : c.probes) {
            EXPECT_GE(alpha(px, p.x, p.y), p.low) << c.name << " at " << p.x << "," << p.y;
            EXPECT_LE(alpha(px, p.x, p.y), p.high) << c.name << " at " << p.x << "," << p.y;
        }
        EXPECT_GE(most(px), c.mostLow) << c.name << ": brightest alpha";
        EXPECT_LE(most(px), c.mostHigh) << c.name << ": brightest alpha";
        GR_Texture_Free(t);
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
