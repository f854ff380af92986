/*
 * Locates and reads a pass's game data block and its side files. RunnerLoadGame picks the source
 * (a compiled-in block, the given game path or a chosen file), sets the working directory, reads
 * the options.ini and .zkdebug files named by Runner_SideFilePaths, then reads the block into
 * g_pGameFile. The debug file's bytes stay in g_debugBlock because g_DebugInfo and the debug link
 * point into them. Runner_ReleaseDataFile frees both blocks and clears those pointers. The options
 * ini and the first game path outlive the passes and go only in Runner_LoadRelease.
 */
#include "Runner/Runner_Load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Code/Code_DataView.h"
#include "Runner/Runner_GameData.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Debug/Debug_Link.h"
#include "Function/Function_Game.h"
#include "Services/LoadSave.h"
#include "IO/IO_Main.h"
#include "Object/TimeLine_Main.h"
#include "Path/Path_Main.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Support/Support_Dialog.h"
#include "Support/Support_Ini.h"

// Points into whatever block GameFile_ReadDebugInfo was last given, normally g_debugBlock.
DebugInfoFile g_DebugInfo;

namespace {
// Size of the buffers for the resolved read path and the side-file paths, terminator included.
constexpr size_t kPathSize = 2048;

// The debug file's bytes, owned here and freed when a new debug file replaces them or the data
// file is released.
uint8_t* g_debugBlock = nullptr;
IniFile* g_ini = nullptr;
// Set by the first successful load of the process and kept across passes; later loads leave it
// alone.
char* g_firstGamePath = nullptr;

// No game to run: the process ends with code 1, or a relaunched pass asks the game to end.
bool NoGame() {
    // Only a relaunched pass returns, and its false makes RunnerLoadGame fail.
    if (!g_Relaunched) std::exit(1);
    F_GameEnd();
    return false;
}

// All or nothing: a text that does not fit, terminator included, leaves an empty string (when
// there is room for one) and returns false. The callers here ignore the result and test the first
// byte instead.
bool Copy(char* out, size_t size, const std::string& text) {
    if (text.size() + 1 > size) {
        if (size) out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// In a relaunched pass, an ini that is already loaded stays, whether or not this game has one.
// Otherwise this file replaces the ini, or the ini is dropped when the file is missing. Whichever
// ini is in force, kept or new, is applied again to the virtual buttons and options.
void ReadOptionsFile(const char* path) {
    dbg_csol->Output("Checking if INIFile exists at %s\n", path);
    if (File_Exists(path)) {
        dbg_csol->Output("INIFile %s Exists, loading....\n", path);
        if (!(g_Relaunched && g_ini != nullptr)) {
            delete g_ini;
            g_ini = new IniFile(path, true);
        }
    } else if (!g_Relaunched) {
        delete g_ini;
        g_ini = nullptr;
    }
    if (g_ini != nullptr) {
        IO_InitVirtualButtons(g_ini);
        Options_ReadIni(g_ini);
    }
}

// A missing or unreadable file leaves the previous debug block and info as they were.
void ReadDebugFile(const char* path) {
    if (!File_Exists(path)) return;
    size_t size;
    uint8_t* block = LoadSave_ReadWholeFile(path, &size);
    if (block == nullptr) return;
    // The info is cleared before the old block is freed, so no remembered pointer outlives it.
    g_DebugInfo = DebugInfoFile{};
    MM_Free(g_debugBlock);
    g_debugBlock = block;
    GameFile_ReadDebugInfo(block, size);
    Debug_SetDebugInfoFile(block, size);
}
}  // namespace

// For example, "/g/v1.2/game" gives "/g/v1.2/options.ini" and "/g/v1.2/game.zkdebug", and
// "/g/data.win" gives "/g/data.zkdebug". A backslash is looked for only when the path has no
// forward slash, and a path with neither puts options.ini in the working folder. A null path
// counts as empty and gives "options.ini" and ".zkdebug".
void Runner_SideFilePaths(const char* gamePath, char* ini, size_t iniSize, char* debug, size_t debugSize) {
    std::string path = gamePath ? gamePath : "";
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) slash = path.find_last_of('\\');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    Copy(ini, iniSize, slash == std::string::npos ? std::string("options.ini") : path.substr(0, slash) + "/options.ini");
    // Only a dot in the file name starts its extension: a dot in a folder name is left alone.
    size_t dot = path.find_last_of('.');
    Copy(debug, debugSize,
         (dot == std::string::npos || dot < nameStart ? path : path.substr(0, dot)) + ".zkdebug");
}

// The compiled module is loaded first because an embedded block decides the source. With one, the
// game path becomes the executable's own path and no read path is built.
bool RunnerLoadGame(CompiledModuleDescribeFn describe) {
    dbg_csol->Output("RunnerLoadGame: %s\n", g_GameFilePath ? g_GameFilePath : "");
    CompiledModule_Load(describe);
    const CompiledModuleDescriptor* module = CompiledModule_Get();
    const bool embedded = module != nullptr && module->data != nullptr && module->dataSize > 0;

    char readPath[kPathSize] = "";
    if (embedded) {
        Options_SetText(&g_GameFilePath, Platform_GetExecutablePath());
    } else if (g_GameFilePath != nullptr && g_GameFilePath[0] != '\0') {
        Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
        // An existing file is resolved as a bundle path, anything else as a save-area path. If
        // readPath is still empty afterwards, no read is attempted below.
        if (File_Exists(g_GameFilePath))
            LoadSave_ResolveBundlePath(readPath, sizeof readPath, g_GameFilePath);
        else
            LoadSave_ResolveSavePath(readPath, sizeof readPath, g_GameFilePath);
    } else {
        // Headless runs never open the chooser, so without a path they go straight to the message
        // below.
        if (!g_OptHeadless) {
            if (char* chosen = Runner_ChooseGameFile()) {
                Options_SetText(&g_GameFilePath, chosen);
                MM_Free(chosen);
                LoadSave_ResolveBundlePath(readPath, sizeof readPath, g_GameFilePath);
            }
        }
        if (g_GameFilePath == nullptr || g_GameFilePath[0] == '\0') {
            // There is no file dialog to ask with here: say what was looked for rather than end
            // without a word.
            Platform_ShowMessage("Unable to find game!!: no -game given and no data.win beside the runner");
            return NoGame();
        }
    }
    dbg_csol->Output("RunnerLoadGame() - %s\n", g_GameFilePath);

    Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
    dbg_csol->Output("ZKG Game launching. Game file: %s\n", g_GameFilePath);

    char iniPath[kPathSize], debugPath[kPathSize];
    // The side files are looked for beside the game path, which for an embedded block is the
    // executable.
    Runner_SideFilePaths(g_GameFilePath, iniPath, sizeof iniPath, debugPath, sizeof debugPath);
    if (iniPath[0]) ReadOptionsFile(iniPath);
    if (debugPath[0]) ReadDebugFile(debugPath);

    // The previous pass's block, if any, is freed before the new one is read, and the size is
    // zeroed with it.
    MM_Free(g_pGameFile);
    g_pGameFile = nullptr;
    g_GameFileSize = 0;
    if (embedded) {
        dbg_csol->Output("Reading File %s\n", g_GameFilePath);
        // The loader patches the block in place: work on a copy, never on the program image.
        g_pGameFile = static_cast<uint8_t*>(MemoryManager::Alloc(module->dataSize, __FILE__, __LINE__, false));
        std::memcpy(g_pGameFile, module->data, module->dataSize);
        g_GameFileSize = module->dataSize;
    } else {
        dbg_csol->Output("Reading File %s\n", readPath);
        size_t size;
        g_pGameFile = readPath[0] ? LoadSave_ReadWholeFile(readPath, &size) : nullptr;
        if (g_pGameFile != nullptr) {
            g_GameFileSize = size;
            dbg_csol->Output("Loaded File %s(%d)\n", readPath, static_cast<int>(size));
        } else {
            main_csol->Output("FAILED to load File %s\n", readPath);
        }
    }

    if (g_pGameFile == nullptr) {
        // The message holds 1,024 bytes at most; a longer path is cut.
        char message[1024];
        const char* shown = readPath[0] ? readPath : g_GameFilePath;
        std::snprintf(message, sizeof message, "Unable to find game!!: %.1000s", shown);
        Platform_ShowMessage(message);
        return NoGame();
    }
    // A FORM tag or its byte-reversed form is only logged here; the loaders check later whether
    // the block is a whole game file.
    if (g_GameFileSize >= 4 &&
        (std::memcmp(g_pGameFile, "FORM", 4) == 0 || std::memcmp(g_pGameFile, "MROF", 4) == 0))
        dbg_csol->Output("IFF wad found\n");
    if (g_firstGamePath == nullptr) Options_SetText(&g_firstGamePath, g_GameFilePath);
    return true;
}

// All or nothing: g_DebugInfo is cleared first, and the found pointers are stored only when the
// walk ends undamaged, so a damaged block leaves nothing remembered.
bool GameFile_ReadDebugInfo(const uint8_t* block, size_t size) {
    g_DebugInfo = DebugInfoFile{};
    const DataView v{block, size};
    if (DataView_CheckForm(v) != FormState::Ok) return false;
    DebugInfoFile found;
    ChunkWalker walk(v);
    DataChunk c;
    while (walk.Next(&c)) {
        dbg_csol->Output("Process Chunk: %s   %d\n", c.tag, static_cast<int>(c.length));
        // A chunk too short for its first word is skipped, and its pointer stays null.
        if (c.length < 4) continue;
        // c.offset is the chunk's payload start. INST's name count is that first word, and each
        // pointer starts after the word, with its length shortened by 4.
        const uint8_t* after = block + c.offset + 4;
        // A repeated tag overwrites the earlier one, so the last chunk of each kind wins.
        if (c.Is("DBGI")) {
            found.debugInfo = after;
            found.debugInfoLength = c.length - 4;
        } else if (c.Is("SCPT")) {
            found.scripts = after;
            found.scriptsLength = c.length - 4;
        } else if (c.Is("INST")) {
            v.U32(c.offset, &found.instanceNameCount);
            found.instanceNames = after;
            found.instanceNamesLength = c.length - 4;
        }
    }
    if (walk.Damaged()) return false;
    g_DebugInfo = found;
    return true;
}

void Runner_ReleaseDataFile() {
    // Paths and time lines are freed ahead of the data block.
    Path_Free();
    TimeLine_Free();
    MM_Free(g_pGameFile);
    g_pGameFile = nullptr;
    g_GameFileSize = 0;
    CompiledModule_Release();
    // The debug link is detached before its block is freed.
    Debug_SetDebugInfoFile(nullptr, 0);
    MM_Free(g_debugBlock);
    g_debugBlock = nullptr;
    g_DebugInfo = DebugInfoFile{};
    // The remembered chunks and the code view refer to the freed block, so both are dropped.
    Code_LoadRelease();
    g_GameCode.data = DataView{};
    g_General.fileName = nullptr;  // pointed into the block
}

IniFile* Runner_OptionsIni() { return g_ini; }

const char* Runner_FirstGamePath() { return g_firstGamePath; }

// Runs only at the end of the process; a pass's release keeps both, so a relaunched pass can reuse
// the ini and still knows the first game path.
void Runner_LoadRelease() {
    delete g_ini;
    g_ini = nullptr;
    Options_SetText(&g_firstGamePath, nullptr);
}
