/*
 * Wraps truths in Boolean objects and builds Boolean.prototype, its two methods and the global
 * constructor. JS_InitBoolean must run before JS_BooleanWrap or new Boolean, because wrapping
 * copies g_JSBooleanPrototype, which is null until then. Both methods accept any this whose
 * className is the text "Boolean" and read its "[[PrimitiveValue]]", so the prototype itself,
 * holding false, passes the check.
 */
#include "javascript/JS_Boolean.h"

#include <cstring>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Code/Code_RValue.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Object.h"

ZKObjectBase* g_JSBooleanPrototype = nullptr;

ZKObjectBase* JS_BooleanWrap(RValue* out, bool value) {
    ZKObjectBase* object = JS_NewPlainObject(out);
    object->prototype = g_JSBooleanPrototype;
    object->className = "Boolean";
    object->AddBoolProperty("[[PrimitiveValue]]", value, 0);
    // The linked slot holds an object naming this one as its constructor, as the other wrapped values do.
    RValue backValue;
    ZKObjectBase* back = JS_NewPlainObject(&backValue);
    back->AddObjectProperty("constructor", object, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    if (RValue* link = object->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(back);
        // The barrier follows the store so the collector learns of the new reference; when the
        // object has no link slot, no back object is kept.
        GC_WriteBarrier(object, back);
    }
    return object;
}

namespace {
// Matches by class name alone: a null this, or one without a className, fails.
bool IsBooleanObject(CInstance* self) {
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    return object && object->className && std::strcmp(object->className, "Boolean") == 0;
}

// The object's "[[PrimitiveValue]]" as a bool: false when it holds none.
bool HeldTruth(CInstance* self, bool* out) {
    RValue own;
    JS_GetOwnProperty(reinterpret_cast<ZKObjectBase*>(self), &own, "[[PrimitiveValue]]");
    // An unset lookup, as when the property is absent, reports no value and leaves out untouched.
    if (RValue_Kind(&own) == VALUE_UNSET) return false;
    *out = JS_ToBoolean(&own);
    return true;
}

// Boolean() and new Boolean() both give false; otherwise the truth of the first argument, later
// ones ignored.
bool TruthOfArguments(int argc, RValue* args) { return argc > 0 && JS_ToBoolean(&args[0]); }
}  // namespace

void JS_Boolean_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_SetResultBool(result, TruthOfArguments(argc, args));
}

void JS_BooleanConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool truth = TruthOfArguments(argc, args);
    // The old result is released before JS_BooleanWrap overwrites it.
    RValue_Free(&result);
    JS_BooleanWrap(&result, truth);
}

void JS_Boolean_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!IsBooleanObject(self)) return JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
    bool truth;
    JS_SetResultText(result, !HeldTruth(self, &truth) ? "unknown-bool" : truth ? "true" : "false");
}

void JS_Boolean_ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!IsBooleanObject(self)) return JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
    bool truth;
    // Without a held value the result is left as the caller passed it.
    if (HeldTruth(self, &truth)) JS_SetResultBool(result, truth);
}

void JS_InitBoolean() {
    RValue prototypeValue;
    ZKObjectBase* prototype = JS_NewPlainObject(&prototypeValue);
    prototype->className = "Boolean";
    g_JSBooleanPrototype = prototype;
    prototype->AddBoolProperty("[[PrimitiveValue]]", false, 0);
    JS_AddMethod(prototype, "toString", JS_Boolean_ToString, 0, 0);
    JS_AddMethod(prototype, "valueOf", JS_Boolean_ValueOf, 0, 0);

    CScriptRef* constructor = JS_CreateNativeFunction(JS_Boolean_Call, 0, false);
    // This hook is what JS_New calls for new Boolean(...); plain calls go to JS_Boolean_Call.
    constructor->construct = JS_BooleanConstruct;
    prototype->AddObjectProperty("constructor", constructor, 0);
    if (RValue* link = constructor->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(prototype);
        link->flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
        GC_WriteBarrier(constructor, prototype);
    }
    // Without a global object the constructor is still built and linked, but is reachable only
    // through the prototype's "constructor".
    if (g_pGlobal) g_pGlobal->AddObjectProperty("Boolean", constructor, 0);
}
