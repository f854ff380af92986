#pragma once
// The save area and the game's folder. A script's file name is read from the game's folder (read
// only) or the save area and written to the save area only; absolute paths elsewhere are refused
// unless the user chose them in a file dialog. Names are UTF-8; a '\' in a name reads as '/'.
//
// Folders: the working folder (the game's folder once a game file is known, the process's folder
// before that), the start folder (`working_directory`), the save folder (Platform_GetSavePrePend)
// and the parent save folder (the launching game's, when a game launched this one). Paths are
// compared by whole components. Files are opened beneath the folder they resolve into, never
// through ".." or a link that leads out of it.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// A regular file (not a folder or a device) exists at the path.
bool File_Exists(const char* path);

// The full path of a name: an absolute name as given, a relative one joined to the working folder,
// with "." and ".." parts folded. False (and "" in out) when it does not fit `size`.
bool LoadSave_FullPath(const char* name, char* out, size_t size);

// The name's path for reading the game's own files: a name under the working folder stays (or moves
// into the game folder when the working folder is elsewhere), a name under the start folder moves
// into the game folder, a file the user picked in an open dialog stays; anything else gives "" and
// false.
bool LoadSave_ResolveBundlePath(char* out, size_t size, const char* name);

// The name's path in the save area: a name under the working or the start folder keeps the rest of
// its path below the save folder; a path in the save folder or the parent save folder stays (an
// absolute one also when that folder lies inside the working folder, so a resolved path resolves to
// itself); a file the user picked in a save dialog stays. Anything else: "" in out, false, and
// "Error! not allowing save with filename '%s'." on the main console. Also "" and false without a
// save area.
bool LoadSave_ResolveSavePath(char* out, size_t size, const char* name);

// User-chosen paths (newest first): files picked in open or save dialogs (prefix 0) and folders
// whose whole contents are allowed (prefix 1). Files match exactly, folders by whole components.
struct UserPath {
    UserPath* next;
    char* path;
    uint8_t prefix;
};
UserPath** LoadSave_OpenList();
UserPath** LoadSave_SaveList();
void LoadSave_AddUserPath(UserPath** list, const char* path, bool prefix);
bool LoadSave_IsUserChosenPath(const UserPath* list, const char* path);
bool LoadSave_IsWhitelistedFolder(const UserPath* list, const char* path);

// The launching game's save folder (null or "" clears it).
void LoadSave_SetParentSaveFolder(const char* folder);
const char* LoadSave_GetParentSaveFolder();  // "" when none

// The name resolves and opens for reading as a regular file.
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);

// The whole file in a new memory-manager block (one byte for an empty file) and its size; null when
// it cannot be read or is larger than LoadSave_MaxFileBytes. The caller frees it.
uint8_t* LoadSave_ReadWholeFile(const char* path, size_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, size_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, size_t* size);
// Largest file read whole: 4 GiB + 8 bytes (the largest game data file).
constexpr uint64_t LoadSave_MaxFileBytes = (uint64_t{1} << 32) + 8;

// Writes the bytes as the name's file in the save area, creating its folders; the old file stays
// whole when the write fails.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, size_t count);
// 1 when the name's file in the save area was deleted (a link goes itself), else 0.
int LoadSave_DeleteSaveFile(const char* name);

// Writes the name's file in the save area as LoadSave_WriteSaveFile does, from a source that fills
// the buffer it is given and answers the bytes (0 at the end, -1 when it fails): the file is written
// as the bytes come, and a failed source leaves the old file whole and no part of the new one.
using LoadSaveSource = int64_t (*)(void* context, void* buffer, uint64_t size);
bool LoadSave_WriteSaveFileFrom(const char* name, LoadSaveSource source, void* context);
// Whether a handle opened now for writing the name can be written back at its close: the name is
// allowed, its folders exist in the save area (made here) and the name is free or a file, not a
// link or a folder. Nothing is written.
bool LoadSave_PrepareSaveFile(const char* name);
// The name's file in the save area as a stdio stream for reading and writing, its folders made: an
// emptied file, or with append the file kept and every write going to its end. Null when the name is
// refused or is no file (a link is never followed).
FILE* LoadSave_OpenSaveStream(const char* name, bool append);
// Renames the old name's save-area file (or folder) to the new name there; false when either name is
// refused or the system refuses.
bool LoadSave_RenameSaveFile(const char* oldName, const char* newName);
// The name's folder in the save area, made with every missing parent; true when it exists afterwards.
bool LoadSave_CreateSaveFolder(const char* name);
// Removes the name's folder in the save area with everything in it; a link on the way is never
// followed (a link named is removed itself).
bool LoadSave_DeleteSaveFolder(const char* name);
// Opens a path the rules above resolved (a file or folder in the save area, the parent save folder,
// the game's folder or a place the user chose) for reading with the open flags, beneath the folder
// it lies in: links are followed only while they stay inside. -1 when it does not open.
int LoadSave_OpenResolved(const char* path, int flags);

// A stdio stream on the path as given (no resolution); null on failure.
FILE* File_OpenUTF8(const char* path, const char* mode);
// Creates every missing folder above the file.
void File_CreateParentDirectories(const char* path);

bool Directory_Exists(const char* path);
bool Directory_Create(const char* path);      // one folder
bool Directory_CreateAll(const char* path);   // with every missing parent
bool Directory_Delete(const char* path);      // the tree; a missing path does nothing
bool Directory_DeleteTree(const char* path);  // depth first, links removed and never followed

// Removes one final '/' or '\' when the text has at least two characters.
void Path_StripTrailingBackslash(char* text);
// New memory-manager texts, freed by the caller: the part before the last '/' or '\' ("" when
// none or empty); the part after it (the whole path when none); the extension of the last
// component from its last '.' (""); the drive ("" on this platform).
char* File_GetDirectory(const char* path);
char* File_GetName(const char* path);
char* File_GetExtension(const char* path);
char* File_GetDrive(const char* path);

// File-system start-up and end: the user-chosen lists and the parent save folder.
void FileSystem_Init();
void LoadSave_Release();
