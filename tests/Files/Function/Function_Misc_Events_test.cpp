// The misc family on a small world: events, variables by name, alarms, game speed and debug events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_CallStack.h"
#include "Code/Code_GC.h"
#include "Code/VM.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Object/EventTestSupport.h"
#include "Function/Function_Families.h"
#include "Function/Function_Misc.h"
#include "Services/FrameTimer.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

using namespace eventtest;
using builtintest::Call;
using builtintest::N;
using builtintest::Number;

namespace {

// Registers the misc built-ins after the event world is set up, so that Call can reach them by
// name in every test below.
class MiscWorld : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        Function_Misc_Init();
    }
    // Wraps a C string as an RValue through valtest::Str; the tests use it for variable names,
    // texts and debug commands.
    static RValue S(const char* text) { return valtest::Str(text); }
};

// A HandlerRun reads as handler, self, other, the object whose handler ran, event type and
// subtype; self stays child and other stays unchanged while the object climbs 2, 1, 0.
TEST_F(MiscWorld, EventInheritedClimbsOneLevelAtEachCallWithTheSameOther) {
    // grandparent (0) <- parent (1) <- child (2); each has a step handler, the two lower ones call
    // event_inherited.
    ASSERT_TRUE(LoadObjects({Obj("grand", -100, {{3, 0, 0}}), Obj("parent", 0, {{3, 0, 1}}), Obj("child", 1, {{3, 0, 2}})}));
    CInstance* child = Make(100001, 2);
    CInstance* other = Make(100002, 0);
    // Handler 0 belongs to the grandparent and makes no call, which ends the climb; the other two
    // pass the same other on, so all three runs share it.
    g_hook = [&](int handler, CInstance* self) {
        if (handler == 0) return;
        RValue r [[maybe_unused]] = Call("event_inherited", {}, self, other);
        RValue_Free(&r);
    };
    // Type 3, subtype 0 matches the step handlers given to all three objects.
    Instance_PerformEvent(child, other, 3, 0);
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[0], (HandlerRun{2, child, other, 2, 3, 0}));
    EXPECT_EQ(g_runs[1], (HandlerRun{1, child, other, 1, 3, 0}));
    EXPECT_EQ(g_runs[2], (HandlerRun{0, child, other, 0, 3, 0}));

    // Without a parent nothing runs.
    g_runs.clear();
    // Object 0 has parent -100, so event_inherited from its own handler finds nothing above and
    // the count stays at one.
    CInstance* grand = Make(100003, 0);
    g_hook = [&](int, CInstance* self) { RValue r [[maybe_unused]] = Call("event_inherited", {}, self, other); RValue_Free(&r); };
    Instance_PerformEvent(grand, other, 3, 0);
    EXPECT_EQ(g_runs.size(), 1u);
}

TEST_F(MiscWorld, EventUserAndPerformRunTheNamedHandlersOnSelf) {
    // base holds handler 0 for (7,13) and handler 1 for (2,4), object 1 holds handler 2 for (3,1),
    // and kid (object 2) has no handlers of its own, so every run on self is found through its
    // parent or named explicitly.
    ASSERT_TRUE(LoadObjects({Obj("base", -100, {{7, 13, 0}, {2, 4, 1}}), Obj("other", -100, {{3, 1, 2}}), Obj("kid", 0)}));
    CInstance* self = Make(100001, 2);
    CInstance* other = Make(100002, 1);
    // User event 3 runs the (7,13) handler, so user events sit under type 7 at subtype 10 plus
    // their number.
    RValue r [[maybe_unused]] = Call("event_user", {N(3)}, self, other);
    // The object field reads 0 because the (2,4) handler is found on base, kid's parent.
    r = Call("event_perform", {N(2), N(4)}, self, other);
    // event_perform_object runs object 1's (3,1) handler with self still as self, so the object
    // field reads 1.
    r = Call("event_perform_object", {N(1), N(3), N(1)}, self, other);
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[0], (HandlerRun{0, self, other, 0, 7, 13}));
    EXPECT_EQ(g_runs[1], (HandlerRun{1, self, other, 0, 2, 4}));
    EXPECT_EQ(g_runs[2], (HandlerRun{2, self, other, 1, 3, 1}));
    g_runs.clear();
    // Calling F_EventUser directly gives the same single run as the event_user built-in.
    F_EventUser(self, other, 3);
    EXPECT_EQ(g_runs.size(), 1u);
}

TEST_F(MiscWorld, VariablesByNameReadAndWriteInstancesById) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    RValue r [[maybe_unused]] = Call("variable_instance_set", {N(100001), S("speedx"), N(5)});
    EXPECT_EQ(Number("variable_instance_get", {N(100001), S("speedx")}), 5);
    // -1 is not read as self here: with a as self the lookup by id -1 finds nothing and gives
    // undefined.
    valtest::Val byself(Call("variable_instance_get", {N(-1), S("speedx")}, a));
    EXPECT_EQ(RValue_Kind(byself.get()), VALUE_UNDEFINED) << "the first argument is an id";
    // b exists but never got speedx, so the read is undefined rather than an error.
    valtest::Val missing(Call("variable_instance_get", {N(100002), S("speedx")}));
    EXPECT_EQ(RValue_Kind(missing.get()), VALUE_UNDEFINED);

    // A first argument of 0 is taken as an object index; the answer is true when any active
    // instance of object 0 has the variable.
    valtest::Val exists(Call("variable_instance_exists", {N(0), S("speedx")}));
    EXPECT_EQ(RValue_Kind(exists.get()), VALUE_BOOL);
    EXPECT_EQ(exists->val, 1) << "some instance of the object has it";
    a->deactivated = true;
    valtest::Val gone(Call("variable_instance_exists", {N(0), S("speedx")}));
    EXPECT_EQ(gone->val, 0) << "deactivated instances do not count";
    a->deactivated = false;
    // With b as self and a as other, -1 gives false even though a has speedx.
    valtest::Val self(Call("variable_instance_exists", {N(-1), S("speedx")}, b, a));
    EXPECT_EQ(self->val, 0);

    r = Call("variable_instance_set", {N(100002), S("hp"), S("full")});
    // Id 100009 matches no instance, so nothing is created anywhere; the name list below still
    // holds only hp.
    r = Call("variable_instance_set", {N(100009), S("hp"), N(1)});   // no such instance: nothing
    valtest::Val names(Call("variable_instance_get_names", {N(100002)}));
    ASSERT_EQ(RValue_Kind(names.get()), VALUE_ARRAY);
    ASSERT_EQ(names->pRefArray->rowCount, 1);
    ASSERT_EQ(names->pRefArray->pArray[0].length, 1);
    EXPECT_STREQ(RValue_GetCString(&names->pRefArray->pArray[0].pArray[0]), "hp");
    // An id that finds no instance gives an empty array, not undefined.
    valtest::Val none(Call("variable_instance_get_names", {N(-1)}));
    EXPECT_EQ(RValue_Kind(none.get()), VALUE_ARRAY);
    EXPECT_EQ(none->pRefArray->rowCount, 0);
    RValue_Free(&r);
}

// Only alarm indices 0 to 11 are kept; setting 12 is dropped and reading 12 or -1 gives -1.
TEST_F(MiscWorld, AlarmsOutsideTheTwelveAreIgnored) {
    ASSERT_TRUE(LoadObjects({Obj("o")}));
    CInstance* self = Make(100001, 0);
    RValue r [[maybe_unused]] = Call("alarm_set", {N(2), N(30)}, self);
    EXPECT_EQ(Number("alarm_get", {N(2)}, self), 30);
    r = Call("alarm_set", {N(12), N(5)}, self);
    EXPECT_EQ(Number("alarm_get", {N(12)}, self), -1);
    EXPECT_EQ(Number("alarm_get", {N(-1)}, self), -1);
}

TEST_F(MiscWorld, GameSpeedTable) {
    const double saved = g_FrameTimer.rate;
    struct Case {
        double value;
        int type;
        double fps;   // rate afterwards
    } cases[] = {
        {60, 0, 60}, {16666.666, 1, 1000000.0 / 16666.666}, {30, 2, 1000000.0 / 16666.666}, {0, 1, 0}, {-5, 0, 0},
    };
    // Errors are suppressed around the table, which includes zero, negative and unknown-type
    // input.
    g_ErrorSuppressed = true;
    for (const Case& c : cases) {
        RValue r [[maybe_unused]] = Call("game_set_speed", {N(c.value), N(c.type)});
        EXPECT_DOUBLE_EQ(g_FrameTimer.rate, c.fps) << c.value << " " << c.type;
    }
    g_ErrorSuppressed = false;
    // The last row, -5 frames per second, left the rate at 0.
    EXPECT_EQ(Number("game_get_speed", {N(0)}), 0);
    RValue r [[maybe_unused]] = Call("game_set_speed", {N(60), N(0)});
    EXPECT_EQ(Number("game_get_speed", {N(0)}), 60);
    // Type 1 reads the speed back as microseconds per frame: 1000000 / 60, about 16666.67.
    EXPECT_DOUBLE_EQ(Number("game_get_speed", {N(1)}), 1000000.0 / 60);
    // Restores the rate through SetFPS, not by writing the field back.
    g_FrameTimer.SetFPS(saved);
}

TEST_F(MiscWorld, DebugEventCommandsCompareTheirPrefixes) {
    const bool trace = g_OptVMTrace, badRefs = g_VMBadRefsIgnore;
    struct Case {
        const char* text;
        bool trace, badRefs, gc;
    } cases[] = {
        {"VMTraceOnX", true, false, false},   {"VMTraceOff", false, false, false},
        {"VMBadRefsIgnore", false, true, false}, {"VMBadRefsCrash!", false, false, false},
        {"MultithreadGCOn", false, false, true}, {"MultithreadGCOf", false, false, false},  // "Off" compares 15
        {"MultithreadGCOn", false, false, true}, {"MultithreadGCOff", false, false, false},
        {"VMTrace", false, false, false},
    };
    // All three flags start false so that the table's first row is the only thing that turns
    // anything on.
    g_OptVMTrace = false;
    g_VMBadRefsIgnore = false;
    g_GCMultithreaded = false;
    for (const Case& c : cases) {
        RValue r [[maybe_unused]] = Call("debug_event", {S(c.text)});
        EXPECT_EQ(g_OptVMTrace, c.trace) << c.text;
        EXPECT_EQ(g_VMBadRefsIgnore, c.badRefs) << c.text;
        EXPECT_EQ(g_GCMultithreaded, c.gc) << c.text;
    }
    builtintest::MainConsoleCapture capture;
    // DumpMe prints the memory total to the main console, which the capture above collects.
    RValue r [[maybe_unused]] = Call("debug_event", {S("DumpMe")});
    EXPECT_FALSE(capture.console.All().empty()) << "the memory total is printed";
    g_OptVMTrace = trace;
    g_VMBadRefsIgnore = badRefs;
    // The GC flag is put back to false, not to a saved value.
    g_GCMultithreaded = false;
}

TEST_F(MiscWorld, DebugOverlayAndCallstack) {
    const int flags = g_OptDebugOverlayFlags;
    g_OptDebugOverlayFlags = 0x10;
    // Showing the overlay sets the 0x02 bit and hiding it clears that bit only, so the 0x10 bit
    // survives both: 0x10 becomes 0x12 and then 0x10 again.
    RValue r [[maybe_unused]] = Call("show_debug_overlay", {RValue_MakeBool(true)});
    EXPECT_EQ(g_OptDebugOverlayFlags, 0x12);
    r = Call("show_debug_overlay", {RValue_MakeBool(false)});
    EXPECT_EQ(g_OptDebugOverlayFlags, 0x10);
    g_OptDebugOverlayFlags = flags;

    // Two frames are pushed; the innermost comes first in the result, a line of 4 is shown as
    // ":5", and a line of -1 shows the name alone.
    CallStackScope outer("gml_Object_o_Step_0", 4);
    CallStackScope inner("gml_Script_scr_jump", -1);
    valtest::Val stack(Call("debug_get_callstack", {}));
    ASSERT_EQ(RValue_Kind(stack.get()), VALUE_ARRAY);
    const ArrayRow& row = stack->pRefArray->pArray[0];
    ASSERT_EQ(row.length, 3);
    EXPECT_STREQ(RValue_GetCString(&row.pArray[0]), "gml_Script_scr_jump");
    EXPECT_STREQ(RValue_GetCString(&row.pArray[1]), "gml_Object_o_Step_0:5");
    EXPECT_EQ(RValue_Kind(&row.pArray[2]), VALUE_REAL);
    EXPECT_EQ(row.pArray[2].val, 0);
}

}  // namespace

}  // namespace ZK_UNITY_ID
