/*
 * Tests two heap text helpers. HeapTextBuffer is a printf-style buffer whose capacity grows to
 * three halves of a target and retries until the formatted text fits. Debug_CaptureNativeStack
 * returns a malloc'd string listing the native call stack, one numbered frame per CR LF line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"

TEST(HeapTextBuffer, GrowsByHalfAgainAndRetriesUntilTheTextFits) {
    struct Step {
        const char* piece;
        size_t capacity;  // after appending
    } steps[] = {
        {"0123456789", 24},  // room for 16: 3/2 of 16
        {"0123456789", 36},  // 14 left < 16: 3/2 of 24
        {"0123456789", 36},  // 16 left: fits
        {"0123456789", 54},
    };
    // A default-constructed buffer starts empty, so the first append decides the first capacity.
    HeapTextBuffer buffer;
    std::string expected;
    for (const Step& s : steps) {
        HeapTextBuffer_Printf(&buffer, "%s", s.piece);
        expected += s.piece;
        EXPECT_EQ(buffer.capacity, s.capacity) << expected;
    }
    EXPECT_STREQ(buffer.text, expected.c_str());
    EXPECT_EQ(buffer.length, expected.size());

    // A text longer than the room: 24, then 3/2 of (0 + 24 + 32) = 84, then 3/2 of 84 = 126.
    HeapTextBuffer big;
    const std::string hundred(100, 'x');
    HeapTextBuffer_Printf(&big, "%s", hundred.c_str());
    EXPECT_EQ(big.capacity, 126u);
    EXPECT_EQ(big.length, 100u);
    EXPECT_EQ(std::string(big.text), hundred);

    // Free releases the text and resets text, capacity and length to empty.
    HeapTextBuffer_Free(&buffer);
    HeapTextBuffer_Free(&big);
    EXPECT_EQ(big.text, nullptr);
    EXPECT_EQ(big.capacity, 0u);
    EXPECT_EQ(big.length, 0u);
}

// 2000 appends of mixed lengths cross many regrowths; each must keep earlier text in order.
TEST(HeapTextBuffer, KeepsEveryPieceInOrderOverManyAppends) {
    HeapTextBuffer buffer;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        HeapTextBuffer_Printf(&buffer, "%d:%s;", i, i % 7 == 0 ? "seven-seven-seven-seven-seven-seven-seven" : "");
        expected += std::to_string(i) + ":" + (i % 7 == 0 ? "seven-seven-seven-seven-seven-seven-seven" : "") + ";";
    }
    ASSERT_EQ(buffer.length, expected.size());
    EXPECT_EQ(std::string(buffer.text), expected);
    EXPECT_GT(buffer.capacity, buffer.length);
    HeapTextBuffer_Free(&buffer);
}

TEST(DebugCaptureNativeStack, ListsFramesNumberedDownToTheOutermost) {
    // The caller owns the string and frees it with std::free.
    char* text = Debug_CaptureNativeStack();
    ASSERT_NE(text, nullptr);
    const std::string all(text);
    std::free(text);

    std::vector<std::string> lines;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_GE(lines.size(), 1u);
    const std::regex frame("([0-9]+): (.+) - 0x([0-9A-F]+)");
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, frame)) << lines[i];
        // Numbering counts down, so the first line carries the highest number and the last line is
        // 0.
        EXPECT_EQ(std::stoul(m[1]), lines.size() - 1 - i) << lines[i];
    }
    // Symbols the dynamic linker knows show by name.
    EXPECT_NE(all.find("__libc_start"), std::string::npos) << all;
}
