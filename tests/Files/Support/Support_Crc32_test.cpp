/*
 * Checks Crc32 on the standard check values and on empty input, and that passing one part's CRC as
 * the third argument carries the sum on over the next part.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Support/Support_Crc32.h"

TEST(Crc32, MatchesTheStandardCheckValuesAndContinues) {
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    const char* text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc32(text, std::strlen(text)), 0x414FA339u);
    EXPECT_EQ(Crc32(text + 10, std::strlen(text) - 10, Crc32(text, 10)), 0x414FA339u) << "in two parts";
}
