#pragma once
// The files scripts open by number: 31 binary files and 31 text files over whole-file handles, and
// the single stdio file of the older functions (slot 0 of the text table). Every name goes through
// the save-area rules: reads from the save area or the game's folder, writes to the save area.
#include <string>

constexpr int kScriptFileSlots = 32;

// The save-area path when the file is there, else the game-folder path when it is there, else "".
std::string ScriptFile_FoundPath(const char* name);
// The name's path in the save area, or "" when the rules refuse it; the same in the game folder.
std::string ScriptFile_SavePath(const char* name);
std::string ScriptFile_GamePath(const char* name);

// Closes everything and empties both tables.
void ScriptFiles_Reset();
// Closes every open binary file (writing it back), the single file, the file search and the
// script INI (unwritten changes are dropped) at shut-down.
void File_Shutdown();

// Binary files. Operations on a number that is not open report their message and do nothing.
int FileBin_Open(const char* name, int mode);   // the number, or -1
void FileBin_Rewrite(int file);
void FileBin_Close(int file);
int FileBin_Position(int file);
int FileBin_Size(int file);
void FileBin_Seek(int file, int position);
int FileBin_ReadByte(int file);
void FileBin_WriteByte(int file, int value);

// Text files.
int FileText_OpenFromString(const char* text);
int FileText_OpenRead(const char* name);
int FileText_OpenWrite(const char* name);
int FileText_OpenAppend(const char* name);
void FileText_Close(int file);
std::string FileText_ReadString(int file);
double FileText_ReadReal(int file);
std::string FileText_ReadLn(int file);
int FileText_Eof(int file);    // 1 or 0 (0 after the message when not open for reading)
int FileText_Eoln(int file);
void FileText_WriteString(int file, const char* text);
void FileText_WriteReal(int file, double value);
void FileText_WriteLn(int file);

// The single file.
void File_OpenRead(const char* name);
void File_OpenWrite(const char* name);
void File_OpenAppend(const char* name);
void File_Close();
int File_Eof();
std::string File_ReadString();
double File_ReadReal();
std::string File_ReadLn();
void File_WriteString(const char* text);
void File_WriteReal(double value);
void File_WriteLn();
