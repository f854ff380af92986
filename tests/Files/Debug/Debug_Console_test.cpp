#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Services/TextConsole.h"
#include "Services/Console.h"
#include "Services/Options.h"

namespace {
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
        base_ = ::testing::TempDir() + "zk_console_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        debugPath_ = base_ + ".debug.log";
        mainPath_ = base_ + ".main.log";
        std::remove(debugPath_.c_str());
        std::remove(mainPath_.c_str());
    }
    void TearDown() override {
        Console_Release();
        Options_Reset();
        std::remove(debugPath_.c_str());
        std::remove(mainPath_.c_str());
    }
    std::string base_, debugPath_, mainPath_;
};
}

TEST_F(ConsoleTest, EachConsoleAppendsToItsOwnLogFile) {
    {
        std::ofstream pre(debugPath_);
        pre << "earlier run\n";
    }
    Options_SetText(&g_OptDebugOutputFile, debugPath_.c_str());
    Options_SetText(&g_OptOutputFile, mainPath_.c_str());
    g_OptHeadless = true;
    TConsole debugOut(true), main(false);
    debugOut.Output("Loading %s\n", "data.win");
    main.Output("ERROR!!! :: %s\n", "boom");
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
        std::fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), headless ? "" : "line 7\n");
    }
}

TEST_F(ConsoleTest, LinesAreCutAt4095Bytes) {
    Options_SetText(&g_OptOutputFile, mainPath_.c_str());
    g_OptHeadless = true;
    TConsole c(false);
    std::string longText(5000, 'x');
    c.Output("%s\n", longText.c_str());
    EXPECT_EQ(ReadFile(mainPath_), std::string(4095, 'x'));
}

TEST_F(ConsoleTest, DebugConsoleDiscardsUntilDebugOutputIsGiven) {
    g_OptHeadless = true;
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
    Console_ApplyOptions();
    EXPECT_EQ(dbg_csol, dbg_output_csol);
    dbg_csol->Output("Entering main loop.\n");
    Spine_ErrorHook("bad atlas");
    EXPECT_EQ(ReadFile(debugPath_), "Entering main loop.\nSpine Error:bad atlas\n");

    Options_Reset();
    Console_ApplyOptions();
    EXPECT_NE(dynamic_cast<DummyConsole*>(dbg_csol), nullptr);
}
