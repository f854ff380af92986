/*
 * Tests that an object value's display text comes from calling its toString method, whether the
 * object has one itself or reaches one through its prototype, and that a function object's kind
 * name is "method". Display collects text through RValue_AppendText into a growable buffer, copies
 * it into a std::string and frees the buffer. Native callbacks wrapped by Function act as toString
 * methods: one reads a name slot, one returns a number, and one displays its own object again. The
 * expected texts show that missing or non-string results display as empty text and that a display
 * which meets itself yields empty text inside.
 */
#include <gtest/gtest.h>

#include <string>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Code/RunWideTest.h"
#include "Platform/MemoryManager.h"

namespace {

using RValueObjects = RunWideTest;

// Starts from a null buffer with zero capacity, so RValue_AppendText must allocate; a start still
// null afterwards means nothing was written, and the result is then empty text.
std::string Display(const RValue* v) {
    char* start = nullptr;
    char* pos = nullptr;
    size_t capacity = 0;
    RValue_AppendText(pos, start, capacity, v);
    std::string text = start ? start : "";
    MM_Free(start);
    return text;
}

// Native callbacks receive their object as a CInstance pointer; this reinterprets it as the object
// base so slots can be looked up by name.
ZKObjectBase* Self(CInstance* self) { return reinterpret_cast<ZKObjectBase*>(self); }

// Falls back to "?" when the object has no name slot, and appends a suffix whenever arguments are
// passed, so the expected text "first" also proves the display calls toString with no arguments.
void NamedToString(RValue& result, CInstance* self, CInstance*, int argc, RValue*) {
    RValue* name = Self(self)->FindSlotByName("name");
    std::string text = name ? RValue_GetCString(name) : "?";
    if (argc != 0) text += " with arguments";
    RValue_SetString(&result, text.c_str());
}

// Shows the object's own display text inside angle brackets: a display that meets itself.
void SelfShowingToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // Displaying the same object from inside its own toString re-enters the display; the test
    // expects "<>", so the inner display yields empty text.
    RValue me = RValue_MakeObject(Self(self));
    std::string text = "<" + Display(&me) + ">";
    RValue_SetString(&result, text.c_str());
}

// Gives a real instead of a string; the cases table expects such a result to display as empty
// text.
void NumberToString(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue_MakeReal(5); }

// The callback is stored on the script ref; the caller releases it with ZKObjectBase::Free once
// every object using it is freed.
CScriptRef* Function(JSNativeFunction native) {
    auto* fn = new CScriptRef(0, VALUE_UNSET);
    fn->nativeFunction = native;
    return fn;
}

// Only the script ref reports "method"; a plain object and a null object pointer both report
// "object".
TEST_F(RValueObjects, AFunctionObjectIsNamedMethod) {
    ZKObjectBase* plain = ZKObjectBase_New(0, VALUE_UNSET, false);
    CScriptRef* fn = Function(NumberToString);
    RValue p = RValue_MakeObject(plain), f = RValue_MakeObject(fn), none = RValue_MakeObject(nullptr);
    EXPECT_STREQ(RValue_KindName(&p), "object");
    EXPECT_STREQ(RValue_KindName(&f), "method");
    EXPECT_STREQ(RValue_KindName(&none), "object");
    ZKObjectBase::Free(fn);
    ZKObjectBase::Free(plain);
}

TEST_F(RValueObjects, AnObjectDisplaysWhatItsToStringReturns) {
    ZKObjectBase* proto = ZKObjectBase_New(0, VALUE_UNSET, false);
    CScriptRef* named = Function(NamedToString);
    proto->AddObjectProperty("toString", named, 7);
    ZKObjectBase* a = ZKObjectBase_New(0, VALUE_UNSET, false);
    // The object has no toString of its own, so its display must find the method on the prototype.
    a->prototype = proto;
    a->AddStringProperty("name", "first", 7);
    ZKObjectBase* plain = ZKObjectBase_New(0, VALUE_UNSET, false);
    ZKObjectBase* numeric = ZKObjectBase_New(0, VALUE_UNSET, false);
    CScriptRef* number = Function(NumberToString);
    numeric->AddObjectProperty("toString", number, 7);
    ZKObjectBase* looping = ZKObjectBase_New(0, VALUE_UNSET, false);
    CScriptRef* selfShowing = Function(SelfShowingToString);
    looping->AddObjectProperty("toString", selfShowing, 7);

    struct Case { const char* what; ZKObjectBase* object; const char* text; };
    const Case cases[] = {
        {"toString from the prototype, called with no arguments", a, "first"},
        {"no toString", plain, ""},
        {"toString giving a number", numeric, ""},
        {"toString that displays the object itself", looping, "<>"},
    };
    // Each case is displayed twice, so any state left over from the first display, such as the
    // re-entry check on the looping object, would show up as a different second text.
    for (const Case& c : cases) {
        RValue v = RValue_MakeObject(c.object);
        EXPECT_EQ(Display(&v), c.text) << c.what;
        EXPECT_EQ(Display(&v), c.text) << c.what << ", displayed again";
    }

    // In an array: a repeat in a later element prints in full, as arrays do.
    RValue arr = RValue_MakeUndefined();
    RValue obj = RValue_MakeObject(a);
    RValue_SetArrayElement(&arr, &obj, 0);
    RValue_SetArrayElement(&arr, &obj, 1);
    // The same object in both elements prints "first" twice; a repeat within one array is not
    // suppressed.
    EXPECT_EQ(Display(&arr), "{ { first,first },  }");
    RValue_Free(&arr);

    // A built-in asking for a string gets the object's text in a block of its own.
    {
        // Asking for a string argument from an object value runs its toString and returns text in
        // a block the argument owns.
        ZKStringArg s = ZKGetString(&obj, 0);
        EXPECT_TRUE(s.IsOwned());
        EXPECT_STREQ(s.c_str(), "first");
    }

    for (ZKObjectBase* o : {a, plain, numeric, looping, proto}) ZKObjectBase::Free(o);
    for (ZKObjectBase* f : {static_cast<ZKObjectBase*>(named), static_cast<ZKObjectBase*>(number),
                            static_cast<ZKObjectBase*>(selfShowing)})
        ZKObjectBase::Free(f);
}

}  // namespace
