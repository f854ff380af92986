#pragma once
// Storage shared by the growable arrays: resizing keeps the contents (the memory manager never
// shrinks a block, so shrinking keeps the same storage).
#include <cstddef>
#include <cstdint>

#include "Platform/MemoryManager.h"

namespace carray_detail {
template <typename E>
void Resize(E*& items, int32_t& length, int32_t n, const char* source) {
    items = static_cast<E*>(MemoryManager::Realloc(items, sizeof(E) * static_cast<size_t>(n), source, __LINE__));
    length = n;
}

template <typename E>
void Release(E*& items, int32_t& length) {
    MemoryManager::Free(items);
    items = nullptr;
    length = 0;
}
}  // namespace carray_detail
