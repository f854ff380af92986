#pragma once
// The game-speed timer: holds the frames per second of games that keep one speed for the whole
// game and advances one fixed step per frame. One timer per process (g_FrameTimer).
#include <cstdint>

class FrameTimer {
public:
    // Sets the rate and restarts: accumulator 0, last tick at the clock (0 when the rate is not
    // above 0), last tick length 0, not paused.
    void SetFPS(double rate);
    // Restarts at the current rate.
    void Reset();
    // One frame: with a rate above 0 the tick time moves by the whole microseconds of
    // 1,000,000 / rate whatever the clock says; otherwise it takes the clock.
    void Tick();
    // The rate when above 0, else 1,000,000 / last tick length, else 30.
    double GetFPS() const;

    uint64_t accumulated = 0;   // microseconds, grows by each tick length unless paused
    uint64_t lastTick = 0;      // microseconds of Timer_GetMicros
    bool paused = false;
    double rate = 0.0;          // frames per second; 0 = unset
    uint64_t lastLength = 0;    // microseconds of the last tick
};

extern FrameTimer g_FrameTimer;
