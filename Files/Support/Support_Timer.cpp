#include "Support/Support_Timer.h"

#include <chrono>

namespace {
std::chrono::steady_clock::time_point g_start{};
TimerClockFn g_clock = nullptr;
}

void Timer_Init() { g_start = std::chrono::steady_clock::now(); }

uint64_t Timer_GetMicros() {
    if (g_clock) return g_clock();
    auto elapsed = std::chrono::steady_clock::now() - g_start;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void Timer_SetClock(TimerClockFn clock) { g_clock = clock; }
