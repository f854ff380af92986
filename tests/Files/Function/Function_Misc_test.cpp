/*
 * Checks the miscellaneous built-ins through the builtin-test call helpers: what
 * show_debug_message writes to the main console, which script texts become debugger tags, and the
 * date functions under the UTC setting. MiscBuiltins sets up run-wide state and the Misc function
 * table and drops leftover debugger tags before the value test's own setup. DateBuiltins adds a
 * timezone switch on top and switches it back before the base teardown. Shown runs one call inside
 * a console capture and returns the pieces written, so a test can check both the text and how it
 * was split.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Function/Function_Families.h"
#include "Function/Function_Misc.h"
#include "Debug/Debug_Tags.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Date.h"

namespace ZK_UNITY_ID {

using builtintest::Call;
using builtintest::MainConsoleCapture;
using builtintest::N;
using valtest::Str;

namespace {
class MiscBuiltins : public valtest::ValueTest {
protected:
    void SetUp() override {
        RunWide_Init();
        Function_Misc_Init();
        // The debugger's tag list lives until shutdown: one an earlier test left is not this test's.
        Debug_ReleaseTags();
        ValueTest::SetUp();
    }
    void TearDown() override {
        ValueTest::TearDown();
        // Release mirrors SetUp: the value test first, then the run-wide state it was built on.
        RunWide_Release();
    }
    // The pieces show_debug_message writes for one value.
    static std::vector<std::string> Shown(RValue v) {
        // The capture lives only for this call, so the pieces returned are this one value's output
        // and nothing earlier.
        MainConsoleCapture capture;
        RValue r = Call("show_debug_message", {v});
        // show_debug_message itself gives the script nothing back: its result is undefined.
        EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
        RValue_Free(&r);
        return capture.console.pieces;
    }
};

// A whole real prints with no decimals, a real with a fraction prints two decimals, and true
// prints as 1; each case must come out as exactly one piece that ends the line.
TEST_F(MiscBuiltins, ShowDebugMessageWritesOwnOrDisplayTextAsOneLine) {
    struct Case {
        RValue v;
        const char* line;
    } cases[] = {
        {Str("hello"), "hello\n"},
        {N(5), "5\n"},
        {N(5.5), "5.50\n"},
        {RValue_MakeBool(true), "1\n"},
        {RValue_MakeUndefined(), "undefined\n"},
    };
    for (Case& c : cases) {
        const std::vector<std::string> pieces = Shown(c.v);
        ASSERT_EQ(pieces.size(), 1u) << c.line;
        EXPECT_EQ(pieces[0], c.line);
    }
}

// Script texts are the debugger tag's text as they are, never its format; only newer data whose
// debugger is allowed records them.
TEST_F(MiscBuiltins, ScriptTextsBecomeDebuggerTagsUnchanged) {
    // The two settings are saved here and put back at the end, because each case below overwrites
    // them.
    const uint32_t major = g_General.major;
    const bool disabled = g_General.debuggerDisabled;
    struct Case {
        uint32_t major;
        bool disabled;
        int tags;
    } cases[] = {{1, false, 0}, {2, true, 0}, {2, false, 2}};
    for (const Case& c : cases) {
        g_General.major = c.major;
        g_General.debuggerDisabled = c.disabled;
        // Clearing between cases makes each count that case's own tags.
        Debug_ClearTags();
        MainConsoleCapture capture;
        // The texts hold format specifiers, so a text passed through a formatter would come out
        // changed and fail the text checks below.
        RValue r [[maybe_unused]] = Call("show_debug_message", {Str("50%d%s")});
        RValue e [[maybe_unused]] = Call("debug_event", {Str("%s%n")});
        ASSERT_EQ(Debug_TagCount(), c.tags) << c.major << " " << c.disabled;
        if (c.tags == 0) continue;
        EXPECT_EQ(Debug_TagId(0), DEBUG_TAG_MESSAGE);
        EXPECT_STREQ(Debug_TagText(0), "50%d%s");
        EXPECT_STREQ(Debug_TagText(1), "%s%n");
    }
    Debug_ReleaseTags();
    g_General.major = major;
    g_General.debuggerDisabled = disabled;
}

// Up to 1024 bytes of text stay one piece (1025 bytes with the newline); 1025 bytes split into
// 1023 and 2, and the newline goes on the last piece only.
TEST_F(MiscBuiltins, ShowDebugMessageSplitsLongTextsIntoPiecesOf1023Bytes) {
    struct Case {
        size_t length;
        std::vector<size_t> pieces;   // bytes of text in each piece; the last also ends the line
    } cases[] = {
        {1024, {1024}},
        {1025, {1023, 2}},
        {2046, {1023, 1023}},
        {2047, {1023, 1023, 1}},
    };
    for (const Case& c : cases) {
        std::string text;
        // A repeating alphabet makes pieces that were lost, doubled or out of order change the
        // joined text.
        for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        const std::vector<std::string> pieces = Shown(Str(text.c_str()));
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.length;
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const bool last = i + 1 == pieces.size();
            // Only the last piece carries the extra newline byte, so it is one byte longer than
            // its share of the text.
            EXPECT_EQ(pieces[i].size(), c.pieces[i] + (last ? 1 : 0)) << c.length << " piece " << i;
            EXPECT_EQ(pieces[i].back() == '\n', last) << c.length << " piece " << i;
            joined += pieces[i];
        }
        // Joining the pieces must give back the text plus exactly one newline.
        EXPECT_EQ(joined, text + "\n");
    }
}

}  // namespace

namespace {

// Dates under the UTC setting (the zone rule cases run in the peer checks against Python).
class DateBuiltins : public MiscBuiltins {
protected:
    void SetUp() override {
        MiscBuiltins::SetUp();
        // Every date test runs with timezone setting 1, which the fixture treats as UTC.
        Call("date_set_timezone", {N(1)});
    }
    void TearDown() override {
        // Setting 0 is restored before the base teardown releases the run-wide state.
        RValue r = Call("date_set_timezone", {N(0)});
        RValue_Free(&r);
        MiscBuiltins::TearDown();
    }
    static double Num(const char* name, std::vector<RValue> args) { return builtintest::Number(name, std::move(args)); }
    static std::string Text(const char* name, std::vector<RValue> args) {
        valtest::Val r(Call(name, std::move(args)));
        const char* t = RValue_GetCString(r.get());
        // A result that is not a string reads back as the empty string.
        return t ? t : "";
    }
};

TEST_F(DateBuiltins, EdgeCasesUnderUtc) {
    const double d = Num("date_create_datetime", {N(1970), N(1), N(2), N(0), N(0), N(0)});
    // The expected value is day 25570 plus half a second written as a fraction of a day, and it is
    // compared exactly, not within a tolerance.
    EXPECT_EQ(d, 25570 + 0.5 / 86400);
    EXPECT_EQ(Num("date_get_day", {N(d)}), 2);
    EXPECT_EQ(Num("date_get_second", {N(d)}), 0);
    const double leap = Num("date_create_datetime", {N(2000), N(2), N(29), N(12), N(0), N(0)});
    // Day of year 60 is 31 days of January plus 29 of the leap February.
    EXPECT_EQ(Num("date_get_day_of_year", {N(leap)}), 60);
    // Noon on 29 February: 59 whole days before it times 24 hours, plus 12, gives 1428.
    EXPECT_EQ(Num("date_get_hour_of_year", {N(leap)}), 1428);
    EXPECT_EQ(Num("date_get_weekday", {N(leap)}), 2);
    EXPECT_EQ(Num("date_days_in_month", {N(leap)}), 29);
    EXPECT_EQ(Num("date_leap_year", {N(leap)}), 1);
    // The week number changes between 6 and 7 January 2001.
    EXPECT_EQ(Num("date_get_week", {N(Num("date_create_date", {N(2001), N(1), N(6)}))}), 0);
    EXPECT_EQ(Num("date_get_week", {N(Num("date_create_date", {N(2001), N(1), N(7)}))}), 1);
    // Adding one month to 31 January 2001 asks for 31 February; that month has 28 days, so the
    // date runs on 3 days into March.
    const double march = Num("date_inc_month", {N(Num("date_create_date", {N(2001), N(1), N(31)})), N(1)});
    EXPECT_EQ(Num("date_get_month", {N(march)}), 3);
    EXPECT_EQ(Num("date_get_day", {N(march)}), 3);
    // The value 0 is not a valid date: its year reads -1 and its string is "invalid time".
    EXPECT_EQ(Num("date_get_year", {N(0)}), -1);
    EXPECT_EQ(Text("date_datetime_string", {N(0)}), "invalid time");
    // compare_time looks only at the time of day (0.75 against 0.25 gives 1); compare_date looks
    // only at the day (25569 against 25570 gives -1).
    EXPECT_EQ(Num("date_compare_time", {N(25569.75), N(25570.25)}), 1);
    EXPECT_EQ(Num("date_compare_date", {N(25569.75), N(25570.25)}), -1);
    EXPECT_EQ(Num("date_date_of", {N(25569.75)}), 25569);
    EXPECT_EQ(Num("date_get_timezone", {}), 1);
    // A time of day is anchored to 2 January 1970.
    EXPECT_EQ(Num("date_create_time", {N(6), N(0), N(0)}), 25570.25 + 0.5 / 86400);
    // The current date and time must count as today.
    EXPECT_EQ(Num("date_is_today", {N(Num("date_current_datetime", {}))}), 1);
}

// 2000 and 2024 are leap years and 1900 is not; dates before 1970 or in a negative year are
// invalid.
TEST_F(DateBuiltins, CalendarHelpers) {
    EXPECT_TRUE(Date_IsLeapYear(2000));
    EXPECT_FALSE(Date_IsLeapYear(1900));
    EXPECT_TRUE(Date_IsLeapYear(2024));
    EXPECT_FALSE(Date_IsValid(29, 2, 2001));
    EXPECT_TRUE(Date_IsValid(29, 2, 2004));
    EXPECT_FALSE(Date_IsValid(31, 12, 1969));
    EXPECT_FALSE(Date_IsValid(1, 1, -5));
    // 1 March 2000 at 00:00:01 lies (31 + 29) days and one second into the year; an invalid year
    // such as -1 gives 0.
    EXPECT_EQ(Date_SecondsIntoYear(2000, 3, 1, 0, 0, 1), (31 + 29) * 86400 + 1);
    EXPECT_EQ(Date_SecondsIntoYear(-1, 3, 1, 0, 0, 1), 0);
}

// The strings format through their own locale object: the process locale stays as it was.
TEST_F(DateBuiltins, StringsLeaveTheProcessLocaleAlone) {
    // setlocale may overwrite the string it returns on a later call, so the name is copied before
    // any date call runs.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const double d = Num("date_create_datetime", {N(2003), N(4), N(5), N(6), N(7), N(8)});
    EXPECT_FALSE(Text("date_datetime_string", {N(d)}).empty());
    EXPECT_FALSE(Text("date_date_string", {N(d)}).empty());
    EXPECT_EQ(Text("date_time_string", {N(d)}).find("06:07:08") != std::string::npos, true);
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

// The error ends the process with code 1, so the call runs in a child process; errors go to stderr
// there so the expected line can be matched.
TEST_F(DateBuiltins, CreatingADateBefore1970StopsTheGame) {
    EXPECT_EXIT(
        {
            valtest::RouteErrorsToStderr();
            RValue r = Call("date_create_date", {N(1969), N(12), N(31)});
            (void)r;
        },
        ::testing::ExitedWithCode(1),
        valtest::ErrorLine("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect"));
}

}  // namespace

}  // namespace ZK_UNITY_ID
