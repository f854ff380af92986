/*
 * Tests List, a growable array of pointers that reports 32 slots before any addition and doubles
 * when full. Get is null outside the count, and Free returns the storage to the memory manager.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/List.h"

namespace {

TEST(List, AddDoublesWhenFull) {
    // An unused list already reports 32 slots; the 33rd and the 65th additions double it.
    const struct { int adds, capacity; } cases[] = {{0, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adds);
        List<int> list;
        std::vector<int> values(c.adds);
        for (int i = 0; i < c.adds; ++i) EXPECT_EQ(list.Add(&values[i]), i);
        EXPECT_EQ(list.capacity, c.capacity);
        EXPECT_EQ(list.count, c.adds);
        for (int i = 0; i < c.adds; ++i) ASSERT_EQ(list.Get(i), &values[i]) << i;
    }
}

TEST(List, AddUniqueGrowsBeforeLookingForTheDuplicate) {
    int values[40] = {};
    int* absent = &values[39];
    const struct {
        const char* name;
        int filled;       // distinct pointers added first (values[0..filled-1])
        int* pointer;
        int returned, count, capacity;
    } cases[] = {
        {"present, room left", 10, &values[3], 3, 10, 32},
        {"present, full", 32, &values[3], 3, 32, 64},
        {"absent, room left", 10, absent, 10, 11, 32},
        {"absent, full", 32, absent, 32, 33, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List<int> list;
        for (int i = 0; i < c.filled; ++i) list.Add(&values[i]);
        // A present pointer returns its existing index, yet a full list still doubles first.
        EXPECT_EQ(list.AddUnique(c.pointer), c.returned);
        EXPECT_EQ(list.count, c.count);
        EXPECT_EQ(list.capacity, c.capacity);
        EXPECT_EQ(list.Get(c.returned), c.pointer);
    }
}

TEST(List, AddUniqueReturnsLowestPlaceOfARepeatedPointer) {
    int a = 0, b = 0;
    List<int> list;
    list.Add(&b);
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    // The search returns the first match, index 1, and adds nothing.
    EXPECT_EQ(list.AddUnique(&a), 1);
    EXPECT_EQ(list.count, 4);
}

TEST(List, GetOutsideCountIsNull) {
    int a = 0;
    List<int> list;
    list.Add(&a);
    const struct { int index; int* expected; } cases[] = {{-1, nullptr}, {0, &a}, {1, nullptr}, {31, nullptr}, {32, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(list.Get(c.index), c.expected) << c.index;
}

TEST(List, EmptyingKeepsStorageAndFreeReleasesIt) {
    int values[40] = {};
    List<int> list;
    for (auto& v : values) list.Add(&v);
    int** storage = list.items;
    // Setting count by hand empties the list without releasing its storage.
    list.count = 0;
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Add(&values[5]), 0);
    EXPECT_EQ(list.items, storage);
    EXPECT_EQ(list.capacity, 64);

    int64_t blocks = MemoryManager::TotalBlocks();
    list.Free();
    // Free returns the list's one storage block to the memory manager.
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks - 1);
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.count, 0);

    // A freed list takes new storage on the next addition.
    EXPECT_EQ(list.Add(&values[1]), 0);
    EXPECT_EQ(list.capacity, 32);
    EXPECT_EQ(list.Get(0), &values[1]);
}

}  // namespace
