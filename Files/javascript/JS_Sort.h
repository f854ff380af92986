#pragma once
// The quicksort of script value ranges that Array.prototype.sort stands on.
#include <cstdint>

struct RValue;

// Answers below 0 when a sorts before b; -4 or -5 stops the sort with that code.
using JSSortCompare = int (*)(void* context, const RValue* a, const RValue* b);

// Sorts values first to last (inclusive) in place: the middle value is the pivot, swapped to the
// front; values are moved as whole 16-byte values without reference changes; not stable. Ranges wait
// on an explicit stack, the left range before the right, so any input is sorted without deep
// recursion and with the comparisons a recursive sort would make, in the same order. 0, or the abort
// code, leaving the values a permutation of what they were.
int JS_SortValues(RValue* values, int32_t first, int32_t last, void* context, JSSortCompare compare);
// A comparison's conversion status as an abort code: 1 gives -5, 2 gives -4, anything else 0.
int JS_SortAbortCode(int status);
