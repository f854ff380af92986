#pragma once
// Keyboard and mouse state.

class IniFile;

// Clears all keyboard and mouse state.
void IO_Clear();

// Reads the "IO_VIRTUAL_BUTTONS" section of "options.ini". First form: virtual buttons do not exist
// yet, so nothing is read.
void IO_InitVirtualButtons(IniFile* ini);

// Input start-up: the frame's input state zeroed and all input cleared.
void IO_Init();
// Before each frame: the raw input state the window's handlers wrote becomes the frame's.
void IO_CopyRawInput();
// Closes the input recording or playback file.
void IO_CloseRecording();
