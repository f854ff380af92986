#pragma once
// Run-time error reports of game code: the report text with its fixed layout, the error dialog and
// the error state read by error_last and error_occurred.

struct RefString;
struct VMFrame;

// Error state (main thread).
extern bool g_ErrorAborting;       // the player chose Abort (or abort was forced); errors show nothing
extern bool g_ErrorAbort;          // set by run-time errors of game code; the code runner clears it
extern bool g_ErrorSuppressed;     // the debugger evaluates a watch expression
extern bool g_ErrorOccurred;       // read by error_occurred
// The game's option that every error aborts the game (set from the data file's options).
extern bool g_OptionAbortOnError;

// The text of the last error, as the error_last built-in returns it ("" before any error).
const char* Error_LastText();
// Replaces the last error text, as assigning error_last does; null leaves no text.
void Error_SetLastText(const char* text);

// Shows and records an error. Without abort the player may choose Ignore; abort (chosen or forced)
// ends the game: pending room -400 and a quit request.
void Error_Show(const char* message, bool abort);

// The three below are defined beside the running event (Run/Run_ErrorReport.cpp).
// Builds the full report of a game-code error (event or time line, source line, script call stack)
// and shows it with Error_Show.
void Error_Report(const char* message, bool fatal);

// Shows the error dialog; true when the player chose Abort.
bool ErrorDialog_Show(const char* text, bool ignoreAllowed);

// The dialog's text for a message: a line of underscores, then the message with each CR, LF or
// pair of them as one line break and each TAB as seven spaces. A block of the memory manager,
// freed by the caller.
char* ErrorDialog_BuildText(const char* message);

// Fatal error of game code: ends the process with code 1, or the game in a relaunched pass.
void ZKError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The interpreter's fatal error: ends the process with code -1 (255), or the game in a relaunched
// pass. While errors are suppressed it only ends the frame's run.
void VMError(VMFrame* frame, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

void Error_Init();
void Error_Release();

// What showing an error needs from the layers above: each is installed, when the program starts, by
// the module that owns it, so a program without that module has nothing of it to do (null: skipped).
struct ErrorHooks {
    void (*applyPendingReset)() = nullptr;           // the display applies a reset it has pending
    bool (*showInDebugger)(const char* text) = nullptr;  // a connected debugger takes the error instead
                                                         // of the dialog and holds while paused; true then
    void (*clearInput)() = nullptr;                  // keys and buttons are released
    void (*abortRun)() = nullptr;                    // the run loop ends the game (room -400)
    void (*postQuit)() = nullptr;                    // the main loop is asked to quit
};
extern ErrorHooks g_ErrorHooks;
