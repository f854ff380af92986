/*
 * Fills built-in results: a single-row array of reals, a single-row array mixing strings and
 * numbers, and the display text of a value in a new memory-manager block.
 */
#include "Code/Code_Result.h"

#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"

namespace {

// Makes the result a new empty one-row array owned by itself.
void StartArray(RValue& result) {
    RValue_Free(&result);
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pRefArray = RefDynamicArray_New(&result);
}

}  // namespace

void F_ReturnRealArray(RValue& result, int count, const double* values) {
    StartArray(result);
    for (int i = 0; i < count; ++i) {
        const RValue number = RValue_MakeReal(values[i]);
        RValue_ArraySetInPlace(&result, &number, ArrayIndex_Pack(0, i));
    }
}

void F_ReturnMixedArray(RValue& result, int count, const MixedValue* values) {
    StartArray(result);
    for (int i = 0; i < count; ++i) {
        RValue element = RValue_MakeReal(values[i].real);
        // Text wins over the number: the element starts as a real and becomes a string only when
        // text is given.
        if (values[i].text) RValue_SetString(&element, values[i].text);
        RValue_ArraySetInPlace(&result, &element, ArrayIndex_Pack(0, i));
        // The local's own string reference is released after each store, so a string element
        // leaves nothing behind in the local.
        RValue_Free(&element);
    }
}

void RValue_ToText(const RValue* value, size_t startSize, char** out) {
    // A start size of 0 becomes 1, so the text buffer always starts with a block to write the
    // terminator into.
    size_t capacity = startSize > 0 ? startSize : 1;
    char* start = static_cast<char*>(MM_Alloc(capacity));
    char* pos = start;
    RValue_AppendText(pos, start, capacity, value);
    *out = static_cast<char*>(MM_Realloc(start, static_cast<size_t>(pos - start) + 1));
}
