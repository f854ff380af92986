#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Function/Function_Result.h"
#include "Runner/Runner_Error.h"
#include "Runner/Runner_General.h"
#include "Support/Host/Support_DLLM.h"
#include "Variable/Variable_ByName.h"

namespace {

ZK_BUILTIN(F_VariableGlobalExists) {
    ZKStringArg name = ZKGetString(args, 0);
    bool exists = Variable_GlobalExists(name.c_str());
    RValue_Free(&result);
    result = RValue_MakeBool(exists);
}

ZK_BUILTIN(F_VariableGlobalGet) {
    ZKStringArg name = ZKGetString(args, 0);
    Variable_GlobalGet(name.c_str(), &result);
}

ZK_BUILTIN(F_VariableGlobalSet) {
    ZKStringArg name = ZKGetString(args, 0);
    Variable_GlobalSet(name.c_str(), &args[1]);
}

// --- external library calls ---

// The last step of every define form: the index, or -1 with the non-fatal report.
void DefineResult(RValue& result, const char* library, const char* function, int n, const int* kinds, bool text) {
    int index = DLL_Define(library, function, 0, n, kinds, text);
    if (index < 0) Error_Report("Error defining an external function.", false);
    Function_SetReal(result, index);
}

void ExternalDefine(RValue& result, int argc, RValue* args) {
    Function_SetReal(result, -1);
    int n = argc >= 5 ? ZKGetInt32(args, 4) : -1;
    if (argc < 5 || argc != n + 5) {
        Error_Report("Wrong number of arguments to external_define()", false);
        return;
    }
    if (n > DLL_MAX_ARGUMENTS) {
        Error_Report("DLL functions can have at most 16 arguments", false);
        return;
    }
    int kinds[DLL_MAX_ARGUMENTS] = {};
    for (int i = 0; i < n; ++i) kinds[i] = ZKGetInt32(args, 5 + i) == DLL_KIND_TEXT ? DLL_KIND_TEXT : DLL_KIND_REAL;
    for (int i = 0; n > 4 && i < n; ++i) {
        if (ZKGetInt32(args, 5 + i) != DLL_KIND_REAL) {
            Error_Report("DLL functions with more than 4 arguments cannot have string arguments", false);
            return;
        }
    }
    ZKStringArg library = ZKGetString(args, 0);
    ZKStringArg function = ZKGetString(args, 1);
    DefineResult(result, library.c_str(), function.c_str(), n, kinds, ZKGetInt32(args, 3) == DLL_KIND_TEXT);
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ExternalDefine(result, argc, args);
}

// external_define0 to 4: library, name, one kind per argument, result kind.
template <int N>
void F_ExternalDefineN(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int kinds[DLL_MAX_ARGUMENTS] = {};
    for (int i = 0; i < N; ++i) kinds[i] = ZKGetInt32(args, 2 + i) == DLL_KIND_TEXT ? DLL_KIND_TEXT : DLL_KIND_REAL;
    ZKStringArg library = ZKGetString(args, 0);
    ZKStringArg function = ZKGetString(args, 1);
    DefineResult(result, library.c_str(), function.c_str(), N, kinds, ZKGetInt32(args, 2 + N) == DLL_KIND_TEXT);
}

// external_define5 to 8: all arguments real; library, name, result kind.
template <int N>
void F_ExternalDefineReals(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int kinds[DLL_MAX_ARGUMENTS] = {};
    ZKStringArg library = ZKGetString(args, 0);
    ZKStringArg function = ZKGetString(args, 1);
    DefineResult(result, library.c_str(), function.c_str(), N, kinds, ZKGetInt32(args, 2) == DLL_KIND_TEXT);
}

void F_ExternalCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int index = argc > 0 ? ZKGetInt32(args, 0) : -1;
    if (index < 0) {
        Function_SetReal(result, -1);
        return;
    }
    DLL_Call(index, argc - 1, args + 1, &result);
}

template <int N>
void F_ExternalCallN(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DLL_Call(ZKGetInt32(args, 0), N, args + 1, &result);
}

ZK_BUILTIN(F_ExternalFree) {
    ZKStringArg library = ZKGetString(args, 0);
    DLL_Free(library.c_str());
}

void AddExternalFunctions() {
    Function_Add("external_define", F_ExternalDefine, -1, 1);
    Function_Add("external_call", F_ExternalCall, -1, 1);
    Function_Add("external_free", F_ExternalFree, 1, 1);
    Function_Add("external_define0", F_ExternalDefineN<0>, 3, 1);
    Function_Add("external_call0", F_ExternalCallN<0>, 1, 1);
    Function_Add("external_define1", F_ExternalDefineN<1>, 4, 1);
    Function_Add("external_call1", F_ExternalCallN<1>, 2, 1);
    Function_Add("external_define2", F_ExternalDefineN<2>, 5, 1);
    Function_Add("external_call2", F_ExternalCallN<2>, 3, 1);
    Function_Add("external_define3", F_ExternalDefineN<3>, 6, 1);
    Function_Add("external_call3", F_ExternalCallN<3>, 4, 1);
    Function_Add("external_define4", F_ExternalDefineN<4>, 7, 1);
    Function_Add("external_call4", F_ExternalCallN<4>, 5, 1);
    Function_Add("external_define5", F_ExternalDefineReals<5>, 3, 1);
    Function_Add("external_call5", F_ExternalCallN<5>, 6, 1);
    Function_Add("external_define6", F_ExternalDefineReals<6>, 3, 1);
    Function_Add("external_call6", F_ExternalCallN<6>, 7, 1);
    Function_Add("external_define7", F_ExternalDefineReals<7>, 3, 1);
    Function_Add("external_call7", F_ExternalCallN<7>, 8, 1);
    Function_Add("external_define8", F_ExternalDefineReals<8>, 3, 1);
    Function_Add("external_call8", F_ExternalCallN<8>, 9, 1);
}

}  // namespace

// The family's other built-ins come with their subsystems.
void Function_Misc_Init() {
    if (!g_General.externalCallsDisabled) AddExternalFunctions();
    Function_Add("variable_global_exists", F_VariableGlobalExists, 1, 0);
    Function_Add("variable_global_get", F_VariableGlobalGet, 1, 0);
    Function_Add("variable_global_set", F_VariableGlobalSet, 2, 0);
}
