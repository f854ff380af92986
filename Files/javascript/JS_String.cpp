/*
 * Builds String objects, the String function and the UTF-16 to UTF-8 conversion they rest on. A
 * String object keeps its text, a UTF-16 copy of it and one undefined placeholder per unit index.
 * The own-property hook turns a placeholder into that unit's one-unit string the first time it is
 * read, and keeps that string in the slot. Objects made before JS_String_Init get a null
 * prototype, since NewStringObject takes it from g_JSStringPrototype.
 */
#include "javascript/JS_String.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_Support.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Number.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_String_Proto.h"
#include "javascript/JS_Text.h"

ZKObjectBase* g_JSStringPrototype = nullptr;

namespace {
bool IsStringObject(const ZKObjectBase* object) {
    return object && object->className && std::strcmp(object->className, "String") == 0;
}

// The unit string of a String object's index, kept in the index's placeholder so the view the hook
// hands out stays valid as long as the object.
const C_UTF16String* UnitsOf(ZKObjectBase* object) {
    RValue* slot = object->FindSlotByName("[[PrimitiveValue_UTF16]]");
    return slot && RValue_Kind(slot) == VALUE_PTR ? static_cast<const C_UTF16String*>(slot->ptr) : nullptr;
}

// The String object's own properties for a text (the object made, still without properties).
void FillStringObject(ZKObjectBase* object, const RValue* text) {
    // The object stays on the owner stack while its properties are added, and the pop at the end
    // matches this push.
    OwnerStack_Push(object);
    object->AddProperty("[[PrimitiveValue]]", text, 0);
    // The length is read before the units might be deleted below, so the placeholders and "length"
    // still follow the unit count when no slot is given; the hook then finds no units and treats
    // no index as inside.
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
    // Twelve bytes hold any int32 in "%d": "-2147483648" is eleven characters plus the terminator.
    char name[12];
    for (int32_t i = 0; i < length; ++i) {
        std::snprintf(name, sizeof name, "%d", i);
        object->AddProperty(name, &placeholder, JS_ATTR_ALL);
    }
    object->AddIntProperty("length", length, 0);
    OwnerStack_Pop();
}

ZKObjectBase* NewStringObject(RValue* out) {
    ZKObjectBase* object = JS_NewPlainObject(out);
    object->prototype = g_JSStringPrototype;
    object->className = "String";
    object->getOwnProperty = JS_StringGetOwnProperty;
    object->deleteProperty = JS_DeletePropertyDefault;
    object->defineOwnProperty = JS_DefineOwnPropertyDefault;
    return object;
}
}  // namespace

ZKObjectBase* JS_StringWrap(RValue* out, const RValue* text) {
    ZKObjectBase* object = NewStringObject(out);
    FillStringObject(object, text);
    return object;
}

// The lead byte carries the top bits and each continuation byte six more; for example, 0xE9 gives
// 0xC3 0xA9. Surrogate values fall in the three-byte branch.
int JS_PutCodePoint(char* out, uint32_t c) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c < 0x200000) {
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        return 4;
    }
    return 0;
}

char* UTF16_ToUTF8(const uint16_t* units, int32_t count) {
    if (count < 0) count = 0;
    // Six bytes per unit is more than enough: a single unit needs at most three bytes, and a pair
    // needs four for two units.
    char* text = static_cast<char*>(MM_Alloc(6 * static_cast<size_t>(count) + 1));
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
            uint32_t next = units[i + 1];
            // The second unit must be a low surrogate (0xDC00 to 0xDFFF). For 0xD83D 0xDE00:
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written in four bytes.
            if (next >= 0xDBFF + 1 && next <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            } else {
                continue;   // the pending high half is dropped; the next unit is read by itself
            }
        }
        // Units after the zero are never read: fromCharCode(0x41, 0, 0x42) gives "A".
        if (c == 0) break;   // a zero unit ends the text
        at += static_cast<size_t>(JS_PutCodePoint(text + at, c));
    }
    text[at] = '\0';
    return text;
}

void JS_String_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // No argument, or an unset one, gives the empty string, not "undefined".
    if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNSET) return JS_SetResultText(result, "");
    RValue text = RValue_MakeUnset();
    int status = F_JS_ToString(&text, &args[0]);
    // Status 1 is a failed conversion and throws; status 2 returns and leaves result as it was.
    if (status == 1) return JS_ThrowTypeError("NoMessage");
    if (status == 2) return;
    RValue_Free(&result);
    result = text;
}

void JS_String_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_Free(&result);
    ZKObjectBase* object = NewStringObject(&result);
    RValue text = RValue_MakeUnset();
    if (argc > 0) {
        int status = F_JS_ToString(&text, &args[0]);
        if (status == 2) return;
        if (status == 1) return JS_ThrowTypeError("Could not convert argument to a string in new String");
    } else {
        RValue_CreateString(&text, "");
    }
    FillStringObject(object, &text);
    RValue_Free(&text);
}

void JS_String_FromCharCode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // One unit per argument; an argument whose conversion gives no real number becomes unit 0,
    // which ends the text when UTF16_ToUTF8 reaches it.
    std::vector<uint16_t> units(static_cast<size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) {
        RValue unit = RValue_MakeReal(0);
        F_JS_ToUint16(&unit, &args[i]);
        units[static_cast<size_t>(i)] = static_cast<uint16_t>(RValue_Kind(&unit) == VALUE_REAL ? unit.val : 0);
    }
    char* text = UTF16_ToUTF8(units.data(), argc);
    JS_SetResultText(result, text);
    MM_Free(text);
}

void JS_String_ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    if (!IsStringObject(object)) return JS_ThrowTypeError("NoMessage");
    RValue own;
    JS_GetOwnProperty(object, &own, "[[PrimitiveValue]]");
    JS_SetResultText(result, RValue_GetCString(&own));
}

void JS_StringGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name) {
    *out = RValue_MakeUnset();
    // The name is an index only when it reads back as itself: "01", "1.0", "+1" and "-1" are not.
    double index = JS_StringToNumber(name);
    // Worked case: "1.5" reads as 1.5, truncates to 1 and prints as "1", which differs, so it is
    // no index; "7" prints back as "7" and is one.
    char canonical[64];
    bool isIndex = false;
    if (!std::isnan(index)) {
        index = std::trunc(std::fabs(index));
        // Zero and infinity get their texts directly; "Infinity" passes as an index but is never
        // below the length, so it ends as undefined.
        const char* text = index == 0 ? "0" : std::isinf(index) ? "Infinity" : nullptr;
        if (!text && JS_FormatDouble(canonical, index, sizeof canonical)) text = canonical;
        isIndex = text && std::strcmp(text, name) == 0;
    }
    const C_UTF16String* units = UnitsOf(object);
    const bool inside = isIndex && units && index < units->length;
    RValue* slot = object->FindSlotByName(name);
    // Only an untouched placeholder is filled; after the first read the slot holds a string, and
    // later reads take the own-data path below.
    if (inside && slot && RValue_Kind(slot) == VALUE_UNDEFINED) {
        // The placeholder keeps its attributes and now holds the unit's text, so the view the hook
        // hands out stays valid as long as the object.
        uint32_t flags = slot->flags;
        // A single unit: a surrogate half on its own is written in three bytes.
        char* text = UTF16_ToUTF8(units->units + static_cast<int32_t>(index), 1);
        *slot = RValue_MakeUnset();
        RValue_CreateString(slot, text);
        slot->flags = flags;
        MM_Free(text);
        *out = *slot;
        out->flags = JS_ATTR_ENUMERABLE;
        return;
    }
    if (slot) {
        uint32_t kind = RValue_Kind(slot);
        if (kind != VALUE_UNDEFINED && kind != VALUE_UNSET) {
            // Own data ("length", "[[PrimitiveValue]]", a value written over an index) comes first;
            // a unit's text shows as enumerable only.
            *out = *slot;
            if (inside && kind == VALUE_STRING) out->flags = JS_ATTR_ENUMERABLE;
            return;
        }
    }
    // An index with no data (past the end, or with its placeholder gone) answers undefined; any
    // other name stays unset.
    if (isIndex) *out = RValue_MakeUndefined();
}

void JS_String_Init() {
    RValue prototypeValue;
    ZKObjectBase* prototype = JS_NewPlainObject(&prototypeValue);
    // Not "String": the prototype is no String object itself.
    prototype->className = "[[String]]";
    prototype->AddIntProperty("length", 0, 0);
    prototype->AddStringProperty("[[PrimitiveValue]]", "", 0);
    g_JSStringPrototype = prototype;
    JS_String_AddMethods(prototype);

    CScriptRef* function = JS_CreateNativeFunction(JS_String_Call, 1, false);
    function->construct = JS_String_Construct;
    if (RValue* link = function->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(prototype);
        link->flags = 0;
    }
    JS_AddMethod(function, "fromCharCode", JS_String_FromCharCode, 1, 0);
    prototype->AddObjectProperty("constructor", function, 0);
    // Without a global object, the function is reachable only through the prototype's
    // "constructor".
    if (g_pGlobal) g_pGlobal->AddObjectProperty("String", function, 0);
}
