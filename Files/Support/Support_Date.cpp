/*
 * Keeps a replaceable clock and a zone setting as file state, and converts between seconds since
 * 1970, calendar fields and day-count dates. Date_Now and Date_CurrentTm read the clock, but only
 * Date_CurrentTm follows the zone setting; Date_ToTm and Date_FromTm take the zone as an argument.
 */
#include "Support/Support_Date.h"

#include <cmath>

namespace {
std::time_t SystemClock() { return std::time(nullptr); }
std::time_t (*g_clock)() = SystemClock;
bool g_utc = false;

constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

std::time_t Date_Now() { return g_clock(); }

void Date_CurrentTm(std::tm* out) {
    const std::time_t now = g_clock();
    if (g_utc) gmtime_r(&now, out);
    else localtime_r(&now, out);
}

// A null argument falls back to the system clock, so g_clock is never null and its readers call it
// unchecked.
void Date_SetClock(std::time_t (*clock)()) { g_clock = clock ? clock : SystemClock; }

void Date_SetUTC(bool utc) { g_utc = utc; }
bool Date_IsUTC() { return g_utc; }

// 1900 is not a leap year, because it divides by 100; 2000 is, because it divides by 400.
bool Date_IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int Date_DaysInMonth(int month, int year) {
    if (month < 1 || month > 12) return 0;
    return month == 2 && Date_IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

bool Date_IsValid(int day, int month, int year) {
    if (year < 1970 || month < 1 || month > 12) return false;
    return day >= 1 && day <= Date_DaysInMonth(month, year);
}

int32_t Date_SecondsIntoYear(int year, int month, int day, int hour, int minute, int second) {
    if (year < 0 || month < 1 || month > 12) return 0;
    // For 1 March 2024 this is 59 days plus one leap day, so midnight gives 60 x 86400 = 5184000
    // seconds.
    int days = kDaysBefore[month - 1] + (month > 2 && Date_IsLeapYear(year) ? 1 : 0);
    const int64_t total = second + 60 * (minute + 60 * (hour + 24 * (static_cast<int64_t>(days) + day - 1)));
    return static_cast<int32_t>(total);
}

// For t = 0 the date is 25569 + 0.5/86400, and Date_ToTm turns it back into 0.5 seconds, which
// truncates to 0. A result landing just under a whole second would lose that second.
double Date_FromUnix(int64_t t) { return (static_cast<double>(t) + 0.5) / 86400.0 + 25569.0; }

bool Date_ToTm(double date, bool utc, std::tm* out) {
    const double seconds = std::trunc((date - 25569.0) * 86400.0);
    // Times before 1970 have no calendar fields; NaN and times past 64 bits none either.
    if (!(seconds >= 0.0 && seconds < 9.2e18)) return false;
    const std::time_t s = static_cast<std::time_t>(seconds);
    return (utc ? gmtime_r(&s, out) : localtime_r(&s, out)) != nullptr;
}

int64_t Date_FromTm(std::tm* fields, bool utc) {
    const std::time_t t = utc ? timegm(fields) : mktime(fields);
    return t < 0 ? -1 : static_cast<int64_t>(t);
}
