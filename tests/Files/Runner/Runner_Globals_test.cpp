/*
 * Tests RunWide_Init and RunWide_Release as a pair. Init creates the three consoles and fresh
 * random, frame timer and error state, and release drops them. A later init after a pass that left
 * state behind gives the same start as the first. A second test checks that init creates the high
 * score display texts as ref-counted copies of their own and that release clears them.
 */
#include <gtest/gtest.h>

#include "Code/Code_Array.h"
#include "Run/Run_HighScore.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/FrameTimer.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Support/Support_Random.h"

namespace ZK_UNITY_ID {

TEST(RunWide, InitReleaseInitStartsClean) {
    Options_Reset();
    g_OptHeadless = true;
    g_OptNoErrors = true;
    RunWide_Init();
    ASSERT_NE(dbg_csol, nullptr);
    ASSERT_NE(dbg_output_csol, nullptr);
    ASSERT_NE(main_csol, nullptr);
    // A copy of the freshly initialised generator, table included, to compare the second init
    // against.
    RandomState fresh = g_Random;
    EXPECT_EQ(fresh.seed, 0);
    EXPECT_EQ(fresh.position, 0);
    EXPECT_EQ(g_FrameTimer.GetFPS(), 30.0);

    // A pass that leaves state behind.
    Error_Show("left over", true);
    g_ErrorAbort = g_ErrorSuppressed = true;
    Random_SetSeed(99);
    g_Random.position = 5;
    g_FrameTimer.SetFPS(60.0);
    g_FrameTimer.Tick();
    RunWide_Release();
    EXPECT_EQ(dbg_csol, nullptr);
    EXPECT_EQ(dbg_output_csol, nullptr);
    EXPECT_EQ(main_csol, nullptr);
    // Release also empties the last error text.
    EXPECT_STREQ(Error_LastText(), "");
    RunWide_Release();   // a release finds empty state

    RunWide_Init();
    EXPECT_NE(main_csol, nullptr);
    EXPECT_FALSE(g_ErrorAborting || g_ErrorAbort || g_ErrorSuppressed || g_ErrorOccurred);
    EXPECT_STREQ(Error_LastText(), "");
    EXPECT_EQ(g_Random.seed, 0);
    EXPECT_EQ(g_Random.position, 0);
    // The generator table is rebuilt identically, not just the seed and position.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g_Random.table[i], fresh.table[i]) << i;
    // The rate goes back to 0 even though this pass had set 60.
    EXPECT_EQ(g_FrameTimer.rate, 0.0);
    EXPECT_EQ(g_FrameTimer.accumulated, 0u);
    EXPECT_EQ(g_FrameTimer.GetFPS(), 30.0);
    RunWide_Release();
    Options_Reset();
}

TEST(RunWide, HighScoreDisplayTextsStartWithTheirOwnCopies) {
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    struct Case {
        HighScoreText which;
        const char* text;
        int32_t length;
    };
    const Case cases[] = {
        {HIGHSCORE_FONT, "Times New Roman", 15},
        {HIGHSCORE_CAPTION, "Top Ten Players", 15},
        {HIGHSCORE_NOBODY, "<nobody>", 8},
        {HIGHSCORE_HINT, "press <Escape> to close", 23},
    };
    for (const Case& c : cases) {
        const RefString* s = HighScore_Text(c.which);
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_STREQ(s->m_Thing, c.text);
        EXPECT_NE(s->m_Thing, c.text) << "an own copy, not the literal";
        // m_Size is the byte length without the terminator, e.g. 15 for "Times New Roman".
        EXPECT_EQ(s->m_Size, c.length);
        EXPECT_EQ(s->m_refCount, 1);
    }
    RunWide_Release();
    // After release each text is gone, not merely emptied.
    for (const Case& c : cases) EXPECT_EQ(HighScore_Text(c.which), nullptr) << c.text;
}

}  // namespace ZK_UNITY_ID
