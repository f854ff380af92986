// The flood fill's entry point. Until the fill is written it says so once on the console and changes
// nothing, so Shift with a tile selection neither places nor erases.
#include "editor/Editor_Fill.h"

#include "qvl_module.h"
#include "qvl_resources.h"

void editor::FloodFill(CInstance* self, CInstance* other, Fill) {
    static bool said = false;
    if (said) return;
    said = true;
    kit::Call(B::show_debug_message, self, other, kit::Value("not implemented: the editor's flood fill"));
}
