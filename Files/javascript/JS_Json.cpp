/*
 * Bridges script objects and JSON: JS_ObjectToJson lists an object's own members for serializers,
 * JSON.parse turns json-c's parse tree into script values, and JSON.stringify hands argument 0 to
 * Json_FromValue. Parsing builds values depth first, keeping each new container on the owner stack
 * until its members are in.
 */
#include "javascript/JS_Json.h"

#include <json-c/json.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_Support.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Object.h"
#include "Support/Support_Json.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"

void JS_ObjectToJson(ZKObjectBase* object, std::vector<JSMember>* members) {
    members->clear();
    if (!object) return;
    // Objects with a flat slots array and no element store are read slot by slot in id order with
    // no attribute filter; unset slots and slots with no known name are left out.
    if (object->slots && !JS_HasElementStore(object)) {
        for (int id = 0; id < object->FixedSlotCount(); ++id) {
            const RValue* v = &object->slots[id];
            const char* name = RValue_Kind(v) != VALUE_UNSET ? JS_SlotName(object, id) : nullptr;
            if (name && !JS_IsInternalName(name)) members->push_back(JSMember{name, v});
        }
        return;
    }
    // Attributes are checked only for runtime objects with getOwnProperty; a mask of 0 keeps every
    // member.
    bool enumerableOnly = g_ScriptObjectsInUse && object->getOwnProperty;
    JSPropertyIterator it;
    JS_PropertyIterator_Init(&it, object, enumerableOnly ? JS_ATTR_ENUMERABLE : 0);
    it.state = object->slotMap ? 0 : 2;   // members do not depend on the object's slot count
    const char* name;
    while (JS_PropertyIterator_Next(&it, &name)) {
        const RValue* slot = nullptr;
        // In state 1 the step just taken was an element and position has already moved past it,
        // hence position - 1.
        if (it.state == 1) {
            ZKObjectBase* elements = JS_ElementsOf(object);
            slot = elements ? &elements->slots[it.position - 1] : nullptr;
        } else {
            // The found property is the own slot: the iterator's value was a view of it.
            RValue found;
            // A found property is located again by name to get a pointer into the object itself.
            JS_FindProperty(object, &found, name);
            slot = RValue_Kind(&found) != VALUE_UNSET ? object->FindSlotByName(name) : nullptr;
        }
        if (slot) members->push_back(JSMember{name, slot});
    }
    JS_PropertyIterator_Release(&it);
}

// --- The JSON object --------------------------------------------------------------------------------

void JS_JSON_ToValue(json_object* value, RValue* out) {
    switch (json_object_get_type(value)) {
    case json_type_object: {
        ZKObjectBase* object = JS_NewPlainObject(out);
        // The container stays on the owner stack while its members are built and is popped after
        // them; nested levels push and pop in turn.
        OwnerStack_Push(object);
        json_object_object_foreach(value, key, member) {
            RValue v = RValue_MakeUndefined();
            JS_JSON_ToValue(member, &v);
            object->AddProperty(key, &v, JS_ATTR_ALL);
            RValue_Free(&v);
        }
        OwnerStack_Pop();
        return;
    }
    case json_type_array: {
        const size_t count = json_object_array_length(value);
        ZKObjectBase* array = JS_CreateArray(out, static_cast<uint32_t>(count));
        OwnerStack_Push(array);
        ZKObjectBase* elements = JS_ElementsOf(array);
        for (size_t i = 0; i < count; ++i) {
            RValue v = RValue_MakeUndefined();
            JS_JSON_ToValue(json_object_array_get_idx(value, i), &v);
            JS_ElementObject_Set(elements, static_cast<uint32_t>(i), &v);
            RValue_Free(&v);
        }
        OwnerStack_Pop();
        return;
    }
    // JSON null becomes undefined, not null.
    case json_type_null: *out = RValue_MakeUndefined(); return;
    default:
        *out = RValue_MakeUnset();
        // A scalar Json_ToScalar cannot convert becomes undefined.
        if (!Json_ToScalar(value, out)) *out = RValue_MakeUndefined();
        return;
    }
}

void JS_JSON_Parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue text = RValue_MakeUnset();
    int status = F_JS_ToString(&text, JS_Arg(argc, args, 0));
    // Status 2 returns at once with no error of its own; status 1 raises a TypeError.
    if (status == 2) return;
    if (status == 1) return JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
    const char* t = RValue_GetCString(&text);
    if (!t) t = "";
    bool parsed = false;
    size_t stop = 0;
    json_object* value = Json_ParseReporting(t, std::strlen(t), &parsed, &stop);
    RValue_Free(&text);
    // Text after the value is reported with its offset before a general parse failure is; SIZE_MAX
    // means nothing followed.
    if (stop != SIZE_MAX)
        return JS_ThrowSyntaxError("JSON.parse - unexpected non-whitespace character at pos %d of input", static_cast<int>(stop));
    if (!parsed) return JS_ThrowSyntaxError("JSON.parse - error parsing input data");
    RValue out = RValue_MakeUndefined();
    JS_JSON_ToValue(value, &out);
    // The parse tree is released once converted; the result's old content is freed only on
    // success.
    json_object_put(value);
    RValue_Free(&result);
    result = out;
}

void JS_JSON_Stringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string text;
    // A value Json_FromValue cannot write gives the text "null".
    if (!Json_FromValue(JS_Arg(argc, args, 0), &text)) text = "null";
    JS_SetResultText(result, text.c_str());
}

void JS_JSON_Init() {
    RValue jsonValue;
    ZKObjectBase* json = JS_NewPlainObject(&jsonValue);
    json->className = "JSON";
    // Both methods are configurable and writable but not enumerable; "JSON" goes on the global
    // only when a global exists.
    constexpr unsigned kFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    JS_AddMethod(json, "parse", JS_JSON_Parse, 0, kFlags);
    JS_AddMethod(json, "stringify", JS_JSON_Stringify, 0, kFlags);
    if (g_pGlobal) g_pGlobal->AddObjectProperty("JSON", json, 0);
}
