#include "Support/Support_Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace {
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
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return;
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
    Join();
    m_lastError = 0;
    m_running.store(false, std::memory_order_release);
    m_stop = false;
    m_data = nullptr;
    m_fn = nullptr;
    if (!m_termMutex) m_termMutex = new Mutex("TermMutex");
}

bool Thread::Start(Function fn, void* data, int priority) {
    if (m_handle.joinable()) {
        m_lastError = EBUSY;
        return false;
    }
    m_fn = fn;
    m_data = data;
    m_lastError = 0;
    m_running.store(true, std::memory_order_release);
    try {
        m_handle = std::thread(&Thread::EntryPoint, this, priority);
    } catch (const std::system_error& e) {
        m_lastError = e.code().value();
        m_running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void Thread::EntryPoint(Thread* self, int priority) {
    // No code on a worker may take itself for the main thread.
    Thread_SetTlsValue(TLS_SLOT_MAIN_THREAD, nullptr);
    ApplyPriority(priority);
    self->m_fn(self);
    self->m_running.store(false, std::memory_order_release);
}

void Thread::Join() {
    if (m_handle.joinable()) m_handle.join();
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
