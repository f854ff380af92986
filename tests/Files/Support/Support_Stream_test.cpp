/*
 * Exercises CStream, a growable byte block with a position. Writes grow the size by doubling, and
 * typed values and length-prefixed texts round-trip. Reads too short for the remaining bytes
 * return zero without leaving the block. Views share another stream's bytes until they are written
 * past their end, and zlib data is inflated under a size limit. Also checks that Unscramble
 * inverts the byte permutation built from a key.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

namespace {
// Compresses at zlib level 9 into a buffer sized by compressBound, then trims it to the length
// zlib reports in n.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    uLongf n = compressBound(data.size());
    std::vector<uint8_t> out(n);
    EXPECT_EQ(compress2(out.data(), &n, data.data(), data.size(), 9), Z_OK);
    out.resize(n);
    return out;
}

// ToHexString can return null, which shows as "(null)"; otherwise the text is freed through
// MM_Free.
std::string Hex(CStream& s) {
    char* t = s.ToHexString();
    std::string r = t ? t : "(null)";
    MM_Free(t);
    return r;
}

TEST(Stream, GrowsByDoublingAndRoundTripsHex) {
    CStream s(0);
    s.WriteInt32(1);
    EXPECT_EQ(s.GetSize(), 4);
    s.WriteInt32(2);
    EXPECT_EQ(s.GetSize(), 8);
    s.WriteInt32(3);
    // The third int32 takes the size from 8 to 16, not 12, because the block doubles.
    EXPECT_EQ(s.GetSize(), 16);
    CStream one(0);
    one.WriteInt32(1);
    // The value is stored least significant byte first, so 1 shows as "01000000".
    EXPECT_EQ(Hex(one), "01000000");
    CStream back(0);
    back.FromHexString("01000000");
    EXPECT_EQ(back.GetSize(), 4);
    EXPECT_EQ(back.ReadInt32(), 1);
    one.SetPosition(0);
    EXPECT_EQ(Hex(one), "(null)") << "nothing before the position";
    // Origin 2 counts from the end, so 16 - 4 = 12.
    EXPECT_EQ(s.Seek(-4, 2), 12);
    EXPECT_EQ(s.Seek(5, 7), 12) << "an unknown origin leaves the position";
}

TEST(Stream, TypedValuesAndTextsRoundTrip) {
    CStream s(0);
    s.WriteInt64(-5);
    s.WriteDouble(2.5);
    s.WriteString("héllo");
    s.WriteString("");
    s.WriteString(nullptr);
    const int64_t written = s.GetPosition();
    // Each text is a 4-byte length and then its bytes with no terminator. "héllo" is 6 bytes
    // because é takes two, and the empty and null texts each write only a length.
    EXPECT_EQ(written, 8 + 8 + 4 + 6 + 4 + 4);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt64(), -5);
    EXPECT_EQ(s.ReadDouble(), 2.5);
    char* t = s.ReadString();
    EXPECT_STREQ(t, "héllo");
    MM_Free(t);
    EXPECT_EQ(s.ReadString(), nullptr) << "an empty text reads back as none";
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_EQ(s.GetPosition(), written);
}

TEST(Stream, ShortReadsStayInsideTheBlock) {
    // Every block size here is shorter than eight bytes, so each 64-bit read fails. Below four
    // bytes the 32-bit read fails too and leaves the position at 0.
    for (int left = 1; left <= 7; ++left) {
        auto* block = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(left)));
        std::memset(block, 0xAB, static_cast<size_t>(left));
        CStream s(0);
        s.Attach(block, left);
        if (left < 4) {
            EXPECT_EQ(s.ReadInt32(), 0);
            EXPECT_EQ(s.GetPosition(), 0) << left;
        }
        EXPECT_EQ(s.ReadInt64(), 0);
        EXPECT_EQ(s.ReadDouble(), 0.0);
        uint8_t out[16];
        s.SetPosition(0);
        // Read returns the count actually copied, which is capped at the block's size.
        EXPECT_EQ(s.Read(out, 16), left);
        s.SetPosition(-3);
        EXPECT_EQ(s.Read(out, 2), 0) << "a position before the block reads nothing";
        EXPECT_EQ(s.ReadInt32(), 0);
    }
}

TEST(Stream, AForgedTextLengthIsRefusedWithoutAllocating) {
    CStream s(0);
    // The length prefix claims 0x7FFFFFF0 bytes, but only 3 follow. The unchanged block count
    // shows the claim is rejected before any allocation.
    s.WriteInt32(0x7FFFFFF0);
    s.Write("abc", 3);
    s.SetPosition(0);
    const int64_t blocks = MemoryManager::TotalBlocks();
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    CStream neg(0);
    neg.WriteInt32(-2);
    neg.SetPosition(0);
    EXPECT_EQ(neg.ReadString(), nullptr);
}

TEST(Stream, HexKeepsOnlyValidPairs) {
    CStream s(0);
    // "0a" and "0B" are kept in either case, "ZZ" is skipped, and the lone "1" at the end is
    // ignored.
    s.FromHexString("0aZZ0B1");
    EXPECT_EQ(s.GetSize(), 2);
    EXPECT_EQ(s.GetBuffer()[0], 0x0A);
    EXPECT_EQ(s.GetBuffer()[1], 0x0B);
    s.FromHexString("");
    EXPECT_EQ(s.GetSize(), 2) << "an empty text does nothing";
    // A text with no valid pair empties the stream, while an empty text leaves it unchanged.
    s.FromHexString("zz");
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(Stream, CopiesSharesAndGrowsAViewIntoItsOwnBlock) {
    CStream src(0);
    src.Write("abcdef", 6);
    src.SetPosition(2);
    CStream view(0);
    // With true, the copy is a view of src's bytes from position 2 for 3 bytes, and src advances
    // by those 3 bytes to 5.
    view.CopyFrom(&src, 3, true);
    EXPECT_TRUE(view.notOwned);
    EXPECT_EQ(view.GetSize(), 3);
    EXPECT_EQ(src.GetPosition(), 5);
    EXPECT_EQ(std::memcmp(view.GetBuffer(), "cde", 3), 0);
    view.Write("XYZ", 3);   // past the view's end: copied into a block of its own first
    EXPECT_FALSE(view.notOwned);
    EXPECT_EQ(std::memcmp(view.GetBuffer(), "cdeXYZ", 6), 0);
    EXPECT_EQ(std::memcmp(src.GetBuffer(), "abcdef", 6), 0) << "the source is untouched";

    CStream cut(0);
    src.SetPosition(4);
    // Only 2 bytes remain after position 4, so the requested 100 is cut to 2.
    cut.CopyFrom(&src, 100, true);
    EXPECT_EQ(cut.GetSize(), 2) << "a view never reaches past the source";

    CStream all(0);
    // A length of 0 copies the whole source. The copy ends at the source's size, and the source is
    // left at its end.
    all.CopyFrom(&src, 0, false);
    EXPECT_EQ(all.GetPosition(), src.GetSize());
    EXPECT_EQ(src.GetPosition(), src.GetSize());
    CStream self(0);
    self.Write("xy", 2);
    // The source pointer lies inside the block that this write regrows; "xyxy" shows the bytes
    // still arrive intact.
    EXPECT_EQ(self.Write(self.GetBuffer(), 2), 2);   // its own bytes, while the block grows
    EXPECT_EQ(std::string(reinterpret_cast<char*>(self.GetBuffer()), 4), "xyxy");
    CStream part(0);
    src.SetPosition(1);
    part.CopyFrom(&src, 2, false);
    EXPECT_EQ(std::memcmp(part.GetBuffer(), "bc", 2), 0);
    EXPECT_EQ(src.GetPosition(), 3);
}

TEST(Stream, DecompressesAfterItsLengthAndStopsAtTheLimit) {
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 % 251);
    const std::vector<uint8_t> z = Compress(data);
    CStream s(0);
    // ZDecompressStream reads a 32-bit compressed length and then that many bytes. It leaves
    // "tail" unread, so the position ends at 4 plus the compressed size.
    s.WriteInt32(static_cast<int32_t>(z.size()));
    s.Write(z.data(), static_cast<int64_t>(z.size()));
    s.Write("tail", 4);
    s.SetPosition(0);
    CStream* out = s.ZDecompressStream();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetPosition(), 0);
    ASSERT_GE(out->GetSize(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(std::memcmp(out->GetBuffer(), data.data(), data.size()), 0);
    EXPECT_EQ(s.GetPosition(), 4 + static_cast<int64_t>(z.size()));
    CStream_Delete(out);

    // Length 0: the rest of the stream.
    CStream rest(0);
    rest.WriteInt32(0);
    rest.Write(z.data(), static_cast<int64_t>(z.size()));
    rest.SetPosition(0);
    out = rest.ZDecompressStream();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out->GetBuffer(), data.data(), data.size()), 0);
    CStream_Delete(out);

    // Broken data and a dictionary request fail.
    CStream bad(0);
    bad.WriteInt32(6);
    // A valid zlib header followed by junk must return null.
    bad.Write("\x78\x9c" "junk", 6);
    bad.SetPosition(0);
    EXPECT_EQ(bad.ZDecompressStream(), nullptr);

    // A bomb: 16 MiB of zeros from a small input stops at a 1 MiB limit.
    std::vector<uint8_t> zeros(16u << 20);
    const std::vector<uint8_t> bomb = Compress(zeros);
    zeros.clear();
    zeros.shrink_to_fit();
    // Lowers the global limit to 1 MiB; the 256 MiB limit is set back at the end so later tests
    // are not affected.
    CStream_SetInflateLimit(1u << 20);
    CStream in(0);
    in.Write(bomb.data(), static_cast<int64_t>(bomb.size()));
    in.SetPosition(0);
    CStream sink(0);
    EXPECT_EQ(CStream_InflateStream(&in, &sink), Z_MEM_ERROR);
    EXPECT_LE(sink.GetPosition(), 1 << 20);
    CStream_SetInflateLimit(uint64_t{256} << 20);
}

TEST(Stream, UnscrambleUndoesTheKeysPermutation) {
    for (int32_t key : {0, 1, 0x1234, -7, 0x7FFFFFFF}) {
        uint8_t perm[256];
        // Marking every output value checks that the table is a bijection on all 256 bytes.
        Scramble_BuildPermutation(key, perm);
        bool seen[256] = {};
        for (uint8_t p : perm) seen[p] = true;
        for (bool b : seen) ASSERT_TRUE(b) << "a permutation";
        const std::string plain = "function main() { return 42; }";
        CStream s(0);
        s.Write("HDR", 3);
        for (char c : plain) {
            const uint8_t b = perm[static_cast<uint8_t>(c)];
            s.Write(&b, 1);
        }
        // Starting at offset 3 leaves the "HDR" bytes untouched and maps the rest back through the
        // inverse of perm.
        s.Unscramble(key, 3, 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetBuffer()), 3 + plain.size()), "HDR" + plain) << key;
    }
    uint8_t a[256], b[256];
    Scramble_BuildPermutation(1, a);
    // 1 and 0x0301 share their low byte, so differing tables show that more than that byte feeds
    // the permutation.
    Scramble_BuildPermutation(0x0301, b);
    EXPECT_NE(std::memcmp(a, b, 256), 0) << "keys give different permutations";
}
}  // namespace
