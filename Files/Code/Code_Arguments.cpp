#include "Code/Code_Arguments.h"

namespace {
CodeArguments g_current;
}

const CodeArguments& Code_CurrentArgs() { return g_current; }

CodeArguments Code_SetCurrentArgs(RValue* values, int count) {
    CodeArguments previous = g_current;
    g_current.values = values;
    g_current.count = values ? count : 0;
    return previous;
}
