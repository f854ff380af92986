#pragma once
// Whole files and folders as scripts see them: existence, deletion, renaming, copying, folders,
// wildcard searches, attributes and file-name texts. Reads look in the save area and the game
// folder, changes happen in the save area only (the save-area rules of Services/LoadSave.h); a name the
// rules refuse reads as missing and changes nothing.
#include <string>

// Attribute bits of file_attributes and file_find_first: 1 not writable for us, 2 hidden (a leading
// '.'), 16 folder; 4 (system) and 32 (archive) never occur on this platform.
constexpr int kFileAttrReadOnly = 1;
constexpr int kFileAttrHidden = 2;
constexpr int kFileAttrFolder = 16;
constexpr int kFileAttrMask = 0x37;

bool FileSystem_FileExists(const char* name);
// 1 or 0 when the file is in the save area; -1 (nothing done) when it is not.
int FileSystem_Delete(const char* name);
int FileSystem_Rename(const char* oldName, const char* newName);
// 0, or -1 after "Unable to open source file %s\n" or "Unable to open destination file %s\n".
int FileSystem_Copy(const char* source, const char* destination);
bool FileSystem_DirectoryExists(const char* name);
bool FileSystem_DirectoryCreate(const char* name);
void FileSystem_DirectoryDestroy(const char* name);
int FileSystem_Attributes(const char* name);

// Unpacks the archive (found in the save area, else the game folder) into the folder in the save
// area; the number of entries in the archive, 0 when it does not open or the folder is refused.
int FileSystem_Unzip(const char* archive, const char* folder);

// The attribute bits of a path, read beneath the folder it lies in (0 when it does not exist there or
// is a link leading out of it).
int File_AttributesOf(const char* path);
// Adds to `names` every entry of the mask's folder whose name matches the mask's last component
// (shell wildcards) and passes the attribute test, skipping "." and ".." and names already listed;
// the folder's entries are taken in byte order. The folder is read beneath the folder it lies in,
// and an entry that does not open there (a link leading out) is not listed.
void File_FindAll(const char* mask, int attributes, char*** names, int* count);

// The search of file_find_*: save-area names first, then game-folder names not already found.
std::string FileFind_First(const char* mask, int attributes);
std::string FileFind_Next();   // "" after the last name or with no search
void FileFind_Close();

// The file-name texts. Path and Dir look a name without a folder up in the save area, then the game
// folder; Path ends in '/'.
std::string Filename_Name(const char* name);
std::string Filename_Path(const char* name);
std::string Filename_Dir(const char* name);
std::string Filename_Drive(const char* name);
std::string Filename_Ext(const char* name);
std::string Filename_ChangeExt(const char* name, const char* extension);

// Unpacks every entry of the archive into the destination folder of the save area, each written to
// disk as it inflates; answers the number of entries written (folders and empty entries write
// nothing and do not count; 0 when the archive cannot be opened, or when the sizes its entries
// declare add up to more than the inflation limit of Support_Stream.h: it is then refused whole,
// logged, and nothing is written). Entries whose names could leave the destination are refused and
// logged, as are entries that read short or long; no part of those is left on disk.
int Run_Unzip(const char* archive, const char* destination);
