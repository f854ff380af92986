/*
 * Checks the four array flavours, which share one SetLength: growth keeps elements, an equal
 * length does nothing, shrinking keeps the storage and length 0 frees it. It also checks what each
 * flavour does with its elements at release: the class flavour deletes the objects, the no-delete
 * flavour leaves them alone, the memory flavour frees only whole memory-manager blocks, and the
 * structure flavour frees storage only. Storage allocation is measured through
 * MemoryManager::TotalBlocks() deltas, and object disposal through CountedItem's counters, which
 * each test resets first. Last come the capacity-and-step array's growth, reuse of empty slots and
 * release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/ContainerTestItem.h"
#include "Platform/cARRAY_CLASS.h"
#include "Platform/cARRAY_MEMORY.h"
#include "Platform/cARRAY_STRUCTURE.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Resizing is shared by the four flavours: growth keeps the elements, the same length does
// nothing, and length 0 releases the storage.

struct Pair {
    // Pair has no operator==, so the Same overload below compares it field by field.
    int32_t a, b;
};

// Gives each flavour a sample element for index i. The pointer flavours use made-up addresses,
// such as 0x1000 + 16 × 2 = 0x1020 for i = 2, which are never dereferenced.
template <typename A>
struct Flavour;
template <>
struct Flavour<cARRAY_CLASS<CountedItem>> {
    static CountedItem* Value(int i) { return reinterpret_cast<CountedItem*>(static_cast<intptr_t>(0x1000 + 16 * i)); }
};
// The no-delete class flavour reuses the class flavour's fake pointers.
template <>
struct Flavour<cARRAY_CLASS_NO_DELETE<CountedItem>> : Flavour<cARRAY_CLASS<CountedItem>> {};
template <>
struct Flavour<cARRAY_MEMORY<char>> {
    static char* Value(int i) { return reinterpret_cast<char*>(static_cast<intptr_t>(0x1000 + 16 * i)); }
};
template <>
struct Flavour<cARRAY_STRUCTURE<Pair>> {
    static Pair Value(int i) { return Pair{i, -i}; }
};

// Pointers compare with ==; the non-template overload for Pair takes priority over this one.
template <typename V>
bool Same(const V& x, const V& y) { return x == y; }
bool Same(const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }

template <typename A>
class cARRAYResize : public ::testing::Test {};
using Flavours = ::testing::Types<cARRAY_CLASS<CountedItem>, cARRAY_CLASS_NO_DELETE<CountedItem>,
                                  cARRAY_MEMORY<char>, cARRAY_STRUCTURE<Pair>>;
TYPED_TEST_SUITE(cARRAYResize, Flavours);

// Runs once for each type in Flavours.
TYPED_TEST(cARRAYResize, SetLengthKeepsElementsAndReleasesAtZero) {
    using F = Flavour<TypeParam>;
    int64_t blocks = MemoryManager::TotalBlocks();
    TypeParam array;
    EXPECT_EQ(array.length, 0);
    EXPECT_EQ(array.items, nullptr);

    array.SetLength(3);
    ASSERT_NE(array.items, nullptr);
    EXPECT_EQ(array.length, 3);
    // Allocating the storage adds exactly one tracked block.
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + 1);
    for (int i = 0; i < 3; ++i) array[i] = F::Value(i);

    array.SetLength(40);
    EXPECT_EQ(array.length, 40);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(array[i], F::Value(i))) << i;
    // Kept so the later same-length and shrinking calls can be shown not to reallocate.
    auto* storage = array.items;

    array.SetLength(40);  // same length: nothing happens
    EXPECT_EQ(array.items, storage);
    array.SetLength(2);   // shrinking keeps the storage and the kept elements
    EXPECT_EQ(array.length, 2);
    EXPECT_EQ(array.items, storage);
    EXPECT_TRUE(Same(array[1], F::Value(1)));
    // A negative length is ignored, and the length stays 2.
    array.SetLength(-1);
    EXPECT_EQ(array.length, 2);

    // Forget the fake pointers so the disposal at length 0 leaves them alone.
    for (int i = 0; i < 2; ++i) array[i] = decltype(F::Value(0)){};
    // Freeing the storage brings the block count back to where it started. A second SetLength(0)
    // on an empty array keeps items null and must not free again.
    array.SetLength(0);
    EXPECT_EQ(array.length, 0);
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    array.SetLength(0);
    EXPECT_EQ(array.items, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Length 0: per-flavour disposal.

TEST(cARRAY, SetLengthZeroDisposalPerFlavour) {
    // Each case runs the same fill-and-release on one class flavour; deletes says whether release
    // should destroy the objects.
    const struct { const char* flavour; bool deletes; } cases[] = {
        {"cARRAY_CLASS", true},
        {"cARRAY_CLASS_NO_DELETE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flavour);
        CountedItem::Reset();
        // The null in the middle shows that disposal skips empty places, so only 2 of the 3 slots
        // are destroyed.
        std::vector<CountedItem*> items{CountedItem::New(0), nullptr, CountedItem::New(2)};
        // A generic lambda, so both array types share one body.
        auto fill = [&](auto& array) {
            array.SetLength(3);
            for (int i = 0; i < 3; ++i) array[i] = items[i];
            array.SetLength(0);
            EXPECT_EQ(array.items, nullptr);
            EXPECT_EQ(array.length, 0);
        };
        if (c.deletes) {
            cARRAY_CLASS<CountedItem> array;
            fill(array);
        } else {
            cARRAY_CLASS_NO_DELETE<CountedItem> array;
            fill(array);
        }
        EXPECT_EQ(CountedItem::destroyed, c.deletes ? 2 : 0);
        EXPECT_EQ(CountedItem::deleted, c.deletes ? 2 : 0);
        if (c.deletes) {
            // Objects are destroyed in index order: item 0, then item 2.
            EXPECT_EQ(CountedItem::order, (std::vector<int>{0, 2}));
        } else {
            // Still alive and usable.
            EXPECT_EQ(items[2]->id, 2);
            // The no-delete flavour left ownership with the test, so the test frees the items
            // itself.
            delete items[0];
            delete items[2];
        }
    }
}

// Leaving the scope disposes of the array as SetLength(0) does, deleting both items.
TEST(cARRAY, DestructorDisposesLikeLengthZero) {
    CountedItem::Reset();
    {
        cARRAY_CLASS<CountedItem> array;
        array.SetLength(2);
        array[0] = CountedItem::New(1);
        array[1] = CountedItem::New(2);
    }
    EXPECT_EQ(CountedItem::deleted, 2);
}

// Only owned, the start of a tracked block, is freed. A pointer into a static buffer, a null and a
// pointer 64 bytes inside another tracked block are all left alone.
TEST(cARRAY, MemoryFreesOnlyMemoryManagerBlocks) {
    // Pointers that are not tracked blocks: inside a plain buffer (with readable bytes before
    // them) and inside a tracked block.
    static char plain[64] = {};
    char* outside = plain + 32;
    auto* host = static_cast<char*>(MemoryManager::Alloc(300, "test", __LINE__, true));
    char* interior = host + 64;
    char* owned = static_cast<char*>(MemoryManager::Alloc(300, "test", __LINE__, true));
    ASSERT_TRUE(MemoryManager::IsAllocated(owned));
    ASSERT_FALSE(MemoryManager::IsAllocated(outside));
    ASSERT_FALSE(MemoryManager::IsAllocated(interior));

    int64_t blocks = MemoryManager::TotalBlocks();
    {
        cARRAY_MEMORY<char> array;
        array.SetLength(4);
        array[0] = outside;
        array[1] = owned;
        array[2] = nullptr;
        array[3] = interior;
        array.SetLength(0);
        EXPECT_EQ(array.items, nullptr);
    }
    // The array's storage was allocated and freed inside the scope, so the only net change is
    // owned's block.
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks - 1);  // the owned block, storage was net zero
    EXPECT_TRUE(MemoryManager::IsAllocated(host));
    // Writing into host shows its block is still allocated after the release.
    host[64] = 'x';  // the host block is intact
    MemoryManager::Free(host);
}

// Growth zero-fills the new slots, and release frees only the storage, since a Pair owns nothing.
TEST(cARRAY, StructureReleasesOnlyStorage) {
    int64_t blocks = MemoryManager::TotalBlocks();
    cARRAY_STRUCTURE<Pair> array;
    array.SetLength(5);
    // Growth through the memory manager reads zero in the new places.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Same(array[i], Pair{0, 0}));
    array[4] = Pair{7, 8};
    array.SetLength(0);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
}

// ---------------------------------------------------------------------------------------------
// Capacity-and-step form.

CountedItem* Fake(int i) { return reinterpret_cast<CountedItem*>(static_cast<intptr_t>(0x1000 + 16 * i)); }

// Capacity starts at 8 and grows by growStep only when an Add overflows: 9 adds give 16 and 17
// give 24. Each Add returns the index it filled.
TEST(cARRAY_CLASS_STEP, StartsAtEightAndGrowsByStep) {
    const struct { int adds, capacity; } cases[] = {{0, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adds);
        cARRAY_CLASS_STEP<CountedItem> array;
        EXPECT_EQ(array.growStep, 8);
        for (int i = 0; i < c.adds; ++i) EXPECT_EQ(array.Add(Fake(i)), i);
        EXPECT_EQ(array.count, c.adds);
        EXPECT_EQ(array.capacity, c.capacity);
        for (int i = 0; i < c.adds; ++i) ASSERT_EQ(array[i], Fake(i));
    }
}

// Writing nullptr through operator[] does not lower count, so reusing slots 2 and then 5 (lowest
// first) leaves count at 8. Only when no slot is empty does Add append at 8 and grow capacity to
// 16.
TEST(cARRAY_CLASS_STEP, AddReusesTheFirstEmptyPlace) {
    cARRAY_CLASS_STEP<CountedItem> array;
    for (int i = 0; i < 8; ++i) array.Add(Fake(i));
    array[5] = nullptr;
    array[2] = nullptr;
    const struct { int value, place, count, capacity; } steps[] = {
        {20, 2, 8, 8},   // lowest empty place first
        {21, 5, 8, 8},
        {22, 8, 9, 16},  // none empty: append, growing by the step
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(array.Add(Fake(s.value)), s.place);
        EXPECT_EQ(array[s.place], Fake(s.value));
        EXPECT_EQ(array.count, s.count);
        EXPECT_EQ(array.capacity, s.capacity);
    }
}

// Construction already allocates the storage (one block). SetLength(0) frees it without deleting
// the item, so destroyed stays 0. A later Add allocates again at capacity 8, and the destructor
// frees that block.
TEST(cARRAY_CLASS_STEP, SetLengthZeroReleasesStorageOnly) {
    CountedItem::Reset();
    auto* item = CountedItem::New(1);
    int64_t blocks = MemoryManager::TotalBlocks();
    {
        cARRAY_CLASS_STEP<CountedItem> array;
        EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + 1);
        array.Add(item);
        array.SetLength(0);
        EXPECT_EQ(array.count, 0);
        EXPECT_EQ(array.items, nullptr);
        EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
        // Usable again afterwards.
        EXPECT_EQ(array.Add(item), 0);
        EXPECT_EQ(array.capacity, 8);
    }
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    EXPECT_EQ(CountedItem::destroyed, 0);
    delete item;
}

}  // namespace
