#include "IO/IO_Main.h"

#include "IO/IO_Window.h"

// The only keyboard and mouse state so far is what the window's input handlers record.
void IO_Clear() { IO_Window_ClearInput(); }

void IO_InitVirtualButtons(IniFile*) {}
