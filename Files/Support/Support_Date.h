#pragma once
// The calendar clock the date values read.
#include <ctime>

// The current local date and time.
void Date_CurrentTm(std::tm* out);
// Replaces the clock (seconds since 1970) that Date_CurrentTm reads; null restores the system clock.
void Date_SetClock(std::time_t (*clock)());
