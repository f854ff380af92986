#pragma once
// The flood fill of a tile selection (Shift with either button on the placement cursor): placing
// fills the free cells connected to the cursor's cell, erasing takes the connected cells that hold
// the same tile as it, the cursor's own entry included.
#include "kit/Kit.h"

namespace editor {

enum class Fill { Place, Erase };

// Runs on the cursor (`self`), from its cell, with its selection and `current_map`.
void FloodFill(CInstance* self, CInstance* other, Fill variant);

// The same fill spread by `obj_editor_fill_tool` instances walked with `with`: the same calls in the
// same order, much slower on long sections. Kept to check the fill against.
void FloodFillWithMarkers(CInstance* self, CInstance* other, Fill variant);

}  // namespace editor
