#include "IO/IO_Main.h"

// No keyboard or mouse state is kept yet.
void IO_Clear() {}

void IO_InitVirtualButtons(IniFile*) {}
