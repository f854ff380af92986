/*
 * Builds Function.prototype and the Function constructor and implements toString, apply, call and
 * bind plus the instanceof test. apply, call and bind first accept only function-kind objects as
 * this, then derive the callee's this from argument 0, and call through JS_CallFunction or, for
 * bind, copy the target into a new function object. Init must build the prototype first: the
 * constructor links to it, and its methods hang on it.
 */
#include "javascript/JS_Function.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"
#include "Script/Script_Class.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Object.h"

namespace {
// Configurable and writable, with no other attribute.
constexpr uint32_t kMethodFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
// More arguments than any call passes; apply refuses an array-like longer than this.
constexpr double kMaxApplyArguments = 65535;

ZKObjectBase* AsObject(CInstance* i) { return reinterpret_cast<ZKObjectBase*>(i); }

CScriptRef* CallableThis(CInstance* self) {
    ZKObjectBase* o = AsObject(self);
    // Only objects of the function kind count; null makes each caller throw TypeError.
    return o && o->objectKind == OBJECT_KIND_FUNCTION ? static_cast<CScriptRef*>(o) : nullptr;
}

// The this of apply, call and bind: an object as given, a primitive's wrapper, else the global
// object. A wrapper made here is kept in *made for the caller to release.
ZKObjectBase* ThisFor(int argc, RValue* args, RValue* made) {
    *made = RValue_MakeUnset();
    // With no argument the global object is used.
    if (argc < 1) return g_pGlobal;
    const RValue* v = &args[0];
    if (RValue_Kind(v) == VALUE_OBJECT && v->pObj) return v->pObj;
    // A primitive gets a wrapper made by F_JS_ToObject; anything else, including a failed
    // conversion, gives the global object.
    if (JS_IsPrimitive(v) && F_JS_ToObject(made, v) == 0 && RValue_Kind(made) == VALUE_OBJECT) return made->pObj;
    return g_pGlobal;
}

void AddMethod(ZKObjectBase* object, const char* name, JSNativeFunctionPtr function, int length) {
    // Each method is a new native function object that carries the given length.
    object->AddObjectProperty(name, JS_CreateNativeFunction(function, length, false), kMethodFlags);
}
}  // namespace

// Answers 1 when the function's linked prototype lies on the value's prototype chain, 0 when the
// value is not an object or no link matches, and 2 when no object link is found.
int JS_Function_HasInstance(ZKObjectBase* function, const RValue* value) {
    if (RValue_Kind(value) != VALUE_OBJECT || !value->pObj) return 0;
    RValue* link = function->slots ? nullptr : function->GetSlot(JS_SLOT_LINK);
    if (!link || RValue_Kind(link) != VALUE_OBJECT || !link->pObj) return 2;
    // The walk starts at the value's prototype, not at the value itself.
    for (ZKObjectBase* o = value->pObj->prototype; o; o = o->prototype)
        if (o == link->pObj) return 1;
    return 0;
}

// Calling Function.prototype itself gives undefined.
void JS_FunctionPrototype_Call(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_MakeUndefined();
}

// Leaves result as the caller passed it.
void JS_Function_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// The getter and setter of a bound function's "caller" and "arguments".
void JS_ThrowTypeErrorStub(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowTypeError("NoMessage"); }

void JS_Function_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = AsObject(self);
    // Only className "Function" qualifies; Function.prototype is named "[[Function]]" and throws
    // here.
    if (!o || !o->className || std::strcmp(o->className, "Function") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    auto* function = static_cast<CScriptRef*>(o);
    char text[1024];
    // Script functions show their code's name (code named "foo" gives "function foo() {}");
    // natives show the address of their native entry.
    if (function->code) {
        const char* name = function->code->GetName();
        std::snprintf(text, sizeof text, "function %s() {}", name ? name : "");
    } else {
        std::snprintf(text, sizeof text, "function %p() {}", reinterpret_cast<void*>(function->nativeFunction));
    }
    RValue_Free(&result);
    RValue_CreateString(&result, text);
}

void JS_Function_Apply(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* function = CallableThis(self);
    if (!function) {
        JS_ThrowTypeError("Using Function.prototype.apply on a non-callable object");
        return;
    }
    RValue made;
    ZKObjectBase* thisObject = ThisFor(argc, args, &made);
    // A wrapper made for a primitive this lies nowhere else while the list's length and elements are
    // read, which may run script that collects.
    HoldValues held(thisObject, nullptr, 0);
    const RValue* list = argc > 1 ? &args[1] : nullptr;
    uint32_t kind = list ? RValue_Kind(list) : VALUE_UNDEFINED;
    // An undefined or null list means a call with no arguments.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
        JS_CallFunction(thisObject, &result, function, 0, nullptr);
    } else if (kind == VALUE_OBJECT && list->pObj) {
        RValue lengthValue, number = RValue_MakeUnset();
        JS_GetProperty(list->pObj, &lengthValue, "length");
        // A failed conversion or a non-real result counts as a length of 0.
        double n = F_JS_ToNumber(&number, &lengthValue) == 0 && RValue_Kind(&number) == VALUE_REAL ? number.val : 0;
        // The count comes from the script: anything but a non-negative finite number is none, and a
        // count no call could take is refused before anything is allocated.
        n = std::isfinite(n) && n > 0 ? std::trunc(n) : 0;
        // For example, a length of 3.7 gives 3, -1 and NaN give 0, and 70000 throws RangeError.
        if (n > kMaxApplyArguments) {
            JS_ThrowRangeError("NoMessage");
        } else {
            int count = static_cast<int>(n);
            // Zeroed: numbers 0 until read. Held while the reads run getters, whose script may collect
            // what the block alone keeps.
            auto* block = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * (count > 0 ? count : 1)));
            HoldValues gathered(nullptr, block, count);
            for (int i = 0; i < count; ++i) {
                char name[16];
                // Elements are read by their index names "0", "1" and so on.
                std::snprintf(name, sizeof name, "%d", i);
                RValue element;
                JS_GetProperty(list->pObj, &element, name);
                RValue_Copy(&block[i], &element);
            }
            JS_CallFunction(thisObject, &result, function, count, block);
            // The copies in the block are released after the call returns, whatever the call did.
            for (int i = 0; i < count; ++i) RValue_Free(&block[i]);
            MM_Free(block);
        }
    } else {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
    }
    // The wrapper made for a primitive this is released last, after its only user is done.
    RValue_Free(&made);
}

void JS_Function_CallMethod(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* function = CallableThis(self);
    if (!function) {
        JS_ThrowTypeError("Using Function.prototype.call on a non-callable object");
        return;
    }
    RValue made;
    ZKObjectBase* thisObject = ThisFor(argc, args, &made);
    // Arguments after the first are passed through; with fewer than two arguments the call gets
    // none.
    JS_CallFunction(thisObject, &result, function, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
    RValue_Free(&made);
}

void JS_Function_Bind(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* target = CallableThis(self);
    if (!target) {
        JS_ThrowTypeError("Using Function.prototype.bind on a non-callable object");
        return;
    }
    RValue boundValue;
    CScriptRef* bound = RValue_NewScriptRef(&boundValue);
    // Held on the owner stack while the accessor, the length and the argument array are made.
    OwnerStack_Push(bound);
    // Starts with the target's own properties, so the "length" read below is the target's.
    bound->CopySlotMap(target);
    bound->objectKind = OBJECT_KIND_FUNCTION;
    bound->className = target->className;
    bound->prototype = target->prototype;
    bound->flags = target->flags | OBJECT_FLAG_EXTENSIBLE;
    bound->getOwnProperty = target->getOwnProperty;
    bound->deleteProperty = target->deleteProperty;
    bound->defineOwnProperty = target->defineOwnProperty;
    bound->hasInstance = target->hasInstance;
    bound->construct = target->construct;
    bound->code = target->code;
    bound->nativeFunction = target->nativeFunction;
    // The target's scope is shared with a copied reference, and its store is reported to the
    // collector.
    RValue_Copy(&bound->scope, &target->scope);
    if (RValue_Kind(&bound->scope) == VALUE_OBJECT && bound->scope.pObj) GC_WriteBarrier(bound, bound->scope.pObj);

    CScriptRef* stub = JS_CreateNativeFunction(JS_ThrowTypeErrorStub, 0, false);
    // One accessor whose getter and setter both throw TypeError, used for both properties below.
    RValue thrower = RValue_MakeObject(JS_CreateAccessorOf(stub, stub));
    thrower.flags = 0;
    bound->AddProperty("caller", &thrower, 0);
    bound->AddProperty("arguments", &thrower, 0);

    const int k = argc > 1 ? argc - 1 : 0;
    // Only a target with a set "length" gets a new one: target length 3 with bind(o, a) gives k =
    // 1 and length 2, and more bound arguments than that clamp it to 0.
    if (RValue* length = bound->FindSlotByName("length"); length && RValue_Kind(length) != VALUE_UNSET) {
        RValue n = RValue_MakeUnset();
        F_JS_ToInt32(&n, length);
        double left = n.val - k;
        bound->AddRealProperty("length", left > 0 ? left : 0, 0);
    }
    RValue made;
    ZKObjectBase* thisObject = ThisFor(argc, args, &made);
    bound->boundThis = RValue_MakeObject(thisObject);
    if (thisObject) GC_WriteBarrier(bound, thisObject);
    RValue boundArgs = RValue_MakeUnset();
    // The bound arguments, those after the first, are kept as an array in "[[BoundArgs]]"; with
    // none it is an empty array.
    JS_Array_Construct(boundArgs, nullptr, nullptr, k, k > 0 ? args + 1 : nullptr);
    bound->AddProperty("[[BoundArgs]]", &boundArgs, 0);
    RValue_Free(&made);
    OwnerStack_Pop();
    RValue_Free(&result);
    // result takes over boundValue's reference once the owner stack no longer holds the object.
    result = boundValue;
}

void JS_Function_Init() {
    RValue prototypeValue;
    CScriptRef* prototype = RValue_NewScriptRef(&prototypeValue);
    prototype->className = "[[Function]]";
    prototype->objectKind = OBJECT_KIND_FUNCTION;
    prototype->prototype = nullptr;   // Object.prototype, once it exists
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->getOwnProperty = JS_GetOwnPropertyDefault;
    prototype->deleteProperty = JS_DeletePropertyDefault;
    prototype->defineOwnProperty = JS_DefineOwnPropertyDefault;
    // Called directly, Function.prototype returns undefined.
    prototype->nativeFunction = JS_FunctionPrototype_Call;
    g_JSFunctionPrototype = prototype;

    RValue constructorValue;
    CScriptRef* constructor = RValue_NewScriptRef(&constructorValue);
    constructor->className = "Function";
    constructor->objectKind = OBJECT_KIND_FUNCTION;
    constructor->prototype = prototype;
    constructor->flags |= OBJECT_FLAG_EXTENSIBLE;
    constructor->getOwnProperty = JS_GetOwnPropertyDefault;
    constructor->deleteProperty = JS_DeletePropertyDefault;
    constructor->defineOwnProperty = JS_DefineOwnPropertyDefault;
    // Calling or constructing Function does nothing here and leaves result as passed.
    constructor->nativeFunction = JS_Function_Nothing;
    constructor->construct = JS_Function_Nothing;
    constructor->hasInstance = JS_Function_HasInstance;
    constructor->AddRealProperty("length", 0, 0);
    // The constructor's link slot points to Function.prototype, the object its hasInstance
    // compares prototype chains against.
    if (RValue* link = constructor->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(prototype);
        link->flags = kMethodFlags;
    }

    AddMethod(prototype, "toString", JS_Function_ToString, 0);
    AddMethod(prototype, "apply", JS_Function_Apply, 1);
    AddMethod(prototype, "call", JS_Function_CallMethod, 1);
    AddMethod(prototype, "bind", JS_Function_Bind, 1);
    prototype->AddRealProperty("length", 0, 0);
    prototype->AddObjectProperty("constructor", constructor, 0);
    // Without a global object the constructor is reachable only as the prototype's "constructor".
    if (g_pGlobal) g_pGlobal->AddObjectProperty("Function", constructor, 0);
}
