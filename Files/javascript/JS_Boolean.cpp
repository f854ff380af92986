#include "javascript/JS_Boolean.h"

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "javascript/JS_Object.h"

ZKObjectBase* g_JSBooleanPrototype = nullptr;

ZKObjectBase* JS_BooleanWrap(RValue* out, bool value) {
    ZKObjectBase* object = JS_NewPlainObject(out);
    object->prototype = g_JSBooleanPrototype;
    object->className = "Boolean";
    object->AddBoolProperty("[[PrimitiveValue]]", value, 0);
    return object;
}
