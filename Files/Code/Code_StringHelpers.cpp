/*
 * Copies and joins C strings in memory-manager blocks, and makes string values from text or from
 * another string record.
 */
#include "Code/Code_StringHelpers.h"

#include <cstring>

#include "Code/Code_Array.h"
#include "Platform/MemoryManager.h"

char* ZKStrDup(const char* text) {
    if (!text) return nullptr;
    // The length includes the terminator, so the copy ends with it.
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

char* ZKStrCat(const char* a, const char* b) {
    if (!a) return ZKStrDup(b);
    if (!b) return ZKStrDup(a);
    size_t na = std::strlen(a), nb = std::strlen(b);
    auto* joined = static_cast<char*>(MemoryManager::Alloc(na + nb + 1, __FILE__, __LINE__, false));
    if (!joined) return nullptr;
    std::memcpy(joined, a, na);
    // Copying nb + 1 bytes brings the second string's terminator along.
    std::memcpy(joined + na, b, nb + 1);
    return joined;
}

size_t ZKStrNLen(const char* text, size_t n) {
    const void* nul = std::memchr(text, 0, n);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n;
}

// The new record is made before the old content goes: the text may live in what the value holds.
int RValue_SetString(RValue* v, const char* text) {
    RefString* rec = RefString_New(text);
    RValue_Free(v);
    v->flags = 0;
    v->kind = VALUE_STRING;
    v->pRefString = rec;
    return rec ? 1 : 0;
}

RValue* RValue_CreateString(RValue* v, const char* text) {
    v->kind = VALUE_STRING;
    v->pRefString = RefString_New(text);
    // The old content and the flags word are left alone; only the kind and the record pointer are
    // written.
    return v->pRefString ? v : nullptr;
}

RefString* RValue_SetFromRefString(RValue* v, const RefString* rec) {
    auto* copy = static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    // The text is duplicated before the value is released, so rec may be the record the value
    // itself holds; a null rec gives a record with no text and size 0.
    copy->m_Thing = rec ? ZKStrDup(rec->m_Thing) : nullptr;
    copy->m_refCount = 1;
    copy->m_Size = rec ? rec->m_Size : 0;
    RValue_Free(v);
    v->flags = 0;
    v->kind = VALUE_STRING;
    v->pRefString = copy;
    return copy;
}

void VM_Free(void* block) { MemoryManager::Free(block); }
