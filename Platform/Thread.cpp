/*
 * Runs a worker function on its own POSIX thread and keeps per-thread slots. Start records the
 * function, data and priority, then creates the thread. EntryPoint clears the main-thread slot,
 * applies the priority, calls the function and clears the running flag. Join must follow before
 * another Start. The stop flag is shared with the worker under a mutex that Init creates once.
 */
#include "Platform/Thread.h"

#include <limits.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {
// Each thread has its own zeroed array; slot numbers outside the range are ignored on set and read
// as null.
thread_local void* t_slots[TLS_SLOT_COUNT] = {};

// Every runner thread stays under the normal time-sharing policy; the three priorities differ only
// in the nice value of the worker itself. Raising priority needs privileges most processes lack, so
// a refusal is ignored and the worker runs at the inherited value.
void ApplyPriority(int priority) {
    int delta;
    switch (priority) {
        case Thread::BelowNormal: delta = 5; break;
        case Thread::TimeCritical: delta = -10; break;
        default: return;
    }
    const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    // On Linux a thread id with PRIO_PROCESS addresses that one thread. errno is cleared first
    // because -1 is also a valid nice value.
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return;
    // Clamped to the nice range: 17 + 5 gives 19, and -15 - 10 gives -20.
    int wanted = current + delta;
    if (wanted > 19) wanted = 19;
    if (wanted < -20) wanted = -20;
    (void)setpriority(PRIO_PROCESS, tid, wanted);
}
}  // namespace

Thread::Thread() { Init(); }

Thread::~Thread() {
    Join();
    delete m_termMutex;
}

void Thread::Init() {
    // Reinitialising waits for any earlier thread to end before its fields are reset.
    Join();
    m_lastError = 0;
    m_running.store(false, std::memory_order_release);
    m_stop = false;
    m_data = nullptr;
    m_fn = nullptr;
    if (!m_termMutex) m_termMutex = new Mutex("TermMutex");
}

bool Thread::Start(Function fn, void* data, int priority, size_t stackBytes) {
    // Attached holds from a successful Start until Join, so a second Start fails with EBUSY.
    if (m_attached) {
        m_lastError = EBUSY;
        return false;
    }
    m_fn = fn;
    m_data = data;
    m_priority = priority;
    m_lastError = 0;
    pthread_attr_t attr;
    if (const int error = pthread_attr_init(&attr)) {
        m_lastError = error;
        return false;
    }
    if (stackBytes > 0) {
        if (stackBytes < static_cast<size_t>(PTHREAD_STACK_MIN)) stackBytes = PTHREAD_STACK_MIN;
        (void)pthread_attr_setstacksize(&attr, stackBytes);
    }
    // Set before creation so the caller sees true at once. It is reset if creation fails.
    m_running.store(true, std::memory_order_release);
    const int error = pthread_create(&m_handle, &attr, &Thread::EntryPoint, this);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        m_lastError = error;
        m_running.store(false, std::memory_order_release);
        return false;
    }
    m_attached = true;
    return true;
}

void* Thread::EntryPoint(void* record) {
    auto* self = static_cast<Thread*>(record);
    // No code on a worker may take itself for the main thread.
    Thread_SetTlsValue(TLS_SLOT_MAIN_THREAD, nullptr);
    ApplyPriority(self->m_priority);
    self->m_fn(self);
    // Cleared only after the function returns, and possibly before Join.
    self->m_running.store(false, std::memory_order_release);
    return nullptr;
}

void Thread::Join() {
    if (!m_attached) return;
    pthread_join(m_handle, nullptr);
    m_attached = false;
}

void Thread::RequestStop() {
    MutexLock lock(*m_termMutex);
    m_stop = true;
}

bool Thread::StopRequested() {
    MutexLock lock(*m_termMutex);
    return m_stop;
}

void Thread::Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void Thread_SetTlsValue(int slot, void* value) {
    if (slot >= 0 && slot < TLS_SLOT_COUNT) t_slots[slot] = value;
}

void* Thread_GetTlsValue(int slot) { return slot >= 0 && slot < TLS_SLOT_COUNT ? t_slots[slot] : nullptr; }
