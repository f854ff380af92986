#pragma once
// Drawing straight through the engine's drawing call, for handlers that draw many sprites a frame:
// the same as draw_sprite_ext through its B:: slot for the same values, without the function table
// and the script values a call builds. The call observer still sees it as that built-in.
#include <cstdint>

#include "Code/Code_CompiledModule.h"
#include "Code/Code_RValue.h"
#include "Function/Function_Draw.h"
#include "kit/Kit_Calls.h"

namespace kit {

// `builtin` is the module's draw_sprite_ext slot, named to the observer. The frame is taken whole
// (toward zero); a negative frame draws the instance's image_index.
inline void DrawSpriteExt(const CompiledBuiltin& builtin, CInstance* self, double sprite, double frame, double x, double y,
                          double xscale, double yscale, double angle, double colour, double alpha) {
    if (g_CallObserver) {
        RValue args[9] = {RValue_MakeReal(sprite), RValue_MakeReal(frame),  RValue_MakeReal(x),
                          RValue_MakeReal(y),      RValue_MakeReal(xscale), RValue_MakeReal(yscale),
                          RValue_MakeReal(angle),  RValue_MakeReal(colour), RValue_MakeReal(alpha)};
        RValue* ptrs[9];
        for (int i = 0; i < 9; ++i) ptrs[i] = &args[i];
        g_CallObserver(builtin, self, 9, ptrs);
    }
    F_DrawSpriteExt(self, Number_TruncInt32(sprite), Number_TruncInt32(frame), static_cast<float>(x), static_cast<float>(y),
                    static_cast<float>(xscale), static_cast<float>(yscale), static_cast<float>(angle),
                    static_cast<uint32_t>(Number_TruncInt64(colour)), static_cast<float>(alpha));
}

}  // namespace kit
