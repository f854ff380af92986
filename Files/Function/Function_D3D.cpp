#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Function/Function_Result.h"
#include "Graphics_API/GR_State.h"
#include "Services/RunSettings.h"

namespace {

// Alpha blending switch: render state 12 takes the argument as it is.
ZK_BUILTIN(F_EnableAlphaBlend) {
    (void)result;
    GR_Draw_EnableAlphaBlend(static_cast<uint32_t>(ZKGetInt32(args, 0)));
}

}  // namespace

// The family's other built-ins come with their subsystem; the older data's group keeps its
// alpha-blend switch under both names.
void Function_D3D_Init() {
    if (g_General.major <= 1) {
        Function_Add("Zeko_EnableAlphaBlend", F_EnableAlphaBlend, 1, 0);
        Function_Add("draw_enable_alphablend", F_EnableAlphaBlend, 1, 0);
    }
}
