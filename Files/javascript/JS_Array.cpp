/*
 * Builds and maintains the element storage of "Array" and "Arguments" objects, and the global
 * Array function. JS_CreateArray gives each array a native "length" accessor, a link slot and an
 * element object whose flat slots hold the elements. JS_ElementObject_Set grows that storage on
 * stores and JS_GetIndexed reads it. The getOwnProperty and defineOwnProperty hooks send decimal
 * index names to those two, while other names take the default object paths. JS_Array_Init has to
 * run before any array is made, because JS_CreateArray copies g_JSArrayPrototype, which stays null
 * until then.
 */
#include "javascript/JS_Array.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"
#include "javascript/JS_Array_Proto.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Object.h"

ZKObjectBase* g_JSArrayPrototype = nullptr;

namespace {

// The class is told by the className text alone. Only objects whose className is exactly "Array"
// or "Arguments" take the element paths below; the prototype, named "[[Array]]", does not.
bool IsClass(const ZKObjectBase* object, const char* name) {
    return object && object->className && std::strcmp(object->className, name) == 0;
}

// The storage of capacity elements must fit in 32 bits of bytes.
bool CapacityFits(uint64_t capacity) { return capacity * sizeof(RValue) <= 0xFFFFFFFFull; }

// Resizes the element storage to capacity slots; new slots take the given kind.
void Resize(ZKObjectBase* elements, uint32_t capacity, uint32_t newKind) {
    uint32_t old = static_cast<uint32_t>(elements->slotCapacity);
    // A capacity of zero frees the block and leaves slots null, rather than reallocating to zero
    // bytes.
    if (capacity == 0) {
        MM_Free(elements->slots);
        elements->slots = nullptr;
    } else {
        elements->slots = static_cast<RValue*>(MM_Realloc(elements->slots, sizeof(RValue) * capacity));
    }
    // Only slots from the old capacity up to the new one are initialised. When shrinking, this
    // loop does nothing and realloc drops the tail without releasing its values, so callers free
    // them first, as JS_ArraySetLength does. slotCount is left to the caller.
    for (uint32_t i = old; i < capacity; ++i) {
        elements->slots[i].v64 = 0;
        elements->slots[i].flags = 0;
        elements->slots[i].kind = newKind;
    }
    elements->slotCapacity = static_cast<int32_t>(capacity);
}

ZKObjectBase* NewElementObject(uint32_t capacity) {
    ZKObjectBase* elements = ZKObjectBase_New(0, VALUE_UNSET, true);
    elements->slotCapacity = 0;   // a pooled object may remember a larger one
    Resize(elements, capacity, VALUE_UNSET);
    // The length starts empty whatever capacity was asked for. JS_Array_Construct sets slotCount
    // itself when the whole capacity is meant to be holes.
    elements->slotCount = 0;
    return elements;
}

// Replaces a slot's value with a counted copy, tags it with the given attributes, and reports an
// object value to the write barrier, since the owner now refers to it.
void StoreCopy(ZKObjectBase* owner, RValue* slot, const RValue* value, uint32_t attributes) {
    RValue copy;
    RValue_Copy(&copy, value);   // before releasing: the value may be the slot's own
    RValue_Free(slot);
    RValue_MoveFromTemp(slot, &copy);
    slot->flags = attributes;
    if (RValue_Kind(slot) == VALUE_OBJECT && slot->pObj) GC_WriteBarrier(owner, slot->pObj);
}

uint32_t Length(const ZKObjectBase* object) {
    const ZKObjectBase* e = JS_ElementsOf(object);
    return e ? static_cast<uint32_t>(e->slotCount) : 0;
}

}  // namespace

// Any object holding an object value in its JS_SLOT_ELEMENTS slot qualifies, whatever its class. A
// missing slot map, a missing slot or a non-object value gives null.
ZKObjectBase* JS_ElementsOf(const ZKObjectBase* object) {
    if (!object || !object->slotMap) return nullptr;
    int32_t place = object->slotMap->FindIndex(JS_SLOT_ELEMENTS);
    if (place < 0) return nullptr;
    const RValue* v = object->slotMap->elements[place].value;
    return RValue_Kind(v) == VALUE_OBJECT ? v->pObj : nullptr;
}

ZKObjectBase* JS_CreateArray(RValue* out, uint32_t capacity) {
    ZKObjectBase* array = JS_NewPlainObject(out);
    // The new array stays on the owner stack while the accessor, the holder and the element object
    // are allocated, and comes off before the return.
    OwnerStack_Push(array);
    array->prototype = g_JSArrayPrototype;
    array->className = "Array";
    array->getOwnProperty = JS_ArrayGetOwnProperty;
    array->defineOwnProperty = JS_ArrayDefineOwnProperty;
    RValue length = RValue_MakeObject(JS_CreateNativeAccessor(JS_ArrayGetLength, JS_ArraySetLength));
    array->AddProperty("length", &length, JS_ELEMENT_STORED);
    // The link slot receives a plain object whose "constructor" property refers back to this array
    // itself.
    RValue constructorHolder;
    ZKObjectBase* holder = JS_NewPlainObject(&constructorHolder);
    holder->AddObjectProperty("constructor", array, JS_ELEMENT_STORED);
    *array->GetSlot(JS_SLOT_LINK) = constructorHolder;
    ZKObjectBase* elements = NewElementObject(capacity);
    *array->GetSlot(JS_SLOT_ELEMENTS) = RValue_MakeObject(elements);
    OwnerStack_Pop();
    return array;
}

bool JS_ElementObject_Set(ZKObjectBase* elements, uint32_t n, const RValue* value) {
    OwnerStack_Push(elements);
    uint32_t capacity = static_cast<uint32_t>(elements->slotCapacity);
    if (n >= capacity) {
        // The 64-bit product keeps capacity * 3 / 2 from wrapping. Example: capacity 8 and n = 8
        // give 12. Capacity 0 and n = 0 give 0, so n + 1 = 1 is used. Capacity 10 and n = 20 give
        // 15, which is too small, so 21 is used.
        uint64_t grown = static_cast<uint64_t>(capacity) * 3 / 2;
        if (grown <= n) grown = static_cast<uint64_t>(n) + 1;
        if (!CapacityFits(grown)) {
            // The owner stack is popped before the throw, so the push stays balanced on this
            // failing path.
            OwnerStack_Pop();
            JS_ThrowRangeError("Unable to resize array");
            return false;
        }
        Resize(elements, static_cast<uint32_t>(grown), VALUE_UNSET);
    }
    uint32_t count = static_cast<uint32_t>(elements->slotCount);
    // A write at or past the length extends it to n + 1, and unset slots in the gap become
    // undefined. Setting element 5 of a 2-element array leaves elements 2 to 4 undefined, not
    // holes. Gap slots that are already set, for example after a length growth, keep their values.
    if (n >= count) {
        for (uint32_t i = count; i < n; ++i)
            if (RValue_Kind(&elements->slots[i]) == VALUE_UNSET) elements->slots[i] = RValue_MakeUndefined();
        elements->slotCount = static_cast<int32_t>(n + 1);
    }
    // Every store made here is tagged JS_ELEMENT_STORED, whatever flags the value carried.
    StoreCopy(elements, &elements->slots[n], value, JS_ELEMENT_STORED);
    OwnerStack_Pop();
    return true;
}

bool JS_ArraySetIndexed(const RValue* target, const RValue* key, const RValue* value) {
    ZKObjectBase* object = RValue_Kind(target) == VALUE_OBJECT ? target->pObj : nullptr;
    if (!object) return false;
    // Only a real-number key that is whole and within 0..2147483647 takes the element path.
    // Integer-kind keys, string keys, larger indices and arrays without an element object all fall
    // through to the named definition below.
    if (IsClass(object, "Array") && RValue_Kind(key) == VALUE_REAL && key->val >= 0 && key->val <= 2147483647.0 &&
        std::floor(key->val) == key->val) {
        if (ZKObjectBase* elements = JS_ElementsOf(object))
            return JS_ElementObject_Set(elements, static_cast<uint32_t>(key->val), value);
    }
    // No caller stores this way; the key's text names the property.
    RValue name = RValue_MakeUnset();
    // The fallback defines the key's text with all attributes and answers false even when the
    // definition succeeds. A failed conversion defines nothing.
    if (F_JS_ToString(&name, key) == 0) {
        RValue descriptor = *value;
        descriptor.flags = JS_ATTR_ALL;
        JS_DefineOwnPropertyDefault(object, RValue_GetCString(&name) ? RValue_GetCString(&name) : "", &descriptor, false);
    }
    RValue_Free(&name);
    return false;
}

bool JS_GetIndexed(const RValue* object, const RValue* key, RValue* out) {
    if (RValue_Kind(object) != VALUE_OBJECT || !object->pObj) return false;
    ZKObjectBase* o = object->pObj;
    if (!IsClass(o, "Array")) {
        // Keys other than strings name the slot by their text.
        RValue text = RValue_MakeUnset();
        const char* name = RValue_GetCString(key);
        if (!name && F_JS_ToString(&text, key) == 0) name = RValue_GetCString(&text);
        RValue* slot = name ? o->FindSlotByName(name) : nullptr;
        if (slot) *out = *slot;
        RValue_Free(&text);
        return slot != nullptr;
    }
    // An undefined key reads as undefined without being converted.
    if (RValue_Kind(key) == VALUE_UNDEFINED) {
        *out = RValue_MakeUndefined();
        return true;
    }
    // The key is read as a 32-bit integer and taken unsigned, so a negative key becomes a huge
    // index and reads as undefined. A hole inside the length comes back as the unset value it
    // holds, which callers treat as absent.
    uint32_t index = static_cast<uint32_t>(ZKGetInt32(key, 0));
    ZKObjectBase* elements = JS_ElementsOf(o);
    if (elements && index < static_cast<uint32_t>(elements->slotCount) &&
        index < static_cast<uint32_t>(elements->slotCapacity))
        *out = elements->slots[index];
    else
        *out = RValue_MakeUndefined();
    return true;
}

void JS_ArrayGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name) {
    uint32_t index;
    // Decimal index names go to the element store. Other names, "length" included, use the default
    // own-property lookup.
    if (!JS_IsIndexName(name, &index)) {
        JS_GetOwnPropertyDefault(object, out, name);
        return;
    }
    RValue self = RValue_MakeObject(object), key = RValue_MakeReal(index);
    *out = RValue_MakeUnset();
    JS_GetIndexed(&self, &key, out);
}

void JS_ArgumentsGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name) {
    uint32_t index;
    ZKObjectBase* elements = JS_ElementsOf(object);
    // Only indices below the element object's FixedSlotCount() are read from the store, with their
    // stored flags. Other names, and objects without an element object, use the default lookup.
    if (elements && JS_IsIndexName(name, &index) && index < static_cast<uint32_t>(elements->FixedSlotCount())) {
        *out = elements->slots[index];
        return;
    }
    JS_GetOwnPropertyDefault(object, out, name);
}

int JS_ArrayDefineOwnProperty(ZKObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag) {
    uint32_t index;
    // An index name stores the descriptor's value through JS_ArraySetIndexed and answers 1
    // regardless of throwFlag or of whether the store worked. An index above 2147483647 ends up as
    // a named property there.
    if (JS_IsIndexName(name, &index)) {
        RValue self = RValue_MakeObject(object), key = RValue_MakeReal(index);
        JS_ArraySetIndexed(&self, &key, descriptor);
        return 1;
    }
    return JS_DefineOwnPropertyDefault(object, name, descriptor, throwFlag);
}

bool JS_PutElement(ZKObjectBase* object, const RValue* descriptor, const char* name) {
    // This answers false only for objects of neither class. For those two classes every name
    // counts as handled, even an Arguments index at or past the capacity, which is dropped without
    // storing.
    bool array = IsClass(object, "Array"), arguments = IsClass(object, "Arguments");
    if (!array && !arguments) return false;
    uint32_t index;
    if (JS_IsIndexName(name, &index)) {
        if (array) {
            RValue self = RValue_MakeObject(object), key = RValue_MakeReal(index);
            JS_ArraySetIndexed(&self, &key, descriptor);
        } else if (ZKObjectBase* elements = JS_ElementsOf(object)) {
            if (index < static_cast<uint32_t>(elements->slotCapacity)) {
                OwnerStack_Push(elements);
                // Arguments elements keep the descriptor's own flags, unlike array stores, which
                // are retagged JS_ELEMENT_STORED.
                StoreCopy(elements, &elements->slots[index], descriptor, descriptor->flags);
                OwnerStack_Pop();
            }
        }
        return true;
    }
    JS_DefineOwnProperty(object, name, descriptor, false);
    return true;
}

bool JS_HasElementStore(const ZKObjectBase* object) { return IsClass(object, "Array") || IsClass(object, "Arguments"); }

bool JS_DeleteElement(ZKObjectBase* object, uint32_t n) {
    ZKObjectBase* elements = JS_ElementsOf(object);
    // Deleting leaves undefined rather than an unset hole, so the index still counts as present
    // and the length is unchanged.
    if (!elements || n >= static_cast<uint32_t>(elements->FixedSlotCount())) return false;
    RValue_Free(&elements->slots[n]);
    elements->slots[n] = RValue_MakeUndefined();
    return true;
}

void JS_ArrayGetLength(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    // Objects of any other class report 0.
    result = RValue_MakeReal(IsClass(object, "Array") ? Length(object) : 0);
}

void JS_ArraySetLength(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // result is undefined on every path, the early returns included.
    result = RValue_MakeUndefined();
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    ZKObjectBase* elements = IsClass(object, "Array") ? JS_ElementsOf(object) : nullptr;
    if (!elements || argc < 1) return;
    // Example with length 3 and capacity 8. Setting 5 frees slots 5 to 7 and makes length and
    // capacity 5; slots 3 and 4 keep what they held (unset holes for a fresh array). Setting 20
    // grows the capacity to 20 with undefined slots 8 to 19, while the length stays 3. Setting
    // exactly 8 changes nothing.
    uint32_t n = ZKGetUint32(args, 0);
    uint32_t capacity = static_cast<uint32_t>(elements->slotCapacity);
    if (n < capacity) {
        for (uint32_t i = n; i < capacity; ++i) {
            RValue_Free(&elements->slots[i]);
            elements->slots[i] = RValue_MakeUnset();
        }
        elements->slotCount = static_cast<int32_t>(n);
        Resize(elements, n, VALUE_UNSET);
    } else if (n > capacity) {
        // A script value sizes the storage: the element store's own limit applies.
        if (!CapacityFits(n)) {
            JS_ThrowRangeError("Unable to resize array");
            return;
        }
        Resize(elements, n, VALUE_UNDEFINED);
    }
}

void JS_Array_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A single number is a size: it must be a whole value from 0 to 4294967295, else RangeError
    // "NoMessage". The array then gets that capacity and that length, all of it unset holes. A
    // single argument of any other kind, such as a string, falls through and becomes the one
    // element.
    if (argc == 1) {
        uint32_t kind = RValue_Kind(&args[0]);
        double n = -1;
        bool sized = false;
        if (kind == VALUE_REAL) {
            n = args[0].val;
            sized = true;
            if (!(n >= 0 && n <= 4294967295.0 && std::floor(n) == n)) {
                JS_ThrowRangeError("NoMessage");
                return;
            }
        } else if (kind == VALUE_INT32 || kind == VALUE_INT64) {
            int64_t v = ZKGetInt64(args, 0);
            sized = true;
            if (v < 0 || v > 4294967295LL) {
                JS_ThrowRangeError("NoMessage");
                return;
            }
            n = static_cast<double>(v);
        }
        if (sized) {
            // A size inside the 32-bit range can still be refused when its storage would pass the
            // byte limit of CapacityFits.
            if (!CapacityFits(static_cast<uint64_t>(n))) {
                JS_ThrowRangeError("Unable to resize array");
                return;
            }
            ZKObjectBase* array = JS_CreateArray(&result, static_cast<uint32_t>(n));
            JS_ElementsOf(array)->slotCount = static_cast<int32_t>(n);
            return;
        }
    }
    // Several arguments, none, or one non-number: the capacity is argc, and each argument is
    // stored in order.
    ZKObjectBase* array = JS_CreateArray(&result, static_cast<uint32_t>(argc));
    ZKObjectBase* elements = JS_ElementsOf(array);
    for (int i = 0; i < argc; ++i) JS_ElementObject_Set(elements, static_cast<uint32_t>(i), &args[i]);
}

void JS_Array_IsArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // This is true only for class "Array"; "Arguments" objects and the prototype answer false.
    result = RValue_MakeBool(argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT && IsClass(args[0].pObj, "Array"));
}

void JS_NewArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    uint32_t count = argc > 0 ? static_cast<uint32_t>(argc) : 0;
    // At least 8 slots are reserved, so a literal of up to 8 elements needs no growth. Because the
    // capacity always covers count, the slots are written directly without JS_ElementObject_Set,
    // tagged with the literal attributes.
    ZKObjectBase* array = JS_CreateArray(&result, count > 8 ? count : 8);
    ZKObjectBase* elements = JS_ElementsOf(array);
    OwnerStack_Push(elements);
    for (uint32_t i = 0; i < count; ++i) StoreCopy(elements, &elements->slots[i], &args[i], JS_ELEMENT_LITERAL);
    elements->slotCount = static_cast<int32_t>(count);
    OwnerStack_Pop();
}

void JS_Array_Init() {
    RValue prototypeValue;
    ZKObjectBase* prototype = JS_NewPlainObject(&prototypeValue);
    // The prototype's class is "[[Array]]", not "Array", so the element paths treat it as an
    // ordinary object.
    prototype->className = "[[Array]]";
    g_JSArrayPrototype = prototype;
    JS_Array_AddMethods(prototype);
    CScriptRef* function = JS_CreateNativeFunction(JS_Array_Construct, 0, false);
    function->construct = JS_Array_Construct;
    CScriptRef* isArray = JS_CreateNativeFunction(JS_Array_IsArray, 0, false);
    function->AddObjectProperty("isArray", isArray, 0);
    prototype->AddObjectProperty("constructor", function, 0);
    // The function's link slot points at the prototype, with its flags cleared.
    RValue* link = function->GetSlot(JS_SLOT_LINK);
    *link = RValue_MakeObject(prototype);
    link->flags = 0;
    // Without a global object, the function is reachable only through the prototype's
    // "constructor".
    if (g_pGlobal) g_pGlobal->AddObjectProperty("Array", function, 0);
}
