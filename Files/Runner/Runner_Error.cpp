/*
 * Builds, shows and records run-time errors. VMError and ZKError format a message, pass it to
 * Code_SetPendingError and Error_Report, and then either end the game after a relaunch or exit the
 * process. Error_Report assembles a report of the failing event, the source line and the call
 * stack, and hands it to Error_Show. Unless an abort is already under way, Error_Show may open the
 * dialog, stores the text as the last error and, on abort, queues the quit. While
 * g_ErrorSuppressed is set, these two entry points report nothing.
 */
#include "Runner/Runner_Error.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/Code_Arguments.h"
#include "Code/Code_CallStack.h"
#include "Code/VM_Frame.h"
#include "Debug/Debug_Link.h"
#include "Function/Function_Game.h"
#include "Graphics_API/Graphics_API.h"
#include "IO/IO_Main.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Main.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Event.h"
#include "Run/Run_EventNames.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Main.h"
#include "Runner/Runner_Options.h"
#include "Script/Script_Options.h"
#include "Support/Support_Dialog.h"

bool g_ErrorAborting = false;
bool g_ErrorAbort = false;
bool g_ErrorSuppressed = false;
bool g_ErrorOccurred = false;

namespace {
// Owned copy of the last error text; becomes a reference-counted string with the script values.
char* g_lastError = nullptr;

// This is the capacity of the report header; snprintf cuts a longer header to fit.
constexpr size_t kReportSize = 32768;
constexpr size_t kMessageSize = 1024;
constexpr char kHashRule[] =
    "############################################################################################";
constexpr char kDashRule[] =
    "--------------------------------------------------------------------------------------------";
static_assert(sizeof kHashRule == 93 && sizeof kDashRule == 93, "rules are 92 characters");

void SetLastError(const char* message) {
    // Copy before freeing: the message may be the previous last error itself.
    size_t n = std::strlen(message);
    char* copy = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(copy, message, n + 1);
    MM_Free(g_lastError);
    g_lastError = copy;
}

// Appends text to a bounded buffer, cutting it to fit (the buffer always stays terminated).
void AppendCut(char* buf, size_t cap, size_t& len, const char* text, size_t n) {
    // With no room for even one more character the text is dropped; otherwise n is cut to the room
    // left. For example, cap 10, len 7 and n 5 copy two bytes and leave len 9.
    if (len + 1 >= cap) return;
    size_t room = cap - 1 - len;
    if (n > room) n = room;
    std::memcpy(buf + len, text, n);
    len += n;
    buf[len] = '\0';
}

// The number formed by the trailing digits of a name (0 when it ends in none), saturating.
int TrailingNumber(const char* name) {
    // Walks back over the digits, then reads them forwards, so "qvl_Object_12" gives 12. A run of
    // twelve nines stops at INT_MAX as soon as the value passes it.
    const char* end = name + std::strlen(name);
    const char* p = end;
    while (p > name && p[-1] >= '0' && p[-1] <= '9') --p;
    long long value = 0;
    for (; p < end; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

void FormatMessage(char (&text)[kMessageSize], const char* fmt, va_list ap) {
    // vsnprintf cuts the message to kMessageSize - 1 characters.
    std::vsnprintf(text, sizeof text, fmt, ap);
}
}

const char* Error_LastText() { return g_lastError ? g_lastError : ""; }

void Error_SetLastText(const char* text) {
    // Null clears the last error, so Error_LastText answers "" again.
    if (text == nullptr) {
        MM_Free(g_lastError);
        g_lastError = nullptr;
        return;
    }
    SetLastError(text);
}

void Error_Show(const char* message, bool abort) {
    // Once the player has chosen Abort, later errors neither show nor replace the last text.
    if (g_ErrorAborting) return;
    if (g_OptionAbortOnError) abort = true;
    if (!g_OptHeadless) {
        GR_D3D_ApplyPendingReset();
        // A forced abort shows the dialog without Ignore; otherwise the player's answer decides.
        // Headless runs and the no-errors option skip the dialog, but they still record and print
        // the error.
        if (!g_OptNoErrors) {
            if (abort)
                ErrorDialog_Show(message, false);
            else
                abort = ErrorDialog_Show(message, true);
        }
    }
    IO_Clear();
    SetLastError(message);
    // From here on only the copy: the message may have been the previous last error.
    message = g_lastError;
    if (!g_ErrorSuppressed && main_csol) main_csol->Output("ERROR!!! :: %s\n", message);
    g_ErrorOccurred = true;
    // g_ErrorAborting makes every later Error_Show return at once. The pending room becomes the
    // abort marker, and the quit is posted.
    if (abort) {
        g_ErrorAborting = true;
        Run_SetPendingRoom(ROOM_PENDING_ABORT);
        Runner_PostQuit();
    }
}

char* ErrorDialog_BuildText(const char* message) {
    size_t n = std::strlen(message);
    // Output and the line being built each get 2n + 256 bytes. AppendCut cuts anything beyond
    // that, which a message with many tabs can reach, because each tab becomes seven spaces.
    size_t cap = 2 * n + 256;
    char* out = static_cast<char*>(MM_Alloc(cap));
    char* line = static_cast<char*>(MM_Alloc(cap));
    size_t outLen = 0, lineLen = 0;
    char rule[48];
    int ruleLen = std::snprintf(rule, sizeof rule, "\r\n%s\r\n", "___________________________________________");
    AppendCut(out, cap, outLen, rule, static_cast<size_t>(ruleLen));
    for (size_t i = 0; i < n; ++i) {
        char c = message[i];
        // For example, "a\n\n\nb" gives "a", CRLF, CRLF, "b": the second LF merges into the first
        // break and the third starts a new one.
        if (c == '\r' || c == '\n') {
            AppendCut(out, cap, outLen, line, lineLen);
            AppendCut(out, cap, outLen, "\r\n", 2);
            lineLen = 0;
            line[0] = '\0';
            // A second CR or LF right after the first belongs to the same line break.
            if (message[i + 1] == '\r' || message[i + 1] == '\n') ++i;
        } else if (c == '\t') {
            AppendCut(line, cap, lineLen, "       ", 7);
        } else {
            AppendCut(line, cap, lineLen, &c, 1);
        }
    }
    // The last line has no break after it, so it is flushed here. The caller frees the result with
    // MM_Free.
    AppendCut(out, cap, outLen, line, lineLen);
    MM_Free(line);
    return out;
}

bool ErrorDialog_Show(const char* text, bool ignoreAllowed) {
    GR_D3D_ApplyPendingReset();
    char* shown = ErrorDialog_BuildText(text);
    bool abort = false;
    // With the debugger attached, the text goes to it and the call waits while the debugger is
    // paused. The answer is then false, so nothing is aborted from here.
    if (Debug_IsConnected()) {
        Debug_SendError(shown);
        Debug_WaitWhilePaused();
    } else {
        abort = ErrorDialog_Run(shown, ignoreAllowed) == 1;
    }
    MM_Free(shown);
    return abort;
}

void Error_Report(const char* message, bool fatal) {
    char* header = static_cast<char*>(MM_Alloc(kReportSize));
    const char* prefix = fatal ? "FATAL " : "";
    // event_action counts from 0, but the report counts actions from 1.
    int action = event_action + 1;

    VMFrameSource src;
    const bool haveFrame = g_VMFrame && g_VMFrameOps.describe;
    if (haveFrame) {
        g_VMFrameOps.describe(g_VMFrame, &src);
        // For a directive named with the "qvl_Object_" prefix, the action number comes from the
        // name's trailing digits instead, so "qvl_Object_3" reports action 3.
        if (src.hasLineTable && src.directiveName && std::strncmp(src.directiveName, "qvl_Object_", 11) == 0)
            action = TrailingNumber(src.directiveName);
    }

    // The call stack goes into its own buffer, innermost frame first, and is appended after the
    // closing rule. A frame whose line is below zero prints without a line number.
    TErrStreamConsole stack;
    stack.Output("%s\n", kDashRule);
    for (const CallStackFrame* f = g_CallStackHead; f; f = f->prev) {
        const char* name = f->name ? f->name : "";
        if (f->line < 0)
            stack.Output("called from - %s\n", name);
        else
            stack.Output("called from - %s (line %d)\n", name, f->line);
    }

    // event_type -1 marks shader compilation: event_number 1 is the fragment stage and any other
    // number the vertex stage. Type 100000 is a time line step, with event_number as the step and
    // event_object as the time line. Every other type is an object event.
    if (event_type == -1) {
        const char* stage = event_number == 1 ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                              : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        std::snprintf(header, kReportSize, "%s%s\n\n\n%s\n", stage, event_shader_name ? event_shader_name : "",
                      message);
    } else if (event_type == 100000) {
        std::snprintf(header, kReportSize, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      prefix, action, event_number, TimeLine_GetName(event_object), message);
    } else {
        std::snprintf(header, kReportSize, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                      action, Event_Describe(event_type, event_number), Object_GetName(event_object), message);
    }

    TErrStreamConsole report;
    report.Output("%s\n", kHashRule);
    report.Output("%s\n", header);
    if (haveFrame) {
        const char* codeName = src.codeName ? src.codeName : "";
        if (src.hasLineTable)
            report.Output(" at %s (line %d) - %s\n", src.directiveName ? src.directiveName : codeName, src.line,
                          src.lineText ? src.lineText : "<unknown source line>");
        else
            report.Output("at %s\n", codeName);
    }
    report.Output("%s\n", kHashRule);
    report.Output("%s", stack.Text());
    std::free(src.directiveName);
    MM_Free(header);

    // Fatal reports ask Error_Show to abort.
    if (!g_ErrorAborting) Error_Show(report.Text(), fatal);
}

void ZKError(const char* fmt, ...) {
    // When suppressed, the call only sets g_ErrorAbort, formats nothing and reports nothing.
    if (g_ErrorSuppressed) {
        g_ErrorAbort = true;
        return;
    }
    char text[kMessageSize];
    va_list ap;
    va_start(ap, fmt);
    FormatMessage(text, fmt, ap);
    va_end(ap);
    Code_SetPendingError(text);
    Error_Report(text, true);
    // After a relaunch the game is ended and the call returns; otherwise the process exits with
    // status 1.
    if (g_Relaunched) {
        F_GameEnd();
        return;
    }
    std::exit(1);
}

void VMError(VMFrame* frame, const char* fmt, ...) {
    // Every VM error sets g_ErrorAbort, suppressed or not. A suppressed error also finishes the
    // frame when a finish hook exists.
    g_ErrorAbort = true;
    if (g_ErrorSuppressed) {
        if (frame && g_VMFrameOps.finish) g_VMFrameOps.finish(frame);
        return;
    }
    char text[kMessageSize];
    va_list ap;
    va_start(ap, fmt);
    FormatMessage(text, fmt, ap);
    va_end(ap);
    Code_SetPendingError(text);
    Error_Report(text, true);
    if (g_Relaunched) {
        // The game ends; the failing run cannot go on either.
        F_GameEnd();
        if (frame && g_VMFrameOps.finish) g_VMFrameOps.finish(frame);
        return;
    }
    std::exit(-1);
}

void Error_Init() {
    // Init and release both clear the four flags and free the last text.
    g_ErrorAborting = g_ErrorAbort = g_ErrorSuppressed = g_ErrorOccurred = false;
    MM_Free(g_lastError);
    g_lastError = nullptr;
}

void Error_Release() {
    MM_Free(g_lastError);
    g_lastError = nullptr;
    g_ErrorAborting = g_ErrorAbort = g_ErrorSuppressed = g_ErrorOccurred = false;
}
