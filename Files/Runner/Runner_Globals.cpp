#include "Runner/Runner_Globals.h"

#include "Code/Code_CompiledModule.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Extension/Extension_Main.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Error.h"
#include "Script/Script_Main.h"

void RunWide_Init() {
    Console_Init();
    Error_Init();
    VariableNames_Init(0, 0);
    Code_Init();
    Script_Init();
    Extension_Init();
}

void RunWide_Release() {
    Extension_Free();
    Script_Free();
    Code_Release();
    CompiledModule_Release();
    Function_FreeAll();
    Variable_BuiltIn_FreeAll();
    VariableNames_Release();
    Error_Release();
    Console_Release();
}
