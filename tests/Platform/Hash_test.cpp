/*
 * Tests two hash containers through their public fields as well as their methods. CHash keeps
 * chained buckets chosen by key & mask, keeps duplicate keys in insertion order, and has an
 * optional key index that must answer exactly as the chains do. Its four disposal modes are
 * counted through CountedItem and the memory manager's block total. CHashMap is an open-addressed
 * table whose hash of 0 marks an empty place; its tests trace Robin Hood placement, doubling at a
 * load threshold, lookups that compare hashes only, and walks in place order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ContainerTestItem.h"
#include "Platform/Hash.h"

namespace {

// ---------------------------------------------------------------------------------------------
// CHash

std::vector<int> IterationKeys(CHash<int>& table) {
    std::vector<int> keys;
    CHashIterator<int> it(&table);
    for (it.First(); !it.Done(); it.Next()) keys.push_back(it.Key());
    // Once the walk is done the iterator's bucket field must read -1, so every caller of this
    // helper checks that in passing.
    EXPECT_EQ(it.bucket, -1);
    return keys;
}

TEST(CHash, DuplicateKeysFindOldestAndDeleteExposesNext) {
    // Capacity 8 gives mask 7, so 7 and 15 share bucket 7 and the chain reads 7(a), 15(c), 7(b).
    CHash<int> table(8);
    int a = 1, b = 2, c = 3;
    table.Insert(7, &a);
    table.Insert(15, &c);  // same bucket, other key, between the duplicates
    table.Insert(7, &b);
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(table.Find(7), &a);

    // Delete removes only the oldest node for the key, so the newer duplicate b becomes the one
    // Find returns.
    EXPECT_TRUE(table.Delete(7));
    EXPECT_EQ(table.Find(7), &b);
    EXPECT_EQ(table.Find(15), &c);
    EXPECT_EQ(table.count, 2);

    EXPECT_TRUE(table.Delete(7));
    EXPECT_EQ(table.Find(7), nullptr);
    // With no node for 7 left, Delete reports false and changes neither the count nor the chain.
    EXPECT_FALSE(table.Delete(7));
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(a, 1);  // values untouched
    EXPECT_EQ(b, 2);

    // The bucket's links stay whole after removals at both ends.
    auto& bucket = table.buckets[7];
    // After removing the head and then the tail, only 15 remains, so the chain must be one node
    // with null links both ways.
    ASSERT_NE(bucket.first, nullptr);
    EXPECT_EQ(bucket.first, bucket.last);
    EXPECT_EQ(bucket.first->prev, nullptr);
    EXPECT_EQ(bucket.first->next, nullptr);
}

// A table with its key index against a plain one through long random runs: repeated keys, keys
// sharing buckets, negative keys, deletions of present and absent keys and clears. Every find, every
// deletion's answer and every bucket's chain are the plain table's.
TEST(CHash, AKeyIndexAnswersAsTheChainsDo) {
    // The second argument turns on the key index; every operation goes to both tables with the
    // same key and value.
    CHash<int> plain(8), indexed(8, true);
    std::vector<int> values(64);
    std::mt19937 random(3);
    auto chains = [](const CHash<int>& t) {
        std::vector<std::pair<int32_t, int*>> out;
        for (int32_t b = 0; b <= t.mask; ++b)
            for (auto* n = t.buckets[b].first; n; n = n->next) out.emplace_back(n->key, n->value);
        return out;
    };
    for (int op = 0; op < 30000; ++op) {
        // Few keys for a while (many repeats), then many (the index grows and erases across runs).
        const int32_t spread = op % 10000 < 5000 ? 12 : 3000;
        // Spread 12 gives keys from -3 to 8 and spread 3000 keys from -750 to 2249, so negative
        // keys and bucket collisions occur in both phases.
        const int32_t key = static_cast<int32_t>(random() % spread) - spread / 4;
        // About half the operations insert, 49 in 100 delete (often an absent key) and 1 in 100
        // clears both tables without disposing of the shared values.
        const unsigned kind = random() % 100;
        if (kind < 50) {
            int* v = &values[random() % values.size()];
            plain.Insert(key, v);
            indexed.Insert(key, v);
        } else if (kind < 99) {
            ASSERT_EQ(indexed.Delete(key), plain.Delete(key)) << "after operation " << op;
        } else {
            plain.Clear(kDisposeLeave);
            indexed.Clear(kDisposeLeave);
        }
        // While the mask is 7, key - 8 shares key's bucket and key + 1 sits in the next one.
        for (int32_t probe : {key, key + 1, key - 8})
            ASSERT_EQ(indexed.Find(probe), plain.Find(probe)) << "key " << probe << " after operation " << op;
        ASSERT_EQ(indexed.count, plain.count);
        // Comparing whole chains walks every bucket, so it runs only every 97th operation; finds
        // and counts are checked after every operation.
        if (op % 97 == 0) { ASSERT_EQ(chains(indexed), chains(plain)) << "after operation " << op; }
    }
    ASSERT_EQ(chains(indexed), chains(plain));
    // The final sweep covers every key either phase could have produced, present or not.
    for (int32_t key = -800; key < 3000; ++key) ASSERT_EQ(indexed.Find(key), plain.Find(key)) << key;
}

// Successive Find/Delete of a repeated key walk its values oldest first, whatever sits between.
TEST(CHash, RepeatedKeyValuesComeOutOldestFirst) {
    // Key 3 shares bucket 3 with 11 and 19 at mask 7, so its values must come out in insertion
    // order whatever is chained between them.
    const struct { const char* name; std::vector<int> keys; } cases[] = {
        {"adjacent", {3, 3, 3}},
        {"interleaved", {3, 11, 3, 19, 3}},
        {"other buckets", {4, 3, 5, 3, 3, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHash<int> table(8);
        std::vector<int> values(c.keys.size());
        std::vector<int*> expected;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            table.Insert(c.keys[i], &values[i]);
            if (c.keys[i] == 3) expected.push_back(&values[i]);
        }
        for (int* v : expected) {
            EXPECT_EQ(table.Find(3), v);
            EXPECT_TRUE(table.Delete(3));
        }
        EXPECT_EQ(table.Find(3), nullptr);
        // Only the key-3 nodes are removed, so the count drops by exactly their number.
        EXPECT_EQ(table.count, static_cast<int>(c.keys.size() - expected.size()));
    }
}

TEST(CHash, InsertAppendsAtBucketTail) {
    // Capacity 4 gives mask 3, so 1, 5 and -3 all go to bucket 1.
    CHash<int> table(4);
    int v = 0;
    // Insert returns the new node, which lets the test check the chain's links directly.
    auto* n1 = table.Insert(1, &v);
    auto* n2 = table.Insert(5, &v);
    auto* n3 = table.Insert(-3, &v);  // -3 & 3 == 1
    EXPECT_EQ(table.buckets[1].first, n1);
    EXPECT_EQ(table.buckets[1].last, n3);
    EXPECT_EQ(n1->next, n2);
    EXPECT_EQ(n2->next, n3);
    EXPECT_EQ(n3->prev, n2);
    EXPECT_EQ(n2->prev, n1);
    EXPECT_EQ(n1->prev, nullptr);
    EXPECT_EQ(n3->next, nullptr);
}

TEST(CHash, IteratorVisitsBucketsUpwardInInsertionOrder) {
    CHash<int> table(4);
    int v = 0;
    for (int key : {6, 1, 3, 5, 2, 9, -1}) table.Insert(key, &v);
    // Buckets: 1:[1,5,9] 2:[6,2] 3:[3,-1]
    EXPECT_EQ(IterationKeys(table), (std::vector<int>{1, 5, 9, 6, 2, 3, -1}));

    // With no nodes, First scans all 16 buckets, finds nothing and leaves the iterator done at
    // bucket -1; a further Next stays null.
    CHash<int> empty(16);
    CHashIterator<int> it(&empty);
    EXPECT_EQ(it.First(), nullptr);
    EXPECT_TRUE(it.Done());
    EXPECT_EQ(it.bucket, -1);
    EXPECT_EQ(it.Next(), nullptr);
}

TEST(CHash, IteratorYieldsValues) {
    // Mask 1 puts 0 alone in bucket 0 and 1 then 3 in bucket 1, so the values come out b, a, c.
    CHash<int> table(2);
    int a = 10, b = 20, c = 30;
    table.Insert(1, &a);
    table.Insert(0, &b);
    table.Insert(3, &c);
    CHashIterator<int> it(&table);
    EXPECT_EQ(it.First(), &b);
    EXPECT_EQ(it.Next(), &a);
    EXPECT_EQ(it.Next(), &c);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_TRUE(it.Done());
}

TEST(CHash, ClearDisposesBucketsFromHighToLow) {
    CountedItem::Reset();
    {
        CHash<TestItemBase> table(4);
        // The keys go in out of bucket order, so the disposal order shows Clear walking from the
        // highest bucket down and along each chain from its head.
        for (int key : {1, 6, 5, 3, 2, 9, -1, 4}) table.Insert(key, CountedItem::New(key));
        table.Clear(kDisposeDelete);
        EXPECT_EQ(table.count, 0);
        // Clear must leave every head and tail null, not just the count at zero.
        for (int i = 0; i <= table.mask; ++i) {
            EXPECT_EQ(table.buckets[i].first, nullptr);
            EXPECT_EQ(table.buckets[i].last, nullptr);
        }
        EXPECT_EQ(table.Find(1), nullptr);
    }
    // Buckets 3:[3,-1] 2:[6,2] 1:[1,5,9] 0:[4]
    EXPECT_EQ(CountedItem::order, (std::vector<int>{3, -1, 6, 2, 1, 5, 9, 4}));
    // Every value was a heap CountedItem under kDisposeDelete, so all 8 went through the class's
    // operator delete.
    EXPECT_EQ(CountedItem::deleted, 8);
}

// Each disposal mode disposes of a value exactly once, through DeleteWith and through Clear.
struct DisposalCase {
    // A kDispose mode, passed as the mode argument of DeleteWith and Clear.
    int mode;
    bool inBlock;      // the value lives in a memory-manager block (else a heap object)
    int destroyed;     // destructor runs per value
    int deleted;       // deletions per value
    int blocksFreed;   // memory-manager blocks released per value (besides the node)
};

// Leave touches nothing, Delete runs the deleting destructor, Free releases the block without a
// destructor, and DestructFree runs the destructor and then releases the block.
const DisposalCase kDisposalCases[] = {
    {kDisposeLeave, false, 0, 0, 0},
    {kDisposeDelete, false, 1, 1, 0},
    {kDisposeFree, true, 0, 0, 1},
    {kDisposeDestructFree, true, 1, 0, 1},
};

// The two free modes need values built in memory-manager blocks; the other modes use heap objects.
CountedItem* MakeItem(const DisposalCase& c, int id) {
    return c.inBlock ? CountedItem::InBlock(id) : CountedItem::New(id);
}

void ReleaseLeftOver(const DisposalCase& c, std::vector<CountedItem*>& items) {
    // Only values the table left alone are still alive here; the others are already gone.
    if (c.mode != kDisposeLeave) return;
    for (auto* p : items) delete p;
}

TEST(CHash, DeleteWithDisposesExactlyOncePerMode) {
    for (const auto& c : kDisposalCases) {
        SCOPED_TRACE(c.mode);
        CountedItem::Reset();
        CHash<TestItemBase> table(8);
        // Both values go under key 1, so the first DeleteWith must dispose of the older one (id 1)
        // and leave id 9 findable.
        std::vector<CountedItem*> items{MakeItem(c, 1), MakeItem(c, 9)};
        table.Insert(1, items[0]);
        table.Insert(1, items[1]);
        // This count is taken after both insertions, so each successful DeleteWith lowers it by
        // the node's block plus any value block released.
        int64_t blocks = MemoryManager::TotalBlocks();

        ASSERT_TRUE(table.DeleteWith(1, c.mode));
        EXPECT_EQ(CountedItem::destroyed, c.destroyed);
        EXPECT_EQ(CountedItem::deleted, c.deleted);
        // For kDisposeFree this is the node block plus the value block: blocks - 2.
        EXPECT_EQ(MemoryManager::TotalBlocks(), blocks - 1 - c.blocksFreed);
        if (c.destroyed) {
            EXPECT_EQ(CountedItem::order, std::vector<int>{1});  // the oldest
        }
        EXPECT_EQ(table.Find(1), items[1]);
        EXPECT_EQ(table.count, 1);

        ASSERT_TRUE(table.DeleteWith(1, c.mode));
        EXPECT_EQ(CountedItem::destroyed, 2 * c.destroyed);
        EXPECT_EQ(CountedItem::deleted, 2 * c.deleted);
        EXPECT_EQ(MemoryManager::TotalBlocks(), blocks - 2 - 2 * c.blocksFreed);
        // With no node left the call fails and disposes of nothing, so the counters stay at two
        // removals.
        EXPECT_FALSE(table.DeleteWith(1, c.mode));
        EXPECT_EQ(CountedItem::destroyed, 2 * c.destroyed);
        ReleaseLeftOver(c, items);
    }
}

TEST(CHash, ClearDisposesExactlyOncePerMode) {
    for (const auto& c : kDisposalCases) {
        SCOPED_TRACE(c.mode);
        CountedItem::Reset();
        CHash<TestItemBase> table(4);
        std::vector<CountedItem*> items;
        // Keys 0 and 4 share bucket 0 at mask 3, and key 3 appears twice; Clear must dispose of
        // each value once.
        for (int key : {0, 4, 1, 3, 3}) {
            items.push_back(MakeItem(c, key));
            table.Insert(key, items.back());
        }
        int64_t blocks = MemoryManager::TotalBlocks();
        table.Clear(c.mode);
        const int n = static_cast<int>(items.size());
        EXPECT_EQ(table.count, 0);
        EXPECT_EQ(CountedItem::destroyed, n * c.destroyed);
        EXPECT_EQ(CountedItem::deleted, n * c.deleted);
        // Five node blocks plus, in the two free modes, five value blocks: for
        // kDisposeDestructFree that is blocks - 10.
        EXPECT_EQ(MemoryManager::TotalBlocks(), blocks - n - n * c.blocksFreed);
        table.Clear(c.mode);  // nothing left to dispose of
        EXPECT_EQ(CountedItem::destroyed, n * c.destroyed);
        ReleaseLeftOver(c, items);
    }
}

// A value whose class sits at a non-zero offset of the allocated object is still released as
// the block it was built in.
struct OtherBase {
    virtual ~OtherBase() = default;
    int64_t word = 0;
};
// OtherBase comes first in MixedItem's layout, so the CountedItem part, and with it TestItemBase,
// sits past OtherBase's vtable pointer and word.
struct MixedItem : OtherBase, CountedItem {
    explicit MixedItem(int i) : CountedItem(i) {}
};

TEST(CHash, DestructFreeReleasesTheWholeObject) {
    CountedItem::Reset();
    CHash<TestItemBase> table(2);
    void* block = MemoryManager::Alloc(sizeof(MixedItem), "test", __LINE__, true);
    auto* item = new (block) MixedItem(5);
    TestItemBase* base = item;
    // This guards the test's premise: the table is given a pointer that is not the block's start.
    ASSERT_NE(static_cast<void*>(base), block);
    table.Insert(5, base);
    int64_t blocks = MemoryManager::TotalBlocks();
    ASSERT_TRUE(table.DeleteWith(5, kDisposeDestructFree));
    EXPECT_EQ(CountedItem::destroyed, 1);
    // Two blocks are gone: the node's, and the whole MixedItem block found from the offset base
    // pointer.
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks - 2);
}

// ---------------------------------------------------------------------------------------------
// CHashMap

using IntMap = CHashMap<int32_t, int32_t>;
using TextMap = CHashMap<const char*, int32_t>;

// A hash above 0 marks an occupied place, since 0 marks an empty one.
std::vector<std::pair<int, int>> Layout(const IntMap& m) {
    std::vector<std::pair<int, int>> places;  // (place, key)
    for (int p = 0; p < m.capacity; ++p)
        if (m.elements[p].hash > 0) places.emplace_back(p, m.elements[p].key);
    return places;
}

TEST(CHashMap, HashIntTable) {
    // The pairs fit hash = (key + 1) & 0x7fffffff: -1 and INT32_MAX both reach 0, and INT32_MIN
    // wraps to 1.
    const struct { int32_t key, hash; } cases[] = {
        {0, 1}, {1, 2}, {7, 8}, {-1, 0}, {INT32_MAX, 0}, {INT32_MIN, 1}, {-2, INT32_MAX}, {INT32_MAX - 1, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(IntMap::HashInt(c.key), c.hash) << c.key;
}

TEST(CHashMap, MurmurHash3KnownValues) {
    const struct { std::string data; uint32_t seed, hash; } cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7u},
        {"", 0xffffffffu, 0x81F16F39u},
        {std::string("\0\0\0\0", 4), 0, 0x2362F9DEu},
        {std::string("\0\0\0", 3), 0, 0x85F0B427u},
        {std::string("\0\0", 2), 0, 0x30F4C306u},
        {std::string("\0", 1), 0, 0x514E28B7u},
        {"\xff\xff\xff\xff", 0, 0x76293B50u},
        {"\x21\x43\x65\x87", 0, 0xF55B516Bu},
        {"\x21\x43\x65", 0, 0x7E4A8634u},
        {"\x21\x43", 0, 0xA0F7B07Au},
        {"\x21", 0, 0x72661CF4u},
        {"aaaa", 0x9747b28cu, 0x5A97808Au},
        {"abc", 0x9747b28cu, 0xC84A62DDu},
        {"Hello, world!", 0x9747b28cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 0x9747b28cu, 0x2FA826CDu},
    };
    // Each expected value is the function's result for exactly those bytes and that seed; the
    // empty-data cases differ only by seed.
    for (const auto& c : cases)
        EXPECT_EQ(MurmurHash3_x86_32(c.data.data(), c.data.size(), c.seed), c.hash) << c.data;
    // HashString leaves a result whose top bit is already clear unchanged.
    EXPECT_EQ(TextMap::HashString("\xff\xff\xff\xff"), 0x76293B50);
    EXPECT_EQ(TextMap::HashString("\x21\x43\x65\x87"), 0x755B516B);  // top bit masked off
}

// Capacity c holds growThreshold + 1 elements; the next insertion doubles it first.
TEST(CHashMap, GrowsAtLoadPoints) {
    // The thresholds fit floor(capacity * 0.6): 8 gives 4, 16 gives 9, 128 gives 76, and the
    // doubled 256 gives 153.
    const struct { int32_t capacity, threshold, holds, nextThreshold; } cases[] = {
        {1, 0, 1, 1}, {2, 1, 2, 2}, {8, 4, 5, 9}, {16, 9, 10, 19}, {128, 76, 77, 153},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        IntMap m(c.capacity);
        EXPECT_EQ(m.growThreshold, c.threshold);
        EXPECT_EQ(m.mask, c.capacity - 1);
        // holds is threshold + 1, the most elements a capacity takes without growing.
        for (int k = 0; k < c.holds; ++k) m.Insert(k * 3, k);
        EXPECT_EQ(m.capacity, c.capacity);
        EXPECT_EQ(m.used, c.holds);
        // Used is already above the threshold, so this insertion doubles the table before placing
        // 1000.
        m.Insert(1000, -5);
        EXPECT_EQ(m.capacity, 2 * c.capacity);
        EXPECT_EQ(m.mask, 2 * c.capacity - 1);
        EXPECT_EQ(m.used, c.holds + 1);
        EXPECT_EQ(m.growThreshold, c.nextThreshold);
        // Every older key must still be found after the move into the larger table.
        for (int k = 0; k < c.holds; ++k) {
            ASSERT_GE(m.FindIndex(k * 3), 0) << k;
            EXPECT_EQ(m.Find(k * 3), k);
        }
        EXPECT_EQ(m.Find(1000), -5);
    }
}

// Keys and their home places at capacity 8 (hash = key + 1): 0->1, 8->1, 16->1, 1->2, 7->0.
TEST(CHashMap, RobinHoodPlacement) {
    // At mask 7, hash = key + 1 puts each key's home place at (key + 1) & 7.
    IntMap m(8);
    // A newcomer passes residents at least as far from home as itself and takes the place of the
    // first resident nearer home, which then moves on.
    const struct { int32_t key; std::vector<std::pair<int, int>> layout; int holderPlace; } steps[] = {
        {0, {{1, 0}}, 1},
        {1, {{1, 0}, {2, 1}}, 2},
        {8, {{1, 0}, {2, 8}, {3, 1}}, 2},              // displaces 1, which is nearer home
        {16, {{1, 0}, {2, 8}, {3, 16}, {4, 1}}, 3},    // passes 8 (equal distance), displaces 1
        {7, {{0, 7}, {1, 0}, {2, 8}, {3, 16}, {4, 1}}, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        auto* e = m.Insert(s.key, s.key * 10);
        ASSERT_NE(e, nullptr);
        // Insert returns the element now holding the inserted key, not the end of the displacement
        // chain.
        EXPECT_EQ(e - m.elements, s.holderPlace);
        EXPECT_EQ(e->key, s.key);
        EXPECT_EQ(e->value, s.key * 10);
        EXPECT_EQ(Layout(m), s.layout);
    }
    for (const auto& [place, key] : steps[4].layout) {
        EXPECT_EQ(m.FindIndex(key), place) << key;
        // Elements store the full hash, not the home place, so 16 keeps 17 although it sits at
        // place 3.
        EXPECT_EQ(m.elements[place].hash, key + 1);
    }
    // 24 has hash 25 and home 1, and no resident along the probe carries 25.
    EXPECT_EQ(m.FindIndex(24), -1);  // home 1, runs past residents nearer home
    EXPECT_EQ(m.FindIndex(2), -1);   // home 3, no equal hash before the empty place 5

    // The sixth insertion grows first; old elements go in again in old place order.
    m.Insert(2, 20);
    // At mask 15 the old keys go in as 7, 0, 8, 16, 1: 16 passes 0 into place 2, 1 passes 16 into
    // place 3, and the new 2 passes 1 into place 4.
    EXPECT_EQ(m.capacity, 16);
    EXPECT_EQ(m.used, 6);
    EXPECT_EQ(Layout(m), (std::vector<std::pair<int, int>>{{1, 0}, {2, 16}, {3, 1}, {4, 2}, {8, 7}, {9, 8}}));
}

TEST(CHashMap, ReplacementKeepsUsed) {
    IntMap m(8);
    for (int32_t k : {0, 1, 8, 16}) m.Insert(k, k);
    // Inserting an existing key rewrites its value where it sits, so used and capacity stay as
    // they were.
    const struct { int32_t key; int place; } cases[] = {{0, 1}, {8, 2}, {16, 3}, {1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto* e = m.Insert(c.key, 100 + c.key);
        EXPECT_EQ(e - m.elements, c.place);
        EXPECT_EQ(m.used, 4);
        EXPECT_EQ(m.Find(c.key), 100 + c.key);
    }
    EXPECT_EQ(m.capacity, 8);
}

// Distinct keys with one hash: FindIndex compares hashes only and finds the first along the probe.
TEST(CHashMap, FindIndexComparesHashesOnly) {
    IntMap ints(8);
    const int32_t twin = INT32_MIN + 5;  // (twin + 1) & 0x7fffffff == 6 == hash of 5
    ints.Insert(5, 1);
    // The twin's home, 6, holds 5 at the same distance, so the twin goes on to place 7.
    ints.Insert(twin, 2);
    EXPECT_EQ(ints.used, 2);
    EXPECT_EQ(ints.FindIndex(5), 6);
    // Only hashes are compared, so a lookup of the twin stops at 5's place and returns 5's value.
    EXPECT_EQ(ints.FindIndex(twin), 6);
    EXPECT_EQ(ints.elements[7].key, twin);
    EXPECT_EQ(ints.Find(twin), 1);

    char a[] = "speed";
    char b[] = "speed";
    TextMap texts(16);
    // a and b are distinct arrays with equal text and one hash; Insert tells them apart by
    // pointer, so both are stored.
    texts.Insert(a, 1);
    texts.Insert(b, 2);
    EXPECT_EQ(texts.used, 2);
    int home = TextMap::HashString("speed") & texts.mask;
    EXPECT_EQ(texts.elements[home].key, a);
    EXPECT_EQ(texts.elements[(home + 1) & texts.mask].key, b);
    // FindIndex stops at the first equal hash, so b's lookup gets a's place and value.
    EXPECT_EQ(texts.FindIndex(b), home);
    EXPECT_EQ(texts.Find(b), 1);

    // The same pointer replaces.
    texts.Insert(b, 3);
    texts.Insert(a, 4);
    EXPECT_EQ(texts.used, 2);
    // Each pointer rewrote only its own element: a's at home, b's one place on.
    EXPECT_EQ(texts.elements[home].value, 4);
    EXPECT_EQ(texts.elements[(home + 1) & texts.mask].value, 3);
}

TEST(CHashMap, TextKeyWithZeroHashIsRefused) {
    // An empty string hashes to 0, which an element cannot carry, so Insert returns null and the
    // map stays empty.
    TextMap m(8);
    EXPECT_EQ(TextMap::HashString(""), 0);
    EXPECT_EQ(m.Insert("", 1), nullptr);
    EXPECT_EQ(m.used, 0);
    EXPECT_EQ(m.FindIndex(""), -1);
}

#ifndef NDEBUG
TEST(CHashMapDeathTest, UnstorableIntKeysAssert) {
    // The threadsafe style re-runs the test binary for each death check instead of forking the
    // current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int32_t key : {-1, INT32_MAX}) {
        IntMap m(8);
        // Both keys hash to 0 under the rule above, and Insert asserts against that in debug
        // builds.
        EXPECT_DEATH(m.Insert(key, 1), "cannot be stored");
    }
}
#endif

TEST(CHashMap, GetNthAndNextWalkInPlaceOrder) {
    // At capacity 8 the keys land as in the placement test, so the place order 7, 0, 8, 16, 1
    // differs from the insertion order.
    CHashMap<int32_t, int*> m(8);
    int values[5] = {};
    const int32_t keys[] = {0, 1, 8, 16, 7};
    for (int i = 0; i < 5; ++i) m.Insert(keys[i], &values[i]);
    // Place order: 7, 0, 8, 16, 1
    const int32_t placeOrder[] = {7, 0, 8, 16, 1};
    const int valueIndex[] = {4, 0, 2, 3, 1};

    for (int n = 0; n < 5; ++n) {
        int32_t key = -99;
        // GetNth counts occupied places only and writes the key through its out-pointer.
        int** v = m.GetNth(n, &key);
        ASSERT_NE(v, nullptr) << n;
        EXPECT_EQ(key, placeOrder[n]);
        EXPECT_EQ(*v, &values[valueIndex[n]]);
    }
    int32_t key = -99;
    EXPECT_EQ(m.GetNth(m.used, &key), nullptr);
    EXPECT_EQ(m.GetNth(-1, &key), nullptr);
    // Out-of-range calls return null without writing the key, so it keeps its sentinel.
    EXPECT_EQ(key, -99);

    std::vector<int32_t> walked;
    int32_t position = 0;
    // Next returns the next occupied element from position on and leaves position one past it, so
    // position - 1 names the element just returned.
    while (int** v = m.Next(&position, &key)) {
        walked.push_back(key);
        EXPECT_EQ(*v, m.elements[position - 1].value);
    }
    EXPECT_EQ(walked, std::vector<int32_t>(std::begin(placeOrder), std::end(placeOrder)));
    // The last element sits at place 4, but the final call scans to the end of the table, leaving
    // position at capacity.
    EXPECT_EQ(position, m.capacity);
    EXPECT_EQ(m.Next(&position, &key), nullptr);

    CHashMap<int32_t, int*> empty(4);
    position = 0;
    // An empty map answers null to every walk and lookup; Find returns the null value of the
    // pointer value type.
    EXPECT_EQ(empty.Next(&position, &key), nullptr);
    EXPECT_EQ(empty.GetNth(0, &key), nullptr);
    EXPECT_EQ(empty.Find(3), nullptr);
}

TEST(CHashMap, InitEmptiesAtCurrentCapacity) {
    // Six insertions at capacity 8 pass threshold 4 and grow the map to 16.
    IntMap m(8);
    for (int k = 0; k < 6; ++k) m.Insert(k, k);
    ASSERT_EQ(m.capacity, 16);
    // Init drops every element but keeps the grown storage and the threshold for 16, which is 9.
    m.Init();
    EXPECT_EQ(m.used, 0);
    EXPECT_EQ(m.capacity, 16);
    EXPECT_EQ(m.growThreshold, 9);
    EXPECT_EQ(m.FindIndex(3), -1);
    m.Insert(3, 30);
    EXPECT_EQ(m.Find(3), 30);
}

}  // namespace
