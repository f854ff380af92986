/*
 * Tests for error reporting and for what an error does to the game. Error_Report builds the report
 * text from the event globals (event_type, event_number, event_object, event_shader_name), from
 * the stack that CallStackScope objects push, and from the interpreter frame reached through
 * g_VMFrame and g_VMFrameOps. Error_Show records the text, appends an "ERROR!!! :: " line to the
 * output file, may show a dialog through the host hook, and on abort sets the pending room to
 * abort and posts SDL_QUIT. ZKError and VMError either end the process or, after a relaunch, end
 * the game. The fixture resets these globals, captures dialogs and gives each test its own log
 * file.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Code_CallStack.h"
#include "Code/VM_Frame.h"
#include "Host/Host_Dialog.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Event.h"
#include "Run/Run_Main.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Script/Script_Options.h"

namespace ZK_UNITY_ID {

namespace {
// These rules frame every report: 92 '#' above and below the message, then 92 '-' before the call
// stack.
const std::string kHashes(92, '#');
const std::string kDashes(92, '-');
// Every dialog text starts with this 47-byte rule: CRLF, 43 underscores, CRLF.
const std::string kDialogRule = "\r\n" + std::string(43, '_') + "\r\n";

struct DialogCall {
    std::string caption, text;
    bool ignoreAllowed;
};

// The same answer is returned for every dialog call, and each call's arguments are kept for
// checking.
struct DialogScript {
    HostDialogAnswer answer = HOST_DIALOG_IGNORE;
    std::vector<DialogCall> calls;
};

// Registered in SetUp with the fixture's DialogScript as `user`.
HostDialogAnswer RecordDialog(const char* caption, const char* text, bool ignoreAllowed, void* user) {
    auto* script = static_cast<DialogScript*>(user);
    script->calls.push_back({caption, text, ignoreAllowed});
    return script->answer;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// This takes one SDL_QUIT event off the queue if one is there, so a second call in a row returns
// false.
bool QuitPosted() {
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1;
}

class ErrorTest : public ::testing::Test {
protected:
    // The event subsystem is needed for posting and peeking SDL_QUIT.
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }

    // The log is named after the test so that tests never read each other's output. Headless is on
    // so that no dialog appears unless ShowDialogs is called. Stale quit events are flushed so
    // QuitPosted only sees this test's.
    void SetUp() override {
        Options_Reset();
        g_Relaunched = false;
        g_OptionAbortOnError = false;
        logPath_ = ::testing::TempDir() + "zk_error_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        std::remove(logPath_.c_str());
        Options_SetText(&g_OptOutputFile, logPath_.c_str());
        g_OptHeadless = true;
        RunWide_Init();
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        event_type = event_number = event_object = event_action = 0;
        event_shader_name = nullptr;
        g_VMFrame = nullptr;
        g_VMFrameOps = {nullptr, nullptr};
        Host_SetDialogAnswerHook(RecordDialog, &dialog_);
        SDL_FlushEvent(SDL_QUIT);
    }
    void TearDown() override {
        Host_SetDialogAnswerHook(nullptr, nullptr);
        g_VMFrame = nullptr;
        g_VMFrameOps = {nullptr, nullptr};
        RunWide_Release();
        Options_Reset();
        g_Relaunched = false;
        std::remove(logPath_.c_str());
    }
    // Dialogs are shown: a window-less run with errors not switched off.
    void ShowDialogs() { g_OptHeadless = false; }
    std::string Log() const { return ReadFile(logPath_); }

    DialogScript dialog_;
    std::string logPath_;
};
}

// ---- Report layout --------------------------------------------------------------------------

TEST_F(ErrorTest, ReportOfAnObjectEventWithItsCallStack) {
    // Event type 0 with number 0 reads as "Create Event". Object 3 has no known name, so it prints
    // "<undefined>". The call stack is printed innermost first.
    event_type = 0;
    event_number = 0;
    event_object = 3;
    CallStackScope outer("qvl_Script_scr_outer");          // line -1: no line given
    CallStackScope inner("qvl_Script_scr_inner", 12);
    Error_Report("Division by zero", true);
    EXPECT_EQ(std::string(Error_LastText()),
              kHashes + "\n" +
                  "FATAL ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nDivision by zero\n" +
                  kHashes + "\n" + kDashes + "\n" +
                  "called from - qvl_Script_scr_inner (line 12)\n"
                  "called from - qvl_Script_scr_outer\n");
}

TEST_F(ErrorTest, ReportOfATimeLineMoment) {
    // Type 100000 is a time line. The event number is the time step, printed straight after "time
    // step" with no space, giving "step30". A non-fatal report reads "ERROR in". An explicit -1
    // line prints like a missing one.
    event_type = 100000;
    event_number = 30;
    event_object = 2;
    CallStackScope outer("qvl_Timeline_tl_intro_30", -1);
    CallStackScope inner("qvl_Script_scr_fade", 4);
    Error_Report("bad value", false);
    EXPECT_EQ(std::string(Error_LastText()),
              kHashes + "\n" +
                  "ERROR in\naction number 1\nat time step30\nof time line <undefined>:\n\n\nbad value\n" + kHashes +
                  "\n" + kDashes + "\n" +
                  "called from - qvl_Script_scr_fade (line 4)\n"
                  "called from - qvl_Timeline_tl_intro_30\n");
}

TEST_F(ErrorTest, ReportOfAShaderCompilation) {
    // Event type -1 marks shader compilation, and the event number picks the stage: 1 Fragment, 0
    // Vertex. The heading says FATAL even when fatal is false, and the message gets an extra blank
    // line after it.
    struct Case { int stage; bool fatal; const char* head; } cases[] = {
        {1, true, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "},
        {0, false, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "},
    };
    CallStackScope outer("qvl_Script_scr_setup");
    CallStackScope inner("qvl_Script_scr_shader", 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        Error_Init();   // a fatal report leaves the aborting flag set
        event_type = -1;
        event_number = c.stage;
        event_shader_name = "shd_glow";
        Error_Report("0(3) : error C0000: syntax error", c.fatal);
        EXPECT_EQ(std::string(Error_LastText()),
                  kHashes + "\n" + c.head + "shd_glow\n\n\n0(3) : error C0000: syntax error\n\n" + kHashes + "\n" +
                      kDashes + "\n" +
                      "called from - qvl_Script_scr_shader (line 7)\n"
                      "called from - qvl_Script_scr_setup\n");
    }
}

namespace {
// `source` is the first member, so a VMFrame* cast back to FakeFrame* reaches it. `finished`
// records whether the finish op ran.
struct FakeFrame {
    VMFrameSource source;
    bool finished = false;
};
// Copies the source, but gives the caller its own strdup'd copy of directiveName.
void DescribeFake(VMFrame* frame, VMFrameSource* out) {
    const VMFrameSource& s = reinterpret_cast<FakeFrame*>(frame)->source;
    *out = s;
    out->directiveName = s.directiveName ? strdup(s.directiveName) : nullptr;
}
void FinishFake(VMFrame* frame) { reinterpret_cast<FakeFrame*>(frame)->finished = true; }
}

TEST_F(ErrorTest, RunningInterpreterFrameGivesTheSourceLineAndActionNumber) {
    struct Case {
        const char* what;
        bool lineTable;
        const char* directive;
        int action;
        const char* atLine;
    } cases[] = {
        {"object directive", true, "qvl_Object_obj_player_Step_12", 12,
         " at qvl_Object_obj_player_Step_12 (line 41) - x = y / 0;\n"},
        {"script directive", true, "qvl_Script_scr_move", 1, " at qvl_Script_scr_move (line 41) - x = y / 0;\n"},
        {"object directive without digits", true, "qvl_Object_", 0, " at qvl_Object_ (line 41) - x = y / 0;\n"},
        {"no directive", true, nullptr, 1, " at gml_code (line 41) - x = y / 0;\n"},
        {"no line table", false, "qvl_Object_obj_player_Step_12", 1, "at gml_code\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Error_Init();
        FakeFrame frame;
        frame.source.codeName = "gml_code";
        frame.source.hasLineTable = c.lineTable;
        frame.source.line = 41;
        frame.source.directiveName = const_cast<char*>(c.directive);
        frame.source.lineText = "x = y / 0;";
        // The frame is local to this loop, so TearDown clears g_VMFrame before it could dangle.
        g_VMFrame = reinterpret_cast<VMFrame*>(&frame);
        g_VMFrameOps = {DescribeFake, FinishFake};
        // Type 3 with number 0 prints as " Step Event0", which leaves a double space after "of".
        event_type = 3;
        event_number = 0;
        Error_Report("oops", true);
        EXPECT_EQ(std::string(Error_LastText()),
                  kHashes + "\nFATAL ERROR in\naction number " + std::to_string(c.action) +
                      "\nof  Step Event0\nfor object <undefined>:\n\n\noops\n" + c.atLine + kHashes + "\n" +
                      kDashes + "\n");
    }
}

// ---- Dialog text ----------------------------------------------------------------------------

TEST(ErrorDialogText, LineBreaksAndTabs) {
    // \r\n, \n\r, \n\n and \r\r each count as one break, and so does a lone \r or \n; every break
    // becomes \r\n. Three \n therefore give two breaks. A tab becomes seven spaces. Only the
    // dialog copy is changed this way.
    struct Case { const char* message; std::string shown; } cases[] = {
        {"a\r\nb\tc", "a\r\nb       c"},
        {"a\n\rb", "a\r\nb"},
        {"a\n\nb", "a\r\nb"},
        {"a\r\rb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"a\n\n\nb", "a\r\n\r\nb"},
        {"last\n", "last\r\n"},
        {"\t", "       "},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        char* text = ErrorDialog_BuildText(c.message);
        EXPECT_EQ(std::string(text), kDialogRule + c.shown);
        MM_Free(text);
    }
}

// The 455 includes the 47-byte rule, so only 408 of the 700 spaces are kept.
TEST(ErrorDialogText, IsCutToTwiceTheMessageLengthPlus256) {
    std::string tabs(100, '\t');   // 700 characters shown, room for 455
    char* text = ErrorDialog_BuildText(tabs.c_str());
    EXPECT_EQ(std::string(text), kDialogRule + std::string(455 - kDialogRule.size(), ' '));
    MM_Free(text);
}

// ---- Error_Show control flow ------------------------------------------------------------------

TEST_F(ErrorTest, IgnoreLetsTheGameGoOn) {
    // The dialog gets the converted text, while the stored text and the log keep the message
    // exactly as given.
    ShowDialogs();
    dialog_.answer = HOST_DIALOG_IGNORE;
    Error_Show("a\r\nb\tc", false);
    ASSERT_EQ(dialog_.calls.size(), 1u);
    EXPECT_EQ(dialog_.calls[0].caption, "Code Error");
    EXPECT_EQ(dialog_.calls[0].text, kDialogRule + "a\r\nb       c");
    EXPECT_TRUE(dialog_.calls[0].ignoreAllowed);
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_STREQ(Error_LastText(), "a\r\nb\tc");
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_NONE);
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(Log(), "ERROR!!! :: a\r\nb\tc\n");
}

// Once aborting, later Error_Show and Error_Report calls show nothing, log nothing and set
// nothing: the last text stays "first" and g_ErrorOccurred stays false.
TEST_F(ErrorTest, AbortEndsTheGameAndLaterErrorsShowNothing) {
    ShowDialogs();
    dialog_.answer = HOST_DIALOG_ABORT;
    Error_Show("first", false);
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_ABORT);
    EXPECT_TRUE(QuitPosted());

    // Both are reset so that anything the ignored calls set again would show up in the checks.
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    g_ErrorOccurred = false;
    Error_Show("second", false);
    Error_Report("third", true);
    EXPECT_EQ(dialog_.calls.size(), 1u);
    EXPECT_STREQ(Error_LastText(), "first");
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_NONE);
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(Log(), "ERROR!!! :: first\n");
}

// Either the abort argument or g_OptionAbortOnError removes the Ignore choice, and the game aborts
// even though the hook answers Ignore.
TEST_F(ErrorTest, ForcedAbortOffersNoIgnoreAndAbortsWhateverTheAnswer) {
    struct Case { const char* what; bool abortArg, optionAbort; } cases[] = {
        {"abort argument", true, false},
        {"every error aborts", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Error_Init clears the aborting state left by the previous case; otherwise this call
        // would be ignored.
        Error_Init();
        dialog_.calls.clear();
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        ShowDialogs();
        g_OptionAbortOnError = c.optionAbort;
        dialog_.answer = HOST_DIALOG_IGNORE;
        Error_Show("fatal", c.abortArg);
        ASSERT_EQ(dialog_.calls.size(), 1u);
        EXPECT_FALSE(dialog_.calls[0].ignoreAllowed);
        EXPECT_TRUE(g_ErrorAborting);
        EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_ABORT);
        EXPECT_TRUE(QuitPosted());
    }
}

// Headless or -noerrors skips only the dialog. The text, the log line and, when asked for, the
// abort with its quit event all still happen.
TEST_F(ErrorTest, NoErrorsAndHeadlessShowNoDialogButStillRecord) {
    struct Case { const char* what; bool headless, noErrors, abort; } cases[] = {
        {"-noerrors", false, true, false},
        {"-noerrors, abort", false, true, true},
        {"headless", true, false, false},
        {"headless, abort", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Error_Init();
        // Deleting the log makes each case's log hold only its own line.
        std::remove(logPath_.c_str());
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        g_OptHeadless = c.headless;
        g_OptNoErrors = c.noErrors;
        Error_Show("quiet", c.abort);
        EXPECT_TRUE(dialog_.calls.empty());
        EXPECT_STREQ(Error_LastText(), "quiet");
        EXPECT_TRUE(g_ErrorOccurred);
        EXPECT_EQ(Log(), "ERROR!!! :: quiet\n");
        EXPECT_EQ(g_ErrorAborting, c.abort);
        EXPECT_EQ(Run_GetPendingRoom(), c.abort ? ROOM_PENDING_ABORT : ROOM_PENDING_NONE);
        EXPECT_EQ(QuitPosted(), c.abort);
    }
}

// The stored text is passed back in as the message; it must survive being both the source and the
// destination.
TEST_F(ErrorTest, ShowingTheLastErrorAgainKeepsItsText) {
    Error_Show("again", false);
    Error_Show(Error_LastText(), false);
    EXPECT_STREQ(Error_LastText(), "again");
    EXPECT_EQ(Log(), "ERROR!!! :: again\nERROR!!! :: again\n");
}

// ---- ZKError and VMError -------------------------------------------------------------------------

TEST_F(ErrorTest, SuppressionSetsOnlyTheErrorAbortFlag) {
    // While g_ErrorSuppressed is set, ZKError and VMError only set g_ErrorAbort (VMError also
    // finishes the frame). There is no dialog, no text, no log and no room change.
    ShowDialogs();
    g_ErrorSuppressed = true;
    ZKError("watch failed %d", 1);
    EXPECT_TRUE(g_ErrorAbort);

    g_ErrorAbort = false;
    FakeFrame frame;
    g_VMFrameOps = {DescribeFake, FinishFake};
    VMError(reinterpret_cast<VMFrame*>(&frame), "watch failed %d", 2);
    EXPECT_TRUE(g_ErrorAbort);
    EXPECT_TRUE(frame.finished);

    EXPECT_TRUE(dialog_.calls.empty());
    EXPECT_STREQ(Error_LastText(), "");
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_NONE);
    EXPECT_EQ(Log(), "");
}

// Outside a relaunch, ZKError exits with code 1 and VMError with 255. The threadsafe style runs
// each death statement in a freshly started child.
TEST_F(ErrorTest, FatalErrorsEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ZKError("Variable %s not set", "hp"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(VMError(nullptr, "stack underflow"), ::testing::ExitedWithCode(255), "");
}

// After a relaunch, neither call exits. Each builds a fatal report and sets the pending room to
// end the game. Only VMError also sets g_ErrorAbort.
TEST_F(ErrorTest, RelaunchedPassEndsTheGameInstead) {
    g_Relaunched = true;
    event_type = 0;
    ZKError("Variable %s not set", "hp");
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_END_GAME);
    EXPECT_EQ(std::string(Error_LastText()),
              kHashes + "\nFATAL ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\n"
                        "Variable hp not set\n" + kHashes + "\n" + kDashes + "\n");
    EXPECT_FALSE(g_ErrorAbort);

    // The first fatal report leaves aborting set; without Error_Init the VMError report would be
    // dropped.
    Error_Init();
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    VMError(nullptr, "stack %s", "underflow");
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_END_GAME);
    EXPECT_TRUE(g_ErrorAbort);
    EXPECT_NE(std::string(Error_LastText()).find("\n\n\nstack underflow\n"), std::string::npos);
}

// The formatted message is cut to 1023 bytes before it goes into the report, so 1023 'z' followed
// by the newline appear, and never 1024.
TEST_F(ErrorTest, FatalMessagesAreCutAt1023Bytes) {
    g_Relaunched = true;
    std::string longText(2000, 'z');
    ZKError("%s", longText.c_str());
    std::string report = Error_LastText();
    EXPECT_NE(report.find(std::string(1023, 'z') + "\n"), std::string::npos);
    EXPECT_EQ(report.find(std::string(1024, 'z')), std::string::npos);
}

}  // namespace ZK_UNITY_ID
