#pragma once
// The list panel: a window whose entries are icon buttons in rows of 15 under its title strip, each
// reporting its own name; a click on any of them (CLOSE too) is heard once and closes the panel.
#include "kit/Kit.h"

namespace editor {

// The panel's Create: the window base's first (title, CLOSE), then frame `frame` of the window and
// one button per name, `name(i)` with frame i of `icons`, at (13 + 24 (i mod 15), 63 + 24 floor(i / 15)).
void BuildListPanel(CInstance* self, CInstance* other, int frame, int count, const char* (*name)(int), int icons);

}  // namespace editor
