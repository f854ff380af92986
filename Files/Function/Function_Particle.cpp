// The particle built-ins: thin readers over the particle module.
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Function/Function_Result.h"
#include "Particle/Particle_Main.h"

namespace {

ZK_BUILTIN(F_PartSystemAutomaticUpdate) {
    (void)result;
    Particle_SystemAutomaticUpdate(ZKGetInt32(args, 0), ZKGetBool(args, 1));
}

}  // namespace

void Function_Particle_Init() {
    static const FunctionRow kRows[] = {
        {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    };
    Function_AddRows(kRows, 1);
}
