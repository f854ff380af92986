#include "Code/Code_Arguments.h"

#include <cstring>

namespace {
CodeArguments g_current;
bool g_pendingError = false;
char g_pendingText[kPendingErrorMax + 1] = "";
}  // namespace

const CodeArguments& Code_CurrentArgs() { return g_current; }

CodeArguments Code_SetCurrentArgs(RValue* values, int count) {
    CodeArguments previous = g_current;
    g_current.values = values;
    g_current.count = values ? count : 0;
    return previous;
}

bool Code_HasPendingError() { return g_pendingError; }

const char* Code_PendingErrorText() { return g_pendingText; }

void Code_SetPendingError(const char* text) {
    if (text == nullptr) text = "";
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kPendingErrorMax)) n = kPendingErrorMax;
    std::memmove(g_pendingText, text, n);  // the text may lie in this buffer already
    g_pendingText[n] = '\0';
    g_pendingError = true;
}

void Code_ClearPendingError() {
    g_pendingError = false;
    g_pendingText[0] = '\0';
}
