// Dialogs with a scripted double behind the host layer: the modal and asynchronous forms, their
// answers and event maps, the one-at-a-time queue, and the error dialog's Copy and Clear.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Debug/Debug_Link.h"
#include "Debug/Profiler.h"
#include "Debug/InputQuery.h"
#include "Function/Function_Families.h"
#include "Host/Host_Dialog.h"
#include "Host/Window/HostWindow.h"
#include "IO/IO_Http.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Dialog.h"
#include "Platform/Thread.h"

namespace ZK_UNITY_ID {

namespace {

using builtin::Args;
using builtin::N;
using builtin::S;

// One scripted answer. When ok is false it means Cancel, and Answer then writes neither text nor
// password.
struct Reply {
    bool ok = true;
    const char* text = nullptr;       // null: keep the default
    // A null password keeps the prompt's default password, in the same way as text.
    const char* password = nullptr;
};

// A copy of one prompt that the double was shown, read back by tests for its kind, caption and
// defaults.
struct Shown {
    HostPromptKind kind;
    std::string caption, text, defaultText, defaultPassword;
};

// The scripted double: answers from a queue (OK with the defaults when empty) and a log of what
// was shown.
struct Script {
    // Replies are consumed front first, one per prompt shown; once the queue is empty every prompt
    // is answered OK with its defaults.
    std::deque<Reply> replies;
    std::vector<Shown> shown;
    // Holds only the body text of each prompt, with a null text logged as empty, so tests can
    // compare a plain string vector.
    std::vector<std::string> texts;
};

// The prompt hook that SetUp installs with &script as user data. It logs the prompt and pops the
// next reply. On OK, a null reply field falls back to the prompt's default, and a null default
// falls back to "". For example, get_string_async with default 5 and reply {true} delivers result
// "5".
void Answer(const HostPrompt& prompt, HostPromptAnswer* answer, void* user) {
    auto* script = static_cast<Script*>(user);
    script->shown.push_back({prompt.kind, prompt.caption, prompt.text, prompt.defaultText, prompt.defaultPassword});
    script->texts.push_back(prompt.text ? prompt.text : "");
    Reply r;
    if (!script->replies.empty()) {
        r = script->replies.front();
        script->replies.pop_front();
    }
    answer->ok = r.ok;
    // Cancel returns here, leaving the answer's text and password as the caller set them.
    if (!r.ok) return;
    answer->text = r.text ? r.text : (prompt.defaultText ? prompt.defaultText : "");
    answer->password = r.password ? r.password : (prompt.defaultPassword ? prompt.defaultPassword : "");
}

using Record = std::map<std::string, std::string>;

// Renders a map key or value as text. Strings pass through unchanged; anything else is printed as
// a real with %.15g, so 1.0 becomes "1" and 12.0 becomes "12". This lets the expectations be plain
// strings.
std::string Text(const RValue* v) {
    if (const char* t = RValue_GetCString(v)) return t;
    // v is const, so the real is read through a local copy.
    RValue copy = *v;
    char number[64];
    std::snprintf(number, sizeof number, "%.15g", RValue_GetReal(&copy));
    return number;
}

// SetUp points the debug console at a capturing console and selects newer game data (major 2). It
// installs the scripted prompt hook and rebuilds the builtin function tables. TearDown undoes all
// of this, dropping queued dialogs through Async_Release first.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = dbg_csol;
        dbg_csol = &console;
        savedMajor = g_General.major;
        g_General.major = 2;
        Host_SetPromptHook(Answer, &script);
        Function_FreeAll();
        Function_Interaction_Init();
    }
    void TearDown() override {
        Async_Release();
        Function_FreeAll();
        Host_SetPromptHook(nullptr, nullptr);
        // The error-dialog answer hook is cleared as well, in case a test set it.
        Host_SetDialogAnswerHook(nullptr, nullptr);
        g_General.major = savedMajor;
        dbg_csol = saved;
    }

    // Delivers answered requests as the async phase does; checks every answer was wiped once its
    // request was cleaned up.
    std::vector<Record> Deliver() {
        std::vector<Record> out;
        // The HTTP request list lock and the data-structure lock are both held for the whole walk.
        MutexLock http(Http_Mutex());
        DsMutexGuard ds;
        for (HttpRequest* r = Http_FirstRequest(); r;) {
            // Requests that are still pending, or that are done but not finished, stay in the
            // list.
            if (!r->done || r->state != HTTP_STATE_FINISHED) {
                r = r->next;
                continue;
            }
            Http_Unlink(r);
            int map = -1;
            Record rec;
            // The result callback fills in a map index and returns the event code; dialogs use 63.
            rec["event"] = std::to_string(r->result(r, &map));
            if (CDS_Map* m = DS_FindMap(map))
                m->ForEachEntry([&](const MapEntry* e) { rec[Text(&e->key)] = Text(&e->value); });
            // The map is destroyed here because only this copy in Record is kept.
            DS_DestroyMap(map);
            r->cleanUp(r);
            // After cleanUp, every byte of the response buffer must read zero.
            for (unsigned char c : r->response) EXPECT_EQ(c, 0) << "an answer outlived its request";
            Http_Delete(r);
            out.push_back(rec);
            // The list was changed by the unlink, so the walk restarts from the head.
            r = Http_FirstRequest();
        }
        return out;
    }

    Script script;
    builtintest::PieceConsole console;
    tagIConsole* saved = nullptr;
    uint32_t savedMajor = 0;
};

// Async calls only queue a dialog and return its id. Each Dialog_Step opens at most the head of
// the queue, and the next dialog waits until the previous answer has been delivered. OK delivers
// status 1 and result 1; Cancel delivers status 0 and an empty result.
TEST_F(DialogTest, AsynchronousDialogsOpenOneAtATimeAndAnswerInOrder) {
    // The first dialog gets OK and the second gets Cancel.
    script.replies = {{true}, {false}};
    const double first = builtin::Number("show_question_async", Args{S("first?")});
    const double second = builtin::Number("show_question_async", Args{S("second?")});
    EXPECT_NE(first, second);
    EXPECT_TRUE(script.shown.empty()) << "a dialog opens from the frame step, not inside the call";

    Dialog_Step();
    Dialog_Step();   // the first is answered but not delivered: the second waits
    ASSERT_EQ(script.texts, std::vector<std::string>{"first?"});
    std::vector<Record> events = Deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::stod(events[0]["id"]), first);
    EXPECT_EQ(events[0]["status"], "1");
    EXPECT_EQ(events[0]["result"], "1");
    EXPECT_EQ(events[0]["event"], "63");

    // The first answer has been delivered, so this step opens the second dialog.
    Dialog_Step();
    ASSERT_EQ(script.texts.size(), 2u);
    EXPECT_EQ(script.texts[1], "second?");
    events = Deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::stod(events[0]["id"]), second);
    EXPECT_EQ(events[0]["status"], "0");
    EXPECT_EQ(events[0]["result"], "");
    EXPECT_EQ(Dialog_QueuedCount(), 0);
    EXPECT_NE(console.All().find("Finished dialog - IDOK\n"), std::string::npos);
    EXPECT_NE(console.All().find("Finished dialog - IDCANCEL\n"), std::string::npos);
}

// Each case makes one async call, takes one step and delivers one event, then checks only the keys
// it lists. Typed integer text "12abc" keeps the raw result but gives value 12. A login with an
// empty name reports status 0.
TEST_F(DialogTest, AsynchronousAnswerMaps) {
    struct Case {
        const char* name;
        const char* call;
        RValue a, b;
        Reply reply;
        Record expected;
    } cases[] = {
        {"input OK unchanged", "get_string_async", S("How many?"), N(5), {true},
         {{"result", "5"}, {"value", "5"}, {"status", "1"}}},
        {"integer typed", "get_integer_async", S("How many?"), N(5), {true, "12abc"},
         {{"result", "12abc"}, {"value", "12"}, {"status", "1"}}},
        {"input Cancel", "get_string_async", S("How many?"), N(5), {false},
         {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {"login OK unchanged", "get_login_async", S("ab"), S("secret"), {true},
         {{"username", "ab"}, {"password", "secret"}, {"status", "3"}}},
        {"login empty name", "get_login_async", S(""), S("secret"), {true},
         {{"username", ""}, {"status", "0"}}},
        {"login Cancel", "get_login_async", S("ab"), S("secret"), {false},
         {{"username", ""}, {"password", ""}, {"status", "0"}}},
        {"message", "show_message_async", S("hello"), N(0), {true}, {{"status", "1"}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case queues exactly one reply, used by the one prompt its step shows; this is why
        // shown[3] below is the login OK case.
        script.replies = {c.reply};
        Args args{c.a, c.b};
        const double id = builtin::Number(c.call, std::move(args));
        Dialog_Step();
        std::vector<Record> events = Deliver();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(std::stod(events[0]["id"]), id);
        for (auto& [key, value] : c.expected) EXPECT_EQ(events[0][key], value) << key;
    }
    // The login prompt is shown with its defaults, under its own caption.
    EXPECT_EQ(script.shown[3].defaultText, "ab");
    EXPECT_EQ(script.shown[3].defaultPassword, "secret");
    EXPECT_EQ(script.shown[3].caption, "Login");
    EXPECT_EQ(script.shown[3].kind, HOST_PROMPT_LOGIN);
}

// Modal calls show their prompt inline and return the answer directly. Cancel gives undefined for
// get_integer and "" for get_string, and "12 apples" reads as 12. None of this touches the async
// dialog queued first.
TEST_F(DialogTest, ModalPromptsAnswerAndNeverCompleteAQueuedDialog) {
    // This dialog is never stepped, so it stays first in the queue for the whole test.
    const double queued = builtin::Number("show_message_async", Args{S("waiting")});
    (void)queued;

    script.replies = {{false}};
    RValue r = builtin::Result("get_integer", Args{S("Number"), N(3)});
    EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_UNDEFINED)) << "Cancel gives undefined";
    RValue_Free(&r);
    script.replies = {{true, "12 apples"}};
    EXPECT_EQ(builtin::Number("get_integer", Args{S("Number"), N(3)}), 12);
    script.replies = {{false}};
    EXPECT_EQ(builtin::Text("get_string", Args{S("Name"), S("x")}), "");
    script.replies = {{true, "Ada"}};
    EXPECT_EQ(builtin::Text("get_string", Args{S("Name"), S("x")}), "Ada");
    script.replies = {{true}};
    EXPECT_EQ(builtin::Number("show_question", Args{S("Sure?")}), 1);
    EXPECT_EQ(script.shown.back().kind, HOST_PROMPT_QUESTION);

    EXPECT_TRUE(Deliver().empty()) << "a modal answer completed the queued dialog";
    EXPECT_EQ(Dialog_QueuedCount(), 1);
}

// With major 1, each '#' in the message becomes '\r'; with major 2 the text is shown as given.
TEST_F(DialogTest, HashIsALineBreakOnlyInOlderGameData) {
    g_General.major = 1;
    builtin::Number("show_message", Args{S("one#two")});
    g_General.major = 2;
    builtin::Number("show_message", Args{S("one#two")});
    ASSERT_EQ(script.texts.size(), 2u);
    EXPECT_EQ(script.texts[0], "one\rtwo");
    EXPECT_EQ(script.texts[1], "one#two");
    EXPECT_EQ(script.shown[0].kind, HOST_PROMPT_MESSAGE);
}

// Two dialogs are queued and never stepped. Release empties the queue, so the later step has
// nothing to show.
TEST_F(DialogTest, ReleaseDropsQueuedDialogs) {
    builtin::Number("show_question_async", Args{S("a")});
    builtin::Number("get_login_async", Args{S("u"), S("p")});
    EXPECT_EQ(Dialog_QueuedCount(), 2);
    Async_Release();
    EXPECT_EQ(Dialog_QueuedCount(), 0);
    Dialog_Step();
    EXPECT_TRUE(script.shown.empty());
}

// File dialogs return an empty name. The save call also writes a line containing its name to the
// debug console.
TEST_F(DialogTest, FileDialogsChooseNothing) {
    EXPECT_EQ(builtin::Text("get_open_filename", Args{S("Text|*.txt"), S("a.txt")}), "");
    EXPECT_EQ(builtin::Text("get_save_filename_ext", Args{S("Text|*.txt"), S("a.txt"), S("/tmp"), S("Save")}), "");
    EXPECT_NE(console.All().find("get_save_filename"), std::string::npos);
}

// What a modal dialog saw of the debugger's keep-alive while it was open.
struct WaitSeen {
    // running and suspended are sampled when the prompt opens. servedMeanwhile records whether the
    // keep-alive polled at least twice while the prompt was held.
    bool running = false, suspended = false, servedMeanwhile = false;
};
// A replacement prompt hook that samples the debugger state on entry. While a keep-alive is
// running, it waits up to 500 × 10 ms (5 s) for the poll counter to advance by 2, then answers OK.
void WatchModalWait(const HostPrompt&, HostPromptAnswer* answer, void* user) {
    auto* seen = static_cast<WaitSeen*>(user);
    seen->running = Debug_ModalWaitRunning();
    seen->suspended = Profiler_Suspended();
    // The link must go on being served while this dialog holds the main thread.
    const int before = Debug_KeepAlivePolls();
    // When no keep-alive is running the loop does not start, so the disconnected case returns at
    // once.
    for (int i = 0; seen->running && i < 500 && Debug_KeepAlivePolls() < before + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    seen->servedMeanwhile = Debug_KeepAlivePolls() >= before + 2;
    answer->ok = true;
}

// Connecting the debugger prints to the main console. With it connected, each modal call must run
// the keep-alive and suspend the profiler while its prompt is open, and stop both once it returns.
// After disconnecting, a modal call must start neither.
TEST_F(DialogTest, ModalDialogsKeepAConnectedDebuggerServed) {
    WaitSeen seen;
    Host_SetPromptHook(WatchModalWait, &seen);
    builtintest::PieceConsole output;
    tagIConsole* savedOutput = main_csol;
    main_csol = &output;
    Debug_SetConnected(true);
    EXPECT_EQ(output.All(), "Debugger connected\n");
    for (const char* call : {"show_message", "show_question", "get_string", "get_integer"}) {
        SCOPED_TRACE(call);
        seen = WaitSeen();
        RValue r = builtin::Result(call, Args{S("text"), S("1")});
        RValue_Free(&r);
        EXPECT_TRUE(seen.running);
        EXPECT_TRUE(seen.suspended) << "the profiler ran on while the dialog blocked the frame";
        EXPECT_TRUE(seen.servedMeanwhile);
        EXPECT_FALSE(Debug_ModalWaitRunning()) << "the keep-alive outlived its dialog";
        EXPECT_FALSE(Profiler_Suspended());
    }
    Debug_SetConnected(false);
    main_csol = savedOutput;
    EXPECT_EQ(output.All(), "Debugger connected\nDebugger disconnected\n");
    seen = WaitSeen();
    builtin::Number("show_question", Args{S("alone")});
    EXPECT_FALSE(seen.running) << "a keep-alive started with no debugger connected";
    EXPECT_FALSE(seen.suspended);
}

// Headless runs never wait: message OK, question No, prompts Cancel.
TEST(HostPrompt, HeadlessAnswersWithoutWaiting) {
    // With no hook set, Host_ShowPrompt takes the headless path.
    Host_SetPromptHook(nullptr, nullptr);
    struct Case { HostPromptKind kind; bool ok; } cases[] = {
        {HOST_PROMPT_MESSAGE, true}, {HOST_PROMPT_QUESTION, false}, {HOST_PROMPT_INPUT, false},
        {HOST_PROMPT_LOGIN, false}};
    for (const Case& c : cases) {
        HostPrompt p;
        p.kind = c.kind;
        p.caption = "Game";
        p.text = "text";
        p.defaultText = "default";
        HostPromptAnswer a;
        // The stale text checks that the answer's text is cleared even when nothing is typed.
        a.text = "stale";
        Host_ShowPrompt(p, &a, true);
        EXPECT_EQ(a.ok, c.ok) << c.kind;
        EXPECT_TRUE(a.text.empty()) << c.kind;
    }
}

// Scripted button presses for the error dialog. texts logs the text of each showing, and
// ignoreAllowed keeps the flag from the latest showing.
struct Presses {
    std::deque<HostDialogAnswer> answers;
    std::vector<std::string> texts;
    bool ignoreAllowed = true;
};
// Each showing of the error dialog consumes one queued button, so a test queues exactly one button
// per showing it expects.
HostDialogAnswer Press(const char*, const char* text, bool ignoreAllowed, void* user) {
    auto* p = static_cast<Presses*>(user);
    p->texts.push_back(text);
    p->ignoreAllowed = ignoreAllowed;
    HostDialogAnswer a = p->answers.front();
    p->answers.pop_front();
    return a;
}

// Copy puts the report on the clipboard and reopens the dialog, and Ignore then returns 0. Clear
// replaces the text with " ", so a later Copy leaves the clipboard alone, and Abort returns 1. The
// dialog's stored record text ends up null.
TEST(ErrorDialog, CopyAndClear) {
    // The clipboard is only available while SDL's video subsystem is initialised.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << "the clipboard lives while video runs";
    Presses p;
    Host_SetDialogAnswerHook(Press, &p);
    HostWindow::setClipboardText("before");
    p.answers = {HOST_DIALOG_COPY, HOST_DIALOG_IGNORE};
    EXPECT_EQ(ErrorDialog_Run("the report", true), 0);
    EXPECT_EQ(HostWindow::clipboardText(), "the report");

    HostWindow::setClipboardText("before");
    p.texts.clear();
    p.answers = {HOST_DIALOG_CLEAR, HOST_DIALOG_COPY, HOST_DIALOG_ABORT};
    EXPECT_EQ(ErrorDialog_Run("fatal report", false), 1);
    EXPECT_FALSE(p.ignoreAllowed);
    EXPECT_EQ(HostWindow::clipboardText(), "before") << "Copy after Clear copied something";
    // The two showings after Clear display " ".
    EXPECT_EQ(p.texts, (std::vector<std::string>{"fatal report", " ", " "}));
    EXPECT_EQ(ErrorDialog_Record().text, nullptr);
    Host_SetDialogAnswerHook(nullptr, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

}  // namespace ZK_UNITY_ID
