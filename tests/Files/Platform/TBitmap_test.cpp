// The platform bitmap: BMP files read from a stream (8-bit through the palette, 24-bit rows), the
// image block's header, copies, and the one-frame loader.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Files/Graphics/ImageFixtures.h"
#include "Platform/TBitmap.h"
#include "Support/Support_Stream.h"

namespace {

// Writes the whole file into a memory stream and rewinds it to 0, so the loader reads from the
// first byte and not from where the write left the position.
void LoadBmp(TBitmap& b, const std::vector<uint8_t>& file) {
    CStream s;
    s.Write(file.data(), static_cast<int64_t>(file.size()));
    s.SetPosition(0);
    b.LoadFromStream(&s);
}

// Copies width × height 4-byte words, so it only fits 32-bit bitmaps. With no pixel block it still
// returns that many zeros, which lets a failed load show up in the comparison.
std::vector<uint32_t> Words(const TBitmap& b) {
    std::vector<uint32_t> out(static_cast<size_t>(b.GetWidth()) * b.GetHeight());
    if (b.Pixels()) std::memcpy(out.data(), b.Pixels(), out.size() * 4);
    return out;
}

// Palette entry 0 is 0x00FF0000 and its pixels read back as 0xFFFF0000, so each palette colour
// gets a full alpha byte. Index 7 has no entry and gives opaque black 0xFF000000. The first three
// indices fill the first row of words, and the stride is 3 pixels × 4 bytes = 12.
TEST(TBitmap, EightBitFileBecomesOpaqueWordsTopDown) {
    // Two palette entries (B, G, R, spare); index 7 lies past the short palette and reads black.
    const auto file = fixtures::Bmp(3, 2, 8, {0, 1, 7, 1, 0, 0}, {0x00FF0000u, 0x000000FFu});
    TBitmap b;
    LoadBmp(b, file);
    ASSERT_NE(b.Pixels(), nullptr);
    EXPECT_EQ(b.GetFormat(), BITMAP_FORMAT_32);
    EXPECT_EQ(b.Stride(), 12);
    EXPECT_EQ(Words(b), (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu, 0xFF000000u,  //
                                               0xFF0000FFu, 0xFFFF0000u, 0xFFFF0000u}));
}

// Each 2-pixel row is 6 bytes, padded to 8 in the file. The loaded block packs rows at stride 6,
// so the 12 pixel bytes come back in order with no padding between them.
TEST(TBitmap, TwentyFourBitRowsLoseTheirPadding) {
    // Rows of 2 pixels (6 bytes) are padded to 8 in the file.
    const auto file = fixtures::Bmp(2, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    TBitmap b;
    LoadBmp(b, file);
    ASSERT_NE(b.Pixels(), nullptr);
    EXPECT_EQ(b.GetFormat(), BITMAP_FORMAT_24);
    EXPECT_EQ(b.Stride(), 6);
    EXPECT_EQ(std::vector<uint8_t>(b.Pixels(), b.Pixels() + 12),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Every variant must leave Pixels() null: a truncated body, a truncated header, an oversized
// width, a pixel offset past the end, a nonzero compression field and bytes that are not a BMP at
// all.
TEST(TBitmap, DamagedFilesLeaveNoBlock) {
    auto file = fixtures::Bmp(4, 4, 24, std::vector<uint8_t>(48, 9));
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(file.begin(), file.end() - 1);              // rows cut short
    damaged.emplace_back(file.begin(), file.begin() + 30);           // header cut short
    auto huge = file;
    // Offsets 18–19 are the low bytes of the width field in the standard BMP info header.
    huge[18] = 0xFF;
    huge[19] = 0xFF;                                                  // width 65535
    damaged.push_back(huge);
    auto badOffset = file;
    // Offsets 10–11 hold the standard header's offset to the pixel data, here pushed far past the
    // file's end.
    badOffset[10] = 0xF0;
    badOffset[11] = 0xFF;
    damaged.push_back(badOffset);
    auto compressed = file;
    // Offset 30 is the compression field of the standard info header; 1 marks the pixels as not
    // plain rows.
    compressed[30] = 1;
    damaged.push_back(compressed);
    damaged.push_back({'P', 'K', 0, 0});
    for (size_t i = 0; i < damaged.size(); ++i) {
        TBitmap b;
        LoadBmp(b, damaged[i]);
        EXPECT_EQ(b.Pixels(), nullptr) << i;
    }
}

TEST(TBitmap, LockMakesAHeaderThatCopiesReadBack) {
    TBitmap a;
    a.SetFormat(BITMAP_FORMAT_24);
    a.SetWidth(3);
    a.SetHeight(2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    // Locking row 1 of a 3-pixel, 24-bit image gives stride 3 × 3 = 9, and the row pointer lies 9
    // bytes past the block start.
    uint8_t* px = a.Lock(1, &row, &stride);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(stride, 9);
    EXPECT_EQ(row, px + 9);
    row[0] = 0x42;
    TBitmap copy;
    // The copy carries the format, the stride and the pixel bytes, including the byte written
    // through the locked row at offset 9.
    copy.CopyFrom(a);
    EXPECT_EQ(copy.GetFormat(), BITMAP_FORMAT_24);
    EXPECT_EQ(copy.Stride(), 9);
    EXPECT_EQ(copy.Pixels()[9], 0x42);
    EXPECT_EQ(copy.GetSize(), 0);
}

// The loader copies the caller's words into a single frame. Frame index 1 returns null, and so
// does creating a loader with width 0.
TEST(BitmapLoader, OneFrameOfCopiedPixels) {
    const uint32_t px[] = {1, 2, 3, 4, 5, 6};
    std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(px, 3, 2));
    ASSERT_NE(loader, nullptr);
    EXPECT_FALSE(loader->IsAnimated());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    EXPECT_EQ(loader->NewBitmap(1), nullptr);
    std::unique_ptr<IBitmap> frame(loader->NewBitmap(0));
    auto* t = static_cast<TBitmap*>(frame.get());
    EXPECT_EQ(t->GetWidth(), 3);
    EXPECT_EQ(t->GetHeight(), 2);
    EXPECT_EQ(Words(*t), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(BitmapLoader::Create(px, 0, 2), nullptr);
}

}  // namespace
