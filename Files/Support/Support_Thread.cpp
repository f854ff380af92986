#include "Support/Support_Thread.h"

Thread::Thread() { Init(); }

Thread::~Thread() {
    WaitForExit();
    delete m_termMutex;
}

void Thread::Init() {
    m_lastError = 0;
    m_running = m_flag1 = m_flag2 = false;
    m_data = nullptr;
    m_fn = nullptr;
    if (!m_termMutex) m_termMutex = new Mutex("TermMutex");
}

bool Thread::Start(Function fn, void* data, int) {
    if (m_handle.joinable()) return false;
    m_fn = fn;
    m_data = data;
    m_running = true;
    m_handle = std::thread([this] {
        m_fn(m_data);
        m_termMutex->Lock();
        m_running = false;
        m_termMutex->Unlock();
    });
    return true;
}

void Thread::WaitForExit() {
    if (m_handle.joinable()) m_handle.join();
}
