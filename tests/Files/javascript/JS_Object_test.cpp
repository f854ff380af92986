#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/RunWideTest.h"
#include "Files/Code/VarsTestSupport.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Function.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Main.h"
#include "javascript/JS_Object.h"

namespace ZK_UNITY_ID {

namespace {

class JSObjects : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        g_ScriptObjectsInUse = true;
        RegisterNames();
        GlobalObject_Create(0);
        JS_ResetExceptions();
        s_calls.clear();
    }
    // A game's own instance variables come first, as in a game; property names start above them.
    virtual void RegisterNames() {
        VariableNames_Init(0, 2);
        VariableName_Register("firstInstanceVariable", kScopeSelf, 0);
        VariableName_Register("secondInstanceVariable", kScopeSelf, 1);
    }
    void TearDown() override {
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
        g_JSArrayPrototype = nullptr;
        RunWideTest::TearDown();
    }

    static ZKObjectBase* Plain() {
        RValue v;
        return JS_NewPlainObject(&v);
    }
    static RValue Text(const char* text) {
        RValue v = RValue_MakeUnset();
        RValue_CreateString(&v, text);
        return v;
    }
    static RValue With(RValue v, uint32_t flags) {
        v.flags = flags;
        return v;
    }
    static RValue Own(ZKObjectBase* o, const char* name) {
        RValue v;
        JS_GetOwnProperty(o, &v, name);
        return v;
    }
    static RValue Get(ZKObjectBase* o, const char* name) {
        RValue v;
        JS_GetProperty(o, &v, name);
        return v;
    }
    static uint32_t KindOf(RValue v) { return RValue_Kind(&v); }
    static RValue FunctionValue(JSNativeFunctionPtr f) { return RValue_MakeObject(JS_CreateNativeFunction(f, 0, false)); }

    // Native methods that record their calls.
    static inline std::vector<std::string> s_calls;
    static void ReturnsFive(RValue& r, CInstance*, CInstance*, int, RValue*) {
        s_calls.push_back("valueOf");
        r = RValue_MakeReal(5);
    }
    static void ReturnsObject(RValue& r, CInstance*, CInstance*, int, RValue*) {
        s_calls.push_back("toString");
        JS_NewPlainObject(&r);
    }
    static void ReturnsText(RValue& r, CInstance*, CInstance*, int, RValue*) {
        s_calls.push_back("toString");
        r = Text("text");
    }
    static inline ZKObjectBase* s_setterThis = nullptr;
    static inline double s_setterValue = 0;
    static void Setter(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) {
        s_setterThis = reinterpret_cast<ZKObjectBase*>(self);
        s_setterValue = argc > 0 ? args[0].val : -1;
        r = RValue_MakeUndefined();
    }
    static void Getter(RValue& r, CInstance*, CInstance*, int, RValue*) { r = RValue_MakeReal(42); }
};

TEST_F(JSObjects, LookupsDefinitionsAndAssignments) {
    // An object without a slot map has no own properties, and looking adds no name.
    ZKObjectBase* bare = ZKObjectBase_New(0, VALUE_UNSET, false);
    bare->getOwnProperty = JS_GetOwnPropertyDefault;
    int before = VariableName_FindSlot(false, "neverSeenName");
    EXPECT_EQ(KindOf(Own(bare, "neverSeenName")), VALUE_UNSET);
    EXPECT_EQ(before, -1);
    EXPECT_EQ(VariableName_FindSlot(false, "neverSeenName"), -1);

    // A property holding undefined is present for lookups but absent for assignment and definition.
    ZKObjectBase* o = Plain();
    RValue undefined = With(RValue_MakeUndefined(), 0);
    ASSERT_EQ(JS_DefineOwnProperty(o, "u", &undefined, false), 1);
    RValue found;
    JS_FindProperty(o, &found, "u");
    EXPECT_EQ(RValue_Kind(&found), VALUE_UNDEFINED);
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_FALSE(JS_CanPut(o, "u"));
    RValue one = With(RValue_MakeReal(1), 7);
    EXPECT_EQ(JS_DefineOwnProperty(o, "u", &one, false), 0);
    EXPECT_EQ(JS_DefineOwnProperty(o, "u", &one, true), 2);
    o->flags |= OBJECT_FLAG_EXTENSIBLE;

    // A fixed, read-only property accepts the same value and attributes, rejects another value.
    RValue fixed = With(RValue_MakeReal(3), 0);
    ASSERT_EQ(JS_DefineOwnProperty(o, "k", &fixed, false), 1);
    EXPECT_EQ(JS_DefineOwnProperty(o, "k", &fixed, false), 1);
    RValue other = With(RValue_MakeReal(4), 0);
    EXPECT_EQ(JS_DefineOwnProperty(o, "k", &other, false), 0);
    RValue configurable = With(RValue_MakeReal(3), 2);
    EXPECT_EQ(JS_DefineOwnProperty(o, "k", &configurable, false), 0);
    // An assignment to it is dropped; with the throw flag it throws.
    JS_PutProperty(o, &other, "k", false);
    EXPECT_EQ(Own(o, "k").val, 3.0);
    EXPECT_NE(varstest::FatalMessageOf([&] { JS_PutProperty(o, &other, "k", true); }).find("TypeError: NoMessage"),
              std::string::npos);

    // An assignment keeps an own data property's attributes; a new one gets all three.
    RValue hidden = With(RValue_MakeReal(1), JS_ATTR_WRITABLE);
    JS_DefineOwnProperty(o, "h", &hidden, false);
    RValue two = RValue_MakeReal(2);
    JS_PutProperty(o, &two, "h", false);
    JS_PutProperty(o, &two, "fresh", false);
    EXPECT_EQ(Own(o, "h").flags, JS_ATTR_WRITABLE);
    EXPECT_EQ(Own(o, "h").val, 2.0);
    EXPECT_EQ(Own(o, "fresh").flags, JS_ATTR_ALL);

    // Delete: a non-configurable property stays, a configurable one goes, an unknown name is true.
    RValue out;
    JS_DeletePropertyDefault(o, &out, "k", false);
    EXPECT_EQ(out.val, 0.0);
    JS_DeletePropertyDefault(o, &out, "fresh", false);
    EXPECT_EQ(out.val, 1.0);
    EXPECT_EQ(KindOf(Own(o, "fresh")), VALUE_UNSET);
    JS_DeletePropertyDefault(o, &out, "noSuchName", false);
    EXPECT_EQ(out.val, 1.0);
}

// A lookup along a chain resolves the name once and answers from each level's own hook: default
// objects by their slot maps, arrays through their hook, objects without hooks without adding names.
TEST_F(JSObjects, ChainLookupsAcrossHooks) {
    ZKObjectBase* base = Plain();
    RValue array;
    ZKObjectBase* middle = JS_CreateArray(&array, 4);
    ZKObjectBase* top = Plain();
    top->prototype = middle;
    middle->prototype = base;
    RValue one = With(RValue_MakeReal(1), 7), two = With(RValue_MakeReal(2), 7), seven = RValue_MakeReal(7);
    ASSERT_EQ(JS_DefineOwnProperty(base, "shared", &one, false), 1);
    ASSERT_EQ(JS_DefineOwnProperty(base, "label", &one, false), 1);
    ASSERT_EQ(JS_DefineOwnProperty(middle, "label", &two, false), 1);
    JS_PutProperty(middle, &seven, "0", false);
    ASSERT_EQ(Own(middle, "0").val, 7.0);

    struct Case { const char* name; uint32_t kind; double value; };
    const Case cases[] = {
        {"shared", VALUE_REAL, 1},     // from the last level
        {"label", VALUE_REAL, 2},      // the nearer level shadows
        {"0", VALUE_REAL, 7},          // an element, through the array's hook
        {"3", VALUE_UNDEFINED, 0},     // past the array's length: undefined, the search ends there
        {"nowhere", VALUE_UNSET, 0},
    };
    for (const Case& c : cases) {
        RValue found;
        JS_FindProperty(top, &found, c.name);
        EXPECT_EQ(RValue_Kind(&found), c.kind) << c.name;
        if (c.kind == VALUE_REAL) { EXPECT_EQ(found.val, c.value) << c.name; }
    }
    // Default objects add a name they look up for the first time.
    EXPECT_GE(VariableName_FindSlot(false, "nowhere"), 0);

    // Objects without hooks answer from their slot maps along the chain and add no name.
    ZKObjectBase* viewBase = ZKObjectBase_New(0, VALUE_UNSET, false);
    ZKObjectBase* view = ZKObjectBase_New(0, VALUE_UNSET, false);
    view->prototype = viewBase;
    *viewBase->GetSlotByName("w") = RValue_MakeReal(5);
    *view->GetSlotByName("v") = RValue_MakeReal(4);
    EXPECT_EQ(Get(view, "w").val, 5.0);
    EXPECT_EQ(Get(view, "v").val, 4.0);
    EXPECT_EQ(KindOf(Get(view, "neverSeenOnAView")), VALUE_UNSET);
    EXPECT_EQ(VariableName_FindSlot(false, "neverSeenOnAView"), -1);
    // A default object behind them lends its hook to the levels before it: they still answer from
    // their own slot maps, and a new name is now added.
    ZKObjectBase* holder = Plain();
    viewBase->prototype = holder;
    RValue three = With(RValue_MakeReal(3), 7);
    ASSERT_EQ(JS_DefineOwnProperty(holder, "late", &three, false), 1);
    EXPECT_EQ(Get(view, "late").val, 3.0);
    EXPECT_EQ(Get(view, "w").val, 5.0);
    EXPECT_EQ(KindOf(Get(view, "neverSeenOnAView")), VALUE_UNSET);
    EXPECT_GE(VariableName_FindSlot(false, "neverSeenOnAView"), 0);
}

TEST_F(JSObjects, InheritedAccessorsAndRedefinedAccessors) {
    ZKObjectBase* proto = Plain();
    ZKObjectBase* child = Plain();
    child->prototype = proto;
    RValue accessor = With(RValue_MakeObject(JS_CreateNativeAccessor(Getter, Setter)), JS_ATTR_ALL);
    ASSERT_EQ(JS_DefineOwnProperty(proto, "x", &accessor, false), 1);
    RValue seven = RValue_MakeReal(7);
    JS_PutProperty(child, &seven, "x", false);
    EXPECT_EQ(s_setterThis, child) << "the setter runs with the assigned object as this";
    EXPECT_EQ(s_setterValue, 7.0);
    EXPECT_EQ(KindOf(Own(child, "x")), VALUE_UNSET) << "nothing stored on the child";
    EXPECT_EQ(Get(child, "x").val, 42.0);

    // Redefining an accessor by an accessor: a configurable one is replaced...
    ZKObjectBase* getterA = JS_CreateNativeFunction(Getter, 0, false);
    ZKObjectBase* getterB = JS_CreateNativeFunction(ReturnsFive, 0, false);
    RValue a = With(RValue_MakeObject(JS_CreateAccessorOf(getterA, nullptr)), JS_ATTR_CONFIGURABLE);
    RValue b = With(RValue_MakeObject(JS_CreateAccessorOf(getterB, nullptr)), JS_ATTR_CONFIGURABLE);
    ZKObjectBase* o = Plain();
    ASSERT_EQ(JS_DefineOwnProperty(o, "g", &a, false), 1);
    EXPECT_EQ(JS_DefineOwnProperty(o, "g", &b, false), 1);
    EXPECT_EQ(Get(o, "g").val, 5.0);
    // ...a fixed one refuses another getter and accepts the same one.
    RValue fixedA = With(RValue_MakeObject(JS_CreateAccessorOf(getterA, nullptr)), 0);
    RValue fixedB = With(RValue_MakeObject(JS_CreateAccessorOf(getterB, nullptr)), 0);
    RValue sameA = With(RValue_MakeObject(JS_CreateAccessorOf(getterA, nullptr)), 0);
    ASSERT_EQ(JS_DefineOwnProperty(o, "f", &fixedA, false), 1);
    std::string fatal = varstest::FatalMessageOf([&] {
        EXPECT_EQ(JS_DefineOwnProperty(o, "f", &fixedB, false), 0);
        EXPECT_EQ(JS_DefineOwnProperty(o, "f", &sameA, false), 1);
    });
    EXPECT_EQ(fatal, "") << "no fatal error for two accessors";
    EXPECT_EQ(Get(o, "f").val, 42.0);
}

TEST_F(JSObjects, DescriptorsRoundTrip) {
    ZKObjectBase* getter = JS_CreateNativeFunction(Getter, 0, false);
    const RValue descriptors[] = {
        With(RValue_MakeReal(1.5), 0), With(RValue_MakeReal(2), JS_ATTR_ALL), With(RValue_MakeBool(true), 5),
        With(RValue_MakeObject(JS_CreateAccessorOf(getter, nullptr)), JS_ATTR_ENUMERABLE),
    };
    for (const RValue& d : descriptors) {
        RValue object, back;
        JS_FromPropertyDescriptor(&object, &d);
        ASSERT_EQ(RValue_Kind(&object), VALUE_OBJECT);
        ASSERT_EQ(JS_ToPropertyDescriptor(&back, &object), 0);
        EXPECT_EQ(back.flags & JS_ATTR_ALL, d.flags & JS_ATTR_ALL);
        EXPECT_EQ(JS_IsDataDescriptor(&back), JS_IsDataDescriptor(&d));
        if (JS_IsDataDescriptor(&d)) EXPECT_TRUE(JS_SameValue(&back, &d));
        else EXPECT_EQ(back.pObj->SlotAt(0)->pObj, getter);
    }
    // A getter that is not callable, and a getter beside a value, are no descriptors.
    ZKObjectBase* bad = Plain();
    RValue number = With(RValue_MakeReal(1), 7), out;
    JS_DefineOwnProperty(bad, "get", &number, false);
    RValue badValue = RValue_MakeObject(bad);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &badValue), 1);
    RValue notObject = RValue_MakeReal(1);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &notObject), 1);
}

TEST_F(JSObjects, DefaultValuesByHint) {
    // toString gives an object, valueOf 5: the string conversion ends with "5".
    ZKObjectBase* o = Plain();
    RValue toString = With(FunctionValue(ReturnsObject), 7), valueOf = With(FunctionValue(ReturnsFive), 7);
    JS_DefineOwnProperty(o, "toString", &toString, false);
    JS_DefineOwnProperty(o, "valueOf", &valueOf, false);
    RValue value = RValue_MakeObject(o), out;
    ASSERT_EQ(F_JS_ToString(&out, &value), 0);
    EXPECT_STREQ(RValue_GetCString(&out), "5");
    EXPECT_EQ(s_calls, (std::vector<std::string>{"toString", "valueOf"}));
    RValue_Free(&out);
    RValue n;
    ASSERT_EQ(F_JS_ToNumber(&n, &value), 0);
    EXPECT_EQ(n.val, 5.0);

    // Neither method: 1.
    RValue none = RValue_MakeObject(Plain());
    EXPECT_EQ(F_JS_ToString(&out, &none), 1);
    EXPECT_EQ(F_JS_ToNumber(&n, &none), 1);

    // A Date with a hint other than 0, 1, 7 and 10 tries toString first; other objects valueOf.
    ZKObjectBase* date = Plain();
    date->className = "Date";
    RValue text = With(FunctionValue(ReturnsText), 7);
    JS_DefineOwnProperty(date, "toString", &text, false);
    JS_DefineOwnProperty(date, "valueOf", &valueOf, false);
    s_calls.clear();
    RValue p = RValue_MakeUnset();
    RValue dateValue = RValue_MakeObject(date);
    ASSERT_EQ(F_JS_ToPrimitive(&p, &dateValue, 3), 0);
    EXPECT_STREQ(RValue_GetCString(&p), "text");
    RValue_Free(&p);
    date->className = "Object";
    ASSERT_EQ(F_JS_ToPrimitive(&p, &dateValue, 3), 0);
    EXPECT_EQ(p.val, 5.0);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"toString", "valueOf"}));
}

TEST_F(JSObjects, ToObjectWrapsPrimitives) {
    const RValue booleans[] = {RValue_MakeBool(true), RValue_MakeInt32(3), RValue_MakeInt64(0)};
    for (const RValue& v : booleans) {
        RValue out = RValue_MakeUnset();
        ASSERT_EQ(F_JS_ToObject(&out, &v), 0);
        EXPECT_STREQ(out.pObj->className, "Boolean");
        RValue primitive = Own(out.pObj, "[[PrimitiveValue]]");
        EXPECT_EQ(primitive.kind, VALUE_BOOL);
        EXPECT_EQ(primitive.val != 0, JS_ToBoolean(&v));
    }
    RValue number = RValue_MakeReal(2.5), text = Text("h\xC3\xA9\xF0\x9F\x98\x80"), out = RValue_MakeUnset();
    ASSERT_EQ(F_JS_ToObject(&out, &number), 0);
    EXPECT_STREQ(out.pObj->className, "Number");
    EXPECT_EQ(Own(out.pObj, "[[PrimitiveValue]]").val, 2.5);
    ASSERT_EQ(F_JS_ToObject(&out, &text), 0);
    EXPECT_STREQ(out.pObj->className, "String");
    EXPECT_EQ(Own(out.pObj, "length").val, 4.0) << "UTF-16 units";
    RValue_Free(&text);
    RValue undefined = RValue_MakeUndefined(), kept = RValue_MakeReal(9);
    EXPECT_EQ(F_JS_ToObject(&kept, &undefined), 1);
    EXPECT_EQ(kept.val, 9.0);

    // typeof names.
    struct Case { RValue v; const char* name; } cases[] = {
        {RValue_MakeUnset(), "undefined"}, {RValue_MakeInt64(1), "number"}, {RValue_MakeBool(false), "boolean"},
        {FunctionValue(Getter), "function"}, {RValue_MakeObject(nullptr), "object"}, {RValue_MakePtr(nullptr), "[[unknown]]"},
    };
    for (Case& c : cases) {
        RValue r;
        JS_TypeOf(r, nullptr, nullptr, 1, &c.v);
        EXPECT_STREQ(RValue_GetCString(&r), c.name);
        RValue_Free(&r);
    }
}

TEST_F(JSObjects, ObjectLiteralsAndIndexedReads) {
    RValue args[3] = {Text("a"), RValue_MakeReal(1), Text("b")}, object;
    JS_NewObject(object, nullptr, nullptr, 3, args);
    EXPECT_EQ(Own(object.pObj, "a").val, 1.0);
    EXPECT_EQ(Own(object.pObj, "a").flags, JS_ATTR_ALL);
    EXPECT_EQ(KindOf(Own(object.pObj, "b")), VALUE_UNDEFINED) << "the odd name gets undefined";
    for (RValue& a : args) RValue_Free(&a);

    // Indexed reads of a plain object take the key's text, whatever its kind.
    RValue seven = With(RValue_MakeReal(7), 7);
    JS_DefineOwnProperty(object.pObj, "12", &seven, false);
    RValue key = RValue_MakeReal(12), out;
    EXPECT_TRUE(JS_GetIndexed(&object, &key, &out));
    EXPECT_EQ(out.val, 7.0);
    RValue textKey = Text("a");
    EXPECT_TRUE(JS_GetIndexed(&object, &textKey, &out));
    EXPECT_EQ(out.val, 1.0);
    RValue_Free(&textKey);
    RValue missing = Text("zz");
    EXPECT_FALSE(JS_GetIndexed(&object, &missing, &out));
    RValue_Free(&missing);

    // On an array: numbers by index, undefined keys give undefined, out of range undefined.
    RValue elements[2] = {RValue_MakeReal(10), RValue_MakeReal(11)}, array;
    JS_NewArray(array, nullptr, nullptr, 2, elements);
    RValue one = RValue_MakeReal(1.9), undefinedKey = RValue_MakeUndefined(), far = RValue_MakeReal(5);
    EXPECT_TRUE(JS_GetIndexed(&array, &one, &out));
    EXPECT_EQ(out.val, 11.0);
    EXPECT_TRUE(JS_GetIndexed(&array, &undefinedKey, &out));
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
    EXPECT_TRUE(JS_GetIndexed(&array, &far, &out));
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
}

TEST_F(JSObjects, ArrayElementsGrowthHolesAndFlags) {
    RValue array;
    JS_NewArray(array, nullptr, nullptr, 0, nullptr);
    ZKObjectBase* elements = JS_ElementsOf(array.pObj);
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->slotCapacity, 8);
    struct Step { uint32_t index; int capacity; int length; };
    const Step steps[] = {{5, 8, 6}, {8, 12, 9}, {100, 101, 101}};
    RValue v = RValue_MakeReal(1);
    for (const Step& s : steps) {
        ASSERT_TRUE(JS_ElementObject_Set(elements, s.index, &v));
        EXPECT_EQ(elements->slotCapacity, s.capacity) << s.index;
        EXPECT_EQ(elements->slotCount, s.length) << s.index;
        EXPECT_EQ(elements->slots[s.index].flags, JS_ELEMENT_STORED);
    }
    // A gap filled by a store is undefined; new Array(n) makes holes.
    EXPECT_EQ(RValue_Kind(&elements->slots[2]), VALUE_UNDEFINED);
    RValue n = RValue_MakeReal(1000), sized;
    JS_Array_Construct(sized, nullptr, nullptr, 1, &n);
    ZKObjectBase* holes = JS_ElementsOf(sized.pObj);
    EXPECT_EQ(holes->slotCount, 1000);
    EXPECT_EQ(RValue_Kind(&holes->slots[999]), VALUE_UNSET);
    // A hole is looked up along the chain, an index past the length is undefined.
    EXPECT_EQ(KindOf(Own(sized.pObj, "3")), VALUE_UNSET);
    EXPECT_EQ(KindOf(Own(sized.pObj, "1000")), VALUE_UNDEFINED);
    EXPECT_EQ(KindOf(Own(array.pObj, "007")), VALUE_UNDEFINED) << "007 is index 7";
    EXPECT_EQ(KindOf(Own(array.pObj, "")), VALUE_UNSET) << "the empty name is no index";
    // Literal elements are enumerable (7).
    RValue literal[1] = {RValue_MakeReal(3)}, lit;
    JS_NewArray(lit, nullptr, nullptr, 1, literal);
    EXPECT_EQ(JS_ElementsOf(lit.pObj)->slots[0].flags, JS_ELEMENT_LITERAL);
    // Delete inside the length leaves undefined; outside answers false.
    RValue out;
    JS_DeletePropertyDefault(lit.pObj, &out, "0", false);
    EXPECT_EQ(out.val, 1.0);
    EXPECT_EQ(RValue_Kind(&JS_ElementsOf(lit.pObj)->slots[0]), VALUE_UNDEFINED);
    JS_DeletePropertyDefault(lit.pObj, &out, "5", false);
    EXPECT_EQ(out.val, 0.0);
    // Assignment through the hooks stores elements; "length" reads and writes through its accessor.
    RValue nine = RValue_MakeReal(9);
    JS_PutProperty(lit.pObj, &nine, "3", false);
    EXPECT_EQ(Get(lit.pObj, "length").val, 4.0);
    RValue twenty = RValue_MakeReal(20);
    JS_PutProperty(lit.pObj, &twenty, "length", false);
    EXPECT_EQ(Get(lit.pObj, "length").val, 4.0) << "growing the storage leaves the length";
    EXPECT_EQ(JS_ElementsOf(lit.pObj)->slotCapacity, 20);
    EXPECT_EQ(RValue_Kind(&JS_ElementsOf(lit.pObj)->slots[19]), VALUE_UNDEFINED);
    RValue ten = RValue_MakeReal(10);
    JS_PutProperty(lit.pObj, &ten, "length", false);
    EXPECT_EQ(Get(lit.pObj, "length").val, 10.0) << "below the capacity the length follows";
    EXPECT_EQ(JS_ElementsOf(lit.pObj)->slotCapacity, 10);
    EXPECT_EQ(RValue_Kind(&JS_ElementsOf(lit.pObj)->slots[9]), VALUE_UNDEFINED) << "what the growth made";
    RValue two = RValue_MakeReal(2);
    JS_PutProperty(lit.pObj, &two, "length", false);
    EXPECT_EQ(Get(lit.pObj, "length").val, 2.0);
}

TEST_F(JSObjects, ArrayConstructorAndIsArray) {
    RValue text = Text("a"), fromText, fromCall;
    JS_Array_Construct(fromText, nullptr, nullptr, 1, &text);
    EXPECT_EQ(JS_ElementsOf(fromText.pObj)->slotCount, 1);
    EXPECT_STREQ(RValue_GetCString(&JS_ElementsOf(fromText.pObj)->slots[0]), "a");
    RValue_Free(&text);
    RValue two[2] = {RValue_MakeReal(1), RValue_MakeReal(2)};
    JS_Array_Construct(fromCall, nullptr, nullptr, 2, two);
    EXPECT_EQ(JS_ElementsOf(fromCall.pObj)->slots[1].val, 2.0);
    EXPECT_EQ(JS_ElementsOf(fromCall.pObj)->slots[1].flags, JS_ELEMENT_STORED);
    JS_Array_Init();
    ASSERT_NE(g_JSArrayPrototype, nullptr);
    RValue prototype = RValue_MakeObject(g_JSArrayPrototype), plain = RValue_MakeObject(Plain()), r;
    const std::pair<RValue*, bool> cases[] = {{&fromCall, true}, {&prototype, false}, {&plain, false}};
    for (const auto& [v, want] : cases) {
        JS_Array_IsArray(r, nullptr, nullptr, 1, v);
        EXPECT_EQ(r.kind, VALUE_BOOL);
        EXPECT_EQ(r.val != 0, want);
    }
    JS_Array_IsArray(r, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(r.val, 0.0);
    // The global "Array" is the constructor, and new arrays take Array.prototype.
    RValue global = Own(g_pGlobal, "Array");
    ASSERT_EQ(global.kind, VALUE_OBJECT);
    EXPECT_TRUE(JS_IsFunction(global.pObj));
    RValue later;
    JS_NewArray(later, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(later.pObj->prototype, g_JSArrayPrototype);
}

TEST_F(JSObjects, ScriptSizedArraysAreRefusedBeforeAllocating) {
    // 4294967295 elements would be 64 GiB: the element store's limit refuses it first.
    RValue huge = RValue_MakeReal(4294967295.0), result = RValue_MakeUndefined();
    std::string message = varstest::FatalMessageOf([&] { JS_Array_Construct(result, nullptr, nullptr, 1, &huge); });
    EXPECT_NE(message.find("RangeError: Unable to resize array"), std::string::npos) << message;
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    RValue array;
    JS_NewArray(array, nullptr, nullptr, 0, nullptr);
    RValue length = RValue_MakeReal(4e9);
    message = varstest::FatalMessageOf([&] { JS_PutProperty(array.pObj, &length, "length", false); });
    EXPECT_NE(message.find("RangeError: Unable to resize array"), std::string::npos) << message;
    EXPECT_EQ(JS_ElementsOf(array.pObj)->slotCapacity, 8);
    // Invalid sizes are a RangeError of their own.
    const double invalid[] = {-1, 1.5, 4294967296.0, NAN};
    for (double d : invalid) {
        RValue arg = RValue_MakeReal(d);
        message = varstest::FatalMessageOf([&] { JS_Array_Construct(result, nullptr, nullptr, 1, &arg); });
        EXPECT_NE(message.find("RangeError: NoMessage"), std::string::npos) << d;
    }
}

// Property names take slot ids from 0 up in the order they are first met: here no game variables
// come first, so the first property names take ids 0 and 1.
class JSObjectsNamesFromZero : public JSObjects {
protected:
    void RegisterNames() override { VariableNames_Init(0, 0); }
};

// The objects' own parts (an array's elements, a constructor's prototype link, a wrapped value's
// link) stay apart from every property, whatever ids the names took.
TEST_F(JSObjectsNamesFromZero, PropertiesNamedFirstLeaveTheObjectsOwnPartsAlone) {
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    ZKObjectBase* plain = Plain();
    JS_PutProperty(plain, &one, "metFirst", false);
    JS_PutProperty(plain, &two, "metSecond", false);
    ASSERT_EQ(VariableName_FindSlot(false, "metFirst"), 0);
    ASSERT_EQ(VariableName_FindSlot(false, "metSecond"), 1);

    JS_Array_Init();
    RValue literal[2] = {RValue_MakeReal(3), RValue_MakeReal(4)}, array;
    JS_NewArray(array, nullptr, nullptr, 2, literal);
    RValue constructor = Own(g_pGlobal, "Array");
    ASSERT_EQ(constructor.kind, VALUE_OBJECT);
    for (ZKObjectBase* o : {array.pObj, constructor.pObj}) {
        JS_PutProperty(o, &one, "metFirst", false);
        JS_PutProperty(o, &two, "metSecond", false);
    }
    // The array keeps its elements and its length; the properties read back.
    ZKObjectBase* elements = JS_ElementsOf(array.pObj);
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->slotCount, 2);
    EXPECT_EQ(elements->slots[1].val, 4.0);
    EXPECT_EQ(Get(array.pObj, "length").val, 2.0);
    EXPECT_EQ(Get(array.pObj, "1").val, 4.0);
    EXPECT_EQ(Get(array.pObj, "metFirst").val, 1.0);
    EXPECT_EQ(Get(array.pObj, "metSecond").val, 2.0);
    // The constructor keeps its prototype link: the array is still an instance of it.
    EXPECT_EQ(JS_Function_HasInstance(constructor.pObj, &array), 1);
    EXPECT_EQ(Get(constructor.pObj, "metFirst").val, 1.0);
    // The parts have no names: the array's names are its elements, "length" and its own properties.
    std::vector<std::string> names;
    JSPropertyIterator it;
    JS_PropertyIterator_Init(&it, array.pObj, 0);
    const char* name;
    while (JS_PropertyIterator_Next(&it, &name)) names.emplace_back(name);
    JS_PropertyIterator_Release(&it);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "length", "metFirst", "metSecond"}));
}

}  // namespace

}  // namespace ZK_UNITY_ID
