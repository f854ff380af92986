#pragma once
// File handles over whole-file buffers: opening loads the whole file into a grow buffer, reads and
// writes work on the buffer, and closing writes it back through the save-area rules. Reads look in
// the game's folder first, then the save area; writes always go to the save area.
#include <cstddef>
#include <cstdint>

#include "Buffer/IBuffer.h"

struct LoadSaveFile {
    Buffer_Standard* buffer;   // the position is the file position, usedSize the length written back
    uint8_t text;              // opened with 't'
    char* fileName;            // the name written back (handles opened for writing)
    uint8_t write;             // write back at close
};

// Only the letters 't', 'r', 'w', 'a' and '+' of the mode count. Null for a mode that neither reads
// nor writes, a read-only open of a file in neither place, or a write that could not be written back
// (a name the save-area rules refuse, with the refusal line, or a folder on its way or the name itself
// that is a link or no file): refused at open, so no data is lost later.
LoadSaveFile* LoadSave_FOpen(const char* name, const char* mode);
// Writes back when opened for writing, then frees the handle.
void LoadSave_FClose(LoadSaveFile* file);
int LoadSave_FTell(const LoadSaveFile* file);
// Origin 0 from the start, 1 from the position, 2 from the end; answers the position.
int LoadSave_FSeek(LoadSaveFile* file, int offset, int origin);
bool LoadSave_FEof(const LoadSaveFile* file);
// At the end, or at a CR or LF.
bool LoadSave_FEoln(const LoadSaveFile* file);
// The byte at the position, advancing; 255 at the end (the position still advances).
int LoadSave_FReadChar(LoadSaveFile* file);
// Skips white space and reads a number (0 when there is none): the characters consumed.
int LoadSave_FReadReal(LoadSaveFile* file, double* out);
int64_t LoadSave_FRead(LoadSaveFile* file, void* out, int size, int count);
int64_t LoadSave_FWrite(LoadSaveFile* file, const void* bytes, int size, int count);
// Writes the text with each LF not after a CR as CR LF; answers the bytes written.
int64_t LoadSave_FWriteText(LoadSaveFile* file, const char* text);
