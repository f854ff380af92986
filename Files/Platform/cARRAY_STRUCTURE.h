/*
 * Keeps records by value in one block from the memory manager; the array owns that block, and the
 * destructor's SetLength(0) frees it.
 */
#pragma once
// Growable array of plain records held by value.
#include <cstdint>
#include <type_traits>

#include "Platform/cARRAY_Storage.h"

template <typename T>
class cARRAY_STRUCTURE {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved as bytes when the array grows");

public:
    int32_t length = 0;
    T* items = nullptr;

    cARRAY_STRUCTURE() = default;
    ~cARRAY_STRUCTURE() { SetLength(0); }
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

    // A negative or unchanged length does nothing; a positive one reallocates and keeps the
    // records, and 0 frees the block.
    void SetLength(int32_t n) {
        if (n == length || n < 0) return;
        if (n > 0) carray_detail::Resize(items, length, n, "cARRAY_STRUCTURE");
        else carray_detail::Release(items, length);
    }

    T& operator[](int32_t i) { return items[i]; }
};
