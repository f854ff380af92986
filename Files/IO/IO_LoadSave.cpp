/*
 * Turns file names into absolute, normalised paths, maps them into the save area, and reads whole
 * files into memory-manager blocks. Full joins a relative name to the working directory, and Fold
 * then resolves '.', '..' and repeated slashes by text alone, without looking at the disk or
 * following links. Below tests whether a path lies strictly inside a folder. The resolvers write
 * into caller buffers through Put, which leaves an empty string whenever the result does not fit.
 */
#include "IO/IO_LoadSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Variable.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Paths.h"

namespace {
// Files longer than 4 GiB plus 8 bytes are not read.
constexpr uint64_t kMaxDataFile = (uint64_t{1} << 32) + 8;

bool Put(char* out, size_t size, const std::string& text) {
    if (size == 0) return false;
    // The text and its terminator must both fit: with size 5, "abcd" fits, while "abcde" gives an
    // empty string and false.
    if (text.size() + 1 > size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

std::string Fold(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    // Using <= visits the last part even when the path ends in '/'. A '..' at the root is dropped,
    // so "/a/../../b" folds to "/b".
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

std::string Full(const char* name) {
    if (name[0] == '/') return Fold(name);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {};
    return Fold(std::string(cwd) + "/" + name);
}

// The rest of `full` below `folder` (which ends without '/'), or false when it is not below it.
bool Below(const std::string& full, std::string folder, std::string* rest) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The rest must not be empty, so a path equal to the folder is not below it. The next check
    // stops "/home/ab" from counting as below "/home/a".
    if (folder.empty() || full.size() <= folder.size() + 1 || full.compare(0, folder.size(), folder) != 0) return false;
    if (folder != "/" && full[folder.size()] != '/') return false;
    *rest = full.substr(folder == "/" ? 1 : folder.size() + 1);
    return true;
}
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

bool LoadSave_ResolveBundlePath(char* out, size_t size, const char* name) {
    return LoadSave_FullPath(name, out, size);
}

bool LoadSave_ResolveSavePath(char* out, size_t size, const char* name) {
    Put(out, size, "");
    if (name == nullptr || name[0] == '\0') return false;
    // Nothing resolves without a save prefix. A name below the working directory or the built-in
    // working directory is moved into the save area by putting the prefix in front of its rest. A
    // name already inside the save area is kept as it is, and any other name is refused with a
    // console line.
    std::string save = Platform_GetSavePrePend();
    if (save.empty()) return false;
    std::string full = Full(name), rest;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr && Below(full, cwd, &rest)) return Put(out, size, save + rest);
    if (Below(full, Variable_BuiltIn_WorkingDirectory(), &rest)) return Put(out, size, save + rest);
    if (Below(full, save, &rest)) return Put(out, size, full);
    if (main_csol) main_csol->Output("Error! not allowing save with filename '%s'.", full.c_str());
    return false;
}

uint8_t* LoadSave_ReadWholeFile(const char* path, size_t* size) {
    *size = 0;
    if (!File_Exists(path)) return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return nullptr;
    uint8_t* block = nullptr;
    struct stat st;
    // A negative or oversized size gives null with *size 0. An empty file still gets a one-byte
    // block, so a non-null answer always means the read succeeded.
    if (fstat(fileno(f), &st) == 0 && st.st_size >= 0 && static_cast<uint64_t>(st.st_size) <= kMaxDataFile) {
        size_t n = static_cast<size_t>(st.st_size);
        block = static_cast<uint8_t*>(MemoryManager::Alloc(n ? n : 1, __FILE__, __LINE__, true));
        // A short read frees the block and answers null, leaving *size at 0.
        if (n != 0 && std::fread(block, 1, n, f) != n) {
            MM_Free(block);
            block = nullptr;
        } else {
            *size = n;
        }
    }
    std::fclose(f);
    return block;
}

void FileSystem_Init() {}
