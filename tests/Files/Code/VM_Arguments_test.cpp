// The argument variables (argument0 ... argument15, argument[k], argument_count) read through the
// built-in variable forms inside scripts entered from bytecode: every kind of entry makes the
// callee's arguments current and every exit gives the caller's back, in both loops.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_StackPool.h"
#include "Code/Code_Variable.h"
#include "Files/Code/HandLaidGame.h"
#include "Files/Code/VmTestSupport.h"
#include "Script/Script_Main.h"
#include "Variable/Variable_BuiltIn.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

// What the scripts noted, one item each, separated by spaces: a number, "u" for undefined, or a text.
std::string g_notes;
void NoteValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string item = "?";
    if (argc == 1 && RValue_Kind(&args[0]) == VALUE_UNDEFINED) {
        item = "u";
    } else if (argc == 1 && RValue_Kind(&args[0]) == VALUE_REAL) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", args[0].val);
        item = text;
    } else if (argc == 1 && RValue_Kind(&args[0]) == VALUE_STRING) {
        item = RValue_GetCString(&args[0]) ? RValue_GetCString(&args[0]) : "";
    }
    g_notes += (g_notes.empty() ? "" : " ") + item;
    result = RValue_MakeReal(0);
}

// Scripts 0..4 run code entries 1..5; code entry 0 is the main program.
constexpr int kProbe = 0, kOuter = 1, kCatcher = 2, kThrower = 3, kSum = 4;

class VmArguments : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        Variable_BuiltIn_Init();
        RegisterNote();
        g_notes.clear();
    }
    // Each load registers the built-ins again after the table's own: the table starts afresh.
    void RegisterNote() {
        Function_FreeAll();
        note_ = Function_Add("vm_note", NoteValue, 1, 0) - 1;
    }

    static int Id(const std::string& name) {
        int id = Variable_BuiltIn_Find(name.c_str());
        EXPECT_GE(id, 0) << name;
        return id;
    }
    static std::string FunctionId(const char* name) {
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        return std::to_string(id);
    }
    // Reads through the built-in variable form (scope -6), as a game's compiled code does.
    static std::string Arg(int k) { return "push.v builtin " + std::to_string(Id("argument" + std::to_string(k))); }
    static std::string Count() { return "push.v builtin " + std::to_string(Id("argument_count")); }
    std::string Note(const std::string& read) const { return read + "\ncall.i " + std::to_string(note_) + " 1\npopz.v\n"; }
    // Pushes the numbers as a call's arguments: the first is pushed last.
    static std::string Push(const std::vector<double>& values) {
        std::string text;
        for (size_t i = values.size(); i-- > 0;) text += "push.d " + std::to_string(values[i]) + "\nconv.d.v\n";
        return text;
    }
    static std::string Call(int script, const std::vector<double>& values) {
        return Push(values) + "call.i " + std::to_string(kFunctionIdScriptBase + script) + " " +
               std::to_string(values.size()) + "\npopz.v\n";
    }

    // Notes argument_count (both built-in forms), argument0 ... argument15, argument0 through push.b,
    // argument[k] for every k below the count, and "|".
    std::string Probe() const {
        std::string text = Note(Count()) + Note("push.b.v " + std::to_string(Id("argument_count")));
        for (int k = 0; k < 16; ++k) text += Note(Arg(k));
        text += Note("push.b.v " + std::to_string(Id("argument0")));
        text += "push.i.e 0\nconv.i.v\npop.v.v local 100000\n"
                "top:\npush.v local 100000\n" + Count() + "\nset.v.v lt\nbf done\n"
                "push.v local 100000\nconv.v.i\npush.v builtin " + std::to_string(Id("argument")) + " []\n" +
                Note("") + "push.v local 100000\npush.i.e 1\nadd.i.v\npop.v.v local 100000\nb top\n"
                "done:\n" + Note("push.s 0\nconv.s.v") + Count() + "\nret.v";
        return text;
    }
    // What Probe notes when called with these values.
    static std::string ProbeNotes(const std::vector<double>& values) {
        auto text = [](double d) {
            char t[32];
            std::snprintf(t, sizeof t, "%g", d);
            return std::string(t);
        };
        std::string n = text(static_cast<double>(values.size()));
        std::string out = n + " " + n;
        for (size_t k = 0; k < 16; ++k) out += " " + (k < values.size() ? text(values[k]) : std::string("u"));
        out += " " + (values.empty() ? std::string("u") : text(values[0]));
        for (double v : values) out += " " + text(v);
        return out + " |";
    }
    // A program noting argument_count and argument0, and argument1 with `more`.
    std::string Mine(bool more = false) const { return Note(Count()) + Note(Arg(0)) + (more ? Note(Arg(1)) : ""); }

    // The test's scripts over the main program, with "{catch}" in the catcher resolved to the byte
    // offset of its catch block.
    std::vector<CCode*> LoadScripts(const std::string& main) {
        // A first load registers the built-ins the texts name.
        RegisterNote();
        Load({{"probe", "exit.i", 1}});
        const std::string hook = "push.i -1\nconv.i.v\npush.i {catch}\nconv.i.v\ncall.i " + FunctionId("@@try_hook@@") +
                                 " 2\npopz.v\n";
        const std::string unhook = "call.i " + FunctionId("@@try_unhook@@") + " 0\npopz.v\n";
        std::string catcher = hook + Mine() + Call(kThrower, {50}) + unhook + "push.i.e 0\nconv.i.v\nret.v\n";
        const size_t catchAt = 4 * vmasm::AssembleOrThrow(ReplaceCatch(catcher, 0)).size();
        catcher = ReplaceCatch(catcher, catchAt) + "catch:\n" + unhook + "call.i " + FunctionId("@@finish_catch@@") +
                  " 0\npopz.v\npopz.v\n" + Mine(true) + "push.i.e 1\nconv.i.v\nret.v";
        const std::string thrower =
            Mine() + "push.i.e 9\nconv.i.v\ncall.i " + FunctionId("@@throw@@") + " 1\npopz.v\nexit.i";
        const std::string outer = Mine() + Call(kProbe, {30, 31, 32}) + Mine(true) + "push.i.e 2\nconv.i.v\nret.v";
        // s(n) = argument0 + (n < 1 ? 0 : s(n - 1)), argument0 read after 64 values were pushed and
        // popped (the stack may grow under them) and added after the inner call returned.
        std::string sum;
        for (int i = 0; i < 64; ++i) sum += "push.i.e 1\nconv.i.v\n";
        for (int i = 0; i < 64; ++i) sum += "popz.v\n";
        sum += Arg(0) + "\npush.v args 0\npush.i.e 1\nset.i.v lt\nbf rec\nret.v\n"
               "rec:\npush.v args 0\npush.i.e 1\nsub.i.v\ncall.i " + std::to_string(kFunctionIdScriptBase + kSum) +
               " 1\nadd.v.v\nret.v";
        return Load({{"main", main, 2}, {"probe", Probe(), 1}, {"outer", outer}, {"catcher", catcher},
                     {"thrower", thrower}, {"sum", sum}},
                    {1, 2, 3, 4, 5}, {"|"});
    }
    static std::string ReplaceCatch(std::string text, size_t offset) {
        text.replace(text.find("{catch}"), 7, std::to_string(offset));
        return text;
    }

    int note_ = -1;
};

TEST_F(VmArguments, ScriptsSeeTheirOwnArgumentsAndTheCallersComeBackInBothLoops) {
    std::vector<double> sixteen;
    for (int k = 0; k < 16; ++k) sixteen.push_back(100 + k);
    struct Case {
        std::string name;
        std::string main;       // run with the one argument 5
        std::string expected;   // the notes
        double result;
    };
    std::vector<Case> cases;
    // The run's own entry: the main program sees its one argument.
    cases.push_back({"the run", Mine() + "push.i.e 0\nconv.i.v\nret.v", "1 5", 0});
    cases.push_back({"no arguments", Call(kProbe, {}) + Mine() + "push.i.e 0\nconv.i.v\nret.v",
                     ProbeNotes({}) + " 1 5", 0});
    cases.push_back({"two arguments", Call(kProbe, {10, 11}) + Mine() + "push.i.e 0\nconv.i.v\nret.v",
                     ProbeNotes({10, 11}) + " 1 5", 0});
    cases.push_back({"sixteen arguments", Call(kProbe, sixteen) + Mine() + "push.i.e 0\nconv.i.v\nret.v",
                     ProbeNotes(sixteen) + " 1 5", 0});
    // The call's own result: argument_count returned from the probe.
    cases.push_back({"a result", Push({7, 8, 9}) + "call.i " + std::to_string(kFunctionIdScriptBase + kProbe) +
                                     " 3\nret.v",
                     ProbeNotes({7, 8, 9}), 3});
    // script_execute(probe, 12, 13): the script index is not one of its arguments.
    cases.push_back({"script_execute", Push({kProbe, 12, 13}) + "call.i " + FunctionId("script_execute") +
                                           " 3\npopz.v\n" + Mine() + "push.i.e 0\nconv.i.v\nret.v",
                     ProbeNotes({12, 13}) + " 1 5", 0});
    // The inner script's arguments inside it, the outer's again after it returns.
    cases.push_back({"nested", Call(kOuter, {20, 21}) + Mine() + "push.i.e 0\nconv.i.v\nret.v",
                     "2 20 " + ProbeNotes({30, 31, 32}) + " 2 20 21 1 5", 0});
    // A throw out of a script called with one argument, caught by one called with two.
    cases.push_back({"a throw", Call(kCatcher, {40, 41}) + Mine() + "push.i.e 0\nconv.i.v\nret.v",
                     "2 40 1 50 2 40 41 1 5", 0});
    // A thousand levels: the stack grows several times, at calls and under a level's own pushes.
    cases.push_back({"deep", Push({1000}) + "call.i " + std::to_string(kFunctionIdScriptBase + kSum) + " 1\nret.v",
                     "", 1000 * 1001 / 2});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (bool attached : {false, true}) {
            SCOPED_TRACE(attached ? "handler loop" : "fast loop");
            auto codes = LoadScripts(k.main);
            RValue outer[1] = {RValue_MakeReal(-7)};
            Code_SetCurrentArgs(outer, 1);
            g_notes.clear();
            Debug_VMSetAttached(attached);
            std::string error;
            RValue r = RValue_MakeReal(-1);
            error = ErrorOf(codes[0], nullptr, &r, {RValue_MakeReal(5)});
            Debug_VMSetAttached(false);
            EXPECT_EQ(error, "");
            EXPECT_EQ(g_notes, k.expected);
            EXPECT_EQ(RValue_Kind(&r) == VALUE_REAL ? r.val : -999, k.result);
            RValue_Free(&r);
            EXPECT_EQ(Code_CurrentArgs().values, outer) << "the caller's arguments are back";
            EXPECT_EQ(Code_CurrentArgs().count, 1);
            Code_SetCurrentArgs(nullptr, 0);
        }
    }
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
}

// A run ended by an error inside a called script, or by reading an argument that was not passed,
// gives the caller its arguments back.
TEST_F(VmArguments, ARunEndedByAnErrorInsideAScriptGivesTheCallerItsArgumentsBack) {
    struct Case {
        const char* name;
        std::string callee;
        const char* error;
    } cases[] = {
        {"argument[2] of two", Note(Count()) + "push.i 2\npush.v builtin " + std::to_string(Id("argument")) +
                                   " []\nret.v",
         "illegal access of argument, argument is not provided to script"},
        {"an unset local", Note(Count()) + "push.v local 100003\nret.v", "not set before reading it"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (bool attached : {false, true}) {
            SCOPED_TRACE(attached ? "handler loop" : "fast loop");
            // main calls outer(1, 2), which calls the failing script with two arguments.
            auto codes = Load({{"main", Call(1, {1, 2}) + "exit.i"},
                               {"outer", Call(2, {3, 4}) + "exit.i"},
                               {"fails", k.callee, 4}},
                              {-1, 1, 2});
            RValue outer[1] = {RValue_MakeReal(-7)};
            Code_SetCurrentArgs(outer, 1);
            g_notes.clear();
            Debug_VMSetAttached(attached);
            std::string error = ErrorOf(codes[0]);
            Debug_VMSetAttached(false);
            EXPECT_NE(error.find(k.error), std::string::npos) << error;
            EXPECT_EQ(g_notes, "2");
            EXPECT_EQ(Code_CurrentArgs().values, outer);
            EXPECT_EQ(Code_CurrentArgs().count, 1);
            Code_SetCurrentArgs(nullptr, 0);
        }
    }
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
}

// A bytecode script run by Script_Execute (the script_execute built-in, layer and camera scripts)
// reads its arguments through both forms, again after a call of its own, and what it assigns to them
// is its caller's to release.
TEST_F(VmArguments, AScriptRunByScriptExecuteReadsItsArgumentsAndHandsBackWhatItAssigned) {
    const std::string script = Mine(true) + Note("push.v args 1") + Call(2, {30}) + Mine(true) +
                               "push.s 0\nconv.s.v\npop.v.v builtin " + std::to_string(Id("argument0")) +
                               "\npush.s 1\nconv.s.v\npop.v.v args 1\n" + Mine(true) + "push.i.e 4\nconv.i.v\nret.v";
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "handler loop" : "fast loop");
        Load({{"unused", "exit.i"}, {"script", script}, {"inner", Mine()}}, {-1, 1, 2}, {"assigned", "too"});
        RValue args[2] = {RValue_MakeUndefined(), RValue_MakeReal(21)};
        RValue_CreateString(&args[0], "given");
        RValue result = RValue_MakeUndefined();
        g_notes.clear();
        Debug_VMSetAttached(attached);
        bool ran = false;
        EXPECT_EQ(varstest::FatalMessageOf([&] { ran = Script_Execute(1, nullptr, nullptr, 2, &result, args); }), "");
        Debug_VMSetAttached(false);
        EXPECT_TRUE(ran);
        EXPECT_EQ(g_notes, "2 given 21 21 1 30 2 given 21 2 assigned too");
        EXPECT_EQ(result.val, 4);
        // Script_Execute released what the script left in its arguments (the leak checker sees the rest).
        for (const RValue& a : args) EXPECT_EQ(RValue_Kind(&a), static_cast<uint32_t>(VALUE_UNDEFINED));
        EXPECT_EQ(Code_CurrentArgs().count, 0);
    }
}


// Scripts written in the older style read their arguments as argument0..argument15. Texts below
// write "{aK}" for a read of argument K and "{wK}" for a store into it; the same text with
// "push.v args K" for each read is the script written with the arguments array.
class VmArgumentVariables : public VmArguments {
protected:
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }
    static std::string AsVariables(std::string text) {
        for (int k = 0; k < 16; ++k) {
            text = Replace(text, "{a" + std::to_string(k) + "}", Arg(k));
            const std::string id = std::to_string(Id("argument" + std::to_string(k)));
            text = Replace(text, "{w" + std::to_string(k) + "}", "pop.v.v builtin " + id);
        }
        return Replace(text, "{count}", Count());
    }
    static std::string AsArray(std::string text) {
        for (int k = 0; k < 16; ++k)
            text = Replace(text, "{a" + std::to_string(k) + "}", "push.v args " + std::to_string(k));
        return text;
    }
    // A call of script `script` with the values pushed by `push` (the first pushed last).
    static std::string CallWith(int script, const std::string& push, int argc) {
        return push + "call.i " + std::to_string(kFunctionIdScriptBase + script) + " " + std::to_string(argc) + "\n";
    }
    // What a run gave, as text: a number as %g, "u" for undefined, a string's text, or "error: " and
    // the message; and the result's kind and bits.
    struct Outcome {
        std::string text;
        uint32_t kind = 0;
        uint64_t bits = 0;
    };
    Outcome RunOutcome(CCode* code, bool attached) {
        Debug_VMSetAttached(attached);
        RValue r = RValue_MakeReal(-1);
        std::string error = ErrorOf(code, nullptr, &r);
        Debug_VMSetAttached(false);
        Outcome o;
        o.kind = RValue_Kind(&r);
        char number[32];
        std::snprintf(number, sizeof number, "%g", r.val);
        if (!error.empty()) o.text = "error: " + error;
        else if (o.kind == VALUE_REAL) o.text = number;
        else if (o.kind == VALUE_UNDEFINED) o.text = "u";
        else if (o.kind == VALUE_STRING) o.text = RValue_GetCString(&r) ? RValue_GetCString(&r) : "";
        else o.text = "kind " + std::to_string(o.kind);
        if (o.kind != VALUE_STRING) o.bits = r.v64;
        RValue_Free(&r);
        return o;
    }
    // fib(k) = k < 2 ? k : fib(k - 1) + fib(k - 2), as script 0.
    static constexpr const char* kFib =
        "{a0}\npush.i.e 2\nset.i.v lt\nbf rec\n{a0}\nret.v\n"
        "rec:\n{a0}\npush.i.e 1\nsub.i.v\ncall.i 100000 1\n{a0}\npush.i.e 2\nsub.i.v\ncall.i 100000 1\nadd.v.v\nret.v";
    // f(a, b, c): x = a * b; y = x + c; return y - a, with x and y locals.
    static constexpr const char* kThree =
        "{a0}\n{a1}\nmul.v.v\npop.v.v local 100000\npush.v local 100000\n{a2}\nadd.v.v\npop.v.v local 100001\n"
        "push.v local 100001\n{a0}\nsub.v.v\nret.v";
};

// The reads of argument0..argument2 in fib and in a script of three arguments and two locals take the
// fast loop's forms the same scripts take when they read the arguments array, entry by entry.
TEST_F(VmArgumentVariables, ReadsTakeTheFormsOfTheArgumentsArrayInTheFastLoop) {
    for (const char* text : {kFib, kThree}) {
        SCOPED_TRACE(text);
        auto codes = Load({{"variables", AsVariables(text), 2}, {"array", AsArray(text), 2}});
        ASSERT_TRUE(codes[0]->m_pVM->BuildHandlerTable());
        ASSERT_TRUE(codes[1]->m_pVM->BuildHandlerTable());
        ASSERT_EQ(codes[0]->m_pVM->m_size, codes[1]->m_pVM->m_size);
        const auto* variables = static_cast<const VMInstruction*>(codes[0]->m_pVM->m_pHandlerList);
        const auto* array = static_cast<const VMInstruction*>(codes[1]->m_pVM->m_pHandlerList);
        for (int i = 0; array[i].form != VM_INLINE_END; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            EXPECT_EQ(static_cast<int>(variables[i].form), static_cast<int>(array[i].form));
            EXPECT_EQ(variables[i].arg, array[i].arg);
        }
    }
}

// Reads and stores of the argument variables give in the fast loop what the debugger's loop gives,
// which runs every instruction through its handler, and where every argument read is one the caller
// passed, what the same script gives reading the arguments array.
TEST_F(VmArgumentVariables, ReadsAndStoresGiveWhatTheHandlersGiveInBothLoops) {
    auto numbers = [](const std::vector<double>& values) { return Push(values); };
    auto texts = [](int first, int count) {
        std::string push;
        for (int i = count; i-- > 0;) push += "push.s " + std::to_string(first + i) + "\nconv.s.v\n";
        return push;
    };
    struct Case {
        const char* name;
        std::string push;   // the main program's pushes of the arguments
        int argc;
        std::string callee;   // script 0
        uint16_t locals;
        std::string inner;    // script 1
        std::string expected;
        bool sameAsArray;
    };
    const std::string sum =   // s(n) = n < 1 ? 0 : n + s(n - 1)
        "{a0}\npush.i.e 1\nset.i.v lt\nbf rec\npush.i.e 0\nconv.i.v\nret.v\n"
        "rec:\n{a0}\n{a0}\npush.i.e 1\nsub.i.v\ncall.i 100000 1\nadd.v.v\nret.v";
    const Case cases[] = {
        {"fib", numbers({15}), 1, kFib, 0, "", "610", true},
        {"three arguments and two locals", numbers({3, 2, 7.5}), 3, kThree, 2, "", "10.5", true},
        {"every bit of a number returned at once", numbers({-0.0}), 1, "{a0}\nret.v", 0, "", "-0", true},
        {"the sixteenth argument", numbers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15.5}), 16,
         "{a15}\n{a0}\nsub.v.v\nret.v", 0, "", "15.5", true},
        {"argument_count beside argument0", numbers({7, 8}), 2, "{count}\n{a0}\nadd.v.v\nret.v", 0, "", "9", false},
        // Past the count an argument variable reads undefined.
        {"an argument past the count", numbers({1}), 1, "{a3}\nret.v", 0, "", "u", false},
        {"past the count in a comparison", numbers({1}), 1,
         "{a1}\npush.i.e 2\nset.i.v lt\nbf no\npush.i.e 1\nconv.i.v\nret.v\nno:\npush.i.e 0\nconv.i.v\nret.v", 0, "",
         "0", false},
        {"past the count with a constant", numbers({1}), 1, "{a1}\npush.i.e 1\nadd.i.v\nret.v", 0, "",
         "error: DoAdd :2: undefined value", false},
        {"past the count beside one given", numbers({5, 6}), 2,
         "{a0}\n{a2}\nadd.v.v\npop.v.v local 100000\npush.v local 100000\nret.v", 1, "",
         "error: DoAdd :1: undefined value", false},
        {"fewer arguments than the script reads", numbers({3}), 1, kThree, 2, "", "error: undefined value", false},
        {"a script called with none", "", 0, "{a0}\nret.v", 0, "", "u", false},
        // A store into an argument variable is what the next read of it finds.
        {"a store and a read", numbers({1}), 1, "push.d 5\nconv.d.v\n{w0}\n{a0}\npush.i.e 1\nadd.i.v\nret.v", 0, "",
         "6", false},
        {"a string stored and read", numbers({1, 2}), 2,
         "push.s 2\nconv.s.v\n{w1}\n{a1}\n{a0}\npop.v.v local 100000\nret.v", 1, "", "ef", false},
        {"a store past the count", numbers({1}), 1, "push.d 5\nconv.d.v\n{w2}\n{a0}\nret.v", 0, "",
         "error: illegal access of argument, argument is not provided to script", false},
        // Strings are no plain values: their reads take the handler.
        {"string arguments", texts(0, 2), 2, "{a0}\n{a1}\nadd.v.v\nret.v", 0, "", "abcd", true},
        // The caller's argument0 again after an inner call with other arguments; and after
        // script_execute, which makes its own current while it runs.
        {"nested calls", numbers({4}), 1,
         "{a0}\npush.i.e 100\nconv.i.v\ncall.i 100001 1\nadd.v.v\n{a0}\nadd.v.v\nret.v", 0,
         "{a0}\npush.i.e 1\nadd.i.v\nret.v", "109", true},
        {"script_execute inside", numbers({4}), 1,
         "{a0}\npush.i.e 50\nconv.i.v\npush.i.e 1\nconv.i.v\ncall.i {script_execute} 2\nadd.v.v\n"
         "{a0}\nadd.v.v\nret.v", 0,
         "{a0}\npush.i.e 1\nadd.i.v\nret.v", "59", true},
        // Three thousand levels: the stack grows under the open levels and each reads its own.
        {"deep", numbers({3000}), 1, sum, 0, "", "4.5015e+06", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Outcome outcome[2][2];   // [array form][attached]
        for (bool array : {false, true}) {
            if (array && !k.sameAsArray) continue;
            RegisterNote();
            Load({{"probe", "exit.i", 1}});   // registers script_execute
            auto resolve = [&](std::string text) {
                text = array ? AsArray(text) : AsVariables(text);
                return Replace(text, "{script_execute}", FunctionId("script_execute"));
            };
            const std::string main = CallWith(0, k.push, k.argc) + "ret.v";
            const std::string inner = k.inner.empty() ? std::string("exit.i") : resolve(k.inner);
            for (bool attached : {false, true}) {
                auto codes = Load({{"main", main}, {"callee", resolve(k.callee), k.locals}, {"inner", inner}}, {1, 2},
                                  {"ab", "cd", "ef"});
                outcome[array][attached] = RunOutcome(codes[0], attached);
            }
        }
        const Outcome& fast = outcome[0][0];
        EXPECT_EQ(fast.text, k.expected);
        std::vector<const Outcome*> others = {&outcome[0][1]};
        if (k.sameAsArray) others.insert(others.end(), {&outcome[1][0], &outcome[1][1]});
        for (const Outcome* o : others) {
            const Outcome& other = *o;
            EXPECT_EQ(other.text, fast.text);
            EXPECT_EQ(other.kind, fast.kind);
            EXPECT_EQ(other.bits, fast.bits);
        }
        EXPECT_EQ(Code_CurrentArgs().count, 0);
    }
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
}

// A game file laid out by hand: room creation code that shows scr_pair(2, 3), and scr_pair's code,
// `return string(argument0) + "-" + string(argument1) + "/" + string(argument_count);`, whose
// argument variables the variable list binds to the built-in ones (read through scope -6).
class PairGame : public HandLaidBytes {
public:
    static constexpr uint32_t kRoomCode = 232;     // the room creation code's bytecode
    static constexpr uint32_t kPairCode = 272;     // scr_pair's bytecode
    static constexpr uint32_t kStrings = 544;      // the first string record
    static constexpr uint32_t kSize = 716;

    static std::vector<uint8_t> Bytes() {
        // The string records, each {length word, text, zero byte} padded to 4 bytes.
        static const char* const kTexts[] = {"-", "/", "gml_RoomCC_r_0_Create", "gml_Script_scr_pair", "scr_pair",
                                             "show_debug_message", "string", "argument0", "argument1",
                                             "argument_count"};
        uint32_t records[10];
        uint32_t at = kStrings;
        for (int i = 0; i < 10; ++i) {
            records[i] = at;
            at += (4 + static_cast<uint32_t>(std::strlen(kTexts[i])) + 1 + 3) & ~3u;
        }
        auto text = [&](int i) { return records[i] + 4; };   // a name points at its text

        PairGame g;
        g.Tag("FORM");
        g.U32(kSize - 8);
        g.General();
        // Scripts: one, scr_pair, running code entry 1.
        g.Tag("SCPT");
        g.U32(16);
        g.U32(1);
        g.U32(164);
        g.U32(text(4)), g.U32(1);
        g.At(172);
        // Code: two entries, then their bytecode.
        g.Tag("CODE");
        g.U32(kPairCode + 92 - 180);   // up to the end of scr_pair's bytecode
        g.U32(2);
        g.U32(192), g.U32(212);
        g.U32(text(2)), g.U32(40), g.U8(0), g.U8(0), g.U8(0), g.U8(0), g.U32(kRoomCode - 204), g.U32(0);
        g.U32(text(3)), g.U32(92), g.U8(0), g.U8(0), g.U8(2), g.U8(0), g.U32(kPairCode - 224), g.U32(0);
        g.At(kRoomCode);
        g.U32(0x84F20003);                 // push.i.e 3
        g.U32(0x07520000);                 // conv.i.v
        g.U32(0x84F20002);                 // push.i.e 2
        g.U32(0x07520000);                 // conv.i.v
        g.U32(0xD9020002), g.U32(0);       // call.i scr_pair, 2 arguments (bound below)
        g.U32(0xD9020001), g.U32(0);       // call.i show_debug_message, 1 argument
        g.U32(0x9E050000);                 // popz.v
        g.U32(0x9D020000);                 // exit.i
        g.At(kPairCode);
        // Each variable's operand: no index, scope in the word, bound below.
        g.U32(0xC005FFFA), g.U32(0xA0000000);   // push.v builtin argument0
        g.U32(0xD9020001), g.U32(312 - 280);    // call.i string, 1 argument; the next use 32 bytes on
        g.U32(0xC0060000), g.U32(0);            // push.s "-"
        g.U32(0x07560000);                      // conv.s.v
        g.U32(0x0C550000);                      // add.v.v
        g.U32(0xC005FFFA), g.U32(0xA0000000);   // push.v builtin argument1
        g.U32(0xD9020001), g.U32(348 - 312);    // call.i string
        g.U32(0x0C550000);                      // add.v.v
        g.U32(0xC0060000), g.U32(1);            // push.s "/"
        g.U32(0x07560000);                      // conv.s.v
        g.U32(0x0C550000);                      // add.v.v
        g.U32(0xC005FFFA), g.U32(0xA0000000);   // push.v builtin argument_count
        g.U32(0xD9020001), g.U32(0);            // call.i string
        g.U32(0x0C550000);                      // add.v.v
        g.U32(0x9C050000);                      // ret.v
        g.At(364);
        // Functions: count, then {name, uses, first use}; a use's operand leads to the next one.
        g.Tag("FUNC");
        g.U32(40);
        g.U32(3);
        g.U32(text(4)), g.U32(1), g.U32(kRoomCode + 16);
        g.U32(text(5)), g.U32(1), g.U32(kRoomCode + 24);
        g.U32(text(6)), g.U32(3), g.U32(280);
        g.At(412);
        // Variables: three counts, then {name, scope, id, uses, first use}; -6 marks a built-in.
        g.Tag("VARI");
        g.U32(72);
        g.U32(0), g.U32(0), g.U32(0);
        g.U32(text(7)), g.U32(0xFFFFFFFA), g.U32(0xFFFFFFFA), g.U32(1), g.U32(kPairCode);
        g.U32(text(8)), g.U32(0xFFFFFFFA), g.U32(0xFFFFFFFA), g.U32(1), g.U32(304);
        g.U32(text(9)), g.U32(0xFFFFFFFA), g.U32(0xFFFFFFFA), g.U32(1), g.U32(340);
        g.At(492);
        // Strings: count, each entry the offset of a length word; then the records.
        g.Tag("STRG");
        g.U32(kSize - 500);
        g.U32(10);
        for (uint32_t r : records) g.U32(r);
        g.At(kStrings);
        for (const char* t : kTexts) g.Counted(t);
        g.At(kSize);
        return g.Take();
    }
};

class PairGameTest : public HandLaidGameTest {
protected:
    void SetUp() override {
        HandLaidGameTest::SetUp();
        Variable_BuiltIn_Init();   // the variable list names built-in variables
    }
};

TEST_F(PairGameTest, RoomCreationCodeShowsWhatAScriptReadsOfItsArguments) {
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "handler loop" : "fast loop");
        main_.text.clear();
        ASSERT_TRUE(LoadBlock(PairGame::Bytes())) << debugOutput_.text;
        ASSERT_TRUE(Script_Find(0)->Prepare());
        CCode room(0, 0);
        EXPECT_STREQ(room.m_pName, "gml_RoomCC_r_0_Create");
        RValue result = RValue_MakeUndefined();
        Debug_VMSetAttached(attached);
        EXPECT_TRUE(Code_Execute(nullptr, nullptr, &room, &result, 0));   // as the room's start runs it
        Debug_VMSetAttached(false);
        RValue_Free(&result);
        EXPECT_EQ(main_.text, "2-3/2\n");
        EXPECT_EQ(Code_CurrentArgs().count, 0);
    }
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
