#pragma once
// String helpers shared by compiled game code, built-ins and the interpreter.
#include <cstddef>

#include "Code/Code_RValue.h"

// Longest text a string value can hold (its record keeps the length in 32 bits, with the terminator).
constexpr long long STRING_MAX_LENGTH = 0x7FFFFFFELL;

char* ZKStrDup(const char* text);                   // memory-manager copy; null gives null
char* ZKStrCat(const char* a, const char* b);       // new block a + b; one null: copy of the other
size_t ZKStrNLen(const char* text, size_t n);       // first NUL within n bytes, or n

// Make the value a new string holding a copy of text. SetString releases what the value held first
// (flags become 0) and answers 1, or 0 when no record could be made; CreateString is for storage that
// holds nothing and touches nothing else, answering the value, or null without a record.
int RValue_SetString(RValue* v, const char* text);
RValue* RValue_CreateString(RValue* v, const char* text);
// Releases what the value held and makes it a new string with its own copy of the record's text.
RefString* RValue_SetFromRefString(RValue* v, const RefString* rec);

void VM_Free(void* block);
