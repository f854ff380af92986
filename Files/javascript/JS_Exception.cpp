#include "javascript/JS_Exception.h"

#include <cstdarg>
#include <cstdio>

#include "Code/Code_RValue.h"
#include "Code/VM_Frame.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"

namespace {
JSThrowKind g_kind = JSThrowKind::None;
char g_text[512] = "";
bool g_pending = false;
uint32_t g_throwCount = 0;

const char* KindName(JSThrowKind kind) {
    return kind == JSThrowKind::TypeError ? "TypeError" : kind == JSThrowKind::ReferenceError ? "ReferenceError"
           : kind == JSThrowKind::RangeError   ? "RangeError"
                                               : "Error";
}

void Throw(JSThrowKind kind, const char* fmt, va_list ap) {
    g_kind = kind;
    ++g_throwCount;
    std::vsnprintf(g_text, sizeof g_text, fmt, ap);
    g_pending = true;
    JS_UnwindToHandler();
}
}  // namespace

JSThrowKind JS_LastThrowKind() { return g_kind; }
const char* JS_LastThrowText() { return g_text; }

void JS_ResetExceptions() {
    g_kind = JSThrowKind::None;
    g_text[0] = '\0';
    g_pending = false;
}

void JS_ThrowTypeError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Throw(JSThrowKind::TypeError, fmt, ap);
    va_end(ap);
}

void JS_ThrowReferenceError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Throw(JSThrowKind::ReferenceError, fmt, ap);
    va_end(ap);
}

void JS_ThrowRangeError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Throw(JSThrowKind::RangeError, fmt, ap);
    va_end(ap);
}

uint32_t JS_ThrowCount() { return g_throwCount; }

void JS_UnwindToHandler() {
    if (!g_pending) return;
    g_pending = false;
    char shown[600];
    std::snprintf(shown, sizeof shown, "%s: %s", KindName(g_kind), g_text);
    ZKError("Unable to find a handler for exception %s\n%s\n", shown, "");
    // The report returned: the run that threw cannot go on.
    if (g_VMFrame && g_VMFrameOps.finish) g_VMFrameOps.finish(g_VMFrame);
}

void JS_FreeHandlerRecord(void* record) { MM_Free(record); }
