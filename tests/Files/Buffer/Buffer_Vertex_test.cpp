// Byte swapping of vertex data in a format's layout: whole vertices, a region that cuts the count,
// and a wrapping region where the data continues at its start.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "Buffer/Buffer_Vertex.h"
#include "Platform/MemoryManager.h"

namespace {

// float2 and colour: stride 12, three 4-byte components per vertex.
class ByteSwap : public ::testing::Test {
protected:
    void SetUp() override {
        EXPECT_EQ(GR_VertexFormat_AddElement(&format, VF_FLOAT2, VF_USAGE_POSITION, 1), 8u);
        EXPECT_EQ(GR_VertexFormat_AddElement(&format, VF_COLOUR, VF_USAGE_COLOUR, 2), 12u);
    }
    void TearDown() override { MM_Free(format.elements); }
    static std::vector<uint8_t> Counting(size_t n) {
        std::vector<uint8_t> v(n);
        std::iota(v.begin(), v.end(), 0);
        return v;
    }
    // The bytes with each 4-byte word from `from` (taken modulo the size) reversed, `words` times.
    static std::vector<uint8_t> Reversed(std::vector<uint8_t> v, size_t from, size_t words) {
        for (size_t w = 0; w < words; ++w) {
            const size_t p = from + 4 * w;
            std::swap(v[p % v.size()], v[(p + 3) % v.size()]);
            std::swap(v[(p + 1) % v.size()], v[(p + 2) % v.size()]);
        }
        return v;
    }
    VertexFormat format{};
};

TEST_F(ByteSwap, EveryComponentOfTheRangeIsReversed) {
    std::vector<uint8_t> v = Counting(40);
    GR_VertexFormat_ByteSwap(&format, v.data(), 3, 4, -1, false);
    EXPECT_EQ(v, Reversed(Counting(40), 4, 9));
    // Twice is the identity.
    GR_VertexFormat_ByteSwap(&format, v.data(), 3, 4, -1, false);
    EXPECT_EQ(v, Counting(40));
}

TEST_F(ByteSwap, ARegionCutsTheCountAndAWrappingOneContinuesAtItsStart) {
    std::vector<uint8_t> v = Counting(30);
    GR_VertexFormat_ByteSwap(&format, v.data(), 3, 4, 30, false);   // (30 - 4) / 12 = 2 vertices
    EXPECT_EQ(v, Reversed(Counting(30), 4, 6));

    std::vector<uint8_t> w = Counting(24);
    GR_VertexFormat_ByteSwap(&format, w.data(), 5, 18, 24, true);   // 2 vertices, from 18 round to 18
    EXPECT_EQ(w, Reversed(Counting(24), 18, 6));

    std::vector<uint8_t> u = Counting(24);
    GR_VertexFormat_ByteSwap(&format, u.data(), 1, 0, -1, true);   // a wrap with no region: nothing
    GR_VertexFormat_ByteSwap(&format, nullptr, 1, 0, 24, false);
    GR_VertexFormat_ByteSwap(&format, u.data(), 1, 0, 0, true);
    EXPECT_EQ(u, Counting(24));
}

}  // namespace
