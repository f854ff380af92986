#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Files/Object/InstanceTestSupport.h"
#include "Object/Instance_Pool.h"
#include "Platform/AddressSanitizer.h"
#include "Runner/Runner_Globals.h"

extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

namespace ZK_UNITY_ID {

namespace {

// A record size that is not a multiple of the alignment, as an instance's need not be.
constexpr size_t kBytes = 600;

bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

TEST(RecordPool, AGivenBackRecordIsTheNextTakenAndComesBackZeroed) {
    RecordPool pool(kBytes);
    EXPECT_EQ(pool.RecordBytes() % 16, 0u);
    EXPECT_GE(pool.RecordBytes(), kBytes);
    // Records of several slabs, each aligned and apart from every other.
    const size_t n = pool.RecordsPerSlab() * 3 + 5;
    std::vector<void*> taken;
    std::set<uintptr_t> starts;
    for (size_t k = 0; k < n; ++k) {
        void* r = pool.Take();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 16, 0u);
        EXPECT_TRUE(AllZero(r, pool.RecordBytes()));
        std::memset(r, 0xA5, pool.RecordBytes());
        starts.insert(reinterpret_cast<uintptr_t>(r));
        taken.push_back(r);
    }
    ASSERT_EQ(starts.size(), n);
    for (auto a = starts.begin(), b = std::next(a); b != starts.end(); ++a, ++b) EXPECT_GE(*b - *a, pool.RecordBytes());
    EXPECT_EQ(pool.InUse(), n);
    EXPECT_EQ(pool.Slabs(), 4u);
#if !ZK_ADDRESS_SANITIZER
    // Given back from the middle of a full slab and the last one: each is taken again, zeroed,
    // before any new record is carved, and no slab is added. (The sanitizer build holds a given-back
    // record back instead: see the quarantine test.)
    for (size_t k : {size_t{7}, n - 1}) {
        void* r = taken[k];
        RecordPool::Give(r);
        EXPECT_EQ(pool.InUse(), n - 1);
        void* again = pool.Take();
        EXPECT_EQ(again, r);
        EXPECT_TRUE(AllZero(again, pool.RecordBytes()));
        EXPECT_EQ(pool.Slabs(), 4u);
    }
#endif
    for (void* r : taken) RecordPool::Give(r);
    EXPECT_EQ(pool.InUse(), 0u);
}

// A crowd that shrinks and grows again finds its slabs (and their pages) still there: no slab goes
// back before the pool ends, and the next growth adds none. In the sanitizer build the records the
// crowd gave back are all held back, so its next growth takes new slabs; only the first part holds.
TEST(RecordPool, SlabsStayUntilThePoolEndsAndServeTheNextGrowth) {
    RecordPool pool(kBytes);
    const size_t slabs = 7;
    const size_t n = pool.RecordsPerSlab() * slabs;
    std::vector<void*> taken;
    for (size_t k = 0; k < n; ++k) taken.push_back(pool.Take());
    ASSERT_EQ(pool.Slabs(), slabs);
    std::set<uintptr_t> made;
    for (void* r : taken) made.insert(reinterpret_cast<uintptr_t>(r) & ~(RecordPool::kSlabBytes - 1));
    ASSERT_EQ(made.size(), slabs);
    for (void* r : taken) RecordPool::Give(r);
    EXPECT_EQ(pool.InUse(), 0u);
    EXPECT_EQ(pool.Slabs(), slabs);
#if !ZK_ADDRESS_SANITIZER
    std::vector<void*> again;
    for (size_t k = 0; k < n; ++k) {
        again.push_back(pool.Take());
        EXPECT_TRUE(made.count(reinterpret_cast<uintptr_t>(again.back()) & ~(RecordPool::kSlabBytes - 1)));
    }
    EXPECT_EQ(pool.Slabs(), slabs);
    for (void* r : again) RecordPool::Give(r);
#endif
    EXPECT_EQ(pool.Release(), 0u);
    EXPECT_EQ(pool.Slabs(), 0u);
}

// Ending the pool gives back every slab whose records all came back. A record still out stays
// usable and may be given back later, when its slab goes too (the leak checker of the sanitizer
// build sees nothing left at exit).
TEST(RecordPool, ReleaseGivesBackFreeSlabsAndLetsGoOfThoseWithRecordsOut) {
    auto* pool = new RecordPool(kBytes);
    std::vector<void*> taken;
    for (size_t k = 0; k < pool->RecordsPerSlab() + 1; ++k) taken.push_back(pool->Take());
    ASSERT_EQ(pool->Slabs(), 2u);
    void* out = taken.back();
    taken.pop_back();
    for (void* r : taken) RecordPool::Give(r);
    EXPECT_EQ(pool->Release(), 1u);
    EXPECT_EQ(pool->Slabs(), 0u);
    EXPECT_EQ(pool->InUse(), 0u);
    delete pool;
    std::memset(out, 0x5A, kBytes);
    EXPECT_EQ(static_cast<unsigned char*>(out)[kBytes - 1], 0x5A);
    RecordPool::Give(out);
}

#if ZK_ADDRESS_SANITIZER
TEST(RecordPool, AGivenBackRecordIsPoisonedWholeUntilTakenAgain) {
    RecordPool pool(kBytes);
    auto* keep = static_cast<char*>(pool.Take());
    auto* r = static_cast<char*>(pool.Take());
    EXPECT_FALSE(__asan_address_is_poisoned(r));
    RecordPool::Give(r);
    EXPECT_TRUE(__asan_address_is_poisoned(r)) << "its first word too: an instance's is its class pointer";
    EXPECT_TRUE(__asan_address_is_poisoned(r + pool.RecordBytes() - 1));
    EXPECT_FALSE(__asan_address_is_poisoned(keep + pool.RecordBytes() - 1));
    EXPECT_DEATH(r[kBytes / 2] = 1, "use-after-poison");
    EXPECT_DEATH(RecordPool::Give(r), "use-after-poison") << "a record given back twice";
    // It stays poisoned while thousands of records made and given back after it pass it by.
    for (size_t k = 0; k < RecordPool::QuarantineRecords(); ++k) {
        void* other = pool.Take();
        ASSERT_NE(other, r) << "handed out again " << k << " records after it was given back";
        RecordPool::Give(other);
    }
    EXPECT_TRUE(__asan_address_is_poisoned(r + pool.RecordBytes() - 1));
    auto* again = static_cast<char*>(pool.Take());
    ASSERT_EQ(again, r) << "free again once as many were given back after it as the quarantine holds";
    EXPECT_TRUE(AllZero(again, pool.RecordBytes()));
    EXPECT_FALSE(__asan_address_is_poisoned(again + pool.RecordBytes() - 1));
    RecordPool::Give(again);
    RecordPool::Give(keep);
}

// A stale pointer is caught after the pool made new records, and a crowd made and given back over and
// over holds no more memory than its live records and the quarantine.
TEST(RecordPool, InTheSanitizerBuildAStaleRecordIsReportedAfterNewOnesAreTaken) {
    RecordPool pool(kBytes);
    auto* stale = static_cast<char*>(pool.Take());
    RecordPool::Give(stale);
    std::vector<void*> crowd;
    for (size_t k = 0; k < 1000; ++k) crowd.push_back(pool.Take());
    EXPECT_EQ(std::count(crowd.begin(), crowd.end(), stale), 0);
    EXPECT_DEATH(stale[kBytes / 2] = 1, "use-after-poison");
    const size_t q = RecordPool::QuarantineRecords();
    ASSERT_GE(q, 1000u) << "thousands of records";
    for (size_t round = 0; round < 4 * q / crowd.size(); ++round)
        for (void*& r : crowd) {
            RecordPool::Give(r);
            r = pool.Take();
        }
    const size_t bound = (q + crowd.size()) / pool.RecordsPerSlab() + 2;
    EXPECT_LE(pool.Slabs(), bound) << "the quarantine, the crowd and a slab of slack";
    for (void* r : crowd) RecordPool::Give(r);
    EXPECT_EQ(pool.InUse(), 0u);
}

// A record given back twice is reported also once it has left the quarantine for its slab's list of
// free records, where it waits poisoned to be taken again.
TEST(RecordPool, ARecordGivenBackTwiceAfterItLeftTheQuarantineIsReported) {
    RecordPool pool(kBytes);
    auto* r = static_cast<char*>(pool.Take());
    std::vector<void*> others;
    for (size_t k = 0; k < RecordPool::QuarantineRecords(); ++k) others.push_back(pool.Take());
    RecordPool::Give(r);
    for (void* o : others) RecordPool::Give(o);   // r leaves the quarantine, free to be taken
    EXPECT_TRUE(__asan_address_is_poisoned(r + pool.RecordBytes() - 1));
    EXPECT_DEATH(RecordPool::Give(r), "use-after-poison");
    EXPECT_EQ(pool.InUse(), 0u);
}

// The quarantine holds given-back records of its own pool only, and ending a pool with records in its
// quarantine frees their slabs once (the leak checker sees nothing left at exit, and a slab let go
// with a record still out is freed by that record alone). The pool ended serves again from nothing.
TEST(RecordPool, EndingAPoolWithRecordsInItsQuarantineFreesTheirSlabsOnce) {
    auto* a = new RecordPool(kBytes);
    RecordPool b(kBytes);
    void* held = a->Take();
    void* out = a->Take();
    RecordPool::Give(held);
    std::vector<void*> bs;
    for (size_t k = 0; k < RecordPool::QuarantineRecords() + 1; ++k) bs.push_back(b.Take());
    for (void* r : bs) RecordPool::Give(r);
    void* next = a->Take();
    EXPECT_NE(next, held) << "another pool's records do not move this one's quarantine on";
    EXPECT_EQ(a->Release(), 2u);
    EXPECT_EQ(a->Slabs(), 0u);
    RecordPool::Give(out);
    RecordPool::Give(next);   // the slab let go of goes with its last record out
    // Served again, its quarantine fills and hands back only records of the new slabs.
    std::vector<void*> fresh;
    for (size_t k = 0; k < RecordPool::QuarantineRecords() + 1; ++k) fresh.push_back(a->Take());
    EXPECT_TRUE(AllZero(fresh[0], a->RecordBytes()));
    for (void* r : fresh) RecordPool::Give(r);
    EXPECT_EQ(a->InUse(), 0u);
    delete a;
    EXPECT_EQ(b.Release(), 0u);
    EXPECT_EQ(b.Slabs(), 0u);
}
#endif

using InstanceRecords = insttest::InstanceTest;

// Instances are the pool's records: in the normal build a deleted one's memory is the next one's; in
// the sanitizer build it is not handed out again soon, so a use of a deleted instance is reported
// also after new instances were made.
TEST_F(InstanceRecords, InstancesAreRecordsOfTheRunWidePoolAndADeletedOneIsPoisoned) {
    ASSERT_NE(Instance_Records(), nullptr);
    const size_t before = Instance_Records()->InUse();
    auto* a = new CInstance(1, 2, 100000, -1, false);
    auto* b = new CInstance(3, 4, 100001, -1, false);
    EXPECT_EQ(Instance_Records()->InUse(), before + 2);
    EXPECT_GE(Instance_Records()->RecordBytes(), sizeof(CInstance));
    delete a;
    EXPECT_EQ(Instance_Records()->InUse(), before + 1);
#if ZK_ADDRESS_SANITIZER
    // Through its bytes: a member access would stop at the undefined-behaviour check of its type first.
    EXPECT_DEATH(reinterpret_cast<volatile char*>(a)[sizeof(CInstance) / 2] = 1, "use-after-poison");
#endif
    auto* c = new CInstance(5, 6, 100002, -1, false);
#if ZK_ADDRESS_SANITIZER
    EXPECT_NE(c, a);
    EXPECT_DEATH(reinterpret_cast<volatile char*>(a)[sizeof(CInstance) / 2] = 1, "use-after-poison")
        << "still reported once another instance was made";
#else
    EXPECT_EQ(c, a);
#endif
    EXPECT_EQ(c->x, 5);
    EXPECT_EQ(c->id, 100002);
    EXPECT_EQ(c->slotMap, nullptr) << "nothing of the deleted instance is left in the record";
    delete b;
    delete c;
    EXPECT_EQ(Instance_Records()->InUse(), before);
}

// The pool is run-wide state of the instances: made at the run-wide start, ended with the release
// (the instances the release deletes given back first), and made again by the next start.
TEST(InstanceRecordsRunWide, MadeByTheStartAndEndedByTheRelease) {
    RunWide_Init();
    ASSERT_NE(Instance_Records(), nullptr);
    for (int k = 0; k < 300; ++k) {
        auto* i = new CInstance(0, 0, 100000 + k, -1, false);
        g_InstanceIdTable->Insert(i->id, i);
    }
    EXPECT_EQ(Instance_Records()->InUse(), 300u);
    EXPECT_GE(Instance_Records()->Slabs(), 2u);
    RunWide_Release();
    EXPECT_EQ(Instance_Records(), nullptr);
    RunWide_Init();
    ASSERT_NE(Instance_Records(), nullptr);
    EXPECT_EQ(Instance_Records()->InUse(), 0u);
    RunWide_Release();
    EXPECT_EQ(Instance_Records(), nullptr);
}

}  // namespace

}  // namespace ZK_UNITY_ID
