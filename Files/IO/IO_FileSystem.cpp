#include "IO/IO_FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Services/LoadSave.h"
#include "IO/IO_ScriptFiles.h"
#include "IO/IO_Zip.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Support/Support_Stream.h"

namespace {

// The search of file_find_*: own copies of the names, freed by the next search or its close.
struct FindList {
    int index;
    int count;
    char** names;
    bool active;
};
FindList g_Find = {0, 0, nullptr, false};

void FreeNames(char** names, int count) {
    for (int i = 0; i < count; ++i) MM_Free(names[i]);
    MM_Free(names);
}

bool Listed(char** names, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0) return true;
    return false;
}

void Append(char*** names, int* count, const char* name) {
    *names = static_cast<char**>(MM_Realloc(*names, sizeof(char*) * static_cast<size_t>(*count + 1)));
    size_t n = std::strlen(name);
    char* copy = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(copy, name, n + 1);
    (*names)[(*count)++] = copy;
}

bool Passes(int bits, int attributes) {
    if (bits & kFileAttrFolder) return (attributes & kFileAttrFolder) != 0;
    const int others = attributes & kFileAttrMask & ~kFileAttrFolder;
    return others == 0 || (bits & others) != 0;
}

// Whether the mode's write bits leave the file writable for this process. The superuser may write
// anything, so for it a file without any write bit counts as read-only.
bool Writable(const struct stat& st, const char* path) {
    if (geteuid() == 0) return (st.st_mode & 0222) != 0;
    return access(path, W_OK) == 0;
}

std::string FolderPart(const char* name) {
    char* dir = File_GetDirectory(name);
    std::string out = dir;
    MM_Free(dir);
    return out;
}

// The folder of a name for filename_path and filename_dir: its own folder part, or, for a bare name,
// the folder of the file found in the save area or the game folder.
std::string LookedUpFolder(const char* name) {
    std::string folder = FolderPart(name);
    if (!folder.empty()) return folder;
    std::string path = ScriptFile_FoundPath(name);
    return path.empty() ? folder : FolderPart(path.c_str());
}

}  // namespace

bool FileSystem_FileExists(const char* name) {
    return name && (LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name));
}

int FileSystem_Delete(const char* name) {
    if (!name || !LoadSave_SaveFileExists(name)) return -1;
    return LoadSave_DeleteSaveFile(name);
}

int FileSystem_Rename(const char* oldName, const char* newName) {
    if (!oldName || !LoadSave_SaveFileExists(oldName)) return -1;
    if (!newName) return 0;
    return LoadSave_RenameSaveFile(oldName, newName) ? 1 : 0;
}

int FileSystem_Copy(const char* source, const char* destination) {
    // Both ends go through the save-area readers and writer, which never follow a link out of their
    // folder; the destination is replaced whole or not at all.
    size_t size = 0;
    uint8_t* block = nullptr;
    if (source) block = LoadSave_SaveFileExists(source) ? LoadSave_ReadSaveFile(source, &size) : LoadSave_ReadBundleFile(source, &size);
    if (!block) {
        if (main_csol) main_csol->Output("Unable to open source file %s\n", source ? source : "");
        return -1;
    }
    const bool written = !ScriptFile_SavePath(destination).empty() && LoadSave_WriteSaveFile(destination, block, size);
    MM_Free(block);
    if (!written) {
        if (main_csol) main_csol->Output("Unable to open destination file %s\n", destination ? destination : "");
        return -1;
    }
    return 0;
}

bool FileSystem_DirectoryExists(const char* name) {
    for (const std::string& path : {ScriptFile_SavePath(name), ScriptFile_GamePath(name)}) {
        const int fd = path.empty() ? -1 : LoadSave_OpenResolved(path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    return false;
}

bool FileSystem_DirectoryCreate(const char* name) { return !ScriptFile_SavePath(name).empty() && LoadSave_CreateSaveFolder(name); }

void FileSystem_DirectoryDestroy(const char* name) {
    if (!ScriptFile_SavePath(name).empty()) LoadSave_DeleteSaveFolder(name);
}

int FileSystem_Unzip(const char* archive, const char* folder) {
    if (!archive || !folder) return 0;
    // The unzip itself finds the archive in the save area, else the game folder.
    std::string to = ScriptFile_SavePath(folder);
    if (to.empty()) return 0;
    return Run_Unzip(archive, to.c_str());
}

namespace {

// The attribute bits of a resolved path, read beneath the folder it lies in; false when it does not
// open there (missing, or a link leading out).
bool AttributesOf(const char* path, int* out) {
    *out = 0;
    const int fd = path ? LoadSave_OpenResolved(path, O_PATH) : -1;
    if (fd < 0) return false;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    close(fd);
    if (!known) return false;
    int bits = 0;
    if (S_ISDIR(st.st_mode)) bits |= kFileAttrFolder;
    if (!Writable(st, path)) bits |= kFileAttrReadOnly;
    char* name = File_GetName(path);
    if (name[0] == '.') bits |= kFileAttrHidden;
    MM_Free(name);
    *out = bits & kFileAttrMask;
    return true;
}

}  // namespace

int File_AttributesOf(const char* path) {
    int bits = 0;
    AttributesOf(path, &bits);
    return bits;
}

int FileSystem_Attributes(const char* name) {
    if (!name) return 0;
    std::string path = ScriptFile_FoundPath(name);
    return path.empty() ? 0 : File_AttributesOf(path.c_str());
}

void File_FindAll(const char* mask, int attributes, char*** names, int* count) {
    if (!mask || !mask[0]) return;
    std::string folder = FolderPart(mask);
    char* pattern = File_GetName(mask);
    // The folder is read through a handle opened beneath the place it lies in, never through a link
    // leading out of it.
    const int fd = LoadSave_OpenResolved(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) close(fd);
        MM_Free(pattern);
        return;
    }
    char** found = nullptr;
    int foundCount = 0;
    while (struct dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (fnmatch(pattern, e->d_name, 0) != 0) continue;
        std::string path = folder + "/" + e->d_name;
        int bits = 0;
        if (!AttributesOf(path.c_str(), &bits) || !Passes(bits, attributes)) continue;
        Append(&found, &foundCount, e->d_name);
    }
    closedir(dir);
    MM_Free(pattern);
    // The system lists a folder in no fixed order: byte order keeps searches repeatable.
    if (foundCount > 1)
        std::qsort(found, static_cast<size_t>(foundCount), sizeof(char*),
               [](const void* a, const void* b) { return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b)); });
    for (int i = 0; i < foundCount; ++i)
        if (!Listed(*names, *count, found[i])) Append(names, count, found[i]);
    FreeNames(found, foundCount);
}

std::string FileFind_First(const char* mask, int attributes) {
    FileFind_Close();
    if (!mask) return "";
    std::string save = ScriptFile_SavePath(mask);
    std::string game = ScriptFile_GamePath(mask);
    if (!save.empty()) File_FindAll(save.c_str(), attributes, &g_Find.names, &g_Find.count);
    if (!game.empty()) File_FindAll(game.c_str(), attributes, &g_Find.names, &g_Find.count);
    if (g_Find.count == 0) return "";
    g_Find.active = true;
    return g_Find.names[0];
}

std::string FileFind_Next() {
    if (!g_Find.active) return "";
    if (g_Find.index < INT32_MAX) ++g_Find.index;
    return g_Find.index < g_Find.count ? g_Find.names[g_Find.index] : "";
}

void FileFind_Close() {
    FreeNames(g_Find.names, g_Find.count);
    g_Find = {0, 0, nullptr, false};
}

std::string Filename_Name(const char* name) {
    char* text = File_GetName(name);
    std::string out = text;
    MM_Free(text);
    return out;
}

std::string Filename_Path(const char* name) {
    std::string folder = LookedUpFolder(name);
    return folder.empty() ? folder : folder + "/";
}

std::string Filename_Dir(const char* name) {
    std::string folder = LookedUpFolder(name);
    if (folder.size() >= 2 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

std::string Filename_Drive(const char* name) {
    char* text = File_GetDrive(name);
    std::string out = text;
    MM_Free(text);
    return out;
}

std::string Filename_Ext(const char* name) {
    // The last dot of the whole text, even one in a folder name.
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot ? dot : "";
}

std::string Filename_ChangeExt(const char* name, const char* extension) {
    if (!name) return "";
    std::string ext = extension ? extension : "";
    if (const char* dot = std::strrchr(name, '.')) return std::string(name, dot) + ext;
    if (!ext.empty() && ext[0] != '.') return std::string(name) + "." + ext;
    return name + ext;
}

namespace {

constexpr size_t kUnzipPathSize = 1024;

// An entry name that stays inside the destination: relative, no ".." component, no backslash and
// no drive part.
bool SafeEntryName(const char* name) {
    if (name[0] == '\0' || name[0] == '/' || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
    for (const char* p = name; *p;) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return false;
        if (end == nullptr) break;
        p = end + 1;
    }
    return true;
}

// An entry read as it comes onto the disk, never trusting its declared size: more bytes than it
// declares, a read error, or fewer bytes than it declares fail it.
struct EntrySource {
    ZipEntry* entry;
    uint64_t declared;
    uint64_t got;
    bool failed;
};

int64_t ReadEntryChunk(void* context, void* buffer, uint64_t size) {
    auto* s = static_cast<EntrySource*>(context);
    const int64_t n = Zip_Read(s->entry, buffer, size);
    if (n == 0 && s->got < s->declared) dbg_output_csol->Output("read underflow detected\n");
    if (n < 0 || (n == 0 && s->got < s->declared) || static_cast<uint64_t>(n) > s->declared - s->got) {
        s->failed = true;
        return -1;
    }
    s->got += static_cast<uint64_t>(n);
    return n;
}

// The sum of the sizes the entries declare, held at limit + 1 once it passes the limit.
uint64_t DeclaredTotal(ZipArchive* zip, int64_t count, uint64_t limit) {
    uint64_t total = 0;
    for (int64_t i = 0; i < count && total <= limit; ++i) {
        const char* name = nullptr;
        uint64_t size = 0;
        if (Zip_EntryInfo(zip, i, &name, &size)) total = size > limit - total ? limit + 1 : total + size;
    }
    return total;
}

}  // namespace

int Run_Unzip(const char* archive, const char* destination) {
    char path[kUnzipPathSize];
    if (archive == nullptr || destination == nullptr || !LoadSave_ResolveSavePath(path, sizeof path, archive) ||
        !LoadSave_SaveFileExists(archive)) {
        if (archive == nullptr || !LoadSave_ResolveBundlePath(path, sizeof path, archive)) path[0] = '\0';
    }
    // The archive is opened beneath its folder, so a link cannot lead the read out of it.
    const int fd = path[0] ? LoadSave_OpenResolved(path, O_RDONLY | O_NONBLOCK) : -1;
    ZipArchive* zip = Zip_OpenDescriptor(fd);
    if (zip == nullptr) {
        if (fd >= 0) close(fd);
        dbg_output_csol->Output("Unable to open %s for decompression\n", archive ? archive : "");
        return 0;
    }
    const int64_t count = Zip_EntryCount(zip);
    // An entry never inflates past the size it declares, so the declared sizes bound the whole: an
    // archive that would pass the engine's inflation limit is refused before anything is written.
    const uint64_t limit = CStream_GetInflateLimit();
    if (DeclaredTotal(zip, count, limit) > limit) {
        dbg_output_csol->Output("UNZIP: %s inflates past %llu bytes; nothing unpacked\n", archive,
                                static_cast<unsigned long long>(limit));
        Zip_Close(zip);
        return 0;
    }
    // The answer counts the entries that were written, so a caller sees a failed write as a failure
    // rather than the archive's full count.
    int64_t unpacked = 0;
    for (int64_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        uint64_t size = 0;
        if (!Zip_EntryInfo(zip, i, &name, &size)) continue;
        if (size == 0) continue;  // folders and empty files write nothing, so they do not count
        char target[kUnzipPathSize];
        const int n = std::snprintf(target, sizeof target, "%s/%s", destination, name);
        if (!SafeEntryName(name) || n < 0 || static_cast<size_t>(n) >= sizeof target) {
            dbg_output_csol->Output("UNZIP: refused entry %s\n", name);
            continue;
        }
        // Written as it inflates; a failure leaves no part of the entry behind.
        EntrySource source{Zip_OpenEntry(zip, i), size, 0, false};
        const bool written = source.entry && LoadSave_WriteSaveFileFrom(target, ReadEntryChunk, &source);
        Zip_CloseEntry(source.entry);
        if (!source.entry || source.failed)
            dbg_output_csol->Output("UNZIP: skipped entry %s that could not be read whole\n", name);
        else if (!written)
            dbg_output_csol->Output("UNZIP: Failed to write compressed file entry :o\n");
        else
            ++unpacked;
    }
    Zip_Close(zip);
    return static_cast<int>(unpacked > INT_MAX ? INT_MAX : unpacked);
}
