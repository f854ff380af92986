/*
 * Tests for the Thread record and the Mutex. Each worker is started with Start, gets its own
 * record, reaches shared test state through Data(), and is waited for with Join. The test thread
 * and its workers coordinate through atomics polled with yield, and a worker reads the stop
 * request while holding TermMutex. The tests cover resetting a used record with Thread_Init,
 * refusing a second start, best-effort priority seen as nice values, recursive locking under
 * contention, and thread-local slots that belong to one thread.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "Platform/Thread.h"

namespace {
// Passing a thread id to getpriority reads that one thread's nice value on Linux, so a worker and
// its creator can each report their own.
int OwnNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }
}  // namespace

TEST(Thread, InitClearsTheRecordAndMakesItsTermMutex) {
    Thread t;
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.Data(), nullptr);
    EXPECT_EQ(t.LastError(), 0);
    ASSERT_NE(t.TermMutex(), nullptr);
    EXPECT_STREQ(t.TermMutex()->Name(), "TermMutex");
    EXPECT_FALSE(t.StopRequested());
    // Kept to show that Thread_Init reuses the same mutex object instead of making a new one.
    Mutex* before = t.TermMutex();

    // A used record: started with data, asked to stop, its thread ended but still attached.
    static int data = 0;
    ASSERT_TRUE(t.Start([](Thread*) { return 0; }, &data, Thread::Normal));
    t.RequestStop();
    ASSERT_EQ(t.Data(), &data);
    ASSERT_TRUE(t.StopRequested());
    // Here the stop flag, the data pointer and an ended but unjoined thread are all set, so every
    // field checked above is checked again after the reset.
    Thread_Init(&t);
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.Data(), nullptr);
    EXPECT_EQ(t.LastError(), 0);
    EXPECT_FALSE(t.StopRequested());
    EXPECT_EQ(t.TermMutex(), before);
    // The old thread was joined, so the record starts again.
    ASSERT_TRUE(t.Start([](Thread*) { return 0; }, &data, Thread::Normal));
    t.Join();
}

// Gate carries state both ways: the worker reports what it saw and sets entered, and the test sets
// release. The two seen fields are plain because they are read only after Join.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    Thread* seenRecord = nullptr;
    void* seenData = nullptr;
};

TEST(Thread, FunctionGetsItsRecordAndRunsWhileTheRunningFlagIsSet) {
    Gate gate;
    Thread t;
    ASSERT_TRUE(t.Start(
        [](Thread* self) {
            auto* g = static_cast<Gate*>(self->Data());
            g->seenRecord = self;
            g->seenData = self->Data();
            g->entered = true;
            while (!g->release) std::this_thread::yield();
            return 0;
        },
        &gate, Thread::Normal));
    while (!gate.entered) std::this_thread::yield();
    EXPECT_TRUE(t.Running());
    gate.release = true;
    t.Join();
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(gate.seenRecord, &t);
    EXPECT_EQ(gate.seenData, &gate);
}

TEST(Thread, StopFlagUnderTermMutexEndsAWorkerLoop) {
    std::atomic<int> turns{0};
    Thread t;
    ASSERT_TRUE(t.Start(
        [](Thread* self) {
            auto* n = static_cast<std::atomic<int>*>(self->Data());
            for (;;) {
                // The flag is read with TermMutex held, and the lock is released before the worker
                // acts on it, so the worker never returns while holding the lock.
                self->TermMutex()->Lock();
                const bool stop = self->StopRequested();
                self->TermMutex()->Unlock();
                if (stop) return 0;
                ++*n;
                std::this_thread::yield();
            }
        },
        &turns, Thread::BelowNormal));
    while (turns.load() == 0) std::this_thread::yield();
    t.RequestStop();
    t.Join();
    EXPECT_FALSE(t.Running());
    // Join leaves the stop flag set; the first test shows Thread_Init clearing it.
    EXPECT_TRUE(t.StopRequested());
}

TEST(Thread, StartRefusesWhileAThreadIsStillAttached) {
    std::atomic<bool> release{false};
    Thread t;
    auto fn = [](Thread* self) {
        while (!static_cast<std::atomic<bool>*>(self->Data())->load()) std::this_thread::yield();
        return 0;
    };
    ASSERT_TRUE(t.Start(fn, &release, Thread::Normal));
    // The first worker is still spinning, so the second Start must fail and leave a nonzero
    // LastError. After Join, the same record starts again.
    EXPECT_FALSE(t.Start(fn, &release, Thread::Normal));
    EXPECT_NE(t.LastError(), 0);
    release = true;
    t.Join();
    ASSERT_TRUE(t.Start(fn, &release, Thread::Normal));
    t.Join();
}

// Priority changes only the worker's own nice value and never makes the start fail; raising it may
// be refused without privileges.
TEST(Thread, PriorityIsBestEffortAndLeavesTheCreatorAlone) {
    // Nice values run from -20 to 19. BelowNormal must land exactly 5 above base, capped at 19.
    // TimeCritical may stay anywhere down to 10 below base, because lowering nice needs
    // privileges. The unknown value 7 behaves like Normal.
    const int base = OwnNice();
    struct Case {
        int priority;
        int lowest, highest;  // accepted nice range of the worker
    } cases[] = {
        {Thread::BelowNormal, std::min(base + 5, 19), std::min(base + 5, 19)},
        {Thread::Normal, base, base},
        {Thread::TimeCritical, std::max(base - 10, -20), base},
        {7, base, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        // Starts at 100, outside the nice range, so a worker that never stored a value fails both
        // bounds.
        std::atomic<int> seen{100};
        Thread t;
        ASSERT_TRUE(t.Start(
            [](Thread* self) {
                static_cast<std::atomic<int>*>(self->Data())->store(OwnNice());
                return 0;
            },
            &seen, c.priority));
        t.Join();
        EXPECT_GE(seen.load(), c.lowest);
        EXPECT_LE(seen.load(), c.highest);
        EXPECT_EQ(OwnNice(), base);
    }
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
    Mutex m("DsMutex");
    EXPECT_STREQ(m.Name(), "DsMutex");
    EXPECT_TRUE(m.Lock());
    EXPECT_TRUE(m.Lock());
    m.Unlock();
    m.Unlock();

    struct Shared {
        Mutex* m;
        long counter = 0;
    } shared{&m};
    auto work = [](Thread* self) {
        auto* s = static_cast<Shared*>(self->Data());
        for (int i = 0; i < 50000; ++i) {
            // The nested guards test recursion while the other thread contends. counter = counter
            // + 1 is a plain read-modify-write, so the total of 2 × 50000 = 100000 holds only if
            // the lock excludes the other worker; any lost update leaves it lower.
            MutexLock outer(*s->m);
            MutexLock inner(*s->m);
            s->counter = s->counter + 1;
        }
        return 0;
    };
    Thread a, b;
    ASSERT_TRUE(a.Start(work, &shared, Thread::Normal));
    ASSERT_TRUE(b.Start(work, &shared, Thread::Normal));
    a.Join();
    b.Join();
    EXPECT_EQ(shared.counter, 100000);
}

TEST(Thread, AWorkerIsNotTheMainThreadAndSlotsArePerThread) {
    static int mark = 0;
    Thread_SetTlsValue(TLS_SLOT_MAIN_THREAD, &mark);
    Thread_SetTlsValue(TLS_SLOT_COUNT, &mark);   // outside the slots: ignored
    EXPECT_EQ(Thread_GetTlsValue(TLS_SLOT_COUNT), nullptr);
    struct Seen {
        // Both fields start at &mark, so a worker that never wrote them cannot pass the null and
        // &t checks.
        std::atomic<void*> mainSlot{&mark};
        std::atomic<void*> otherSlot{&mark};
    } seen;
    Thread t;
    ASSERT_TRUE(t.Start(
        [](Thread* self) {
            auto* s = static_cast<Seen*>(self->Data());
            s->mainSlot = Thread_GetTlsValue(TLS_SLOT_MAIN_THREAD);
            // The worker writes slot 1 in its own storage; the check after Join shows the
            // creator's slot 1 is still null.
            Thread_SetTlsValue(1, self);
            s->otherSlot = Thread_GetTlsValue(1);
            Thread::Sleep(1);
            return 0;
        },
        &seen, 1));
    t.Join();
    EXPECT_EQ(seen.mainSlot.load(), nullptr);
    EXPECT_EQ(seen.otherSlot.load(), &t);
    EXPECT_EQ(Thread_GetTlsValue(TLS_SLOT_MAIN_THREAD), &mark) << "the creator keeps its own value";
    EXPECT_EQ(Thread_GetTlsValue(1), nullptr);
    // Clears the slot so later tests on this thread do not see the marker.
    Thread_SetTlsValue(TLS_SLOT_MAIN_THREAD, nullptr);
}

TEST(Mutex, InitRenamesAnExistingLock) {
    Mutex m("First");
    // Init on a live mutex only renames it; the two nested locks below show it still locks
    // recursively.
    m.Init("Second");
    EXPECT_STREQ(m.Name(), "Second");
    MutexLock lock(m);
    MutexLock again(m);
}
