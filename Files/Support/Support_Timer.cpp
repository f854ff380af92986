#include "Support/Support_Timer.h"

#include <time.h>

#include <chrono>
#include <thread>
#include <type_traits>

#include "Host/Host_Events.h"
#include "Services/Process.h"
#include "Services/Options.h"

namespace {
constexpr int64_t kMaxSleep = 3000000;

std::chrono::steady_clock::time_point g_start{};
static_assert(std::is_same_v<std::chrono::steady_clock::duration, std::chrono::nanoseconds>,
              "the start reading counts nanoseconds of the monotonic clock");
TimerClockFn g_clock = nullptr;

void CoarseSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TimerSleepHooks g_hooks{nullptr, nullptr, nullptr};
}  // namespace

void Timer_Init() {
    g_start = std::chrono::steady_clock::now();
    Host_UsePreciseSleeps();
}

uint64_t Timer_GetMicros() {
    if (g_clock) return g_clock();
    // The steady clock's own source read directly, one call less on a path the profiler takes
    // several times per section.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t elapsed = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec - g_start.time_since_epoch().count();
    return static_cast<uint64_t>(elapsed / 1000);
}

uint64_t Timer_StartReading() { return static_cast<uint64_t>(g_start.time_since_epoch().count()); }

void Timer_SetClock(TimerClockFn clock) { g_clock = clock; }

void Timer_SetSleepHooks(const TimerSleepHooks* hooks) { g_hooks = hooks ? *hooks : TimerSleepHooks{nullptr, nullptr, nullptr}; }

uint32_t Timer_SleepMicros(int64_t micros) {
    if (micros <= 0) return static_cast<uint32_t>(Timer_GetMicros());
    if (micros > kMaxSleep) micros = kMaxSleep;
    const uint64_t start = Timer_GetMicros();
    const uint64_t target = start + static_cast<uint64_t>(micros);
    // A negative margin would lengthen every sleep: it counts as 0.
    const int64_t margin = g_OptSleepMargin > 0 ? static_cast<int64_t>(g_OptSleepMargin) * 1000 : 0;
    const int64_t ms = (micros - margin) / 1000;
    if (ms > 0) (g_hooks.coarseSleep ? g_hooks.coarseSleep : CoarseSleep)(static_cast<uint32_t>(ms));
    auto pump = g_hooks.pump ? g_hooks.pump : Platform_ProcessMessages;
    auto wait = g_hooks.wait ? g_hooks.wait : Platform_WaitMessages;
    // The rest of the time is spent waiting for messages, so input arriving within the margin is
    // handled at once and no core is kept busy; each wait is for all the time that is left.
    for (;;) {
        pump();
        const uint64_t now = Timer_GetMicros();
        if (now >= target || now < start) return static_cast<uint32_t>(now);
        wait(static_cast<uint32_t>(target - now));
    }
}

void Timer_FrameSleep(uint64_t micros) {
    Timer_SleepMicros(micros > static_cast<uint64_t>(kMaxSleep) ? kMaxSleep : static_cast<int64_t>(micros));
}
