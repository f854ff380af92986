/*
 * Checks that ErrorDialog_Run hands its report to the host dialog under the caption "Code Error"
 * and turns the answer into 1 for abort or 0 for ignore. With no hook set, it returns -1 and
 * writes the text to standard error instead. Platform_ShowMessage writes its text and a newline to
 * standard error whether headless or not. The Answer hook records every call into the Seen passed
 * as its user pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/Host_Dialog.h"
#include "Services/Options.h"
#include "Support/Support_Dialog.h"

namespace {
// Records what the hook was last called with and holds the answer the hook should return.
struct Seen {
    std::string caption, text;
    bool ignoreAllowed = false;
    int calls = 0;
    HostDialogAnswer answer = HOST_DIALOG_IGNORE;
};

// The user pointer must be the Seen registered with Host_SetDialogAnswerHook, and that Seen must
// outlive the dialog call.
HostDialogAnswer Answer(const char* caption, const char* text, bool ignoreAllowed, void* user) {
    auto* seen = static_cast<Seen*>(user);
    seen->caption = caption;
    seen->text = text;
    seen->ignoreAllowed = ignoreAllowed;
    ++seen->calls;
    return seen->answer;
}
}

TEST(ErrorDialogRun, AnswersOneForAbortAndZeroForIgnore) {
    struct Case { HostDialogAnswer answer; bool ignoreAllowed; int result; } cases[] = {
        {HOST_DIALOG_ABORT, false, 1},
        {HOST_DIALOG_ABORT, true, 1},
        {HOST_DIALOG_IGNORE, true, 0},
    };
    for (const Case& c : cases) {
        Seen seen;
        seen.answer = c.answer;
        Host_SetDialogAnswerHook(Answer, &seen);
        EXPECT_EQ(ErrorDialog_Run("the report", c.ignoreAllowed), c.result);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.caption, "Code Error");
        EXPECT_EQ(seen.text, "the report");
        EXPECT_EQ(seen.ignoreAllowed, c.ignoreAllowed);
    }
    // Each Seen dies at the end of its loop pass, so the hook is cleared before later tests could
    // reach a dangling pointer.
    Host_SetDialogAnswerHook(nullptr, nullptr);
}

TEST(ErrorDialogRun, WithoutAWindowTheTextGoesToStandardError) {
    // Clears any hook so the call takes the no-window path.
    Host_SetDialogAnswerHook(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    int result = ErrorDialog_Run("no window here", true);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_NE(err.find("no window here"), std::string::npos);
}

TEST(PlatformShowMessage, StandardErrorWithoutAWindowOrWhenHeadless) {
    for (bool headless : {false, true}) {
        g_OptHeadless = headless;
        ::testing::internal::CaptureStderr();
        Platform_ShowMessage("Unable to find game!!: x.win");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to find game!!: x.win\n");
    }
    // g_OptHeadless is global, so it is set back to false for later tests.
    g_OptHeadless = false;
}
