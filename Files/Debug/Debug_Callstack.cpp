/*
 * Builds the call stack array that scripts read by walking the global frame chain from the
 * innermost frame. It counts the frames, then stores the closing 0 at that count, then fills each
 * earlier slot with the frame's name, plus ":" and its line counted from 1 when the line is not
 * negative.
 */
#include "Debug/Debug_Callstack.h"

#include <string>

#include "Code/Code_Array.h"
#include "Code/Code_CallStack.h"
#include "Code/Code_StringHelpers.h"

void Debug_GetCallstack(RValue* result) {
    int frames = 0;
    for (const CallStackFrame* f = g_CallStackHead; f; f = f->prev) ++frames;
    // Whatever result held before is freed first, because its fields are overwritten next.
    RValue_Free(result);
    result->kind = VALUE_ARRAY;
    result->flags = 0;
    result->pRefArray = RefDynamicArray_New(nullptr);
    // The closing 0 first, so the row grows once.
    const RValue zero = RValue_MakeReal(0);
    RValue_ArraySetInPlace(result, &zero, ArrayIndex_Pack(0, frames));
    int k = 0;
    for (const CallStackFrame* f = g_CallStackHead; f; f = f->prev, ++k) {
        std::string text = f->name ? f->name : "";
        if (f->line >= 0) text += ":" + std::to_string(f->line + 1);
        RValue entry = RValue_MakeUndefined();
        RValue_CreateString(&entry, text.c_str());
        RValue_ArraySetInPlace(result, &entry, ArrayIndex_Pack(0, k));
        RValue_Free(&entry);
    }
}
