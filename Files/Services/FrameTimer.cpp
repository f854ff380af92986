#include "Services/FrameTimer.h"

#include "Support/Support_Timer.h"

FrameTimer g_FrameTimer;

namespace {
// Whole microseconds of one frame at a positive rate; a rate so small that the step does not fit
// in 64 bits saturates instead of converting out of range.
uint64_t StepMicros(double rate) {
    double step = 1000000.0 / rate;
    if (!(step < 18446744073709551616.0)) return UINT64_MAX;
    return static_cast<uint64_t>(step);
}
}

void FrameTimer::SetFPS(double r) {
    rate = r;
    accumulated = 0;
    lastTick = r > 0.0 ? Timer_GetMicros() : 0;
    lastLength = 0;
    paused = false;
}

void FrameTimer::Reset() { SetFPS(rate); }

void FrameTimer::Tick() {
    uint64_t now = rate > 0.0 ? lastTick + StepMicros(rate) : Timer_GetMicros();
    uint64_t length = now - lastTick;
    if (!paused) accumulated += length;
    lastTick = now;
    lastLength = length;
}

double FrameTimer::GetFPS() const {
    if (rate > 0.0) return rate;
    if (lastLength > 0) return 1000000.0 / static_cast<double>(lastLength);
    return 30.0;
}
