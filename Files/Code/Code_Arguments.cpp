/*
 * Keeps the current argument array and a single pending error in globals, and copies the error
 * text into a fixed 1024-byte buffer.
 */
#include "Code/Code_Arguments.h"

#include <cstring>

CodeArguments g_CodeCurrentArgs;

namespace {
bool g_pendingError = false;
char g_pendingText[kPendingErrorMax + 1] = "";
}  // namespace

CodeArguments Code_SetCurrentArgs(RValue* values, int count) {
    CodeArguments previous = g_CodeCurrentArgs;
    // A null array is always recorded with a count of 0.
    Code_SwitchCurrentArgs(values, values ? count : 0);
    return previous;
}

bool Code_HasPendingError() { return g_pendingError; }

const char* Code_PendingErrorText() { return g_pendingText; }

void Code_SetPendingError(const char* text) {
    if (text == nullptr) text = "";
    size_t n = std::strlen(text);
    // Longer texts are cut: a 2000-character text keeps its first 1023.
    if (n > static_cast<size_t>(kPendingErrorMax)) n = kPendingErrorMax;
    std::memmove(g_pendingText, text, n);  // the text may lie in this buffer already
    g_pendingText[n] = '\0';
    g_pendingError = true;
}

void Code_ClearPendingError() {
    g_pendingError = false;
    g_pendingText[0] = '\0';
}
