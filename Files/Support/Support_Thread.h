#pragma once
// Named lock and worker-thread record. Locks are recursive: handlers that run while a lock is held
// may take it again.
#include <mutex>
#include <thread>

class Mutex {
public:
    explicit Mutex(const char* name) : m_name(name) {}
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    const char* Name() const { return m_name; }

private:
    const char* m_name;
    std::recursive_mutex m_mutex;
};

class Thread {
public:
    using Function = int (*)(void* data);
    enum Priority { Below = 0, Normal = 1, TimeCritical = 2 };

    Thread();
    ~Thread();
    void Init();
    bool Start(Function fn, void* data, int priority);
    void WaitForExit();
    bool Running() const { return m_running; }

private:
    std::thread m_handle;
    int m_lastError = 0;
    volatile bool m_running = false;
    bool m_flag1 = false, m_flag2 = false;
    void* m_data = nullptr;
    Function m_fn = nullptr;
    Mutex* m_termMutex = nullptr;
};
