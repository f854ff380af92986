#pragma once
// The arguments of the script that is running: the interpreter and script execution set them when
// they enter a script and put the caller's back when they leave.
#include "Code/Code_RValue.h"

struct CodeArguments {
    RValue* values = nullptr;
    int count = 0;
};

const CodeArguments& Code_CurrentArgs();
// Makes the given arguments current and answers the ones they replace.
CodeArguments Code_SetCurrentArgs(RValue* values, int count);
