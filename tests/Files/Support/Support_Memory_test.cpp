#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "Host/Host_Dialog.h"
#include "Runner/Runner_Main.h"
#include "Services/Options.h"
#include "Platform/OutOfMemory.h"

namespace {
// The box goes to standard error in the child, where the death test reads it.
void NoteBox(const HostPrompt& p, HostPromptAnswer*, void*) { std::fprintf(stderr, "box %s: %s\n", p.caption, p.text); }

// The child's standard output joins its standard error, which the death test matches.
// Without the hook (a program without the process service) no box is asked for.
[[noreturn]] void RunOutOfMemory(bool headless, size_t size, bool hooked = true) {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    Host_SetPromptHook(NoteBox, nullptr);
    g_OptHeadless = headless;
    Runner_MarkMainThread();
    if (!hooked) g_OutOfMemoryHooks.mayShowBox = nullptr;
    Platform_OutOfMemory(size);
}
}  // namespace

TEST(PlatformOutOfMemoryDeathTest, ReportsTheSizeAndExitsWith255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunOutOfMemory(true, 123456789), testing::ExitedWithCode(255),
                "^Out of Memory allocating 123456789 bytes\n$");
    EXPECT_EXIT(RunOutOfMemory(false, 7), testing::ExitedWithCode(255),
                "^box Fatal Memory Error: Out of Memory!\nOut of Memory allocating 7 bytes\n$");
    EXPECT_EXIT(RunOutOfMemory(false, 7, false), testing::ExitedWithCode(255), "^Out of Memory allocating 7 bytes\n$");
}

TEST(PlatformOutOfMemoryDeathTest, AFailedNewEndsTheProcessThroughTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform_InstallNewHandler();
            std::new_handler handler = std::get_new_handler();
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            g_OptHeadless = true;
            handler();
        },
        testing::ExitedWithCode(255), "^Out of Memory allocating 0 bytes\n$");
}
