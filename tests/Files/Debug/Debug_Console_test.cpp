/*
 * Tests the text consoles: each writes to its own log file when an option names one, prints to
 * standard output unless headless, and cuts a line at 4,095 bytes. The fixture names log paths
 * under the temporary directory after the current test and removes them before and after it. It
 * also resets the options, the format's major number and the debug capture, so no test leaves
 * state for the next. Other tests check how the major number changes what standard output shows,
 * that text is already out before an abort, and how the capture holds text until it is handed
 * over.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Services/Console.h"
#include "Services/DebugCapture.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"
#include "Services/TextConsole.h"
#include "Support/Support_Stream.h"

namespace ZK_UNITY_ID {

namespace {
// Reads the file whole in binary mode; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options_Reset();
        // A per-test name keeps tests from sharing a log, and removing leftovers makes every
        // append start from an empty file.
        base_ = ::testing::TempDir() + "zk_console_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        debugPath_ = base_ + ".debug.log";
        mainPath_ = base_ + ".main.log";
        std::remove(debugPath_.c_str());
        std::remove(mainPath_.c_str());
    }
    void TearDown() override {
        // Consoles are released before their files are removed; major 0 and capture off leave no
        // format or captured text for the next test.
        Console_Release();
        Options_Reset();
        g_General.major = 0;
        Debug_SetCapture(false);
        Debug_ReleaseCapture();
        std::remove(debugPath_.c_str());
        std::remove(mainPath_.c_str());
    }
    std::string base_, debugPath_, mainPath_;
};
}

TEST_F(ConsoleTest, EachConsoleAppendsToItsOwnLogFile) {
    {
        // A line already in the debug log shows the console appends instead of truncating.
        std::ofstream pre(debugPath_);
        pre << "earlier run\n";
    }
    Options_SetText(&g_OptDebugOutputFile, debugPath_.c_str());
    Options_SetText(&g_OptOutputFile, mainPath_.c_str());
    g_OptHeadless = true;
    // True makes the debug console, which takes the debug-output file; false makes the main one,
    // which takes the output file.
    TConsole debugOut(true), main(false);
    debugOut.Output("Loading %s\n", "data.win");
    main.Output("ERROR!!! :: %s\n", "boom");
    // The doubled percent checks the text goes through printf formatting: 50 then one percent
    // sign.
    debugOut.Output("%d%%\n", 50);
    EXPECT_EQ(ReadFile(debugPath_), "earlier run\nLoading data.win\n50%\n");
    EXPECT_EQ(ReadFile(mainPath_), "ERROR!!! :: boom\n");
}

TEST_F(ConsoleTest, StandardOutputUnlessHeadless) {
    TConsole c(false);
    for (bool headless : {false, true}) {
        g_OptHeadless = headless;
        ::testing::internal::CaptureStdout();
        c.Output("line %d\n", 7);
        // Flushed so the captured text is what the console wrote, not what still sits in stdio's
        // buffer.
        std::fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), headless ? "" : "line 7\n");
    }
}

TEST_F(ConsoleTest, LinesAreCutAt4095Bytes) {
    Options_SetText(&g_OptOutputFile, mainPath_.c_str());
    g_OptHeadless = true;
    TConsole c(false);
    std::string longText(5000, 'x');
    // 5,000 x's and a newline: the file keeps the first 4,095 bytes, and the newline past the cut
    // is lost.
    c.Output("%s\n", longText.c_str());
    EXPECT_EQ(ReadFile(mainPath_), std::string(4095, 'x'));
}

TEST_F(ConsoleTest, DebugConsoleDiscardsUntilDebugOutputIsGiven) {
    g_OptHeadless = true;
    // Until a debug-output file is named, dbg_csol is a console that discards, distinct from
    // dbg_output_csol.
    Console_Init();
    ASSERT_NE(dbg_output_csol, nullptr);
    ASSERT_NE(main_csol, nullptr);
    EXPECT_NE(dbg_csol, dbg_output_csol);
    EXPECT_NE(dynamic_cast<DummyConsole*>(dbg_csol), nullptr);
    auto* debugOut = dynamic_cast<TConsole*>(dbg_output_csol);
    auto* main = dynamic_cast<TConsole*>(main_csol);
    ASSERT_NE(debugOut, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(debugOut->IsDebug());
    EXPECT_FALSE(main->IsDebug());

    // The command line of the next pass names a debug-output file.
    Options_SetText(&g_OptDebugOutputFile, debugPath_.c_str());
    // Applying the options again points dbg_csol at the debug-output console; the Spine hook's
    // text reaches the same file behind its prefix.
    Console_ApplyOptions();
    EXPECT_EQ(dbg_csol, dbg_output_csol);
    dbg_csol->Output("Entering main loop.\n");
    Spine_ErrorHook("bad atlas");
    EXPECT_EQ(ReadFile(debugPath_), "Entering main loop.\nSpine Error:bad atlas\n");

    // With the options cleared, applying them again puts the discarding console back.
    Options_Reset();
    Console_ApplyOptions();
    EXPECT_NE(dynamic_cast<DummyConsole*>(dbg_csol), nullptr);
}

// The older format prints the message whole on standard output; the capture and the log files get
// the 4,096-byte cut. The newer format folds line-end pairs on standard output only.
TEST_F(ConsoleTest, FormatDecidesWhatStandardOutputShows) {
    struct Case {
        uint32_t major;
        std::string message, stdoutText, fileText;
    };
    const std::string longText = std::string(5000, 'x') + "\n";
    // For example, with major 2 the text a CR LF CR LF b LF shows on stdout as a LF LF b LF, each
    // pair folded, while the file keeps every byte; with major 1 stdout gets all 5,001 bytes of
    // the long text but the file only 4,095.
    const Case cases[] = {
        {1, longText, longText, std::string(4095, 'x')},
        {2, longText, std::string(4095, 'x'), std::string(4095, 'x')},
        {1, "a\r\nb", "a\r\nb", "a\r\nb"},
        {2, "a\r\nb", "a\nb", "a\r\nb"},
        {2, "a\n\rb", "a\nb", "a\n\rb"},
        {2, "a\r\n\r\nb\n", "a\n\nb\n", "a\r\n\r\nb\n"},
    };
    Options_SetText(&g_OptOutputFile, mainPath_.c_str());
    TConsole c(false);
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "major " << k.major << " message of " << k.message.size());
        // Each case starts from no file, so the check sees only that case's output.
        std::remove(mainPath_.c_str());
        g_General.major = k.major;
        ::testing::internal::CaptureStdout();
        c.Output("%s", k.message.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), k.stdoutText);
        EXPECT_EQ(ReadFile(mainPath_), k.fileText);
    }
}

TEST_F(ConsoleTest, NoFormatPrintsNothingAndNoOptionMakesNoFile) {
    // An empty working directory makes any file a console creates without an output option show up
    // as an entry.
    const std::string dir = base_ + ".dir";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    char* old = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    TConsole debugOut(true), main(false);
    for (uint32_t major : {1u, 2u}) {
        g_General.major = major;
        ::testing::internal::CaptureStdout();
        // A null format prints nothing in either format; the debug console's line after it still
        // reaches stdout.
        main.Output(nullptr);
        debugOut.Output("%s", "visible\n");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "visible\n");
    }
    ASSERT_EQ(::chdir(old), 0);
    std::free(old);
    int entries = 0;
    DIR* d = ::opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++entries;
    ::closedir(d);
    ::rmdir(dir.c_str());
    EXPECT_EQ(entries, 0);
}

// A message printed just before the process aborts is already on its standard output: nothing sits
// in the stream's buffer, whichever format the data has.
TEST_F(ConsoleTest, MessageSurvivesAnAbort) {
    for (uint32_t major : {1u, 2u}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Flushed before the fork so no pending parent output is copied into the child's buffer.
        std::fflush(stdout);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            // Standard output into a pipe or a file is fully buffered.
            std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
            g_General.major = major;
            TConsole c(false);
            c.Output("last words %d", 7);
            // Abort flushes no stdio buffer, so the text reaches the pipe only if Output already
            // wrote it through.
            std::abort();
        }
        ::close(fds[1]);
        // Reads until end of file, which comes once the child is gone, since the parent closed its
        // own write end above.
        std::string got;
        char buf[256];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WIFSIGNALED shows the child ended by the abort signal, not by exiting.
        EXPECT_TRUE(WIFSIGNALED(status)) << "major " << major;
        EXPECT_EQ(got, "last words 7") << "major " << major;
    }
}

namespace {
// Returns the text Debug_WriteCapturedText wrote after its 32-bit length word; the length counts a
// trailing NUL.
std::string TakeCapture(uint32_t* lengthField) {
    CStream reply;
    Debug_WriteCapturedText(&reply);
    const int64_t written = reply.GetPosition();
    reply.SetPosition(0);
    *lengthField = static_cast<uint32_t>(reply.ReadInt32());
    std::string text(reinterpret_cast<const char*>(reply.GetBuffer()) + 4, static_cast<size_t>(written - 4));
    return text;
}
}  // namespace

TEST_F(ConsoleTest, CaptureKeepsWholeTextsUntilHandedOver) {
    uint32_t length = 0;
    // Nothing captured yet: an empty text.
    EXPECT_EQ(TakeCapture(&length), std::string(1, '\0'));
    // An empty capture is the NUL alone, so the length is 1.
    EXPECT_EQ(length, 1u);

    g_OptHeadless = true;
    TConsole c(false);
    c.Output("not captured\n");
    Debug_SetCapture(true);
    c.Output("one %d\n", 1);
    c.Output("two\n");
    EXPECT_EQ(TakeCapture(&length), std::string("one 1\ntwo\n") + '\0');
    // "one 1\ntwo\n" is 10 characters plus the NUL: 11.
    EXPECT_EQ(length, 11u);
    // Handed over: empty again.
    EXPECT_EQ(TakeCapture(&length), std::string(1, '\0'));
    EXPECT_EQ(length, 1u);

    // Filled to exactly 32,766 characters; one more character is dropped, a whole later text too.
    const std::string block(4000, 'b');
    // 8 × 4,000 + 766 = 32,766 characters fill the capture; "d" and the 3,000 e's are then both
    // dropped.
    for (int i = 0; i < 8; ++i) Debug_CaptureText(block.c_str());
    Debug_CaptureText(std::string(766, 'c').c_str());
    Debug_CaptureText("d");
    Debug_CaptureText(std::string(3000, 'e').c_str());
    const std::string held = TakeCapture(&length);
    // 32,766 characters plus the NUL make 32,767, and the last text kept is the c's at offset
    // 32,000.
    EXPECT_EQ(length, 32767u);
    ASSERT_EQ(held.size(), 32767u);
    EXPECT_EQ(held.substr(32000, 766), std::string(766, 'c'));
    EXPECT_EQ(held.back(), '\0');
}

}  // namespace ZK_UNITY_ID
