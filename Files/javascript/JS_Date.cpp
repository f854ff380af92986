/*
 * Implements the script Date object on a millisecond time value counted from 1970, with the
 * calendar arithmetic kept in doubles. The Date_ helpers turn years, months and days into day
 * numbers and back. MakeDateValue chains them for the constructor and UTC, and JS_Date_ParseText
 * and JS_Date_ISOText read and write the ISO-like text form. A date is a plain object with
 * g_JSDatePrototype as its prototype, className "Date" and a real "[[PrimitiveValue]]".
 * JS_Date_Init must run before any date is made, because it creates that prototype and publishes
 * the constructor.
 */
#include "javascript/JS_Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Object.h"

ZKObjectBase* g_JSDatePrototype = nullptr;

namespace {
constexpr double kMsPerDay = 86400000.0;
constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerSecond = 1000.0;
// 8.64e15 ms is 100,000,000 days on either side of 1970; Date_TimeClip turns anything beyond that
// into NaN.
constexpr double kMaxTime = 8.64e15;
// The mean Gregorian year in milliseconds (365.2425 days).
constexpr double kMsPerMeanYear = 31556952000.0;

// The result is never negative for a positive b: Modulo(-1, 24) is 23, so times before 1970 still
// give hours in range.
double Modulo(double a, double b) {
    double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

// std::time gives whole seconds, so "now" always has a zero millisecond part.
double CalendarNow() { return static_cast<double>(std::time(nullptr)) * 1000.0; }

bool IsLeap(double year) { return Date_DaysInYear(year) == 366; }

// These are the day-of-year each month starts on in a common year; leap years add one from March
// (index 2) onward.
const int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

double MakeDateValue(double year, double month, double date, double hours, double minutes, double seconds, double ms) {
    // Two-digit years 0 to 99 mean 1900 to 1999, so 5 becomes 1905. NaN is left as it is.
    if (!std::isnan(year) && year >= 0 && year <= 99) year += 1900;
    double day = Date_MakeDay(year, month, date);
    double time = Date_MakeTime(hours, minutes, seconds, ms);
    return Date_TimeClip(Date_MakeDate(day, time));
}

ZKObjectBase* CreateDate(RValue& result, double time) {
    // result's old content is released before it receives the new object.
    RValue_Free(&result);
    ZKObjectBase* date = JS_NewPlainObject(&result);
    date->prototype = g_JSDatePrototype;
    date->className = "Date";
    date->AddRealProperty("[[PrimitiveValue]]", time, 0);
    return date;
}
}  // namespace

double Date_DaysInYear(double y) {
    // Gregorian rule: 1900 gives 365, 2000 gives 366, 2024 gives 366.
    return (std::fmod(y, 4) == 0 && std::fmod(y, 100) != 0) || std::fmod(y, 400) == 0 ? 366 : 365;
}

double Date_DayFromYear(double y) {
    // Day number of 1 January of year y: 2000 gives 10950 + 7 - 0 + 0 = 10957, and 1969 gives
    // -365.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double Date_TimeFromYear(double y) { return kMsPerDay * Date_DayFromYear(std::floor(y)); }

double Date_YearFromTime(double t) {
    if (!std::isfinite(t)) return NAN;
    // Stepping one year at a time from 1970 would take 300,000 steps for 1e16 and never end for 1e300:
    // the mean year lands within a year or two, and the two stepping rules finish it. Far outside any
    // 32-bit year the doubles cannot tell neighbouring years apart; the estimate is the answer there.
    double y = 1970 + std::floor(t / kMsPerMeanYear);
    if (std::fabs(y) > 1e12) return y;
    while (Date_TimeFromYear(y + 1) <= t) ++y;
    while (Date_TimeFromYear(y) > t) --y;
    return y;
}

int Date_MonthFromTime(double t) {
    double year = Date_YearFromTime(t);
    // d is the zero-based day within the year.
    double d = std::floor(t / kMsPerDay) - Date_DayFromYear(year);
    int leap = IsLeap(year) ? 1 : 0;
    if (d >= 0 && d < 31) return 0;
    for (int m = 1; m < 12; ++m) {
        // Trace for 1 March 2000 (d 60, leap 1): m 1 spans 31 to 60, which excludes 60; m 2 spans
        // 59+1 = 60 to 90+1 = 91, so the month is 2.
        double end = m == 11 ? 365 + leap : kMonthStart[m + 1] + leap;
        if (d >= kMonthStart[m] + (m >= 2 ? leap : 0) && d < end) return m;
    }
    // -1 when d fits no month, which can happen for years past 1e12 where the estimate is not
    // corrected. Date_DateFromTime turns this into 0.
    return -1;
}

int Date_DateFromTime(double t) {
    double year = Date_YearFromTime(t);
    double d = std::floor(t / kMsPerDay) - Date_DayFromYear(year);
    int leap = IsLeap(year) ? 1 : 0;
    int month = Date_MonthFromTime(t);
    if (month < 0) return 0;
    // Continuing the example: 60 - 59 - 1 + 1 gives day 1.
    return static_cast<int>(d) - kMonthStart[month] - (month >= 2 ? leap : 0) + 1;
}

double Date_MakeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) return NAN;
    // Each part is floored on its own, so 1.5 hours counts as 1 hour, and any non-finite part
    // makes the whole time NaN.
    return std::floor(h) * kMsPerHour + std::floor(m) * kMsPerMinute + std::floor(s) * kMsPerSecond + std::floor(ms);
}

double Date_MakeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return NAN;
    double y = std::floor(year), m = std::floor(month);
    // Months carry into the year: year 2000, month 13 gives ym 2001 and mn 1 (31 days in). Month
    // -1 gives ym 1999 and mn 11.
    double ym = y + std::floor(m / 12);
    int mn = static_cast<int>(Modulo(m, 12));
    double days = kMonthStart[mn] + (mn >= 2 && IsLeap(ym) ? 1 : 0);
    return std::floor((Date_TimeFromYear(ym) + days * kMsPerDay) / kMsPerDay) + std::floor(date) - 1;
}

double Date_MakeDate(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return NAN;
    return day * kMsPerDay + time;
}

double Date_TimeClip(double t) {
    // Finite times within range lose their fraction by flooring, so -0.5 becomes -1.
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return NAN;
    return std::floor(t);
}

double JS_Date_ParseText(const char* text) {
    // Missing fields default to 1970-01-01T00:00:00.000. The month in the text is 1-based and is
    // made 0-based when passed to Date_MakeDay.
    double fields[7] = {1970, 1, 1, 0, 0, 0, 0};
    double offset[2] = {0, 0};
    double sign = 1;
    const char* p = text ? text : "";
    // Reads n digits into *out; false (nothing read) when they are not all there.
    auto digits = [&p](int n, double* out) {
        double v = 0;
        for (int i = 0; i < n; ++i) {
            if (p[i] < '0' || p[i] > '9') return false;
            v = v * 10 + (p[i] - '0');
        }
        p += n;
        *out = v;
        return true;
    };
    auto literal = [&p](char c) {
        if (*p != c) return false;
        ++p;
        return true;
    };
    static const int kWidth[7] = {4, 2, 2, 2, 2, 2, 3};
    static const char kBefore[7] = {0, '-', '-', 'T', ':', ':', ':'};
    // Parsing stops at the first mismatch, keeping the fields already read and the defaults for
    // the rest: "2020-05" gives year 2020, month 5, day 1.
    bool whole = true;
    for (int i = 0; i < 7 && whole; ++i)
        whole = (kBefore[i] == 0 || literal(kBefore[i])) && digits(kWidth[i], &fields[i]);
    // An offset is read only after all seven fields, milliseconds included, have matched; its
    // minutes are optional after ':'.
    if (whole && (*p == '+' || *p == '-')) {
        double s = *p == '-' ? -1 : 1;
        ++p;
        // The sign takes effect only when two hour digits follow it.
        if (digits(2, &offset[0])) {
            sign = s;
            if (literal(':')) digits(2, &offset[1]);
        }
    }
    double day = Date_MakeDay(fields[0], fields[1] - 1, fields[2]);
    double time = Date_MakeTime(fields[3], fields[4], fields[5], fields[6]);
    // The sum is not passed through Date_TimeClip, so text values are not range-limited here.
    if (!std::isfinite(day) || !std::isfinite(time)) return NAN;
    return day * kMsPerDay + time + sign * Date_MakeTime(offset[0], offset[1], 0, 0);
}

bool JS_Date_ISOText(double t, char* buffer, int size) {
    double year = Date_YearFromTime(t);
    // The year must fit an int for the printf conversion; NaN and infinite times give false.
    if (!std::isfinite(t) || std::isnan(year) || year < -2147483648.0 || year > 2147483647.0) return false;
    // t 0 prints "1970-01-01T00:00:00.000Z"; years past four digits print in full.
    std::snprintf(buffer, static_cast<size_t>(size), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(year),
                  Date_MonthFromTime(t) + 1, Date_DateFromTime(t),
                  static_cast<int>(Modulo(std::floor(t / kMsPerHour), 24)),
                  static_cast<int>(Modulo(std::floor(t / kMsPerMinute), 60)),
                  static_cast<int>(Modulo(std::floor(t / kMsPerSecond), 60)), static_cast<int>(Modulo(t, 1000)));
    return true;
}

void JS_Date_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double time;
    if (argc == 0) {
        time = CalendarNow();
    } else if (argc == 1) {
        if (RValue_Kind(&args[0]) == VALUE_STRING) time = JS_Date_ParseText(RValue_GetCString(&args[0]));
        else time = ZKGetReal(args, 0);   // one number is taken as it is, not clipped
    } else {
        // The day defaults to 1, so new Date(2020, 0) is 1 January.
        double f[7] = {0, 0, 1, 0, 0, 0, 0};
        for (int i = 0; i < argc && i < 7; ++i) f[i] = ZKGetReal(args, i);
        // Reading the arguments can raise an exception; in that case the time is 0, but the date
        // object is still created.
        time = JS_ExceptionActive() ? 0 : MakeDateValue(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    }
    CreateDate(result, time);
}

void JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue date = RValue_MakeUndefined();
    JS_Date_Construct(date, self, other, argc, args);
    RValue text = RValue_MakeUnset();
    // When the string conversion fails, result is left as it was and only the temporary date is
    // released.
    if (F_JS_ToString(&text, &date) == 0) {
        RValue_Free(&result);
        result = text;
    }
    RValue_Free(&date);
}

void JS_Date_Now(RValue& result, CInstance*, CInstance*, int, RValue*) { JS_SetResultNumber(result, CalendarNow()); }

void JS_Date_UTC(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double f[7] = {0, 0, 1, 0, 0, 0, 0};
    // Same arguments and defaults as the constructor's form with several arguments, but the answer
    // is the number, not an object.
    for (int i = 0; i < argc && i < 7; ++i) f[i] = ZKGetReal(args, i);
    JS_SetResultNumber(result, MakeDateValue(f[0], f[1], f[2], f[3], f[4], f[5], f[6]));
}

void JS_Date_Parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKStringArg text = ZKGetString(argc, args, 0);
    JS_SetResultNumber(result, JS_Date_ParseText(text.c_str()));
}

void JS_Date_ToISOString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    RValue own = RValue_MakeUnset();
    // self is read as the date object. A missing or non-real "[[PrimitiveValue]]" leads to the
    // RangeError below.
    if (object) JS_GetOwnProperty(object, &own, "[[PrimitiveValue]]");
    char buffer[1024];
    if (RValue_Kind(&own) != VALUE_REAL || !JS_Date_ISOText(own.val, buffer, sizeof buffer))
        return JS_ThrowRangeError("NoMessage");
    JS_SetResultText(result, buffer);
}

void JS_Date_Init() {
    constexpr uint32_t kMethodFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    RValue prototypeValue;
    ZKObjectBase* prototype = JS_NewPlainObject(&prototypeValue);
    prototype->className = "Date";
    // Set before any date can be made. CreateDate reads this global, so dates made before
    // JS_Date_Init would get a null prototype.
    g_JSDatePrototype = prototype;
    static const char* const kNames[] = {
        "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString",
        "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate",
        "getDay", "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds",
        "getUTCSeconds", "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime",
        "setMilliseconds", "setUTCMilliseconds", "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes",
        "setHours", "setUTCHours", "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear",
        "setUTCFullYear", "toUTCString", "toISOString", "toJSON"};
    for (const char* name : kNames) {
        bool iso = std::string_view(name) == "toISOString";
        // Only toISOString gets a working handler; every other listed name is registered with
        // JS_Unimplemented.
        JS_AddMethod(prototype, name, iso ? JS_Date_ToISOString : JS_Unimplemented, 0, kMethodFlags);
    }
    // A native function with length 7; calling it without new goes to JS_Date_Call, which answers
    // a string.
    CScriptRef* constructor = JS_CreateNativeFunction(JS_Date_Call, 7, false);
    constructor->construct = JS_Date_Construct;
    // The constructor's linked slot is pointed at the prototype, with configurable and writable
    // flags.
    if (RValue* link = constructor->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(prototype);
        link->flags = kMethodFlags;
    }
    prototype->AddObjectProperty("constructor", constructor, 0);
    JS_AddMethod(constructor, "now", JS_Date_Now, 0, 0);
    JS_AddMethod(constructor, "UTC", JS_Date_UTC, 7, 0);
    JS_AddMethod(constructor, "parse", JS_Date_Parse, 0, 0);
    // Without a global object the constructor is created but not published as "Date".
    if (g_pGlobal) g_pGlobal->AddObjectProperty("Date", constructor, 0);
}
