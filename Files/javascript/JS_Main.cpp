#include "javascript/JS_Main.h"

#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Boolean.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Date.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Function.h"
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
        const char* t = RValue_Kind(&text) == VALUE_STRING ? RValue_GetCString(&text) : nullptr;
        return t ? t : "";
    }
};

void JS_Print(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ArgumentText text(argc, args);
    if (dbg_output_csol) dbg_output_csol->Output("%s\n", text.c_str());
}

void JS_Fail(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ArgumentText text(argc, args);
    ZKError("%s", text.c_str());
}

void JS_NewQVLArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_Free(&result);
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pRefArray = RefDynamicArray_New(&result);
    for (int i = 0; i < argc; ++i) RValue_ArraySetInPlace(&result, &args[i], ArrayIndex_Pack(0, i));
}
}  // namespace

void JS_InitPrototypes() {
    // Function.prototype first: every native function made afterwards takes it as its prototype.
    JS_Function_Init();
    JS_Object_Init();
    JS_Array_Init();
    JS_String_Init();
    JS_Math_Init();
    JS_InitErrors();
    JS_Number_Init();
    JS_Date_Init();
    JS_RegExp_Init();
    JS_JSON_Init();
}

void JS_ForgetPrototypes() {
    g_JSObjectPrototype = nullptr;
    g_JSFunctionPrototype = nullptr;
    g_JSArrayPrototype = nullptr;
    g_JSStringPrototype = nullptr;
    g_JSNumberPrototype = nullptr;
    g_JSBooleanPrototype = nullptr;
    g_JSDatePrototype = nullptr;
    g_JSRegExpPrototype = nullptr;
    JS_ForgetErrorPrototypes();
}

void JS_CreateResourceObject() {}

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
