/*
 * Builds options chunks byte by byte and checks what Option_Load takes from them. Options named
 * with a leading @@ are applied to globals and are not kept as constants; other pairs are kept in
 * order. The tests cover the new form with a -1 marker word and a version, the old form with one
 * word per option, an unknown version, and chunks that are cut short or point outside the block.
 * Each test starts from Option_Init's defaults and restores the sleep margin and window flag it
 * may change.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Files/Code/BlockBuilder.h"
#include "Files/Code/RunWideTest.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Services/Options.h"
#include "Script/Script_Options.h"

namespace {

class Options : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        // Option_Load writes g_OptSleepMargin, so the value from before the test is kept and put
        // back in TearDown.
        savedMargin = g_OptSleepMargin;
        Option_Init();
    }
    void TearDown() override {
        // Option_Init runs before Option_Free, so the globals return to their defaults before the
        // kept constants are released.
        Option_Init();
        Option_Free();
        g_OptSleepMargin = savedMargin;
        // TheOldFormReadsAWordPerOption sets this flag; clearing it keeps later tests on full
        // screen.
        g_OptInAWindow = false;
        RunWideTest::TearDown();
    }
    using Pairs = std::vector<std::pair<const char*, const char*>>;
    // A new-form chunk: the strings first, then the payload; answers its offset and length.
    std::pair<uint32_t, uint32_t> NewForm(BlockBuilder& b, int version, uint32_t flags, uint32_t colour, Pairs pairs) {
        // The strings go into the block before the chunk, so their offsets are known when the pair
        // words are written. A null value is written as reference 0.
        std::vector<std::pair<uint32_t, uint32_t>> refs;
        for (auto& [n, v] : pairs) refs.emplace_back(b.String(n), v ? b.String(v) : 0);
        uint32_t at = b.S32(-1);
        b.S32(version);
        b.U32(flags);
        b.U32(0);
        b.S32(-1);          // word 4
        b.U32(colour);      // word 5
        // Words 6 to 14 are zero, which puts the pair count at byte 60 and the first pair at byte
        // 64. The chunk length is 64 + 8 per pair.
        for (int w = 6; w <= 14; ++w) b.U32(0);
        b.U32(static_cast<uint32_t>(refs.size()));
        for (auto& [n, v] : refs) {
            b.U32(n);
            b.U32(v);
        }
        return {at, b.Here() - at};
    }
    int savedMargin = 0;
};

// The flags select new audio and the fullscreen key, and turn the cursor option off. Both pairs
// are @@ options, so nothing is kept as a constant.
TEST_F(Options, ThisGamesChunkKeepsNoConstant) {
    BlockBuilder b;
    uint32_t flags = 0x4 | 0x20 | 0x200 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x40000 | 0x400000 | 0x800000;
    auto [at, len] = NewForm(b, 2, flags, 0, {{"@@SleepMargin", "0"}, {"@@DrawColour", "4294967295"}});
    g_OptSleepMargin = 10;
    ASSERT_TRUE(Option_Load(b.View(), at, len));
    EXPECT_EQ(Option_ConstantCount(), 0);
    // The value "0" replaces the 10 set just before the load.
    EXPECT_EQ(g_OptSleepMargin, 0);
    // "4294967295" is read as the unsigned 0xFFFFFFFF, and its low 24 bits give white as the draw
    // colour.
    EXPECT_EQ(g_GameOptions.startDrawColour, 4294967295u);
    EXPECT_EQ(GR_Draw_GetColourWord() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(Option_UseNewAudio());
    EXPECT_FALSE(g_GROptions.showCursorOption);
    EXPECT_TRUE(g_GROptions.fullscreenKeyOption);
    // Flag 0x1 is clear here and fullscreen is false; in the next test 0x1 is set and fullscreen
    // is true.
    EXPECT_FALSE(g_GameOptions.fullscreen);
    EXPECT_EQ(GR_Window_GetColour(), 0u);
}

TEST_F(Options, ConstantsAreKeptInOrderAndTheActingOnesAreNot) {
    BlockBuilder b;
    auto [at, len] = NewForm(b, 2, 0x1, 0x123456,
                             {{"A", "1"}, {"@@DrawColour", "0xFF0000"}, {"VersionMajor", "3"}, {"@@SleepMargin", "5"},
                              {"VersionMinor", "14"}, {"Empty", nullptr}});
    ASSERT_TRUE(Option_Load(b.View(), at, len));
    // Six pairs minus the two @@ options leave four constants: A, VersionMajor, VersionMinor and
    // Empty.
    ASSERT_EQ(Option_ConstantCount(), 4);
    EXPECT_STREQ(Option_ConstantName(0), "A");
    EXPECT_STREQ(Option_ConstantName(1), "VersionMajor");
    EXPECT_STREQ(Option_ConstantValue(2), "14");
    // Index 3 is Empty, whose value reference was 0.
    EXPECT_EQ(Option_ConstantValue(3), nullptr);
    // An index past the last constant answers null.
    EXPECT_EQ(Option_ConstantName(4), nullptr);
    EXPECT_EQ(g_GameOptions.versionMajor, 3);
    EXPECT_EQ(g_GameOptions.versionMinor, 14);
    // The hex text "0xFF0000" is read as a number, just as the decimal value was in the test
    // above.
    EXPECT_EQ(g_GameOptions.startDrawColour, 0xFF0000u);
    EXPECT_EQ(g_OptSleepMargin, 5);
    EXPECT_TRUE(g_GameOptions.fullscreen);
    EXPECT_EQ(GR_Window_GetColour(), 0x123456u);
}

// Version 3 is not read, yet the load still succeeds; nothing in the chunk is applied.
TEST_F(Options, AnUnknownVersionKeepsTheDefaults) {
    BlockBuilder b;
    auto [at, len] = NewForm(b, 3, 0x1 | 0x4, 0, {{"A", "1"}, {"@@SleepMargin", "5"}});
    g_OptSleepMargin = 10;
    EXPECT_TRUE(Option_Load(b.View(), at, len));
    EXPECT_EQ(Option_ConstantCount(), 0);
    EXPECT_EQ(g_OptSleepMargin, 10);
    EXPECT_FALSE(Option_UseNewAudio());
    EXPECT_TRUE(g_GROptions.showCursorOption);
    EXPECT_EQ(GR_Window_GetColour(), 0xFFFFFFu);
}

TEST_F(Options, TheOldFormReadsAWordPerOption) {
    for (bool inAWindow : {false, true}) {
        // Each pass starts from the defaults, so the first pass cannot affect the second.
        Option_Init();
        g_OptInAWindow = inAWindow;
        BlockBuilder b;
        uint32_t name = b.String("K");
        uint32_t value = b.String("v");
        std::vector<int32_t> words(36, 0);
        // The first word is not -1, which makes the chunk the old form. Words 0 to 35 are options,
        // word 35 holds the constant count, and the pairs follow.
        words[0] = 1;      // full screen
        words[2] = 1;      // newer audio
        words[8] = 0xABCDEF;
        words[32] = 1;     // errors abort
        words[35] = 1;     // one constant
        uint32_t at = b.Here();
        for (int32_t w : words) b.S32(w);
        b.U32(name);
        b.U32(value);
        ASSERT_TRUE(Option_Load(b.View(), at, b.Here() - at));
        // The in-a-window flag overrides the chunk's full-screen word.
        EXPECT_EQ(g_GameOptions.fullscreen, !inAWindow);
        EXPECT_TRUE(Option_UseNewAudio());
        EXPECT_FALSE(g_GROptions.showCursorOption) << "word 4 is 0";
        EXPECT_TRUE(g_OptionAbortOnError);
        EXPECT_EQ(GR_Window_GetColour(), 0xABCDEFu);
        ASSERT_EQ(Option_ConstantCount(), 1);
        EXPECT_STREQ(Option_ConstantValue(0), "v");
    }
}

TEST_F(Options, DamagedChunksAreRefused) {
    BlockBuilder b;
    auto [at, len] = NewForm(b, 2, 0, 0, {{"A", "1"}});
    // Cut inside the pairs, a count larger than the chunk, a text outside the block.
    EXPECT_FALSE(Option_Load(b.View(), at, len - 4));
    // A chunk that ends before its constants keeps what it lacks at the defaults.
    Option_Init();
    // Sixteen bytes hold only the marker, version, flags and one more word, so the colour word is
    // never reached.
    EXPECT_TRUE(Option_Load(b.View(), at, 16));
    EXPECT_EQ(GR_Window_GetColour(), 0xFFFFFFu);
    BlockBuilder c;
    auto [at2, len2] = NewForm(c, 2, 0, 0, {});
    // Byte 60 is the pair count. 0x40000000 pairs of 8 bytes come to 2^33 bytes, which wraps to 0
    // in 32-bit arithmetic, and the load must still refuse it.
    c.Patch(at2 + 60, 0x40000000);
    EXPECT_FALSE(Option_Load(c.View(), at2, len2));
    BlockBuilder d;
    auto [at3, len3] = NewForm(d, 2, 0, 0, {{"A", "1"}});
    // Byte 64 is the first pair's name reference, set far beyond the block.
    d.Patch(at3 + 64, 0xFFFFFF0);
    EXPECT_FALSE(Option_Load(d.View(), at3, len3));
    // A refused load keeps no constants.
    EXPECT_EQ(Option_ConstantCount(), 0);
}

}  // namespace
