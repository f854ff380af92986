#include "Support/Support_Timer.h"

#include <chrono>
#include <thread>

#include "Runner/Runner_Main.h"
#include "Runner/Runner_Options.h"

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

void Timer_FrameSleep(uint64_t micros) {
    if (micros == 0) return;
    if (micros > 3000000) micros = 3000000;
    const uint64_t deadline = Timer_GetMicros() + micros;
    const uint64_t margin = g_OptSleepMargin > 0 ? static_cast<uint64_t>(g_OptSleepMargin) * 1000 : 0;
    if (micros > margin) std::this_thread::sleep_for(std::chrono::milliseconds((micros - margin) / 1000));
    while (Timer_GetMicros() < deadline) {
        Platform_ProcessMessages();
        std::this_thread::yield();
    }
}
