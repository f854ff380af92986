#include "Services/ErrorReport.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Support/Support_Dialog.h"

ErrorHooks g_ErrorHooks;

bool g_ErrorAborting = false;
bool g_ErrorAbort = false;
bool g_ErrorSuppressed = false;
bool g_ErrorOccurred = false;
bool g_OptionAbortOnError = false;

namespace {
// Owned copy of the last error text; becomes a reference-counted string with the script values.
char* g_lastError = nullptr;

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
    if (len + 1 >= cap) return;
    size_t room = cap - 1 - len;
    if (n > room) n = room;
    std::memcpy(buf + len, text, n);
    len += n;
    buf[len] = '\0';
}
}

const char* Error_LastText() { return g_lastError ? g_lastError : ""; }

void Error_SetLastText(const char* text) {
    if (text == nullptr) {
        MM_Free(g_lastError);
        g_lastError = nullptr;
        return;
    }
    SetLastError(text);
}

void Error_Show(const char* message, bool abort) {
    if (g_ErrorAborting) return;
    if (g_OptionAbortOnError) abort = true;
    if (!g_OptHeadless) {
        if (g_ErrorHooks.applyPendingReset) g_ErrorHooks.applyPendingReset();
        if (!g_OptNoErrors) {
            if (abort)
                ErrorDialog_Show(message, false);
            else
                abort = ErrorDialog_Show(message, true);
        }
    }
    if (g_ErrorHooks.clearInput) g_ErrorHooks.clearInput();
    SetLastError(message);
    // From here on only the copy: the message may have been the previous last error.
    message = g_lastError;
    if (!g_ErrorSuppressed && main_csol) main_csol->Output("ERROR!!! :: %s\n", message);
    g_ErrorOccurred = true;
    if (abort) {
        g_ErrorAborting = true;
        if (g_ErrorHooks.abortRun) g_ErrorHooks.abortRun();
        if (g_ErrorHooks.postQuit) g_ErrorHooks.postQuit();
    }
}

char* ErrorDialog_BuildText(const char* message) {
    size_t n = std::strlen(message);
    size_t cap = 2 * n + 256;
    char* out = static_cast<char*>(MM_Alloc(cap));
    char* line = static_cast<char*>(MM_Alloc(cap));
    size_t outLen = 0, lineLen = 0;
    char rule[48];
    int ruleLen = std::snprintf(rule, sizeof rule, "\r\n%s\r\n", "___________________________________________");
    AppendCut(out, cap, outLen, rule, static_cast<size_t>(ruleLen));
    for (size_t i = 0; i < n; ++i) {
        char c = message[i];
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
    AppendCut(out, cap, outLen, line, lineLen);
    MM_Free(line);
    return out;
}

bool ErrorDialog_Show(const char* text, bool ignoreAllowed) {
    if (g_ErrorHooks.applyPendingReset) g_ErrorHooks.applyPendingReset();
    char* shown = ErrorDialog_BuildText(text);
    bool abort = false;
    // A connected debugger shows the error instead of the dialog; the game goes on.
    if (!g_ErrorHooks.showInDebugger || !g_ErrorHooks.showInDebugger(shown))
        abort = ErrorDialog_Run(shown, ignoreAllowed) == 1;
    MM_Free(shown);
    return abort;
}

void Error_Init() {
    g_ErrorAborting = g_ErrorAbort = g_ErrorSuppressed = g_ErrorOccurred = false;
    MM_Free(g_lastError);
    g_lastError = nullptr;
}

void Error_Release() {
    MM_Free(g_lastError);
    g_lastError = nullptr;
    g_ErrorAborting = g_ErrorAbort = g_ErrorSuppressed = g_ErrorOccurred = false;
}
