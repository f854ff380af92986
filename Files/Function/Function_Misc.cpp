#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Function/Function_Result.h"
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

}  // namespace

// The family's other built-ins come with their subsystems.
void Function_Misc_Init() {
    Function_Add("variable_global_exists", F_VariableGlobalExists, 1, 0);
    Function_Add("variable_global_get", F_VariableGlobalGet, 1, 0);
    Function_Add("variable_global_set", F_VariableGlobalSet, 2, 0);
}
