/*
 * Tests for the store of data structures: maps, lists, stacks, queues, grids and priority queues,
 * each kind with its own table of indices. Each test makes structures with DS_Create*, reaches
 * them through DS_Find* and checks them against fixed tables, small reference models, or walks and
 * text round trips. Maps are held to a per-bucket model of insertion order (WalksAsModelled) and
 * lists to ListModel, a cell-by-cell copy of the growth rules that also covers what lies beyond
 * the count. Ownership marks set with DS_SetMark tie nested structures to their holder, so
 * destroying or clearing the holder reaches them. All five fixture names stand for RunWideTest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Code/RunWideTest.h"
#include "Files/Support/MapWalkModel.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_BuiltIn.h"
#include "Support/Support_Random.h"

namespace {

using MapStore = RunWideTest;
using Store = RunWideTest;
using TextForm = RunWideTest;
using Lists = RunWideTest;
using Grids = RunWideTest;

// Makes a string value from s; the tests free each result with RValue_Free, or hand it to V, whose
// destructor does.
RValue Text(const char* s) {
    RValue v = RValue_MakeUndefined();
    RValue_CreateString(&v, s);
    return v;
}

// A value that releases itself.
struct V {
    RValue v;
    V(double d) : v(RValue_MakeReal(d)) {}
    V(const char* s) : v(Text(s)) {}
    // Takes r as it is, with no copy, so the destructor frees it; the caller must not free r as
    // well.
    explicit V(RValue r) : v(r) {}
    ~V() { RValue_Free(&v); }
    // Each copy gets its own value through RValue_Copy and frees it in its own destructor.
    // Assignment is deleted because it would overwrite v without releasing it.
    V(const V& o) { RValue_Copy(&v, &o.v); }
    V& operator=(const V&) = delete;
    // Overloads unary & so that `&key` on a V passes the inner RValue straight to the API. Getting
    // the V's own address would need std::addressof.
    const RValue* operator&() const { return &v; }
};

TEST_F(MapStore, IndicesAreReusedLowestFirstAsTheTableGrows) {
    int a = DS_CreateMap();
    int b = DS_CreateMap();
    int c = DS_CreateMap();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_TRUE(DS_DestroyMap(b));
    EXPECT_FALSE(DS_DestroyMap(b)) << "already gone";
    EXPECT_EQ(DS_FindMap(b), nullptr);
    // Index 1 is now the lowest hole, so it comes back before 3.
    EXPECT_EQ(DS_CreateMap(), 1);
    for (int i = 3; i < 17; ++i) EXPECT_EQ(DS_CreateMap(), i);
    EXPECT_EQ(DS_MapTableLength(), 17);
    EXPECT_EQ(DS_FindMap(-1), nullptr);
    EXPECT_EQ(DS_FindMap(17), nullptr);
    EXPECT_EQ(DS_FindMap(1000), nullptr);
    // Points async_load at map 0 so that the check after DS_FreeAll shows it is reset rather than
    // left naming a freed map.
    g_AsyncLoad = a;
    DS_FreeAll();
    EXPECT_EQ(DS_FindMap(0), nullptr);
    EXPECT_EQ(DS_MapTableLength(), 17) << "the used length stays";
    EXPECT_EQ(g_AsyncLoad, -1) << "async_load names no freed map";
    // Across many growths of the table: every new index is the lowest free one, holes first.
    for (int i = 0; i < 17; ++i) EXPECT_EQ(DS_CreateMap(), i);
    for (int i = 17; i < 3000; ++i) ASSERT_EQ(DS_CreateMap(), i);
    // Destroys every seventh index from 2999 down to 2999 % 7 = 3, which leaves 429 holes: 3, 10,
    // ..., 2999.
    for (int i = 2999; i >= 0; i -= 7) ASSERT_TRUE(DS_DestroyMap(i));
    // Refills the holes in rising order. Each create must take the lowest free index, and that is
    // the next hole in this walk because every lower hole is already filled again.
    for (int i = 2999 % 7; i < 3000; i += 7) ASSERT_EQ(DS_CreateMap(), i);
    EXPECT_EQ(DS_CreateMap(), 3000);
    EXPECT_EQ(DS_MapTableLength(), 3001);
}

TEST_F(MapStore, KeysMatchByHashAndCompareAndTextsByBytes) {
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    RValue one = RValue_MakeReal(1);
    // 1 + 1e-9 differs from 1 in the double's bits, so it is a separate key even though a Compare
    // within a precision would call the two equal.
    RValue nearOne = RValue_MakeReal(1 + 1e-9);
    RValue oneInt = RValue_MakeInt32(1);
    RValue two = RValue_MakeReal(2);
    RValue k = Text("key");
    RValue K = Text("Key");
    RValue v = Text("value");
    EXPECT_TRUE(map->Add(&one, &two));
    EXPECT_FALSE(map->Add(&oneInt, &two)) << "an int32 1 hashes and compares as the number 1";
    EXPECT_TRUE(map->Add(&nearOne, &two)) << "a different double is a different key, however close";
    EXPECT_TRUE(map->Add(&k, &v));
    EXPECT_TRUE(map->Add(&K, &one));
    ASSERT_NE(map->Find(&k), nullptr);
    EXPECT_STREQ(RValue_GetCString(map->Find(&k)), "value");
    EXPECT_EQ(map->Find(&K)->val, 1);
    // Replace finds the int32 1 as the same key as the real 1 and swaps in the text value.
    EXPECT_TRUE(map->Replace(&oneInt, &v));
    EXPECT_STREQ(RValue_GetCString(map->Find(&one)), "value");
    // The four keys are one, nearOne, "key" and "Key". The int32 add failed as a duplicate.
    EXPECT_EQ(map->Size(), 4);
    EXPECT_TRUE(map->Delete(&one));
    EXPECT_FALSE(map->Delete(&one));
    EXPECT_NE(map->Find(&nearOne), nullptr);
    EXPECT_NE(map->Find(&k), nullptr);
    RValue_Free(&k);
    RValue_Free(&K);
    RValue_Free(&v);
}

TEST_F(MapStore, TheStoreLockIsReentrant) {
    // Both guards are taken in one thread. A lock that is not reentrant would block forever at the
    // second guard, or at the create below.
    DsMutexGuard outer;
    DsMutexGuard inner;
    EXPECT_GE(DS_CreateMap(), 0) << "creation takes the lock again while it is held";
}

TEST_F(MapStore, NearNumbersAndSignedZerosAreSeparateKeysThatTheWalkMatches) {
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    // In doubles 0.1 + 0.2 is not 0.3, so the two are separate keys, yet they lie within any
    // ordinary precision of each other.
    V sum(0.1 + 0.2), third(0.3), zero(0.0), negZero(-0.0), one(1);
    EXPECT_TRUE(map->Add(&sum, &one));
    EXPECT_TRUE(map->Add(&third, &one)) << "different doubles are different keys";
    EXPECT_TRUE(map->Add(&zero, &one));
    EXPECT_TRUE(map->Add(&negZero, &one)) << "0 and -0 hash apart";
    EXPECT_EQ(map->Size(), 4);
    // The walk compares every key within the precision: given 0.3 or the sum it stops at whichever of
    // the two comes first, so both give the same successor. (Walking on by FindNext would cycle
    // between 0 and -0, which compare equal.)
    EXPECT_EQ(map->FindNext(&third), map->FindNext(&sum));
    // FindEntry matches the exact key, so the two entries differ even though the walk's compare
    // treats the keys as one.
    EXPECT_NE(map->FindEntry(&third), map->FindEntry(&sum));
}

TEST_F(MapStore, DeleteRemovesTheKeyItselfAmongKeysOfEqualHash) {
    // Two texts with the same CRC-32.
    V first("xs4ibwwl"), second("adwoqc8j"), one(1), two(2);
    // Makes sure the two keys really collide; without that, the deletes below would never go
    // through a bucket that holds two entries of one hash.
    ASSERT_EQ(DS_HashValue(&first), DS_HashValue(&second));
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    EXPECT_TRUE(map->Add(&first, &one));
    EXPECT_TRUE(map->Add(&second, &two));
    EXPECT_EQ(map->Find(&second)->val, 2);
    // The second key shares the first key's hash and was added after it, so a delete that stopped
    // at the first entry of that hash would remove the wrong key.
    EXPECT_TRUE(map->Delete(&second));
    ASSERT_NE(map->Find(&first), nullptr) << "the other key of that hash stays";
    EXPECT_EQ(map->Find(&first)->val, 1);
    EXPECT_EQ(map->Find(&second), nullptr);
}

TEST_F(MapStore, LargeMapsKeepBucketOrderAndFindEveryKeyThroughAddsAndDeletes) {
    // A model of the map: per bucket of the count it was made with, the keys in insertion order.
    // Keys are texts (two pairs of equal CRC among them) and numbers; the run adds, deletes and
    // re-adds from the first key on, across the sizes where the map grows its bucket array, starts
    // its full-hash index and grows it.
    std::vector<std::string> texts = {"xs4ibwwl", "adwoqc8j", "plumless", "buckeroo"};
    V plumless("plumless"), buckeroo("buckeroo");
    // A second pair with one shared hash, so two collision chains are tested at once.
    ASSERT_EQ(DS_HashValue(&plumless), DS_HashValue(&buckeroo));
    for (int i = 0; i < 400; ++i) texts.push_back("k" + std::to_string(i));
    // Ids 0 to 403 are texts: the four colliding names, then "k0" to "k399". Ids 404 to 807 are
    // the numbers id * 0.25, for example id 405 gives 101.25. That makes 808 keys, and each key's
    // value is its id.
    auto keyOf = [&](int id) { return id < 404 ? V(texts[static_cast<size_t>(id)].c_str()) : V(id * 0.25); };
    // Every count is a power of two because the model takes the bucket as the hash masked by count
    // - 1. A count of 1 puts every key in one bucket, and 65536 spreads them thinly.
    for (int32_t buckets : {256, 1, 4, 8, 64, 65536}) {
    SCOPED_TRACE(buckets);
    std::vector<std::vector<int>> model(static_cast<size_t>(buckets));
    std::vector<bool> present(808, false);
    const int index = DS_CreateMap(buckets);
    CDS_Map* map = DS_FindMap(index);
    EXPECT_EQ(map->BucketCount(), buckets);
    // The same seed for each bucket count gives the same run of adds and deletes, so only the
    // bucket layout changes between counts.
    Random_SetSeed(11);
    for (int step = 0; step < 6000; ++step) {
        int id = static_cast<int>(Random_NextInt(808));
        V key = keyOf(id), value(static_cast<double>(id));
        // For example, with 256 buckets a hash of 0x1234 lands in bucket 0x34.
        uint32_t bucket = DS_HashValue(&key) & static_cast<uint32_t>(buckets - 1);
        // Deletes grow likelier as the map fills, so it grows, shrinks and grows again.
        bool del = Random_NextInt(808) < static_cast<uint32_t>(std::count(present.begin(), present.end(), true));
        if (del) {
            // Delete answers whether the key was there, and the model drops the id from its bucket
            // without moving the others.
            ASSERT_EQ(map->Delete(&key), present[static_cast<size_t>(id)]) << step;
            auto& b = model[bucket];
            b.erase(std::remove(b.begin(), b.end(), id), b.end());
            present[static_cast<size_t>(id)] = false;
        } else {
            // Add answers true only for a new key. Adding a present key again must not move it in
            // its bucket, so the model leaves it where it is.
            ASSERT_EQ(map->Add(&key, &value), !present[static_cast<size_t>(id)]) << step;
            if (!present[static_cast<size_t>(id)]) model[bucket].push_back(id);
            present[static_cast<size_t>(id)] = true;
        }
        // Checks after every step up to 300, while the map is small and crosses its early growth
        // sizes, then only at steps 499, 999, and so on.
        if (step % 500 != 499 && step > 300) continue;
        ASSERT_TRUE(WalksAsModelled(map, model)) << "after step " << step;
        // Probes all 808 keys, absent ones included, so a deleted key that can still be found
        // fails here.
        for (int k = 0; k < 808; ++k) {
            V probe = keyOf(k);
            RValue* found = map->Find(&probe);
            ASSERT_EQ(found != nullptr, present[static_cast<size_t>(k)]) << k;
            if (found) {
                EXPECT_EQ(found->val, k);
            }
        }
    }
    EXPECT_GT(map->Size(), 100);
    // Clear must leave a map that works: an old key is gone and can be added again.
    map->Clear();
    V again("k1"), one(1);
    EXPECT_EQ(map->Find(&again), nullptr);
    EXPECT_TRUE(map->Add(&again, &one));
    EXPECT_EQ(map->Find(&again)->val, 1);
    // Destroys the map so the next bucket count starts from a fresh map.
    DS_DestroyMap(index);
    }
}

TEST_F(MapStore, SetReplacesKeyAndValueAndCopyKeepsTheOrder) {
    CDS_Map* a = DS_FindMap(DS_CreateMap());
    V oneInt(RValue_MakeInt32(1)), one(1), x("x"), y("y");
    RValue out = RValue_MakeUndefined();
    // A new key: Set hands back the value it stored.
    a->Set(&one, &x, &out);
    EXPECT_STREQ(RValue_GetCString(&out), "x") << "a new key gives the new value";
    RValue_Free(&out);
    // The int32 1 matches the real 1 already present. Set hands back the old "x" and stores both
    // the new value and the new key.
    a->Set(&oneInt, &y, &out);
    EXPECT_STREQ(RValue_GetCString(&out), "x") << "a present key gives the old value";
    RValue_Free(&out);
    EXPECT_EQ(RValue_Kind(&a->FindFirst()->key), VALUE_INT32) << "the key is replaced by the given one";
    for (int i = 0; i < 50; ++i) {
        // The keys are the texts "0", "7", ..., "343", which are fifty new keys.
        V k(std::to_string(i * 7).c_str());
        a->Add(&k, &one);
    }
    CDS_Map* b = DS_FindMap(DS_CreateMap());
    b->CopyFrom(a);
    b->CopyFrom(b);
    ASSERT_EQ(b->Size(), a->Size()) << "copying onto itself changes nothing";
    // Walks both maps in step, so the copy must keep the source's order as well as its keys.
    for (MapEntry *ea = a->FindFirst(), *eb = b->FindFirst(); ea; ea = a->FindNext(&ea->key), eb = b->FindNext(&eb->key)) {
        ASSERT_NE(eb, nullptr);
        EXPECT_EQ(RValue_Compare(&ea->key, &eb->key, 0), 0);
    }
    EXPECT_EQ(b->FindLast()->key.kind, a->FindLast()->key.kind);
}

// One row of the compare table: two operands and the sign Compare must give for a before b.
struct CompareCase {
    const char* name;
    RValue a, b;
    int want;
};

TEST_F(Store, CompareFollowsItsTable) {
    RValue s2 = Text("2"), abc = Text("abc"), abd = Text("abd"), a = Text("a"), b = Text("b"), empty = Text("");
    RValue none = RValue_MakeUndefined();
    none.kind = VALUE_STRING;
    // A string value whose record holds no text.
    none.pRefString = RefString_New(nullptr);
    RValue noRecord = RValue_MakeUndefined();
    noRecord.kind = VALUE_STRING;
    // A string value with no record at all.
    noRecord.pRefString = nullptr;
    RValue arr1 = RValue_MakeUndefined(), arr2 = RValue_MakeUndefined();
    arr1.kind = arr2.kind = VALUE_ARRAY;
    arr1.pRefArray = RefDynamicArray_New(nullptr);
    arr2.pRefArray = RefDynamicArray_New(nullptr);
    // Two neighbouring ints, so &dummy[0] is the lower address of the two pointers.
    int dummy[2];
    std::vector<CompareCase> cases = {
        {"within precision", RValue_MakeReal(1.0), RValue_MakeReal(1.000000001), 0},
        {"below", RValue_MakeReal(1.0), RValue_MakeReal(1.0001), -1},
        {"number before string", RValue_MakeReal(2), s2, -1},
        {"string after number", s2, RValue_MakeReal(2), 1},
        {"texts", abc, abd, -1},
        {"texts greater", b, a, 1},
        {"arrays differ", arr1, arr2, 1},
        {"arrays differ other way", arr2, arr1, 1},
        {"same array", arr1, arr1, 0},
        {"undefined pair", RValue_MakeUndefined(), RValue_MakeUndefined(), 0},
        {"undefined and number", RValue_MakeUndefined(), RValue_MakeReal(0), 1},
        {"int32 against a number in single precision", RValue_MakeInt32(3), RValue_MakeReal(3.0000001), 0},
        {"int32 extremes do not wrap", RValue_MakeInt32(INT_MAX), RValue_MakeInt32(-1), 1},
        {"int64 extremes do not wrap", RValue_MakeInt64(INT64_MIN), RValue_MakeInt64(1), -1},
        {"number against int64 truncates", RValue_MakeReal(5.9), RValue_MakeInt64(5), 0},
        {"bool and int32", RValue_MakeBool(true), RValue_MakeInt32(1), 0},
        {"record without text equals empty", none, empty, 0},
        {"record without text above text", none, a, 1},
        {"text below record without text", a, none, 1},
        {"no record at all", noRecord, noRecord, 1},
        {"pointers: lower address gives 1", RValue_MakePtr(&dummy[0]), RValue_MakePtr(&dummy[1]), 1},
        {"NaN difference", RValue_MakeReal(NAN), RValue_MakeReal(1), 1},
    };
    // Every row uses precision 1e-8. For example, 1.0 and 1.000000001 differ by 1e-9, which is
    // within it, so they give 0; 1.0 and 1.0001 differ by 1e-4, so they give -1.
    for (const CompareCase& c : cases) EXPECT_EQ(RValue_Compare(&c.a, &c.b, 1e-8), c.want) << c.name;
    // Frees the records made above. The undefined, numeric and pointer operands of the table have
    // nothing allocated by this test.
    for (RValue* v : {&s2, &abc, &abd, &a, &b, &empty, &none, &arr1, &arr2}) RValue_Free(v);
}

TEST_F(Store, KindsHaveSeparateIndexSpacesAndExistsAnswersEach) {
    EXPECT_EQ(DS_CreateList(), 0);
    EXPECT_EQ(DS_CreateList(), 1);
    EXPECT_EQ(DS_CreateList(), 2);
    // The map table is separate from the list table, so the first map is 0 even though lists 0 to
    // 2 exist.
    EXPECT_EQ(DS_CreateMap(), 0);
    EXPECT_TRUE(DS_DestroyList(1));
    EXPECT_EQ(DS_CreateList(), 1);
    EXPECT_EQ(DS_CreateList(), 3);
    EXPECT_TRUE(DS_Exists(0, DS_KIND_MAP));
    EXPECT_TRUE(DS_Exists(0, DS_KIND_LIST));
    EXPECT_FALSE(DS_Exists(0, DS_KIND_STACK));
    // An unknown kind answers false rather than reading some table.
    EXPECT_FALSE(DS_Exists(0, 7));
    EXPECT_FALSE(DS_Exists(-1, DS_KIND_LIST));
    EXPECT_EQ(DS_CreateGrid(2, 2), 0);
    EXPECT_EQ(DS_CreatePriority(), 0);
    EXPECT_EQ(DS_CreateQueue(), 0);
    EXPECT_EQ(DS_CreateStack(), 0);
    // Index 0 of every kind between DS_KIND_MAP and DS_KIND_PRIORITY exists once the grid,
    // priority, queue and stack above are made.
    for (int kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) EXPECT_TRUE(DS_Exists(0, kind)) << kind;
    DS_FreeAll();
    for (int kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) EXPECT_FALSE(DS_Exists(0, kind)) << kind;
}

// Owned structures: a clear destroys what its marked values own, once, and only the structure the
// mark was made for.
TEST_F(Store, OwnedStructuresFollowTheirOwnerAndStaleMarksDestroyNothing) {
    int outer = DS_CreateMap();
    int inner = DS_CreateList();
    V key("k");
    RValue mark = RValue_MakeReal(inner);
    // Marks the value as owning list `inner`, so the map that holds it owns that list.
    DS_SetMark(&mark, DS_KIND_LIST, inner);
    ASSERT_TRUE(DS_FindMap(outer)->Add(&key, &mark));
    // A copy owns the same list.
    int copy = DS_CreateMap();
    DS_FindMap(copy)->CopyFrom(DS_FindMap(outer));
    // Destroying one holder of the mark already destroys the list; the copy still holds the same
    // mark.
    EXPECT_TRUE(DS_DestroyMap(outer));
    EXPECT_FALSE(DS_Exists(inner, DS_KIND_LIST)) << "destroyed with its owner";
    int newcomer = DS_CreateList();
    ASSERT_EQ(newcomer, inner) << "the freed index is handed out again";
    // Clearing the copy meets its mark for index `inner`. Because that list was destroyed and the
    // index handed out again, the mark must not destroy the newcomer.
    DS_FindMap(copy)->Clear();
    EXPECT_TRUE(DS_Exists(newcomer, DS_KIND_LIST)) << "the copy's stale mark does not reach the newcomer";
    // Delete leaves the owned list alive.
    int holder = DS_CreateMap();
    RValue mark2 = RValue_MakeReal(newcomer);
    DS_SetMark(&mark2, DS_KIND_LIST, newcomer);
    DS_FindMap(holder)->Add(&key, &mark2);
    DS_FindMap(holder)->Delete(&key);
    EXPECT_TRUE(DS_Exists(newcomer, DS_KIND_LIST));
}

TEST_F(Store, StructuresThatOwnThemselvesAreDestroyedOnce) {
    // A map owning itself, and a ring list -> map -> list.
    int self = DS_CreateMap();
    V key("me");
    RValue mark = RValue_MakeReal(self);
    // The map holds a mark to itself, so destroying it reaches itself again, and that second reach
    // must do nothing.
    DS_SetMark(&mark, DS_KIND_MAP, self);
    DS_FindMap(self)->Add(&key, &mark);
    EXPECT_TRUE(DS_DestroyMap(self));
    EXPECT_FALSE(DS_Exists(self, DS_KIND_MAP));

    int list = DS_CreateList(), map = DS_CreateMap();
    RValue toMap = RValue_MakeReal(map), toList = RValue_MakeReal(list);
    DS_SetMark(&toMap, DS_KIND_MAP, map);
    DS_SetMark(&toList, DS_KIND_LIST, list);
    DS_FindList(list)->Add(&toMap);
    DS_FindMap(map)->Add(&key, &toList);
    // Clearing the list destroys the map it owns, and the map's mark leads back to the list.
    DS_FindList(list)->Clear();
    EXPECT_FALSE(DS_Exists(map, DS_KIND_MAP));
    EXPECT_FALSE(DS_Exists(list, DS_KIND_LIST)) << "the ring ends in the list that started it";
}

TEST_F(Store, DeepNestingIsDestroyedWithoutDeepRecursion) {
    int top = DS_CreateList();
    int prev = top;
    // Builds a chain of 20000 lists, each owning the next.
    for (int i = 0; i < 20000; ++i) {
        int next = DS_CreateList();
        RValue mark = RValue_MakeReal(next);
        DS_SetMark(&mark, DS_KIND_LIST, next);
        DS_FindList(prev)->Add(&mark);
        prev = next;
    }
    // Destroying the top must reach the last list. Recursion once per level would need 20000
    // nested frames.
    EXPECT_TRUE(DS_DestroyList(top));
    EXPECT_FALSE(DS_Exists(prev, DS_KIND_LIST));
}

TEST_F(Store, MapsPublishedFromAnotherThreadAreWholeAndIndicesUnique) {
    std::atomic<bool> done{false};
    std::vector<int> published;
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i)
            published.push_back(DS_CreateMapFromPairs(3, "event_type", 0.0, "test", "id", double(i), nullptr, "event_type",
                                                      5.0, nullptr));
        done = true;
    });
    std::vector<int> mine;
    while (!done) {
        // The main thread makes and destroys maps at the same time, so both threads take indices
        // from one table.
        int m = DS_CreateMap();
        mine.push_back(m);
        // Holds the store lock while scanning, so the worker cannot be midway through filling a
        // map during the checks.
        DsMutexGuard lock;
        // Every map the worker has published is whole: two keys, the first value kept.
        for (int i = 0; i < DS_MapTableLength(); ++i) {
            CDS_Map* map = DS_FindMap(i);
            // Empty maps are the ones this thread made. Only the worker's maps hold entries.
            if (!map || map->Empty()) continue;
            EXPECT_EQ(map->Size(), 2);
        }
        // Keeps at most 21 of this thread's maps alive and destroys the oldest, so freed indices
        // keep being handed out again to either thread.
        if (mine.size() > 20) {
            DS_DestroyMap(mine.front());
            mine.erase(mine.begin());
        }
    }
    worker.join();
    std::set<int> unique(published.begin(), published.end());
    // This thread's surviving maps were never destroyed, and the worker's maps never are, so no
    // index may appear in both sets.
    for (int m : mine) EXPECT_EQ(unique.count(m), 0u) << "index " << m << " handed out twice";
    EXPECT_EQ(unique.size(), published.size());
    V type("event_type");
    EXPECT_STREQ(RValue_GetCString(DS_FindMap(published[0])->Find(&type)), "test");
}

TEST_F(Store, LockedAddersCheckTheIndexAndAnswerWhetherTheyAdded) {
    // Zero pairs gives an empty map.
    int m = DS_CreateMapFromPairs(0);
    EXPECT_TRUE(DS_LockedMapAddReal(m, "n", 1.5));
    EXPECT_FALSE(DS_LockedMapAddReal(m, "n", 2)) << "present: the first value stays";
    EXPECT_TRUE(DS_LockedMapAddString(m, "s", "text"));
    EXPECT_FALSE(DS_LockedMapAddString(m, "s", "other"));
    EXPECT_TRUE(DS_CheckedMapAddReal(m, "c", 3));
    EXPECT_TRUE(DS_CheckedMapAddReal(m, "c", 4)) << "the checked form is true for a present key too";
    V n("n"), s("s"), c("c");
    CDS_Map* map = DS_FindMap(m);
    EXPECT_EQ(map->Find(&n)->val, 1.5);
    EXPECT_STREQ(RValue_GetCString(map->Find(&s)), "text");
    EXPECT_EQ(map->Find(&c)->val, 3);
    int gone = DS_CreateMap();
    DS_DestroyMap(gone);
    // A destroyed index, a negative one and one past the table are all refused by each form.
    for (int bad : {gone, -1, 1000}) {
        EXPECT_FALSE(DS_CheckedMapAddReal(bad, "k", 1)) << bad;
        EXPECT_FALSE(DS_LockedMapAddReal(bad, "k", 1)) << bad;
        EXPECT_FALSE(DS_LockedMapAddString(bad, "k", "v")) << bad;
    }
    // A null key is refused, and the size check below shows nothing was added.
    EXPECT_FALSE(DS_CheckedMapAddReal(m, nullptr, 1));
    EXPECT_FALSE(DS_LockedMapAddString(m, nullptr, "v"));
    // The three keys are n, s and c; none of the refused calls added one.
    EXPECT_EQ(map->Size(), 3);

    // Another thread fills a published map while this one adds to it: every key arrives once.
    std::thread worker([m] {
        for (int i = 0; i < 500; ++i) DS_LockedMapAddReal(m, ("w" + std::to_string(i)).c_str(), i);
    });
    for (int i = 0; i < 500; ++i) DS_LockedMapAddString(m, ("m" + std::to_string(i)).c_str(), "x");
    worker.join();
    // 3 earlier keys + 500 from the worker + 500 from this thread = 1003, so no add was lost or
    // doubled.
    EXPECT_EQ(map->Size(), 1003);
    V last("w499");
    EXPECT_EQ(map->Find(&last)->val, 499);
}

// --- text forms ---

TEST_F(TextForm, ListTextIsTheDocumentedBytesAndReadsBackInEitherCase) {
    CDS_List* list = DS_FindList(DS_CreateList());
    V one(1), a("a");
    list->Add(&one);
    list->Add(&a);
    char* text = list->WriteToString();
    EXPECT_STREQ(text, "2E0100000200000000000000000000000000F03F010000000100000061");
    std::string lower = text;
    // Lowercases the hex text so the reader must accept either case.
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    MM_Free(text);
    CDS_List* back = DS_FindList(DS_CreateList());
    ASSERT_TRUE(back->ReadFromString(lower.c_str(), false));
    ASSERT_EQ(back->Size(), 2);
    EXPECT_EQ(RValue_Compare(back->GetItem(0), &one, 0), 0);
    EXPECT_EQ(RValue_Compare(back->GetItem(1), &a, 0), 0);
    CDS_Stack* stack = DS_FindStack(DS_CreateStack());
    // The same text is refused by a stack, because each kind checks its own header.
    EXPECT_FALSE(stack->ReadFromString(lower.c_str(), false)) << "a list header is no stack header";
}

TEST_F(TextForm, StacksQueuesMapsGridsAndPrioritiesRoundTrip) {
    V one(1), two(2), three(3), s("s");
    CDS_Stack* stack = DS_FindStack(DS_CreateStack());
    for (const RValue* v : {&one, &two, &three}) stack->Push(v);
    char* t = stack->WriteToString();
    CDS_Stack* stack2 = DS_FindStack(DS_CreateStack());
    ASSERT_TRUE(stack2->ReadFromString(t, false));
    MM_Free(t);
    // The last value pushed comes back first, so the stack kept its order through the text.
    EXPECT_EQ(stack2->Pop()->val, 3);

    CDS_Queue* queue = DS_FindQueue(DS_CreateQueue());
    queue->Enqueue(&one);
    queue->Enqueue(&s);
    // After one dequeue the head is at 1, and the text keeps that position rather than compacting.
    queue->Dequeue();
    t = queue->WriteToString();
    CDS_Queue* queue2 = DS_FindQueue(DS_CreateQueue());
    ASSERT_TRUE(queue2->ReadFromString(t, false));
    MM_Free(t);
    EXPECT_EQ(queue2->m_tail, 2);
    EXPECT_EQ(queue2->m_head, 1);
    EXPECT_STREQ(RValue_GetCString(queue2->Head()), "s");

    CDS_Map* map = DS_FindMap(DS_CreateMap());
    map->Add(&s, &one);
    map->Add(&two, &s);
    t = map->WriteToString();
    CDS_Map* map2 = DS_FindMap(DS_CreateMap());
    // The map reader takes no second argument, unlike the other kinds.
    ASSERT_TRUE(map2->ReadFromString(t));
    MM_Free(t);
    EXPECT_EQ(map2->Find(&s)->val, 1);
    EXPECT_STREQ(RValue_GetCString(map2->Find(&two)), "s");

    CDS_Grid* grid = DS_FindGrid(DS_CreateGrid(3, 2));
    grid->SetCell(2, 1, &s);
    grid->SetCell(1, 0, &three);
    t = grid->WriteToString();
    CDS_Grid* grid2 = DS_FindGrid(DS_CreateGrid(1, 1));
    ASSERT_TRUE(grid2->ReadFromString(t, false));
    MM_Free(t);
    // The grid being read into is 1 x 1; the read takes its size from the text.
    ASSERT_EQ(grid2->Width(), 3);
    ASSERT_EQ(grid2->Height(), 2);
    EXPECT_STREQ(RValue_GetCString(grid2->Cell(2, 1)), "s");
    EXPECT_EQ(grid2->Cell(1, 0)->val, 3);

    CDS_Priority* pq = DS_FindPriority(DS_CreatePriority());
    pq->Add(&s, &two);
    pq->Add(&one, &three);
    t = pq->WriteToString();
    CDS_Priority* pq2 = DS_FindPriority(DS_CreatePriority());
    ASSERT_TRUE(pq2->ReadFromString(t, false));
    MM_Free(t);
    ASSERT_EQ(pq2->Size(), 2);
    // FindBest(false) picks the lowest priority: "s" has 2 and the number has 3.
    EXPECT_STREQ(RValue_GetCString(pq2->FindBest(false)), "s");
}

TEST_F(TextForm, ColonFormAndRefusedTexts) {
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    // A colon-separated form is read as well; the checks below give key "A" with value 0.
    ASSERT_TRUE(map->ReadFromString("1:41:0000000000000000"));
    V A("A");
    ASSERT_EQ(map->Size(), 1);
    EXPECT_EQ(map->Find(&A)->val, 0);
    ASSERT_TRUE(map->ReadFromString("3:41:42,3:41:43,0:3FF0:4000000000000000"));
    EXPECT_EQ(map->Size(), 3) << "a repeated key gives two entries";
    V one(1);
    EXPECT_EQ(map->Find(&one)->val, 2);
    // A text for another kind is refused, and the map is still emptied by the attempt.
    EXPECT_FALSE(map->ReadFromString("2E01000000000000"));
    EXPECT_EQ(map->Size(), 0) << "a list header empties the map and adds nothing";

    // Queue heads and tails outside the cells are refused; the queue stays as it was.
    CDS_Queue* q = DS_FindQueue(DS_CreateQueue());
    q->Enqueue(&one);
    for (const char* hostile : {"CA000000010000000200000001000000050000000", "CA00000002000000010000000100000005000000",
                                "CA000000FFFFFFFF000000000000000000000000"})
        EXPECT_FALSE(q->ReadFromString(hostile, false)) << hostile;
    // Each refused text leaves the queue's one value in place.
    EXPECT_EQ(q->Size(), 1);
    // Grids and priority queues with counts beyond the bytes.
    CDS_Grid* g = DS_FindGrid(DS_CreateGrid(1, 1));
    EXPECT_FALSE(g->ReadFromString("5A020000FFFF0000FFFF0000", false));
    EXPECT_FALSE(g->ReadFromString("5A020000FFFFFFFF01000000", false));
    // The refused texts leave the grid's size unchanged.
    EXPECT_EQ(g->Width(), 1);
    CDS_Priority* p = DS_FindPriority(DS_CreatePriority());
    EXPECT_FALSE(p->ReadFromString("F6010000FFFFFF7F", false));
}

TEST_F(TextForm, MarkedAndUnsupportedValuesReadBackUndefined) {
    CDS_List* list = DS_FindList(DS_CreateList());
    int inner = DS_CreateList();
    RValue mark = RValue_MakeReal(inner);
    DS_SetMark(&mark, DS_KIND_LIST, inner);
    list->Add(&mark);
    char* t = list->WriteToString();
    CDS_List* back = DS_FindList(DS_CreateList());
    ASSERT_TRUE(back->ReadFromString(t, false));
    MM_Free(t);
    ASSERT_EQ(back->Size(), 1);
    // A marked value is not written as an owning reference, so it reads back undefined.
    EXPECT_EQ(back->GetItem(0)->kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    // Writing and reading the list destroys nothing its mark named.
    EXPECT_TRUE(DS_Exists(inner, DS_KIND_LIST));
}

// --- lists, stacks, queues ---

TEST_F(Lists, EdgeTable) {
    CDS_List* l = DS_FindList(DS_CreateList());
    V five(5), x("x");
    // Setting past the end of an empty list fills cells 0 to 4 with kind 0 and makes the size 6.
    l->Set(5, &five);
    EXPECT_EQ(l->Size(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l->GetItem(i)->kind, 0u) << i;
    l->Insert(6, &x);
    EXPECT_EQ(l->Size(), 7) << "insert at count appends";
    // 8 is past the count of 7, so the insert is ignored rather than padding the list.
    l->Insert(8, &x);
    EXPECT_EQ(l->Size(), 7) << "insert past count does nothing";
    EXPECT_EQ(l->GetItem(-1), nullptr);
    EXPECT_EQ(l->GetItem(7), nullptr);
    // Deleting cell 0 moves every later cell down one, so the 5 moves from cell 5 to cell 4.
    l->Delete(0);
    EXPECT_EQ(l->GetItem(4)->val, 5);
    RValue old = RValue_MakeUndefined();
    // Cell 20 lies past the count of 7. The size becomes 21, and the cell handed back is one that
    // was never written.
    l->Set(20, &x, &old);
    EXPECT_EQ(old.kind, 0u) << "a never-used cell reads as 0";
    RValue_Free(&old);
    // Copying a list onto itself must leave it as it was.
    l->CopyFrom(l);
    EXPECT_EQ(l->Size(), 21);
    EXPECT_STREQ(RValue_GetCString(l->GetItem(20)), "x");
}

// The reference of list sorts: the insertion sort written out over copies.
std::vector<RValue> InsertionSorted(std::vector<RValue> v, bool asc) {
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            int c = RValue_Compare(&v[j - 1], &v[j], g_DsPrecision);
            if (asc ? c <= 0 : c > 0) break;
            std::swap(v[j - 1], v[j]);
        }
    return v;
}

TEST_F(Lists, CapacityFollowsEachOperationsRuleAndNewCellsReadZero) {
    CDS_List* l = DS_FindList(DS_CreateList());
    V text("t"), one(1);
    // Each pair is a count of adds and the capacity after them. A full list grows by the larger of
    // capacity / 8 and 16: 16 -> 32 -> 48 ... 128 -> 144 -> 162 -> 182 -> 204 -> 229 -> 257 -> 289
    // -> 325.
    const std::pair<int, int> adds[] = {{1, 16}, {16, 16}, {17, 32}, {33, 48}, {128, 128}, {129, 144}, {145, 162}, {300, 325}};
    for (const auto& [count, capacity] : adds) {
        while (l->Size() < count) l->Add(&text);
        EXPECT_EQ(l->Capacity(), capacity) << count << " adds";
    }
    l->Clear();
    // Clear keeps the cells allocated.
    EXPECT_EQ(l->Capacity(), 325);
    l->Set(5, &one);
    EXPECT_EQ(RValue_Kind(l->GetItem(0)), VALUE_UNDEFINED) << "a skipped cell keeps what the clear left";
    // A set past the capacity grows to index + 1 + 16 = 417.
    l->Set(400, &one);
    EXPECT_EQ(l->Capacity(), 417);
    EXPECT_EQ(l->Size(), 401);
    for (int p : {325, 326, 399}) {
        // Cells 325 to 399 lie beyond the old capacity, so the set writes them as real 0.
        ASSERT_EQ(l->GetItem(p)->kind, static_cast<uint32_t>(VALUE_REAL)) << p;
        EXPECT_EQ(l->GetItem(p)->val, 0) << p;
    }
    while (l->Size() < l->Capacity()) l->Add(&one);
    l->Insert(0, &one);
    // 417 cells are full, so the insert grows to 417 + 16.
    EXPECT_EQ(l->Capacity(), 417 + 16) << "an insert into a full list grows to count + 16";
}

// A list as plain cells under the growth rules: number, text or undefined, and what each operation
// leaves beyond the count.
struct ListModel {
    // One cell of the model: its kind, and its number or text where the kind has one.
    struct Cell {
        uint32_t kind = VALUE_REAL;
        double num = 0;
        std::string text;
    };
    std::vector<Cell> cells;   // the capacity's cells
    int count = 0;
    // Only ever grows, as a list's capacity does.
    void GrowTo(size_t capacity) {
        if (capacity > cells.size()) cells.resize(capacity);
    }
    // Records the kind of any value, and its content only for numbers and texts, which are the
    // kinds the model compares.
    static Cell Of(const RValue* v) {
        Cell c;
        c.kind = RValue_Kind(v);
        if (c.kind == VALUE_REAL) c.num = v->val;
        if (c.kind == VALUE_STRING) c.text = RValue_GetCString(v);
        return c;
    }
};

// A failed kind check returns from this helper only, not from the calling test, which then goes on
// to the next cell.
void ExpectCell(const ListModel::Cell& want, const RValue* got, const std::string& where) {
    ASSERT_EQ(RValue_Kind(got), want.kind) << where;
    if (want.kind == VALUE_REAL) { EXPECT_EQ(got->val, want.num) << where; }
    if (want.kind == VALUE_STRING) { EXPECT_STREQ(RValue_GetCString(got), want.text.c_str()) << where; }
}

// Cells beyond the count are left unwritten by adds and written as 0 only where an operation needs
// them; random operations on two lists must still show every cell the old way, leftovers included
// (a set past the count hands back the cell it replaces). The lists take blocks that earlier held
// texts, so a cell wrongly read as a value is a freed record, which the sanitizer reports.
TEST_F(Lists, CellsBeyondTheCountMatchTheModelAcrossRandomOperations) {
    {
        // Fills a list with 3000 texts before DS_FreeAll releases everything, so the two lists
        // below may reuse blocks that held those texts.
        CDS_List* old = DS_FindList(DS_CreateList());
        V text("stale");
        for (int i = 0; i < 3000; ++i) old->Add(&text);
    }
    DS_FreeAll();
    Random_SetSeed(11);
    int index[2] = {DS_CreateList(), DS_CreateList()};
    ListModel model[2];
    const char* texts[] = {"a", "b", "c"};
    for (int step = 0; step < 4000; ++step) {
        int which = static_cast<int>(Random_NextInt(2));
        CDS_List* l = DS_FindList(index[which]);
        ListModel& m = model[which];
        uint32_t op = Random_NextInt(100);
        V value = Random_NextInt(5) == 0 ? V(texts[Random_NextInt(3)]) : V(static_cast<double>(Random_NextInt(1000)));
        std::string where = "step " + std::to_string(step) + " op " + std::to_string(op);
        if (op < 50) {
            // Add: a full list grows by the larger of capacity / 8 and 16, the rule shown by the
            // capacity test.
            if (m.count >= static_cast<int>(m.cells.size())) m.GrowTo(m.count + std::max(static_cast<int>(m.cells.size()) / 8, 16));
            m.cells[m.count++] = ListModel::Of(&value);
            l->Add(&value);
        } else if (op < 58) {
            // Insert positions run from 0 to the count, where the count itself appends.
            int p = static_cast<int>(Random_NextInt(m.count + 1));
            if (m.count >= static_cast<int>(m.cells.size())) m.GrowTo(m.count + 16);
            // Drops the first spare cell, at the count, and puts the new cell at p. The cells from
            // p up move one place and the capacity stays the same.
            m.cells.erase(m.cells.begin() + m.count);
            m.cells.insert(m.cells.begin() + p, ListModel::Of(&value));
            ++m.count;
            l->Insert(p, &value);
        } else if (op < 72) {
            // Set positions run up to 23 past the capacity, so some sets grow the list and others
            // land in spare cells.
            int p = static_cast<int>(Random_NextInt(static_cast<int>(m.cells.size()) + 24));
            if (p >= m.count) {
                // Grows to p + 1 + 16 when p + 1 reaches the capacity, so a set to the last cell
                // grows as well.
                if (p + 1 >= static_cast<int>(m.cells.size())) m.GrowTo(p + 1 + 16);
                m.count = p + 1;
            }
            // Kept so that the cell Set hands back can be checked, including a leftover beyond the
            // count.
            ListModel::Cell before = m.cells[p];
            m.cells[p] = ListModel::Of(&value);
            RValue out = RValue_MakeUndefined();
            l->Set(p, &value, &out);
            ExpectCell(before, &out, where + " the replaced cell");
            RValue_Free(&out);
        } else if (op < 88) {
            // With nothing to delete the step is skipped, and so are its checks.
            if (m.count == 0) continue;
            int p = static_cast<int>(Random_NextInt(m.count));
            // Delete moves the later cells down. The cell freed at the old last position reads as
            // real 0, and the spares beyond it stay as they were.
            m.cells.erase(m.cells.begin() + p);
            m.cells.insert(m.cells.begin() + (m.count - 1), ListModel::Cell{});
            --m.count;
            l->Delete(p);
        } else if (op < 92) {
            // Clear turns the used cells undefined and leaves the spare cells and the capacity as
            // they are.
            for (int i = 0; i < m.count; ++i) m.cells[i] = ListModel::Cell{VALUE_UNDEFINED, 0, ""};
            m.count = 0;
            l->Clear();
        } else if (op < 97) {
            const ListModel& src = model[1 - which];
            // Copy grows to the source's capacity, takes every cell of the source, spares
            // included, and turns any cells beyond that undefined.
            m.GrowTo(src.cells.size());
            std::copy(src.cells.begin(), src.cells.end(), m.cells.begin());
            for (size_t i = src.cells.size(); i < m.cells.size(); ++i) m.cells[i] = ListModel::Cell{VALUE_UNDEFINED, 0, ""};
            m.count = src.count;
            l->CopyFrom(DS_FindList(index[1 - which]));
        } else {
            const ListModel& src = model[1 - which];
            // Reading a text makes the capacity exactly the source's count, with no spare cells.
            m.cells.assign(src.cells.begin(), src.cells.begin() + src.count);
            m.count = src.count;
            char* text = DS_FindList(index[1 - which])->WriteToString();
            ASSERT_TRUE(l->ReadFromString(text, false)) << where;
            MM_Free(text);
        }
        ASSERT_EQ(l->Size(), m.count) << where;
        // The capacity is checked after every step, so a wrong growth shows at once.
        ASSERT_EQ(l->Capacity(), static_cast<int>(m.cells.size())) << where;
        for (int i = 0; i < m.count; ++i) ExpectCell(m.cells[i], l->GetItem(i), where + " cell " + std::to_string(i));
    }
}

TEST_F(Lists, SortIsTheInsertionSortOnAnyMix) {
    Random_SetSeed(3);
    for (int round = 0; round < 20; ++round) {
        CDS_List* l = DS_FindList(DS_CreateList());
        std::vector<RValue> values;
        RValue arr = RValue_MakeUndefined();
        arr.kind = VALUE_ARRAY;
        arr.pRefArray = RefDynamicArray_New(nullptr);
        for (int i = 0; i < 40; ++i) {
            RValue v;
            switch (Random_NextInt(5)) {
            case 0: v = RValue_MakeReal(Random_NextInt(6)); break;
            case 1: v = Text(std::string(1, static_cast<char>('a' + Random_NextInt(4))).c_str()); break;
            case 2: {
                v = RValue_MakeUndefined();
                v.kind = VALUE_STRING;
                // A string value with no record, among the mix.
                v.pRefString = nullptr;
                break;
            }
            // Every copy refers to the same array.
            case 3: RValue_Copy(&v, &arr); break;
            default: v = RValue_MakeReal(Random_NextInt(6) + 1e-9); break;
            }
            l->Add(&v);
            RValue_Free(&v);
        }
        RValue_Free(&arr);
        for (bool asc : {true, false}) {
            // Bitwise copies of the cells. The memcmp below then demands that the exact record,
            // not just an equal value, sits at each place.
            std::vector<RValue> before(l->m_cells, l->m_cells + l->Size());
            std::vector<RValue> want = InsertionSorted(before, asc);
            l->Sort(asc);
            for (int i = 0; i < l->Size(); ++i)
                ASSERT_EQ(std::memcmp(&want[static_cast<size_t>(i)], l->GetItem(i), sizeof(RValue)), 0) << round << " " << i;
        }
    }
}

TEST_F(Lists, SortOfNumbersAndTextsEqualsTheInsertionSort) {
    // Equal values that differ in their bits (0 and -0, texts of separate records) show the order
    // equal values end in; near numbers chain equalities that are not transitive.
    struct Case {
        const char* name;
        int textsFrom;   // draws of 8 or more (of 10) make texts from this draw on
        bool nearNumbers;
    } cases[] = {{"numbers", 10, false}, {"numbers and texts", 6, false}, {"near numbers and texts", 6, true}};
    Random_SetSeed(5);
    for (const Case& c : cases) {
        for (int round = 0; round < 10; ++round) {
            CDS_List* l = DS_FindList(DS_CreateList());
            for (int i = 0; i < 300; ++i) {
                uint32_t draw = Random_NextInt(10);
                RValue v;
                if (static_cast<int>(draw) >= c.textsFrom) {
                    v = Text(std::string(1 + Random_NextInt(2), static_cast<char>('a' + Random_NextInt(5))).c_str());
                } else {
                    // Numbers from -4 to 3; half the zeros are made -0.
                    double n = static_cast<double>(Random_NextInt(8)) - 4;
                    if (n == 0 && Random_NextInt(2)) n = -0.0;
                    // Adds 0, 0.6e-8 or 1.2e-8, so neighbouring values differ by less than the
                    // ends of such a chain do.
                    if (c.nearNumbers && Random_NextInt(3) == 0) n += 0.6e-8 * Random_NextInt(3);
                    v = RValue_MakeReal(n);
                }
                l->Add(&v);
                RValue_Free(&v);
            }
            // Each sort starts from the result of the one before, so equal values are reordered
            // from an already sorted list.
            for (bool asc : {true, false, true}) {
                std::vector<RValue> want = InsertionSorted(std::vector<RValue>(l->m_cells, l->m_cells + l->Size()), asc);
                l->Sort(asc);
                for (int i = 0; i < l->Size(); ++i)
                    ASSERT_EQ(std::memcmp(&want[static_cast<size_t>(i)], l->GetItem(i), sizeof(RValue)), 0)
                        << c.name << " round " << round << (asc ? " ascending " : " descending ") << i;
            }
        }
    }
}

TEST_F(Lists, ShuffleDrawsTwoWordsPerSwap) {
    CDS_List* l = DS_FindList(DS_CreateList());
    V one(1);
    l->Add(&one);
    Random_SetSeed(9);
    // Shuffling a one-item list moves nothing, but it must still use the generator.
    l->Shuffle();
    RandomState after = g_Random;
    Random_SetSeed(9);
    for (int i = 0; i < 16; ++i) Random_Next();
    // The position and the whole table must match the state after 16 draws from the same seed.
    EXPECT_EQ(after.position, g_Random.position);
    EXPECT_EQ(std::memcmp(after.table, g_Random.table, sizeof after.table), 0);
}

TEST_F(Lists, QueueCompactsAtTheTwentyFirstDequeueAndStacksKeepPoppedValues) {
    CDS_Queue* q = DS_FindQueue(DS_CreateQueue());
    for (int i = 0; i < 40; ++i) {
        V v(i);
        q->Enqueue(&v);
    }
    // The first 20 dequeues only move the head forward.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(q->Dequeue()->val, i);
    EXPECT_EQ(q->m_head, 20);
    // The 21st dequeue compacts the queue: 40 - 21 = 19 values move to the front, so the head is 0
    // and the tail is 19.
    RValue* taken = q->Dequeue();
    EXPECT_EQ(taken->val, 20) << "the returned cell survives the compaction";
    EXPECT_EQ(q->m_head, 0);
    EXPECT_EQ(q->m_tail, 19);
    EXPECT_EQ(q->Head()->val, 21);
    q->Clear();
    // Clear releases the cells; the first enqueue afterwards allocates 16.
    EXPECT_EQ(q->m_capacity, 0);
    V s("s");
    q->Enqueue(&s);
    EXPECT_EQ(q->m_capacity, 16);

    CDS_Stack* st = DS_FindStack(DS_CreateStack());
    st->Push(&s);
    EXPECT_STREQ(RValue_GetCString(st->Pop()), "s");
    // Popping an empty stack gives null.
    EXPECT_EQ(st->Pop(), nullptr);
    st->CopyFrom(st);
    EXPECT_EQ(st->Size(), 0);
}

// --- grids and priority queues ---

TEST_F(Grids, RegionsDisksAndOperations) {
    CDS_Grid* g = DS_FindGrid(DS_CreateGrid(5, 5));
    V one(1);
    // Disk of radius 1 at (2, 2).
    g->ApplyDisk(1, 2, 2, 1, &one);
    std::set<std::pair<int, int>> got;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            if (g->Cell(x, y)->val == 1) got.insert({x, y});
    EXPECT_EQ(got, (std::set<std::pair<int, int>>{{2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}}));
    // Radius 0 covers only the centre.
    EXPECT_EQ(g->GetDiskSum(2, 2, 0), 1);
    EXPECT_EQ(g->GetDiskSum(2, 2, -1), 0) << "a negative radius covers nothing";
    // Regions in either corner order, clipped.
    EXPECT_EQ(g->GetSum(4, 4, 0, 0), 5);
    EXPECT_EQ(g->GetSum(0, 0, 4, 4), 5);
    // A region wholly off the grid clips to nothing.
    EXPECT_EQ(g->GetSum(10, 10, 20, 20), 0);
    int x = -1, y = -1;
    // The scan goes x outer, y inner, so (1, 2) is met before (2, 1).
    EXPECT_TRUE(g->FindValue(0, 0, 4, 4, &one, &x, &y));
    EXPECT_EQ(x, 1) << "x outer";
    EXPECT_EQ(y, 2);
    // A region wholly off the grid has no best cell.
    EXPECT_EQ(g->GetBest(true, 10, 10, 20, 20, nullptr), nullptr);

    V a("a"), b("b"), n(3);
    RValue cell = RValue_MakeReal(2);
    // Operation 2 adds; a number plus a string gives the string.
    DS_ApplyOp(2, &cell, &a);
    EXPECT_STREQ(RValue_GetCString(&cell), "a") << "number + string takes the string";
    DS_ApplyOp(2, &cell, &b);
    EXPECT_STREQ(RValue_GetCString(&cell), "ab");
    DS_ApplyOp(3, &cell, &n);
    EXPECT_STREQ(RValue_GetCString(&cell), "ab") << "multiply with a string changes nothing";
    std::string longText(3000, 'q');
    V big(longText.c_str());
    DS_ApplyOp(2, &cell, &big);
    // 3002 = the 2 letters of "ab" plus the 3000 appended.
    EXPECT_EQ(std::strlen(RValue_GetCString(&cell)), 3002u) << "no length limit";
    // A string cell plus a number becomes that number, 3, and operation 3 then multiplies it to 9.
    DS_ApplyOp(2, &cell, &n);
    EXPECT_EQ(cell.val, 3);
    DS_ApplyOp(3, &cell, &n);
    EXPECT_EQ(cell.val, 9);
    RValue_Free(&cell);

    bool mixed = false;
    g->SetCell(0, 0, &a);
    // The region mixes the string with numbers; the string is the best and the flag reports the
    // mix.
    EXPECT_STREQ(RValue_GetCString(g->GetBest(true, 0, 0, 4, 4, &mixed)), "a");
    EXPECT_TRUE(mixed);
}

TEST_F(Grids, GridRegionSelfCopiesInFourDirectionsDoNotSmear) {
    struct Shift {
        int dx, dy;
    };
    // Each shift overlaps source and destination, so copying in the wrong direction would read
    // cells already overwritten. For example, with a shift of +1 in x, writing (2, y) before
    // reading it would spread (1, y) along the row.
    for (Shift s : {Shift{1, 0}, Shift{-1, 0}, Shift{0, 1}, Shift{0, -1}, Shift{2, 2}, Shift{-1, -1}}) {
        CDS_Grid* g = DS_FindGrid(DS_CreateGrid(6, 6));
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y) {
                // x * 10 + y records each cell's source coordinate in its value.
                V v(x * 10 + y);
                g->SetCell(x, y, &v);
            }
        g->ApplyGridRegion(1, g, 1, 1, 3, 3, 1 + s.dx, 1 + s.dy);
        for (int x = 1; x <= 3; ++x)
            for (int y = 1; y <= 3; ++y)
                EXPECT_EQ(g->Cell(x + s.dx, y + s.dy)->val, x * 10 + y) << s.dx << "," << s.dy << " at " << x << "," << y;
    }
    // Off the edges only what fits lands.
    CDS_Grid* d = DS_FindGrid(DS_CreateGrid(3, 3));
    CDS_Grid* src = DS_FindGrid(DS_CreateGrid(3, 3));
    V seven(7);
    src->ApplyRegion(1, 0, 0, 2, 2, &seven);
    // The 3 x 3 region is placed at (2, -2), so only source (0, 2) lands on the grid, at (2, 0).
    d->ApplyGridRegion(1, src, 0, 0, 2, 2, 2, -2);
    EXPECT_EQ(d->GetSum(0, 0, 2, 2), 7) << "one cell lands at (2, 0)";
    EXPECT_EQ(d->Cell(2, 0)->val, 7);
    // Offsets this large must place nothing and must not wrap round into the grid, so the sum
    // stays 7.
    d->ApplyGridRegion(1, src, 0, 0, 2, 2, INT_MIN, INT_MAX);
    EXPECT_EQ(d->GetSum(0, 0, 2, 2), 7);
}

TEST_F(Grids, ResizeSortAndExtremeSizes) {
    CDS_Grid* g = DS_FindGrid(DS_CreateGrid(3, 2));
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            V v(x * 10 + y + 1);
            g->SetCell(x, y, &v);
        }
    // Cells keep their (x, y). Column 2 is cut off, and the new row 2 reads 0.
    ASSERT_TRUE(g->Resize(2, 3));
    EXPECT_EQ(g->Cell(0, 0)->val, 1);
    EXPECT_EQ(g->Cell(1, 0)->val, 11);
    EXPECT_EQ(g->Cell(0, 1)->val, 2);
    EXPECT_EQ(g->Cell(1, 1)->val, 12);
    EXPECT_EQ(g->Cell(0, 2)->val, 0);
    // A column sort, stable for ties, both ways; out-of-range columns do nothing.
    CDS_Grid* s = DS_FindGrid(DS_CreateGrid(2, 4));
    double keys[4] = {2, 1, 2, 0};
    for (int y = 0; y < 4; ++y) {
        V k(keys[y]), id(y);
        s->SetCell(0, y, &k);
        s->SetCell(1, y, &id);
    }
    // Ascending by column 0: keys 2, 1, 2, 0 give ids 3, 1, 0, 2. Id 0 stays before id 2 because
    // their keys tie.
    s->Sort(0, 1);
    int order[4];
    for (int y = 0; y < 4; ++y) order[y] = static_cast<int>(s->Cell(1, y)->val);
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{3, 1, 0, 2}));
    // Descending from that order: the tied 2s keep ids 0 then 2, followed by 1 and 3.
    s->Sort(0, -1);
    for (int y = 0; y < 4; ++y) order[y] = static_cast<int>(s->Cell(1, y)->val);
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{0, 2, 1, 3}));
    s->Sort(-1, 1);
    s->Sort(2, 1);
    // The out-of-range sorts left row 0 holding id 0.
    EXPECT_EQ(s->Cell(1, 0)->val, 0);
    struct Size {
        int w, h;
        bool ok;
    };
    // Sizes beyond the cap, negative or overflowing, are refused; 2^28 cells would need a block larger
    // than the memory manager hands out.
    for (Size z : {Size{-1, 5, false}, Size{5, -1, false}, Size{INT_MIN, INT_MIN, false}, Size{INT_MAX, INT_MAX, false},
                   Size{65536, 65536, false}, Size{(1 << 14) + 1, 1 << 14, false}, Size{1 << 14, 1 << 14, false},
                   Size{0, 100, true}, Size{100, 0, true}, Size{3, 7, true}})
        EXPECT_EQ(DS_CreateGrid(z.w, z.h) >= 0, z.ok) << z.w << "x" << z.h;
    // An overflowing size is refused, and the grid keeps the 2 x 3 it had.
    EXPECT_FALSE(g->Resize(INT_MAX, 2));
    EXPECT_EQ(g->Width(), 2);
}

TEST_F(Grids, PriorityQueueTable) {
    CDS_Priority* p = DS_FindPriority(DS_CreatePriority());
    RValue r = RValue_MakeUndefined();
    // Deleting from an empty queue gives kind 0 and value 0.
    p->DeleteBest(false, &r);
    EXPECT_EQ(r.kind, 0u);
    EXPECT_EQ(r.val, 0);
    EXPECT_EQ(p->FindBest(false), nullptr);
    V A("A"), B("B"), C("C"), D("D"), one(1), two(2), three(3);
    p->Add(&A, &one);
    p->Add(&B, &two);
    p->Add(&C, &three);
    p->Add(&D, &one);
    // false takes the lowest priority. A and D tie at 1, and A was added first.
    p->DeleteBest(false, &r);
    EXPECT_STREQ(RValue_GetCString(&r), "A");
    p->DeleteBest(false, &r);
    EXPECT_STREQ(RValue_GetCString(&r), "D");
    // Deleting by value moves the last entry; a later add releases nothing twice.
    p->DeleteValue(&B);
    EXPECT_EQ(p->Size(), 1);
    p->Add(&A, &two);
    p->Add(&B, &three);
    // C and the new B both have priority 3. C sits at index 0 after the delete, so it is chosen.
    EXPECT_STREQ(RValue_GetCString(p->FindBest(true)), "C") << "ties keep the lowest index";
    RValue_Free(&r);
    for (int i = 0; i < 20; ++i) p->Add(&A, &one);
    // 23 entries fit in 32 value cells.
    EXPECT_EQ(p->m_valueCapacity, 32);
    // Copying the queue onto itself keeps all 23 entries.
    p->CopyFrom(p);
    EXPECT_EQ(p->Size(), 23);
}

}  // namespace
