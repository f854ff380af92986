#pragma once
// File access in the game's folder and the save area. This is the first form of the file layer:
// enough to find and read the game data file. Names are UTF-8; paths are POSIX.
#include <cstddef>
#include <cstdint>

// A regular file (not a folder or a device) exists at the path.
bool File_Exists(const char* path);

// The full path of a name: an absolute name as given, a relative one joined to the working folder,
// with "." and ".." parts folded. False (and "" in out) when it does not fit `size`.
bool LoadSave_FullPath(const char* name, char* out, size_t size);

// The name's path for reading the game's own files: its full path. False and "" when it does not fit.
bool LoadSave_ResolveBundlePath(char* out, size_t size, const char* name);

// The name's path in the save area (Platform_GetSavePrePend): a name under the working folder or
// the start folder (working_directory) keeps the rest of its path below the save area; a path
// already in the save area stays. Anything else is refused: "" in out, false, and "Error! not
// allowing save with filename '%s'." on the main console. Also "" and false without a save area.
bool LoadSave_ResolveSavePath(char* out, size_t size, const char* name);

// The whole file in a new memory-manager block (one byte for an empty file) and its size; null when
// it cannot be read or is larger than a data file can be (4 GiB + 8 bytes). The caller frees it.
uint8_t* LoadSave_ReadWholeFile(const char* path, size_t* size);

// File-system start-up. Nothing needs starting on this platform.
void FileSystem_Init();
