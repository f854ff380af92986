/*
 * Implements property lookup, reading, assignment, definition and deletion over slot maps keyed by
 * variable-name ids, the descriptor conversions, and the makers of plain objects, function objects
 * and accessor objects. A lookup shares one NameSlots, so a name text is resolved at most once per
 * name map however many prototypes it visits. The first hook found along the chain decides whether
 * an object is read by id or given the text. JS_PutProperty checks CanPutLookup, then calls a
 * setter, hands the write to an element store, or defines through JS_DefineOwnProperty, whose
 * default compares the new descriptor with the current one before StoreSlot writes a copy with a
 * write barrier. Objects made before the two prototype globals are set get a null prototype.
 */
#include "javascript/JS_Object.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Accessor.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Function.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_RegExp.h"

ZKObjectBase* g_JSObjectPrototype = nullptr;
ZKObjectBase* g_JSFunctionPrototype = nullptr;

namespace {

// Walks the prototype chain from the object itself; a null answer means no getOwnProperty hook
// anywhere, which OwnLookup reads as "look up by id without adding the name".
JSGetOwnPropertyHook GetHookOf(const ZKObjectBase* object) {
    for (const ZKObjectBase* o = object; o; o = o->prototype)
        if (o->getOwnProperty) return o->getOwnProperty;
    return nullptr;
}

// Same walk for defineOwnProperty; null sends JS_DefineOwnProperty to the default.
JSDefineOwnPropertyHook DefineHookOf(const ZKObjectBase* object) {
    for (const ZKObjectBase* o = object; o; o = o->prototype)
        if (o->defineOwnProperty) return o->defineOwnProperty;
    return nullptr;
}

bool IsSet(const RValue* v) { return RValue_Kind(v) != VALUE_UNSET; }
// Unset means absent; IsPresent also treats a slot holding undefined as absent, which matters in
// CanPutLookup and JS_DefineOwnPropertyDefault.
bool IsPresent(const RValue* v) { return IsSet(v) && RValue_Kind(v) != VALUE_UNDEFINED; }
// Keeps only the three attribute bits; any other bits of the flags word are dropped.
uint32_t Attributes(const RValue* v) { return v->flags & JS_ATTR_ALL; }

// The function object of an accessor's getter (0) or setter (1) slot, or null.
ZKObjectBase* AccessorFunction(const RValue* accessor, int slot) {
    if (!JS_IsAccessor(accessor)) return nullptr;
    const RValue* v = accessor->pObj->SlotAt(slot);
    if (!v) return nullptr;
    uint32_t kind = RValue_Kind(v);
    // Both kinds are accepted because JS_CreateAccessorOf and JS_ToPropertyDescriptor store the
    // functions as object values retagged VALUE_ACCESSOR.
    return (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) ? v->pObj : nullptr;
}

// Stores a copy of value into the slot with the given attributes, releasing what the slot held.
void StoreSlot(ZKObjectBase* object, RValue* slot, const RValue* value, uint32_t attributes) {
    OwnerStack_Push(object);
    RValue copy;
    RValue_Copy(&copy, value);   // before releasing: the value may live in the slot
    RValue_Free(slot);
    RValue_MoveFromTemp(slot, &copy);
    // The move carries the value's own flags word; the attributes overwrite it after the move.
    slot->flags = attributes;
    // Only kinds that carry an object pointer need the barrier; numbers, strings and the rest hold
    // no object reference.
    if ((RValue_Kind(slot) == VALUE_OBJECT || RValue_Kind(slot) == VALUE_ACCESSOR) && slot->pObj)
        GC_WriteBarrier(object, slot->pObj);
    OwnerStack_Pop();
}

// Status for a refused define: 2 asks the caller to throw, 0 refuses silently; 1 (done) is never
// produced here.
int Reject(bool throwFlag) { return throwFlag ? 2 : 0; }

// The global object has its own name map, so every id lookup passes this to pick the map.
bool IsGlobal(const ZKObjectBase* object) { return object == g_pGlobal; }

// The slot ids of one name text, each resolved at most once however many objects a lookup visits:
// resolving hashes the text, a find in a slot map does not. One id per name map (the global object's
// and every other object's); per map, kUnresolved, -1 (looked up without adding: absent) or the id.
class NameSlots {
public:
    explicit NameSlots(const char* name) : name_(name) {}
    const char* Name() const { return name_; }
    // The id without adding the name (-1 when the name is new).
    int Find(bool global) {
        // Indexed by the bool: 0 for ordinary objects, 1 for the global object. A -1 from a
        // previous Find is cached too, so repeated misses do not hash again.
        int& id = ids_[global];
        if (id == kUnresolved) id = VariableName_FindSlot(global, name_);
        return id;
    }
    // The id, adding the name when it is new.
    int Get(bool global) {
        int& id = ids_[global];
        // Both kUnresolved and a cached -1 are below 0, so Get adds the name even after Find
        // reported it absent.
        if (id < 0) id = VariableName_GetSlot(global, name_);
        return id;
    }
    // A hook given the text may have added the name: absent answers no longer hold.
    void ForgetAbsent() {
        // Resetting to kUnresolved makes the next Find or Get resolve the text again; non-negative
        // ids are kept.
        for (int& id : ids_)
            if (id < 0) id = kUnresolved;
    }

private:
    static constexpr int kUnresolved = -2;
    const char* name_;
    int ids_[2] = {kUnresolved, kUnresolved};
};

// The slot-map value of the slot id on the object (a view), unset when it has none.
RValue SlotValue(const ZKObjectBase* object, int id) {
    // A negative id means the name was never added, so no object can hold it and the map is not
    // searched.
    if (id < 0 || !object->slotMap) return RValue_MakeUnset();
    int32_t index = object->slotMap->FindIndex(id);
    return index >= 0 ? *object->slotMap->elements[index].value : RValue_MakeUnset();
}

// The own lookup of JS_GetOwnProperty with the name's ids shared between calls. Objects whose
// first hook is the default one are looked up by slot id; only special hooks get the text.
void OwnLookup(ZKObjectBase* object, RValue* out, NameSlots& slots) {
    JSGetOwnPropertyHook hook = GetHookOf(object);
    // A hook other than the default gets the text, with out preset to unset so a hook that writes
    // nothing reads as absent.
    if (hook && hook != JS_GetOwnPropertyDefault) {
        *out = RValue_MakeUnset();
        hook(object, out, slots.Name());
        slots.ForgetAbsent();
        return;
    }
    if (!object->slotMap) {
        *out = RValue_MakeUnset();
        return;
    }
    // The default hook adds a new name; objects without hooks (structs of games that run without
    // script objects, which still answer their "toString" and "dispose") look without adding.
    *out = SlotValue(object, hook ? slots.Get(IsGlobal(object)) : slots.Find(IsGlobal(object)));
}

// Walks the chain; each level either reads its slot map directly or goes through OwnLookup.
// Example: a lookup of "toString" on an object whose prototype is Object.prototype resolves the id
// for the ordinary map once and reuses it at both levels.
void FindLookup(ZKObjectBase* object, RValue* out, NameSlots& slots) {
    for (ZKObjectBase* o = object; o; o = o->prototype) {
        // Plain objects, the common level, without the call.
        if (o->getOwnProperty == JS_GetOwnPropertyDefault && o->slotMap)
            *out = SlotValue(o, slots.Get(IsGlobal(o)));
        else
            OwnLookup(o, out, slots);
        // IsSet rather than IsPresent: an own slot holding undefined stops the walk and hides
        // inherited values.
        if (IsSet(out)) return;
    }
    *out = RValue_MakeUnset();
}

// Decides in order: an own accessor needs a setter, own data needs the writable bit; else an
// inherited data property's writable bit; else (nothing found, or an inherited accessor) the
// object's extensibility.
bool CanPutLookup(ZKObjectBase* object, NameSlots& slots) {
    RValue own;
    OwnLookup(object, &own, slots);
    if (IsPresent(&own)) {
        if (JS_IsAccessor(&own)) return AccessorFunction(&own, 1) != nullptr;
        return (own.flags & JS_ATTR_WRITABLE) != 0;
    }
    if (object->prototype) {
        RValue inherited;
        FindLookup(object, &inherited, slots);
        if (IsPresent(&inherited) && !JS_IsAccessor(&inherited)) return (inherited.flags & JS_ATTR_WRITABLE) != 0;
    }
    return object->IsExtensible();
}

}  // namespace

bool JS_IsIndexName(const char* name, uint32_t* index) {
    if (!name || !*name) return false;
    uint64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        // Clamping each step keeps n at most 0xFFFFFFFF before the next multiply, so n * 10 + 9
        // never overflows 64 bits. Example: "4294967296" gives 0xFFFFFFFF; "007" gives 7.
        if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
    }
    if (index) *index = static_cast<uint32_t>(n);
    return true;
}

void JS_GetOwnPropertyDefault(ZKObjectBase* object, RValue* out, const char* name) {
    *out = RValue_MakeUnset();
    if (!object->slotMap) return;
    // GetSlot adds an unseen name to the map; an id with no entry in this object's slot map still
    // answers unset.
    int id = VariableName_GetSlot(IsGlobal(object), name);
    if (id < 0) return;
    int32_t index = object->slotMap->FindIndex(id);
    if (index < 0) return;
    *out = *object->slotMap->elements[index].value;
}

void JS_GetOwnProperty(ZKObjectBase* object, RValue* out, const char* name) {
    NameSlots slots(name);
    OwnLookup(object, out, slots);
}

void JS_FindProperty(ZKObjectBase* object, RValue* out, const char* name) {
    NameSlots slots(name);
    FindLookup(object, out, slots);
}

void JS_GetProperty(ZKObjectBase* object, RValue* out, const char* name) {
    JS_FindProperty(object, out, name);
    if (!IsPresent(out) || !JS_IsAccessor(out)) return;
    // The accessor is copied out first because out is then overwritten with the getter's result.
    RValue accessor = *out;
    if (!AccessorFunction(&accessor, 0)) {
        *out = RValue_MakeUndefined();
        return;
    }
    // The getter receives the object the lookup started from, not the prototype that holds the
    // accessor.
    JS_CallGetter(object, out, &accessor);
}

bool JS_CanPut(ZKObjectBase* object, const char* name) {
    NameSlots slots(name);
    return CanPutLookup(object, slots);
}

void JS_PutProperty(ZKObjectBase* object, const RValue* value, const char* name, bool throwFlag) {
    // One NameSlots serves the CanPut check, the own lookup and the chain search, so the name is
    // resolved once per map.
    NameSlots slots(name);
    if (!CanPutLookup(object, slots)) {
        if (throwFlag) JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue own;
    OwnLookup(object, &own, slots);
    RValue descriptor = *value;
    // With no own data property the chain is searched; an own accessor is found at the first
    // level, so its setter is the one called.
    if (!IsSet(&own) || JS_IsAccessor(&own)) {
        RValue found;
        FindLookup(object, &found, slots);
        if (JS_IsAccessor(&found)) {
            RValue argument;
            // The setter gets its own copy of the value, released once the call returns.
            RValue_Copy(&argument, value);
            JS_CallSetter(object, &argument, &found);
            RValue_Free(&argument);
            return;
        }
        // A new property made by assignment is enumerable, configurable and writable.
        descriptor.flags = JS_ATTR_ALL;
    } else {
        descriptor.flags = Attributes(&own);
        // An existing data property keeps its attributes; a true answer from JS_PutElement means
        // an element store took the value and nothing is defined.
        if (JS_PutElement(object, &descriptor, name)) return;
    }
    JS_DefineOwnProperty(object, name, &descriptor, throwFlag);
}

int JS_DefineOwnProperty(ZKObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag) {
    if (JSDefineOwnPropertyHook hook = DefineHookOf(object))
        return hook(object, name, descriptor, throwFlag);
    return JS_DefineOwnPropertyDefault(object, name, descriptor, throwFlag);
}

int JS_DefineOwnProperty(ZKObjectBase* object, const RValue* name, const RValue* descriptor, bool throwFlag) {
    const char* text = RValue_GetCString(name);
    // A name value without text defines the property under the empty name.
    return JS_DefineOwnProperty(object, text ? text : "", descriptor, throwFlag);
}

int JS_DefineOwnPropertyDefault(ZKObjectBase* object, const char* name, const RValue* desc, bool throwFlag) {
    RValue current;
    JS_GetOwnProperty(object, &current, name);
    // An absent property, or one holding undefined, is defined anew with the descriptor's own
    // bits, if the object is extensible and a slot can be made for the name.
    if (!IsPresent(&current)) {
        if (!object->IsExtensible()) return Reject(throwFlag);
        RValue* slot = object->GetSlotByName(name);
        if (!slot) return Reject(throwFlag);
        StoreSlot(object, slot, desc, Attributes(desc));
        return 1;
    }
    // A generic (unset) descriptor on an existing property changes nothing and counts as done.
    if (!IsSet(desc)) return 1;
    uint32_t currentFlags = Attributes(&current), descFlags = Attributes(desc);
    // Same value and same bits: done without writing.
    if (JS_SameValue(desc, &current) && currentFlags == descFlags) return 1;
    bool configurable = (currentFlags & JS_ATTR_CONFIGURABLE) != 0;
    // A non-configurable property may not become configurable, nor go from non-enumerable to
    // enumerable.
    if (!configurable) {
        if (descFlags & JS_ATTR_CONFIGURABLE) return Reject(throwFlag);
        if ((descFlags & JS_ATTR_ENUMERABLE) && !(currentFlags & JS_ATTR_ENUMERABLE)) return Reject(throwFlag);
    }
    uint32_t newFlags = descFlags;
    bool currentData = JS_IsDataDescriptor(&current), descData = JS_IsDataDescriptor(desc);
    if (currentData != descData) {
        if (!configurable) return Reject(throwFlag);
        // On a switch between data and accessor, the enumerable and configurable bits survive only
        // where the current property has them. Example: current 0x2, descriptor 0x7 gives 0x7 &
        // (0x2 | ~0x3) = 0x6, so enumerable is dropped.
        newFlags &= currentFlags | ~static_cast<uint32_t>(JS_ATTR_ENUMERABLE | JS_ATTR_CONFIGURABLE);
    } else if (currentData) {
        // A fixed read-only data property keeps both its read-only state and its value.
        if (!configurable && !(currentFlags & JS_ATTR_WRITABLE)) {
            if (descFlags & JS_ATTR_WRITABLE) return Reject(throwFlag);
            if (!JS_SameValue(desc, &current)) return Reject(throwFlag);
        }
    } else if (!configurable) {
        // Two accessors: a fixed one keeps its getter and setter.
        if (AccessorFunction(desc, 0) != AccessorFunction(&current, 0) ||
            AccessorFunction(desc, 1) != AccessorFunction(&current, 1))
            return Reject(throwFlag);
    }
    RValue* slot = object->GetSlotByName(name);
    if (!slot) return Reject(throwFlag);
    StoreSlot(object, slot, desc, newFlags);
    return 1;
}

void JS_DeletePropertyDefault(ZKObjectBase* object, RValue* out, const char* name, bool strict) {
    uint32_t index;
    // Index names on objects with an element store are deleted there; others fall to the slot map.
    if (JS_IsIndexName(name, &index) && JS_HasElementStore(object)) {
        *out = RValue_MakeBool(JS_DeleteElement(object, index));
        return;
    }
    *out = RValue_MakeBool(true);
    // FindSlot does not add the name, so deleting a name never seen answers true without growing
    // the map.
    int id = VariableName_FindSlot(IsGlobal(object), name);
    if (id < 0 || !object->slotMap) return;
    int32_t place = object->slotMap->FindIndex(id);
    if (place < 0) return;
    RValue* slot = object->slotMap->elements[place].value;
    if (!IsSet(slot)) return;
    if (!(slot->flags & JS_ATTR_CONFIGURABLE)) {
        if (strict) JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
        *out = RValue_MakeBool(false);
        return;
    }
    // The entry stays in the slot map as an unset value, which every lookup reads as absent.
    RValue_Free(slot);
    *slot = RValue_MakeUnset();
}

bool JS_IsPrimitive(const RValue* value) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: return true;
    default: return false;
    }
}

bool JS_IsDataDescriptor(const RValue* descriptor) { return IsSet(descriptor) && !JS_IsAccessor(descriptor); }

bool JS_SameValue(const RValue* a, const RValue* b) {
    uint32_t ka = RValue_Kind(a), kb = RValue_Kind(b);
    // Kinds must match, so an int32 5 and a real 5 are not the same value; int64 values compare
    // after conversion to double, and bools by whether val is non-zero.
    if (ka != kb) return false;
    switch (ka) {
    case VALUE_REAL: return a->val == b->val;
    case VALUE_INT32: return a->v32 == b->v32;
    case VALUE_INT64: return static_cast<double>(a->v64) == static_cast<double>(b->v64);
    case VALUE_STRING: {
        const char* x = RValue_GetCString(a);
        const char* y = RValue_GetCString(b);
        return std::strcmp(x ? x : "", y ? y : "") == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_OBJECT: return a->pObj == b->pObj;
    case VALUE_BOOL: return (a->val != 0.0) == (b->val != 0.0);
    default: return false;
    }
}

int JS_ToPropertyDescriptor(RValue* out, const RValue* value) {
    *out = RValue_MakeUndefined();
    if (RValue_Kind(value) != VALUE_OBJECT || !value->pObj) return 1;
    ZKObjectBase* object = value->pObj;
    uint32_t flags = 0;
    bool data = false;
    RValue field;
    // Fields are found along the chain, so inherited fields count; accessors among them are not
    // called.
    JS_FindProperty(object, &field, "value");
    if (IsSet(&field)) {
        RValue_Copy(out, &field);
        data = true;
    }
    JS_FindProperty(object, &field, "enumerable");
    if (IsSet(&field) && JS_ToBoolean(&field)) flags |= JS_ATTR_ENUMERABLE;
    JS_FindProperty(object, &field, "configurable");
    if (IsSet(&field) && JS_ToBoolean(&field)) flags |= JS_ATTR_CONFIGURABLE;
    JS_FindProperty(object, &field, "writable");
    if (IsSet(&field)) {
        if (JS_ToBoolean(&field)) flags |= JS_ATTR_WRITABLE;
        data = true;
    }
    ZKObjectBase* accessor = nullptr;
    const char* parts[2] = {"get", "set"};
    for (int slot = 0; slot < 2; ++slot) {
        JS_FindProperty(object, &field, parts[slot]);
        if (!IsSet(&field)) continue;
        bool none = RValue_Kind(&field) == VALUE_UNDEFINED;
        // A getter or setter that is neither undefined nor callable, or one mixed with "value" or
        // "writable", empties out and answers 1.
        if ((!none && !JS_IsCallable(&field)) || data) {
            RValue_Free(out);
            *out = RValue_MakeUndefined();
            return 1;
        }
        // One accessor object is made for the first of "get" and "set" present; an undefined one
        // leaves its slot unset.
        if (!accessor) accessor = JS_CreateAccessorOf(nullptr, nullptr);
        if (!none) {
            RValue fn = RValue_MakeObject(field.pObj);
            fn.kind = VALUE_ACCESSOR;
            *accessor->SlotAt(slot) = fn;
        }
    }
    // With neither a data field nor an accessor field, out stays undefined and carries only the
    // flag bits.
    if (accessor) *out = RValue_MakeObject(accessor);
    out->flags = flags;
    return 0;
}

void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor) {
    uint32_t kind = RValue_Kind(descriptor);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) {
        *out = RValue_MakeUndefined();
        return;
    }
    RValue result;
    ZKObjectBase* object = JS_NewPlainObject(&result);
    OwnerStack_Push(object);
    // Every field of the result object is defined with all three attributes and without throwing.
    auto define = [&](const char* name, RValue v) {
        v.flags = JS_ATTR_ALL;
        JS_DefineOwnProperty(object, name, &v, false);
    };
    uint32_t flags = descriptor->flags;
    if (JS_IsAccessor(descriptor)) {
        ZKObjectBase* getter = AccessorFunction(descriptor, 0);
        ZKObjectBase* setter = AccessorFunction(descriptor, 1);
        define("get", getter ? RValue_MakeObject(getter) : RValue_MakeUndefined());
        define("set", setter ? RValue_MakeObject(setter) : RValue_MakeUndefined());
    } else {
        RValue value;
        // The value is copied for the define and released after it, since the define stores its
        // own copy.
        RValue_Copy(&value, descriptor);
        value.flags = JS_ATTR_ALL;
        JS_DefineOwnProperty(object, "value", &value, false);
        RValue_Free(&value);
        define("writable", RValue_MakeBool(flags & JS_ATTR_WRITABLE));
    }
    define("enumerable", RValue_MakeBool(flags & JS_ATTR_ENUMERABLE));
    define("configurable", RValue_MakeBool(flags & JS_ATTR_CONFIGURABLE));
    OwnerStack_Pop();
    *out = result;
}

void JS_MakePlainObject(ZKObjectBase* object) {
    object->prototype = g_JSObjectPrototype;
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "Object";
    object->getOwnProperty = JS_GetOwnPropertyDefault;
    object->deleteProperty = JS_DeletePropertyDefault;
    // Setting the default hooks on the object itself makes GetHookOf and DefineHookOf stop here
    // rather than inherit a prototype's hooks.
    object->defineOwnProperty = JS_DefineOwnPropertyDefault;
}

ZKObjectBase* JS_NewPlainObject(RValue* out) {
    ZKObjectBase* object = RValue_NewObject(out);
    JS_MakePlainObject(object);
    return object;
}

void JS_NewPlainObject(RValue& out, CInstance*, CInstance*, int, RValue*) { JS_NewPlainObject(&out); }

CScriptRef* JS_CreateNativeFunction(JSNativeFunctionPtr function, int length, bool constructible) {
    RValue value;
    CScriptRef* ref = RValue_NewScriptRef(&value);
    ref->prototype = g_JSFunctionPrototype;
    ref->flags |= OBJECT_FLAG_EXTENSIBLE;
    ref->className = "Function";
    ref->objectKind = OBJECT_KIND_FUNCTION;
    ref->getOwnProperty = JS_GetOwnPropertyDefault;
    ref->deleteProperty = JS_DeletePropertyDefault;
    ref->defineOwnProperty = JS_DefineOwnPropertyDefault;
    ref->nativeFunction = function;
    if (constructible) ref->construct = JS_NewPlainObject;
    ref->hasInstance = JS_Function_HasInstance;
    // Attributes 0 make "length" non-enumerable, non-configurable and read-only.
    ref->AddIntProperty("length", length, 0);
    return ref;
}

ZKObjectBase* JS_CreateAccessorOf(ZKObjectBase* getter, ZKObjectBase* setter) {
    ZKObjectBase* accessor = ZKObjectBase_New(2, VALUE_UNSET, true);
    accessor->objectKind = OBJECT_KIND_ACCESSOR;
    accessor->slotCount = 2;
    ZKObjectBase* parts[2] = {getter, setter};
    for (int slot = 0; slot < 2; ++slot) {
        RValue* v = accessor->SlotAt(slot);
        if (!v) continue;
        *v = RValue_MakeUnset();
        if (parts[slot]) {
            *v = RValue_MakeObject(parts[slot]);
            v->kind = VALUE_ACCESSOR;
            // The barrier records the accessor's reference to each function object it now holds.
            GC_WriteBarrier(accessor, parts[slot]);
        }
    }
    return accessor;
}

CScriptRef* JS_CreateCppBuiltinFunction(void* accessor, int length) {
    RValue value;
    CScriptRef* ref = RValue_NewScriptRef(&value);
    ref->objectKind = OBJECT_KIND_FUNCTION;
    ref->className = "Function";
    ref->getOwnProperty = JS_GetOwnPropertyDefault;
    ref->deleteProperty = JS_DeletePropertyDefault;
    ref->defineOwnProperty = JS_DefineOwnPropertyDefault;
    // Unlike JS_CreateNativeFunction, these functions are always constructible and get no
    // prototype or extensible flag.
    ref->construct = JS_NewPlainObject;
    ref->AddPtrProperty("[[Call_Cpp_Builtin]]", accessor, 0);
    ref->AddIntProperty("length", length, 0);
    return ref;
}

ZKObjectBase* JS_CreateAccessor(void* getter, void* setter) {
    // The getter function gets length 0 and the setter length 1.
    return JS_CreateAccessorOf(getter ? JS_CreateCppBuiltinFunction(getter, 0) : nullptr,
                               setter ? JS_CreateCppBuiltinFunction(setter, 1) : nullptr);
}

ZKObjectBase* JS_CreateNativeAccessor(JSNativeFunctionPtr getter, JSNativeFunctionPtr setter) {
    return JS_CreateAccessorOf(JS_CreateNativeFunction(getter, 0, false), JS_CreateNativeFunction(setter, 0, false));
}

bool JS_IsFunction(const ZKObjectBase* object) { return object && object->objectKind == OBJECT_KIND_FUNCTION; }

bool JS_IsCallable(const RValue* value) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
        return false;
    case VALUE_OBJECT:
        return JS_IsFunction(value->pObj);
    default:
        ZKError("unhandled type for JS_IsCallable %d", static_cast<int>(RValue_Kind(value)));
        return false;
    }
}

int JS_CallValue(ZKObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args) {
    uint32_t kind = RValue_Kind(function);
    // Accessor-tagged values are accepted too, so the functions held in accessor slots can be
    // called directly.
    if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || !JS_IsFunction(function->pObj)) return 1;
    return JS_CallFunction(self, result, static_cast<CScriptRef*>(function->pObj), argc, args);
}

void JS_RegexRelease(void* regex, void* study) { JS_RegexReleaseData(regex, study); }

void JS_NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* object = JS_NewPlainObject(&result);
    const RValue undefined = RValue_MakeUndefined();
    // Arguments are name and value pairs. Example: argc 3 with ("a", 1, "b") gives a = 1 and b =
    // undefined.
    for (int i = 0; i < argc; i += 2) {
        const char* name = RValue_GetCString(&args[i]);
        RValue* slot = object->GetSlotByName(name ? name : "");
        if (!slot) continue;
        StoreSlot(object, slot, i + 1 < argc ? &args[i + 1] : &undefined, JS_ATTR_ALL);
    }
}

void JS_NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    auto functionOf = [&](int i) -> ZKObjectBase* {
        return i < argc && RValue_Kind(&args[i]) == VALUE_OBJECT ? args[i].pObj : nullptr;
    };
    // Argument 0 is the setter and argument 1 the getter, hence the swap; a non-object argument
    // leaves that part unset.
    result = RValue_MakeObject(JS_CreateAccessorOf(functionOf(1), functionOf(0)));
}
