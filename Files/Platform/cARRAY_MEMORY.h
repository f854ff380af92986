#pragma once
// Growable array of memory blocks. Shrinking to nothing releases the elements the memory manager
// owns as tracked blocks; any other pointer is left alone.
#include <cstdint>

#include "Platform/cARRAY_Storage.h"

template <typename T = void>
class cARRAY_MEMORY {
public:
    int32_t length = 0;
    T** items = nullptr;

    cARRAY_MEMORY() = default;
    ~cARRAY_MEMORY() { SetLength(0); }
    cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
    cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;

    void SetLength(int32_t n) {
        if (n == length || n < 0) return;
        if (n > 0) {
            carray_detail::Resize(items, length, n, "cARRAY_MEMORY");
            return;
        }
        for (int32_t i = 0; i < length; ++i) {
            T* p = items[i];
            items[i] = nullptr;
            if (MemoryManager::IsAllocated(const_cast<void*>(static_cast<const void*>(p))))
                MemoryManager::Free(const_cast<void*>(static_cast<const void*>(p)));
        }
        carray_detail::Release(items, length);
    }

    T*& operator[](int32_t i) { return items[i]; }
};
