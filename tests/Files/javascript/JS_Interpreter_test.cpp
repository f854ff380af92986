// Member and keyed reads and writes and for-in loops of script objects through bytecode.
#include <algorithm>
#include "Code/Code_GC.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/VmTestSupport.h"
#include "Code/Code_Function.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Json.h"
#include "javascript/JS_Main.h"
#include "javascript/JS_Object.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

class JSInterpreter : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        // Slot 0 is "hp"; slot 1 has a fixed role on objects, so names start above it.
        VariableName_GetSlot(false, "secondInstanceVariable");
        g_ScriptObjectsInUse = true;
        GlobalObject_Create(0);
        s_setterThis = nullptr;
    }
    void TearDown() override {
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
        VmTest::TearDown();
    }
    static RValue Text(const char* text) {
        RValue v = RValue_MakeUnset();
        RValue_CreateString(&v, text);
        return v;
    }
    static int IdOf(const char* name) { return kVariableIdBase + VariableName_GetSlot(false, name); }
    static RValue Own(ZKObjectBase* o, const char* name) {
        RValue v;
        JS_GetOwnProperty(o, &v, name);
        return v;
    }
    // Runs a program over arguments (target, key, value) and answers its result.
    RValue RunOver(const std::string& text, std::vector<RValue> args) {
        RValue r = Run(Direct(text), args);
        for (RValue& a : args) RValue_Free(&a);
        return r;
    }
    static constexpr const char* kKeyedRead = "push.v args 1\npush.v args 0\npush.v keyed 100000\nret.v";
    static constexpr const char* kKeyedWrite = "push.v args 2\npush.v args 1\npush.v args 0\npop.v.v keyed 100000\n"
                                               "push.i.e 1\nconv.i.v\nret.v";

    static inline ZKObjectBase* s_setterThis = nullptr;
    static inline double s_setterValue = 0;
    static void Setter(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) {
        s_setterThis = reinterpret_cast<ZKObjectBase*>(self);
        s_setterValue = argc > 0 ? args[0].val : -1;
        r = RValue_MakeUndefined();
    }
    static void Getter(RValue& r, CInstance*, CInstance*, int, RValue*) { r = RValue_MakeReal(42); }
};

TEST_F(JSInterpreter, KeyedReadsAndWritesOfObjectsAndArrays) {
    RValue object;
    ZKObjectBase* o = JS_NewPlainObject(&object);
    // o["k"] = 5 defines an ordinary property; o["k"] and o[k] with a number key read it back.
    RValue r = RunOver(kKeyedWrite, {object, Text("k"), RValue_MakeReal(5)});
    EXPECT_EQ(r.val, 1.0) << "the run went on";
    EXPECT_EQ(Own(o, "k").val, 5.0);
    EXPECT_EQ(Own(o, "k").flags, JS_ATTR_ALL);
    r = RunOver(kKeyedRead, {object, Text("k")});
    EXPECT_EQ(r.val, 5.0);
    RunOver(kKeyedWrite, {object, RValue_MakeReal(12), RValue_MakeReal(6)});
    EXPECT_EQ(Own(o, "12").val, 6.0) << "a number key names the property by its text";
    r = RunOver(kKeyedRead, {object, Text("12")});
    EXPECT_EQ(r.val, 6.0);
    r = RunOver(kKeyedRead, {object, Text("missing")});
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);

    // Arrays: a[1] reads an element, a[3] = 7 stores one and fills the gap with undefined.
    RValue elements[2] = {RValue_MakeReal(10), RValue_MakeReal(20)}, array;
    JS_NewArray(array, nullptr, nullptr, 2, elements);
    r = RunOver(kKeyedRead, {array, RValue_MakeReal(1)});
    EXPECT_EQ(r.val, 20.0);
    RunOver(kKeyedWrite, {array, RValue_MakeReal(3), RValue_MakeReal(7)});
    ZKObjectBase* e = JS_ElementsOf(array.pObj);
    EXPECT_EQ(e->slotCount, 4);
    EXPECT_EQ(e->slots[3].val, 7.0);
    EXPECT_EQ(RValue_Kind(&e->slots[2]), VALUE_UNDEFINED);
    r = RunOver(kKeyedRead, {array, Text("length")});
    EXPECT_EQ(r.val, 4.0) << "a text key reads a named property through its getter";
}

TEST_F(JSInterpreter, SettersAndRefusedWrites) {
    RValue object;
    ZKObjectBase* o = JS_NewPlainObject(&object);
    RValue accessor = RValue_MakeObject(JS_CreateNativeAccessor(Getter, Setter));
    accessor.flags = JS_ATTR_ALL;
    JS_DefineOwnProperty(o, "acc", &accessor, false);
    RValue readOnly = RValue_MakeReal(1);
    readOnly.flags = JS_ATTR_ENUMERABLE;
    JS_DefineOwnProperty(o, "ro", &readOnly, false);

    // A keyed write reaches the setter, with the object as this.
    RunOver(kKeyedWrite, {object, Text("acc"), RValue_MakeReal(8)});
    EXPECT_EQ(s_setterThis, o);
    EXPECT_EQ(s_setterValue, 8.0);
    EXPECT_EQ(RunOver(kKeyedRead, {object, Text("acc")}).val, 42.0);

    // Writes to a read-only property are dropped without an error, keyed or by member.
    std::string member = "push.v args 2\npush.v args 0\npop.v.v value " + std::to_string(IdOf("ro")) +
                         "\npush.i.e 1\nconv.i.v\nret.v";
    std::string error = varstest::FatalMessageOf([&] {
        EXPECT_EQ(RunOver(kKeyedWrite, {object, Text("ro"), RValue_MakeReal(9)}).val, 1.0);
        EXPECT_EQ(RunOver(member, {object, RValue_MakeUndefined(), RValue_MakeReal(9)}).val, 1.0);
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(Own(o, "ro").val, 1.0);
    EXPECT_EQ(Own(o, "ro").flags, JS_ATTR_ENUMERABLE);

    // A member write reaches a setter too, and a new member of a non-extensible object is dropped.
    std::string viaMember = "push.v args 2\npush.v args 0\npop.v.v value " + std::to_string(IdOf("acc")) +
                            "\npush.i.e 1\nconv.i.v\nret.v";
    RunOver(viaMember, {object, RValue_MakeUndefined(), RValue_MakeReal(3)});
    EXPECT_EQ(s_setterValue, 3.0);
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    std::string fresh = "push.v args 2\npush.v args 0\npop.v.v value " + std::to_string(IdOf("fresh")) +
                        "\npush.i.e 1\nconv.i.v\nret.v";
    RunOver(fresh, {object, RValue_MakeUndefined(), RValue_MakeReal(3)});
    EXPECT_EQ(RValue_Kind(&(const RValue&)Own(o, "fresh")), VALUE_UNSET);
}

TEST_F(JSInterpreter, PrimitiveTargetsReadThroughTheirWrappers) {
    std::string length = "push.v args 0\npush.v value " + std::to_string(IdOf("length")) + "\nret.v";
    RValue r = RunOver(length, {Text("h\xC3\xA9")});
    EXPECT_EQ(r.val, 2.0);
    r = RunOver(kKeyedRead, {Text("abc"), Text("length")});
    EXPECT_EQ(r.val, 3.0);
}

std::vector<std::string> g_names;
void Collect(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    bool more = argc > 0 && RValue_Kind(&args[0]) == VALUE_STRING;
    if (more) g_names.push_back(RValue_GetCString(&args[0]));
    r = RValue_MakeReal(more ? 1 : 0);
}

TEST_F(JSInterpreter, ForInWalksTheChainOnceForEachVisibleName) {
    Function_JS_Init();
    int collect = Function_Add("js_collect", Collect, 1, 0) - 1;
    int start = -1, next = -1, end = -1;
    ASSERT_TRUE(Function_Find("@@ForInIterator@@", &start));
    ASSERT_TRUE(Function_Find("@@ForInIteratorGetNext@@", &next));
    ASSERT_TRUE(Function_Find("@@ForInIteratorDelete@@", &end));
    // root -> middle -> top. "s" is on all three, "n" is hidden on the root but enumerable on top.
    RValue rootValue, middleValue, topValue;
    ZKObjectBase* root = JS_NewPlainObject(&rootValue);
    ZKObjectBase* middle = JS_NewPlainObject(&middleValue);
    ZKObjectBase* top = JS_NewPlainObject(&topValue);
    root->prototype = middle;
    middle->prototype = top;
    struct Def { ZKObjectBase* object; const char* name; uint32_t flags; };
    const Def defs[] = {
        {root, "c", 7}, {root, "s", 7}, {root, "n", 6}, {middle, "b", 7}, {middle, "s", 7},
        {top, "a", 7}, {top, "s", 7}, {top, "n", 7}, {top, "hidden", 6}, {top, "[[Internal]]", 7},
    };
    double v = 0;
    for (const Def& d : defs) {
        RValue value = RValue_MakeReal(++v);
        value.flags = d.flags;
        ASSERT_EQ(JS_DefineOwnProperty(d.object, d.name, &value, false), 1);
    }
    std::string program =
        "push.v args 0\ncall.i " + std::to_string(start) + " 1\npop.v.v local 100000\n"
        "top:\npush.l.v 100000\ncall.i " + std::to_string(next) + " 1\ncall.i " + std::to_string(collect) +
        " 1\npush.i.e 0\nset.i.v gt\nbt top\n"
        "push.l.v 100000\ncall.i " + std::to_string(end) + " 1\npopz.v\npush.i.e 1\nconv.i.v\nret.v";
    g_names.clear();
    RValue r = Run(Direct(program), {rootValue});
    EXPECT_EQ(r.val, 1.0);
    // Each object's names in its slot map's order (slot id + 1 at the map's mask), nearest first.
    auto order = [](ZKObjectBase* o, std::vector<std::string> names) {
        int32_t mask = o->slotMap->capacity - 1;
        std::sort(names.begin(), names.end(), [&](const std::string& x, const std::string& y) {
            return ((VariableName_FindSlot(false, x.c_str()) + 1) & mask) <
                   ((VariableName_FindSlot(false, y.c_str()) + 1) & mask);
        });
        return names;
    };
    std::vector<std::string> expected = order(root, {"c", "s"});
    for (const std::string& n : order(middle, {"b"})) expected.push_back(n);
    for (const std::string& n : order(top, {"a"})) expected.push_back(n);
    EXPECT_EQ(g_names, expected);

    // The JSON members of the root: its own enumerable properties only.
    std::vector<JSMember> members;
    JS_ObjectToJson(root, &members);
    std::vector<std::string> names;
    for (const JSMember& m : members) names.push_back(m.name);
    EXPECT_EQ(names, order(root, {"c", "s"}));
    // A for-in over undefined has nothing to walk.
    RValue none;
    RValue undefinedArg = RValue_MakeUndefined();
    JS_ForInIterator(none, nullptr, nullptr, 1, &undefinedArg);
    EXPECT_EQ(RValue_Kind(&none), VALUE_UNDEFINED);
}

// A for-in loop's object may be held by nothing but the loop (a value on the interpreter's stack,
// which the collector does not walk): the loop keeps it, and its prototypes, until it is deleted.
TEST_F(JSInterpreter, TheCollectorKeepsWhatALiveForInLoopWalks) {
    auto live = [](const ZKObjectBase* o) { return o->tableIndex >= 0 && g_ObjectTable.objects[o->tableIndex] == o; };
    RValue walkedValue, protoValue;
    ZKObjectBase* walked = JS_NewPlainObject(&walkedValue);
    ZKObjectBase* proto = JS_NewPlainObject(&protoValue);
    walked->prototype = proto;
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    one.flags = two.flags = 7;
    ASSERT_EQ(JS_DefineOwnProperty(walked, "own", &one, false), 1);
    ASSERT_EQ(JS_DefineOwnProperty(proto, "inherited", &two, false), 1);
    RValue loop;
    JS_ForInIterator(loop, nullptr, nullptr, 1, &walkedValue);
    ASSERT_EQ(RValue_Kind(&loop), VALUE_ITERATOR);
    auto next = [&loop] {
        RValue name;
        JS_ForInIteratorGetNext(name, nullptr, nullptr, 1, &loop);
        std::string text = RValue_Kind(&name) == VALUE_STRING ? RValue_GetCString(&name) : "<end>";
        RValue_Free(&name);
        return text;
    };

    GC_Collect();
    EXPECT_TRUE(live(walked));
    EXPECT_TRUE(live(proto));
    EXPECT_EQ(next(), "own");
    GC_Collect();   // the loop has moved on to the prototype
    EXPECT_TRUE(live(walked));
    EXPECT_TRUE(live(proto));
    EXPECT_EQ(next(), "inherited");
    EXPECT_EQ(next(), "<end>");
    RValue deleted;
    JS_ForInIteratorDelete(deleted, nullptr, nullptr, 1, &loop);
    GC_Collect();
    EXPECT_FALSE(live(walked));
    EXPECT_FALSE(live(proto));
}

// A loop left by an exception never deletes its iterator: the shutdown frees it, and a later run's
// collection does not reach back to the objects the shutdown freed.
TEST_F(JSInterpreter, AForInLoopNeverDeletedEndsWithTheScriptObjects) {
    RValue walkedValue;
    JS_NewPlainObject(&walkedValue);
    RValue loop;
    JS_ForInIterator(loop, nullptr, nullptr, 1, &walkedValue);
    ASSERT_EQ(RValue_Kind(&loop), VALUE_ITERATOR);
    GC_Shutdown();
    GlobalObject_Create(0);
    GC_Collect();
    EXPECT_EQ(g_GCStats.freed, 0);
    EXPECT_GE(g_GCStats.marked, 1) << "the new global object";
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
