#pragma once
// Keyboard and mouse state.

class IniFile;

// Clears all keyboard and mouse state.
void IO_Clear();

// Reads the "IO_VIRTUAL_BUTTONS" section of "options.ini". First form: virtual buttons do not exist
// yet, so nothing is read.
void IO_InitVirtualButtons(IniFile* ini);
