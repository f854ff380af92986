/*
 * Checks Random_SetSeed against an independent model of the generator. Seeding must store the
 * seed, reset the position to 0, and fill the first sixteen table words by repeating Step,
 * starting from the seed read as unsigned.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Support/Support_Random.h"

namespace {
// The generator's step in 64-bit arithmetic: reduce to 32 bits, read as signed, floor-divide by
// 65536 (an arithmetic shift), keep the low 31 bits.
int64_t Step(int64_t x) {
    int64_t v = (x * 214013 + 2531011) % 4294967296LL;
    if (v < 0) v += 4294967296LL;
    if (v >= 2147483648LL) v -= 4294967296LL;
    // Rounds toward minus infinity: v = -1 gives -((1 + 65535) / 65536) = -1, where plain division
    // would give 0.
    int64_t shifted = v >= 0 ? v / 65536 : -((-v + 65535) / 65536);
    return shifted & 0x7fffffff;
}
}

TEST(Random, SeedFillsTheTableFromTheSeed) {
    for (int32_t seed : {0, 1, -1, 123456789, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(seed);
        // The position is moved off zero first so that the reset can be seen.
        g_Random.position = 7;
        Random_SetSeed(seed);
        EXPECT_EQ(g_Random.seed, seed);
        EXPECT_EQ(g_Random.position, 0);
        int64_t x = static_cast<uint32_t>(seed);
        for (int i = 0; i < 16; ++i) {
            x = Step(x);
            EXPECT_EQ(g_Random.table[i], static_cast<uint32_t>(x)) << i;
        }
    }
}

TEST(Random, SeedZeroStartsWithKnownValues) {
    Random_SetSeed(0);
    EXPECT_EQ(g_Random.table[0], 38u);    // 2531011 >> 16
    EXPECT_EQ(g_Random.table[1], 162u);   // (38 * 214013 + 2531011) >> 16
}
