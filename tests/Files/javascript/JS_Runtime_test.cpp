// Exceptions, comparisons and calls of the script-object runtime, run as bytecode: each program is
// loaded as a game with script objects on, and prints what it checks through "$PRINT".
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "Files/Debug/ProfilerStatus.h"
#include "Code/Code_Function.h"
#include <iterator>
#include "Code/Code_GC.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/VmTestSupport.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "javascript/JS_Accessor.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Array_Proto.h"
#include "javascript/JS_Boolean.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Date.h"
#include "javascript/JS_Function.h"
#include "javascript/JS_Main.h"
#include "javascript/JS_Number.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_RegExp.h"
#include "javascript/JS_String.h"
#include "Script/Script_Class.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

class JSRuntime : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        // Slots 0 and 1 have fixed roles on objects: names start above them.
        VariableName_GetSlot(false, "secondInstanceVariable");
        generalFlags_ = GENERAL_FLAG_SCRIPT_OBJECTS;
        savedConsole_ = dbg_output_csol;
        dbg_output_csol = &console_;
        s_log.clear();
    }
    void TearDown() override {
        dbg_output_csol = savedConsole_;
        JS_ResetExceptions();
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
        VmTest::TearDown();
    }

    // Loads the programs (script i runs program i) after resolving "{name}" to the built-in's index
    // and "{L:label}" to the byte offset of the instruction after "label:" in the same program.
    std::vector<CCode*> LoadScripts(std::vector<Program> programs, const std::vector<std::string>& strings = {}) {
        // A first load learns the built-ins' indices.
        Function_FreeAll();
        Load({{"probe", "exit.i", 1}}, {}, strings);
        std::vector<int> scripts;
        for (size_t i = 0; i < programs.size(); ++i) {
            programs[i].text = Resolve(programs[i].text);
            scripts.push_back(static_cast<int>(i));
        }
        Function_FreeAll();
        return Load(programs, scripts, strings);
    }
    static std::string Resolve(std::string text) {
        static const std::regex name(R"(\{([^L:}][^}]*)\})");
        std::smatch m;
        while (std::regex_search(text, m, name)) {
            int id = -1;
            EXPECT_TRUE(Function_Find(m[1].str().c_str(), &id)) << m[1];
            text.replace(m.position(0), m.length(0), std::to_string(id));
        }
        static const std::regex label(R"(\{L:(\w+)\})");
        std::string probe = std::regex_replace(text, label, "0");
        std::map<std::string, int> offsets;
        std::string prefix;
        std::istringstream lines(probe);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == ':')
                offsets[line.substr(0, line.size() - 1)] = 4 * static_cast<int>(vmasm::AssembleOrThrow(prefix).size());
            prefix += line + "\n";
        }
        while (std::regex_search(text, m, label)) text.replace(m.position(0), m.length(0), std::to_string(offsets[m[1]]));
        return text;
    }
    // Everything printed since the last call.
    std::string Printed() {
        std::string t = console_.Text() ? console_.Text() : "";
        std::string fresh = t.substr(printedSoFar_);
        printedSoFar_ = t.size();
        return fresh;
    }
    // The whole report of the fatal errors f raises ("" when none).
    static std::string ReportOf(const std::function<void()>& f) {
        bool relaunched = g_Relaunched, headless = g_OptHeadless;
        g_Relaunched = g_OptHeadless = true;
        Error_Init();
        f();
        std::string report = g_ErrorOccurred ? Error_LastText() : "";
        g_Relaunched = relaunched;
        g_OptHeadless = headless;
        Error_Init();
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        return report;
    }
    // Runs the code over the arguments and releases them.
    RValue RunOwning(CCode* code, std::vector<RValue> args) {
        RValue r = Run(code, args);
        for (RValue& a : args) RValue_Free(&a);
        return r;
    }
    static bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    static RValue Text(const char* t) {
        RValue v = RValue_MakeUnset();
        RValue_CreateString(&v, t);
        return v;
    }
    static RValue Global(const char* name) {
        RValue v;
        JS_GetProperty(g_pGlobal, &v, name);
        return v;
    }
    static CScriptRef* Native(JSNativeFunctionPtr f, int length = 0) { return JS_CreateNativeFunction(f, length, false); }

    // Native helpers that log what they see.
    static inline std::string s_log;
    static inline ZKObjectBase* s_this = nullptr;
    static void LogArguments(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) {
        s_this = reinterpret_cast<ZKObjectBase*>(self);
        for (int i = 0; i < argc; ++i) {
            RValue t = RValue_MakeUnset();
            F_JS_ToString(&t, &args[i]);
            s_log += std::string(i ? "," : "") + RValue_GetCString(&t);
            RValue_Free(&t);
        }
        s_log += ";";
        r = RValue_MakeReal(argc);
    }

    TErrStreamConsole console_;
    tagIConsole* savedConsole_ = nullptr;
    size_t printedSoFar_ = 0;
};

// try_hook (catch, finally) pushes the finally offset first: the first argument is on top.
constexpr const char* kTryCatch = "push.i -1\nconv.i.v\npush.i {L:catch}\nconv.i.v\ncall.i {@@try_hook@@} 2\npopz.v\n";
constexpr const char* kThrowSeven = "push.i.e 7\nconv.i.v\ncall.i {@@throw@@} 1\npopz.v\npush.i.e 2\nconv.i.v\nret.v";

// A struct, or an array, made by a script and held by nothing but a local of its frame, with a
// collection forced inside a script it calls: the local still holds the same live value when the
// call returns (the frame's locals object itself is a collected object).
ZKObjectBase* g_made = nullptr;
int32_t g_madePlace = -1;
bool MadeIsLive() {
    return g_made && g_madePlace >= 0 && g_madePlace < g_ObjectTable.capacity && g_ObjectTable.objects[g_madePlace] == g_made;
}
void MakeHeld(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue object;
    g_made = JS_NewPlainObject(&object);
    g_madePlace = g_made->tableIndex;
    RValue v = RValue_MakeReal(42);
    v.flags = 7;
    JS_DefineOwnProperty(g_made, "v", &v, false);
    if (args[0].val == 0) {
        result = object;
        return;
    }
    result = RValue_MakeUndefined();
    RValue_SetArrayElement(&result, &v, 0);
}
void CollectNow(RValue& result, CInstance*, CInstance*, int, RValue*) {
    GC_Collect();
    result = RValue_MakeReal(0);
}
// 42 read through the value, its last argument (the struct's "v" while it is still the live object
// made, the array's element 0); -1 otherwise.
void ReadHeld(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_MakeReal(-1);
    const RValue object = args[argc - 1];
    if (RValue_Kind(&object) == VALUE_ARRAY) {
        const RValue* cell = RValue_ArrayCell(&args[argc - 1], 0);
        if (cell && RValue_Kind(cell) == VALUE_REAL) result = *cell;
        return;
    }
    if (RValue_Kind(&object) != VALUE_OBJECT || object.pObj != g_made || !MadeIsLive()) return;
    RValue v;
    JS_GetOwnProperty(g_made, &v, "v");
    if (RValue_Kind(&v) == VALUE_REAL) result = v;
}

TEST_F(JSRuntime, ACollectionInsideANestedCallKeepsWhatTheCallersLocalsHold) {
    Function_FreeAll();
    const int make = Function_Add("gc_test_make", MakeHeld, 1, 0) - 1;
    const int collect = Function_Add("gc_test_collect", CollectNow, 0, 0) - 1;
    const int read = Function_Add("gc_test_read", ReadHeld, 1, 0) - 1;
    const std::string inner = "call.i " + std::to_string(collect) + " 0\npopz.v\npush.i.e 0\nconv.i.v\nret.v";
    // The struct as the only argument of a script that calls the collecting one, then reads it.
    const std::string holder = "call.i " + std::to_string(kFunctionIdScriptBase + 1) +
                               " 0\npopz.v\npush.v args 0\ncall.i " + std::to_string(read) + " 1\nret.v";
    const char* const labels[] = {"a struct in a local", "an array in a local", "a struct as an argument"};
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(labels[kind]);
        const std::string made = "push.i.e " + std::to_string(kind == 1 ? 1 : 0) + "\nconv.i.v\ncall.i " +
                                 std::to_string(make) + " 1\n";
        const std::string main =
            kind == 2 ? made + "call.i " + std::to_string(kFunctionIdScriptBase + 2) + " 1\nret.v"
                      : made + "pop.v.v local 100000\ncall.i " + std::to_string(kFunctionIdScriptBase + 1) +
                            " 0\npopz.v\npush.l.v 100000\ncall.i " + std::to_string(read) + " 1\nret.v";
        const std::vector<CCode*> codes =
            Load({{"main", main, 2}, {"inner", inner, 1}, {"holder", holder, 1}}, {0, 1, 2});
        ASSERT_TRUE(g_ScriptObjectsInUse);
        RValue r = RValue_MakeUndefined();
        EXPECT_EQ(ErrorOf(codes[0], nullptr, &r), "");
        EXPECT_EQ(RValue_Kind(&r) == VALUE_REAL ? r.val : -999, 42);
        RValue_Free(&r);
        // Once the frame is gone nothing holds it: the next collection frees it.
        GC_Collect();
        EXPECT_FALSE(MadeIsLive());
    }
}

// The same read through the running code's self.
void ReadSelf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue object = RValue_MakeObject(reinterpret_cast<ZKObjectBase*>(self));
    ReadHeld(result, nullptr, nullptr, 1, &object);
}

// What lies on a running level's operand stack, and the self of a running method, with a collection
// forced in a call made meanwhile: called directly from that level, or from a script it calls.
TEST_F(JSRuntime, ACollectionInsideACallKeepsTheStacksOperandsAndTheRunningSelf) {
    auto addNatives = [] {
        Function_FreeAll();
        Function_Add("gc_test_make", MakeHeld, 1, 0);
        Function_Add("gc_test_collect", CollectNow, 0, 0);
        Function_Add("gc_test_read", ReadHeld, -1, 0);
        Function_Add("gc_test_read_self", ReadSelf, 0, 0);
    };
    addNatives();
    Load({{"probe", "exit.i", 1}});
    const std::string make = "push.i.e 0\nconv.i.v\ncall.i {gc_test_make} 1\n";
    struct Case {
        const char* what;
        std::string main;     // script 0; script 1 collects, script 2 is a method reading its self
    };
    for (const char* collect : {"call.i {gc_test_collect} 0\n", "call.i 100001 0\n"}) {
        const Case cases[] = {
            {"a struct pushed as the first argument of a later call",
             make + collect + "call.i {gc_test_read} 2\nret.v"},
            {"a struct under the call of an expression's right operand",
             make + collect + "popz.v\ncall.i {gc_test_read} 1\nret.v"},
            {"the self of a running method",
             make + "push.i 100002\nconv.i.v\ncall.i {@@script_ref@@} 1\ncall.v 0\nret.v"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (collect[8] == '1' ? ", collected in a script it calls" : ""));
            const std::string method = std::string(collect) + "popz.v\ncall.i {gc_test_read_self} 0\nret.v";
            std::vector<Program> programs = {{"main", Resolve(c.main), 2},
                                             {"inner", Resolve("call.i {gc_test_collect} 0\nret.v"), 1},
                                             {"method", Resolve(method), 1}};
            addNatives();
            const std::vector<CCode*> codes = Load(programs, {0, 1, 2});
            ASSERT_TRUE(g_ScriptObjectsInUse);
            RValue r = RValue_MakeUndefined();
            EXPECT_EQ(ErrorOf(codes[0], nullptr, &r), "");
            EXPECT_EQ(RValue_Kind(&r) == VALUE_REAL ? r.val : -999, 42);
            RValue_Free(&r);
            GC_Collect();
            EXPECT_FALSE(MadeIsLive()) << "once the run is over nothing holds it";
        }
    }
}

// A collection forced where the script calls it, then sixteen new {v:666} structs that take the
// places and blocks of whatever it freed: a stale pointer reads 666 or is reported.
void CollectAndRefill(RValue& result, CInstance*, CInstance*, int, RValue*) {
    GC_Collect();
    for (int i = 0; i < 16; ++i) {
        RValue fresh;
        JS_NewPlainObject(&fresh)->AddRealProperty("v", 666, JS_ATTR_ALL);
    }
    result = RValue_MakeReal(0);
}
std::string g_noted;
void Note(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", RValue_Kind(&args[0]) == VALUE_REAL ? args[0].val : -1.0);
    g_noted += (g_noted.empty() ? "" : ",") + std::string(text);
    result = RValue_MakeReal(0);
}
void Noted(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_CreateString(&result, g_noted.c_str()); }
// An object whose properties "0" and "1" are accessors: each getter collects, then answers a new
// {v:42} or {v:43} (given 1, a new {value: {v:...}}, a property descriptor); each setter notes the
// "v" it is given. Given 0 the object also has "length" 2 and Array.prototype.reverse as "reverse".
bool g_gettersAnswerDescriptors = false;
template <int kIndex>
void CollectingGetter(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue ignored;
    CollectAndRefill(ignored, nullptr, nullptr, 0, nullptr);
    RValue_Free(&result);
    RValue fresh;
    JS_NewPlainObject(&fresh)->AddRealProperty("v", 42 + kIndex, JS_ATTR_ALL);
    if (g_gettersAnswerDescriptors) JS_NewPlainObject(&result)->AddProperty("value", &fresh, JS_ATTR_ALL);
    else result = fresh;
}
void NotingSetter(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue v = RValue_MakeUnset();
    if (RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].pObj) JS_GetOwnProperty(args[0].pObj, &v, "v");
    Note(result, nullptr, nullptr, 1, &v);
}
void MakeGetters(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    g_gettersAnswerDescriptors = args[0].val != 0;
    ZKObjectBase* o = JS_NewPlainObject(&result);
    if (!g_gettersAnswerDescriptors) {
        o->AddRealProperty("length", 2, JS_ATTR_WRITABLE);
        RValue reverse;
        JS_GetProperty(g_JSArrayPrototype, &reverse, "reverse");
        o->AddProperty("reverse", &reverse, JS_ATTR_WRITABLE);
    }
    const JSNativeFunctionPtr getters[] = {CollectingGetter<0>, CollectingGetter<1>};
    for (int i = 0; i < 2; ++i) {
        RValue accessor = RValue_MakeObject(JS_CreateNativeAccessor(getters[i], NotingSetter));
        accessor.flags = JS_ATTR_ALL;
        JS_DefineOwnProperty(o, i ? "1" : "0", &accessor, false);
    }
}
// What a result holds: a number or a text as it reads, a struct's "v", an array's elements' in order,
// else an object's "0" and "1"; "freed" for an object the collector let go.
std::string HeldText(const RValue& value) {
    char text[32];
    switch (RValue_Kind(&value)) {
    case VALUE_REAL: std::snprintf(text, sizeof text, "%g", value.val); return text;
    case VALUE_BOOL: return value.val != 0 ? "true" : "false";
    case VALUE_STRING: return RValue_GetCString(&value) ? RValue_GetCString(&value) : "";
    case VALUE_OBJECT: break;
    default: return "?";
    }
    ZKObjectBase* o = value.pObj;
    if (!o || o->tableIndex < 0 || o->tableIndex >= g_ObjectTable.capacity ||
        g_ObjectTable.objects[o->tableIndex] != o)
        return "freed";
    if (ZKObjectBase* elements = JS_ElementsOf(o)) {
        std::string out;
        for (int32_t i = 0; i < elements->slotCount; ++i) out += (i ? "," : "") + HeldText(elements->slots[i]);
        return out;
    }
    RValue v;
    JS_GetOwnProperty(o, &v, "v");
    if (RValue_Kind(&v) != VALUE_UNSET) return HeldText(v);
    RValue first, second;
    JS_GetOwnProperty(o, &first, "0");
    JS_GetOwnProperty(o, &second, "1");
    return HeldText(first) + "," + HeldText(second);
}

// What a running built-in holds only in its own variables (the new Array of map, filter and concat,
// the values sort orders, the new object of a constructor, values read through getters), its own
// operands (this and the arguments of the call, values the script wrote nowhere else), the operands
// an operator or a keyed access took off the stack while a conversion runs script, and the value
// thrown while a catch or finally block runs, all outlive a collection made by script the built-in,
// the conversion or the block calls. (What forEach, reduce and a script constructor hold, their
// callee's own frame holds as well.)
TEST_F(JSRuntime, ACollectionInsideAScriptKeepsWhatBuiltInsAndHandlersHold) {
    auto addNatives = [] {
        Function_FreeAll();
        Function_Add("gc_test_collect", CollectAndRefill, 0, 0);
        Function_Add("gc_test_note", Note, 1, 0);
        Function_Add("gc_test_noted", Noted, 0, 0);
        Function_Add("gc_test_getters", MakeGetters, 1, 0);
    };
    addNatives();
    Load({{"probe", "exit.i", 1}});   // the runtime's names
    auto id = [](const char* name) { return std::to_string(kVariableIdBase + VariableName_GetSlot(false, name)); };
    const std::vector<std::string> strings = {"v", "toString", "42", "valueOf"};
    auto number = [](int n) { return "push.i " + std::to_string(n) + "\nconv.i.v\n"; };
    auto text = [](int index) { return "push.s " + std::to_string(index) + "\nconv.s.v\n"; };
    auto object = [&](const std::string& value, int name) { return value + text(name) + "call.i {@@NewObject@@} 2\n"; };
    auto object2 = [&](const std::string& value, int name, const std::string& value2, int name2) {
        return value2 + text(name2) + value + text(name) + "call.i {@@NewObject@@} 4\n";
    };
    auto triple = [&](int a, int b, int c) {   // [{v:a},{v:b},{v:c}]
        return object(number(c), 0) + object(number(b), 0) + object(number(a), 0) + "call.i {@@NewArray@@} 3\n";
    };
    auto function = [](int script) {
        return "push.i " + std::to_string(kFunctionIdScriptBase + script) + "\nconv.i.v\ncall.i {@@script_ref@@} 1\n";
    };
    // object.name(arguments) with the arguments under the object.
    auto call = [&](const char* name, int argc) {
        return "dup.v 0\npush.v value " + id(name) + "\ncall.v " + std::to_string(argc) + "\n";
    };
    const std::string v = "push.v value " + id("v") + "\n";
    const std::string collect = "call.i {gc_test_collect} 0\npopz.v\n";
    const std::string zero = "push.i.e 0\nconv.i.v\nret.v\n";
    auto global = [](const char* name) {
        return "push.v global " + std::to_string(kVariableIdBase + VariableName_GetSlot(true, name)) + "\n";
    };
    auto getters = [&](int descriptors) { return number(descriptors) + "call.i {gc_test_getters} 1\n"; };
    auto script = [](int n) { return "call.i " + std::to_string(kFunctionIdScriptBase + n) + " 0\npopz.v\n"; };
    auto setGlobal = [](const char* name) {
        return "pop.v.v global " + std::to_string(kVariableIdBase + VariableName_GetSlot(true, name)) + "\n";
    };
    const std::string note = "call.i {gc_test_note} 1\npopz.v\n";
    const std::string startCatch = "call.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\n";
    auto throwing = [&](int n) { return object(number(n), 0) + "call.i {@@throw@@} 1\npopz.v\n"; };
    const std::string throw42 = throwing(42);
    const std::string hookFinally =
        "push.i {L:finally}\nconv.i.v\npush.i -1\nconv.i.v\ncall.i {@@try_hook@@} 2\npopz.v\n";
    // The scripts the rows call, by script number from 1; each collects first.
    const std::vector<std::string> callees = {
        // 1: x => x.v
        collect + "push.v args 0\n" + v + "ret.v",
        // 2: x => true
        collect + "push.i.e 1\nconv.i.v\nret.v",
        // 3: (a, b) => a.v - b.v
        collect + "push.v args 0\n" + v + "push.v args 1\n" + v + "sub.v.v\nret.v",
        // 4: x => note(x.v)
        collect + "push.v args 0\n" + v + "call.i {gc_test_note} 1\npopz.v\n" + zero,
        // 5: (a, x) => ({v: a.v + x.v})
        collect + object("push.v args 0\n" + v + "push.v args 1\n" + v + "add.v.v\n", 0) + "ret.v",
        // 6: function (x) { this.k = x }, collecting after the write
        "push.v args 0\ncall.i {@@This@@} 0\npop.v.v value " + id("k") + "\n" + collect + zero,
        // 7: () => "42"
        collect + text(2) + "ret.v",
        // 8: nothing more
        collect + zero,
        // 9: throw {v:43}
        throwing(43) + zero,
        // 10: try { callee9() } catch (e) { collect; note(e.v) }
        std::string(kTryCatch) + script(9) + zero + "catch:\n" + startCatch + collect + v + note + zero,
        // 11: try { throw {v:44} } finally { callee10(); collect; note(the value passed on .v) }
        hookFinally + throwing(44) + zero + "finally:\ncall.i {@@try_unhook@@} 0\npopz.v\n" + script(10) + collect + v +
            note + "call.i {@@finish_finally@@} 0\npopz.v\n" + zero,
        // 12: x => { collect; throw x }
        collect + "push.v args 0\ncall.i {@@throw@@} 1\npopz.v\n" + zero,
        // 13: x => a call of a built-in that is not there, which ends the run
        "call.i 99999 0\npopz.v\n" + zero,
        // 14: function () { return this.v }
        "call.i {@@This@@} 0\n" + v + "ret.v",
        // 15: (a, b) => { sorted.splice(0, 100); sorted.push(0, ..., 39); collect; return a.v - b.v }
        number(100) + number(0) + global("gcSorted") + call("splice", 2) + "popz.v\n" +
            [&] {
                std::string pushed;
                for (int i = 39; i >= 0; --i) pushed += number(i);
                return pushed;
            }() + global("gcSorted") + call("push", 40) + "popz.v\n" + collect + "push.v args 0\n" + v +
            "push.v args 1\n" + v + "sub.v.v\nret.v",
    };
    struct Row {
        const char* what;
        std::string main;
        const char* held;
        const char* error = "";   // the start of the message of the error that ends a run, if any
    };
    const Row rows[] = {
        {"map's new Array", triple(42, 43, 44) + "pop.v.v local 100000\n" + function(1) + "push.v local 100000\n" +
                                call("map", 1) + "ret.v", "42,43,44"},
        {"filter's new Array", triple(42, 43, 44) + "pop.v.v local 100000\n" + function(2) + "push.v local 100000\n" +
                                   call("filter", 1) + "ret.v", "42,43,44"},
        {"sort's values and this, an Array no variable holds",
         function(3) + triple(44, 43, 42) + call("sort", 1) + "ret.v", "42,43,44"},
        {"forEach's this and callback, held by nothing else",
         function(4) + triple(42, 43, 44) + call("forEach", 1) + "popz.v\ncall.i {gc_test_noted} 0\nret.v", "42,43,44"},
        {"reduce's accumulators and first value", object(number(0), 0) + function(5) + triple(42, 43, 44) +
                                                      call("reduce", 2) + "ret.v", "129"},
        {"a script constructor's new object and argument",
         object(number(42), 0) + function(6) + "call.i {@@new@@} 2\npush.v value " + id("k") + "\n" + v + "ret.v", "42"},
        {"a built-in constructor's new object while script converts its argument",
         object(function(7), 1) + global("String") + "call.i {@@new@@} 2\n" + call("toString", 0) + "ret.v", "42"},
        {"concat's new Array and an argument held by nothing else, while script converts the one before",
         triple(43, 44, 45) + object(function(7), 1) + "call.i {@@NewArray@@} 0\n" + call("concat", 2) + "ret.v",
         "42,43,44,45"},
        {"apply's arguments read through getters", getters(0) + "call.i {@@Null@@} 0\n" + global("Array") +
                                                        call("apply", 2) + "ret.v", "42,43"},
        {"apply's this, a number's wrapper made for it, while the arguments' getters collect",
         getters(0) + number(7) + number(7) + "push.v value " + id("valueOf") + "\n" + call("apply", 2) + "ret.v", "7"},
        {"reverse's values read through getters, written through setters",
         getters(0) + call("reverse", 0) + "popz.v\ncall.i {gc_test_noted} 0\nret.v", "42,43"},
        {"defineProperties' descriptors read through getters",
         getters(1) + "call.i {@@NewObject@@} 0\n" + global("Object") + call("defineProperties", 2) + "ret.v", "42,43"},
        {"the thrown value a catch block keeps on the stack",
         std::string(kTryCatch) + throw42 + zero + "catch:\n" + startCatch + collect + v + "ret.v", "42"},
        {"the same while a script the catch block calls collects",
         std::string(kTryCatch) + throw42 + zero + "catch:\n" + startCatch + "call.i " +
             std::to_string(kFunctionIdScriptBase + 8) + " 0\npopz.v\n" + v + "ret.v", "42"},
        {"the value a finally block passes on",
         std::string(kTryCatch) + hookFinally + throw42 + zero + "finally:\npopz.v\ncall.i {@@try_unhook@@} 0\npopz.v\n" +
             collect + "call.i {@@finish_finally@@} 0\npopz.v\n" + zero + "catch:\n" + startCatch + v + "ret.v", "42"},
        {"a catch block's value, and a finally block's and a nested catch block's in scripts it calls",
         std::string(kTryCatch) + throw42 + zero + "catch:\n" + startCatch + script(11) + collect + v + note +
             "call.i {gc_test_noted} 0\nret.v", "43,44,42"},
        {"the value a callback throws after collecting, caught by the built-in's caller",
         std::string(kTryCatch) + function(12) + triple(42, 43, 44) + call("map", 1) + "popz.v\n" + zero + "catch:\n" +
             startCatch + collect + v + "ret.v", "42"},
        {"map's Array, no variable holds, while Function.prototype.call runs map over it",
         function(1) + triple(42, 43, 44) + "call.i {@@NewArray@@} 0\npush.v value " + id("map") + "\n" + call("call", 2) +
             "ret.v", "42,43,44"},
        {"what a getter the interpreter calls answers, its object held by nothing else",
         getters(0) + "push.v value " + id("1") + "\n" + v + "ret.v", "43"},
        {"the right operand of + while the left one's valueOf collects",
         object(function(8), 3) + object2(number(42), 0, function(14), 3) + "add.v.v 1\nret.v", "42"},
        {"the right operand of < while the left one's valueOf collects",
         object(function(8), 3) + object2(number(42), 0, function(14), 3) + "set.v.v 7\nconv.b.v\nret.v", "true"},
        {"the object of in while the key's toString collects",
         object(function(7), 1) + object(number(1), 2) + "set.v.v 11\nconv.b.v\nret.v", "true"},
        {"the object read by key while the key's toString collects",
         object(function(7), 1) + object(number(42), 2) + "push.v keyed 0\nret.v", "42"},
        {"the value written by key while the key's toString collects",
         "call.i {@@NewObject@@} 0\npop.v.v local 100000\n" + object(number(42), 0) + object(function(7), 1) +
             "push.v local 100000\npop.v.v keyed 0\npush.v local 100000\npush.v value " + id("42") + "\n" + v + "ret.v",
         "42"},
        {"sort's values while its comparator empties and regrows the Array, then collects",
         function(15) + triple(44, 43, 42) + "dup.v 0\n" + setGlobal("gcSorted") + call("sort", 1) +
             "pop.v.v local 100000\n" + number(3) + number(0) + "push.v local 100000\n" + call("slice", 2) + "ret.v",
         "42,43,44"},
        {"nothing held after a callback's run ends with an error",
         function(13) + triple(42, 43, 44) + call("forEach", 1) + "popz.v\n" + number(7) + "ret.v", "7",
         "Call to a built-in function that is not registered"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Program> programs = {{"main", Resolve(row.main), 4}};
        std::vector<int> scripts = {0};
        for (size_t i = 0; i < callees.size(); ++i) {
            programs.push_back({"callee" + std::to_string(i + 1), Resolve(callees[i]), 4});
            scripts.push_back(static_cast<int>(i + 1));
        }
        addNatives();
        const std::vector<CCode*> codes = Load(programs, scripts, strings);
        ASSERT_TRUE(g_ScriptObjectsInUse);
        g_noted.clear();
        RValue r = RValue_MakeUndefined();
        const std::string error = ErrorOf(codes[0], nullptr, &r);
        EXPECT_EQ(error.substr(0, std::string(row.error).size()), row.error);
        if (!*row.error) EXPECT_EQ(error, "");
        EXPECT_EQ(HeldText(r), row.held);
        RValue_Free(&r);
        EXPECT_FALSE(g_JSExceptionPending);
        EXPECT_EQ(g_HeldValues, nullptr) << "every built-in call let go of its operands";
        EXPECT_EQ(OwnerStack_Depth(), 0);
    }
}

// The prototypes the runtime hands to new values stay whatever scripts store into the globals that
// name their constructors.
TEST_F(JSRuntime, ThePrototypesOfNewValuesOutliveTheGlobalsThatNamedThem) {
    const char* const names[] = {"Object", "Function", "Array", "String", "Number", "Boolean", "Date", "RegExp",
                                 "Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError",
                                 "URIError"};
    LoadScripts({{"probe", "exit.i", 1}});   // the global object's names, as every load makes them
    std::string clear;
    for (const char* name : names)
        clear += "push.i.e 0\nconv.i.v\npop.v.v global " +
                 std::to_string(kVariableIdBase + VariableName_GetSlot(true, name)) + "\n";
    const std::vector<CCode*> codes = LoadScripts({{"clear", clear + "push.i.e 0\nconv.i.v\nret.v", 4}});
    ASSERT_TRUE(g_ScriptObjectsInUse);
    struct Kept {
        ZKObjectBase* prototype;
        const char* method;
    };
    const Kept kept[] = {{g_JSObjectPrototype, "hasOwnProperty"}, {g_JSFunctionPrototype, "call"},
                         {g_JSArrayPrototype, "join"},            {g_JSStringPrototype, "toUpperCase"},
                         {g_JSNumberPrototype, "toFixed"},        {g_JSBooleanPrototype, "valueOf"},
                         {g_JSDatePrototype, "getTime"},          {g_JSRegExpPrototype, "exec"},
                         {JS_ErrorPrototype("TypeError"), "toString"}};
    EXPECT_EQ(RunNumber(codes[0]), 0.0);
    for (const char* name : {"Array", "String"}) {
        RValue v = Global(name);
        EXPECT_EQ(RValue_Kind(&v) == VALUE_REAL ? v.val : -1, 0) << name;
    }
    GC_Collect();
    // New objects take the places and blocks of freed ones.
    std::vector<RValue> structs(64);
    for (RValue& s : structs) JS_NewPlainObject(&s)->AddRealProperty("join", 666, JS_ATTR_ENUMERABLE);
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.method);
        ASSERT_NE(k.prototype, nullptr);
        const bool registered =
            std::find(g_ObjectTable.objects, g_ObjectTable.objects + g_ObjectTable.capacity, k.prototype) !=
            g_ObjectTable.objects + g_ObjectTable.capacity;
        ASSERT_TRUE(registered) << "still a live object";
        RValue method;
        JS_GetProperty(k.prototype, &method, k.method);
        EXPECT_TRUE(JS_IsCallable(&method));
    }
    // New values read through them whole.
    RValue elements[] = {RValue_MakeReal(1), RValue_MakeReal(2), RValue_MakeReal(3)}, array = RValue_MakeUndefined();
    JS_NewArray(array, nullptr, nullptr, 3, elements);
    ASSERT_EQ(RValue_Kind(&array), VALUE_OBJECT);
    RValue join, dash = Text("-"), joined = RValue_MakeUndefined();
    JS_GetProperty(array.pObj, &join, "join");
    ASSERT_TRUE(JS_IsCallable(&join));
    EXPECT_EQ(JS_CallValue(array.pObj, &joined, &join, 1, &dash), 0);
    EXPECT_STREQ(RValue_Kind(&joined) == VALUE_STRING ? RValue_GetCString(&joined) : "", "1-2-3");
    RValue abc = Text("abc"), wrapped = RValue_MakeUnset(), upper, upperCased = RValue_MakeUndefined();
    ASSERT_EQ(F_JS_ToObject(&wrapped, &abc), 0);
    EXPECT_EQ(wrapped.pObj->prototype, g_JSStringPrototype);
    JS_GetProperty(wrapped.pObj, &upper, "toUpperCase");
    ASSERT_TRUE(JS_IsCallable(&upper));
    EXPECT_EQ(JS_CallValue(wrapped.pObj, &upperCased, &upper, 0, nullptr), 0);
    EXPECT_STREQ(RValue_Kind(&upperCased) == VALUE_STRING ? RValue_GetCString(&upperCased) : "", "ABC");
    for (RValue* v : {&dash, &joined, &abc, &wrapped, &upperCased}) RValue_Free(v);
}

// The object behind the global object's scope link holds the built-ins' names; storing into the
// global that names it lets go of nothing.
TEST_F(JSRuntime, TheObjectBehindTheGlobalScopeLinkOutlivesTheGlobalThatNamedIt) {
    LoadScripts({{"probe", "exit.i", 1}});   // the global object's names, as every load makes them
    const std::string qvId = std::to_string(kVariableIdBase + VariableName_GetSlot(true, "qv"));
    const std::vector<CCode*> codes =
        LoadScripts({{"clear", "push.i.e 0\nconv.i.v\npop.v.v global " + qvId + "\npush.i.e 0\nconv.i.v\nret.v", 4}});
    ASSERT_TRUE(g_ScriptObjectsInUse);
    ZKObjectBase* linked = g_pGlobal->scopeLink;
    ASSERT_EQ(linked, g_JSQVObject);
    ASSERT_NE(linked, nullptr);
    linked->AddRealProperty("scopeProbe", 42, JS_ATTR_ENUMERABLE);
    const int probe = kVariableIdBase + VariableName_FindSlot(false, "scopeProbe");
    EXPECT_EQ(RunNumber(codes[0]), 0.0);
    RValue cleared = Global("qv");
    EXPECT_EQ(RValue_Kind(&cleared) == VALUE_REAL ? cleared.val : -1, 0);
    GC_Collect();
    // New structs holding the same name take the places and blocks of freed objects.
    std::vector<RValue> structs(64);
    for (RValue& s : structs) JS_NewPlainObject(&s)->AddRealProperty("scopeProbe", 666, JS_ATTR_ENUMERABLE);
    ASSERT_EQ(g_pGlobal->scopeLink, linked);
    RValue read = RValue_MakeUndefined();
    ASSERT_TRUE(Variable_GetInScope(probe, ARRAY_INDEX_NONE, &read));
    EXPECT_EQ(RValue_Kind(&read) == VALUE_REAL ? read.val : -1, 42) << "an unqualified name reads the linked object";
    RValue_Free(&read);
}

TEST_F(JSRuntime, AThrowTwoCallsDeepResumesAtTheOuterCatchWithTheValue) {
    std::string outer = std::string(kTryCatch) +
                        "call.i 100001 0\npopz.v\ncall.i {@@try_unhook@@} 0\npopz.v\npush.i.e 0\nconv.i.v\nret.v\n"
                        "catch:\n"
                        "call.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\n"
                        "dup.v 0\ncall.i {$PRINT} 1\npopz.v\nret.v";
    std::string middle = "call.i 100002 0\npopz.v\npush.i.e 1\nconv.i.v\nret.v";
    auto codes = LoadScripts({{"outer", outer, 4}, {"middle", middle, 4}, {"inner", kThrowSeven, 4}});
    std::string report = ReportOf([&] { EXPECT_EQ(RunNumber(codes[0]), 7.0); });
    EXPECT_EQ(report, "");
    EXPECT_EQ(Printed(), "7\n");
    EXPECT_FALSE(g_JSExceptionPending);
    EXPECT_FALSE(JS_ExceptionActive()) << "the catch block ended";
    EXPECT_EQ(g_VMFrame, nullptr);
}

// A throw that unwinds call levels releases what their stacks held: each level below keeps a copy
// of the string argument and a string handle under its call, and the handling level's own items go
// too, since the resume leaves the thrown value alone there.
TEST_F(JSRuntime, AThrowReleasesTheItemsOfTheLevelsItUnwinds) {
    const std::string keep = "push.v args 0\npush.s 0\npush.v args 0\n";
    std::string outer = std::string(kTryCatch) + keep +
                        "call.i 100001 1\npopz.v\npopz.s\npopz.v\npush.i.e 0\nconv.i.v\nret.v\n"
                        "catch:\n"
                        "call.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\nret.v";
    std::string middle = keep + "call.i 100002 1\npopz.v\npopz.s\npopz.v\npush.i.e 1\nconv.i.v\nret.v";
    std::string inner = "push.v args 0\npush.s 0\n" + std::string(kThrowSeven);
    auto codes = LoadScripts({{"outer", outer, 4}, {"middle", middle, 4}, {"inner", inner, 4}}, {"text"});
    RValue text = RValue_MakeUnset();
    RValue_CreateString(&text, "the argument");
    const int handles = VMString_Live();
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(RunNumber(codes[0], {text}), 7.0); }), "");
    EXPECT_EQ(text.pRefString->m_refCount, 1) << "every copy of the argument was released";
    EXPECT_EQ(VMString_Live(), handles) << "every string handle was released";
    RValue_Free(&text);
}

// A catch block's thrown value the block has not taken off its level's stack is released once,
// whatever ends the level: an error in the block or in a script it calls, a throw caught in the same
// level (whose value takes its place), a rethrow of the value itself, a call of a built-in that is not
// there given the value, and an operator that fails and leaves it. The thrown value is the string
// argument: every copy is released when the exception state is.
TEST_F(JSRuntime, ACatchBlocksValueLeftOnTheStackIsReleasedOnceWhateverEndsItsLevel) {
    const std::string zero = "push.i.e 0\nconv.i.v\nret.v\n";
    const std::string throwArgument = "push.v args 0\ncall.i {@@throw@@} 1\npopz.v\n";
    auto caught = [&](const std::string& block) {   // try { throw args[0] } catch { block }
        return std::string(kTryCatch) + throwArgument + zero + "catch:\ncall.i {@@try_unhook@@} 0\npopz.v\n" +
               "call.i {@@finish_catch@@} 0\npopz.v\n" + block;
    };
    const std::string missing = "call.i 99999 0\npopz.v\n";   // a built-in that is not there: the run ends
    struct Case {
        const char* what;
        std::string outer;
        std::string callee;
        bool ends;   // an error ends the run
    } cases[] = {
        {"an error in the block", caught(missing + "ret.v"), "", true},
        {"an error in a script the block calls", caught("call.i 100001 0\npopz.v\nret.v"), missing + zero, true},
        {"a throw caught in the same level",
         caught("push.i -1\nconv.i.v\npush.i {L:inner}\nconv.i.v\ncall.i {@@try_hook@@} 2\npopz.v\n" + throwArgument +
                zero + "inner:\ncall.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\nret.v"),
         "", false},
        {"a rethrow of the value, caught by the caller",
         std::string(kTryCatch) + "push.v args 0\ncall.i 100001 1\npopz.v\n" + zero +
             "catch:\ncall.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\nret.v",
         caught("call.i {@@throw@@} 1\npopz.v\n" + zero), false},
        {"a built-in that is not there, given the value", caught("call.i 99999 1\npopz.v\n" + zero), "", true},
        {"an operator that fails and leaves it", caught("push.i.e 1\nconv.i.v\nadd.v.v\nret.v"), "", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Program> scripts = {{"outer", k.outer, 4}};
        if (!k.callee.empty()) scripts.push_back({"callee", k.callee, 4});
        auto codes = LoadScripts(scripts);
        RValue text = RValue_MakeUnset();
        RValue_CreateString(&text, "the argument");
        std::string report = ReportOf([&] {
            RValue r = Run(codes[0], {text});
            if (!k.ends) EXPECT_STREQ(RValue_Kind(&r) == VALUE_STRING ? RValue_GetCString(&r) : "", "the argument");
            RValue_Free(&r);
        });
        EXPECT_EQ(report.empty(), !k.ends) << report;
        JS_ResetExceptions();
        EXPECT_EQ(text.pRefString->m_refCount, 1) << "every copy of the argument was released, once";
        RValue_Free(&text);
    }
}

// A call of a value that is no function throws before it takes its operands; they are released
// with the rest when the catch is in the same level or a caller's: "this" and the argument are
// copies of the string argument, and a string handle lies under the call.
TEST_F(JSRuntime, ACallOfNoFunctionReleasesItsOperandsWhenItsThrowIsCaught) {
    const std::string refused = "push.v args 0\npush.s 0\npush.v args 0\npush.v args 0\npush.v unset 0\ncall.v 1\n"
                                "popz.v\npopz.s\npopz.v\n";
    const std::string catchBlock = "catch:\ncall.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\nret.v";
    struct Case {
        std::string outer;
        std::string callee;
    } cases[] = {
        {std::string(kTryCatch) + refused + "push.i.e 0\nconv.i.v\nret.v\n" + catchBlock, ""},
        {std::string(kTryCatch) + "push.v args 0\ncall.i 100001 1\npopz.v\npush.i.e 0\nconv.i.v\nret.v\n" + catchBlock,
         refused + "push.i.e 1\nconv.i.v\nret.v"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.outer);
        std::vector<Program> scripts = {{"outer", k.outer, 4}};
        if (!k.callee.empty()) scripts.push_back({"callee", k.callee, 4});
        auto codes = LoadScripts(scripts, {"text"});
        RValue text = RValue_MakeUnset();
        RValue_CreateString(&text, "the argument");
        const int handles = VMString_Live();
        EXPECT_EQ(ReportOf([&] {
            RValue thrown = Run(codes[0], {text});
            EXPECT_EQ(RValue_Kind(&thrown), VALUE_OBJECT) << "the catch returns the error thrown";
            RValue_Free(&thrown);
        }), "");
        EXPECT_EQ(text.pRefString->m_refCount, 1) << "every copy of the argument was released";
        EXPECT_EQ(VMString_Live(), handles) << "every string handle was released";
        RValue_Free(&text);
    }
}

// The resume leaves the thrown value alone on the stack: a handler may only start where the code
// holds nothing or one value, never past the code or where it expects a number or a string.
TEST_F(JSRuntime, ATryBlocksHandlerMustBeWhereACatchBlockCanStart) {
    struct Case {
        const char* handler;
        const char* report;   // empty: accepted
    } cases[] = {
        {"{L:number}", "try block's handler at 8 is no place a catch block can start"},
        {"100000", "try block's handler at 100000 is no place a catch block can start"},
        {"6", "try block's handler at 6 is no place a catch block can start"},
        {"{L:catch}", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.handler);
        std::string text = std::string("push.i 5\nnumber:\npush.i -1\nconv.i.v\npush.i ") + k.handler +
                           "\nconv.i.v\ncall.i {@@try_hook@@} 2\npopz.v\npopz.i\n"
                           "call.i {@@try_unhook@@} 0\npopz.v\npush.i.e 3\nconv.i.v\nret.v\n"
                           "catch:\ncall.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\nret.v";
        auto codes = LoadScripts({{"hooks", text, 4}});
        std::string report = ReportOf([&] { RunNumber(codes[0]); });
        if (*k.report) EXPECT_NE(report.find(k.report), std::string::npos) << report;
        else EXPECT_EQ(report, "");
    }
}

TEST_F(JSRuntime, AFinallyAloneRunsAndPassesTheExceptionOn) {
    std::string outer = std::string(kTryCatch) +
                        "call.i 100001 0\npopz.v\npush.i.e 0\nconv.i.v\nret.v\n"
                        "catch:\n"
                        "call.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\n"
                        "push.i.e 100\nconv.i.v\nadd.v.v\nret.v";
    std::string middle = "push.i {L:finally}\nconv.i.v\npush.i -1\nconv.i.v\ncall.i {@@try_hook@@} 2\npopz.v\n"
                         "call.i 100002 0\npopz.v\npush.i.e 1\nconv.i.v\nret.v\n"
                         "finally:\n"
                         "popz.v\ncall.i {@@try_unhook@@} 0\npopz.v\n"
                         "push.i.e 55\nconv.i.v\ncall.i {$PRINT} 1\npopz.v\n"
                         "call.i {@@finish_finally@@} 0\nret.v";
    // A finally block with no handler beyond it, over its argument thrown: finishing it reports the
    // value and answers it (seen when the value has no text, dropped, and the run goes on).
    std::string alone = "push.i {L:finally}\nconv.i.v\npush.i -1\nconv.i.v\ncall.i {@@try_hook@@} 2\npopz.v\n"
                        "push.v args 0\ncall.i {@@throw@@} 1\npopz.v\npush.i.e 1\nconv.i.v\nret.v\n"
                        "finally:\n"
                        "popz.v\ncall.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_finally@@} 0\nret.v";
    // try { } finally { } reached the usual way, then 5: the finally block has nothing to pass on.
    std::string reached = "push.i {L:finally}\nconv.i.v\npush.i -1\nconv.i.v\ncall.i {@@try_hook@@} 2\npopz.v\n"
                          "push.i.e 0\nconv.i.v\n"
                          "finally:\n"
                          "popz.v\ncall.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_finally@@} 0\npopz.v\n"
                          "push.i.e 5\nconv.i.v\nret.v";
    // try { throw 4 } finally { return 6 }, and the same where an error ends the run instead.
    std::string thrown4 = "push.i {L:finally}\nconv.i.v\npush.i -1\nconv.i.v\ncall.i {@@try_hook@@} 2\npopz.v\n"
                          "push.i.e 4\nconv.i.v\ncall.i {@@throw@@} 1\npopz.v\npush.i.e 1\nconv.i.v\nret.v\n"
                          "finally:\n"
                          "popz.v\ncall.i {@@try_unhook@@} 0\npopz.v\n";
    auto codes = LoadScripts({{"outer", outer, 4}, {"middle", middle, 4}, {"inner", kThrowSeven, 4},
                              {"alone", alone, 4}, {"reached", reached, 4},
                              {"returns", thrown4 + "push.i.e 6\nconv.i.v\nret.v", 4},
                              {"ends", thrown4 + "call.i 99999 0\npopz.v\npush.i.e 6\nconv.i.v\nret.v", 4}});
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(RunNumber(codes[0]), 107.0); }), "");
    EXPECT_EQ(Printed(), "55\n") << "the finally block ran once";

    RValue bare;
    JS_NewPlainObject(&bare)->prototype = nullptr;   // no text
    for (RValue thrown : {RValue_MakeReal(3), bare}) {
        SCOPED_TRACE(RValue_Kind(&thrown) == VALUE_REAL ? "3" : "a value with no text");
        RValue result = RValue_MakeUndefined();
        std::string report = ReportOf([&] { result = Run(codes[3], {thrown}); });
        if (RValue_Kind(&thrown) == VALUE_REAL) {
            EXPECT_TRUE(Contains(report, "Unable to find a handler for exception 3\nNO CALLSTACK\n")) << report;
        } else {
            EXPECT_EQ(report, "");
            EXPECT_TRUE(RValue_Kind(&result) == VALUE_OBJECT && result.pObj == bare.pObj) << "the finish answers the value";
        }
        RValue_Free(&result);
        // Reported or dropped, the exception is over: a finally block reached later passes nothing on.
        EXPECT_FALSE(JS_ExceptionActive());
        EXPECT_EQ(ReportOf([&] { EXPECT_EQ(RunNumber(codes[4]), 5.0); }), "");
    }
    // A finally block that returns ends the exception it was passing on, and so does an error that
    // ends its run: the next run's finally block passes nothing on.
    for (int k : {5, 6}) {
        SCOPED_TRACE(k == 5 ? "returned" : "ended by an error");
        std::string report = ReportOf([&] { RunNumber(codes[k]); });
        EXPECT_EQ(report.empty(), k == 5) << report;
        EXPECT_FALSE(JS_ExceptionActive());
        EXPECT_EQ(ReportOf([&] { EXPECT_EQ(RunNumber(codes[4]), 5.0); }), "");
    }
}

TEST_F(JSRuntime, UncaughtExceptionsAreReportedWithTheirTextOrDropped) {
    struct Case {
        const char* text;
        bool scriptObjects;
        const char* report;   // null: nothing is reported and the run goes on
    } cases[] = {
        {"push.i.e 3\nconv.i.v\ncall.i {@@throw@@} 1\npopz.v\npush.i.e 9\nconv.i.v\nret.v", true,
         "Unable to find a handler for exception 3\nNO CALLSTACK\n"},
        {"push.v unset 0\npopz.v\npush.i.e 9\nconv.i.v\nret.v", true,
         "Unable to find a handler for exception ReferenceError: DoPopNull : Could not find variable\n\n"},
        // Without script objects the error has no prototype to convert it: its own name and message
        // make the report.
        {"push.i.e 0\nconv.i.v\npush.v unset 0\ncall.v 0\npush.i.e 9\nconv.i.v\nret.v", false,
         "Unable to find a handler for exception ReferenceError: Invalid callv target\n\n"},
        // A value with no text at all is dropped.
        {"push.v args 0\ncall.i {@@throw@@} 1\npopz.v\npush.i.e 9\nconv.i.v\nret.v", true, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        generalFlags_ = k.scriptObjects ? uint32_t{GENERAL_FLAG_SCRIPT_OBJECTS} : 0u;
        auto codes = LoadScripts({{"main", k.text, 4}});
        RValue bare;
        JS_NewPlainObject(&bare)->prototype = nullptr;   // no toString, no valueOf
        RValue result = RValue_MakeUndefined();
        std::string report = ReportOf([&] { result = Run(codes[0], {bare}); });
        if (k.report) {
            EXPECT_TRUE(Contains(report, k.report)) << report;
            EXPECT_NE(result.val, 9.0) << "the run ended";
        } else {
            EXPECT_EQ(report, "");
            EXPECT_EQ(result.val, 9.0) << "the run went on";
        }
        RValue_Free(&result);
        JS_ResetExceptions();
        GC_Shutdown();
    }
}

TEST_F(JSRuntime, ErrorObjectsTheirTextsAndTheirTypes) {
    auto codes = LoadScripts(
        {{"bare", "push.v args 0\ncall.i {@@new@@} 1\ndup.v 0\ncall.i {$PRINT} 1\npopz.v\nret.v", 4},
         {"withMessage", "push.v args 1\npush.v args 0\ncall.i {@@new@@} 2\ndup.v 0\ncall.i {$PRINT} 1\npopz.v\nret.v", 4}});
    auto RunOver = [&](const char* type, const char* message) {
        std::vector<RValue> args = {Global(type)};
        if (message) args.push_back(Text(message));
        RValue r = Run(codes[message ? 1 : 0], args);
        for (RValue& a : args) RValue_Free(&a);
        return r;
    };
    struct Case {
        const char* type;
        const char* message;   // null: no argument
        const char* printed;
    } cases[] = {
        {"Error", nullptr, "Error\n"},
        {"Error", "boom", "Error: boom\n"},
        {"TypeError", "bad", "TypeError: bad\n"},
        {"RangeError", "", "RangeError\n"},
        {"URIError", "u", "URIError: u\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        RValue code = RunOver(k.type, k.message);
        ASSERT_EQ(RValue_Kind(&code), VALUE_OBJECT);
        ZKObjectBase* e = code.pObj;
        EXPECT_STREQ(e->className, "Error");
        EXPECT_EQ(e->prototype, JS_ErrorPrototype(k.type));
        RValue name, message;
        JS_GetOwnProperty(e, &name, "name");
        JS_GetOwnProperty(e, &message, "message");
        EXPECT_STREQ(RValue_GetCString(&name), k.type);
        EXPECT_STREQ(RValue_GetCString(&message), k.message ? k.message : "");
        EXPECT_EQ(name.flags, 0u);
        EXPECT_EQ(Printed(), k.printed);
        RValue holder = *e->GetSlot(JS_SLOT_LINK), constructor;
        ASSERT_EQ(RValue_Kind(&holder), VALUE_OBJECT);
        JS_GetOwnProperty(holder.pObj, &constructor, "constructor");
        EXPECT_EQ(constructor.pObj, e);
    }
    EXPECT_EQ(JS_ErrorPrototype("TypeError")->prototype, JS_ErrorPrototype("Error"));
    EXPECT_EQ(JS_ErrorPrototype("Error")->prototype, g_JSObjectPrototype);

    // An error whose name is empty prints its message alone (error objects' own names are read-only:
    // an object of the class stands in); with an empty message, the name alone.
    struct Join {
        const char* name;
        const char* message;
        const char* text;
    } joins[] = {{"", "only", "only"}, {"N", "", "N"}, {"N", "m", "N: m"}, {"", "", ""}};
    for (const Join& j : joins) {
        RValue o;
        ZKObjectBase* object = JS_NewPlainObject(&o);
        object->className = "Error";
        object->AddStringProperty("name", j.name, 0);
        object->AddStringProperty("message", j.message, 0);
        RValue text = RValue_MakeUndefined();
        JS_Error_ToString(text, reinterpret_cast<CInstance*>(object), nullptr, 0, nullptr);
        EXPECT_STREQ(RValue_GetCString(&text), j.text);
        RValue_Free(&text);
    }

    // toString of Error.prototype itself is a TypeError "NoMessage".
    RValue result = RValue_MakeUndefined();
    std::string report = ReportOf([&] {
        JS_Error_ToString(result, reinterpret_cast<CInstance*>(JS_ErrorPrototype("Error")), nullptr, 0, nullptr);
    });
    EXPECT_EQ(PendingErrorText("name"), "TypeError");
    EXPECT_EQ(PendingErrorText("message"), "NoMessage");
    EXPECT_TRUE(Contains(report, "Unable to find a handler for exception TypeError: NoMessage\n\n")) << report;
}

// An object whose valueOf answers `value` and logs `tag` (0 logs nothing).
struct Valued {
    static inline std::map<ZKObjectBase*, std::pair<double, char>> s_values;
    static void ValueOf(RValue& r, CInstance* self, CInstance*, int, RValue*) {
        auto& [value, tag] = s_values[reinterpret_cast<ZKObjectBase*>(self)];
        if (tag) JSRuntime_Log() += tag;
        r = RValue_MakeReal(value);
    }
    static std::string& JSRuntime_Log() {
        static std::string log;
        return log;
    }
    static RValue Make(double value, char tag) {
        RValue o;
        ZKObjectBase* object = JS_NewPlainObject(&o);
        RValue f = RValue_MakeObject(JS_CreateNativeFunction(ValueOf, 0, false));
        f.flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
        JS_DefineOwnProperty(object, "valueOf", &f, false);
        s_values[object] = {value, tag};
        return o;
    }
};

TEST_F(JSRuntime, EqualityAndComparisonByOperationAndInstruction) {
    // Kinds 7 to 15 of the comparison instruction over two values (the left one pushed first).
    auto codes = LoadScripts({{"lt", "push.v args 0\npush.v args 1\nset.v.v 7\nret.b", 4},
                              {"gt", "push.v args 0\npush.v args 1\nset.v.v 8\nret.b", 4},
                              {"le", "push.v args 0\npush.v args 1\nset.v.v 9\nret.b", 4},
                              {"ge", "push.v args 0\npush.v args 1\nset.v.v 10\nret.b", 4},
                              {"eq", "push.v args 0\npush.v args 1\nset.v.v 12\nret.b", 4},
                              {"ne", "push.v args 0\npush.v args 1\nset.v.v 13\nret.b", 4},
                              {"seq", "push.v args 0\npush.v args 1\nset.v.v 14\nret.b", 4},
                              {"sne", "push.v args 0\npush.v args 1\nset.v.v 15\nret.b", 4}});
    auto instruction = [&](int code, const RValue& x, const RValue& y) {
        RValue a, b;
        RValue_Copy(&a, &x);
        RValue_Copy(&b, &y);
        double d = RunNumber(codes[static_cast<size_t>(code)], {a, b});
        RValue_Free(&a);
        RValue_Free(&b);
        return d;
    };
    const double nan = std::nan("");
    RValue objectA, objectB;
    JS_NewPlainObject(&objectA);
    JS_NewPlainObject(&objectB);
    RValue two = Valued::Make(2, 0);
    struct Equality {
        const char* what;
        RValue x, y;
        bool loose, strict;
    } equalities[] = {
        {"1 and 1.0", RValue_MakeReal(1), RValue_MakeReal(1.0), true, true},
        {"0 and -0", RValue_MakeReal(0.0), RValue_MakeReal(-0.0), true, true},
        {"NaN", RValue_MakeReal(nan), RValue_MakeReal(nan), false, false},
        {"true and 1", RValue_MakeBool(true), RValue_MakeReal(1), true, true},
        {"1 and true", RValue_MakeReal(1), RValue_MakeBool(true), true, true},
        {"int32 3 twice", RValue_MakeInt32(3), RValue_MakeInt32(3), true, true},
        {"\"a\" and \"a\"", Text("a"), Text("a"), true, true},
        {"two objects", objectA, objectB, false, false},
        {"one object", objectA, objectA, true, true},
        {"\"1\" and 1", Text("1"), RValue_MakeReal(1), true, false},
        {"null and undefined", RValue_MakeUndefined(), RValue_MakeUndefined(), true, false},
        {"null and 0", RValue_MakeUndefined(), RValue_MakeReal(0), false, false},
        {"valueOf 2 and 2", two, RValue_MakeReal(2), true, false},
        {"2 and valueOf 2", RValue_MakeReal(2), two, true, false},
        {"int32 2 and 2", RValue_MakeInt32(2), RValue_MakeReal(2), true, true},
        {"\"\" and false", Text(""), RValue_MakeBool(false), true, false},
    };
    equalities[10].x.kind = VALUE_NULL;
    equalities[11].x.kind = VALUE_NULL;
    for (Equality& e : equalities) {
        SCOPED_TRACE(e.what);
        RValue r;
        ASSERT_EQ(JS_AbstractEquals(&r, &e.x, &e.y), 0);
        EXPECT_EQ(r.val != 0, e.loose);
        EXPECT_EQ(JS_StrictEquals(&e.x, &e.y), e.strict);
        EXPECT_EQ(instruction(4, e.x, e.y), e.loose);
        EXPECT_EQ(instruction(5, e.x, e.y), !e.loose);
        EXPECT_EQ(instruction(6, e.x, e.y), e.strict);
        EXPECT_EQ(instruction(7, e.x, e.y), !e.strict);
    }
    struct Relation {
        const char* what;
        RValue x, y;
        int less;   // x < y: 1, 0, or -1 undefined
    } relations[] = {
        {"\"ab\" < \"abc\"", Text("ab"), Text("abc"), 1},
        {"\"abc\" < \"ab\"", Text("abc"), Text("ab"), 0},
        {"\"b\" < \"a\"", Text("b"), Text("a"), 0},
        {"\"a\" < \"a\"", Text("a"), Text("a"), 0},
        {"\"z\" < \"\\u00e9\"", Text("z"), Text("\xC3\xA9"), 1},
        {"\"\\u00e9\" < \"\\u4e00\"", Text("\xC3\xA9"), Text("\xE4\xB8\x80"), 1},
        {"1 < NaN", RValue_MakeReal(1), RValue_MakeReal(nan), -1},
        {"-Infinity < -1e308", RValue_MakeReal(-INFINITY), RValue_MakeReal(-1e308), 1},
        {"\"2\" < 10", Text("2"), RValue_MakeReal(10), 1},
        {"\"10\" < \"9\"", Text("10"), Text("9"), 1},
        {"valueOf 2 < 3", two, RValue_MakeReal(3), 1},
    };
    for (Relation& k : relations) {
        SCOPED_TRACE(k.what);
        RValue r;
        ASSERT_EQ(JS_RelationalCompare(&r, &k.x, &k.y, true), 0);
        EXPECT_EQ(RValue_Kind(&r) == VALUE_UNDEFINED ? -1 : static_cast<int>(r.val), k.less);
        RValue back;
        ASSERT_EQ(JS_RelationalCompare(&back, &k.y, &k.x, false), 0);
        int greater = RValue_Kind(&back) == VALUE_UNDEFINED ? -1 : static_cast<int>(back.val);   // x > y
        bool undefined = k.less < 0;
        EXPECT_EQ(instruction(0, k.x, k.y), !undefined && k.less == 1);
        EXPECT_EQ(instruction(1, k.x, k.y), !undefined && greater == 1);
        EXPECT_EQ(instruction(2, k.x, k.y), !undefined && greater == 0);
        EXPECT_EQ(instruction(3, k.x, k.y), !undefined && k.less == 0);
    }
    for (Equality& e : equalities) {
        RValue_Free(&e.x);
        RValue_Free(&e.y);
    }
    for (Relation& k : relations) {
        RValue_Free(&k.x);
        RValue_Free(&k.y);
    }
    // Every form converts the written left operand first: greater and less-or-equal compare (right,
    // left) with the right-hand operand of that comparison converted first.
    RValue a = Valued::Make(1, 'L'), b = Valued::Make(2, 'R');
    const char* orders[] = {"LR", "LR", "LR", "LR"};
    for (int code = 0; code < 4; ++code) {
        Valued::JSRuntime_Log().clear();
        instruction(code, a, b);
        EXPECT_EQ(Valued::JSRuntime_Log(), orders[code]) << code;
    }
    // A failed conversion raises the TypeError of its side.
    RValue bare, r;
    JS_NewPlainObject(&bare)->prototype = nullptr;
    RValue one = RValue_MakeReal(1);
    ReportOf([&] { EXPECT_EQ(JS_AbstractEquals(&r, &one, &bare), 1); });
    EXPECT_EQ(PendingErrorText("message"), "Failed to convert right-hand-side of == to a primitive.");
    ReportOf([&] { EXPECT_EQ(JS_AbstractEquals(&r, &bare, &one), 1); });
    EXPECT_EQ(PendingErrorText("message"), "Failed to convert left-hand-side of == to a primitive.");
    ReportOf([&] { EXPECT_EQ(JS_RelationalCompare(&r, &one, &bare, true), 1); });
    EXPECT_EQ(PendingErrorText("message"), "Comparison failed to convert left argument to primitive value.");
}

TEST_F(JSRuntime, CallsPadBindConstructAndCloseOverLocals) {
    const std::string lengthId = std::to_string(kVariableIdBase + VariableName_GetSlot(false, "length"));
    const uint16_t threeReadingArguments = 3 | (1 << 13);
    auto codes = LoadScripts({
        // 0: calls script 1's function with one argument and the global object as this.
        {"callThree", "push.i.e 1\nconv.i.v\ncall.i {@@GlobalScope@@} 0\npush.i 100001\nconv.i.v\n"
                      "call.i {@@script_ref@@} 1\ncall.v 1\nret.v", 4},
        // 1: three parameters; prints what the second and third are and the Arguments object's length.
        {"three", "push.v args 1\ncall.i {@@typeof@@} 1\ncall.i {$PRINT} 1\npopz.v\n"
                  "push.v args 2\ncall.i {@@typeof@@} 1\ncall.i {$PRINT} 1\npopz.v\n"
                  "push.v local 100000\npush.v value " + lengthId + "\ncall.i {$PRINT} 1\npopz.v\n"
                  "push.i.e 0\nconv.i.v\nret.v", 4, threeReadingArguments},
        // 2: a constructor whose body returns another object.
        {"ctor", "call.i {@@NewObject@@} 0\nret.v", 4},
        // 3: makes a closure over its local 1 (10) and returns it.
        {"maker", "push.i.e 10\nconv.i.v\npop.v.v local 100001\npush.i 100004\nconv.i.v\ncall.i {@@script_ref@@} 1\nret.v", 4},
        // 4: the closure: adds one to the maker's local and answers it.
        {"counter", "push.v outer 100001\npush.i.e 1\nconv.i.v\nadd.v.v\npop.v.v outer 100001\npush.v outer 100001\nret.v", 4},
        // 5: calls argument 0 with argument 1 as its one argument and the global object as this.
        {"callWithOne", "push.v args 1\ncall.i {@@GlobalScope@@} 0\npush.v args 0\ncall.v 1\nret.v", 4},
        // 6: new of a script id's function.
        {"construct", "push.i 100002\nconv.i.v\ncall.i {@@script_ref@@} 1\ncall.i {@@new@@} 1\nret.v", 4},
        // 7: a function object of the script id given.
        {"ref", "push.v args 0\ncall.i {@@script_ref@@} 1\nret.v", 4},
        // 8: reads its Arguments object and returns a closure (script 9) over it.
        {"argumentMaker", "push.i 100009\nconv.i.v\ncall.i {@@script_ref@@} 1\nret.v", 4, 1 | (1 << 13)},
        // 9: adds one to its maker's argument 0 (one call level up) and answers it.
        {"argumentCounter", "push.v args 256\npush.i.e 1\nconv.i.v\nadd.v.v\npop.v.v args 256\npush.v args 256\nret.v", 4},
    });
    // Padding: three parameters given one argument see two undefined and a count of three, from
    // bytecode and from native code alike.
    EXPECT_EQ(RunNumber(codes[0]), 0.0);
    EXPECT_EQ(Printed(), "undefined\nundefined\n3\n");
    RValue three = Run(codes[7], {RValue_MakeReal(100001)});
    ASSERT_TRUE(JS_IsFunction(three.pObj));
    RValue one = RValue_MakeReal(1), result = RValue_MakeUndefined();
    EXPECT_EQ(JS_CallFunction(g_pGlobal, &result, static_cast<CScriptRef*>(three.pObj), 1, &one), 0);
    EXPECT_EQ(Printed(), "undefined\nundefined\n3\n");

    // A bound function ignores the caller's this and puts its bound arguments first.
    RValue target = RValue_MakeObject(Native(LogArguments, 3)), o, bound = RValue_MakeUndefined();
    JS_NewPlainObject(&o);
    RValue bindArgs[] = {o, RValue_MakeReal(1), RValue_MakeReal(2)};
    JS_Function_Bind(bound, reinterpret_cast<CInstance*>(target.pObj), nullptr, 3, bindArgs);
    ASSERT_TRUE(JS_IsFunction(bound.pObj));
    RValue length;
    JS_GetProperty(bound.pObj, &length, "length");
    EXPECT_EQ(length.val, 1.0) << "three parameters less two bound";
    EXPECT_EQ(RunNumber(codes[5], {bound, RValue_MakeReal(3)}), 3.0);
    EXPECT_EQ(s_this, o.pObj);
    RValue three3 = RValue_MakeReal(3);
    JS_CallFunction(g_pGlobal, &result, static_cast<CScriptRef*>(bound.pObj), 1, &three3);
    EXPECT_EQ(s_this, o.pObj);
    EXPECT_EQ(s_log, "1,2,3;1,2,3;") << "bytecode and native calls alike";
    RValue unbound = RValue_MakeUndefined();
    JS_Function_Bind(unbound, reinterpret_cast<CInstance*>(target.pObj), nullptr, 0, nullptr);
    JS_GetProperty(unbound.pObj, &length, "length");
    EXPECT_EQ(length.val, 3.0);
    RValue caller;
    std::string report = ReportOf([&] { JS_GetProperty(unbound.pObj, &caller, "caller"); });
    EXPECT_EQ(PendingErrorText("message"), "NoMessage") << "reading a bound function's caller throws";

    // A setter-less accessor drops the assignment and lets go of the accessor value given.
    RValue accessor = RValue_MakeObject(JS_CreateAccessorOf(Native(LogArguments), nullptr)), value = RValue_MakeReal(5);
    JS_CallSetter(o.pObj, &value, &accessor);
    EXPECT_EQ(RValue_Kind(&accessor), VALUE_UNDEFINED);

    // new yields the new object even when the constructor returns another one.
    RValue made = Run(codes[6]);
    ASSERT_EQ(RValue_Kind(&made), VALUE_OBJECT);
    ASSERT_NE(made.pObj->prototype, nullptr);
    EXPECT_STREQ(made.pObj->prototype->className, "FunctionPrototype");
    RValue constructorOfMade;
    JS_GetProperty(made.pObj, &constructorOfMade, "constructor");
    ASSERT_TRUE(JS_IsFunction(constructorOfMade.pObj));
    RValue instanceArgs[] = {constructorOfMade, made}, isInstance = RValue_MakeUndefined();
    JS_InstanceOf(isInstance, nullptr, nullptr, 2, instanceArgs);
    EXPECT_EQ(isInstance.val, 1.0);
    RValue primitiveArgs[] = {constructorOfMade, RValue_MakeReal(5)};
    JS_InstanceOf(isInstance, nullptr, nullptr, 2, primitiveArgs);
    EXPECT_EQ(isInstance.val, 0.0) << "a primitive is no instance";

    // A closure reads and writes its maker's local after the maker returned, however it is called.
    RValue counter = Run(codes[3]);
    ASSERT_TRUE(JS_IsFunction(counter.pObj));
    EXPECT_EQ(JS_CallFunction(g_pGlobal, &result, static_cast<CScriptRef*>(counter.pObj), 0, nullptr), 0);
    EXPECT_EQ(result.val, 11.0);
    EXPECT_EQ(RunNumber(codes[5], {counter, RValue_MakeUndefined()}), 12.0);
    RValue again = Run(codes[3]);
    EXPECT_EQ(RunNumber(codes[5], {again, RValue_MakeUndefined()}), 11.0) << "each maker call has its own local";
    EXPECT_EQ(RunNumber(codes[5], {counter, RValue_MakeUndefined()}), 13.0);

    // ... and when forEach calls it, once for each element.
    RValue forEach;
    JS_GetProperty(g_JSArrayPrototype, &forEach, "forEach");
    RValue elements[] = {RValue_MakeReal(1), RValue_MakeReal(2), RValue_MakeReal(3)}, array;
    JS_NewArray(array, nullptr, nullptr, 3, elements);
    JS_CallFunction(array.pObj, &result, static_cast<CScriptRef*>(forEach.pObj), 1, &counter);
    EXPECT_EQ(RunNumber(codes[5], {counter, RValue_MakeUndefined()}), 17.0);

    // A script function as a getter: reading the property runs it with the object as this.
    RValue holder, getterValue = RValue_MakeObject(JS_CreateAccessorOf(counter.pObj, nullptr));
    JS_NewPlainObject(&holder);
    getterValue.flags = JS_ATTR_ALL;
    JS_DefineOwnProperty(holder.pObj, "count", &getterValue, false);
    RValue read;
    JS_GetProperty(holder.pObj, &read, "count");
    EXPECT_EQ(read.val, 18.0);

    // A closure reads and writes its maker's arguments through the maker's Arguments object.
    RValue maker = Run(codes[7], {RValue_MakeReal(100008)});
    RValue five = RValue_MakeReal(5), argumentCounter = RValue_MakeUndefined();
    ASSERT_EQ(JS_CallFunction(g_pGlobal, &argumentCounter, static_cast<CScriptRef*>(maker.pObj), 1, &five), 0);
    ASSERT_TRUE(JS_IsFunction(argumentCounter.pObj));
    EXPECT_EQ(RunNumber(codes[5], {argumentCounter, RValue_MakeUndefined()}), 6.0);
    EXPECT_EQ(RunNumber(codes[5], {argumentCounter, RValue_MakeUndefined()}), 7.0);
}

// Array.prototype's methods called through call.v: program N calls argument 0 with argument 1 as
// this and the N arguments after them.
class JSArrayMethods : public JSRuntime {
protected:
    void SetUp() override {
        JSRuntime::SetUp();
        std::vector<Program> programs;
        for (int n = 0; n <= 3; ++n) {
            std::string text;
            for (int i = n - 1; i >= 0; --i) text += "push.v args " + std::to_string(i + 2) + "\n";
            text += "push.v args 1\npush.v args 0\ncall.v " + std::to_string(n) + "\nret.v";
            programs.push_back({"call" + std::to_string(n), text, 4});
        }
        // 4: a function object of the script id given.
        programs.push_back({"ref", "push.v args 0\ncall.i {@@script_ref@@} 1\nret.v", 4});
        callers_ = LoadScripts(programs);
    }
    static RValue Method(const char* name) {
        RValue v;
        JS_GetProperty(g_JSArrayPrototype, &v, name);
        return v;
    }
    // An Array of the values (unset ones are holes).
    static RValue Arr(std::vector<RValue> values) {
        RValue a;
        JS_NewArray(a, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        for (RValue& v : values) RValue_Free(&v);
        return a;
    }
    static std::string Show(const RValue& v) {
        switch (RValue_Kind(&v)) {
        case VALUE_UNSET: return "_";
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_NULL: return "null";
        case VALUE_BOOL: return v.val != 0 ? "true" : "false";
        case VALUE_STRING: return std::string("\"") + RValue_GetCString(&v) + "\"";
        case VALUE_REAL: {
            char t[32];
            std::snprintf(t, sizeof t, "%g", v.val);
            return t;
        }
        case VALUE_OBJECT: {
            ZKObjectBase* e = JS_ElementsOf(v.pObj);
            if (!e) return "{}";
            std::string out = "[";
            for (int32_t i = 0; i < e->slotCount; ++i) out += (i ? "," : "") + Show(e->slots[i]);
            return out + "]";
        }
        default: return "?";
        }
    }
    // Calls the method on this with the arguments through bytecode.
    RValue CallMethod(const char* name, const RValue& self, std::vector<RValue> args) {
        std::vector<RValue> all = {Method(name), self};
        for (RValue& a : args) all.push_back(a);
        RValue r = Run(callers_[args.size()], all);
        for (RValue& a : args) RValue_Free(&a);
        return r;
    }
    static void Double(RValue& r, CInstance*, CInstance*, int, RValue* args) { r = RValue_MakeReal(2 * args[0].val); }
    static void IsBig(RValue& r, CInstance*, CInstance*, int, RValue* args) { r = RValue_MakeBool(args[0].val > 1); }
    static void Sum(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
        s_log += std::to_string(argc) + ";";
        r = RValue_MakeReal(args[0].val + args[1].val);
    }
    static RValue Fn(JSNativeFunctionPtr f) { return RValue_MakeObject(JS_CreateNativeFunction(f, 1, false)); }

    std::vector<CCode*> callers_;
};

TEST_F(JSArrayMethods, EdgeCasesThroughBytecodeCalls) {
    const RValue hole = RValue_MakeUnset(), undef = RValue_MakeUndefined();
    RValue null = RValue_MakeUndefined();
    null.kind = VALUE_NULL;
    auto n = [](double d) { return RValue_MakeReal(d); };
    struct Case {
        const char* method;
        std::vector<RValue> self, args;
        const char* result;
        const char* after;   // this afterwards (null: not checked)
        const char* log = "";
    } cases[] = {
        {"join", {n(1), hole, n(3)}, {}, "\"1,3\"", nullptr},
        {"join", {n(1), hole}, {}, "\"1,\"", nullptr},
        {"join", {n(1), undef, null, n(2)}, {Text("-")}, "\"1---2\"", nullptr},
        {"join", {n(1), n(2)}, {undef}, "\"1undefined2\"", nullptr},
        {"toString", {n(1), n(2)}, {}, "\"1,2\"", nullptr},
        {"pop", {}, {}, "undefined", "[]"},
        {"pop", {n(1), n(2)}, {}, "2", "[1]"},
        {"shift", {}, {}, "undefined", "[]"},
        // Deleting an element inside the length leaves undefined in this runtime's element store.
        {"shift", {n(1), hole, n(3)}, {}, "1", "[undefined,3]"},
        {"push", {n(1), n(2)}, {n(3)}, "3", "[1,2,3]"},
        {"push", {n(1)}, {n(2), n(3)}, "3", "[1,2,3]"},
        {"reverse", {n(1), hole, n(3), n(4)}, {}, "[4,3,undefined,1]", "[4,3,undefined,1]"},
        {"sort", {n(3), n(1), n(2)}, {}, "[1,2,3]", nullptr},
        {"sort", {n(10), n(9), n(1)}, {}, "[1,10,9]", nullptr},
        {"sort", {undef, n(3), n(1)}, {}, "[1,3,undefined]", nullptr},
        {"concat", {n(1)}, {n(2)}, "[1,\"2\"]", nullptr},
        {"concat", {n(1), hole, n(3)}, {Arr({n(4)}), n(5)}, "[1,3,4,\"5\"]", nullptr},
        {"slice", {n(1), n(2), n(3), n(4)}, {n(-3), n(-1)}, "[2,3]", nullptr},
        {"slice", {n(1), hole, n(3), hole}, {n(0)}, "[1,undefined,3]", nullptr},
        {"splice", {n(1), n(2), n(3), n(4)}, {n(1), n(2), Text("x")}, "[2,3]", "[1,\"x\",4]"},
        {"splice", {n(1), n(2)}, {n(1), n(0), Text("x")}, "[]", "[1,\"x\",2]"},
        {"unshift", {n(3)}, {n(1), n(2)}, "3", "[1,2,3]"},
        {"unshift", {n(3), n(4)}, {}, "2", "[3,4]"},
        {"indexOf", {n(1), n(2), n(3)}, {n(2), n(-1)}, "-1", nullptr},
        {"indexOf", {n(1), n(2), n(3)}, {n(3)}, "2", nullptr},
        {"indexOf", {n(1), hole}, {undef}, "-1", nullptr},
        {"lastIndexOf", {n(1), n(2), n(3)}, {n(3), n(10)}, "2", nullptr},
        {"every", {}, {Fn(IsBig)}, "true", nullptr},
        {"some", {}, {Fn(IsBig)}, "false", nullptr},
        {"every", {n(2), n(1)}, {Fn(IsBig)}, "false", nullptr},
        {"some", {n(1), n(2)}, {Fn(IsBig)}, "true", nullptr},
        {"map", {n(1), hole, n(3)}, {Fn(Double)}, "[2,_,6]", nullptr},
        {"map", {n(1), hole}, {Fn(Double)}, "[2,_]", nullptr},
        {"filter", {n(1), n(2), hole, n(3)}, {Fn(IsBig)}, "[2,3]", nullptr},
        {"reduce", {n(1), n(2), n(3)}, {Fn(Sum)}, "6", nullptr, "4;4;"},
        {"reduce", {}, {Fn(Sum)}, "_", nullptr, ""},
        {"reduce", {n(1), n(2)}, {Fn(Sum), n(10)}, "13", nullptr, "4;4;"},
        {"reduceRight", {n(1), n(2), n(3)}, {Fn(Sum)}, "6", nullptr, "4;4;"},
        {"reduceRight", {}, {Fn(Sum)}, "_", nullptr, ""},
    };
    for (Case& k : cases) {
        RValue self = Arr(k.self);
        std::string before = Show(self);
        SCOPED_TRACE(std::string(k.method) + " of " + before);
        s_log.clear();
        std::string report = ReportOf([&] {
            RValue r = CallMethod(k.method, self, k.args);
            EXPECT_EQ(Show(r), k.result);
            RValue_Free(&r);
        });
        EXPECT_EQ(report, "");
        if (k.after) { EXPECT_EQ(Show(self), k.after); }
        EXPECT_EQ(s_log, k.log);
    }

    // A comparison answering 0.5 is equal; -1.5 less; the sort's default order puts holes' text
    // "[[unknown]]" among the texts.
    RValue half = Fn([](RValue& r, CInstance*, CInstance*, int, RValue*) { r = RValue_MakeReal(0.5); });
    RValue minus = Fn([](RValue& r, CInstance*, CInstance*, int, RValue*) { r = RValue_MakeReal(-1.5); });
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    EXPECT_EQ(JS_Array_CompareUser(half.pObj, &one, &two), 0);
    EXPECT_EQ(JS_Array_CompareUser(minus.pObj, &one, &two), -1);
    RValue unset = RValue_MakeUnset(), z = Text("z"), a = Text("A");
    EXPECT_EQ(JS_Array_CompareDefault(nullptr, &unset, &z), -1);
    EXPECT_EQ(JS_Array_CompareDefault(nullptr, &unset, &a), 1);
    EXPECT_EQ(JS_Array_CompareDefault(nullptr, &undef, &unset), 1) << "undefined sorts last";
    RValue_Free(&z);
    RValue_Free(&a);

    // splice reads its first two arguments even when missing: undefined is the readers' fatal error.
    RValue self = Arr({RValue_MakeReal(1), RValue_MakeReal(2)});
    std::string report = ReportOf([&] {
        RValue r = CallMethod("splice", self, {RValue_MakeReal(0)});
        RValue_Free(&r);
    });
    EXPECT_TRUE(Contains(report, "argument 2 incorrect type")) << report;
    // A sort argument that is no function, undefined included, is refused.
    ReportOf([&] {
        RValue r = CallMethod("sort", self, {RValue_MakeUndefined()});
        RValue_Free(&r);
    });
    EXPECT_EQ(PendingErrorText("message"), "Could not call comparison function from Array.prototype.sort");
}

TEST_F(JSArrayMethods, ACatchAfterAThrowFromACallbackResumesInTheScriptsFrame) {
    std::string main = std::string(kTryCatch) +
                       "push.v args 1\npush.v args 0\npush.v args 2\ncall.v 1\npopz.v\npush.i.e 0\nconv.i.v\nret.v\n"
                       "catch:\n"
                       "call.i {@@try_unhook@@} 0\npopz.v\ncall.i {@@finish_catch@@} 0\npopz.v\nret.v";
    std::string callback = "push.v args 0\ncall.i {$PRINT} 1\npopz.v\n" + std::string(kThrowSeven);
    auto codes = LoadScripts({{"main", main, 4}, {"callback", callback, 4}, {"ref", "push.i 100001\nconv.i.v\ncall.i {@@script_ref@@} 1\nret.v", 4}});
    RValue f = Run(codes[2]);
    ASSERT_TRUE(JS_IsFunction(f.pObj));
    RValue array = Arr({RValue_MakeReal(10), RValue_MakeReal(20), RValue_MakeReal(30)});
    std::string report = ReportOf([&] { EXPECT_EQ(RunNumber(codes[0], {array, f, Method("forEach")}), 7.0); });
    EXPECT_EQ(report, "");
    EXPECT_EQ(Printed(), "10\n") << "forEach stopped at the throw";
    EXPECT_FALSE(g_JSExceptionPending);
    EXPECT_EQ(g_VMFrame, nullptr);
}

// Object and Function through bytecode calls of their functions.
class JSObjectAndFunction : public JSArrayMethods {
protected:
    static RValue From(ZKObjectBase* o, const char* name) {
        RValue v;
        JS_GetProperty(o, &v, name);
        return v;
    }
    RValue CallOn(const RValue& fn, const RValue& self, std::vector<RValue> args) {
        std::vector<RValue> all = {fn, self};
        for (RValue& a : args) all.push_back(a);
        RValue r = Run(callers_[args.size()], all);
        for (RValue& a : args) RValue_Free(&a);
        return r;
    }
    static RValue Plain(std::vector<std::pair<const char*, RValue>> properties) {
        RValue o;
        ZKObjectBase* object = JS_NewPlainObject(&o);
        for (auto& [name, value] : properties) {
            value.flags = JS_ATTR_ALL;
            JS_DefineOwnProperty(object, name, &value, false);
            RValue_Free(&value);
        }
        return o;
    }
    // The text of a string result (which it releases).
    static std::string TextOf(RValue v) {
        const char* t = RValue_Kind(&v) == VALUE_STRING ? RValue_GetCString(&v) : nullptr;
        std::string text = t ? t : "<not a string>";
        RValue_Free(&v);
        return text;
    }
};

TEST_F(JSObjectAndFunction, ObjectPrototypeAndConstructorEdges) {
    RValue objectCtor = Global("Object");
    ASSERT_TRUE(JS_IsFunction(objectCtor.pObj));
    ZKObjectBase* proto = g_JSObjectPrototype;
    RValue protoValue = RValue_MakeObject(proto);
    RValue plain = Plain({{"a", RValue_MakeReal(1)}});
    auto stat = [&](const char* name, std::vector<RValue> args) { return CallOn(From(objectCtor.pObj, name), objectCtor, args); };
    auto method = [&](const char* name, const RValue& self, std::vector<RValue> args) {
        return CallOn(From(proto, name), self, args);
    };

    // toString names the class.
    EXPECT_EQ(TextOf(method("toString", protoValue, {})), "[object [[Object]]]");
    EXPECT_EQ(TextOf(method("toString", objectCtor, {})), "[object Function]");
    EXPECT_EQ(TextOf(method("toString", plain, {})), "[object Object]");

    // Object(value) and new Object(value).
    RValue newArgs[] = {objectCtor, plain}, made = RValue_MakeUndefined();
    JS_New(made, nullptr, nullptr, 2, newArgs);
    EXPECT_EQ(made.pObj, plain.pObj) << "new Object(o) is o";
    JS_New(made, nullptr, nullptr, 1, newArgs);
    EXPECT_NE(made.pObj, plain.pObj);
    EXPECT_EQ(made.pObj->prototype, proto);
    RValue nullValue = RValue_MakeUndefined();
    nullValue.kind = VALUE_NULL;
    RValue fromNull = CallOn(objectCtor, RValue_MakeObject(g_pGlobal), {nullValue});
    EXPECT_STREQ(fromNull.pObj->className, "Object");
    RValue five = CallOn(objectCtor, RValue_MakeObject(g_pGlobal), {RValue_MakeReal(5)});
    EXPECT_STREQ(five.pObj->className, "Number");

    // isPrototypeOf walks from the value's prototype.
    EXPECT_EQ(method("isPrototypeOf", plain, {RValue_MakeReal(5)}).val, 0.0);
    EXPECT_EQ(method("isPrototypeOf", protoValue, {plain}).val, 1.0);
    EXPECT_EQ(method("isPrototypeOf", plain, {plain}).val, 0.0) << "an object is not its own prototype";

    // hasOwnProperty and propertyIsEnumerable (a number; 0 for a value of undefined).
    RValue withUndefined = Plain({{"u", RValue_MakeUndefined()}, {"d", RValue_MakeReal(2)}});
    EXPECT_EQ(method("hasOwnProperty", withUndefined, {Text("u")}).val, 1.0);
    EXPECT_EQ(method("hasOwnProperty", withUndefined, {Text("toString")}).val, 0.0);
    RValue enumerableU = method("propertyIsEnumerable", withUndefined, {Text("u")});
    EXPECT_EQ(RValue_Kind(&enumerableU), VALUE_REAL);
    EXPECT_EQ(enumerableU.val, 0.0);
    EXPECT_EQ(method("propertyIsEnumerable", withUndefined, {Text("d")}).val, 1.0);

    // isSealed and isFrozen look only at enumerable properties.
    RValue hidden;
    ZKObjectBase* h = JS_NewPlainObject(&hidden);
    RValue value = RValue_MakeReal(1);
    value.flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    JS_DefineOwnProperty(h, "secret", &value, false);
    EXPECT_EQ(stat("isSealed", {hidden}).val, 0.0) << "still extensible";
    stat("preventExtensions", {hidden});
    EXPECT_EQ(stat("isSealed", {hidden}).val, 1.0);
    EXPECT_EQ(stat("isFrozen", {hidden}).val, 1.0);
    RValue sealed = Plain({{"x", RValue_MakeReal(1)}});
    stat("seal", {sealed});
    EXPECT_EQ(stat("isSealed", {sealed}).val, 1.0);
    EXPECT_EQ(stat("isFrozen", {sealed}).val, 0.0) << "x is still writable";
    stat("freeze", {sealed});
    EXPECT_EQ(stat("isFrozen", {sealed}).val, 1.0);
    EXPECT_EQ(stat("isExtensible", {sealed}).val, 0.0);

    // create: properties defined on the new object, the prototype left alone; null; a number refused.
    RValue prototype = Plain({{"p", RValue_MakeReal(1)}});
    RValue props = Plain({{"q", Plain({{"value", RValue_MakeReal(2)}, {"enumerable", RValue_MakeBool(true)}})}});
    RValue created = stat("create", {prototype, props});
    ASSERT_EQ(RValue_Kind(&created), VALUE_OBJECT);
    EXPECT_EQ(created.pObj->prototype, prototype.pObj);
    EXPECT_EQ(From(created.pObj, "q").val, 2.0);
    EXPECT_EQ(RValue_Kind(&(const RValue&)From(prototype.pObj, "q")), VALUE_UNSET);
    EXPECT_EQ(stat("create", {nullValue}).pObj->prototype, nullptr);
    ReportOf([&] { stat("create", {RValue_MakeReal(5)}); });
    EXPECT_EQ(PendingErrorText("message"), "NoMessage");

    // defineProperties with one bad descriptor defines none of them.
    RValue target = Plain({});
    RValue mixed = Plain({{"good", Plain({{"value", RValue_MakeReal(1)}})}, {"bad", Plain({{"get", RValue_MakeReal(5)}})},
                          {"alsoGood", Plain({{"value", RValue_MakeReal(3)}})}});
    ReportOf([&] { stat("defineProperties", {target, mixed}); });
    EXPECT_EQ(PendingErrorText("message"), "NoMessage");
    for (const char* name : {"good", "bad", "alsoGood"}) {
        RValue v;
        JS_GetOwnProperty(target.pObj, &v, name);
        EXPECT_EQ(RValue_Kind(&v), VALUE_UNSET) << name;
    }

    // keys and getOwnPropertyNames, internal names skipped.
    RValue keyed = Plain({{"k1", RValue_MakeReal(1)}, {"k2", RValue_MakeReal(2)}});
    RValue notEnumerable = RValue_MakeReal(3);
    notEnumerable.flags = JS_ATTR_WRITABLE;
    JS_DefineOwnProperty(keyed.pObj, "k3", &notEnumerable, false);
    EXPECT_EQ(Show(stat("keys", {keyed})), "[\"k1\",\"k2\"]");
    EXPECT_EQ(Show(stat("getOwnPropertyNames", {keyed})), "[\"k1\",\"k2\",\"k3\"]");
    RValue descriptor = stat("getOwnPropertyDescriptor", {keyed, Text("k3")});
    EXPECT_EQ(From(descriptor.pObj, "writable").val, 1.0);
    EXPECT_EQ(From(descriptor.pObj, "enumerable").val, 0.0);
}

TEST_F(JSObjectAndFunction, FunctionPrototypeEdgesAndItsTwoMends) {
    ZKObjectBase* fproto = g_JSFunctionPrototype;
    ASSERT_NE(fproto, nullptr);
    EXPECT_EQ(fproto->prototype, g_JSObjectPrototype) << "linked once Object exists";
    RValue logger = RValue_MakeObject(Native(LogArguments, 2));
    RValue o = Plain({});
    auto method = [&](const char* name, const RValue& self, std::vector<RValue> args) {
        return CallOn(From(fproto, name), self, args);
    };
    RValue nullValue = RValue_MakeUndefined();
    nullValue.kind = VALUE_NULL;
    struct ThisCase {
        const char* what;
        const char* name;
        std::vector<RValue> args;
        const char* log;
        const char* thisIs;   // "global", "o", "Number"
    } cases[] = {
        {"apply(null)", "apply", {nullValue}, ";", "global"},
        {"apply(undefined, undefined)", "apply", {RValue_MakeUndefined(), RValue_MakeUndefined()}, ";", "global"},
        {"apply(o, [1, 2])", "apply", {o, Arr({RValue_MakeReal(1), RValue_MakeReal(2)})}, "1,2;", "o"},
        {"apply(o, {length: 2, 0: \"a\"})", "apply", {o, Plain({{"length", RValue_MakeReal(2)}, {"0", Text("a")}})},
         "a,[[unknown]];", "o"},
        {"call()", "call", {}, ";", "global"},
        {"call(5)", "call", {RValue_MakeReal(5)}, ";", "Number"},
        {"call(o, 1, 2)", "call", {o, RValue_MakeReal(1), RValue_MakeReal(2)}, "1,2;", "o"},
        // Lengths no call can take count as none, fractions are truncated.
        {"apply(o, {length: NaN})", "apply", {o, Plain({{"length", RValue_MakeReal(std::nan(""))}})}, ";", "o"},
        {"apply(o, {length: -1})", "apply", {o, Plain({{"length", RValue_MakeReal(-1)}})}, ";", "o"},
        {"apply(o, {length: Infinity})", "apply", {o, Plain({{"length", RValue_MakeReal(INFINITY)}})}, ";", "o"},
        {"apply(o, {length: 1.7})", "apply", {o, Plain({{"length", RValue_MakeReal(1.7)}, {"0", Text("x")}})}, "x;", "o"},
    };
    for (ThisCase& k : cases) {
        SCOPED_TRACE(k.what);
        s_log.clear();
        s_this = nullptr;
        EXPECT_EQ(ReportOf([&] { method(k.name, logger, k.args); }), "");
        EXPECT_EQ(s_log, k.log);
        std::string thisIs = s_this == g_pGlobal ? "global" : s_this == o.pObj ? "o"
                             : s_this && s_this->className ? s_this->className : "?";
        EXPECT_EQ(thisIs, k.thisIs);
    }
    // A second argument that is no object, and an array-like too long for any call (refused before
    // anything is allocated: 4e9 values would be 64 GiB).
    struct Refused {
        RValue list;
        const char* name;
        const char* message;
    } refused[] = {
        {RValue_MakeReal(5), "TypeError", "Second argument to Function.prototype.apply is not an object"},
        {Plain({{"length", RValue_MakeReal(65536)}}), "RangeError", "NoMessage"},
        {Plain({{"length", RValue_MakeReal(4e9)}}), "RangeError", "NoMessage"},
    };
    for (Refused& k : refused) {
        s_log.clear();
        ReportOf([&] { method("apply", logger, {o, k.list}); });
        EXPECT_EQ(PendingErrorText("name"), k.name);
        EXPECT_EQ(PendingErrorText("message"), k.message);
        EXPECT_EQ(s_log, "") << "nothing was called";
    }
    RValue longest = Plain({{"length", RValue_MakeReal(65535)}});
    s_log.clear();
    method("apply", logger, {o, longest});
    EXPECT_EQ(std::count(s_log.begin(), s_log.end(), ','), 65534) << "65,535 arguments are taken";

    // toString: a script function's name; Function.prototype itself is refused.
    RValue scriptFunction = Run(callers_[4], {RValue_MakeReal(100000)});
    EXPECT_EQ(TextOf(method("toString", scriptFunction, {})), "function scr_0() {}");
    ReportOf([&] { method("toString", RValue_MakeObject(fproto), {}); });
    EXPECT_EQ(PendingErrorText("message"), "NoMessage");
    // A name longer than the 1,024-byte text is cut, never written past it.
    std::string longName(2000, 'n');
    CScript script(longName.c_str());
    auto* function = static_cast<CScriptRef*>(scriptFunction.pObj);
    CScript* kept = function->code;
    function->code = &script;
    RValue cut = method("toString", scriptFunction, {});
    function->code = kept;
    EXPECT_EQ(TextOf(cut), "function " + std::string(1023 - 9, 'n'));
}

// Script functions the script-object runtime calls (a call, an accessor's getter and setter) each
// open the profiler section of their code while profiling.
TEST_F(JSRuntime, ScriptObjectCallsOpenTheirCodesProfilerSection) {
    auto codes = LoadScripts({
        {"answer", "push.i.e 7\nconv.i.v\nret.v", 4},
        {"ref", "push.v args 0\ncall.i {@@script_ref@@} 1\nret.v", 4},
    });
    RValue f = Run(codes[1], {RValue_MakeReal(100000)});
    ASSERT_TRUE(JS_IsFunction(f.pObj));
    RValue accessor = RValue_MakeObject(JS_CreateAccessorOf(f.pObj, f.pObj)), o;
    JS_NewPlainObject(&o);
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    Profiler_FrameBegin();
    RValue result = RValue_MakeUndefined(), got = RValue_MakeUndefined(), value = RValue_MakeReal(1);
    EXPECT_EQ(JS_CallFunction(g_pGlobal, &result, static_cast<CScriptRef*>(f.pObj), 0, nullptr), 0);
    JS_CallGetter(o.pObj, &got, &accessor);
    JS_CallSetter(o.pObj, &value, &accessor);
    Profiler_FrameEnd();
    const profilerstatus::StatusBlock s = profilerstatus::TakeStatus();
    Profiler_Shutdown();
    EXPECT_EQ(result.val, 7.0);
    EXPECT_EQ(got.val, 7.0);
    ASSERT_EQ(s.nodes.size(), 2u);
    EXPECT_EQ(s.nodes[1].section, 100000u + static_cast<uint32_t>(codes[0]->m_index));
    EXPECT_EQ(s.nodes[1].calls, 3u) << "the call, the getter and the setter";
}

TEST_F(JSRuntime, TheRegisteredFunctionsFollowTheFamilysOwnNamesInEveryGame) {
    const std::pair<const char*, int> expected[] = {
        {"$PRINT", 1}, {"$FAIL", 1}, {"$ERROR", 1}, {"ERROR", 1}, {"testFailed", 1}, {"@@typeof@@", 1}, {"@@new@@", 1},
        {"@@delete@@", 1}, {"@@try_hook@@", 2}, {"@@try_unhook@@", 0}, {"@@throw@@", 1}, {"@@finish_catch@@", 0},
        {"@@finish_finally@@", 0}, {"@@script_ref@@", 0}, {"@@instanceof@@", 2}, {"@@This@@", 0}, {"@@Null@@", 0},
        {"@@Other@@", 0}, {"@@GlobalScope@@", 0}, {"@@NewQVLArray@@", 0}, {"@@NewArray@@", 0}, {"@@NewObject@@", 0},
        {"@@NewProperty@@", 0}, {"@@ForInIterator@@", 0}, {"@@ForInIteratorGetNext@@", 0},
        {"@@ForInIteratorDelete@@", 0},
    };
    for (bool scriptObjects : {false, true}) {
        SCOPED_TRACE(scriptObjects ? "script objects on" : "script objects off");
        generalFlags_ = scriptObjects ? uint32_t{GENERAL_FLAG_SCRIPT_OBJECTS} : 0u;
        auto codes = LoadScripts({{"make", "push.v args 1\npush.v args 0\ncall.i {@@NewObject@@} 2\nret.v", 4},
                                  {"throw", "push.i.e 4\nconv.i.v\ncall.i {@@throw@@} 1\npopz.v\nexit.i", 4}});
        int first = -1;
        ASSERT_TRUE(Function_Find("$PRINT", &first));
        ASSERT_GT(first, 0);
        EXPECT_STREQ(Function_Entry(first - 1)->name, "switch_bnvib_get_sampling_rate") << "the family's last own name";
        for (size_t i = 0; i < std::size(expected); ++i) {
            const FunctionEntry* e = Function_Entry(first + static_cast<int>(i));
            ASSERT_NE(e, nullptr);
            EXPECT_STREQ(e->name, expected[i].first);
            EXPECT_EQ(e->argc, expected[i].second) << e->name;
            EXPECT_EQ(e->flag, 1) << e->name;
        }
        // Both work whatever the switch: a plain object, and a throw that nothing catches.
        RValue made = RunOwning(codes[0], {Text("k"), RValue_MakeReal(8)});
        ASSERT_EQ(RValue_Kind(&made), VALUE_OBJECT);
        RValue k;
        JS_GetOwnProperty(made.pObj, &k, "k");
        EXPECT_EQ(k.val, 8.0);
        std::string report = ReportOf([&] { Run(codes[1]); });
        EXPECT_TRUE(Contains(report, "Unable to find a handler for exception 4\nNO CALLSTACK\n")) << report;
        JS_ResetExceptions();
        GC_Shutdown();
    }
    // "$PRINT" writes plain text; "$FAIL" and its kin are fatal errors whose message is the text.
    auto codes = LoadScripts({{"print", "push.v args 0\ncall.i {$PRINT} 1\npopz.v\nexit.i", 4},
                              {"fail", "push.v args 0\ncall.i {testFailed} 1\npopz.v\nexit.i", 4}});
    RunOwning(codes[0], {Text("100% %s done")});
    EXPECT_EQ(Printed(), "100% %s done\n");
    std::string report = ReportOf([&] { RunOwning(codes[1], {Text("50% %d")}); });
    EXPECT_TRUE(Contains(report, "50% %d")) << report;
}

TEST_F(JSRuntime, ThisOtherNullGlobalScopeDeleteAndEngineArrays) {
    auto codes = LoadScripts({
        {"this", "call.i {@@This@@} 0\nret.v", 4},
        {"other", "call.i {@@Other@@} 0\nret.v", 4},
        {"null", "call.i {@@Null@@} 0\nret.v", 4},
        {"global", "call.i {@@GlobalScope@@} 0\nret.v", 4},
        {"delete", "push.v args 0\ncall.i {@@delete@@} 1\nret.v", 4},
        {"engineArray", "push.i.e 2\nconv.i.v\npush.i.e 1\nconv.i.v\ncall.i {@@NewQVLArray@@} 2\nret.v", 4},
    });
    RValue selfValue, otherValue;
    ZKObjectBase* self = JS_NewPlainObject(&selfValue);
    ZKObjectBase* other = JS_NewPlainObject(&otherValue);
    auto* asSelf = reinterpret_cast<CInstance*>(self);
    auto runWith = [&](CCode* c, std::vector<RValue> args = {}) {
        RValue result = RValue_MakeReal(-1);
        VM_Exec(c, asSelf, reinterpret_cast<CInstance*>(other), &result, nullptr, static_cast<int>(args.size()),
                args.data(), nullptr);
        for (RValue& a : args) RValue_Free(&a);
        return result;
    };
    RValue r = runWith(codes[0]);
    EXPECT_EQ(RValue_Kind(&r), VALUE_OBJECT);
    EXPECT_EQ(r.pObj, self);
    EXPECT_EQ(runWith(codes[1]).pObj, other);
    EXPECT_EQ(RValue_Kind(&(const RValue&)runWith(codes[2])), VALUE_NULL);
    EXPECT_EQ(runWith(codes[3]).pObj, g_pGlobal);
    r = runWith(codes[4], {Text("released")});
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
    r = runWith(codes[5]);
    ASSERT_EQ(RValue_Kind(&r), VALUE_ARRAY);
    ASSERT_NE(RValue_ArrayCell(&r, 0), nullptr);
    EXPECT_EQ(RValue_ArrayCell(&r, 0)->val, 1.0);
    EXPECT_EQ(RValue_ArrayCell(&r, 1)->val, 2.0);
    EXPECT_EQ(RValue_ArrayCell(&r, 2), nullptr);
    RValue_Free(&r);

    // "@@new@@" and "@@instanceof@@" refuse what they cannot use with their errors.
    RValue plain = RValue_MakeObject(self), unset = RValue_MakeUnset(), five = RValue_MakeReal(5);
    RValue noConstruct = RValue_MakeObject(Native(LogArguments));
    struct Refusal {
        std::vector<RValue> args;
        void (*function)(RValue&, CInstance*, CInstance*, int, RValue*);
        const char* name;
        const char* message;
    } refusals[] = {
        {{unset}, JS_New, "ReferenceError", "Trying to find a constructor which does not exist"},
        {{five}, JS_New, "TypeError", "Trying to construct something which isn't an object"},
        {{plain}, JS_New, "TypeError", "Trying to construct something that isn't a function"},
        {{noConstruct}, JS_New, "TypeError", "Trying to construct something that does not have a constructor"},
        {{plain, unset}, JS_InstanceOf, "ReferenceError", "lhs of instanceof does not exist"},
        {{unset, plain}, JS_InstanceOf, "ReferenceError", "rhs of instanceof does not exist"},
        {{five, plain}, JS_InstanceOf, "TypeError", "Trying to look for instances of something which isn't an object"},
        {{plain, plain}, JS_InstanceOf, "TypeError", "Trying to find instances of something which isn't a function (2)"},
    };
    for (Refusal& k : refusals) {
        SCOPED_TRACE(k.message);
        RValue result = RValue_MakeUndefined();
        ReportOf([&] { k.function(result, nullptr, nullptr, static_cast<int>(k.args.size()), k.args.data()); });
        EXPECT_EQ(PendingErrorText("name"), k.name);
        EXPECT_EQ(PendingErrorText("message"), k.message);
    }
    // A function whose "prototype" is no object: the left-hand side error.
    CScriptRef* noPrototype = Native(LogArguments);
    RValue* slot0 = noPrototype->GetSlot(0);
    *slot0 = RValue_MakeReal(1);
    RValue args[] = {RValue_MakeObject(noPrototype), plain}, result = RValue_MakeUndefined();
    ReportOf([&] { JS_InstanceOf(result, nullptr, nullptr, 2, args); });
    EXPECT_EQ(PendingErrorText("message"), "Left-hand side of instanceof is not an object");
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

// A sample of the Number, Math, Date, String, RegExp and JSON built-ins called by the interpreter's
// call.v (primitive this values wrapped by the call itself), the rest of their tables being direct.
class JSBuiltinsByBytecode : public JSArrayMethods {
protected:
    static RValue MethodOf(ZKObjectBase* holder, const char* name) {
        RValue v;
        JS_GetProperty(holder, &v, name);
        return v;
    }
    RValue CallOn(ZKObjectBase* holder, const char* name, const RValue& self, std::vector<RValue> args) {
        std::vector<RValue> all = {MethodOf(holder, name), self};
        for (RValue& a : args) all.push_back(a);
        RValue r = Run(callers_[args.size()], all);
        for (RValue& a : args) RValue_Free(&a);
        return r;
    }
    static ZKObjectBase* GlobalObject(const char* name) {
        RValue v;
        JS_GetProperty(g_pGlobal, &v, name);
        return RValue_Kind(&v) == VALUE_OBJECT ? v.pObj : nullptr;
    }
};

TEST_F(JSBuiltinsByBytecode, ASampleOfEachFamily) {
    auto n = [](double d) { return RValue_MakeReal(d); };
    ZKObjectBase* math = GlobalObject("Math");
    ZKObjectBase* json = GlobalObject("JSON");
    ASSERT_TRUE(math && json && g_JSNumberPrototype && g_JSStringPrototype && g_JSRegExpPrototype);
    RValue mathValue = RValue_MakeObject(math), jsonValue = RValue_MakeObject(json);
    RValue date = RValue_MakeUndefined();
    RValue fields[3] = {n(2000), n(0), n(1)};
    JS_Date_Construct(date, nullptr, nullptr, 3, fields);
    RValue pattern[2] = {Text("(\\d+)px"), Text("g")};
    RValue regexp = RValue_MakeUndefined();
    JS_RegExp_Construct(regexp, nullptr, nullptr, 2, pattern);
    RValue abc = Text("abc"), list = Text("a,b,c"), px = Text("10px 20px");
    struct Case {
        ZKObjectBase* holder;
        const char* method;
        const RValue* self;
        std::vector<RValue> args;
        const char* want;
    };
    RValue number = n(255);
    std::vector<Case> cases;
    cases.push_back({g_JSNumberPrototype, "toString", &number, {n(16)}, "\"ff\""});
    cases.push_back({g_JSNumberPrototype, "toFixed", &number, {n(2)}, "\"255.00\""});
    cases.push_back({math, "round", &mathValue, {n(2.5)}, "2"});
    cases.push_back({math, "max", &mathValue, {n(1), n(3), n(2)}, "3"});
    cases.push_back({g_JSDatePrototype, "toISOString", &date, {}, "\"2000-01-01T00:00:00.000Z\""});
    cases.push_back({g_JSStringPrototype, "charAt", &abc, {n(1)}, "\"b\""});
    cases.push_back({g_JSStringPrototype, "toUpperCase", &abc, {}, "\"ABC\""});
    cases.push_back({g_JSStringPrototype, "split", &list, {Text(",")}, "[\"a\",\"b\",\"c\"]"});
    cases.push_back({g_JSStringPrototype, "replace", &px, {regexp, Text("<$1>")}, "\"<10> <20>\""});
    cases.push_back({g_JSRegExpPrototype, "exec", &regexp, {Text("a 7px")}, "[\"7px\",\"7\"]"});
    cases.push_back({json, "parse", &jsonValue, {Text("[1,[2]]")}, "[1,[2]]"});
    cases.push_back({json, "stringify", &jsonValue, {n(0.5)}, "\"0.500000\""});
    for (Case& k : cases) {
        std::string report = ReportOf([&] {
            RValue r = CallOn(k.holder, k.method, *k.self, k.args);
            EXPECT_EQ(Show(r), k.want) << k.method;
            RValue_Free(&r);
        });
        EXPECT_EQ(report, "") << k.method;
    }
    // A throw from a built-in reaches the interpreter's report.
    std::string report = ReportOf([&] {
        RValue r = CallOn(g_JSNumberPrototype, "toFixed", number, {n(21)});
        RValue_Free(&r);
    });
    EXPECT_TRUE(Contains(report, "RangeError: Number.prototype.toFixed fraction digits")) << report;
    for (RValue* v : {&abc, &list, &px, &pattern[0], &pattern[1]}) RValue_Free(v);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
