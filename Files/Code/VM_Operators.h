#pragma once
// Shared pieces of the interpreter's operators: reading typed operands as numbers and pushing typed
// results. The number paths live here; the string, array and other kinds of each operator are
// added beside them.
#include "Code/VM_Handlers.h"

// An operand read as a number: integer kinds keep their integer.
struct VMNumber {
    bool isInt;        // int32, int64 or boolean
    bool isInt64;      // a 64-bit integer (".l" or an int64 value)
    int64_t i;
    double d;
};

// Reads the item of `type` at p as a number; false when it is a kind the number paths do not take.
bool VM_ReadNumber(const uint8_t* p, uint32_t type, VMNumber* out);
// The result type of a number operator over the two operand types: ".v" when either is one, else
// ".d" when either is ".d" or ".f", else ".l" when either is ".l", else ".i".
uint32_t VM_NumberResultType(uint32_t right, uint32_t left);
// Pops both operands (right then left) and pushes the result of `type`; null when the run ended.
uint8_t* VM_PushNumber(uint8_t* sp, VMFrame* frame, size_t popBytes, uint32_t type, const VMNumber& n);
// Releases a ".v" or ".s" operand in place.
void VM_ReleaseOperand(uint8_t* p, uint32_t type);
