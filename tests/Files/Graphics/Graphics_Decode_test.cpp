// JPEG and GIF decoding from memory: component layouts, tables-only streams, transparency, images
// smaller than their screen, and damaged data returning null with the run going on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Files/Graphics/ImageFixtures.h"
#include "Graphics/Graphics_Decode.h"
#include "Platform/MemoryManager.h"

namespace {

// w and h start at -1 so a decoder that never writes them shows up; ok records only that a buffer
// came back.
struct Decoded {
    std::vector<uint32_t> px;
    int w = -1, h = -1;
    bool ok = false;
};

// Runs one decoder, copies its w x h words into the vector, then hands the buffer back with
// MM_Free, so each test keeps plain values and frees nothing itself; on a null result px stays
// empty.
Decoded DecodeWith(uint32_t* (*decode)(const uint8_t*, size_t, int*, int*), const std::vector<uint8_t>& data) {
    Decoded d;
    uint32_t* px = decode(data.data(), data.size(), &d.w, &d.h);
    d.ok = px != nullptr;
    if (px) d.px.assign(px, px + static_cast<size_t>(d.w) * d.h);
    MM_Free(px);
    return d;
}

// Channels within `tolerance` of each other (JPEG is lossy even at quality 100).
bool Near(uint32_t a, uint32_t b, int tolerance = 3) {
    // Compares all four bytes, alpha included, at shifts 0, 8, 16 and 24: 0xFF606060 against
    // 0xFF636060 passes at tolerance 3, while 0xFF606060 against 0xFF646060 fails.
    for (int s = 0; s < 32; s += 8)
        if (std::abs(static_cast<int>(a >> s & 0xFF) - static_cast<int>(b >> s & 0xFF)) > tolerance) return false;
    return true;
}

TEST(JpegDecode, ComponentLayouts) {
    struct Case {
        int comps;
        std::vector<uint8_t> pixel;
        uint32_t expected;
    };
    // The four-component fixture stores its bytes unconverted, and the decoder is expected to
    // place the fourth as alpha: bytes 10, 80, F0, 70 become 0x701080F0.
    const Case cases[] = {
        {1, {0x60}, 0xFF606060u},
        {3, {0xC0, 0x40, 0x20}, 0xFFC04020u},
        {4, {0x10, 0x80, 0xF0, 0x70}, 0x701080F0u},  // R, G, B, A
    };
    for (const Case& c : cases) {
        // Every fixture pixel is the same, so checking the first and last pixels covers the whole
        // 16 x 8 image.
        const Decoded d = DecodeWith(JPEG_Decode, fixtures::Jpeg(16, 8, c.comps, c.pixel));
        ASSERT_TRUE(d.ok) << c.comps;
        EXPECT_EQ(d.w, 16);
        EXPECT_EQ(d.h, 8);
        EXPECT_TRUE(Near(d.px[0], c.expected)) << std::hex << d.px[0] << " for " << std::dec << c.comps;
        EXPECT_TRUE(Near(d.px.back(), c.expected));
    }
}

TEST(JpegDecode, ReadsPastATablesOnlyStream) {
    std::vector<uint8_t> data = fixtures::Jpeg(8, 8, 3, {}, true);
    const std::vector<uint8_t> image = fixtures::Jpeg(8, 8, 3, {0x20, 0xA0, 0x40});
    // The tables-only stream comes first and the full image follows, so the decoder has to go on
    // past the first stream to find a frame; pixel 10 lies in row 1 of the 8 x 8 image.
    data.insert(data.end(), image.begin(), image.end());
    const Decoded d = DecodeWith(JPEG_Decode, data);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(Near(d.px[10], 0xFF20A040u));
    EXPECT_FALSE(DecodeWith(JPEG_Decode, fixtures::Jpeg(8, 8, 3, {}, true)).ok) << "tables alone are no image";
}

TEST(JpegDecode, DamagedDataReturnsWithoutEndingTheRun) {
    const std::vector<uint8_t> good = fixtures::Jpeg(32, 32, 3, {0x80, 0x80, 0x80});
    // Truncated inside the scan: decoding ends with what was read.
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
    // ok and the full width are expected even though the scan lacks its last bytes.
    const Decoded t = DecodeWith(JPEG_Decode, truncated);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.w, 32);
    // Truncated in the header, garbage after the signature, and nothing at all.
    EXPECT_FALSE(DecodeWith(JPEG_Decode, std::vector<uint8_t>(good.begin(), good.begin() + 20)).ok);
    // These bytes begin like the JPEG in the signature test, so they pass that check and have to
    // be refused inside the decoder.
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x13, 0x37};
    EXPECT_FALSE(DecodeWith(JPEG_Decode, garbage).ok);
    EXPECT_FALSE(DecodeWith(JPEG_Decode, {}).ok);
}

TEST(GifDecode, TransparencyAndTheGlobalMap) {
    // Screen 3 x 1, image 3 x 1 at 0,0, indices 0 to 2 and four colours; transparentIndex stays at
    // -1, so no graphics control extension is written and every pixel comes out as opaque
    // 0xFFRRGGBB.
    fixtures::GifSpec s{3, 1, 0, 0, 3, 1, {0, 1, 2}, {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu}};
    Decoded d = DecodeWith(GIF_Decode, fixtures::Gif(s));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.px, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})) << "no transparent index";
    s.transparentIndex = 1;
    d = DecodeWith(GIF_Decode, fixtures::Gif(s));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.px[1] >> 24, 0u);
    EXPECT_EQ(d.px[0] >> 24, 0xFFu);
}

TEST(GifDecode, ImageSmallerThanItsScreenSitsAtItsOffset) {
    // A 2 x 2 image at left 2, top 1 of a 4 x 3 screen: the result takes the screen size, and
    // every pixel outside the image is 0.
    fixtures::GifSpec s{4, 3, 2, 1, 2, 2, {0, 1, 1, 0}, {0x000000u, 0xFFFFFFu}};
    const Decoded d = DecodeWith(GIF_Decode, fixtures::Gif(s));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, 4);
    EXPECT_EQ(d.h, 3);
    EXPECT_EQ(d.px, (std::vector<uint32_t>{0, 0, 0, 0,  //
                                           0, 0, 0xFF000000u, 0xFFFFFFFFu,  //
                                           0, 0, 0xFFFFFFFFu, 0xFF000000u}));
}

TEST(GifDecode, NoGlobalMapAndDamagedData) {
    fixtures::GifSpec s{2, 1, 0, 0, 2, 1, {0, 1}, {0x000000u, 0xFFFFFFu}};
    s.globalMap = false;
    EXPECT_FALSE(DecodeWith(GIF_Decode, fixtures::Gif(s)).ok);
    s.globalMap = true;
    const std::vector<uint8_t> good = fixtures::Gif(s);
    // The cuts fall after the 6-byte signature, after the 7-byte screen descriptor that follows
    // it, and 4 bytes short of the end.
    for (size_t cut : {size_t{6}, size_t{13}, good.size() - 4})
        EXPECT_FALSE(DecodeWith(GIF_Decode, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))).ok)
            << cut;
    EXPECT_FALSE(DecodeWith(GIF_Decode, {'G', 'I', 'F', '8'}).ok);
}

TEST(ImageSignatures, FirstBytesPickTheDecoder) {
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0}, gif[] = {'G', 'I', 'F', '8', '9'}, png[] = {0x89, 'P', 'N', 'G'},
                  bmp[] = {'B', 'M'};
    EXPECT_TRUE(Image_IsJPEG(jpeg, 4));
    // Two bytes are too few to be taken as JPEG even though they match.
    EXPECT_FALSE(Image_IsJPEG(jpeg, 2));
    EXPECT_TRUE(Image_IsGIF(gif, 5));
    EXPECT_TRUE(Image_IsPNG(png, 4));
    EXPECT_FALSE(Image_IsPNG(gif, 5));
    EXPECT_TRUE(Image_IsBMP(bmp, 2));
}

}  // namespace
