/*
 * Tests for the runner's command-line tokenizer and option parser, which keep all their results in
 * globals. Runner_ParseCommandLine and Runner_ParseArguments split the input, store every token in
 * a parameter list read back through Runner_ParameterCount and Runner_Parameter, and set the
 * g_Opt* flags and texts. Runner_NextArgument reads a single token into a buffer exposed by
 * Runner_Argument. Each parse first returns option state to its defaults, but g_GameFilePath
 * carries over, which is why several tests set or clear it before parsing. Options_ReadIni runs
 * after a parse and applies ini keys, except where a command-line option locked the value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Code/Code_Main.h"
#include "Runner/Runner_CommandLine.h"
#include "Services/Options.h"
#include "Support/Support_Ini.h"

namespace ZK_UNITY_ID {

namespace {
// Copies the parsed list into strings so a whole list can be compared in one EXPECT_EQ. It reads
// only indices 0 to count-1, so it never reaches the empty text returned for out-of-range indices.
std::vector<std::string> Parameters() {
    std::vector<std::string> out;
    for (int i = 0; i < Runner_ParameterCount(); ++i) out.emplace_back(Runner_Parameter(i));
    return out;
}

// Options_Release in both SetUp and TearDown keeps option texts from leaking between tests;
// TearDown also frees the parameter list.
class CommandLine : public testing::Test {
protected:
    void SetUp() override { Options_Release(); }
    void TearDown() override {
        Options_Release();
        Runner_CommandLineRelease();
    }
};
}  // namespace

TEST_F(CommandLine, SplitsTokens) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> tokens;
    };
    // Blanks and control bytes such as tab, 0x01, CR and LF all split tokens unless they are
    // inside quotes. Quote marks are dropped wherever they appear, so "a\"b c\"d" joins into "ab
    // cd". Bytes at 0x80 and above pass through unchanged.
    const Case cases[] = {
        {"program name first", "runner -headless", {"runner", "-headless"}},
        {"quoted path with blanks", "runner -game \"/home/me/My Games/a.win\"",
         {"runner", "-game", "/home/me/My Games/a.win"}},
        {"quotes inside a token", "a\"b c\"d", {"ab cd"}},
        {"UTF-8 kept byte for byte", "runner -game /t/caf\xC3\xA9\xE2\x82\xAC.win",
         {"runner", "-game", "/t/caf\xC3\xA9\xE2\x82\xAC.win"}},
        {"control characters separate", "a\tb\x01" "c\r\nd", {"a", "b", "c", "d"}},
        {"quoted control characters stay", "\"a\tb\" c", {"a\tb", "c"}},
        {"an empty quoted token counts", "x \"\" y", {"x", "", "y"}},
        {"unterminated quote runs to the end", "\"abc def", {"abc def"}},
        {"leading and trailing blanks", "   x   ", {"x"}},
        {"empty text", "", {}},
        {"only blanks", " \t \n", {}},
    };
    // Each parse replaces the previous list rather than adding to it, so the cases can run one
    // after another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runner_ParseCommandLine(c.text);
        EXPECT_EQ(Parameters(), c.tokens);
    }
    // Null text behaves like empty text and leaves zero parameters.
    Runner_ParseCommandLine(nullptr);
    EXPECT_EQ(Runner_ParameterCount(), 0);
}

// Spaces sit at indices 0 and 1, "one" at 2 to 4, and the quoted token at 6 to 12. The call
// returns the index just past what it consumed: 5 after "one", 13 after the closing quote, and 15
// (the text length) once only blanks remain.
TEST_F(CommandLine, NextArgumentReadsOneTokenAtATime) {
    const char* text = "  one \"t w o\"  ";
    // Clears the list first, so the final check shows that Runner_NextArgument on its own never
    // adds parameters.
    Runner_ParseCommandLine(nullptr);
    size_t pos = Runner_NextArgument(0, text);
    EXPECT_EQ(pos, 5u);
    EXPECT_STREQ(Runner_Argument(), "one");
    pos = Runner_NextArgument(pos, text);
    EXPECT_EQ(pos, 13u);
    EXPECT_STREQ(Runner_Argument(), "t w o");
    size_t end = Runner_NextArgument(pos, text);
    EXPECT_EQ(end, 15u);
    EXPECT_STREQ(Runner_Argument(), "") << "at the end the buffer is left empty";
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"one", "t w o"})) << "and nothing is appended";
}

// The token is far larger than any fixed buffer, and it has a two-byte UTF-8 sequence in the
// middle. The four expected parameters are "runner", "-game", the quoted token and the unquoted
// token with "y" appended.
TEST_F(CommandLine, AnyTokenLengthFits) {
    std::string big(200000, 'x');
    big[1000] = '\xC3';
    big[1001] = '\xA9';
    std::string line = "runner -game \"" + big + "\" " + big + "y";
    Runner_ParseCommandLine(line.c_str());
    ASSERT_EQ(Runner_ParameterCount(), 4);
    // Compared without printing: a failure would dump 200 KB.
    EXPECT_TRUE(std::string(g_GameFilePath) == big);
    EXPECT_TRUE(std::string(Runner_Parameter(3)) == big + "y");
    // "runner -game " is 13 bytes long, so the text starts at the opening quote. The returned
    // position is relative to that pointer: 1 opening quote, plus 200000 bytes, plus 1 closing
    // quote gives big.size()+2.
    size_t end = Runner_NextArgument(0, line.c_str() + 13);  // from the opening quote
    EXPECT_EQ(end, big.size() + 2);
    EXPECT_TRUE(std::string(Runner_Argument()) == big) << "the argument buffer grew to the token";
}

// With two parameters, index 2 is already past the end; out-of-range indices return "" and never
// null.
TEST_F(CommandLine, ParameterOutsideTheListIsEmpty) {
    Runner_ParseCommandLine("runner a");
    EXPECT_STREQ(Runner_Parameter(-1), "");
    EXPECT_STREQ(Runner_Parameter(2), "");
    EXPECT_STREQ(Runner_Parameter(1), "a");
}

TEST_F(CommandLine, EveryOptionStoresItsEffect) {
    struct Case {
        const char* line;
        std::function<bool()> effect;
    };
    // Treats a null text as a mismatch, so an option that stores nothing fails its case instead of
    // crashing.
    auto text = [](const char* s, const char* want) { return s && std::string(s) == want; };
    // -debug and -audiodebug set separate bits (2 and 0x10) in g_OptDebugOverlayFlags, and
    // together they give 0x12. The four options that set a *Locked flag are the ones the ini
    // reader must leave alone. -profiledump reads two values, a file and a count.
    const Case cases[] = {
        {"-trace", [] { return g_OptTrace; }},
        {"-vmtrace", [] { return g_OptVMTrace; }},
        {"-ext", [] { return g_OptNoExternalCalls; }},
        {"-noerrors", [] { return g_OptNoErrors; }},
        // The switch the code runner reads, not only the option flag.
        {"-oldexec", [] { return g_OptOldExec && !g_NewExecution; }},
        {"-noaudio", [] { return g_OptNoAudio; }},
        {"-inawindow", [] { return g_OptInAWindow; }},
        {"-steam", [] { return g_OptSteam; }},
        {"-software", [] { return g_OptSoftwareVertexProcessing; }},
        {"-intel", [] { return g_OptIntel; }},
        {"-networkdebug", [] { return g_OptNetworkDebug; }},
        {"-vanillaGFX", [] { return g_OptVanillaGFX; }},
        {"-headless", [] { return g_OptHeadless; }},
        {"-compresstextures", [] { return g_OptCompressTextures; }},
        {"-nodirectinput", [] { return g_OptNoDirectInput; }},
        {"-debug", [] { return g_OptDebug && g_OptDebugOverlayFlags == 2; }},
        {"-audiodebug", [] { return g_OptDebugOverlayFlags == 0x10 && !g_OptDebug; }},
        {"-debug -audiodebug", [] { return g_OptDebugOverlayFlags == 0x12; }},
        {"-game g.win", [&] { return text(g_GameFilePath, "g.win"); }},
        {"-exit first.win", [&] { return text(g_OptExitGame, "first.win"); }},
        {"-dir /d", [&] { return text(g_OptDir, "/d"); }},
        {"-output out.txt", [&] { return text(g_OptOutputFile, "out.txt"); }},
        {"-debugoutput dbg.txt", [&] { return text(g_OptDebugOutputFile, "dbg.txt"); }},
        {"-profiledump prof.txt 250", [&] { return text(g_OptProfileDumpFile, "prof.txt") && g_OptProfileDumpCount == 250; }},
        {"-sleepmargin 3", [] { return g_OptSleepMargin == 3 && g_OptSleepMarginLocked; }},
        {"-multivb", [] { return !g_OptSingleVertexBuffer && !g_OptNoVertexBuffers && g_OptVertexBufferLocked; }},
        {"-novb", [] { return g_OptSingleVertexBuffer && g_OptNoVertexBuffers && g_OptVertexBufferLocked; }},
        {"-manualvsync", [] { return g_OptManualVSync && g_OptManualVSyncLocked; }},
        {"-record in.rec", [&] { return g_OptRecord && !g_OptPlayback && text(g_OptInputFile, "in.rec"); }},
        {"-playback in.rec", [&] { return g_OptPlayback && !g_OptRecord && text(g_OptInputFile, "in.rec"); }},
        // Exact, case-sensitive names only.
        {"-Trace -traces trace", [] { return !g_OptTrace; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The game path survives parses, and -debug only takes effect while no game path is known,
        // so it is cleared before every case.
        Options_SetText(&g_GameFilePath, nullptr);
        Runner_ParseCommandLine((std::string("runner ") + c.line).c_str());
        EXPECT_TRUE(c.effect());
    }
}

TEST_F(CommandLine, EachParseStartsFromTheDefaults) {
    // Turns on nearly every option, so the second parse can show that each one returns to its
    // default.
    Runner_ParseCommandLine(
        "runner -trace -headless -noerrors -debug -output o.txt -record r -sleepmargin 0 -multivb -novb "
        "-manualvsync qvplayer:x -exit e -profiledump p 3 -oldexec");
    ASSERT_TRUE(g_OptHeadless);
    Runner_ParseCommandLine("runner");
    EXPECT_FALSE(g_OptTrace || g_OptHeadless || g_OptNoErrors || g_OptDebug || g_OptRecord);
    EXPECT_TRUE(g_NewExecution) << "code runs again once -oldexec is no longer given";
    EXPECT_EQ(g_OptDebugOverlayFlags, 0);
    EXPECT_EQ(g_OptOutputFile, nullptr);
    EXPECT_EQ(g_OptInputFile, nullptr);
    EXPECT_EQ(g_OptLaunchArgs, nullptr);
    EXPECT_EQ(g_OptExitGame, nullptr);
    EXPECT_EQ(g_OptProfileDumpFile, nullptr);
    EXPECT_EQ(g_OptProfileDumpCount, 0);
    // 10 is the default sleep margin. By default single-vertex-buffer is on and no-vertex-buffers
    // is off.
    EXPECT_EQ(g_OptSleepMargin, 10);
    EXPECT_TRUE(g_OptSingleVertexBuffer);
    EXPECT_FALSE(g_OptNoVertexBuffers || g_OptManualVSync);
    EXPECT_FALSE(g_OptSleepMarginLocked || g_OptVertexBufferLocked || g_OptManualVSyncLocked);
    // Only the program name is left in the list; nothing from the earlier, longer line remains.
    EXPECT_EQ(Parameters(), std::vector<std::string>{"runner"});
}

// Unknown options, stray words and the values that options consume all stay in the parameter list,
// in order.
TEST_F(CommandLine, OptionValuesAndUnknownTokensAreParameters) {
    Runner_ParseCommandLine("runner -bogus -game x.win stray -profiledump p.txt 9 -sleepmargin 4");
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"runner", "-bogus", "-game", "x.win", "stray", "-profiledump",
                                                      "p.txt", "9", "-sleepmargin", "4"}));
    EXPECT_STREQ(g_GameFilePath, "x.win");
}

// The tokenizer leaves an empty argument at the end of the line, and an option reads it as its value;
// no parameter is added for it.
TEST_F(CommandLine, AValueMissingAtTheEndOfTheLineReadsAsEmpty) {
    // The same cases run through both entry points, which must agree on an option whose value is
    // missing.
    for (bool asArguments : {false, true}) {
        SCOPED_TRACE(asArguments ? "argument list" : "command line");
        // On the command-line path every token gets a trailing blank, so the line ends in a blank.
        // The tokenizer turns that tail into the empty final argument.
        auto parse = [&](std::vector<const char*> tokens) {
            if (asArguments) {
                Runner_ParseArguments(static_cast<int>(tokens.size()), tokens.data());
                return;
            }
            std::string line;
            for (const char* t : tokens) line += std::string(t) + " ";
            Runner_ParseCommandLine(line.c_str());
        };
        // Preset to a real path, so the empty result proves that -game overwrote it and did not
        // just leave it unset.
        Options_SetText(&g_GameFilePath, "/games/data.win");
        parse({"runner", "-game"});
        EXPECT_STREQ(g_GameFilePath, "");
        EXPECT_EQ(Parameters(), (std::vector<std::string>{"runner", "-game"}));
        parse({"runner", "-sleepmargin"});
        // A missing number reads as 0, and the margin is still locked against the ini.
        EXPECT_EQ(g_OptSleepMargin, 0);
        EXPECT_TRUE(g_OptSleepMarginLocked);
        parse({"runner", "-profiledump", "p.txt"});
        EXPECT_STREQ(g_OptProfileDumpFile, "p.txt");
        // The count is missing, so it reads as 0 while the file name is kept.
        EXPECT_EQ(g_OptProfileDumpCount, 0);
        parse({"runner", "-exit"});
        EXPECT_STREQ(g_OptExitGame, "");
    }
}

// -debug counts only if no game path is known at the moment it is parsed. Either a path found
// beforehand or an earlier -game turns it off, but a -game that comes later does not.
TEST_F(CommandLine, DebugOnlyBeforeAGameIsKnown) {
    struct Case {
        const char* preset;  // "data.win" found beside the program
        const char* line;
        bool debug;
    };
    const Case cases[] = {
        {nullptr, "runner -debug -game a.win", true},
        {nullptr, "runner -game a.win -debug", false},
        {"/bin/data.win", "runner -debug", false},
        {"/bin/data.win", "runner -debug -game a.win", false},
        {nullptr, "runner -debug", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Options_SetText(&g_GameFilePath, c.preset);
        Runner_ParseCommandLine(c.line);
        EXPECT_EQ(g_OptDebug, c.debug);
        // The overlay bit 2 follows g_OptDebug exactly.
        EXPECT_EQ(g_OptDebugOverlayFlags, c.debug ? 2 : 0);
    }
    // The game path is not option state: a parse keeps the one found before it.
    Options_SetText(&g_GameFilePath, "/bin/data.win");
    Runner_ParseCommandLine("runner");
    EXPECT_STREQ(g_GameFilePath, "/bin/data.win");
}

// Both options write the same g_OptInputFile, so the file named last wins. Once -playback is seen,
// playback stays on and record stays off, whatever the order.
TEST_F(CommandLine, RecordAndPlaybackShareOneFileAndPlaybackWins) {
    Runner_ParseCommandLine("runner -record a.rec -playback b.rec");
    EXPECT_STREQ(g_OptInputFile, "b.rec");
    EXPECT_TRUE(g_OptPlayback);
    EXPECT_FALSE(g_OptRecord);

    Runner_ParseCommandLine("runner -playback b.rec -record a.rec");
    EXPECT_STREQ(g_OptInputFile, "a.rec") << "the file named last";
    EXPECT_TRUE(g_OptPlayback) << "and it is played back";
    EXPECT_FALSE(g_OptRecord);
}

// The "qvplayer:" prefix may be followed by "//", and exactly one trailing "/" is stripped, which
// is why "a//" gives "a/". The last matching token wins, and the match is case-sensitive.
TEST_F(CommandLine, PlayerLaunchArgument) {
    struct Case { const char* line; const char* args; };
    const Case cases[] = {
        {"runner qvplayer://name/", "name"},
        {"runner qvplayer://name", "name"},
        {"runner qvplayer:name/", "name"},
        {"runner qvplayer://a//", "a/"},
        {"runner qvplayer://", ""},
        {"runner qvplayer:first qvplayer://second/", "second"},
        {"runner \"qvplayer://with space/\"", "with space"},
        {"runner QVPLAYER://x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Runner_ParseCommandLine(c.line);
        if (c.args) {
            ASSERT_NE(g_OptLaunchArgs, nullptr);
            EXPECT_STREQ(g_OptLaunchArgs, c.args);
        } else {
            EXPECT_EQ(g_OptLaunchArgs, nullptr);
        }
    }
    Runner_ParseCommandLine("runner qvplayer://n/");
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"runner", "qvplayer://n/"})) << "still a parameter";
}

TEST_F(CommandLine, OptionsIniKeysAndTheCommandLineLocks) {
    // VertexBufferMethod=2 selects no vertex buffers, AlternateSyncMethod=1 turns on manual vsync,
    // and the ini's negative SleepMargin is clamped to 0.
    const char* ini =
        "[DEFAULT]\nDebug=1\nTrace=1\nOrientLandscape=True\n"
        "[Windows]\nCreateTexturesOnDemand=1\nVertexBufferMethod=2\nAlternateSyncMethod=1\nSleepMargin=-5\n";
    struct Case {
        const char* line;
        bool singleVB, noVB, manualVSync;
        int sleepMargin;
    };
    // A locked value keeps what the command line gave, including a negative sleep margin, which is
    // not clamped. -multivb also blocks the ini's VertexBufferMethod.
    const Case cases[] = {
        {"runner", false, true, true, 0},                            // the ini applies; -5 becomes 0
        {"runner -multivb", false, false, true, 0},                  // VertexBufferMethod ignored
        {"runner -novb", true, true, true, 0},
        {"runner -manualvsync", false, true, true, 0},               // the switch comes from the option
        {"runner -sleepmargin 25", false, true, true, 25},
        {"runner -sleepmargin -3", false, true, true, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Options_SetText(&g_GameFilePath, "/games/x.win");  // "Debug" has no game-path condition
        // The parse must come before Options_ReadIni, because the parse both resets the defaults
        // and sets the locks the ini reader checks.
        Runner_ParseCommandLine(c.line);
        IniFile file;
        ASSERT_TRUE(file.OpenFromText(ini));
        Options_ReadIni(&file);
        EXPECT_EQ(g_OptSingleVertexBuffer, c.singleVB);
        EXPECT_EQ(g_OptNoVertexBuffers, c.noVB);
        EXPECT_EQ(g_OptManualVSync, c.manualVSync);
        EXPECT_EQ(g_OptSleepMargin, c.sleepMargin);
        EXPECT_TRUE(g_OptCreateTexturesOnDemand);
        EXPECT_TRUE(g_OptDebug);
        EXPECT_EQ(g_OptDebugOverlayFlags, 2);
        EXPECT_TRUE(g_OptTrace);
    }
}

TEST_F(CommandLine, OptionsIniValues) {
    struct Case {
        const char* windows;  // the "Windows" section's keys
        bool singleVB, noVB, manualVSync, onDemand;
        int sleepMargin;
    };
    // Only VertexBufferMethod 1 changes the buffer flags, turning single-buffer off.
    // CreateTexturesOnDemand treats any nonzero value, such as 3, as on.
    const Case cases[] = {
        {"", true, false, false, false, 10},  // nothing there: the defaults stay
        {"VertexBufferMethod=0\n", true, false, false, false, 10},
        {"VertexBufferMethod=1\n", false, false, false, false, 10},
        {"VertexBufferMethod=7\n", true, false, false, false, 10},  // other values change nothing
        {"AlternateSyncMethod=0\nCreateTexturesOnDemand=0\n", true, false, false, false, 10},
        {"SleepMargin=4\nCreateTexturesOnDemand=3\n", true, false, false, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        // Parsing "runner" resets every option and clears the locks before each ini is applied.
        Runner_ParseCommandLine("runner");
        IniFile file;
        ASSERT_TRUE(file.OpenFromText((std::string("[DEFAULT]\nDebug=0\nTrace=0\n[Windows]\n") + c.windows).c_str()));
        Options_ReadIni(&file);
        EXPECT_EQ(g_OptSingleVertexBuffer, c.singleVB);
        EXPECT_EQ(g_OptNoVertexBuffers, c.noVB);
        EXPECT_EQ(g_OptManualVSync, c.manualVSync);
        EXPECT_EQ(g_OptCreateTexturesOnDemand, c.onDemand);
        EXPECT_EQ(g_OptSleepMargin, c.sleepMargin);
        EXPECT_FALSE(g_OptDebug || g_OptTrace);
    }
    // "-manualvsync" stays on whatever the ini says.
    Runner_ParseCommandLine("runner -manualvsync");
    IniFile off;
    ASSERT_TRUE(off.OpenFromText("[Windows]\nAlternateSyncMethod=0\n"));
    Options_ReadIni(&off);
    EXPECT_TRUE(g_OptManualVSync);
}

}  // namespace ZK_UNITY_ID
