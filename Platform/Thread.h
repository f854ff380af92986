#pragma once
// Named lock and worker-thread record. Locks are recursive: handlers that run while a lock is held
// may take it again.
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class Mutex {
public:
    explicit Mutex(const char* name) : m_name(name) {}
    // Names a mutex that already exists (a member of a static object); it must not be held.
    void Init(const char* name) { m_name = name; }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool Lock() {
        m_mutex.lock();
        return true;
    }
    void Unlock() { m_mutex.unlock(); }
    const char* Name() const { return m_name; }

private:
    const char* m_name;
    std::recursive_mutex m_mutex;
};

// Holds a Mutex for one scope, so every exit (an exception included) releases it.
class MutexLock {
public:
    explicit MutexLock(Mutex& m) : m_mutex(m) { m_mutex.Lock(); }
    ~MutexLock() { m_mutex.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

// One worker thread. The owner starts it, raises the stop flag under TermMutex when it wants the
// thread to end, and joins it. The thread function receives the record and finds its data in it.
class Thread {
public:
    using Function = int (*)(Thread* self);
    enum Priority { BelowNormal = 0, Normal = 1, TimeCritical = 2 };

    Thread();   // Thread_Init
    ~Thread();  // joins, then destroys TermMutex
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Clears the record and makes its TermMutex when it has none. A thread still attached is joined
    // first: its handle cannot simply be dropped.
    void Init();
    // Starts fn on a new thread. Priority: 0 below normal, 1 normal, 2 time critical, anything else
    // the system's default; a priority the system refuses never makes the start fail. stackBytes:
    // the thread's stack size, 0 for the system's default (raised to the system's minimum). False,
    // with the system error kept in LastError(), when no thread could be made or one is still
    // attached.
    bool Start(Function fn, void* data, int priority, size_t stackBytes = 0);
    // Suspends the calling thread.
    static void Sleep(uint32_t milliseconds);
    // Waits without time limit for the thread to end.
    void Join();
    void WaitForExit() { Join(); }

    // True from the start request until the thread function has returned.
    bool Running() const { return m_running.load(std::memory_order_acquire); }
    // The stop flag, read and written only under TermMutex.
    void RequestStop();
    bool StopRequested();

    void* Data() const { return m_data; }
    int LastError() const { return m_lastError; }
    Mutex* TermMutex() const { return m_termMutex; }

private:
    static void* EntryPoint(void* self);

    pthread_t m_handle{};
    bool m_attached = false;
    int m_priority = Normal;
    int m_lastError = 0;
    std::atomic<bool> m_running{false};
    bool m_stop = false;
    void* m_data = nullptr;
    Function m_fn = nullptr;
    Mutex* m_termMutex = nullptr;
};

inline void Thread_Init(Thread* t) { t->Init(); }

// Thread-local storage slots: each thread sees its own value of every slot, null until set.
enum TlsSlot { TLS_SLOT_MAIN_THREAD = 0, TLS_SLOT_COUNT = 4 };
void Thread_SetTlsValue(int slot, void* value);   // slots outside 0 .. TLS_SLOT_COUNT - 1 are ignored
void* Thread_GetTlsValue(int slot);
