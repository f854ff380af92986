#include "Runner/Runner_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runner/Runner_Console.h"

// First working form: the console line and the error state. The report layout, the dialog and the
// relaunch rule come with the error-report change.
bool g_ErrorAborting = false;
bool g_ErrorAbort = false;
bool g_ErrorSuppressed = false;
bool g_ErrorOccurred = false;

namespace {
std::string* g_lastError = nullptr;
}

const char* Error_LastText() { return g_lastError ? g_lastError->c_str() : ""; }

void Error_Show(const char* message, bool abort) {
    if (g_ErrorAborting) return;
    if (!g_lastError) g_lastError = new std::string;
    *g_lastError = message;
    if (!g_ErrorSuppressed && main_csol) main_csol->Output("ERROR!!! :: %s\n", message);
    g_ErrorOccurred = true;
    if (abort) g_ErrorAborting = true;
}

void Error_Report(const char* message, bool fatal) {
    if (!g_ErrorAborting) Error_Show(message, fatal);
}

bool ErrorDialog_Show(const char*, bool) { return true; }

void ZKError(const char* fmt, ...) {
    if (g_ErrorSuppressed) { g_ErrorAbort = true; return; }
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    Error_Report(text, true);
    std::exit(1);
}

void VMError(VMExec*, const char* fmt, ...) {
    g_ErrorAbort = true;
    if (g_ErrorSuppressed) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    Error_Report(text, true);
    std::exit(255);
}

void Error_Init() {
    g_ErrorAborting = g_ErrorAbort = g_ErrorSuppressed = g_ErrorOccurred = false;
}

void Error_Release() {
    delete g_lastError;
    g_lastError = nullptr;
}
