#pragma once
// The microsecond clock of the runner: steady, 64-bit, counted from Timer_Init.
#include <cstdint>

// Starts the clock: Timer_GetMicros counts from here.
void Timer_Init();

// Microseconds since Timer_Init.
uint64_t Timer_GetMicros();
// The steady clock's raw count (its own ticks) taken at Timer_Init.
uint64_t Timer_StartReading();

// Replaces the clock source, for tests: Timer_GetMicros then answers what the function returns,
// unchanged. Null restores the steady clock.
using TimerClockFn = uint64_t (*)();
void Timer_SetClock(TimerClockFn clock);

// Waits, then answers the clock reading at which it stopped (low 32 bits). Waits of 0 or less return
// at once; waits from 3,000,000 microseconds on are cut to that. The whole milliseconds of the wait
// above the sleep margin (never below 0) are slept in one piece; the rest is spent handling window
// messages and waiting for the next one with the time that remains, until the target. A clock
// reading earlier than the start (the clock stepped back) ends the wait.
uint32_t Timer_SleepMicros(int64_t micros);

// The frame wait: Timer_SleepMicros.
void Timer_FrameSleep(uint64_t micros);

// What the sleep does besides reading the clock, for tests: the coarse sleep (milliseconds), the
// message pump, and the wait for the next message (at most the microseconds given). Null members
// keep the runner's own; null restores all three.
struct TimerSleepHooks {
    void (*coarseSleep)(uint32_t milliseconds);
    void (*pump)();
    void (*wait)(uint32_t micros);
};
void Timer_SetSleepHooks(const TimerSleepHooks* hooks);
