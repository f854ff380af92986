#pragma once
// What the editor's placeholders and the placement cursor share: the drawing of an editor look, and
// the cell key under which a section's entry maps hold what stands on a cell.
#include <string>

#include "kit/Kit.h"

namespace editor {

// The look its look script gave the instance: the main sprite at x + `x_offset`, y + `y_offset`,
// scaled by `x_direct`, `y_direct`, then the `a_l` parts of `a_s`. A main sprite or a part that
// names no sprite is not drawn; with `outline`, a missing main sprite shows as a red outline of the
// instance's cell instead.
void DrawLook(CInstance* self, CInstance* other, bool outline);

// The key of the cell whose top-left corner is (x, y): "column,row" as the engine's `string` writes
// the numbers x / 16 and y / 16.
std::string CellKey(CInstance* self, CInstance* other, double x, double y);

}  // namespace editor
