#pragma once
// The calendar clock and the date values of scripts: a date is a double counting days since
// 30 December 1899 (25569 is 1 January 1970, 00:00 UTC) with the time of day as the fraction.
// Calendar work is the C library's on 64-bit times; times before 1970 have no calendar fields.
#include <cstdint>
#include <ctime>

// The current date and time in the zone setting.
void Date_CurrentTm(std::tm* out);
// Replaces the clock (seconds since 1970) that the current-time functions read; null restores the
// system clock.
void Date_SetClock(std::time_t (*clock)());
// Seconds since 1970 from the clock.
std::time_t Date_Now();

// The zone setting: local time (the start) or UTC.
void Date_SetUTC(bool utc);
bool Date_IsUTC();

bool Date_IsLeapYear(int year);
// False for a negative year; else 1 <= month <= 12, 1 <= day <= that month's days, year >= 1970.
bool Date_IsValid(int day, int month, int year);
// second + 60 x (minute + 60 x (hour + 24 x (days of the months before + day - 1))); 0 for a
// negative year. Months from 1.
int32_t Date_SecondsIntoYear(int year, int month, int day, int hour, int minute, int second);
int Date_DaysInMonth(int month, int year);   // month from 1

// (t + 0.5) / 86400 + 25569: the half second keeps the way back on the same second.
double Date_FromUnix(int64_t t);
// The calendar fields of a date in UTC or local time; false for a time before 1970 (or one the
// library cannot take).
bool Date_ToTm(double date, bool utc, std::tm* out);
// The fields through timegm (UTC) or mktime; -1 for results before 1970 or out of range.
int64_t Date_FromTm(std::tm* fields, bool utc);
