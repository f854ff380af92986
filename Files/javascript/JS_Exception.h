#pragma once
#include <cstdint>

// Script exceptions. First form: no try records exist yet, so every throw is uncaught: it is
// reported ("Unable to find a handler for exception ...") as a fatal error, and when that report
// returns (a relaunched pass, suppressed errors) the running bytecode run ends.

enum class JSThrowKind { None, TypeError, ReferenceError, RangeError };

// The last exception thrown in this pass (kept for reports and tests).
JSThrowKind JS_LastThrowKind();
const char* JS_LastThrowText();
void JS_ResetExceptions();

void JS_ThrowTypeError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void JS_ThrowReferenceError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void JS_ThrowRangeError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// How many exceptions have been thrown in this process: a caller that runs script code compares it
// before and after to tell that the code threw.
uint32_t JS_ThrowCount();

// Looks for a try record that catches the pending exception; with none, reports it and ends the
// current interpreter run.
void JS_UnwindToHandler();

// Frees a call level's try record (null does nothing).
void JS_FreeHandlerRecord(void* record);

struct RValue;
class ZKObjectBase;
