/*
 * Tests the debugger's tag list. Up to 4096 tags are kept per status period, with one warning for
 * the first excess and none after it until a clear. Texts are formatted and cut at 511 characters.
 * Tags are added while another thread clears. Tags are wanted only for data of major version 2 or
 * above with the debugger allowed.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Files/Function/BuiltinTestSupport.h"
#include "Debug/Debug_Tags.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

namespace {

class TagsTest : public ::testing::Test {
protected:
    // The tag list is shared state, so it is cleared on both sides of each test.
    void SetUp() override { Debug_ClearTags(); }
    void TearDown() override { Debug_ClearTags(); }
};

TEST_F(TagsTest, AtMost4096PerStatusPeriodWithOneWarning) {
    builtintest::MainConsoleCapture capture;
    const std::string warning = "Tag name array exceeds max length of 4096 per frame (reduce calls to debug_event)\n";
    for (int period = 0; period < 2; ++period) {
        capture.console.pieces.clear();
        for (int i = 0; i < 4096; ++i) Debug_AddTag(DEBUG_TAG_GAME, "tag %d", i);
        EXPECT_TRUE(capture.console.pieces.empty());
        Debug_AddTag(DEBUG_TAG_MESSAGE, "4097th");
        Debug_AddTag(DEBUG_TAG_MESSAGE, "4098th");
        // Both excess tags are dropped but only the first warns. The second period shows that a
        // clear re-arms the warning.
        ASSERT_EQ(capture.console.pieces.size(), 1u) << "period " << period;
        EXPECT_EQ(capture.console.pieces[0], warning);
        ASSERT_EQ(Debug_TagCount(), 4096);
        EXPECT_EQ(Debug_TagId(4095), DEBUG_TAG_GAME);
        EXPECT_STREQ(Debug_TagText(0), "tag 0");
        EXPECT_STREQ(Debug_TagText(4095), "tag 4095");
        // The status reply sent them: the warning may print again.
        Debug_ClearTags();
        EXPECT_EQ(Debug_TagCount(), 0);
    }
}

TEST_F(TagsTest, TextsAreFormattedAndCutAt511) {
    const std::string longText(600, 'q');
    Debug_AddTag(DEBUG_TAG_SURFACE, "Create %ix%i surface (id %i)", 64, 32, 3);
    Debug_AddTag(DEBUG_TAG_MESSAGE, "%s", longText.c_str());
    Debug_AddTag(DEBUG_TAG_MESSAGE, "%s", "");
    ASSERT_EQ(Debug_TagCount(), 3);
    EXPECT_EQ(Debug_TagId(0), DEBUG_TAG_SURFACE);
    EXPECT_STREQ(Debug_TagText(0), "Create 64x32 surface (id 3)");
    EXPECT_EQ(std::string(Debug_TagText(1)), longText.substr(0, 511));
    EXPECT_STREQ(Debug_TagText(2), "");
    // An index past the count gives nullptr rather than text.
    EXPECT_EQ(Debug_TagText(3), nullptr);
}

TEST_F(TagsTest, RecordingAndClearingFromTwoThreadsKeepsTheListWhole) {
    std::thread clearer([] {
        for (int i = 0; i < 200; ++i) Debug_ClearTags();
    });
    for (int i = 0; i < 3000; ++i) Debug_AddTag(DEBUG_TAG_GAME, "tag %d", i);
    clearer.join();
    // Whatever interleaving happened, each index below the count still has text.
    for (int i = 0; i < Debug_TagCount(); ++i) ASSERT_NE(Debug_TagText(i), nullptr);
}

TEST(TagsWanted, NewerDataWithTheDebuggerAllowed) {
    const GeneralInfo saved = g_General;
    struct Case {
        uint32_t major;
        bool disabled, wanted;
    } cases[] = {{1, false, false}, {2, false, true}, {2, true, false}, {3, false, true}};
    for (const Case& c : cases) {
        g_General.major = c.major;
        g_General.debuggerDisabled = c.disabled;
        EXPECT_EQ(Debug_TagsWanted(), c.wanted) << c.major << " " << c.disabled;
    }
    g_General.major = saved.major;
    g_General.debuggerDisabled = saved.debuggerDisabled;
}

}  // namespace

}  // namespace ZK_UNITY_ID
