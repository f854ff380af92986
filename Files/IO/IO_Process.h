#pragma once
// Other programs, for execute_program and execute_shell: each starts from an argument vector, never
// through a shell, so the texts a game passes cannot change what runs.

// Starts the program with the arguments (split into words) in the folder; with wait, returns when it
// has ended, keeping the window's messages flowing. False when it cannot start.
bool Process_Run(const char* program, const char* arguments, const char* folder, bool wait);
// Opens a document, URL or program with the desktop's opener ("xdg-open"); a file of the save area or
// the game folder is passed by its full path. The parameters are not passed on. False when not started.
bool Shell_Open(const char* file, const char* parameters, const char* folder);
