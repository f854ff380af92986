#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "Platform/MemoryManager.h"
#include "Services/Console.h"

namespace ZK_UNITY_ID {

TEST(TErrStreamConsole, CollectsFormattedTextAndGrowsPastItsFirstBlock) {
    TErrStreamConsole c;
    EXPECT_EQ(c.Capacity(), 102400u);
    c.Output("%s=%d\n", "a", 1);
    EXPECT_STREQ(c.Text(), "a=1\n");
    std::string line(10000, 'x');
    for (int i = 0; i < 11; ++i) c.Output("%s", line.c_str());
    EXPECT_EQ(std::string(c.Text()).size(), 4u + 110000u);
    // Growth: new length + old capacity + 1024 once the text would reach the capacity.
    EXPECT_EQ(c.Capacity(), 10000u + 102400u + 1024u);
}

// Once the consoles exist the memory manager reports through them: totals to the main console, fatal
// reports to the debug-output console; after their release, to standard error again.
TEST(ConsoleMemoryReports, TotalsGoToTheMainConsoleUntilTheConsolesAreReleased) {
    Console_Init();
    auto* console = new TErrStreamConsole;
    tagIConsole* saved = main_csol;
    main_csol = console;
    MemoryManager::PrintTotal();
    main_csol = saved;
    const std::string total = "Total memory used = ";
    EXPECT_EQ(std::string(console->Text()).rfind(total, 0), 0u) << console->Text();
    delete console;

    Console_Release();
    testing::internal::CaptureStderr();
    MemoryManager::PrintTotal();
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(total, 0), 0u);
}

TEST(ConsoleMemoryReportsDeathTest, FatalReportsGoToTheDebugOutputConsole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Marked : tagIConsole {
        void OutputV(const char* fmt, va_list ap) override {
            std::fputs("[debug-output] ", stderr);
            std::vfprintf(stderr, fmt, ap);
        }
    };
    EXPECT_EXIT(
        {
            Console_Init();
            static Marked console;
            dbg_output_csol = &console;
            char local[64] = {};
            MemoryManager::Realloc(local + 32, 100, __FILE__, __LINE__);
        },
        testing::KilledBySignal(SIGABRT), "^\\[debug-output\\] Why are we reallocing a block that we didn't alloc\\?!\n$");
}

}  // namespace ZK_UNITY_ID
