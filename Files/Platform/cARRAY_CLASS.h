#pragma once
// Growable arrays of object pointers. cARRAY_CLASS owns its objects and deletes them when it shrinks
// to nothing; cARRAY_CLASS_NO_DELETE only forgets them. cARRAY_CLASS_STEP is the capacity-and-count
// shape of cARRAY_CLASS that grows by a fixed step and reuses empty places.
#include <cassert>
#include <cstdint>

#include "Platform/cARRAY_Storage.h"

template <typename T>
class cARRAY_CLASS {
public:
    int32_t length = 0;
    T** items = nullptr;

    cARRAY_CLASS() = default;
    ~cARRAY_CLASS() { SetLength(0); }
    cARRAY_CLASS(const cARRAY_CLASS&) = delete;
    cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

    // Growing keeps the elements; new places are not cleared by contract (callers set them).
    // Length 0 deletes every element, then releases the storage.
    void SetLength(int32_t n) {
        if (n == length || n < 0) return;
        if (n > 0) {
            carray_detail::Resize(items, length, n, "cARRAY_CLASS");
            return;
        }
        for (int32_t i = 0; i < length; ++i) {
            T* p = items[i];
            items[i] = nullptr;
            delete p;
        }
        carray_detail::Release(items, length);
    }

    T*& operator[](int32_t i) { return items[i]; }
};

template <typename T>
class cARRAY_CLASS_NO_DELETE {
public:
    int32_t length = 0;
    T** items = nullptr;

    cARRAY_CLASS_NO_DELETE() = default;
    ~cARRAY_CLASS_NO_DELETE() { SetLength(0); }
    cARRAY_CLASS_NO_DELETE(const cARRAY_CLASS_NO_DELETE&) = delete;
    cARRAY_CLASS_NO_DELETE& operator=(const cARRAY_CLASS_NO_DELETE&) = delete;

    // Length 0 forgets the elements without touching them, then releases the storage.
    void SetLength(int32_t n) {
        if (n == length || n < 0) return;
        if (n > 0) {
            carray_detail::Resize(items, length, n, "cARRAY_CLASS_NO_DELETE");
            return;
        }
        for (int32_t i = 0; i < length; ++i) items[i] = nullptr;
        carray_detail::Release(items, length);
    }

    T*& operator[](int32_t i) { return items[i]; }
};

template <typename T>
class cARRAY_CLASS_STEP {
public:
    static constexpr int32_t kInitialCapacity = 8;
    static constexpr int32_t kGrowStep = 8;

    int32_t capacity = 0;
    int32_t count = 0;
    int32_t growStep = kGrowStep;
    T** items = nullptr;

    cARRAY_CLASS_STEP() {
        items = static_cast<T**>(
            MemoryManager::Alloc(sizeof(T*) * kInitialCapacity, "cARRAY_CLASS", __LINE__, true));
        capacity = kInitialCapacity;
    }
    ~cARRAY_CLASS_STEP() { SetLength(0); }
    cARRAY_CLASS_STEP(const cARRAY_CLASS_STEP&) = delete;
    cARRAY_CLASS_STEP& operator=(const cARRAY_CLASS_STEP&) = delete;

    // Reuses the first empty place below count; otherwise appends, growing by growStep when full.
    // Returns the place index.
    int32_t Add(T* p) {
        for (int32_t i = 0; i < count; ++i) {
            if (items[i] == nullptr) {
                items[i] = p;
                return i;
            }
        }
        if (count == capacity) {
            capacity += growStep;
            items = static_cast<T**>(MemoryManager::Realloc(
                items, sizeof(T*) * static_cast<size_t>(capacity), "cARRAY_CLASS", __LINE__));
        }
        items[count] = p;
        return count++;
    }

    // Only 0 is meaningful: the storage is released (elements untouched) and count becomes 0.
    void SetLength(int32_t n) {
        assert(n == 0);
        if (n != 0) return;
        MemoryManager::Free(items);
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    T*& operator[](int32_t i) { return items[i]; }
};
