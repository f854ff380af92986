#pragma once
// Shift with the arrows resizes the section being edited: Right and Down add a column or a row,
// Left and Up take the last one away while it is empty and the section stays at least 24 x 14.
#include "kit/Kit.h"

namespace editor {

// The resize keys of one end step of the controller (`self`), run while Shift is held.
void ResizeKeys(CInstance* self, CInstance* other);

}  // namespace editor
