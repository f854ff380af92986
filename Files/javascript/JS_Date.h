#pragma once
// Date objects of the script-object runtime: time values in milliseconds since 1970-01-01 UTC held
// in a double, every field UTC. Only the constructor, now, UTC, parse and toISOString work; the other
// prototype functions throw "unimplemented function".
#include <cstdint>

struct RValue;
class CInstance;
class ZKObjectBase;

extern ZKObjectBase* g_JSDatePrototype;

// Day and time arithmetic over doubles (proleptic Gregorian calendar).
double Date_DaysInYear(double year);
double Date_DayFromYear(double year);
double Date_TimeFromYear(double year);
// The largest year whose first millisecond is at or before t: estimated from the mean year length,
// then corrected by single steps (a few at most). Non-finite t gives NaN.
double Date_YearFromTime(double t);
int Date_MonthFromTime(double t);
int Date_DateFromTime(double t);
double Date_MakeTime(double hours, double minutes, double seconds, double ms);
double Date_MakeDay(double year, double month, double date);
double Date_MakeDate(double day, double time);
double Date_TimeClip(double t);
// The time value of the fixed text form YYYY-MM-DDTHH:mm:ss:sss+hh:mm, read as far as it fits.
double JS_Date_ParseText(const char* text);
// The "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ" text of t; false when t is not finite or its year does
// not fit in 32 bits.
bool JS_Date_ISOText(double t, char* buffer, int size);

void JS_Date_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_Now(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_UTC(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_Parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Date_ToISOString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Builds Date.prototype, the Date function and the global "Date".
void JS_Date_Init();
