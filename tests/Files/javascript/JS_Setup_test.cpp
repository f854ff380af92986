// The script-object runtime's set-up as a loaded game sees it: the global object, its qv object, the
// instances' accessors, the resource object and Boolean, with the general chunk's flag set and clear.
#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_BuiltIn.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/VmTestSupport.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Sound/Sound_Main.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"
#include "javascript/JS_Accessor.h"
#include "javascript/JS_Boolean.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Main.h"
#include "javascript/JS_Object.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

class JSSetUp : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        // The start-up tables the set-up copies from: the built-in constants and variables.
        Code_Constant_Free();
        Code_Constant_Init();
        Variable_BuiltIn_Init();
    }
    void TearDown() override {
        JS_ResetExceptions();
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
        VmTest::TearDown();
        Variable_BuiltIn_FreeAll();
        Code_Constant_Free();
    }
    void LoadGame(bool scriptObjects) {
        generalFlags_ = scriptObjects ? uint32_t{GENERAL_FLAG_SCRIPT_OBJECTS} : 0u;
        Load({{"code_main", "push.i 0\nconv.i.v\nret.v", 2}});
    }
    // An own property of the object (a view; unset when absent).
    static RValue Own(ZKObjectBase* object, const char* name) {
        RValue v;
        JS_GetOwnProperty(object, &v, name);
        return v;
    }
    static std::string TextOf(const RValue& value) {
        RValue t = RValue_MakeUnset();
        F_JS_ToString(&t, &value);
        std::string s = RValue_Kind(&t) == VALUE_STRING ? RValue_GetCString(&t) : "?";
        RValue_Free(&t);
        return s;
    }
    static RValue TextValue(const char* t) {
        RValue v = RValue_MakeUnset();
        RValue_CreateString(&v, t);
        return v;
    }
    // Calls a function value with this and the arguments: the result's text, or "throws: " and the
    // report of the exception that no script caught.
    static std::string Call(const RValue& function, ZKObjectBase* self, std::vector<RValue> args) {
        bool relaunched = g_Relaunched, headless = g_OptHeadless;
        g_Relaunched = g_OptHeadless = true;
        Error_Init();
        RValue result = RValue_MakeUndefined();
        JS_CallValue(self, &result, &function, static_cast<int>(args.size()), args.data());
        std::string out;
        if (g_ErrorOccurred) out = std::string("throws: ") + Error_LastText();
        else out = RValue_Kind(&result) == VALUE_BOOL ? (result.val != 0 ? "true" : "false") : TextOf(result);
        g_Relaunched = relaunched;
        g_OptHeadless = headless;
        Error_Init();
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        JS_ResetExceptions();
        RValue_Free(&result);
        for (RValue& a : args) RValue_Free(&a);
        return out;
    }
    static bool Throws(const std::string& out, const char* message) {
        return out.rfind("throws: ", 0) == 0 && out.find(message) != std::string::npos;
    }
};

TEST_F(JSSetUp, TheGlobalObjectAndItsQvObject) {
    LoadGame(true);
    ZKObjectBase* global = g_pGlobal;
    ASSERT_NE(global, nullptr);
    ASSERT_NE(g_JSQVObject, nullptr);
    ZKObjectBase* qv = g_JSQVObject;

    // The values and functions of the global object, with their attribute flags.
    RValue v = Own(global, "undefined");
    EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
    EXPECT_EQ(v.flags, 0u);
    v = Own(global, "NaN");
    EXPECT_TRUE(std::isnan(v.val));
    EXPECT_EQ(v.flags, 0u);
    v = Own(global, "Infinity");
    EXPECT_EQ(v.val, INFINITY);
    EXPECT_EQ(v.flags, 0u);
    for (const char* name : {"isNaN", "isFinite", "parseInt", "parseFloat", "decodeURI", "decodeURIComponent",
                             "encodeURI", "encodeURIComponent"}) {
        SCOPED_TRACE(name);
        v = Own(global, name);
        ASSERT_EQ(RValue_Kind(&v), VALUE_OBJECT);
        EXPECT_EQ(v.flags, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
        EXPECT_TRUE(JS_IsFunction(v.pObj));
        EXPECT_EQ(static_cast<CScriptRef*>(v.pObj)->construct, nullptr);
        EXPECT_EQ(TextOf(Own(v.pObj, "length")), "0");
    }
    RValue parse = Own(global, "parseInt");
    EXPECT_EQ(Call(parse, global, {TextValue("42px")}), "42");
    EXPECT_TRUE(Throws(Call(Own(global, "encodeURI"), global, {}), "unimplemented function"));

    // global.global is the global object itself; qv is its scope link and has none of its own.
    v = Own(global, "global");
    ASSERT_EQ(RValue_Kind(&v), VALUE_OBJECT);
    EXPECT_EQ(v.pObj, global);
    EXPECT_EQ(v.flags, JS_ATTR_ENUMERABLE);
    v = Own(global, "qv");
    EXPECT_EQ(v.pObj, qv);
    EXPECT_EQ(global->scopeLink, qv);
    EXPECT_EQ(qv->scopeLink, nullptr);
    // Both were filled before Object.prototype existed.
    EXPECT_EQ(global->prototype, nullptr);
    EXPECT_EQ(qv->prototype, nullptr);
    EXPECT_STREQ(global->className, "Object");
    EXPECT_NE(global->getOwnProperty, nullptr);

    // Every built-in function is on qv with its argument count as its length.
    ASSERT_GT(Function_Count(), 26);
    for (int i = 0; i < Function_Count(); ++i) {
        const FunctionEntry* e = Function_Entry(i);
        RValue f = Own(qv, e->name);
        ASSERT_EQ(RValue_Kind(&f), VALUE_OBJECT) << e->name;
        EXPECT_EQ(f.flags, JS_ATTR_ENUMERABLE) << e->name;
        EXPECT_EQ(static_cast<CScriptRef*>(f.pObj)->nativeFunction, e->function) << e->name;
        EXPECT_EQ(TextOf(Own(f.pObj, "length")), std::to_string(e->argc)) << e->name;
    }

    // The global built-in variables are accessors on qv: room_speed reads the room's speed.
    g_RunRoom->speed = 45;
    v = Own(qv, "room_speed");
    EXPECT_TRUE(JS_IsAccessor(&v));
    EXPECT_EQ(v.flags, JS_ATTR_ENUMERABLE);
    RValue speed, direct = RValue_MakeUndefined();
    JS_GetProperty(qv, &speed, "room_speed");
    ASSERT_TRUE(Variable_BuiltIn_Entry(Variable_BuiltIn_Find("room_speed"))->getter(nullptr, 0, &direct));
    EXPECT_EQ(TextOf(speed), TextOf(direct));
    EXPECT_NE(TextOf(speed), "undefined");
    RValue_Free(&speed);
    RValue_Free(&direct);
    // x belongs to each instance, not to qv.
    v = Own(qv, "x");
    EXPECT_EQ(RValue_Kind(&v), VALUE_UNSET);

    // The built-in constants are copied, "global" excepted; a constant the game defines later is not.
    ASSERT_NE(Code_Constant_Find("c_red"), nullptr);
    EXPECT_EQ(TextOf(Own(qv, "c_red")), TextOf(*Code_Constant_Find("c_red")));
    EXPECT_EQ(RValue_Kind(&(v = Own(qv, "global"))), VALUE_UNSET);
    ASSERT_TRUE(Code_Constant_DefineMacro("GAME_LIVES", "3"));
    EXPECT_EQ(RValue_Kind(&(v = Own(qv, "GAME_LIVES"))), VALUE_UNSET);
}

TEST_F(JSSetUp, EveryInstanceHasItsOwnAccessorsForItsVariables) {
    LoadGame(true);
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    for (CInstance* i : {a, b}) {
        RValue x = Own(i, "x");
        EXPECT_TRUE(JS_IsAccessor(&x));
        EXPECT_EQ(x.flags, JS_ATTR_ENUMERABLE);
        RValue speed = Own(i, "room_speed");
        EXPECT_EQ(RValue_Kind(&speed), VALUE_UNSET) << "a global built-in is not on the instance";
    }
    // Each has its own accessor object, and writing through it moves that instance only.
    EXPECT_NE(Own(a, "x").pObj, Own(b, "x").pObj);
    RValue moved = RValue_MakeReal(64);
    JS_PutProperty(a, &moved, "x", true);
    EXPECT_EQ(a->x, 64);
    EXPECT_EQ(b->x, 0);
    RValue read;
    JS_GetProperty(a, &read, "x");
    EXPECT_EQ(TextOf(read), "64");
    RValue_Free(&read);
}

TEST_F(JSSetUp, WithTheFlagClearNothingIsBuiltButTheRegisteredNames) {
    LoadGame(false);
    EXPECT_FALSE(g_ScriptObjectsInUse);
    EXPECT_EQ(g_JSObjectPrototype, nullptr);
    EXPECT_EQ(g_JSBooleanPrototype, nullptr);
    EXPECT_EQ(g_JSQVObject, nullptr);
    ASSERT_NE(g_pGlobal, nullptr);
    for (const char* name : {"undefined", "NaN", "Infinity", "isNaN", "parseInt", "qv", "global", "resource",
                             "Boolean", "Object", "Error"}) {
        RValue v;
        JS_FindProperty(g_pGlobal, &v, name);
        EXPECT_EQ(RValue_Kind(&v), VALUE_UNSET) << name;
    }
    CInstance* i = Make(100001, 0);
    RValue x;
    JS_FindProperty(i, &x, "x");
    EXPECT_EQ(RValue_Kind(&x), VALUE_UNSET);
    // The runtime's 26 names are registered all the same, and "@@NewObject@@" makes its object.
    int count = 0;
    for (int i = 0; i < Function_Count(); ++i) {
        const char* name = Function_Entry(i)->name;
        if (name[0] == '@' || name[0] == '$' || !std::strcmp(name, "ERROR") || !std::strcmp(name, "testFailed")) ++count;
    }
    EXPECT_EQ(count, 26);
    int id = -1;
    ASSERT_TRUE(Function_Find("@@NewObject@@", &id));
    RValue pair[2] = {TextValue("made"), RValue_MakeReal(3)};
    RValue made = RValue_MakeUndefined();
    Function_Entry(id)->function(made, nullptr, nullptr, 2, pair);
    ASSERT_EQ(RValue_Kind(&made), VALUE_OBJECT);
    EXPECT_EQ(TextOf(Own(made.pObj, "made")), "3");
    EXPECT_EQ(made.pObj->prototype, nullptr);
    RValue_Free(&pair[0]);
    GC_Shutdown();
}

TEST_F(JSSetUp, BooleanConstructorAndMethods) {
    LoadGame(true);
    ASSERT_NE(g_JSBooleanPrototype, nullptr);
    RValue constructor;
    JS_FindProperty(g_pGlobal, &constructor, "Boolean");
    ASSERT_EQ(RValue_Kind(&constructor), VALUE_OBJECT);
    auto* c = static_cast<CScriptRef*>(constructor.pObj);
    EXPECT_EQ(constructor.flags, 0u);
    EXPECT_EQ(c->GetSlot(JS_SLOT_LINK)->pObj, g_JSBooleanPrototype);
    EXPECT_EQ(Own(g_JSBooleanPrototype, "constructor").pObj, c);
    EXPECT_EQ(g_JSBooleanPrototype->prototype, g_JSObjectPrototype);
    RValue valueOf = Own(g_JSBooleanPrototype, "valueOf");
    RValue toString = Own(g_JSBooleanPrototype, "toString");

    // What new Boolean(v) holds, read back through valueOf and toString.
    struct Case {
        std::vector<RValue> args;
        const char* held;
    };
    std::vector<Case> cases;
    cases.push_back({{}, "false"});
    cases.push_back({{TextValue("")}, "false"});
    cases.push_back({{TextValue("0")}, "true"});
    cases.push_back({{RValue_MakeReal(0)}, "false"});
    cases.push_back({{RValue_MakeReal(NAN)}, "false"});
    cases.push_back({{RValue_MakeReal(-2)}, "true"});
    cases.push_back({{RValue_MakeUndefined()}, "false"});
    for (Case& k : cases) {
        // Boolean(v) called as a function gives the bool itself.
        std::vector<RValue> copy;
        for (RValue& a : k.args) {
            RValue b;
            RValue_Copy(&b, &a);
            copy.push_back(b);
        }
        EXPECT_EQ(Call(constructor, nullptr, copy), k.held);
        RValue object = RValue_MakeUndefined();
        c->construct(object, nullptr, nullptr, static_cast<int>(k.args.size()), k.args.data());
        ASSERT_EQ(RValue_Kind(&object), VALUE_OBJECT);
        EXPECT_STREQ(object.pObj->className, "Boolean");
        EXPECT_EQ(object.pObj->prototype, g_JSBooleanPrototype);
        EXPECT_EQ(Call(valueOf, object.pObj, {}), k.held);
        EXPECT_EQ(Call(toString, object.pObj, {}), k.held);
        for (RValue& a : k.args) RValue_Free(&a);
    }

    // On Boolean.prototype itself, on a plain object, and on a Boolean object without its value.
    EXPECT_EQ(Call(valueOf, g_JSBooleanPrototype, {}), "false");
    EXPECT_EQ(Call(toString, g_JSBooleanPrototype, {}), "false");
    RValue plainValue;
    ZKObjectBase* plain = JS_NewPlainObject(&plainValue);
    EXPECT_TRUE(Throws(Call(valueOf, plain, {}), "TypeError: Boolean.valueOf : object is not a Boolean"));
    EXPECT_TRUE(Throws(Call(toString, plain, {}), "TypeError: Boolean.toString : object is not a Boolean"));
    plain->className = "Boolean";
    EXPECT_EQ(Call(toString, plain, {}), "unknown-bool");
}

TEST_F(JSSetUp, TheResourceObjectListsEveryKindInOrderSkippingEmptySlots) {
    using namespace zkdata;
    DataFileWriter w;
    General general;
    general.flags |= GENERAL_FLAG_SCRIPT_OBJECTS;
    w.GeneralChunk(general);
    w.NamedListChunk("OBJT", {{"res_obj_a"}, {"res_obj_b"}});
    w.NamedListChunk("SPRT", {{"", false}, {"res_spr"}});
    w.SondChunk({SoundEntry{"res_snd"}});
    w.NamedListChunk("BGND", {{"res_bg"}});
    w.NamedListChunk("PATH", {{"res_path"}});
    w.NamedListChunk("FONT", {{"res_font"}});
    w.TimeLineChunk({{"res_tl", {}}});
    w.ScriptChunk({{"res_scr", 0}});
    w.NamedListChunk("ROOM", {{"res_room_a"}, {"", false}, {"res_room_b"}});
    w.ShaderChunk({ShaderEntry{"res_shader"}});
    w.StringPoolChunk();
    block_ = w.Finish();
    ASSERT_TRUE(Code_Load(block_.data(), block_.size()));
    ASSERT_TRUE(LoadGameData(block_.data(), block_.size()));
    struct SoundsFreed {
        ~SoundsFreed() { Sound_FreeAll(); }
    } soundsFreed;

    RValue resource = Own(g_pGlobal, "resource");
    ASSERT_EQ(RValue_Kind(&resource), VALUE_OBJECT);
    EXPECT_EQ(resource.flags, JS_ATTR_ENUMERABLE);
    EXPECT_EQ(resource.pObj->prototype, g_JSObjectPrototype);
    std::string listed;
    JSPropertyIterator it;
    JS_PropertyIterator_Init(&it, resource.pObj, 1);
    const char* name = nullptr;
    while (JS_PropertyIterator_Next(&it, &name)) {
        RValue v = Own(resource.pObj, name);
        listed += std::string(name) + "=" + TextOf(v) + (v.flags == JS_ATTR_ENUMERABLE ? " " : "(flags?) ");
    }
    JS_PropertyIterator_Release(&it);
    // The audio kind stays empty here: a game's sound chunk fills either the legacy sounds or the audio
    // assets, and this one uses the legacy sounds.
    EXPECT_EQ(listed,
              "res_obj_a=0 res_obj_b=1 res_spr=1 res_snd=0 res_bg=0 res_path=0 res_font=0 res_tl=0 res_scr=0 "
              "res_room_a=0 res_room_b=2 res_shader=0 ");
}

TEST_F(JSSetUp, ReadingAVariableNeverSetIsReportedOnlyWithTheFlagClear) {
    for (bool scriptObjects : {false, true}) {
        SCOPED_TRACE(scriptObjects);
        generalFlags_ = scriptObjects ? uint32_t{GENERAL_FLAG_SCRIPT_OBJECTS} : 0u;
        // The id is the name's slot in whichever map the mode uses for globals: learnt after a first load.
        Load({{"probe", "push.i 0\nconv.i.v\nret.v", 2}});
        const int id = kVariableIdBase + VariableName_GetSlot(true, "neverSetAnywhere");
        CCode* read = Load({{"read", "push.v global " + std::to_string(id) + "\nret.v", 2}})[0];
        bool relaunched = g_Relaunched;
        g_Relaunched = true;
        Error_Init();
        RValue r = Run(read);
        RValue_Free(&r);
        std::string report = g_ErrorOccurred ? Error_LastText() : "";
        g_Relaunched = relaunched;
        Error_Init();
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        const bool reported = report.find("neverSetAnywhere") != std::string::npos &&
                              report.find("not set before reading it.") != std::string::npos;
        EXPECT_EQ(reported, !scriptObjects) << report;
        if (scriptObjects) { EXPECT_EQ(report, ""); }
        JS_ResetExceptions();
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
    }
}

TEST_F(JSSetUp, ASecondStartBuildsEverythingAgainFromFreshHolders) {
    // As a game restart does: the runner releases its globals (the collector frees every object and
    // the holders are forgotten), then the data file is loaded again.
    LoadGame(true);
    ZKObjectBase* firstBoolean = g_JSBooleanPrototype;
    ASSERT_NE(firstBoolean, nullptr);
    JS_ResetExceptions();
    GC_Shutdown();
    EXPECT_EQ(g_JSBooleanPrototype, nullptr);
    EXPECT_EQ(g_JSQVObject, nullptr);
    EXPECT_EQ(g_JSObjectPrototype, nullptr);
    LoadGame(true);
    ASSERT_NE(g_JSBooleanPrototype, nullptr);
    ASSERT_NE(g_JSQVObject, nullptr);
    EXPECT_EQ(g_JSBooleanPrototype->prototype, g_JSObjectPrototype);
    RValue qv = Own(g_pGlobal, "qv");
    EXPECT_EQ(qv.pObj, g_JSQVObject);
    RValue valueOf = Own(g_JSBooleanPrototype, "valueOf");
    EXPECT_EQ(Call(valueOf, g_JSBooleanPrototype, {}), "false");
    // Instances made after the second start get their accessors again (LeakSanitizer checks the rest).
    RValue x = Own(Make(100001, 0), "x");
    EXPECT_TRUE(JS_IsAccessor(&x));
}

// A small game written in bytecode: each check prints a line, and the whole text is compared.
class JSFixtureGame : public JSSetUp {
protected:
    void SetUp() override {
        JSSetUp::SetUp();
        // Slots 0 and 1 have fixed roles on objects: the script's names start above them.
        VariableName_GetSlot(false, "secondInstanceVariable");
    }
    // Placeholders: {F:name} a built-in's index, {V:name} a name's variable id, {S:text} a string's
    // index in the string table, {L:label} the byte offset of the instruction after "label:".
    std::string Resolve(std::string text) {
        static const std::regex placeholder(R"(\{([FVS]):([^}]*)\})");
        std::smatch m;
        while (std::regex_search(text, m, placeholder)) {
            const std::string what = m[2].str();
            int value = -1;
            if (m[1] == "F") EXPECT_TRUE(Function_Find(what.c_str(), &value)) << what;
            else if (m[1] == "V") value = kVariableIdBase + VariableName_GetSlot(false, what.c_str());
            else value = StringIndex(what);
            text.replace(m.position(0), m.length(0), std::to_string(value));
        }
        static const std::regex label(R"(\{L:(\w+)\})");
        if (text.find("{L:") == std::string::npos) return text;
        std::string prefix;
        const std::string numbered = std::regex_replace(text, label, "0");
        std::istringstream lines(numbered);
        std::map<std::string, int> offsets;
        std::vector<std::string> labels;
        {
            std::istringstream all(numbered);
            for (std::string line; std::getline(all, line);)
                if (!line.empty() && line.back() == ':') labels.push_back(line);
        }
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == ':') {
                // Labels not reached yet stand at the end, so forward branches assemble.
                std::string probe = prefix;
                for (const std::string& l : labels) probe += l + "\n";
                offsets[line.substr(0, line.size() - 1)] = 4 * static_cast<int>(vmasm::AssembleOrThrow(probe).size());
            }
            prefix += line + "\n";
        }
        while (std::regex_search(text, m, label)) text.replace(m.position(0), m.length(0), std::to_string(offsets[m[1]]));
        return text;
    }
    int StringIndex(const std::string& text) {
        for (size_t i = 0; i < strings_.size(); ++i)
            if (strings_[i] == text) return static_cast<int>(i);
        strings_.push_back(text);
        return static_cast<int>(strings_.size() - 1);
    }
    // Code pieces.
    static std::string Global(const char* name) { return std::string("push.v global {V:") + name + "}\n"; }
    std::string Text(const char* text) { return "push.s " + std::to_string(StringIndex(text)) + "\nconv.s.v\n"; }
    static std::string Number(int n) { return "push.i " + std::to_string(n) + "\nconv.i.v\n"; }
    static std::string Local(int i) { return "push.v local " + std::to_string(kVariableIdBase + i) + "\n"; }
    static std::string ToLocal(int i) { return "pop.v.v local " + std::to_string(kVariableIdBase + i) + "\n"; }
    static std::string Print() { return "call.i {F:$PRINT} 1\npopz.v\n"; }
    static std::string Builtin(const char* name, int argc) {
        return std::string("call.i {F:") + name + "} " + std::to_string(argc) + "\n";
    }
    // object.method(arguments): the arguments' code in order; the object's code runs twice.
    static std::string Method(const std::string& object, const char* method, std::vector<std::string> args = {}) {
        std::string code;
        for (auto a = args.rbegin(); a != args.rend(); ++a) code += *a;
        return code + object + object + "push.v value {V:" + method + "}\ncall.v " + std::to_string(args.size()) + "\n";
    }
    static std::string Member(const std::string& object, const char* name) {
        return object + "push.v value {V:" + name + "}\n";
    }
    std::vector<std::string> strings_;
};

TEST_F(JSFixtureGame, EveryFamilyThroughBytecodePrintsTheGoldenList) {
    LoadGame(true);   // learns the built-ins' indices and the runtime's names
    const std::string self = Builtin("@@GlobalScope@@", 0);
    std::string main;
    // Plain objects and prototypes.
    main += Number(1) + Text("a") + Builtin("@@NewObject@@", 2) + ToLocal(0);
    main += Method(Global("Object"), "create", {Local(0)}) + ToLocal(1);
    main += Member(Local(1), "a") + Print();
    main += Method(Global("Object"), "getPrototypeOf", {Local(1)}) + Local(0) + "set.v.v eq\nconv.b.v\n" + Print();
    // A constructor with new and instanceof.
    main += "push.i 100001\nconv.i.v\n" + Builtin("@@script_ref@@", 1) + ToLocal(2);
    main += Local(2) + Builtin("@@new@@", 1) + ToLocal(3);
    main += Local(3) + Local(2) + Builtin("@@instanceof@@", 2) + Print();
    main += Local(1) + Local(2) + Builtin("@@instanceof@@", 2) + Print();
    // A counting closure.
    main += "call.i 100002 0\n" + ToLocal(4);
    main += self + Local(4) + "call.v 0\npopz.v\n" + self + Local(4) + "call.v 0\n" + Print();
    // try/catch/finally around a TypeError raised by a built-in.
    main += "call.i 100004 0\npopz.v\n";
    // Arrays: push, sort, map, join.
    main += Number(2) + Number(1) + Number(3) + Builtin("@@NewArray@@", 3) + ToLocal(5);
    main += Method(Local(5), "push", {Number(5)}) + "popz.v\n";
    main += Method(Local(5), "sort") + "popz.v\n";
    main += Method(Local(5), "join", {Text("-")}) + Print();
    main += "push.i 100005\nconv.i.v\n" + Builtin("@@script_ref@@", 1) + ToLocal(6);
    main += Method(Method(Local(5), "map", {Local(6)}) + ToLocal(7) + Local(7), "join", {Text(",")}) + Print();
    // for-in over the object made by Object.create: the name comes from its prototype.
    main += Local(1) + Builtin("@@ForInIterator@@", 1) + ToLocal(0);
    main += "next:\n" + Local(0) + Builtin("@@ForInIteratorGetNext@@", 1) + ToLocal(1);
    main += Local(1) + Builtin("@@typeof@@", 1) + Text("undefined") + "set.v.v eq\nbt done\n" + Local(1) + Print() +
            "b next\ndone:\n" + Local(0) + Builtin("@@ForInIteratorDelete@@", 1) + "popz.v\n";
    // A String method on a primitive, a regular expression's replace, JSON, Math and parseInt.
    main += Method(Text("Hello"), "toUpperCase") + Print();
    main += Text("g") + Text("o") + Global("RegExp") + Builtin("@@new@@", 3) + ToLocal(0);
    main += Method(Text("foo boo"), "replace", {Local(0), Text("0")}) + Print();
    main += Method(Global("JSON"), "stringify", {Method(Global("JSON"), "parse", {Text("{\"k\":[1,2]}")})}) + Print();
    main += Method(Global("Math"), "max", {Number(3), Number(9), Number(4)}) + Print();
    main += Text("42px") + self + Global("parseInt") + "call.v 1\n" + Print();
    // Date.UTC into a Date, then its ISO text.
    main += Method(Global("Date"), "UTC", {Number(2020), Number(0), Number(2)}) + Global("Date") +
            Builtin("@@new@@", 2) + ToLocal(0);
    main += Method(Local(0), "toISOString") + Print();
    // Boolean(0) and typeof of each kind.
    main += Number(0) + self + Global("Boolean") + "call.v 1\n" + Print();
    for (const std::string& value : {Number(1), Text("s"), Local(3), Global("undefined"), Local(2),
                                     std::string("push.b 1\nconv.b.v\n")})
        main += value + Builtin("@@typeof@@", 1) + Print();
    // The resource object names the scripts by index.
    main += Member(Member(Global("resource"), "scr_5"), "toString") + "popz.v\n";
    main += Member(Global("resource"), "scr_5") + Print();
    main += "push.i 0\nconv.i.v\nret.v\n";

    // try { throw } catch (e) { print e.name, e.message } finally { print "finally" }: the finally
    // record outside, the catch record inside, as nested statements compile.
    const std::string catchScript =
        "push.i {L:finally}\nconv.i.v\npush.i -1\nconv.i.v\n" + Builtin("@@try_hook@@", 2) + "popz.v\n" +
        "push.i -1\nconv.i.v\npush.i {L:caught}\nconv.i.v\n" + Builtin("@@try_hook@@", 2) + "popz.v\n" +
        Builtin("@@NewObject@@", 0) + Member(Number(1) + Global("Boolean") + Builtin("@@new@@", 2), "valueOf") +
        "call.v 0\npopz.v\n" +
        "call.i {F:@@try_unhook@@} 0\npopz.v\n" + Text("not reached") + Print() + "b after\n" +
        "caught:\ncall.i {F:@@try_unhook@@} 0\npopz.v\ncall.i {F:@@finish_catch@@} 0\npopz.v\n" +
        "dup.v 0\npush.v value {V:name}\n" + Print() + "push.v value {V:message}\n" + Print() +
        "after:\npush.i 0\nconv.i.v\n" +
        "finally:\npopz.v\ncall.i {F:@@try_unhook@@} 0\npopz.v\n" + Text("finally") + Print() +
        "call.i {F:@@finish_finally@@} 0\npopz.v\npush.i 0\nconv.i.v\nret.v\n";
    std::vector<Program> programs = {
        {"main", main, 8},
        // 1: a constructor that does nothing.
        {"ctor", "push.i 0\nconv.i.v\nret.v", 4},
        // 2: makes a closure over its local 1 (10).
        {"maker", "push.i.e 10\nconv.i.v\npop.v.v local 100001\npush.i 100003\nconv.i.v\n" +
                      Builtin("@@script_ref@@", 1) + "ret.v", 4},
        // 3: the closure: adds one to the maker's local and answers it.
        {"counter", "push.v outer 100001\npush.i.e 1\nconv.i.v\nadd.v.v\npop.v.v outer 100001\npush.v outer 100001\nret.v", 4},
        {"catcher", catchScript, 4},
        // 5: twice argument 0.
        {"twice", "push.v args 0\npush.i.e 2\nconv.i.v\nmul.v.v\nret.v", 4},
    };
    std::vector<int> scripts;
    for (Program& p : programs) {
        p.text = Resolve(p.text);
        scripts.push_back(static_cast<int>(scripts.size()));
    }
    JS_ResetExceptions();
    GC_Shutdown();
    Function_FreeAll();
    auto codes = Load(programs, scripts, strings_);

    TErrStreamConsole console;
    tagIConsole* saved = dbg_output_csol;
    dbg_output_csol = &console;
    bool relaunched = g_Relaunched;
    g_Relaunched = true;
    Error_Init();
    RValue r = Run(codes[0]);
    RValue_Free(&r);
    std::string report = g_ErrorOccurred ? Error_LastText() : "";
    g_Relaunched = relaunched;
    Error_Init();
    dbg_output_csol = saved;
    EXPECT_EQ(report, "");
    EXPECT_EQ(std::string(console.Text() ? console.Text() : ""),
              "1\ntrue\n"
              "true\nfalse\n"
              "12\n"
              "TypeError\nBoolean.valueOf : object is not a Boolean\nfinally\n"
              "1-2-3-5\n2,4,6,10\n"
              "a\n"
              "HELLO\nf00 b00\n{ \"k\": [ 1.000000, 2.000000 ] }\n9\n42\n"
              "2020-01-02T00:00:00.000Z\n"
              "false\nnumber\nstring\nobject\nundefined\nfunction\nboolean\n"
              "5\n");
}

// Without script objects a call's locals come from the interpreter's kept stack; a function made
// in the call takes them out of it, so the closure's counter lives on while other calls reuse the
// stack's objects.
TEST_F(JSFixtureGame, AClosureMadeWithoutScriptObjectsKeepsItsMakersLocals) {
    LoadGame(false);
    ASSERT_FALSE(g_ScriptObjectsInUse);
    std::vector<Program> programs = {
        // main: c = maker(); c(); then a call that writes other locals; c() again, answered.
        {"main", "call.i 100001 0\n" + ToLocal(2) + Local(2) + Local(2) + "call.v 0\npopz.v\n" +
                     "call.i 100003 0\npopz.v\n" + Local(2) + Local(2) + "call.v 0\nret.v", 4},
        // 1: makes a closure over its local 1 (10).
        {"maker", "push.i.e 10\nconv.i.v\npop.v.v local 100001\npush.i 100002\nconv.i.v\n" +
                      Builtin("@@script_ref@@", 1) + "ret.v", 4},
        // 2: the closure: adds one to the maker's local and answers it.
        {"counter", "push.v outer 100001\npush.i.e 1\nconv.i.v\nadd.v.v\npop.v.v outer 100001\npush.v outer 100001\nret.v", 4},
        // 3: writes its own locals (the stack's next object).
        {"other", "push.i.e 99\nconv.i.v\npop.v.v local 100001\npush.i.e 98\nconv.i.v\npop.v.v local 100000\n"
                  "push.i.e 0\nconv.i.v\nret.v", 4},
    };
    std::vector<int> scripts;
    for (Program& p : programs) {
        p.text = Resolve(p.text);
        scripts.push_back(static_cast<int>(scripts.size()));
    }
    auto codes = Load(programs, scripts, strings_);
    const int inUse = VM_KeptLocalsInUse();
    RValue r = Run(codes[0]);
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.val, 12.0);
    RValue_Free(&r);
    EXPECT_EQ(VM_KeptLocalsInUse(), inUse);
}

TEST_F(JSFixtureGame, BytecodeMovesAnInstanceThroughItsOwnAccessor) {
    LoadGame(true);
    const std::string me = Builtin("@@This@@", 0);
    std::string move = Number(64) + me + "pop.v.v value {V:x}\n" + Member(me, "x") + Builtin("@@typeof@@", 1) + Print() +
                       Member(me, "x") + "ret.v\n";
    move = Resolve(move);
    JS_ResetExceptions();
    GC_Shutdown();
    Function_FreeAll();
    CCode* code = Load({{"move", move, 4}}, {}, strings_)[0];
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    TErrStreamConsole console;
    tagIConsole* saved = dbg_output_csol;
    dbg_output_csol = &console;
    RValue r = Run(code, {}, a);
    dbg_output_csol = saved;
    EXPECT_EQ(std::string(console.Text() ? console.Text() : ""), "number\n");
    EXPECT_EQ(TextOf(r), "64");
    RValue_Free(&r);
    EXPECT_EQ(a->x, 64);
    EXPECT_EQ(b->x, 0);
}

TEST(VariableIsBuiltInName, TheGameWideNamesAndNoOthers) {
    const char* const kNames[] = {
        "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
        "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
        "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
        "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
        "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
        "background_showcolour", "background_visible", "background_vspeed", "background_vtiled", "background_width",
        "background_x", "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width",
        "caption_health", "caption_lives", "caption_score", "current_day", "current_hour", "current_minute",
        "current_month", "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite",
        "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
        "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name",
        "game_save_id", "tessel_pro", "tessel_registered", "tessel_version", "health", "iap_data",
        "instance_count", "instance_id", "keyboard_key", "keyboard_lastchar", "keyboard_lastkey",
        "keyboard_string", "lives", "mouse_button", "mouse_lastbutton", "mouse_x", "mouse_y", "os_browser",
        "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null", "program_directory", "room",
        "room_caption", "room_first", "room_height", "room_last", "room_persistent", "room_speed", "room_width",
        "score", "secure_mode", "show_health", "show_lives", "show_score", "temp_directory", "transition_color",
        "transition_kind", "transition_steps", "undefined", "view_angle", "view_current", "view_enabled",
        "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object", "view_surface_id",
        "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview", "view_xport",
        "view_xview", "view_yport", "view_yview",
    };
    EXPECT_EQ(std::size(kNames), 129u);
    for (const char* name : kNames) EXPECT_TRUE(Variable_IsBuiltInName(name)) << name;
    for (const char* name : {"x", "room_speed2", "", "room_spee", "Room_speed", " score", "sprite_index",
                             "image_index", "argument16"})
        EXPECT_FALSE(Variable_IsBuiltInName(name)) << '"' << name << '"';
    EXPECT_FALSE(Variable_IsBuiltInName(nullptr));
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
