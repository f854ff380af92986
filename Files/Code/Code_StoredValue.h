#pragma once
// The stored form of script values inside game saves: the kind word as an s32 item, then the payload
// by kind word (f64 for numbers and bools, a string item, rows of stored elements for arrays, u64 for
// pointers and int64, s32 for int32). Any other kind word is stored alone.

#include "Code/Code_RValue.h"

class IBuffer;

// Deepest nesting of arrays a stored value may have when it is read back.
constexpr int STORED_VALUE_MAX_DEPTH = 512;

// Writes the value's stored form. An array met again inside itself is written as an empty array.
void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer);

// Reads one stored form into storage whose old content may be dropped (it is not released). The
// payload is cleared first and the flags word is kept; a pointer comes back null and not owned (an
// address from a file is never valid), an object value without its object, an array with a new record
// owned by the value. Counts that are negative or more than the remaining bytes can hold, nesting
// deeper than STORED_VALUE_MAX_DEPTH and data ending early fail the read: the value is left
// undefined, nothing half-built stays behind, and the answer is false.
bool RValue_ReadFromBuffer(RValue* v, IBuffer* buffer);
