#pragma once
// Other programs, for execute_program and execute_shell. Off by default: only programs named in the
// runner's allowlist start, each from an argument vector, never through a shell.

// The allowlist: program names separated by commas or blanks; empty (the default) allows none.
void Process_SetAllowedPrograms(const char* names);
bool Process_IsAllowed(const char* program);
// Starts the program with the arguments (split into words) in the folder; with wait, returns when it
// has ended, keeping the window's messages flowing. False when it is not allowed or cannot start.
bool Process_Run(const char* program, const char* arguments, const char* folder, bool wait);
// Opens a file of the save area or the game folder with the desktop's opener ("xdg-open", which must
// be allowed). The parameters are not passed on. False when not allowed, not found or not started.
bool Shell_Open(const char* file, const char* parameters, const char* folder);
