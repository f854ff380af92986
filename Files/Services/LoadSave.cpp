#include "Services/LoadSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Host/Files/HostFiles.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Support/Support_Text.h"

namespace {
UserPath* g_openList = nullptr;
UserPath* g_saveList = nullptr;
char* g_parentSaveFolder = nullptr;

bool Put(char* out, size_t size, const std::string& text) {
    if (size == 0) return false;
    if (text.size() + 1 > size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// "." and ".." folded lexically; ".." at the top stays at the top. Always absolute, no final '/'.
std::string Fold(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The folder of the game file now in use (read at each call, so a relaunch with another game file
// resolves into that game's folder); "" while no absolute game path is known.
std::string GameFolder() {
    if (g_GameFilePath == nullptr || g_GameFilePath[0] != '/') return {};
    const std::string path = g_GameFilePath;
    return Fold(path.substr(0, path.rfind('/') + 1));
}

// The game's folder once a game file is known, else the process's folder.
std::string WorkingFolder() {
    const std::string game = GameFolder();
    if (!game.empty()) return game;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {};
    return Fold(cwd);
}

// A script's name as a full path: '\' reads as '/'.
std::string Full(const char* name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n[0] == '/') return Fold(n);
    const std::string work = WorkingFolder();
    if (work.empty()) return {};
    return Fold(work + "/" + n);
}

// Whether full lies in folder (or is it), compared by whole components; the rest below it, without
// a leading '/', in *rest. An empty folder contains nothing.
bool Below(const std::string& full, const std::string& folderText, std::string* rest) {
    if (folderText.empty()) return false;
    const std::string folder = Fold(folderText);
    if (folder == "/") {
        *rest = full.substr(1);
        return true;
    }
    if (full.compare(0, folder.size(), folder) != 0) return false;
    if (full.size() == folder.size()) {
        rest->clear();
        return true;
    }
    if (full[folder.size()] != '/') return false;
    *rest = full.substr(folder.size() + 1);
    return true;
}

std::string Join(const std::string& folder, const std::string& rest) {
    std::string f = WithoutTrailingSlash(folder);
    if (rest.empty()) return f;
    return f == "/" ? "/" + rest : f + "/" + rest;
}

bool Resolve(char* out, size_t size, const char* name, bool save);

// Where a resolved path lies: the root folder it is opened beneath and the rest below it. A path in
// no known folder (one the user chose) is opened in its own folder.
struct Placed {
    std::string root;
    std::string rest;
};

Placed Place(const std::string& full, bool forSave) {
    std::string rest;
    const std::string save = Platform_GetSavePrePend();
    if (Below(full, save, &rest)) return {save, rest};
    if (Below(full, LoadSave_GetParentSaveFolder(), &rest)) return {LoadSave_GetParentSaveFolder(), rest};
    if (!forSave && Below(full, GameFolder(), &rest)) return {GameFolder(), rest};
    const size_t cut = full.rfind('/');
    return {cut == 0 ? "/" : full.substr(0, cut), full.substr(cut + 1)};
}

// Opens the resolved path for reading beneath its root, links followed while they stay inside; the
// root itself when the path is that folder and the caller allows it.
int OpenPlaced(const std::string& full, bool forSave, int flags, bool rootToo) {
    const Placed at = Place(full, forSave);
    if (at.rest.empty() && !rootToo) return -1;
    const int root = HostFiles_OpenRoot(at.root.c_str());
    if (root < 0 || at.rest.empty()) return root;
    const int fd = HostFiles_OpenBeneath(root, at.rest.c_str(), flags, 0, true);
    HostFiles_Close(root);
    return fd;
}

// Non-blocking, so a pipe or device placed there cannot hold the open; files read as usual.
int OpenForReading(const std::string& full, bool forSave) { return OpenPlaced(full, forSave, O_RDONLY | O_NONBLOCK, false); }

// The save-area place of a name about to be written, with the root opened and the folders above the
// file made beneath it (the save folder itself is made on first use; below it nothing is created
// through a link). False, with nothing open, when the name is refused or a folder cannot be made.
bool PlaceForWriting(const char* name, Placed* at, int* root) {
    char path[4096];
    if (!Resolve(path, sizeof path, name, true)) return false;
    *at = Place(path, true);
    if (at->rest.empty() || !Directory_CreateAll(at->root.c_str())) return false;
    *root = HostFiles_OpenRoot(at->root.c_str());
    if (*root < 0) return false;
    const size_t cut = at->rest.rfind('/');
    if (cut != std::string::npos && !HostFiles_CreateFolders(*root, at->rest.substr(0, cut).c_str())) {
        HostFiles_Close(*root);
        return false;
    }
    return true;
}

// The save-area place of a folder name, with its root opened; the rest is "" for the root itself.
bool PlaceFolder(const char* name, Placed* at, int* root) {
    char path[4096];
    if (!Resolve(path, sizeof path, name, true)) return false;
    *at = Place(path, true);
    *root = HostFiles_OpenRoot(at->root.c_str());
    return *root >= 0;
}

void* Allocate(size_t n) { return MM_Alloc(n); }
void Release(void* p) { MM_Free(p); }

uint8_t* ReadResolved(const char* name, size_t* size, bool save) {
    *size = 0;
    char path[4096];
    if (!Resolve(path, sizeof path, name, save)) return nullptr;
    const int fd = OpenForReading(path, save);
    if (fd < 0) return nullptr;
    uint8_t* block = HostFiles_ReadAll(fd, LoadSave_MaxFileBytes, size, Allocate, Release);
    HostFiles_Close(fd);
    return block;
}

bool Exists(const char* name, bool save) {
    char path[4096];
    if (!Resolve(path, sizeof path, name, save)) return false;
    const int fd = OpenForReading(path, save);
    if (fd < 0) return false;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    HostFiles_Close(fd);
    return regular;
}

bool ResolveBundle(char* out, size_t size, const char* name) {
    const std::string full = Full(name);
    if (full.empty()) return Put(out, size, "") && false;
    const std::string game = GameFolder();
    const std::string gameFolder = game.empty() ? WorkingFolder() : game;
    std::string rest;
    if (Below(full, WorkingFolder(), &rest)) {
        std::string inGame;
        if (Below(full, gameFolder, &inGame)) return Put(out, size, full);
        return Put(out, size, Join(gameFolder, rest));
    }
    if (Below(full, Variable_BuiltIn_WorkingDirectory(), &rest)) return Put(out, size, Join(gameFolder, rest));
    if (LoadSave_IsUserChosenPath(g_openList, full.c_str())) return Put(out, size, full);
    Put(out, size, "");
    return false;
}

bool ResolveSave(char* out, size_t size, const char* name) {
    const std::string save = Platform_GetSavePrePend();
    if (save.empty()) return false;
    const std::string full = Full(name);
    if (full.empty()) return false;
    const bool chosen = LoadSave_IsUserChosenPath(g_saveList, full.c_str());
    std::string rest, result;
    bool toParent = false;
    // An absolute path in the save folder is one this resolution gave already: it stays, so a name
    // resolved once and handed on to a writer that resolves it again lands where the first answer
    // said, also when the save folder lies inside the game's folder. Relative names map once below.
    const bool absolute = name[0] == '/' || name[0] == '\\';
    if (absolute && Below(full, save, &rest)) {
        result = full;
    } else if (absolute && Below(full, LoadSave_GetParentSaveFolder(), &rest)) {
        result = full;
        toParent = true;
    } else if (Below(full, WorkingFolder(), &rest) || Below(full, Variable_BuiltIn_WorkingDirectory(), &rest)) {
        result = Join(save, rest);
    } else if (Below(full, save, &rest)) {
        result = full;
    } else if (Below(full, LoadSave_GetParentSaveFolder(), &rest)) {
        result = full;
        toParent = true;
    } else if (chosen) {
        return Put(out, size, full);
    } else {
        if (main_csol) main_csol->Output("Error! not allowing save with filename '%s'.", full.c_str());
        return false;
    }
    if (chosen && main_csol) {
        if (toParent) main_csol->Output("Warning! Save location - redirected to  parent app working dir: '%s'\n", save.c_str());
        else main_csol->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
    }
    return Put(out, size, result);
}

bool Resolve(char* out, size_t size, const char* name, bool save) {
    if (size) out[0] = '\0';
    if (name == nullptr || name[0] == '\0') return false;
    return save ? ResolveSave(out, size, name) : ResolveBundle(out, size, name);
}

bool PathMatchesFolder(const char* path, const char* folder) {
    std::string rest;
    return Below(path[0] == '/' ? Fold(path) : std::string(path), folder, &rest);
}

bool MatchList(const UserPath* list, const char* path, bool foldersOnly) {
    if (!path) return false;
    for (const UserPath* e = list; e; e = e->next) {
        if (e->prefix ? PathMatchesFolder(path, e->path) : (!foldersOnly && std::strcmp(e->path, path) == 0)) return true;
    }
    return false;
}

void FreeList(UserPath** list) {
    while (*list) {
        UserPath* e = *list;
        *list = e->next;
        MM_Free(e->path);
        MM_Free(e);
    }
}

char* NewText(const char* text, size_t n) {
    char* block = static_cast<char*>(MM_Alloc(n + 1));
    if (n) std::memcpy(block, text, n);
    block[n] = '\0';
    return block;
}

const char* LastSeparator(const char* path) { return UTF8_FindLastOf(path, '\\', '/'); }
}  // namespace

bool File_Exists(const char* path) {
    struct stat st;
    return path != nullptr && path[0] != '\0' && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool LoadSave_FullPath(const char* name, char* out, size_t size) {
    if (name == nullptr || name[0] == '\0') {
        Put(out, size, "");
        return false;
    }
    std::string full = Full(name);
    if (full.empty()) {
        Put(out, size, "");
        return false;
    }
    return Put(out, size, full);
}

bool LoadSave_ResolveBundlePath(char* out, size_t size, const char* name) { return Resolve(out, size, name, false); }
bool LoadSave_ResolveSavePath(char* out, size_t size, const char* name) { return Resolve(out, size, name, true); }

UserPath** LoadSave_OpenList() { return &g_openList; }
UserPath** LoadSave_SaveList() { return &g_saveList; }

void LoadSave_AddUserPath(UserPath** list, const char* path, bool prefix) {
    if (!list || !path || !*path) return;
    std::string p = path;
    if (prefix) p = WithoutTrailingSlash(p);
    auto* e = static_cast<UserPath*>(MM_Alloc(sizeof(UserPath)));
    e->path = NewText(p.c_str(), p.size());
    e->prefix = prefix ? 1 : 0;
    e->next = *list;
    *list = e;
}

bool LoadSave_IsUserChosenPath(const UserPath* list, const char* path) { return MatchList(list, path, false); }
bool LoadSave_IsWhitelistedFolder(const UserPath* list, const char* path) { return MatchList(list, path, true); }

void LoadSave_SetParentSaveFolder(const char* folder) {
    Options_SetText(&g_parentSaveFolder, folder && folder[0] ? folder : nullptr);
}
const char* LoadSave_GetParentSaveFolder() { return g_parentSaveFolder ? g_parentSaveFolder : ""; }

bool LoadSave_BundleFileExists(const char* name) { return Exists(name, false); }
bool LoadSave_SaveFileExists(const char* name) { return Exists(name, true); }

uint8_t* LoadSave_ReadWholeFile(const char* path, size_t* size) {
    *size = 0;
    if (!File_Exists(path)) return nullptr;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    uint8_t* block = HostFiles_ReadAll(fd, LoadSave_MaxFileBytes, size, Allocate, Release);
    close(fd);
    return block;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, size_t* size) { return ReadResolved(name, size, false); }
uint8_t* LoadSave_ReadSaveFile(const char* name, size_t* size) { return ReadResolved(name, size, true); }

bool LoadSave_WriteSaveFile(const char* name, const void* bytes, size_t count) {
    Placed at;
    int root = -1;
    if (!PlaceForWriting(name, &at, &root)) return false;
    const bool ok = HostFiles_ReplaceFile(root, at.rest.c_str(), bytes, count);
    HostFiles_Close(root);
    return ok;
}

bool LoadSave_WriteSaveFileFrom(const char* name, LoadSaveSource source, void* context) {
    Placed at;
    int root = -1;
    if (!PlaceForWriting(name, &at, &root)) return false;
    HostFilesReplacement r;
    const bool begun = HostFiles_BeginReplace(root, at.rest.c_str(), &r);
    HostFiles_Close(root);
    if (!begun) return false;
    uint8_t chunk[16384];
    for (;;) {
        const int64_t n = source(context, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0 || n > static_cast<int64_t>(sizeof chunk) || !HostFiles_WriteAll(r.fd, chunk, static_cast<size_t>(n))) {
            HostFiles_AbandonReplace(&r);
            return false;
        }
    }
    return HostFiles_CommitReplace(&r, true);
}

bool LoadSave_PrepareSaveFile(const char* name) {
    Placed at;
    int root = -1;
    if (!PlaceForWriting(name, &at, &root)) return false;
    // What is there now, the entry itself (a link is not followed): nothing, or a file to replace.
    const int fd = HostFiles_OpenBeneath(root, at.rest.c_str(), O_PATH, 0, false);
    const int error = errno;
    HostFiles_Close(root);
    if (fd < 0) return error == ENOENT;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    HostFiles_Close(fd);
    return regular;
}

FILE* LoadSave_OpenSaveStream(const char* name, bool append) {
    Placed at;
    int root = -1;
    if (!PlaceForWriting(name, &at, &root)) return nullptr;
    const int flags = O_RDWR | O_CREAT | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
    const int fd = HostFiles_OpenBeneath(root, at.rest.c_str(), flags, 0666, false);
    HostFiles_Close(root);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* f = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, append ? O_APPEND : 0) == 0)
        f = fdopen(fd, append ? "a+" : "w+");
    if (!f) HostFiles_Close(fd);
    return f;
}

int LoadSave_OpenResolved(const char* path, int flags) {
    if (!path || !path[0]) return -1;
    const std::string full = Full(path);
    return full.empty() ? -1 : OpenPlaced(full, false, flags, true);
}

bool LoadSave_RenameSaveFile(const char* oldName, const char* newName) {
    Placed from, to;
    int fromRoot = -1, toRoot = -1;
    bool ok = PlaceFolder(oldName, &from, &fromRoot) && PlaceFolder(newName, &to, &toRoot) && !from.rest.empty() &&
              !to.rest.empty() && HostFiles_Rename(fromRoot, from.rest.c_str(), toRoot, to.rest.c_str());
    HostFiles_Close(fromRoot);
    HostFiles_Close(toRoot);
    return ok;
}

bool LoadSave_CreateSaveFolder(const char* name) {
    char path[4096];
    if (!Resolve(path, sizeof path, name, true)) return false;
    const Placed at = Place(path, true);
    if (!Directory_CreateAll(at.root.c_str())) return false;
    if (at.rest.empty()) return true;
    const int root = HostFiles_OpenRoot(at.root.c_str());
    const bool ok = HostFiles_CreateFolders(root, at.rest.c_str());
    HostFiles_Close(root);
    return ok;
}

bool LoadSave_DeleteSaveFolder(const char* name) {
    Placed at;
    int root = -1;
    if (!PlaceFolder(name, &at, &root)) return false;
    // The save folder itself goes from the folder above it, whose path is the runner's own setting.
    const bool ok = at.rest.empty() ? Directory_Delete(at.root.c_str()) : HostFiles_DeleteTree(root, at.rest.c_str());
    HostFiles_Close(root);
    return ok;
}

int LoadSave_DeleteSaveFile(const char* name) {
    char path[4096];
    if (!Resolve(path, sizeof path, name, true)) return 0;
    const Placed at = Place(path, true);
    if (at.rest.empty()) return 0;
    const int root = HostFiles_OpenRoot(at.root.c_str());
    if (root < 0) return 0;
    const bool ok = HostFiles_Unlink(root, at.rest.c_str());
    HostFiles_Close(root);
    return ok ? 1 : 0;
}

FILE* File_OpenUTF8(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}

void File_CreateParentDirectories(const char* path) {
    if (!path) return;
    std::string folder = path;
    // The last separator of either kind, as File_GetDirectory takes it; a long path is never cut.
    const size_t cut = folder.find_last_of("/\\");
    if (cut == std::string::npos) return;
    folder.resize(cut);
    if (!folder.empty()) Directory_CreateAll(folder.c_str());
}

bool Directory_Exists(const char* path) {
    struct stat st;
    return path && path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Directory_Create(const char* path) { return path && path[0] && mkdir(path, 0777) == 0; }

bool Directory_CreateAll(const char* path) {
    if (!path || !path[0]) return false;
    std::string p = path;
    Path_StripTrailingBackslash(p.data());
    p.resize(std::strlen(p.c_str()));
    if (p == "/" || Directory_Exists(p.c_str())) return true;
    char* parent = File_GetDirectory(p.c_str());
    bool ok = true;
    if (parent[0] && std::strcmp(parent, p.c_str()) != 0) ok = Directory_CreateAll(parent);
    MM_Free(parent);
    // A folder made meanwhile by someone else is as good as one made here.
    return ok && (Directory_Create(p.c_str()) || Directory_Exists(p.c_str()));
}

bool Directory_Delete(const char* path) {
    struct stat st;
    if (!path || !path[0] || lstat(path, &st) != 0) return false;
    return Directory_DeleteTree(path);
}

bool Directory_DeleteTree(const char* path) {
    if (!path || !path[0]) return false;
    std::string p = WithoutTrailingSlash(path);
    const size_t cut = p.rfind('/');
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : p.substr(0, cut);
    const std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    const int dir = HostFiles_OpenRoot(folder.c_str());
    if (dir < 0) return false;
    const bool ok = HostFiles_DeleteTree(dir, name.c_str());
    HostFiles_Close(dir);
    return ok;
}

void Path_StripTrailingBackslash(char* text) {
    if (!text) return;
    const size_t n = std::strlen(text);
    if (n >= 2 && (text[n - 1] == '\\' || text[n - 1] == '/')) text[n - 1] = '\0';
}

char* File_GetDirectory(const char* path) {
    const char* cut = path ? LastSeparator(path) : nullptr;
    return cut ? NewText(path, static_cast<size_t>(cut - path)) : NewText("", 0);
}

char* File_GetName(const char* path) {
    if (!path) return NewText("", 0);
    const char* cut = LastSeparator(path);
    const char* name = cut ? cut + 1 : path;
    return NewText(name, std::strlen(name));
}

char* File_GetExtension(const char* path) {
    if (!path) return NewText("", 0);
    const char* cut = LastSeparator(path);
    const char* name = cut ? cut + 1 : path;
    // Only the last component's dot: a dot in a folder name is no extension.
    const char* dot = std::strrchr(name, '.');
    return dot ? NewText(dot, std::strlen(dot)) : NewText("", 0);
}

char* File_GetDrive(const char*) { return NewText("", 0); }

void FileSystem_Init() {}

void LoadSave_Release() {
    FreeList(&g_openList);
    FreeList(&g_saveList);
    LoadSave_SetParentSaveFolder(nullptr);
}
