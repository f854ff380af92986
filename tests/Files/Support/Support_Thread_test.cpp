#include <gtest/gtest.h>

#include <atomic>

#include "Support/Support_Thread.h"

TEST(Thread, RunsItsFunctionWithItsDataAndReportsTheEnd) {
    std::atomic<int> value{0};
    Thread t;
    ASSERT_TRUE(t.Start([](void* d) { static_cast<std::atomic<int>*>(d)->store(42); return 0; }, &value,
                        Thread::Normal));
    t.WaitForExit();
    EXPECT_EQ(value.load(), 42);
    EXPECT_FALSE(t.Running());
}

TEST(Mutex, IsRecursive) {
    Mutex m("DsMutex");
    m.Lock();
    m.Lock();
    m.Unlock();
    m.Unlock();
    EXPECT_STREQ(m.Name(), "DsMutex");
}
