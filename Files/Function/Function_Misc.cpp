/*
 * Implements the miscellaneous script built-ins: event dispatch, debug output and debug commands,
 * alarms, variable access by name, dates, game speed, external library calls, and window and
 * clipboard access. Each built-in reads its arguments with the ZKGet helpers, hands the work to an
 * engine module, and writes the script's return value into result. Function_Misc_Init adds them
 * all, and the order of its calls fixes each built-in's table index. The date built-ins share one
 * zone setting through Date_IsUTC, which Fields and CreateDate read. The date increments always
 * work in UTC.
 */
#include "Function/Function_Misc.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Code/Code_StringHelpers.h"
#include "Code/VM.h"
#include "Debug/Debug_Callstack.h"
#include "Debug/Debug_Tags.h"
#include "Debug/Debug_Link.h"
#include "Function/Function_Families.h"
#include "Function/Function_Math.h"
#include "Code/Code_Result.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Window/HostWindow.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Iterator.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Event.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Support/Host/Support_DLLM.h"
#include "Support/Host/Support_System.h"
#include "Support/Support_Date.h"
#include "Support/Support_Text.h"
#include "Variable/Variable_ByName.h"

namespace {
// User events are "other" events shifted by this base, so user event 0 runs other-event 10 and
// user event 5 runs other-event 15.
constexpr int kUserEventBase = 10;
}  // namespace

// A string value prints its own text. Any other kind is first converted into a new block, and only
// that block is freed at the end.
void Debug_ShowMessage(const RValue* value) {
    char* built = nullptr;
    const char* text = RValue_Kind(value) == VALUE_STRING ? RValue_GetCString(value) : nullptr;
    if (!text) text = built = RValue_ToNewText(value);
    // With kPiece 1023, a length of 2046 gives (2045 / 1023) = 1 full piece plus a last piece of
    // 1023 characters. Subtracting 1 before dividing keeps the last piece from ever being empty.
    const size_t length = std::strlen(text);
    // The console cuts longer lines, so long texts go out in pieces with the line end on the last.
    constexpr size_t kPiece = 1023;
    if (length <= 1024) {
        main_csol->Output("%s\n", text);
    } else {
        const size_t pieces = (length - 1) / kPiece;
        for (size_t i = 0; i < pieces; ++i) main_csol->Output("%.*s", static_cast<int>(kPiece), text + i * kPiece);
        main_csol->Output("%s\n", text + pieces * kPiece);
    }
    // The tag always carries the whole text, however many console pieces it was split into.
    if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_MESSAGE, "%s", text);
    MM_Free(built);
}

void F_EventUser(CInstance* self, CInstance* other, int n) {
    Instance_PerformEvent(self, other, EVENT_OTHER, n + kUserEventBase);
}

// Climbs from the object whose handler runs now, so a nested call climbs one level further.
void F_EventInherited(CInstance* self, CInstance* other) {
    // Nothing runs when no valid object is handling an event now, or when that object has no valid
    // parent.
    if (!Object_Exists(event_object)) return;
    const int parent = Object_Lookup(event_object)->parentIndex;
    if (!Object_Exists(parent)) return;
    Instance_PerformObjectEvent(self, other, parent, event_type, event_number);
}

// Type 0 takes frames per second and type 1 takes microseconds per frame, so 16666.67 under type 1
// gives 1000000 / 16666.67 = 60 fps. Zero sets 0 for either type before any division happens. Any
// other type leaves the rate unchanged.
void Game_SetSpeed(double value, int type) {
    if (value < 0.0) {
        Error_Show("game_set_speed() - game time can't run backwards", false);
        return;
    }
    if (value == 0.0) g_FrameTimer.SetFPS(0.0);
    else if (type == 0) g_FrameTimer.SetFPS(value);
    else if (type == 1) g_FrameTimer.SetFPS(1000000.0 / value);
}

// A rate that is zero, negative or NaN fails the test and gives 0. Type 0 returns the rate, and
// every other type returns microseconds per frame, so a rate of 60 gives 16666.67.
double Game_GetSpeed(int type) {
    const double rate = g_FrameTimer.rate;
    if (!(rate > 0.0)) return 0.0;
    return type == 0 ? rate : 1000000.0 / rate;
}

// The text is logged before matching, so unknown commands are still recorded.
void Debug_Event(const char* text) {
    MemoryManager::LogEvent("%s", text);
    // compared is the count of leading characters that must match, so any text that starts with
    // those characters selects the command. For example, "DumpMe" followed by anything triggers
    // the memory dump.
    struct Command {
        const char* text;
        size_t compared;
        void (*act)();
    };
    static const Command kCommands[] = {
        {"DumpMemory", 6, [] { MemoryManager::PrintTotal(); }},
        {"VMTraceOn", 9, [] { g_OptVMTrace = true; }},
        {"VMTraceOff", 10, [] { g_OptVMTrace = false; }},
        {"VMBadRefsIgnore", 15, [] { g_VMBadRefsIgnore = true; }},
        {"VMBadRefsCrash", 14, [] { g_VMBadRefsIgnore = false; }},
        {"MultithreadGCOn", 15, [] { g_GCMultithreaded = true; }},
        {"MultithreadGCOff", 15, [] { g_GCMultithreaded = false; }},
        {"SaveGif", 7, [] {}},
    };
    // Entries are tried in table order, and only the first match acts.
    for (const Command& c : kCommands) {
        if (std::strncmp(text, c.text, c.compared) == 0) {
            c.act();
            break;
        }
    }
    if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_MESSAGE, "%s", text);
}

namespace {

void SetReal(RValue& result, double d) { Function_SetReal(result, d); }

// --- events ---

ZK_BUILTIN_SELF_OTHER(F_EventInheritedBuiltin) {
    (void)result;
    (void)args;
    F_EventInherited(self, other);
}

ZK_BUILTIN_SELF_OTHER(F_EventPerform) {
    (void)result;
    // The first argument is the event type and the second is the event number within that type.
    const int type = ZKGetInt32(args, 0), number = ZKGetInt32(args, 1);
    Instance_PerformEvent(self, other, type, number);
}

ZK_BUILTIN_SELF_OTHER(F_EventUserBuiltin) {
    (void)result;
    F_EventUser(self, other, ZKGetInt32(args, 0));
}

// Runs the given object's handler for that event on self, with other passed through.
ZK_BUILTIN_SELF_OTHER(F_EventPerformObject) {
    (void)result;
    const int object = ZKGetInt32(args, 0), type = ZKGetInt32(args, 1), number = ZKGetInt32(args, 2);
    Instance_PerformObjectEvent(self, other, object, type, number);
}

// --- debug output ---

ZK_BUILTIN(F_ShowDebugMessage) {
    (void)result;
    Debug_ShowMessage(&args[0]);
}

ZK_BUILTIN(F_ShowDebugOverlay) {
    (void)result;
    // Only the bit with value 2 changes; the other overlay flags keep their state.
    if (ZKGetBool(args, 0)) g_OptDebugOverlayFlags |= 2;
    else g_OptDebugOverlayFlags &= ~2;
}

ZK_BUILTIN(F_DebugEvent) {
    (void)result;
    ZKStringArg text = ZKGetString(args, 0);
    // A missing string becomes empty text. It matches no command but is still logged and tagged.
    Debug_Event(text ? text.c_str() : "");
}

ZK_BUILTIN(F_DebugGetCallstack) {
    (void)args;
    Debug_GetCallstack(&result);
}

// --- alarms and variables ---

ZK_BUILTIN_SELF(F_AlarmSet) {
    (void)result;
    const int n = ZKGetInt32(args, 0), steps = ZKGetInt32(args, 1);
    // A call with no self instance sets nothing.
    if (self) self->SetAlarm(n, steps);
}

ZK_BUILTIN_SELF(F_AlarmGet) {
    const int n = ZKGetInt32(args, 0);
    // With no self instance the result is -1.
    SetReal(result, self ? self->GetAlarm(n) : -1);
}

ZK_BUILTIN(F_VariableGlobalExists) {
    ZKStringArg name = ZKGetString(args, 0);
    bool exists = Variable_GlobalExists(name.c_str());
    // Releases whatever result held before the boolean replaces it.
    RValue_Free(&result);
    result = RValue_MakeBool(exists);
}

ZK_BUILTIN(F_VariableGlobalGet) {
    ZKStringArg name = ZKGetString(args, 0);
    Variable_GlobalGet(name.c_str(), &result);
}

ZK_BUILTIN(F_VariableGlobalSet) {
    ZKStringArg name = ZKGetString(args, 0);
    Variable_GlobalSet(name.c_str(), &args[1]);
}

ZK_BUILTIN_SELF_OTHER(F_VariableInstanceExists) {
    const int target = ZKGetInt32(args, 0);
    ZKStringArg name = ZKGetString(args, 1);
    bool exists = false;
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other);
    // Walks every instance the target selects, skipping those flagged marked or deactivated. It
    // stops at the first one that has the variable.
    for (CInstance* p; !exists && (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        exists = !p->marked && !p->deactivated && Variable_InstanceHas(p, name.c_str());
    RValue_Free(&result);
    result = RValue_MakeBool(exists);
}

// The first argument is an instance id: -1 finds none.
ZK_BUILTIN(F_VariableInstanceGet) {
    // The id goes straight to the lookup, so an id that matches no instance reaches
    // Variable_InstanceGet as whatever the lookup returns.
    const int id = ZKGetInt32(args, 0);
    ZKStringArg name = ZKGetString(args, 1);
    Variable_InstanceGet(Instance_FindById(id), name.c_str(), &result);
}

ZK_BUILTIN(F_VariableInstanceSet) {
    (void)result;
    const int id = ZKGetInt32(args, 0);
    ZKStringArg name = ZKGetString(args, 1);
    Variable_InstanceSet(Instance_FindById(id), name.c_str(), &args[2]);
}

ZK_BUILTIN(F_VariableInstanceGetNames) { Variable_InstanceNames(Instance_FindById(ZKGetInt32(args, 0)), &result); }

// --- dates ---

// The calendar fields of a date in the zone setting; false before 1970.
bool Fields(const RValue* args, std::tm* tm) { return Date_ToTm(ZKGetReal(args, 0), Date_IsUTC(), tm); }

ZK_BUILTIN(F_DateCurrent) {
    (void)args;
    // The current-date, current-time and current-datetime built-ins all use this, so each returns
    // the full date and time.
    SetReal(result, Date_FromUnix(Date_Now()));
}

// Turns script calendar fields into a date value in the current zone setting. Values with t below
// zero still go on to be converted after the error call.
double CreateDate(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so month 1 is stored as 0 and year Y as Y
    // - 1900.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 leaves daylight saving undecided for the conversion instead of forcing it on or off.
    tm.tm_isdst = -1;
    const int64_t t = Date_FromTm(&tm, Date_IsUTC());
    if (t < 0) ZKError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return Date_FromUnix(t);
}

ZK_BUILTIN(F_DateCreateDatetime) {
    int v[6];
    // Arguments arrive as year, month, day, hour, minute, second.
    for (int i = 0; i < 6; ++i) v[i] = ZKGetInt32(args, i);
    SetReal(result, CreateDate(v[0], v[1], v[2], v[3], v[4], v[5]));
}

ZK_BUILTIN(F_DateCreateDate) {
    SetReal(result, CreateDate(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2), 0, 0, 0));
}

// A time of day alone is anchored to 2 January 1970 in the zone setting, the first day every zone
// can express after 1970 began.
ZK_BUILTIN(F_DateCreateTime) {
    SetReal(result, CreateDate(1970, 1, 2, ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2)));
}

// Accepts hours 0..23 and minutes and seconds 0..59, so a second of 60 is invalid.
bool ValidTime(int hour, int minute, int second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

ZK_BUILTIN(F_DateValidDatetime) {
    int v[6];
    for (int i = 0; i < 6; ++i) v[i] = ZKGetInt32(args, i);
    // Date_IsValid takes day, month, year, the reverse of the script order.
    SetReal(result, Date_IsValid(v[2], v[1], v[0]) && ValidTime(v[3], v[4], v[5]) ? 1 : 0);
}

ZK_BUILTIN(F_DateValidDate) {
    SetReal(result, Date_IsValid(ZKGetInt32(args, 2), ZKGetInt32(args, 1), ZKGetInt32(args, 0)) ? 1 : 0);
}

ZK_BUILTIN(F_DateValidTime) {
    SetReal(result, ValidTime(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2)) ? 1 : 0);
}

// The date arithmetic works in UTC whatever the setting.
template <int std::tm::*Field, int Scale>
void F_DateInc(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm tm{};
    const double date = ZKGetReal(args, 0);
    const int32_t amount = ZKGetInt32(args, 1);
    if (!Date_ToTm(date, true, &tm)) return SetReal(result, -1);
    // The sum is done in 64 bits so that amount * Scale cannot overflow int32 before being
    // narrowed back, as with 2147483647 * 7.
    tm.*Field = static_cast<int>(static_cast<int64_t>(tm.*Field) + static_cast<int64_t>(amount) * Scale);
    SetReal(result, Date_FromUnix(Date_FromTm(&tm, true)));
}

// A calendar field, or -1 before 1970.
template <typename Read>
void FieldOr(RValue& result, const RValue* args, double none, Read read) {
    std::tm tm{};
    SetReal(result, Fields(args, &tm) ? read(tm) : none);
}

// Day and week counts pass tm_mday one higher than the date's own day, while hour, minute and
// second counts pass it unchanged.
int32_t IntoYear(const std::tm& tm, int dayOffset) {
    return Date_SecondsIntoYear(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday + dayOffset, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

ZK_BUILTIN(F_DateGetYear) { FieldOr(result, args, -1, [](const std::tm& t) { return t.tm_year + 1900.0; }); }
ZK_BUILTIN(F_DateGetMonth) { FieldOr(result, args, -1, [](const std::tm& t) { return t.tm_mon + 1.0; }); }
ZK_BUILTIN(F_DateGetWeek) {
    // Whole days come from integer division before the division by 7 and the floor, so 20 days
    // gives 2.
    FieldOr(result, args, -1, [](const std::tm& t) { return std::floor((IntoYear(t, 1) / 86400) / 7.0); });
}
ZK_BUILTIN(F_DateGetDay) { FieldOr(result, args, -1, [](const std::tm& t) { return static_cast<double>(t.tm_mday); }); }
ZK_BUILTIN(F_DateGetHour) { FieldOr(result, args, -1, [](const std::tm& t) { return static_cast<double>(t.tm_hour); }); }
ZK_BUILTIN(F_DateGetMinute) { FieldOr(result, args, -1, [](const std::tm& t) { return static_cast<double>(t.tm_min); }); }
ZK_BUILTIN(F_DateGetSecond) { FieldOr(result, args, -1, [](const std::tm& t) { return static_cast<double>(t.tm_sec); }); }
ZK_BUILTIN(F_DateGetWeekday) { FieldOr(result, args, -1, [](const std::tm& t) { return static_cast<double>(t.tm_wday); }); }
// Integer division truncates, so partial days, hours and minutes are dropped.
ZK_BUILTIN(F_DateGetDayOfYear) { FieldOr(result, args, 0, [](const std::tm& t) { return IntoYear(t, 1) / 86400; }); }
ZK_BUILTIN(F_DateGetHourOfYear) { FieldOr(result, args, 0, [](const std::tm& t) { return IntoYear(t, 0) / 3600; }); }
ZK_BUILTIN(F_DateGetMinuteOfYear) { FieldOr(result, args, 0, [](const std::tm& t) { return IntoYear(t, 0) / 60; }); }
ZK_BUILTIN(F_DateGetSecondOfYear) { FieldOr(result, args, 0, [](const std::tm& t) { return IntoYear(t, 0); }); }

template <int Numerator, int Denominator>
void F_DateSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Date values count days, so the span is scaled from days. A difference of 1.5 gives 36 hours
    // or 2160 minutes, and the order of the two arguments does not matter.
    const double span = std::fabs(ZKGetReal(args, 0) - ZKGetReal(args, 1));
    SetReal(result, span * Numerator / Denominator);
}

// The absolute difference makes both spans non-negative.
ZK_BUILTIN(F_DateYearSpan) { SetReal(result, std::fabs(ZKGetReal(args, 0) - ZKGetReal(args, 1)) * 0.0027378507871321013); }
ZK_BUILTIN(F_DateMonthSpan) { SetReal(result, std::fabs(ZKGetReal(args, 0) - ZKGetReal(args, 1)) * 0.03285420944558522); }

// NaN fails both tests and compares as -1.
int Compare(double a, double b) { return a == b ? 0 : a > b ? 1 : -1; }
// The whole days of a date as int32 (saturated; NaN gives 0), and its time of day.
int32_t DayOf(double d) {
    if (!(d == d)) return 0;
    return static_cast<int32_t>(std::fmax(std::fmin(d, 2147483647.0), -2147483648.0));
}
// The fraction keeps the date's sign, so -1.25 gives -0.25.
double TimeOf(double d) { return d - std::trunc(d); }

ZK_BUILTIN(F_DateCompareDatetime) { SetReal(result, Compare(ZKGetReal(args, 0), ZKGetReal(args, 1))); }
// Only whole days are compared, so two times on the same day compare equal.
ZK_BUILTIN(F_DateCompareDate) { SetReal(result, Compare(DayOf(ZKGetReal(args, 0)), DayOf(ZKGetReal(args, 1)))); }
ZK_BUILTIN(F_DateCompareTime) { SetReal(result, Compare(TimeOf(ZKGetReal(args, 0)), TimeOf(ZKGetReal(args, 1)))); }
ZK_BUILTIN(F_DateDateOf) { SetReal(result, DayOf(ZKGetReal(args, 0))); }
ZK_BUILTIN(F_DateTimeOf) { SetReal(result, TimeOf(ZKGetReal(args, 0))); }

// The user's locale formats the text through its own locale object; the process locale stays.
template <char Conversion>
void F_DateString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm tm{};
    char text[1024];
    const char format[3] = {'%', Conversion, '\0'};
    if (!Fields(args, &tm) || strftime_l(text, sizeof text, format, &tm, Text_UserLocale()) == 0)
        std::strcpy(text, "invalid time");
    RValue_SetString(&result, text);
}

ZK_BUILTIN(F_DateDaysInMonth) {
    // tm counts months from 0 and years from 1900, so both are shifted back to calendar numbers
    // before the lookup.
    FieldOr(result, args, 0, [](const std::tm& t) { return Date_DaysInMonth(t.tm_mon + 1, t.tm_year + 1900); });
}
ZK_BUILTIN(F_DateDaysInYear) {
    FieldOr(result, args, 365, [](const std::tm& t) { return Date_IsLeapYear(t.tm_year + 1900) ? 366 : 365; });
}
ZK_BUILTIN(F_DateLeapYear) {
    FieldOr(result, args, 0, [](const std::tm& t) { return Date_IsLeapYear(t.tm_year + 1900) ? 1 : 0; });
}

ZK_BUILTIN(F_DateIsToday) {
    std::tm tm{}, now{};
    // A date that cannot be split into fields is never today.
    if (!Fields(args, &tm)) return SetReal(result, 0);
    Date_CurrentTm(&now);
    // Matches on year, month and day of the year against the current calendar fields.
    SetReal(result, tm.tm_year == now.tm_year && tm.tm_mon == now.tm_mon && tm.tm_yday == now.tm_yday ? 1 : 0);
}

ZK_BUILTIN(F_DateSetTimezone) {
    // Any nonzero argument selects UTC. This changes Fields and CreateDate but not the increments,
    // which always use UTC.
    Date_SetUTC(ZKGetInt32(args, 0) != 0);
    SetReal(result, 0);
}

ZK_BUILTIN(F_DateGetTimezone) {
    (void)args;
    SetReal(result, Date_IsUTC() ? 1 : 0);
}

// --- game speed ---

ZK_BUILTIN(F_GameSetSpeed) {
    (void)result;
    const double value = ZKGetReal(args, 0);
    Game_SetSpeed(value, ZKGetInt32(args, 1));
}

ZK_BUILTIN(F_GameGetSpeed) { SetReal(result, Game_GetSpeed(ZKGetInt32(args, 0))); }

// --- external library calls ---

// The last step of every define form: the index, or -1 with the non-fatal report.
void DefineResult(RValue& result, const char* library, const char* function, int n, const int* kinds, bool text) {
    int index = DLL_Define(library, function, 0, n, kinds, text);
    if (index < 0) Error_Report("Error defining an external function.", false);
    Function_SetReal(result, index);
}

// Arguments are library, name, a slot at 2, the result kind at 3, the count n at 4, and one kind
// per argument from 5. The result starts at -1 so that every early return yields -1.
void ExternalDefine(RValue& result, int argc, RValue* args) {
    Function_SetReal(result, -1);
    int n = argc >= 5 ? ZKGetInt32(args, 4) : -1;
    // The count must match exactly: n = 2 needs 7 arguments. A negative n always fails here,
    // because argc would have to be below 5.
    if (argc < 5 || argc != n + 5) {
        Error_Report("Wrong number of arguments to external_define()", false);
        return;
    }
    if (n > DLL_MAX_ARGUMENTS) {
        Error_Report("DLL functions can have at most 16 arguments", false);
        return;
    }
    int kinds[DLL_MAX_ARGUMENTS] = {};
    // Every kind other than text is treated as real.
    for (int i = 0; i < n; ++i) kinds[i] = ZKGetInt32(args, 5 + i) == DLL_KIND_TEXT ? DLL_KIND_TEXT : DLL_KIND_REAL;
    // Above 4 arguments, each kind must be exactly the real kind; any other value is rejected, not
    // just text.
    for (int i = 0; n > 4 && i < n; ++i) {
        if (ZKGetInt32(args, 5 + i) != DLL_KIND_REAL) {
            Error_Report("DLL functions with more than 4 arguments cannot have string arguments", false);
            return;
        }
    }
    ZKStringArg library = ZKGetString(args, 0);
    ZKStringArg function = ZKGetString(args, 1);
    DefineResult(result, library.c_str(), function.c_str(), n, kinds, ZKGetInt32(args, 3) == DLL_KIND_TEXT);
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ExternalDefine(result, argc, args);
}

// external_define0 to 4: library, name, one kind per argument, result kind.
template <int N>
void F_ExternalDefineN(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Kinds start at argument 2 and the result kind follows them, so external_define2 takes
    // library, name, two kinds and a result kind, matching its registered count of 5.
    int kinds[DLL_MAX_ARGUMENTS] = {};
    for (int i = 0; i < N; ++i) kinds[i] = ZKGetInt32(args, 2 + i) == DLL_KIND_TEXT ? DLL_KIND_TEXT : DLL_KIND_REAL;
    ZKStringArg library = ZKGetString(args, 0);
    ZKStringArg function = ZKGetString(args, 1);
    DefineResult(result, library.c_str(), function.c_str(), N, kinds, ZKGetInt32(args, 2 + N) == DLL_KIND_TEXT);
}

// external_define5 to 8: all arguments real; library, name, result kind.
template <int N>
void F_ExternalDefineReals(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The argument kinds stay zero-filled, and only the result kind, read from argument 2, comes
    // from the script.
    int kinds[DLL_MAX_ARGUMENTS] = {};
    ZKStringArg library = ZKGetString(args, 0);
    ZKStringArg function = ZKGetString(args, 1);
    DefineResult(result, library.c_str(), function.c_str(), N, kinds, ZKGetInt32(args, 2) == DLL_KIND_TEXT);
}

void F_ExternalCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // With no arguments, or a negative index, the result is -1 and no call is made.
    int index = argc > 0 ? ZKGetInt32(args, 0) : -1;
    if (index < 0) {
        Function_SetReal(result, -1);
        return;
    }
    // All arguments after the index are passed to the library function.
    DLL_Call(index, argc - 1, args + 1, &result);
}

template <int N>
void F_ExternalCallN(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // N is fixed by the template, and each external_callN is registered with N + 1 arguments: the
    // index plus N values.
    DLL_Call(ZKGetInt32(args, 0), N, args + 1, &result);
}

ZK_BUILTIN(F_ExternalFree) {
    ZKStringArg library = ZKGetString(args, 0);
    DLL_Free(library.c_str());
}

void AddExternalFunctions() {
    // The two -1 entries accept any argument count; their bodies check argc themselves.
    Function_Add("external_define", F_ExternalDefine, -1, 1);
    Function_Add("external_call", F_ExternalCall, -1, 1);
    Function_Add("external_free", F_ExternalFree, 1, 1);
    Function_Add("external_define0", F_ExternalDefineN<0>, 3, 1);
    Function_Add("external_call0", F_ExternalCallN<0>, 1, 1);
    Function_Add("external_define1", F_ExternalDefineN<1>, 4, 1);
    Function_Add("external_call1", F_ExternalCallN<1>, 2, 1);
    Function_Add("external_define2", F_ExternalDefineN<2>, 5, 1);
    Function_Add("external_call2", F_ExternalCallN<2>, 3, 1);
    Function_Add("external_define3", F_ExternalDefineN<3>, 6, 1);
    Function_Add("external_call3", F_ExternalCallN<3>, 4, 1);
    Function_Add("external_define4", F_ExternalDefineN<4>, 7, 1);
    Function_Add("external_call4", F_ExternalCallN<4>, 5, 1);
    Function_Add("external_define5", F_ExternalDefineReals<5>, 3, 1);
    Function_Add("external_call5", F_ExternalCallN<5>, 6, 1);
    Function_Add("external_define6", F_ExternalDefineReals<6>, 3, 1);
    Function_Add("external_call6", F_ExternalCallN<6>, 7, 1);
    Function_Add("external_define7", F_ExternalDefineReals<7>, 3, 1);
    Function_Add("external_call7", F_ExternalCallN<7>, 8, 1);
    Function_Add("external_define8", F_ExternalDefineReals<8>, 3, 1);
    Function_Add("external_call8", F_ExternalCallN<8>, 9, 1);
}

ZK_BUILTIN(F_WindowHandle) {
    // With no host window the handle is a null pointer.
    result = RValue_MakePtr(g_GRWindow.window ? static_cast<void*>(g_GRWindow.window->sdl()) : nullptr);
}
ZK_BUILTIN(F_WindowDevice) { result = RValue_MakePtr(g_D3D.device); }
ZK_BUILTIN(F_SetProgramPriority) { Process_SetPriority(ZKGetInt32(args, 0)); }
ZK_BUILTIN(F_SetApplicationTitle) {
    ZKStringArg title = ZKGetString(args, 0);
    // A missing title leaves the caption unchanged.
    if (title) GR_Window_SetCaption(title.c_str());
}
ZK_BUILTIN(F_ClipboardHasText) { Function_SetReal(result, HostWindow::hasClipboardText() ? 1 : 0); }
ZK_BUILTIN(F_ClipboardGetText) { RValue_SetString(&result, HostWindow::clipboardText().c_str()); }
ZK_BUILTIN(F_ClipboardSetText) {
    ZKStringArg text = ZKGetString(args, 0);
    // A missing text returns 0. Otherwise the result is left as it came in.
    if (!text) return Function_SetReal(result, 0);
    // An empty text clears the clipboard.
    HostWindow::setClipboardText(text.c_str());
}

}  // namespace

// The table indices of the family follow from this order. The external-library, window, program
// and clipboard built-ins take their places as their modules arrive.
void Function_Misc_Init() {
    Function_Add("event_inherited", F_EventInheritedBuiltin, 0, 0);
    Function_Add("event_perform", F_EventPerform, 2, 0);
    Function_Add("event_user", F_EventUserBuiltin, 1, 0);
    Function_Add("event_perform_object", F_EventPerformObject, 3, 0);
    // With external calls disabled, all 21 external built-ins are missing, and every built-in
    // added after this line sits 21 places earlier in the table.
    if (!g_General.externalCallsDisabled) AddExternalFunctions();
    Function_Add("window_handle", F_WindowHandle, 0, 0);
    Function_Add("window_device", F_WindowDevice, 0, 0);
    Function_Add("show_debug_message", F_ShowDebugMessage, 1, 0);
    Function_Add("show_debug_overlay", F_ShowDebugOverlay, 1, 0);
    Function_Add("debug_event", F_DebugEvent, 1, 0);
    Function_Add("debug_get_callstack", F_DebugGetCallstack, 0, 0);
    Function_Add("set_program_priority", F_SetProgramPriority, 1, 0);
    Function_Add("set_application_title", F_SetApplicationTitle, 1, 0);
    Function_Add("alarm_set", F_AlarmSet, 2, 0);
    Function_Add("alarm_get", F_AlarmGet, 1, 0);
    Function_Add("variable_global_exists", F_VariableGlobalExists, 1, 0);
    Function_Add("variable_global_get", F_VariableGlobalGet, 1, 0);
    Function_Add("variable_global_set", F_VariableGlobalSet, 2, 0);
    Function_Add("variable_instance_exists", F_VariableInstanceExists, 2, 0);
    Function_Add("variable_instance_get", F_VariableInstanceGet, 2, 0);
    Function_Add("variable_instance_set", F_VariableInstanceSet, 3, 0);
    Function_Add("variable_instance_get_names", F_VariableInstanceGetNames, 1, 0);
    Function_Add("clipboard_has_text", F_ClipboardHasText, 0, 0);
    Function_Add("clipboard_set_text", F_ClipboardSetText, 1, 0);
    Function_Add("clipboard_get_text", F_ClipboardGetText, 0, 0);
    Function_Add("date_current_datetime", F_DateCurrent, 0, 0);
    // Date and time share the datetime built-in, so they return the full current value, not just
    // the date part or the time part.
    Function_Add("date_current_date", F_DateCurrent, 0, 0);
    Function_Add("date_current_time", F_DateCurrent, 0, 0);
    Function_Add("date_create_datetime", F_DateCreateDatetime, 6, 0);
    Function_Add("date_create_date", F_DateCreateDate, 3, 0);
    Function_Add("date_create_time", F_DateCreateTime, 3, 0);
    Function_Add("date_valid_datetime", F_DateValidDatetime, 6, 0);
    Function_Add("date_valid_date", F_DateValidDate, 3, 0);
    Function_Add("date_valid_time", F_DateValidTime, 3, 0);
    Function_Add("date_inc_year", F_DateInc<&std::tm::tm_year, 1>, 2, 0);
    Function_Add("date_inc_month", F_DateInc<&std::tm::tm_mon, 1>, 2, 0);
    // A week increments the day field with a scale of 7.
    Function_Add("date_inc_week", F_DateInc<&std::tm::tm_mday, 7>, 2, 0);
    Function_Add("date_inc_day", F_DateInc<&std::tm::tm_mday, 1>, 2, 0);
    Function_Add("date_inc_hour", F_DateInc<&std::tm::tm_hour, 1>, 2, 0);
    Function_Add("date_inc_minute", F_DateInc<&std::tm::tm_min, 1>, 2, 0);
    Function_Add("date_inc_second", F_DateInc<&std::tm::tm_sec, 1>, 2, 0);
    Function_Add("date_get_year", F_DateGetYear, 1, 0);
    Function_Add("date_get_month", F_DateGetMonth, 1, 0);
    Function_Add("date_get_week", F_DateGetWeek, 1, 0);
    Function_Add("date_get_day", F_DateGetDay, 1, 0);
    Function_Add("date_get_hour", F_DateGetHour, 1, 0);
    Function_Add("date_get_minute", F_DateGetMinute, 1, 0);
    Function_Add("date_get_second", F_DateGetSecond, 1, 0);
    Function_Add("date_get_weekday", F_DateGetWeekday, 1, 0);
    Function_Add("date_get_day_of_year", F_DateGetDayOfYear, 1, 0);
    Function_Add("date_get_hour_of_year", F_DateGetHourOfYear, 1, 0);
    Function_Add("date_get_minute_of_year", F_DateGetMinuteOfYear, 1, 0);
    Function_Add("date_get_second_of_year", F_DateGetSecondOfYear, 1, 0);
    Function_Add("date_year_span", F_DateYearSpan, 2, 0);
    Function_Add("date_month_span", F_DateMonthSpan, 2, 0);
    // Each span divides or multiplies the difference in days by the template's ratio.
    Function_Add("date_week_span", F_DateSpan<1, 7>, 2, 0);
    Function_Add("date_day_span", F_DateSpan<1, 1>, 2, 0);
    Function_Add("date_hour_span", F_DateSpan<24, 1>, 2, 0);
    Function_Add("date_minute_span", F_DateSpan<1440, 1>, 2, 0);
    Function_Add("date_second_span", F_DateSpan<86400, 1>, 2, 0);
    Function_Add("date_compare_datetime", F_DateCompareDatetime, 2, 0);
    Function_Add("date_compare_date", F_DateCompareDate, 2, 0);
    Function_Add("date_compare_time", F_DateCompareTime, 2, 0);
    Function_Add("date_date_of", F_DateDateOf, 1, 0);
    Function_Add("date_time_of", F_DateTimeOf, 1, 0);
    // The strftime conversions used are 'c' for full date and time, 'x' for the date and 'X' for
    // the time.
    Function_Add("date_datetime_string", F_DateString<'c'>, 1, 0);
    Function_Add("date_date_string", F_DateString<'x'>, 1, 0);
    Function_Add("date_time_string", F_DateString<'X'>, 1, 0);
    Function_Add("date_days_in_month", F_DateDaysInMonth, 1, 0);
    Function_Add("date_days_in_year", F_DateDaysInYear, 1, 0);
    Function_Add("date_leap_year", F_DateLeapYear, 1, 0);
    Function_Add("date_is_today", F_DateIsToday, 1, 0);
    Function_Add("date_set_timezone", F_DateSetTimezone, 1, 0);
    Function_Add("date_get_timezone", F_DateGetTimezone, 0, 0);
    Function_Add("game_set_speed", F_GameSetSpeed, 2, 1);
    Function_Add("game_get_speed", F_GameGetSpeed, 2, 1);
}
