#pragma once
// Finding and reading the game data file of a pass: the compiled-in block wins, else the game file
// path ("data.win" beside the program or -game) resolved in the game's folder or the save area. The
// "options.ini" and ".zkdebug" side files beside the game are read alongside. The block is the
// loader's private, writable copy and stays until Runner_ReleaseDataFile.
#include <cstddef>
#include <cstdint>

#include "Code/Code_CompiledModule.h"
#include "Services/RunSettings.h"

class IniFile;

// Builds the compiled-module descriptor through `describe` (null: no compiled module), chooses and
// reads the game file, the options file and the debug file. True with a block. Without one the
// message "Unable to find game!!: %s" is shown and the process ends with code 1, or, in a relaunched
// pass, the game is asked to end and the answer is false.
bool RunnerLoadGame(CompiledModuleDescribeFn describe);

// Where "options.ini" and the debug file of a game file lie: beside it. The debug file's name is the
// game file's name with its extension (from its last '.') replaced by ".zkdebug", or with ".zkdebug"
// added when the name has none; folder names are left alone. Empty texts when a path does not fit.
void Runner_SideFilePaths(const char* gamePath, char* ini, size_t iniSize, char* debug, size_t debugSize);

// The debug side file: a FORM block with "DBGI", "SCPT" and "INST". Pointers skip each chunk's first
// word; null when the chunk is missing or holds less than that word.
struct DebugInfoFile {
    const uint8_t* debugInfo = nullptr;
    size_t debugInfoLength = 0;
    const uint8_t* scripts = nullptr;
    size_t scriptsLength = 0;
    const uint8_t* instanceNames = nullptr;
    size_t instanceNamesLength = 0;
    uint32_t instanceNameCount = 0;
};
extern DebugInfoFile g_DebugInfo;

// Remembers the debug chunks of the block (which the caller keeps alive). Nothing is remembered
// when the block is not a whole FORM block; each chunk is logged "Process Chunk: %s   %d\n".
bool GameFile_ReadDebugInfo(const uint8_t* block, size_t size);

// Releases what the data file holds: paths and time lines, the data block, the compiled-module
// descriptor, the debug file and its pointers, and the loader's records.
void Runner_ReleaseDataFile();

// "options.ini" as loaded (null when none). In a relaunched pass an ini loaded by an earlier pass
// stays in force.
IniFile* Runner_OptionsIni();
// The first game path of the process: where a launched game returns to. Null before the first load.
const char* Runner_FirstGamePath();
// Frees the options ini and the first game path (end of the process).
void Runner_LoadRelease();
