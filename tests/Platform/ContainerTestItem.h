#pragma once
// An element for container tests that records how it was disposed of: destructor runs, deletions
// through its deleting destructor, and (by size) always a tracked memory-manager block.
#include <cstdint>
#include <new>
#include <vector>

#include "Platform/MemoryManager.h"

class TestItemBase {
public:
    virtual ~TestItemBase() = default;
};

class CountedItem : public TestItemBase {
public:
    static inline int destroyed = 0;
    static inline int deleted = 0;
    static inline std::vector<int> order;  // ids in destruction order

    static void Reset() {
        destroyed = 0;
        deleted = 0;
        order.clear();
    }

    explicit CountedItem(int i) : id(i) {}
    ~CountedItem() override {
        ++destroyed;
        order.push_back(id);
    }
    static void operator delete(void* p) {
        ++deleted;
        ::operator delete(p);
    }

    // A heap object, for disposal by deletion.
    static CountedItem* New(int i) { return new CountedItem(i); }
    // An object built in a memory-manager block, for disposal by release.
    static CountedItem* InBlock(int i) {
        void* b = MemoryManager::Alloc(sizeof(CountedItem), "test", __LINE__, true);
        return new (b) CountedItem(i);
    }

    int id;
    // Keeps the object above every pool size, so its block is always a tracked one.
    char padding[512] = {};
};
