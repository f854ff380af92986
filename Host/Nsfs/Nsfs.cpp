// The game's file library: text files by handle, existence and a file search, all by names relative
// to the game. Reads look in the save area first, then in the game's folder; writes go to the save
// area only and replace the file atomically when it is closed, so a crash or a full disk leaves the
// old file whole. The two folders come from the runner that loaded the library. A name whose last
// part differs only in letter case from a stored file's finds that file, so a level saved or opened
// under another case is the same level. Write-line and close answer 0, or -1 on failure.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Exported by the runner (weak: a program without them makes every call fail instead of the load).
extern "C" const char* zk_runner_save_folder() __attribute__((weak));
extern "C" const char* zk_runner_game_folder() __attribute__((weak));
extern "C" size_t zk_runner_text_upper(const char* text, char* out, size_t size) __attribute__((weak));

#define NSFS_API extern "C" __attribute__((visibility("default")))

namespace {

struct OpenFile {
    FILE* file = nullptr;
    bool writing = false;
    bool failed = false;
    std::string path;       // the file the writing replaces at close
    std::string tempPath;   // the text being written
};

std::vector<OpenFile> g_files;
std::string g_line;
std::vector<std::string> g_found;
size_t g_foundNext = 0;
std::string g_foundName;

std::string Folder(const char* (*query)()) {
    const char* f = query ? query() : nullptr;
    if (!f || !*f) return std::string();
    std::string s = f;
    if (s.back() != '/') s.push_back('/');
    return s;
}

// A name relative to the folders: '\' reads as '/'; absolute names and ".." parts are refused.
bool Relative(const char* name, std::string* out) {
    if (!name || !*name) return false;
    std::string s = name;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s[0] == '/') return false;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        if (s.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    *out = s;
    return true;
}

bool IsRegular(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The runner's upper-case mapping (string_upper's); false without a runner to ask.
bool Upper(const std::string& text, std::string* out) {
    if (!zk_runner_text_upper) return false;
    const size_t n = zk_runner_text_upper(text.c_str(), nullptr, 0);
    out->assign(n + 1, '\0');
    zk_runner_text_upper(text.c_str(), out->data(), n + 1);
    out->resize(n);
    return true;
}

// The stored name for `rel` in `folder`: rel itself when that file exists, else the file of rel's
// folder whose last part matches rel's under the upper-case mapping (the first in byte order when
// several do); "" when none.
std::string Stored(const std::string& folder, const std::string& rel) {
    if (folder.empty()) return std::string();
    if (IsRegular(folder + rel)) return rel;
    const size_t slash = rel.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
    std::string wanted, upper;
    if (!Upper(rel.substr(dir.size()), &wanted)) return std::string();
    std::string best;
    DIR* d = opendir((folder + dir).c_str());
    if (!d) return std::string();
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if ((best.empty() || name < best) && Upper(name, &upper) && upper == wanted && IsRegular(folder + dir + name))
            best = name;
    }
    closedir(d);
    return best.empty() ? std::string() : dir + best;
}

// The path a name is read from: the save area's copy, else the game folder's; "" when neither.
std::string ReadPath(const std::string& name) {
    for (const std::string& folder : {Folder(zk_runner_save_folder), Folder(zk_runner_game_folder)}) {
        const std::string stored = Stored(folder, name);
        if (!stored.empty()) return folder + stored;
    }
    return std::string();
}

// The name a write replaces: the save area's file of that name, else the spelling the game folder
// keeps it under (the save area's copy then shadows it), else the name as given.
std::string WriteName(const std::string& rel) {
    for (const std::string& folder : {Folder(zk_runner_save_folder), Folder(zk_runner_game_folder)}) {
        const std::string stored = Stored(folder, rel);
        if (!stored.empty()) return stored;
    }
    return rel;
}

void MakeParents(const std::string& path) {
    for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1)) {
        mkdir(path.substr(0, p).c_str(), 0777);
    }
}

int NewHandle(OpenFile f) {
    for (size_t i = 0; i < g_files.size(); ++i) {
        if (!g_files[i].file) {
            g_files[i] = std::move(f);
            return static_cast<int>(i) + 1;
        }
    }
    g_files.push_back(std::move(f));
    return static_cast<int>(g_files.size());
}

// The open file of a handle; null for anything else (a forged number does nothing).
OpenFile* Find(double handle) {
    if (!(handle >= 1 && handle <= static_cast<double>(g_files.size()))) return nullptr;
    OpenFile& f = g_files[static_cast<size_t>(handle) - 1];
    return f.file ? &f : nullptr;
}

void ListInto(const std::string& folder, const std::string& pattern, std::vector<std::string>* out) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (fnmatch(pattern.c_str(), e->d_name, 0) == 0 && IsRegular(folder + e->d_name)) out->push_back(e->d_name);
    }
    closedir(d);
}

const char* NextFound() {
    g_foundName = g_foundNext < g_found.size() ? g_found[g_foundNext++] : std::string();
    return g_foundName.c_str();
}

}  // namespace

NSFS_API double file_text_open_write_ns(const char* name, double) {
    std::string rel;
    std::string save = Folder(zk_runner_save_folder);
    if (save.empty() || !Relative(name, &rel)) return -1;
    OpenFile f;
    f.writing = true;
    f.path = save + WriteName(rel);
    MakeParents(f.path);
    f.tempPath = f.path + ".XXXXXX";
    int fd = mkstemp(f.tempPath.data());
    if (fd < 0) return -1;
    fchmod(fd, 0644);
    f.file = fdopen(fd, "wb");
    if (!f.file) {
        close(fd);
        unlink(f.tempPath.c_str());
        return -1;
    }
    return NewHandle(std::move(f));
}

NSFS_API double file_text_write_line_ns(double handle, const char* text) {
    OpenFile* f = Find(handle);
    if (!f || !f->writing) return -1;
    if (text && std::fputs(text, f->file) == EOF) f->failed = true;
    if (std::fputc('\n', f->file) == EOF) f->failed = true;
    return f->failed ? -1 : 0;
}

NSFS_API double file_text_open_read_ns(const char* name, double) {
    std::string rel;
    if (!Relative(name, &rel)) return -1;
    std::string path = ReadPath(rel);
    if (path.empty()) return -1;
    OpenFile f;
    f.file = std::fopen(path.c_str(), "rb");
    if (!f.file) return -1;
    return NewHandle(std::move(f));
}

NSFS_API const char* file_text_read_line_ns(double handle) {
    g_line.clear();
    OpenFile* f = Find(handle);
    if (!f || f->writing) return g_line.c_str();
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t n = getline(&buffer, &capacity, f->file);
    if (n > 0) {
        if (buffer[n - 1] == '\n') --n;
        if (n > 0 && buffer[n - 1] == '\r') --n;
        g_line.assign(buffer, static_cast<size_t>(n));
    }
    std::free(buffer);
    return g_line.c_str();
}

NSFS_API double file_text_close_ns(double handle) {
    OpenFile* f = Find(handle);
    if (!f) return -1;
    bool ok = true;
    if (f->writing) {
        // The new text replaces the old file only once it is wholly written, so a game that stops
        // while saving keeps the old level. No fsync: ext4 and btrfs already write a file's data before
        // a rename that replaces another, and a forced flush costs a level save more than the write.
        ok = !f->failed && std::fflush(f->file) == 0;
        ok = std::fclose(f->file) == 0 && ok;
        ok = ok && std::rename(f->tempPath.c_str(), f->path.c_str()) == 0;
        if (!ok) unlink(f->tempPath.c_str());
    } else {
        std::fclose(f->file);
    }
    *f = OpenFile();
    return ok ? 0 : -1;
}

NSFS_API double file_exists_ns(const char* name) {
    std::string rel;
    return Relative(name, &rel) && !ReadPath(rel).empty() ? 1 : 0;
}

NSFS_API const char* file_find_first_ns(const char* mask) {
    g_found.clear();
    g_foundNext = 0;
    std::string rel;
    if (Relative(mask, &rel)) {
        size_t slash = rel.rfind('/');
        std::string folder = slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
        std::string pattern = rel.substr(slash == std::string::npos ? 0 : slash + 1);
        for (const std::string& base : {Folder(zk_runner_save_folder), Folder(zk_runner_game_folder)}) {
            if (!base.empty()) ListInto(base + folder, pattern, &g_found);
        }
        std::sort(g_found.begin(), g_found.end());
        g_found.erase(std::unique(g_found.begin(), g_found.end()), g_found.end());
    }
    return NextFound();
}

NSFS_API const char* file_find_next_ns() { return NextFound(); }
