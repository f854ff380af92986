#pragma once
// Run-time error reports of game code: the report text with its fixed layout, the error dialog and
// the error state read by error_last and error_occurred.

struct RefString;
struct VMExec;

// Error state (main thread).
extern bool g_ErrorAborting;       // the player chose Abort; further errors show nothing
extern bool g_ErrorAbort;          // set by every run-time error; the code runner clears it
extern bool g_ErrorSuppressed;     // the debugger evaluates a watch expression
extern bool g_ErrorOccurred;       // read by error_occurred

// The text of the last error, as the error_last built-in returns it ("" before any error).
const char* Error_LastText();

void Error_Show(const char* message, bool abort);
void Error_Report(const char* message, bool fatal);
bool ErrorDialog_Show(const char* text, bool ignoreAllowed);
void ZKError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void VMError(VMExec* state, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

void Error_Init();
void Error_Release();
