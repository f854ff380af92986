/*
 * Builds and shows the text of a game-code error. Error_Report takes the header from the event
 * context globals and, when a script frame and its describe hook exist, adds the frame's source
 * position. It then appends the script call stack, walked from g_CallStackHead through each prev
 * link, between rule lines, and passes the text to Error_Show unless an abort is already under
 * way. ZKError and VMError format a message, store it as the pending error and report it as fatal.
 * They then either end the game (when relaunched) or exit the process; while errors are suppressed
 * they instead only set the abort flag.
 */
#include "Services/ErrorReport.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/Code_Arguments.h"
#include "Code/Code_CallStack.h"
#include "Code/VM_Frame.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Main.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Event.h"
#include "Run/Run_EventNames.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/Options.h"

// The report of a game-code error names the running event and the script call stack, which live
// here and in the script core; the error service below only shows and records the text.
namespace {
// The header buffer is taken from the memory manager at this size, and snprintf truncates any
// longer header to fit.
constexpr size_t kReportSize = 32768;
// vsnprintf truncates formatted messages to 1023 characters plus the terminating zero.
constexpr size_t kMessageSize = 1024;
constexpr char kHashRule[] =
    "############################################################################################";
constexpr char kDashRule[] =
    "--------------------------------------------------------------------------------------------";
// sizeof counts the terminating zero, so each 93-byte array holds a 92-character rule.
static_assert(sizeof kHashRule == 93 && sizeof kDashRule == 93, "rules are 92 characters");

// The number formed by the trailing digits of a name (0 when it ends in none), saturating.
int TrailingNumber(const char* name) {
    const char* end = name + std::strlen(name);
    const char* p = end;
    while (p > name && p[-1] >= '0' && p[-1] <= '9') --p;
    long long value = 0;
    for (; p < end; ++p) {
        value = value * 10 + (*p - '0');
        // The value is kept in a long long so the check sees it before it could pass int; a run of
        // ten nines gives INT_MAX.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

// Taking the array by reference lets sizeof give the full 1024 bytes rather than the size of a
// pointer.
void FormatMessage(char (&text)[kMessageSize], const char* fmt, va_list ap) {
    std::vsnprintf(text, sizeof text, fmt, ap);
}
}  // namespace

void Error_Report(const char* message, bool fatal) {
    char* header = static_cast<char*>(MM_Alloc(kReportSize));
    const char* prefix = fatal ? "FATAL " : "";
    // The report counts actions from 1, so an event_action of 0 prints as action number 1.
    int action = event_action + 1;

    VMFrameSource src;
    // A source position needs both a current frame and the describe hook; without either, the
    // report has no source line.
    const bool haveFrame = g_VMFrame && g_VMFrameOps.describe;
    if (haveFrame) {
        g_VMFrameOps.describe(g_VMFrame, &src);
        // The action number is replaced by the name's trailing digits only when the frame has a
        // line table and its directive name starts with this 11-character prefix.
        if (src.hasLineTable && src.directiveName && std::strncmp(src.directiveName, "qvl_Object_", 11) == 0)
            action = TrailingNumber(src.directiveName);
    }

    TErrStreamConsole stack;
    stack.Output("%s\n", kDashRule);
    // Walks from the innermost call outward; a frame with a negative line prints without a line
    // number.
    for (const CallStackFrame* f = g_CallStackHead; f; f = f->prev) {
        const char* name = f->name ? f->name : "";
        if (f->line < 0)
            stack.Output("called from - %s\n", name);
        else
            stack.Output("called from - %s (line %d)\n", name, f->line);
    }

    // The value -1 marks a shader compilation report. Number 1 means the fragment stage and any
    // other number the vertex stage; the name comes from event_shader_name.
    if (event_type == -1) {
        const char* stage = event_number == 1 ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                              : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        std::snprintf(header, kReportSize, "%s%s\n\n\n%s\n", stage, event_shader_name ? event_shader_name : "",
                      message);
    } else if (event_type == 100000) {
        // For a time-line moment, event_number is the moment's step and event_object is the time
        // line.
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
        // With a line table, the location shows the directive name (falling back to the code
        // name), the line, and the line's text.
        if (src.hasLineTable)
            report.Output(" at %s (line %d) - %s\n", src.directiveName ? src.directiveName : codeName, src.line,
                          src.lineText ? src.lineText : "<unknown source line>");
        else
            report.Output("at %s\n", codeName);
    }
    report.Output("%s\n", kHashRule);
    report.Output("%s", stack.Text());
    std::free(src.directiveName);
    // The header has already been copied into the report, so it can be released before the report
    // is shown.
    MM_Free(header);

    // While an abort is already under way, the report is built but not shown.
    if (!g_ErrorAborting) Error_Show(report.Text(), fatal);
}

void ZKError(const char* fmt, ...) {
    // A suppressed error only sets the abort flag: there is no report and no exit.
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
    // A relaunched run ends the game and returns to the caller instead of exiting the process with
    // status 1.
    if (g_Relaunched) {
        Run_EndGame();
        return;
    }
    std::exit(1);
}

void VMError(VMFrame* frame, const char* fmt, ...) {
    // VMError sets the abort flag first, on every path; ZKError sets it only when errors are
    // suppressed.
    g_ErrorAbort = true;
    if (g_ErrorSuppressed) {
        // Even when suppressed, the failing frame is finished through the hook if one is
        // installed.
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
        Run_EndGame();
        if (frame && g_VMFrameOps.finish) g_VMFrameOps.finish(frame);
        return;
    }
    // The exit status here is -1, where ZKError uses 1.
    std::exit(-1);
}

