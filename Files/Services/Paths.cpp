/*
 * Caches the runner's folders as memory-manager texts: the save-folder name, the save prefix built
 * from it, the executable path, the game folder and the working folder. Each getter computes its
 * value on first use and keeps it through Options_SetText. The save prefix needs the folder name
 * set first, and the game folder needs g_GameFilePath. Runner_PathsReleasePass drops the per-pass
 * values, Runner_PathsRelease drops all but the working folder, and the working folder has its own
 * release.
 */
#include "Services/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/Options.h"

namespace {
constexpr size_t kMaxComponent = 255;

char* g_saveFolderName = nullptr;
char* g_savePrePend = nullptr;
char* g_executablePath = nullptr;
char* g_gameDirectory = nullptr;
char* g_workingDirectory = nullptr;
bool g_workingDirectorySet = false;

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

void Runner_SafeFolderName(const char* name, char* out, size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    if (name == nullptr) return;
    // The limit keeps room for the terminator: with size 8 at most 7 bytes are copied.
    size_t limit = size - 1 < kMaxComponent ? size - 1 : kMaxComponent;
    size_t n = std::strlen(name);
    if (n > limit) {
        n = limit;
        // Never leave half of a multi-byte character at the end.
        while (n > 0 && IsContinuation(static_cast<unsigned char>(name[n]))) --n;
    }
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        out[i] = (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) ? '_' : static_cast<char>(c);
    }
    out[n] = '\0';
    // A lone "." or ".." would name the current or the parent folder, so it is emptied.
    if (std::strcmp(out, ".") == 0 || std::strcmp(out, "..") == 0) out[0] = '\0';
}

void Runner_SetSaveFolderName(const char* name) {
    char safe[kMaxComponent + 1];
    Runner_SafeFolderName(name, safe, sizeof safe);
    // An empty result is stored as null, so Platform_GetSavePrePend then returns "".
    Options_SetText(&g_saveFolderName, safe[0] ? safe : nullptr);
}

const char* Runner_GetSaveFolderName() { return g_saveFolderName ? g_saveFolderName : ""; }

const char* Platform_GetSavePrePend() {
    if (g_savePrePend) return g_savePrePend;
    if (g_saveFolderName == nullptr) return "";
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute value is used; a relative XDG_DATA_HOME falls back to HOME.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        // Nothing is cached here, so a later call reads the environment again.
        return "";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base != "/") base += '/';
    std::string prefix = base + g_saveFolderName + '/';
    Options_SetText(&g_savePrePend, prefix.c_str());
    if (dbg_csol) dbg_csol->Output("SavePrePend = %s\n", g_savePrePend);
    return g_savePrePend;
}

void Runner_SetSavePrePend(const char* prefix) {
    Options_SetText(&g_savePrePend, prefix && prefix[0] ? prefix : nullptr);
}

const char* Platform_GetExecutablePath() {
    if (g_executablePath) return g_executablePath;
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminator, so one byte of the buffer is kept free for it.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf - 1) return "";  // a cut path would name another file
    buf[n] = '\0';
    Options_SetText(&g_executablePath, buf);
    return g_executablePath;
}

const char* Platform_GetGameDirectory() {
    if (g_gameDirectory) return g_gameDirectory;
    if (g_GameFilePath == nullptr) return "";
    std::string path = g_GameFilePath;
    size_t cut = path.find_last_of('/');
    // The '\' is searched for only when the path contains no '/' at all.
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    // Without any separator, the whole path is stored as the game folder.
    if (cut != std::string::npos) path = path.substr(0, cut) + '/';
    Options_SetText(&g_gameDirectory, path.c_str());
    return g_gameDirectory;
}

void Runner_PathsReleasePass() {
    Options_SetText(&g_gameDirectory, nullptr);
    Options_SetText(&g_executablePath, nullptr);
}

void Runner_PathsRelease() {
    Options_SetText(&g_gameDirectory, nullptr);
    Options_SetText(&g_saveFolderName, nullptr);
    Options_SetText(&g_savePrePend, nullptr);
    Options_SetText(&g_executablePath, nullptr);
}

void Variable_BuiltIn_SetWorkingDirectory(const char* path) {
    if (g_workingDirectorySet || path == nullptr) return;
    g_workingDirectorySet = true;
    const char* cut = std::strrchr(path, '/');
    if (cut == nullptr) cut = std::strrchr(path, '\\');
    // A separator at index 0 would leave only "/", so the folder stays null. The set flag is
    // already true, so later calls still change nothing.
    if (cut == nullptr || cut == path) return;
    // n counts up to and including the separator: "/g/data.win" gives n = 3, which is "/g/".
    size_t n = static_cast<size_t>(cut - path) + 1;
    g_workingDirectory = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(g_workingDirectory, path, n);
    g_workingDirectory[n] = '\0';
    if (dbg_csol) {
        const char* rule = "#########################################################################\n";
        dbg_csol->Output("%s", rule);
        dbg_csol->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory);
        dbg_csol->Output("%s", rule);
    }
}

const char* Variable_BuiltIn_WorkingDirectory() { return g_workingDirectory ? g_workingDirectory : ""; }

void Variable_BuiltIn_ReleaseWorkingDirectory() {
    MM_Free(g_workingDirectory);
    g_workingDirectory = nullptr;
    g_workingDirectorySet = false;
}
