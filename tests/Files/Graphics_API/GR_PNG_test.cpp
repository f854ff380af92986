// PNG files written into the save area and decoded back, and the decode cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_PNG.h"
#include "Services/LoadSave.h"
#include "Services/Paths.h"

namespace ZK_UNITY_ID {

namespace {

// Each test gets its own directory named after the process id, under TEST_TMPDIR or /tmp, with a
// "save" folder inside it set as the save prefix. Every file name the tests write is therefore
// relative to that folder, and TearDown removes the whole tree.
class PngFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TEST_TMPDIR");
        root = std::filesystem::path(tmp ? tmp : "/tmp") / ("png_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        // The trailing slash matters because the prefix is joined to names as plain text: the
        // tests read back save + "a.png".
        save = (root / "save").string() + "/";
        Runner_SetSavePrePend(save.c_str());
    }
    void TearDown() override {
        // The tests set the global scale (2 and 4) and the keep-decodes mode, so releasing and
        // resetting the scale here stops one test's decodes and scale from reaching the next.
        GR_PNG_Release();
        GR_PNG_SetGlobalScale(1);
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(root);
    }
    // Copies a whole file out of the engine's buffer and frees that buffer with MM_Free. If n
    // stays 0, the vector is empty, which is what the check after a write looks for.
    std::vector<uint8_t> Read(const std::string& path) {
        size_t n = 0;
        uint8_t* b = LoadSave_ReadWholeFile(path.c_str(), &n);
        std::vector<uint8_t> out(b, b + n);
        MM_Free(b);
        return out;
    }
    // A recording rig. Its Lines() holds the messages the decoder logs, which the last test reads.
    rig::EngineRig r{GR_Backend::Recording};
    std::filesystem::path root;
    std::string save;
};

// The writer takes RGBA bytes and the decoder returns one word per pixel with alpha in the top
// byte, then red, green and blue. For example, bytes 10 20 30 FF come back as 0xFF102030. The
// pixel with alpha 0 (out[2]) is not checked.
TEST_F(PngFiles, RoundTripRgbaBytesInBgraWordsOut) {
    const uint8_t px[2 * 2 * 4] = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80,
                                   0x70, 0x80, 0x90, 0x00, 0xA0, 0xB0, 0xC0, 0x01};
    ASSERT_TRUE(write_png_file("shots/one.png", px, 2, 2));
    std::vector<uint8_t> file = Read(save + "shots/one.png");
    ASSERT_FALSE(file.empty()) << "the folder is made inside the save area";
    int w = 0, h = 0;
    // The last argument says whether the global scale applies. With false the image keeps its full
    // size even when a scale is set, as the kept-decode test shows after it sets scale 2.
    uint32_t* out = GR_PNG_Decode(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(out[0], 0xFF102030u);
    EXPECT_EQ(out[1], 0x80405060u);
    EXPECT_EQ(out[3], 0x01A0B0C0u);
}

// A name that climbs out of the save folder is refused. The test checks both places it could land:
// relative to the working directory and just above the save folder.
TEST_F(PngFiles, ANameOutsideTheSaveAreaWritesNothing) {
    const uint8_t px[4] = {1, 2, 3, 4};
    EXPECT_FALSE(write_png_file("../../escape.png", px, 1, 1));
    EXPECT_FALSE(std::filesystem::exists("../../escape.png"));
    EXPECT_FALSE(std::filesystem::exists(save + "../escape.png"));
}

// Without kept decodes, a second decode returns the second image's pixels (blue 0xFF gives
// 0xFF0000FF), even though the first was never released.
TEST_F(PngFiles, ADecodeOfOtherDataWithoutAReleaseGetsTheNewImage) {
    const uint8_t a[4] = {0xFF, 0, 0, 0xFF}, b[4] = {0, 0, 0xFF, 0xFF};
    ASSERT_TRUE(write_png_file("a.png", a, 1, 1));
    ASSERT_TRUE(write_png_file("b.png", b, 1, 1));
    std::vector<uint8_t> fa = Read(save + "a.png"), fb = Read(save + "b.png");
    int w, h;
    ASSERT_NE(GR_PNG_Decode(fa.data(), fa.size(), &w, &h, false), nullptr);
    uint32_t* second = GR_PNG_Decode(fb.data(), fb.size(), &w, &h, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], 0xFF0000FFu);
}

// Kept decodes answer the same bytes from any buffer, per scale, and a release never frees them.
TEST_F(PngFiles, KeptDecodesAnswerTheSameBytesFromAnyBufferPerScale) {
    // The four reds 0x10, 0x30, 0x50 and 0x70 average to (16 + 48 + 80 + 112) / 4 = 64 = 0x40,
    // which is the value the halved decode checks.
    const uint8_t a[2 * 2 * 4] = {0x10, 0, 0, 0xFF, 0x30, 0, 0, 0xFF, 0x50, 0, 0, 0xFF, 0x70, 0, 0, 0xFF};
    const uint8_t b[4] = {0, 0, 0xFF, 0xFF};
    ASSERT_TRUE(write_png_file("a.png", a, 2, 2));
    ASSERT_TRUE(write_png_file("b.png", b, 1, 1));
    // again is a copy of fa in a separate buffer, so a hit on it shows the cache matches by
    // content, not by pointer.
    std::vector<uint8_t> fa = Read(save + "a.png"), again = fa, fb = Read(save + "b.png");
    GR_PNG_KeepDecodes(true);
    int w, h;
    uint32_t* first = GR_PNG_Decode(fa.data(), fa.size(), &w, &h, false);
    ASSERT_NE(first, nullptr);
    GR_PNG_Release();
    fa.assign(fa.size(), 0);  // the kept decode does not depend on the first buffer
    uint32_t* second = GR_PNG_Decode(again.data(), again.size(), &w, &h, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, first) << "the same bytes are not decoded again";
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(second[0], 0xFF100000u);
    EXPECT_EQ(second[3], 0xFF700000u);
    uint32_t* other = GR_PNG_Decode(fb.data(), fb.size(), &w, &h, false);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(other[0], 0xFF0000FFu);
    // Scale 2 with the flag set halves 2x2 to 1x1, box-averaging the reds to 0x40.
    GR_PNG_SetGlobalScale(2);
    uint32_t* halved = GR_PNG_Decode(again.data(), again.size(), &w, &h, true);
    ASSERT_NE(halved, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ((halved[0] >> 16) & 0xFF, 0x40u);
    GR_PNG_Release();
    // The scale is still 2, but with the flag false the decode gives the whole 2x2 image, so the
    // scaled and unscaled results are cached as separate entries.
    uint32_t* whole = GR_PNG_Decode(again.data(), again.size(), &w, &h, false);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(w, 2) << "the halved decode is kept apart from the whole one";
    EXPECT_EQ(whole[1], 0xFF300000u);
    GR_PNG_KeepDecodes(false);
}

// Scale 4 halves twice: 64x48 becomes 32x24, then 16x12. The 3x1 image is already below two pixels
// high, so it stays 3x1.
TEST_F(PngFiles, GlobalScaleHalvesWithABoxFilterUntilASideIsBelowTwo) {
    std::vector<uint8_t> px(64 * 48 * 4);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * 64 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4);  // red rises along the row
            p[1] = 0;
            p[2] = 0;
            p[3] = 0xFF;
        }
    ASSERT_TRUE(write_png_file("big.png", px.data(), 64, 48));
    const uint8_t thin[12] = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    ASSERT_TRUE(write_png_file("thin.png", thin, 3, 1));
    std::vector<uint8_t> big = Read(save + "big.png"), th = Read(save + "thin.png");
    GR_PNG_SetGlobalScale(4);
    int w, h;
    uint32_t* out = GR_PNG_Decode(big.data(), big.size(), &w, &h, true);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 12);
    // Four source columns 4x..4x+3 average to red 16x + 6.
    EXPECT_EQ((out[0] >> 16) & 0xFF, 6u);
    // Columns 4 to 7 hold reds 16, 20, 24 and 28, which sum to 88, and 88 / 4 = 22.
    EXPECT_EQ((out[1] >> 16) & 0xFF, 22u);
    ASSERT_NE(GR_PNG_Decode(th.data(), th.size(), &w, &h, true), nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
}

// A PNG of one row of `count` pixels of the colour type (8-bit), written with libpng: `bytes` are
// the row's stored samples; `palette` and `trns` fill PLTE and tRNS.
void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    // libpng's write callback appends each block of output to the vector passed as the io pointer
    // in png_set_write_fn, so the PNG is built in memory.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// The image is always 8 bits deep, one row high and not interlaced. PLTE and tRNS are written only
// when their vectors are non-empty, and tRNS is set with no single transparent colour.
std::vector<uint8_t> PngOfType(int count, int type, std::vector<uint8_t> bytes, const std::vector<png_color>& palette = {},
                               const std::vector<uint8_t>& trns = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(count), 1, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    png_write_row(png, bytes.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Grey 0x10 spreads to all three colour bytes with opaque alpha (0xFF101010). A one-entry tRNS
// gives alpha 0x20 to palette index 0 only, so index 1 stays opaque.
TEST_F(PngFiles, EveryColourTypeComesOutAsBgraWords) {
    const std::vector<png_color> palette = {{0xFF, 0, 0}, {0, 0x80, 0}};
    struct Case {
        const char* what;
        std::vector<uint8_t> png;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"grey", PngOfType(2, PNG_COLOR_TYPE_GRAY, {0x10, 0xF0}), {0xFF101010u, 0xFFF0F0F0u}},
        {"grey with alpha", PngOfType(1, PNG_COLOR_TYPE_GRAY_ALPHA, {0x40, 0x80}), {0x80404040u}},
        {"palette", PngOfType(2, PNG_COLOR_TYPE_PALETTE, {1, 0}, palette), {0xFF008000u, 0xFFFF0000u}},
        {"palette with tRNS", PngOfType(2, PNG_COLOR_TYPE_PALETTE, {1, 0}, palette, {0x20}), {0xFF008000u, 0x20FF0000u}},
        {"RGB", PngOfType(1, PNG_COLOR_TYPE_RGB, {1, 2, 3}), {0xFF010203u}},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        uint32_t* out = GR_PNG_Decode(c.png.data(), c.png.size(), &w, &h, false);
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(std::vector<uint32_t>(out, out + w * h), c.expected) << c.what;
        // A release after each case means the next case's decode is not handed back an earlier
        // result.
        GR_PNG_Release();
    }
}

// The 16 junk bytes fail the signature check, log "Not a PNG" and set the width to -1. Half of a
// valid file passes the signature but fails inside libpng, which logs the other message.
TEST_F(PngFiles, DataThatIsNotAWholePngWritesItsLine) {
    int w = 0, h = 0;
    const uint8_t junk[16] = "not a png file.";
    EXPECT_EQ(GR_PNG_Decode(junk, sizeof junk, &w, &h, false), nullptr);
    EXPECT_EQ(r.Lines().back(), "Not a PNG");
    EXPECT_EQ(w, -1);
    const std::vector<uint8_t> whole = PngOfType(2, PNG_COLOR_TYPE_GRAY, {1, 2});
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    EXPECT_EQ(GR_PNG_Decode(cut.data(), cut.size(), &w, &h, false), nullptr);
    EXPECT_EQ(r.Lines().back(), "ReadPNG :: a PNG error occured");
}

}  // namespace

}  // namespace ZK_UNITY_ID
