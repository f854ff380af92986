#include "Support/Support_Date.h"

namespace {
std::time_t SystemClock() { return std::time(nullptr); }
std::time_t (*g_clock)() = SystemClock;
}  // namespace

void Date_CurrentTm(std::tm* out) {
    std::time_t now = g_clock();
    localtime_r(&now, out);
}

void Date_SetClock(std::time_t (*clock)()) { g_clock = clock ? clock : SystemClock; }
