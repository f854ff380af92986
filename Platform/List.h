#pragma once
// Growable list of pointers. Emptied by setting count to 0, which keeps the storage.
#include <cstddef>
#include <cstdint>

#include "Platform/MemoryManager.h"

template <typename T>
class List {
public:
    static constexpr int32_t kInitialCapacity = 32;

    T** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

    List() {
        items = static_cast<T**>(MemoryManager::Alloc(sizeof(T*) * kInitialCapacity, "List", __LINE__, true));
        capacity = kInitialCapacity;
    }
    ~List() { Free(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Appends; a full list doubles its capacity first. Returns the place index.
    int32_t Add(T* p) {
        GrowIfFull();
        items[count] = p;
        return count++;
    }

    // Returns the lowest place already holding p without adding; otherwise appends. A full list
    // grows even when p turns out to be present.
    int32_t AddUnique(T* p) {
        GrowIfFull();
        for (int32_t i = 0; i < count; ++i)
            if (items[i] == p) return i;
        items[count] = p;
        return count++;
    }

    T* Get(int32_t index) const {
        return (index < 0 || index >= count) ? nullptr : items[index];
    }

    void Free() {
        MemoryManager::Free(items);
        items = nullptr;
        capacity = 0;
        count = 0;
    }

private:
    void GrowIfFull() {
        if (count != capacity) return;
        // A freed list starts again at its creation capacity.
        capacity = capacity == 0 ? kInitialCapacity : capacity * 2;
        items = static_cast<T**>(
            MemoryManager::Realloc(items, sizeof(T*) * static_cast<size_t>(capacity), "MemoryManager", __LINE__));
    }
};
