/*
 * Tests for the global built-in rows, read and written with a null instance. They cover argument
 * access bounded by the current argument count, the rounding rules of score, lives and flags,
 * string-only captions and error_last, room and room_speed validation, globals by name, directory
 * slashes, input rows, and time rows read from injected clocks. Reported errors are captured as
 * text through ErrorOf. Tests that change shared state, such as current arguments, options, clocks
 * or the error flag, restore it before they return.
 */
#include <cmath>
#include <ctime>
#include <string>

#include "Code/Code_Arguments.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/VarsTestSupport.h"
#include "Files/Variable/VariableTestSupport.h"
#include "IO/IO_Main.h"
#include "Run/Run_Main.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Runner/Runner_StartUp.h"
#include "Support/Support_Date.h"
#include "Support/Support_Timer.h"
#include "Variable/Variable_ByName.h"
#include "Variable/Variable_Values.h"

using namespace vartest;

namespace {

using GlobalVars = BuiltInTest;

// Runs f and answers the text of the error it reported, fatal or not ("" when none).
template <typename F>
std::string ErrorOf(F f) {
    return varstest::FatalMessageOf(f);
}

TEST_F(GlobalVars, ArgumentsReadWithinTheCountAndRefuseWritesBeyondIt) {
    RValue args[2] = {RValue_MakeReal(10), Str("two")};
    // The previous argument set is returned and restored further down, so that the later write
    // happens with no script running.
    CodeArguments outer = Code_SetCurrentArgs(args, 2);
    EXPECT_EQ(Num(nullptr, "argument_count"), 2);
    EXPECT_EQ(Num(nullptr, "argument0"), 10);
    EXPECT_EQ(Text(nullptr, "argument1"), "two");
    EXPECT_EQ(Num(nullptr, "argument", 0), 10);
    // Reading a numbered argument past the count gives undefined, while writing one, or reading
    // the indexed form past the count, reports an error.
    RValue missing = Get(nullptr, "argument5");
    EXPECT_EQ(RValue_Kind(&missing), static_cast<uint32_t>(VALUE_UNDEFINED));

    Set(nullptr, "argument0", 11);
    EXPECT_EQ(args[0].val, 11);
    Set(nullptr, "argument", 12, 99);  // an index outside 0..15 writes argument 0
    EXPECT_EQ(args[0].val, 12);

    std::string text = ErrorOf([] { Set(nullptr, "argument5", 1); });
    EXPECT_NE(text.find("illegal access of argument, argument is not provided to script"), std::string::npos);
    text = ErrorOf([] { RValue r = Get(nullptr, "argument", 2); RValue_Free(&r); });
    EXPECT_NE(text.find("illegal access of argument, argument is not provided to script"), std::string::npos);

    Code_SetCurrentArgs(outer.values, outer.count);
    text = ErrorOf([] { Set(nullptr, "argument3", 1); });  // no script running
    EXPECT_NE(text.find("illegal access of argument"), std::string::npos);
    // Only args[1] holds a string; args[0] is a real number and needs no freeing.
    RValue_Free(&args[1]);
}

TEST_F(GlobalVars, FixedValues) {
    RValue u = Get(nullptr, "undefined");
    EXPECT_EQ(RValue_Kind(&u), static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue p = Get(nullptr, "pointer_null");
    EXPECT_EQ(RValue_Kind(&p), static_cast<uint32_t>(VALUE_PTR));
    EXPECT_EQ(p.ptr, nullptr);
    RValue q = Get(nullptr, "pointer_invalid");
    EXPECT_EQ(reinterpret_cast<intptr_t>(q.ptr), -1);
    EXPECT_EQ(Num(nullptr, "secure_mode"), 0);
    EXPECT_EQ(Num(nullptr, "webgl_enabled"), 1);
}

TEST_F(GlobalVars, ScoreLivesAndHealthRound) {
    // score and lives round halves to the even neighbour (2.5 to 2, 3.5 to 4). health keeps its
    // fraction. The show flags read 0 for 0.5 and 1 for 0.6.
    Set(nullptr, "score", 2.5);
    EXPECT_EQ(Num(nullptr, "score"), 2);
    Set(nullptr, "lives", 3.5);
    EXPECT_EQ(Num(nullptr, "lives"), 4);
    Set(nullptr, "health", 12.25);
    EXPECT_EQ(Num(nullptr, "health"), 12.25);
    Set(nullptr, "show_score", 0.5);
    EXPECT_EQ(Num(nullptr, "show_score"), 0);
    Set(nullptr, "show_lives", 0.6);
    EXPECT_EQ(Num(nullptr, "show_lives"), 1);
}

TEST_F(GlobalVars, CaptionsKeepOneReferenceAndOnlyStrings) {
    RValue text = Str("Points: ");
    Set(nullptr, "caption_score", 0);  // a number leaves no text
    EXPECT_EQ(Text(nullptr, "caption_score"), "");
    // Assigned directly, so the test keeps its own reference and drops it below.
    Variable_SetValue(nullptr, IdOf("caption_score"), kVarNoIndex, &text);
    EXPECT_EQ(Text(nullptr, "caption_score"), "Points: ");
    RValue_Free(&text);  // the caption's own reference keeps the text
    EXPECT_EQ(Text(nullptr, "caption_score"), "Points: ");
    Set(nullptr, "caption_score", 0);
    EXPECT_EQ(Text(nullptr, "caption_score"), "");
}

TEST_F(GlobalVars, RoomTakesTheNumberOfAnyKind) {
    // With no rooms loaded the move fails, whatever the value's kind: the room's number is reported.
    int pending = 0;
    const std::string text = ErrorOf([&] {
        // The string "1" is turned into room number 1. The move is refused, the pending room
        // becomes the abort marker, and the current room stays as it was.
        SetValue(nullptr, "room", Str("1"));
        pending = Run_GetPendingRoom();
    });
    EXPECT_EQ(text, "Unexisting room number: 1");
    EXPECT_EQ(pending, ROOM_PENDING_ABORT);
    EXPECT_EQ(Num(nullptr, "room"), g_RunLoop.currentRoom);
    EXPECT_EQ(Num(nullptr, "room_first"), -1);
}

TEST_F(GlobalVars, RoomSpeedRefusesValuesRoundingToZeroOrLess) {
    // 0.5 rounds half to even, to 0, so it is refused like 0.4; 1.5 and 2.5 both round to 2 and
    // are accepted.
    for (double speed : {0.4, 0.5}) {
        bool ok = true;
        std::string text = ErrorOf([&] { ok = Set(nullptr, "room_speed", speed); });
        EXPECT_FALSE(ok) << speed;
        EXPECT_NE(text.find("Trying to set the room speed to a value <= 0."), std::string::npos) << speed;
    }
    for (double speed : {1.5, 2.5}) EXPECT_TRUE(Set(nullptr, "room_speed", speed)) << speed;
}

TEST_F(GlobalVars, TransitionKindAlwaysReadsZero) {
    Set(nullptr, "transition_kind", 3);
    EXPECT_EQ(Num(nullptr, "transition_kind"), 0);
}

TEST_F(GlobalVars, ErrorOccurredTakesTheNumberOfAnyKind) {
    SetValue(nullptr, "error_occurred", Str("1"));
    EXPECT_EQ(Num(nullptr, "error_occurred"), 1);
    Set(nullptr, "error_occurred", 0.4);
    EXPECT_EQ(Num(nullptr, "error_occurred"), 0);
    // 0.4 reads 0 while the string "0.5" reads 1, so this row does not round halves to even the
    // way score does.
    SetValue(nullptr, "error_occurred", Str("0.5"));
    EXPECT_EQ(Num(nullptr, "error_occurred"), 1);
    // Clears the shared error flag so later tests start without it.
    g_ErrorOccurred = false;
}

TEST_F(GlobalVars, ErrorLastIsTheTextOfTheLastErrorShown) {
    const bool headless = g_OptHeadless;
    g_OptHeadless = true;
    EXPECT_EQ(Text(nullptr, "error_last"), "");
    Error_Show("first", false);
    EXPECT_EQ(Text(nullptr, "error_last"), "first");
    SetValue(nullptr, "error_last", Str("cleared by the game"));
    EXPECT_STREQ(Error_LastText(), "cleared by the game");
    Error_Show("second", false);  // a later error replaces what the game assigned
    EXPECT_EQ(Text(nullptr, "error_last"), "second");
    Set(nullptr, "error_last", 4);  // a value that is no string leaves no text
    EXPECT_EQ(Text(nullptr, "error_last"), "");
    g_ErrorOccurred = false;
    g_OptHeadless = headless;
}

TEST_F(GlobalVars, GlobalVariablesByName) {
    VariableNames_Init(2, 0);
    GlobalObject_Create(2);
    auto get = [](const char* name) {
        // Starts as real -1, so a lookup that left the result untouched would show up as real, not
        // as undefined.
        RValue r = RValue_MakeReal(-1);
        Variable_GlobalGet(name, &r);
        return r;
    };
    RValue five = RValue_MakeReal(5);
    Variable_GlobalSet("my_total", &five);
    RValue r = get("my_total");
    EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(r.val, 5);
    EXPECT_TRUE(Variable_GlobalExists("my_total"));

    r = get("never_used");
    EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_FALSE(Variable_GlobalExists("never_used"));

    // Global built-ins read and write through their rows; instance built-ins are no globals.
    Variable_GlobalSet("score", &five);
    EXPECT_EQ(g_RunValues.score, 5);
    r = get("room");
    EXPECT_EQ(r.val, g_RunLoop.currentRoom);
    EXPECT_TRUE(Variable_GlobalExists("room"));
    for (const char* name : {"x", "async_load"}) {
        r = get(name);
        EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_UNDEFINED)) << name;
        EXPECT_FALSE(Variable_GlobalExists(name)) << name;
    }
    Variable_GlobalSet("x", &five);  // ignored: no slot is made either
    EXPECT_EQ(VariableName_FindSlot(true, "x"), -1);
    RValue text = Str("kept");
    Variable_GlobalSet("my_text", &text);
    // The global keeps its own reference, so the text survives the test's free.
    RValue_Free(&text);
    r = get("my_text");
    EXPECT_STREQ(RValue_GetCString(&r), "kept");
    RValue_Free(&r);
}

TEST_F(GlobalVars, DirectoriesEndInASlash) {
    RValue r = RValue_MakeUndefined();
    for (auto [in, out] : {std::pair{"/games/demo", "/games/demo/"}, {"/games/demo/", "/games/demo/"},
                           {"c:\\x\\", "c:\\x\\"}, {"", ""}}) {
        // A slash is added only when the path lacks one; a trailing backslash counts as an ending,
        // and an empty path stays empty.
        Var_ResultDirectory(&r, in);
        EXPECT_STREQ(RValue_GetCString(&r), out) << in;
    }
    RValue_Free(&r);
    std::string program = Text(nullptr, "program_directory");
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
}

TEST_F(GlobalVars, InputRowsOverTheInputState) {
    IO_SetLastChar('A');
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "A");
    // Only the first character of an assigned string is kept.
    SetValue(nullptr, "keyboard_lastchar", Str("zq"));
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "z");
    SetValue(nullptr, "keyboard_string", Str("hello"));
    EXPECT_EQ(Text(nullptr, "keyboard_string"), "hello");
    Set(nullptr, "keyboard_string", 3);
    EXPECT_EQ(Text(nullptr, "keyboard_string"), "");
    Set(nullptr, "keyboard_lastkey", 65.5);
    // 65.5 rounds to 66, the even neighbour.
    EXPECT_EQ(Num(nullptr, "keyboard_lastkey"), 66);
}

std::time_t FixedClock() { return 1700000000; }  // 2023-11-14 22:13:20 UTC, a Tuesday
uint64_t FixedMicros() { return 1234567; }

TEST_F(GlobalVars, TimeRowsReadTheClocks) {
    Date_SetClock(FixedClock);
    Timer_SetClock(FixedMicros);
    std::tm t{};
    std::time_t now = FixedClock();
    // Month, day, weekday and hour depend on the local zone, so they are compared with localtime_r
    // of the same instant.
    localtime_r(&now, &t);
    EXPECT_EQ(Num(nullptr, "current_year"), 2023);
    EXPECT_EQ(Num(nullptr, "current_month"), t.tm_mon + 1);
    EXPECT_EQ(Num(nullptr, "current_day"), t.tm_mday);
    EXPECT_EQ(Num(nullptr, "current_weekday"), t.tm_wday);
    EXPECT_EQ(Num(nullptr, "current_hour"), t.tm_hour);
    EXPECT_EQ(Num(nullptr, "current_second"), 20);
    // The timer's 1234567 µs reads as 1234 whole milliseconds.
    EXPECT_EQ(Num(nullptr, "current_time"), 1234);
    Date_SetClock(nullptr);
    Timer_SetClock(nullptr);
}

}  // namespace
