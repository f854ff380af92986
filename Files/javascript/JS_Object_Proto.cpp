/*
 * Implements JavaScript's Object.prototype methods and the Object constructor with its static
 * functions as native functions over ZKObjectBase, and JS_Object_Init installs them all. Prototype
 * methods take their receiver from self. Static functions take their target from argument 0
 * through ObjectArgument, which throws a TypeError when that argument is missing or not an object.
 * Own-property lookups go through the first getOwnProperty hook found on the prototype chain, and
 * every JSPropertyIterator that is initialised is released on each path. Objects built while
 * script may run are pushed on the owner stack until they are stored or returned, and results are
 * written by freeing the old value before assigning the new one.
 */
#include "javascript/JS_Object_Proto.h"

#include <cstring>
#include <string>

#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "javascript/JS_Accessor.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Function.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_Text.h"

namespace {
// Attributes for every installed method: configurable and writable but not enumerable, so
// Object.keys and other enumerable-only walks skip them.
constexpr uint32_t kMethodFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;

// Reinterprets the receiver with no check; callers that can get a null receiver must handle it
// themselves, as JS_Object_ToString does.
ZKObjectBase* AsObject(CInstance* i) { return reinterpret_cast<ZKObjectBase*>(i); }

// Frees whatever result held before taking the new value by plain assignment, so callers hand over
// their value here and do not free it afterwards.
void SetResult(RValue& result, const RValue& value) {
    RValue_Free(&result);
    result = value;
}

// Argument 0 as the object the static functions work on; TypeError "NoMessage" without one.
ZKObjectBase* ObjectArgument(int argc, RValue* args) {
    // A VALUE_OBJECT whose pointer is null is rejected along with every non-object kind, so both
    // throw the same TypeError.
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].pObj) {
        JS_ThrowTypeError("NoMessage");
        return nullptr;
    }
    return args[0].pObj;
}

// The property name of a value: 0 done (text in *name), else the conversion's status.
int NameOf(const RValue* v, std::string* name) {
    // Starts unset so that freeing it below is valid even when the conversion fails.
    RValue text = RValue_MakeUnset();
    // Callers return at once without throwing when this is 2, and treat 1 as a failed conversion.
    int status = F_JS_ToString(&text, v);
    if (status == 0) {
        const char* t = RValue_GetCString(&text);
        *name = t ? t : "";
    }
    // The converted text is freed on every path; the name has already been copied into the
    // std::string.
    RValue_Free(&text);
    return status;
}

// The own property through the first hook on the chain; false when no object there has one.
bool OwnThroughHook(ZKObjectBase* object, RValue* out, const char* name) {
    *out = RValue_MakeUnset();
    // The walk only looks for a hook; the hook is still given the original object, so it reports
    // that object's own property and not the prototype's.
    for (ZKObjectBase* o = object; o; o = o->prototype)
        if (o->getOwnProperty) {
            o->getOwnProperty(object, out, name);
            // True means a hook ran even when the property is absent, so callers must also test
            // for VALUE_UNSET.
            return true;
        }
    return false;
}

// Collects every (name, descriptor) pair of the enumerable own properties of `properties`; false
// (the list cleared) after a TypeError for a descriptor that cannot be made. The descriptors
// gathered are also kept by `kept`, an Array on the owner stack: a later property's getter runs
// script, which may collect what only the list holds.
bool CollectDescriptors(ZKObjectBase* properties, JS_PairList* list, ZKObjectBase* kept) {
    JSPropertyIterator it;
    // Only enumerable own properties of the properties object are read.
    JS_PropertyIterator_Init(&it, properties, JS_ATTR_ENUMERABLE);
    const char* name;
    uint32_t gathered = 0;
    while (JS_PropertyIterator_Next(&it, &name)) {
        RValue value;
        JS_GetProperty(properties, &value, name);
        // A name whose read comes back unset is skipped rather than treated as an error.
        if (RValue_Kind(&value) == VALUE_UNSET) continue;
        RValue descriptor = RValue_MakeUnset();
        // A failed conversion aborts before anything is defined: the iterator is released and the
        // partial list cleared, so the target is left untouched.
        if (JS_ToPropertyDescriptor(&descriptor, &value) != 0) {
            JS_PropertyIterator_Release(&it);
            JS_PairList_Clear(list, list->mode);
            JS_ThrowTypeError("NoMessage");
            return false;
        }
        RValue nameValue = RValue_MakeUnset();
        RValue_CreateString(&nameValue, name);
        JS_PairList_Add(list, &nameValue, &descriptor);
        // Descriptors land at indexes 0, 1, 2 and so on in the kept array, e.g. the third one
        // collected goes to slot 2.
        JS_ElementObject_Set(kept, gathered++, &descriptor);
        RValue_Free(&nameValue);
        RValue_Free(&descriptor);
    }
    JS_PropertyIterator_Release(&it);
    return true;
}

// Defines the collected pairs in order; the first rejection throws TypeError "NoMessage".
bool DefineAll(ZKObjectBase* object, JS_PairList* list) {
    bool ok = true;
    // The loop stops at the first failure, so earlier pairs stay defined and later ones are never
    // tried.
    for (JSPairNode* node = list->head; node && ok; node = node->next)
        if (JS_DefineOwnProperty(object, RValue_GetCString(&node->first), &node->second, true) != 1) {
            JS_ThrowTypeError("NoMessage");
            ok = false;
        }
    // The list is cleared on success and on failure alike, so callers never clear it.
    JS_PairList_Clear(list, list->mode);
    return ok;
}

// Shared by Object.create and Object.defineProperties: converts properties to an object, collects
// every descriptor first, then defines them, so a bad descriptor anywhere leaves the target
// unchanged.
bool DefinePropertiesFrom(ZKObjectBase* object, const RValue* properties) {
    RValue wrapped = RValue_MakeUnset();
    // A value that cannot become an object throws before anything is collected.
    if (JS_ToObjectNoWrap(&wrapped, properties) != 0) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    JS_PairList list;
    RValue keptValue;
    ZKObjectBase* kept = JS_CreateArray(&keptValue, 0);
    // The kept array stays pushed through both phases; the && chain below has no early return, so
    // the pop always runs.
    OwnerStack_Push(kept);
    bool ok = CollectDescriptors(wrapped.pObj, &list, JS_ElementsOf(kept)) && DefineAll(object, &list);
    OwnerStack_Pop();
    return ok;
}

// Clears the given attribute bits of every own property (accessors included); false after a
// rejection (TypeError "NoMessage").
bool ClearAttributes(ZKObjectBase* object, uint32_t bits) {
    JSPropertyIterator it;
    // A mask of 0 walks every own property, enumerable or not.
    JS_PropertyIterator_Init(&it, object, 0);
    const char* name;
    bool ok = true;
    while (ok && JS_PropertyIterator_Next(&it, &name)) {
        RValue own;
        // Names the hooks do not report are skipped without failing.
        if (!OwnThroughHook(object, &own, name) || RValue_Kind(&own) == VALUE_UNSET) continue;
        RValue descriptor = own;
        // Example for freeze (bits = CONFIGURABLE|WRITABLE): flags
        // ENUMERABLE|WRITABLE|CONFIGURABLE become just ENUMERABLE; masking with JS_ATTR_ALL first
        // drops any bits that are not attributes.
        descriptor.flags = own.flags & JS_ATTR_ALL & ~bits;
        // Calls the default define directly instead of an object's defineOwnProperty hook.
        if (JS_DefineOwnPropertyDefault(object, name, &descriptor, true) != 1) {
            JS_ThrowTypeError("NoMessage");
            ok = false;
        }
    }
    JS_PropertyIterator_Release(&it);
    // Extensibility is cleared only when every property succeeded; after a failure the object
    // stays extensible, with the properties before the failing one already changed.
    if (ok) object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    return ok;
}

// isSealed (writable false) and isFrozen (writable true): only enumerable properties count.
bool IsLocked(ZKObjectBase* object, bool frozen) {
    JSPropertyIterator it;
    JS_PropertyIterator_Init(&it, object, JS_ATTR_ENUMERABLE);
    const char* name;
    bool locked = true;
    while (locked && JS_PropertyIterator_Next(&it, &name)) {
        RValue own;
        if (!OwnThroughHook(object, &own, name) || RValue_Kind(&own) == VALUE_UNSET) continue;
        // Any configurable property means the object is neither sealed nor frozen.
        if (own.flags & JS_ATTR_CONFIGURABLE) locked = false;
        else if (frozen && !JS_IsAccessor(&own) && (own.flags & JS_ATTR_WRITABLE)) locked = false;
    }
    JS_PropertyIterator_Release(&it);
    // Even with every property locked, an extensible object does not count; with no enumerable
    // properties the answer is just whether it is non-extensible.
    return locked && !object->IsExtensible();
}

// An Array of the own property names (all, or the enumerable ones), internal names skipped.
void NamesOf(RValue& result, ZKObjectBase* object, uint32_t mask) {
    JSPropertyIterator it;
    JS_PropertyIterator_Init(&it, object, mask);
    const char* name;
    uint32_t count = 0;
    while (JS_PropertyIterator_Next(&it, &name)) ++count;
    JS_PropertyIterator_Release(&it);
    RValue array = RValue_MakeUnset();
    ZKObjectBase* a = JS_CreateArray(&array, count);
    ZKObjectBase* elements = JS_ElementsOf(a);
    // The array is pushed while its element strings are created.
    OwnerStack_Push(a);
    JS_PropertyIterator_Init(&it, object, mask);
    for (uint32_t n = 0; JS_PropertyIterator_Next(&it, &name); ++n) {
        RValue text = RValue_MakeUnset();
        RValue_CreateString(&text, name);
        JS_ElementObject_Set(elements, n, &text);
        // Each name element is given every attribute.
        elements->slots[n].flags = JS_ATTR_ALL;
        RValue_Free(&text);
    }
    JS_PropertyIterator_Release(&it);
    OwnerStack_Pop();
    SetResult(result, array);
}

void AddMethod(ZKObjectBase* object, const char* name, JSNativeFunctionPtr function, int length) {
    // The method object is created here and handed straight to the property, with the shared
    // method attributes.
    object->AddObjectProperty(name, JS_CreateNativeFunction(function, length, false), kMethodFlags);
}
}  // namespace

// --- Object.prototype -----------------------------------------------------------------------------

void JS_Object_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = AsObject(self);
    // A null receiver or a missing className gives "[object ]"; the prototype made in
    // JS_Object_Init yields "[object [[Object]]]".
    std::string text = std::string("[object ") + (o && o->className ? o->className : "") + "]";
    RValue_Free(&result);
    RValue_CreateString(&result, text.c_str());
}

void JS_Object_ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = AsObject(self);
    RValue method;
    // Looks toString up on the receiver and calls that, so an overriding toString is what runs.
    JS_FindProperty(o, &method, "toString");
    if (RValue_Kind(&method) == VALUE_UNSET || !JS_IsCallable(&method)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // The call writes the result directly.
    JS_CallFunction(o, &result, static_cast<CScriptRef*>(method.pObj), 0, nullptr);
}

void JS_Object_ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    SetResult(result, RValue_MakeObject(AsObject(self)));
}

void JS_Object_HasOwnProperty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue undefined = RValue_MakeUndefined();
    std::string name;
    // A missing argument is converted as undefined, like any other value.
    if (NameOf(argc > 0 ? &args[0] : &undefined, &name) == 2) return;
    RValue own;
    bool has = OwnThroughHook(AsObject(self), &own, name.c_str()) && RValue_Kind(&own) != VALUE_UNSET;
    SetResult(result, RValue_MakeBool(has));
}

void JS_Object_IsPrototypeOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    bool found = false;
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].pObj)
        for (ZKObjectBase* o = args[0].pObj->prototype; o && !found; o = o->prototype) found = o == AsObject(self);
    SetResult(result, RValue_MakeBool(found));
}

void JS_Object_PropertyIsEnumerable(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue undefined = RValue_MakeUndefined();
    std::string name;
    if (NameOf(argc > 0 ? &args[0] : &undefined, &name) == 2) return;
    RValue own;
    bool enumerable = OwnThroughHook(AsObject(self), &own, name.c_str()) && RValue_Kind(&own) != VALUE_UNSET &&
                      RValue_Kind(&own) != VALUE_UNDEFINED && (own.flags & JS_ATTR_ENUMERABLE);
    // The answer is given as the real number 1 or 0.
    SetResult(result, RValue_MakeReal(enumerable ? 1 : 0));
}

// --- the constructor ------------------------------------------------------------------------------

void JS_Object_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : VALUE_UNDEFINED;
    // Object(), Object(undefined) and Object(null) each produce a new plain object.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
        RValue_Free(&result);
        JS_NewPlainObject(&result);
        return;
    }
    RValue converted = RValue_MakeUnset();
    // Every other value goes through the ToObject builtin, and a result that is not an object
    // throws.
    JS_ToObjectBuiltin(converted, self, other, argc, args);
    if (RValue_Kind(&converted) != VALUE_OBJECT) {
        RValue_Free(&converted);
        JS_ThrowTypeError("NoMessage");
        return;
    }
    SetResult(result, converted);
}

void JS_Object_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : VALUE_UNDEFINED;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        RValue converted = RValue_MakeUnset();
        // A return of 1 from F_JS_ToObject means the primitive could not be wrapped.
        if (F_JS_ToObject(&converted, &args[0]) == 1) {
            JS_ThrowTypeError("Could not convert argument to new Object");
            return;
        }
        SetResult(result, converted);
        return;
    }
    case VALUE_OBJECT:
        // An existing object is returned as is, so new Object(o) gives o back.
        if (args[0].pObj) {
            SetResult(result, RValue_MakeObject(args[0].pObj));
            return;
        }
        // A null object pointer joins undefined, null and the remaining kinds in making a new
        // plain object.
        [[fallthrough]];
    default:
        RValue_Free(&result);
        JS_NewPlainObject(&result);
    }
}

void JS_Object_GetPrototypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (ZKObjectBase* o = ObjectArgument(argc, args)) SetResult(result, RValue_MakeObject(o->prototype));
}

void JS_Object_GetOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue undefined = RValue_MakeUndefined();
    std::string name;
    int status = NameOf(argc > 1 ? &args[1] : &undefined, &name);
    if (status == 2) return;
    if (status == 1) {
        JS_ThrowTypeError("Could not convert property name to a string");
        return;
    }
    // Starts undefined so that an absent property is handed on as undefined to the conversion
    // below.
    RValue descriptor = RValue_MakeUndefined();
    JS_GetOwnProperty(o, &descriptor, name.c_str());
    RValue made = RValue_MakeUndefined();
    JS_FromPropertyDescriptor(&made, &descriptor);
    SetResult(result, made);
}

void JS_Object_GetOwnPropertyNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (ZKObjectBase* o = ObjectArgument(argc, args)) NamesOf(result, o, 0);
}

void JS_Object_Keys(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (ZKObjectBase* o = ObjectArgument(argc, args)) NamesOf(result, o, JS_ATTR_ENUMERABLE);
}

void JS_Object_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : VALUE_UNDEFINED;
    // The prototype argument must be null or a non-null object; anything else, a missing argument
    // included, throws.
    if (kind != VALUE_NULL && !(kind == VALUE_OBJECT && args[0].pObj)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue made;
    ZKObjectBase* object = JS_NewPlainObject(&made);
    object->prototype = kind == VALUE_OBJECT ? args[0].pObj : nullptr;
    // The new object stays pushed while its properties are defined, since descriptor getters may
    // run script.
    OwnerStack_Push(object);
    bool ok = argc < 2 || DefinePropertiesFrom(object, &args[1]);
    OwnerStack_Pop();
    // After a failure the result is not touched; the exception is already thrown.
    if (ok) SetResult(result, made);
}

void JS_Object_DefineProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue undefined = RValue_MakeUndefined();
    std::string name;
    int status = NameOf(argc > 1 ? &args[1] : &undefined, &name);
    if (status == 2) return;
    RValue descriptor = RValue_MakeUnset();
    // A failed name conversion, a descriptor that cannot be built and a rejected define all throw
    // the same TypeError.
    if (status == 1 || JS_ToPropertyDescriptor(&descriptor, argc > 2 ? &args[2] : &undefined) != 0 ||
        JS_DefineOwnProperty(o, name.c_str(), &descriptor, true) != 1) {
        RValue_Free(&descriptor);
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue_Free(&descriptor);
    SetResult(result, RValue_MakeObject(o));
}

void JS_Object_DefineProperties(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue undefined = RValue_MakeUndefined();
    // A missing second argument is passed as undefined, and DefinePropertiesFrom decides what that
    // means.
    if (DefinePropertiesFrom(o, argc > 1 ? &args[1] : &undefined)) SetResult(result, RValue_MakeObject(o));
}

void JS_Object_Seal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    // Seal clears only the configurable bit; ClearAttributes also makes the object non-extensible.
    if (o && ClearAttributes(o, JS_ATTR_CONFIGURABLE)) SetResult(result, RValue_MakeObject(o));
}

void JS_Object_Freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    // Freeze also clears writable, on data and accessor properties alike.
    if (o && ClearAttributes(o, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE)) SetResult(result, RValue_MakeObject(o));
}

void JS_Object_PreventExtensions(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (ZKObjectBase* o = ObjectArgument(argc, args)) {
        // Only the extensible flag changes; no property is touched.
        o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
        SetResult(result, RValue_MakeObject(o));
    }
}

void JS_Object_IsSealed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (ZKObjectBase* o = ObjectArgument(argc, args)) SetResult(result, RValue_MakeBool(IsLocked(o, false)));
}

void JS_Object_IsFrozen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (ZKObjectBase* o = ObjectArgument(argc, args)) SetResult(result, RValue_MakeBool(IsLocked(o, true)));
}

void JS_Object_IsExtensible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (ZKObjectBase* o = ObjectArgument(argc, args)) SetResult(result, RValue_MakeBool(o->IsExtensible()));
}

void JS_Object_Init() {
    RValue prototypeValue;
    ZKObjectBase* prototype = RValue_NewObject(&prototypeValue);
    // The className gives Object.prototype.toString its "[object [[Object]]]" text.
    prototype->className = "[[Object]]";
    // Object.prototype ends every prototype chain.
    prototype->prototype = nullptr;
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    // These hooks sit on the prototype, so OwnThroughHook finds them for any object whose chain
    // reaches it.
    prototype->getOwnProperty = JS_GetOwnPropertyDefault;
    prototype->deleteProperty = JS_DeletePropertyDefault;
    prototype->defineOwnProperty = JS_DefineOwnPropertyDefault;
    g_JSObjectPrototype = prototype;

    // Calling Object runs JS_Object_Call with a declared length of 1; new Object goes to the
    // construct hook set next.
    CScriptRef* constructor = JS_CreateNativeFunction(JS_Object_Call, 1, false);
    constructor->construct = JS_Object_Construct;
    // Links the constructor to its prototype object, with method attributes.
    if (RValue* link = constructor->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(prototype);
        link->flags = kMethodFlags;
    }
    prototype->AddObjectProperty("constructor", constructor, kMethodFlags);
    AddMethod(prototype, "toString", JS_Object_ToString, 0);
    AddMethod(prototype, "toLocaleString", JS_Object_ToLocaleString, 0);
    AddMethod(prototype, "valueOf", JS_Object_ValueOf, 0);
    AddMethod(prototype, "hasOwnProperty", JS_Object_HasOwnProperty, 0);
    AddMethod(prototype, "isPrototypeOf", JS_Object_IsPrototypeOf, 0);
    AddMethod(prototype, "propertyIsEnumerable", JS_Object_PropertyIsEnumerable, 0);

    // The constructor's own length property holds 1 with no attributes.
    constructor->AddRealProperty("length", 1, 0);
    AddMethod(constructor, "getPrototypeOf", JS_Object_GetPrototypeOf, 1);
    AddMethod(constructor, "getOwnPropertyDescriptor", JS_Object_GetOwnPropertyDescriptor, 2);
    AddMethod(constructor, "getOwnPropertyNames", JS_Object_GetOwnPropertyNames, 1);
    AddMethod(constructor, "create", JS_Object_Create, 2);
    AddMethod(constructor, "defineProperty", JS_Object_DefineProperty, 3);
    AddMethod(constructor, "defineProperties", JS_Object_DefineProperties, 2);
    AddMethod(constructor, "seal", JS_Object_Seal, 1);
    AddMethod(constructor, "freeze", JS_Object_Freeze, 1);
    AddMethod(constructor, "preventExtensions", JS_Object_PreventExtensions, 1);
    AddMethod(constructor, "isSealed", JS_Object_IsSealed, 1);
    AddMethod(constructor, "isFrozen", JS_Object_IsFrozen, 1);
    AddMethod(constructor, "isExtensible", JS_Object_IsExtensible, 1);
    AddMethod(constructor, "keys", JS_Object_Keys, 1);

    // The link is made here only when Function.prototype already exists.
    if (g_JSFunctionPrototype) g_JSFunctionPrototype->prototype = prototype;
    // The global Object property is added with no attributes.
    if (g_pGlobal) g_pGlobal->AddObjectProperty("Object", constructor, 0);
}
