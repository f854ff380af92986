#include "javascript/JS_String.h"

#include <cstdio>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_Support.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_Text.h"

ZKObjectBase* g_JSStringPrototype = nullptr;

ZKObjectBase* JS_StringWrap(RValue* out, const RValue* text) {
    ZKObjectBase* object = JS_NewPlainObject(out);
    OwnerStack_Push(object);
    object->prototype = g_JSStringPrototype;
    object->className = "String";
    object->AddProperty("[[PrimitiveValue]]", text, 0);
    auto* units = new C_UTF16String(RValue_GetCString(text));
    int32_t length = units->length;
    RValue owned = RValue_MakePtr(units);
    owned.flags = VALUE_FLAG_OWNED_PTR;
    RValue* slot = object->GetSlotByName("[[PrimitiveValue_UTF16]]");
    if (slot) {
        RValue_Free(slot);
        *slot = owned;
    } else {
        delete units;
    }
    // Each index is an own, enumerable name; the String hook gives its character.
    RValue placeholder = RValue_MakeUndefined();
    char name[12];
    for (int32_t i = 0; i < length; ++i) {
        std::snprintf(name, sizeof name, "%d", i);
        object->AddProperty(name, &placeholder, JS_ATTR_ALL);
    }
    object->AddIntProperty("length", length, 0);
    OwnerStack_Pop();
    return object;
}
