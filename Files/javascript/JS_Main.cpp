/*
 * Brings up the script-object runtime. JS_InitPrototypes builds Function.prototype, then the
 * global object, then each other built-in in a fixed order. JS_InitGlobalObject fills the global
 * and builds "qv", which exposes the engine's functions, constants and built-in variables. The
 * prototype pointers and qv are roots that JS_MarkKeptObjects marks and JS_ForgetPrototypes
 * clears. JS_CreateResourceObject turns the kinds stored by JS_SetResourceKinds into the global
 * "resource" object, and Function_JS_Init registers the runtime's helper functions in the engine's
 * function table.
 */
#include "javascript/JS_Main.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_Variable.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Boolean.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Date.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Function.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Json.h"
#include "javascript/JS_Math.h"
#include "javascript/JS_Number.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_Object_Proto.h"
#include "javascript/JS_RegExp.h"
#include "javascript/JS_String.h"

namespace {
// Argument 0's text (strings as they are, other values converted), or "" without one.
struct ArgumentText {
    RValue text = RValue_MakeUnset();
    ArgumentText(int argc, RValue* args) {
        if (argc > 0) F_JS_ToString(&text, &args[0]);
    }
    ~ArgumentText() { RValue_Free(&text); }
    const char* c_str() const {
        // No argument, or a conversion that did not give a string, reads as the empty string.
        const char* t = RValue_Kind(&text) == VALUE_STRING ? RValue_GetCString(&text) : nullptr;
        return t ? t : "";
    }
};

void JS_Print(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ArgumentText text(argc, args);
    // Output happens only when the console exists.
    if (dbg_output_csol) dbg_output_csol->Output("%s\n", text.c_str());
}

void JS_Fail(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ArgumentText text(argc, args);
    // The text goes in as an argument, not as the format, so a % in it prints as is.
    ZKError("%s", text.c_str());
}

void JS_NewQVLArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_Free(&result);
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pRefArray = RefDynamicArray_New(&result);
    // Each argument is stored at row 0, index i, in order.
    for (int i = 0; i < argc; ++i) RValue_ArraySetInPlace(&result, &args[i], ArrayIndex_Pack(0, i));
}
}  // namespace

ZKObjectBase* g_JSQVObject = nullptr;

namespace {
std::vector<JSResourceKind> g_resourceKinds;

}  // namespace

void JS_InitPrototypes() {
    // Function.prototype first: every native function made afterwards takes it as its prototype.
    JS_Function_Init();
    JS_InitGlobalObject();
    JS_Object_Init();
    JS_Array_Init();
    JS_String_Init();
    JS_Math_Init();
    JS_InitBoolean();
    JS_InitErrors();
    JS_Number_Init();
    JS_Date_Init();
    JS_RegExp_Init();
    JS_JSON_Init();
}

void JS_InitGlobalObject() {
    ZKObjectBase* global = g_pGlobal;
    if (!global) return;
    RValue undefined = RValue_MakeUndefined();
    // undefined, NaN and Infinity get attribute flags 0.
    global->AddProperty("undefined", &undefined, 0);
    global->AddRealProperty("NaN", NAN, 0);
    global->AddRealProperty("Infinity", INFINITY, 0);
    static const struct {
        const char* name;
        JSNativeFunctionPtr function;
    } kGlobalFunctions[] = {
        {"isNaN", JS_IsNaN},
        {"isFinite", JS_IsFinite},
        {"parseInt", JS_ParseInt},
        {"parseFloat", JS_ParseFloat},
        {"decodeURI", JS_Unimplemented},
        {"decodeURIComponent", JS_Unimplemented},
        {"encodeURI", JS_Unimplemented},
        {"encodeURIComponent", JS_Unimplemented},
    };
    // The global functions are configurable and writable but not enumerable.
    for (const auto& f : kGlobalFunctions)
        JS_AddMethod(global, f.name, f.function, 0, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    // Object.prototype does not exist yet: both objects keep a null prototype.
    JS_MakePlainObject(global);

    RValue qvValue;
    ZKObjectBase* qv = RValue_NewObject(&qvValue);
    JS_MakePlainObject(qv);
    // Kept in g_JSQVObject so JS_MarkKeptObjects marks it.
    g_JSQVObject = qv;
    for (int i = 0, n = Function_Count(); i < n; ++i) {
        const FunctionEntry* entry = Function_Entry(i);
        // Each entry of the engine's function table becomes a native function on qv that cannot be
        // constructed, with the entry's argument count as its length.
        qv->AddObjectProperty(entry->name, JS_CreateNativeFunction(entry->function, entry->argc, false),
                              JS_ATTR_ENUMERABLE);
    }
    // A copy taken now: the game's own constants come later and are not on qv.
    for (int32_t i = 0, n = Code_Constant_Count(); i < n; ++i) {
        const char* name = Code_Constant_NameAt(i);
        // The constant named "global" is left out of qv.
        if (std::strcmp(name, "global") != 0) qv->AddProperty(name, Code_Constant_ValueAt(i), JS_ATTR_ENUMERABLE);
    }
    for (int i = 0, n = Variable_BuiltIn_Count(); i < n; ++i) {
        const RVariableRoutine* v = Variable_BuiltIn_Entry(i);
        // Only names Variable_IsBuiltInName accepts become accessors, built from the variable's
        // getter and setter.
        if (!Variable_IsBuiltInName(v->name)) continue;
        qv->AddObjectProperty(v->name,
                              JS_CreateAccessor(reinterpret_cast<void*>(v->getter), reinterpret_cast<void*>(v->setter)),
                              JS_ATTR_ENUMERABLE);
    }
    global->AddObjectProperty("qv", qv, JS_ATTR_ENUMERABLE);
    // The global object refers to itself through "global".
    global->AddObjectProperty("global", global, JS_ATTR_ENUMERABLE);
    // global's scopeLink points at qv and qv's is null, so the chain from global ends at qv.
    global->scopeLink = qv;
    qv->scopeLink = nullptr;
}

void JS_ForgetPrototypes() {
    // The pointers are cleared, not freed.
    g_JSObjectPrototype = nullptr;
    g_JSFunctionPrototype = nullptr;
    g_JSArrayPrototype = nullptr;
    g_JSStringPrototype = nullptr;
    g_JSNumberPrototype = nullptr;
    g_JSBooleanPrototype = nullptr;
    g_JSDatePrototype = nullptr;
    g_JSRegExpPrototype = nullptr;
    g_JSQVObject = nullptr;
    JS_ForgetErrorPrototypes();
}

void JS_MarkKeptObjects(uint32_t* bits, int32_t bitCount) {
    // Null entries, as after JS_ForgetPrototypes, are skipped.
    for (ZKObjectBase* kept : {g_JSObjectPrototype, g_JSFunctionPrototype, g_JSArrayPrototype, g_JSStringPrototype,
                               g_JSNumberPrototype, g_JSBooleanPrototype, g_JSDatePrototype, g_JSRegExpPrototype,
                               g_JSQVObject})
        if (kept) kept->Mark(bits, bitCount);
    JS_MarkErrorPrototypes(bits, bitCount);
}

// The kinds are copied, so the caller's array need not outlive the call.
void JS_SetResourceKinds(const JSResourceKind* kinds, int count) { g_resourceKinds.assign(kinds, kinds + count); }

void JS_CreateResourceObject() {
    if (!g_pGlobal) return;
    RValue value;
    ZKObjectBase* resources = JS_NewPlainObject(&value);
    for (const JSResourceKind& kind : g_resourceKinds) {
        // For a kind with count 3 whose index 1 does not exist, the names of indices 0 and 2 are
        // added with values 0 and 2.
        for (int i = 0, n = kind.count(); i < n; ++i)
            if (kind.exists(i)) resources->AddRealProperty(kind.name(i), i, JS_ATTR_ENUMERABLE);
    }
    g_pGlobal->AddObjectProperty("resource", resources, JS_ATTR_ENUMERABLE);
}

void Function_JS_Init() {
    // The table's names, counts and order are read by the debugger's name list: they are fixed.
    static const FunctionRow kRows[] = {
        {"$PRINT", JS_Print, 1},
        {"$FAIL", JS_Fail, 1},
        {"$ERROR", JS_Fail, 1},
        {"ERROR", JS_Fail, 1},
        {"testFailed", JS_Fail, 1},
        {"@@typeof@@", JS_TypeOf, 1},
        {"@@new@@", JS_New, 1},
        {"@@delete@@", JS_Delete, 1},
        {"@@try_hook@@", JS_TryHook, 2},
        {"@@try_unhook@@", JS_TryUnhook, 0},
        {"@@throw@@", JS_Throw, 1},
        {"@@finish_catch@@", JS_FinishCatch, 0},
        {"@@finish_finally@@", JS_FinishFinally, 0},
        {"@@script_ref@@", JS_ScriptRef, 0},
        {"@@instanceof@@", JS_InstanceOf, 2},
        {"@@This@@", JS_This, 0},
        {"@@Null@@", JS_Null, 0},
        {"@@Other@@", JS_Other, 0},
        {"@@GlobalScope@@", JS_GlobalScope, 0},
        {"@@NewQVLArray@@", JS_NewQVLArray, 0},
        {"@@NewArray@@", JS_NewArray, 0},
        {"@@NewObject@@", JS_NewObject, 0},
        {"@@NewProperty@@", JS_NewProperty, 0},
        {"@@ForInIterator@@", JS_ForInIterator, 0},
        {"@@ForInIteratorGetNext@@", JS_ForInIteratorGetNext, 0},
        {"@@ForInIteratorDelete@@", JS_ForInIteratorDelete, 0},
    };
    Function_AddRows(kRows, 1);
}
