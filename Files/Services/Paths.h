#pragma once
// Folders the runner works with: the executable's path and the save area. The save area is
// "$XDG_DATA_HOME/<save-folder name>/" (or "~/.local/share/<save-folder name>/"); the name comes from
// the general chunk's game name or from a launch request, reduced to one safe path component.
#include <cstddef>

// Reduces a name to one path component: '/', '\' and control characters become '_', the result is
// cut to 255 bytes at a character boundary, and ".", ".." or nothing left give "". Writes at most
// size - 1 bytes and a terminator.
void Runner_SafeFolderName(const char* name, char* out, size_t size);

// Sets the save-folder name (reduced as above). A save prefix already cached (one a launch request
// carried) stays in force.
void Runner_SetSaveFolderName(const char* name);
const char* Runner_GetSaveFolderName();  // "" when none

// The save area with its trailing '/', computed once and cached ("SavePrePend = %s\n" on the debug
// console); "" when the save-folder name is empty or no base folder is known (nothing is cached then).
const char* Platform_GetSavePrePend();
// Replaces the cached save prefix (a launched game carries its own); null or "" clears it.
void Runner_SetSavePrePend(const char* prefix);

// The program's own path ("/proc/self/exe" resolved), or "" when it cannot be read.
const char* Platform_GetExecutablePath();

// The game's folder: the game file path up to its last '/' (or, without one, its last '\') with a
// '/' after it; the whole path when it has neither; "" without a game file path. Computed once per
// pass.
const char* Platform_GetGameDirectory();

// End of a pass: forgets the game folder and the executable path. The save prefix and the save-folder
// name stay: the next pass's relaunch decides them.
void Runner_PathsReleasePass();
// Frees the cached paths and the save-folder name.
void Runner_PathsRelease();

// The working folder (the working_directory variable): the game path up to and including its last
// '/' (or, when it has none, its last '\'); empty for a path without one or whose separator is its
// first character. Only the first call of a run sets it; later calls change nothing until the
// release, which the built-in variables' release calls.
void Variable_BuiltIn_SetWorkingDirectory(const char* path);
const char* Variable_BuiltIn_WorkingDirectory();  // "" until set
void Variable_BuiltIn_ReleaseWorkingDirectory();
