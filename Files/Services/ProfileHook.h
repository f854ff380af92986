#pragma once
// Profiled places in layers below the profiler (instances, sprites, script-object calls) open and
// close their sections through this pair of functions, which the profiler installs at start-up. The
// flag "profiling this frame" lives here with them, so such a place tests one byte inline and calls
// nothing while the profiler is off or was never set up.
#include <atomic>
#include <cstdint>

// Read by every profiled place; written by the profiler's frame brackets and by its enable and
// suspend calls (which the debugger's keep-alive thread may make).
extern std::atomic<bool> g_ProfilingThisFrame;

struct ProfileHooks {
    void (*open)(uint32_t category, uint32_t id) = nullptr;  // opens a section under the innermost one
    void (*close)() = nullptr;                               // closes the innermost section
};
extern ProfileHooks g_ProfileHooks;

// A section open for the scope while profiling this frame.
class ProfileHookScope {
public:
    ProfileHookScope(int category, int id) : m_on(g_ProfilingThisFrame.load(std::memory_order_relaxed)) {
        if (m_on && g_ProfileHooks.open != nullptr)
            g_ProfileHooks.open(static_cast<uint32_t>(category), static_cast<uint32_t>(id));
    }
    ~ProfileHookScope() {
        if (m_on && g_ProfilingThisFrame.load(std::memory_order_relaxed) && g_ProfileHooks.close != nullptr)
            g_ProfileHooks.close();
    }
    ProfileHookScope(const ProfileHookScope&) = delete;
    ProfileHookScope& operator=(const ProfileHookScope&) = delete;

private:
    bool m_on;
};
