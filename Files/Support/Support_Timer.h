#pragma once
// The microsecond clock of the runner: steady, 64-bit, counted from Timer_Init.
#include <cstdint>

// Starts the clock: Timer_GetMicros counts from here.
void Timer_Init();

// Microseconds since Timer_Init.
uint64_t Timer_GetMicros();

// Replaces the clock source, for tests: Timer_GetMicros then answers what the function returns,
// unchanged. Null restores the steady clock.
using TimerClockFn = uint64_t (*)();
void Timer_SetClock(TimerClockFn clock);

// The frame wait: at most 3,000,000 microseconds. The whole milliseconds above the sleep margin are
// slept; the rest is spent pumping window messages until the time has passed, to wake close to it.
void Timer_FrameSleep(uint64_t micros);
